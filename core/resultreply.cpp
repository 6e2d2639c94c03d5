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
    for (const uint c : field.trimmed().toUcs4()) {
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
    QString out;
    out.reserve(text.size());
    const QString lines = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const uint c : lines.toUcs4()) {
        if (c != '\n' && c != '\t' && isRefused(c))
            out += QChar(QChar::ReplacementCharacter);
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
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

    result.judgement = fields.at(0).trimmed();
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
