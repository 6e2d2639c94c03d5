#pragma once

#include "mimepart.h"

#include <QList>
#include <QObject>
#include <QString>

class EmailAddress;

// A mail message: sender, recipients, subject and one top part, rendered as text.
class MimeMessage : public QObject
{
public:
    enum RecipientType { To, Cc, Bcc };

    // With createContent, the top part is a multipart/related that the message owns.
    explicit MimeMessage(bool createContent = true);
    ~MimeMessage() override;

    // The address becomes a child of the message.
    void setSender(EmailAddress *address);
    EmailAddress *sender() const { return m_sender; }
    // The address stays with the caller.
    void setReplyTo(EmailAddress *address) { m_replyTo = address; }
    EmailAddress *replyTo() const { return m_replyTo; }
    void setSubject(const QString &subject) { m_subject = subject; }
    QString subject() const { return m_subject; }
    void setInReplyTo(const QString &messageId) { m_inReplyTo = messageId; }
    void setHeaderEncoding(MimePart::Encoding encoding) { m_headerEncoding = encoding; }

    QList<EmailAddress *> recipients(RecipientType type = To) const;
    // The address becomes a child of the message.
    void addRecipient(EmailAddress *address, RecipientType type = To);
    // These stay with the caller.
    void addTo(EmailAddress *address) { m_toList.append(address); }
    void addCc(EmailAddress *address) { m_ccList.append(address); }
    void addBcc(EmailAddress *address) { m_bccList.append(address); }

    void setContent(MimePart *content);
    MimePart *content() const { return m_content; }
    // Only when the top part is a multipart.
    void addPart(MimePart *part);
    QList<MimePart *> parts() const;

    virtual QString toString();

private:
    QString displayForm(const EmailAddress *address) const;
    QString headerForm(const QString &text) const;

    EmailAddress *m_sender = nullptr;
    EmailAddress *m_replyTo = nullptr;
    QList<EmailAddress *> m_toList;
    QList<EmailAddress *> m_ccList;
    QList<EmailAddress *> m_bccList;
    QString m_subject;
    QString m_inReplyTo;
    MimePart *m_content = nullptr;
    bool m_ownsContent = false;
    MimePart::Encoding m_headerEncoding = MimePart::Encoding8Bit;
};
