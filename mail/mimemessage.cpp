/*
 * Renders a whole mail as text: From, To, Cc, Subject, Reply-To, MIME-Version, threading headers
 * and the date, then the headers and body of the top part. Addresses given through setSender and
 * addRecipient become children of the message, and the top part is deleted only while the message
 * owns it. Header text goes through headerForm, which can turn it into one encoded word by the
 * header encoding. Addresses lose CR, LF and angle brackets, so each header stays on one line.
 */
#include "mimemessage.h"

#include "emailaddress.h"
#include "mimemultipart.h"
#include "quotedprintable.h"

#include <QDateTime>

namespace {

bool breaksLine(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// An address never ends its header line or its angle brackets.
QString safeAddress(QString address)
{
    for (const QChar c : { QLatin1Char('\r'), QLatin1Char('\n'), QLatin1Char('<'), QLatin1Char('>') })
        address.remove(c);
    return address;
}

// Only an object whose exact meta-object is MimeMultiPart counts; a subclass of it is handled as a
// single part.
MimeMultiPart *asMultiPart(MimePart *part)
{
    return part && part->metaObject() == &MimeMultiPart::staticMetaObject ? static_cast<MimeMultiPart *>(part)
                                                                          : nullptr;
}

} // namespace

MimeMessage::MimeMessage(bool createContent)
    : m_content(createContent ? new MimeMultiPart(MimeMultiPart::Related) : nullptr)
    , m_ownsContent(createContent)
{
}

MimeMessage::~MimeMessage()
{
    // Only the top part the constructor made is deleted, never one given to setContent.
    if (m_ownsContent)
        delete m_content;
}

void MimeMessage::setSender(EmailAddress *address)
{
    m_sender = address;
    if (address)
        address->setParent(this);
}

QList<EmailAddress *> MimeMessage::recipients(RecipientType type) const
{
    if (type == Cc)
        return m_ccList;
    if (type == Bcc)
        return m_bccList;
    return m_toList;
}

void MimeMessage::addRecipient(EmailAddress *address, RecipientType type)
{
    if (type == To)
        m_toList.append(address);
    else if (type == Cc)
        m_ccList.append(address);
    else if (type == Bcc)
        m_bccList.append(address);
    if (address)
        address->setParent(this);
}

void MimeMessage::setContent(MimePart *content)
{
    // Ownership is given up before the delete, so neither a later setContent nor the destructor
    // deletes the old part again.
    if (m_ownsContent) {
        m_ownsContent = false;
        delete m_content;
    }
    m_content = content;
}

void MimeMessage::addPart(MimePart *part)
{
    if (MimeMultiPart *multi = asMultiPart(m_content))
        multi->addPart(part);
}

QList<MimePart *> MimeMessage::parts() const
{
    if (MimeMultiPart *multi = asMultiPart(m_content))
        return multi->parts();
    // A single part comes back as a one-element list, and no part as an empty list.
    return m_content ? QList<MimePart *> { m_content } : QList<MimePart *>();
}

QString MimeMessage::headerForm(const QString &text) const
{
    const QByteArray utf8 = text.toUtf8();
    // Text with a line break is always encoded: it must not start a header line of its own.
    if (m_headerEncoding == MimePart::EncodingBase64
        || (breaksLine(text) && m_headerEncoding != MimePart::EncodingQuotedPrintable))
        return QLatin1String("=?utf-8?B?") + QString::fromLatin1(utf8.toBase64()) + QLatin1String("?=");
    if (m_headerEncoding == MimePart::EncodingQuotedPrintable) {
        QString encoded = QuotedPrintable::encode(utf8);
        // Spaces become "_" and colons become =3A, as in the Q form of encoded words.
        encoded.replace(QLatin1Char(' '), QLatin1Char('_'));
        encoded.replace(QLatin1Char(':'), QLatin1String("=3A"));
        return QLatin1String("=?utf-8?Q?") + encoded + QLatin1String("?=");
    }
    return text;
}

QString MimeMessage::displayForm(const EmailAddress *address) const
{
    if (!address)
        return QString();
    QString form;
    if (!address->name().isEmpty())
        form = QLatin1Char(' ') + headerForm(address->name());
    return form + QLatin1String(" <") + safeAddress(address->address()) + QLatin1Char('>');
}

QString MimeMessage::toString()
{
    QString text = QLatin1String("From:") + displayForm(m_sender) + QLatin1String("\r\n");
    QStringList to;
    // Bcc addresses are never written into the text.
    for (const EmailAddress *address : qAsConst(m_toList))
        to << displayForm(address);
    text += QLatin1String("To:") + to.join(QLatin1Char(',')) + QLatin1String("\r\n");
    if (!m_ccList.isEmpty()) {
        QStringList cc;
        for (const EmailAddress *address : qAsConst(m_ccList))
            cc << displayForm(address);
        text += QLatin1String("Cc:") + cc.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    text += QLatin1String("Subject: ") + headerForm(m_subject) + QLatin1String("\r\n");
    if (m_replyTo)
        text += QLatin1String("Reply-To: ") + displayForm(m_replyTo) + QLatin1String("\r\n");
    text += QLatin1String("MIME-Version: 1.0\r\n");
    // The same id fills both In-Reply-To and References.
    if (!m_inReplyTo.isEmpty()) {
        const QString id = safeAddress(m_inReplyTo);
        text += QLatin1String("In-Reply-To: <") + id + QLatin1String(">\r\n");
        text += QLatin1String("References: <") + id + QLatin1String(">\r\n");
    }
    // The date is the local time at rendering, in RFC 2822 form.
    text += QStringLiteral("Date: %1\r\n").arg(QDateTime::currentDateTime().toString(Qt::RFC2822Date));
    // The top part's text adds its own Content-Type lines and the blank line that ends the
    // headers; with no content, an empty line ends them.
    if (m_content)
        text += m_content->toString();
    else
        text += QLatin1String("\r\n");
    return text;
}
