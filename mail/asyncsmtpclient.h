#pragma once

#include "mailattachment.h"
#include "mailcomposition.h"
#include "smtpconfig.h"
#include "smtpreplyparser.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>

class QTimer;

// Sends one mail at a time to an SMTP server, driven by the event loop of its thread: connect
// (TLS from the first byte, or plain TCP), EHLO, AUTH LOGIN, MAIL FROM, RCPT TO, DATA, the message
// encoded and written as the socket drains, QUIT. Every send ends with exactly one finished() or
// error(), never before sendMail has returned; failure() then tells what a new attempt could do.
//
// A socket may report the server's close from inside a write or flush (a TLS socket reads while
// it writes): socket errors and disconnects are therefore handled once the call that caused them
// has returned, and each step sets the state that awaits the reply before it writes its command.
// A mail the server has answered 250 to its data is delivered, whatever happens after. Without
// that answer, a mail may have arrived only when its end marker has left this side's buffers and
// the peer's TCP has acknowledged every byte of it (the kernel's SIOCOUTQ count, looked at as the
// data drains and whenever the link's end is judged), and the connection did not end in a reset: a
// server whose program closes with part of the message unread resets instead of closing in order,
// so its kernel's acknowledgement says nothing of what the program read. A close_notify or a FIN is
// not yet that end (the program may close with the message unread a moment later), but no reply
// can follow it: the connection is watched for a reset for a short grace (linkEndGraceMs), not the
// reply's whole wait. Anything short of that is a failed attempt. While the message is
// unacknowledged the connection resets when it is closed, so that an attempt given up (a time-out,
// a cancel, the program's end) leaves nothing in the kernel's queue to reach the server later.
//
// Replies are judged by the code of their first line, and a reply whose lines carry different
// codes is never a success. Without pipelining each reply answers one command: text that arrives
// while no command waits for it ends the session as a protocol error.
class AsyncSmtpClient : public QObject
{
    Q_OBJECT
public:
    enum State {
        Idle = 0,
        Connecting,
        AwaitGreeting,
        Ehlo,
        EhloReply,
        AuthLogin,
        AuthLoginReply,
        AuthUser,
        AuthUserReply,
        AuthPass,
        AuthPassReply,
        MailFrom,
        MailFromReply,
        RcptTo,
        RcptToReply,
        Data,
        DataReply,
        SendingBody,
        AwaitDataAck,
        Quit,
        QuitReply,
        Done,
        Failed
    };

    // What the last error() means for another attempt of the same mail.
    enum class Failure {
        None,
        // The server or the link failed; another attempt may get through.
        Retryable,
        // The mail cannot go as it is (refused before connecting for the mail, the account or this
        // device's set-up, or an attachment file that changed while it was sent): another attempt
        // would be refused the same way or send something else.
        Refused,
        // The whole message with its end marker left this side and the peer's TCP acknowledged
        // it, and neither the server's reply nor a reset came until the reply's wait ended, the
        // grace after the server's orderly end ran out, or the cancel: it may have been
        // delivered, so it must not be sent again.
        Unconfirmed
    };

    explicit AsyncSmtpClient(QObject *parent = nullptr);
    ~AsyncSmtpClient() override;

    // An empty attachmentData means no attachment; one is sent as application/octet-stream.
    void sendMail(const SmtpConfig &config, const QString &recipient, const QString &subject,
                  const QString &htmlBody, const QByteArray &attachmentData, const QString &attachmentName);
    void sendMail(const SmtpConfig &config, const QString &recipient, const QString &subject,
                  const QString &htmlBody, const QList<MailAttachment> &attachments);
    // Cancels whatever runs and reports "Aborted by user"; a mail the server has already accepted
    // reports finished(). The cancel of a mail whose end the server's side has acknowledged is
    // Unconfirmed, any other Retryable.
    void abort();

    int currentState() const { return state; }
    Failure failure() const { return lastFailure; }
    // The server's reply that refused the last send, as a box may show it (its lines in one, without
    // control characters, at most MaxShownReplyChars); empty when no reply ended it.
    QString serverReply() const { return lastServerReply; }
    // The last send was refused at the greeting: the server took no session from this client (a
    // server that allows one connection per client refuses a second one so).
    bool refusedAtGreeting() const { return greetingRefused; }

Q_SIGNALS:
    void finished();
    void error(const QString &errorMessage);

private Q_SLOTS:
    void onConnected();
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError socketError);
    void onSslErrors(const QList<QSslError> &errors);
    void onTimeout();
    void onDisconnected();

private:
    void start(int attachmentCount);
    // A send is under way: neither idle nor passing through its end.
    bool isRunning() const;
    void setState(int newState);
    void sendCommand(const QString &command);
    void handleReply(const SmtpReply &reply);
    void sendNextChunk();
    void onBytesLeft();
    void watchDrain();
    bool sampleDrain();
    qint64 pendingBytes() const;
    qint64 unacknowledgedBytes() const;
    void holdKernelQueue();
    void releaseKernelQueue();
    void setResetOnClose(bool reset);
    // How the connection stands as the kernel sees it, while this side holds it open.
    enum class LinkEnd { Open, Closed, Reset, Unknown };
    LinkEnd linkEnd() const;
    void onLinkLost(const QString &message);
    void watchLinkEnd();
    bool unsolicitedReply();
    // Fails the send on the server's refusal, keeping its text.
    void refuse(const SmtpReply &reply, const QString &message);
    QString ehloDomain() const;
    bool buildMessage(QString *refusal);
    Failure lostReplyFailure();
    void fail(QString message, Failure kind = Failure::Retryable);
    void failAfterReturn(const QString &message);
    void succeed();
    void releaseSocket(bool graceful);
    void reset();

    QAbstractSocket *socket = nullptr;
    QTimer *timer = nullptr;
    // While the message leaves: notices bytes being taken that no socket signal reports.
    QTimer *drainTimer = nullptr;
    // The server ended its TLS session or its side of the connection without a reply: looks for a
    // reset until the grace after that end runs out.
    QTimer *linkEndTimer = nullptr;
    // How the link was lost, while it is watched so; empty otherwise.
    QString linkLostMessage;
    int state = Idle;
    SmtpConfig config;
    QString recipient;
    QString subject;
    QString htmlBody;
    QByteArray attachmentData;
    QString attachmentName;
    QList<MailAttachment> attachments;
    SmtpReplyParser replies;
    // The message in SMTP transparent form, as it goes out after DATA.
    MailMessageStream message;
    qint64 bytesSent = 0;
    // Of the bytes written after DATA, the most that had left this side at one look.
    qint64 mostTaken = 0;
    // A second descriptor of the connection while the message leaves: the kernel's count of bytes
    // the peer has not acknowledged stays readable after the socket has dropped its own on a
    // close or reset.
    int kernelQueue = -1;
    int lastProgressPercent = 0;
    QString certificateError;
    // The end marker and everything before it have left the socket's buffers for the kernel.
    bool messageLeft = false;
    // ... and the peer's TCP has acknowledged all of it.
    bool messageAcknowledged = false;
    bool delivered = false;
    Failure lastFailure = Failure::None;
    QString lastServerReply;
    bool greetingRefused = false;
    bool inSendMail = false;
    // Replies are being judged further up the stack: bytes read meanwhile only join the parser.
    bool judgingReplies = false;
    quint64 sendNumber = 0;
};
