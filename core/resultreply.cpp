#include "resultreply.h"

#include <QStringList>
#include <QVector>

namespace {

bool isRefused(uint c)
{
    if (c == QChar::ReplacementCharacter)
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

bool isMalformedReplyField(const QString &field)
{
    const QStringView value = QStringView(field).trimmed();
    if (value.size() > MaxReplyFieldChars)
        return true;
    for (const uint c : value.toUcs4()) {
        if (isRefused(c))
            return true;
    }
    return false;
}

QString replyFieldValue(const QString &field)
{
    return isMalformedReplyField(field) ? QStringLiteral("ERR") : field;
}

QString printableReplyText(const QString &text)
{
    // Only the beginning is looked at: a text of any length costs no more than the part shown.
    QString out;
    int shown = 0;
    int i = 0;
    for (; i < text.size() && shown < MaxShownReplyChars; ++shown) {
        uint c = text.at(i).unicode();
        if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            c = '\n';
            ++i;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        ++i;
        if (c != '\n' && c != '\t' && isRefused(c))
            out += QChar(QChar::ReplacementCharacter);
        else
            out += QString::fromUcs4(&c, 1);
    }
    if (i < text.size())
        out += QChar(0x2026);
    return out;
}

QString wholeOutputText(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    text.replace(QChar::Null, QChar::ReplacementCharacter);
    return text;
}

ResultReply parseResultReply(const QString &reply)
{
    ResultReply result;
    if (reply.isEmpty())
        return result;
    const QStringList fields = reply.split(QLatin1Char(','));
    result.fieldCount = fields.size();
    if (fields.size() < 7)
        return result;

    result.judgement = replyFieldValue(fields.at(0).trimmed());
    if (result.judgement != QLatin1String("success") && result.judgement != QLatin1String("Pass")
        && result.judgement != QLatin1String("Refer"))
        return result;
    result.judgementKnown = true;

    result.leftSphere = replyFieldValue(fields.at(1).trimmed());
    result.rightSphere = replyFieldValue(fields.at(2).trimmed());
    result.leftCylinder = replyFieldValue(fields.at(3).trimmed());
    result.rightCylinder = replyFieldValue(fields.at(4).trimmed());
    if (fields.size() == 7) {
        result.ipd = QStringLiteral("0");
        result.leftAxis = replyFieldValue(fields.at(5));
        result.rightAxis = replyFieldValue(fields.at(6));
    } else {
        result.ipd = replyFieldValue(fields.at(5));
        result.leftAxis = replyFieldValue(fields.at(6));
        result.rightAxis = replyFieldValue(fields.at(7));
    }
    result.ok = true;
    return result;
}
