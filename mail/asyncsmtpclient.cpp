#include "asyncsmtpclient.h"

#include "mailcomposition.h"
#include "mailencoding.h"
#include "maillog.h"
#include "resultreply.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

constexpr qint64 sliceBytes = 65536;
// The message is handed to the socket only while less than this waits in its buffers.
constexpr qint64 lowWaterBytes = 4 * sliceBytes;

// A server's reply as a box may show it: its lines in one, without control or format characters
// (which could break or reorder the box's text), cut as every server text a box shows is.
QString replyText(const SmtpReply &reply)
{
    QString text;
    for (const QByteArray &line : reply.lines) {
        // Lines past the cut are not looked at (a character takes at most two units).
        if (text.size() > 2 * MaxShownReplyChars)
            break;
        // All of the line: QString::fromUtf8(QByteArray) would end it at a NUL.
        QString words = QString::fromUtf8(line.constData(), line.size());
        for (QChar &c : words) {
            if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
                || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                c = QLatin1Char(' ');
        }
        words = words.simplified();
        if (words.isEmpty())
            continue;
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += words;
    }
    return printableReplyText(text);
}

// The system's certificate authorities, read once: the store holds hundreds of certificates, whose
// reading takes a good part of a second, and a mail may take several attempts.
const QList<QSslCertificate> &systemAuthorities()
{
    static const QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    return authorities;
}

void registerSocketTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
        qRegisterMetaType<QList<QSslError>>("QList<QSslError>");
        return true;
    }();
    (void)registered;
}

} // namespace

AsyncSmtpClient::AsyncSmtpClient(QObject *parent)
    : QObject(parent)
    , timer(new QTimer(this))
    , drainTimer(new QTimer(this))
    , linkEndTimer(new QTimer(this))
{
    registerSocketTypes();
    timer->setSingleShot(true);
    connect(timer, SIGNAL(timeout()), this, SLOT(onTimeout()));
    connect(drainTimer, &QTimer::timeout, this, &AsyncSmtpClient::watchDrain);
    // Soon enough for a reset to be seen at once, seldom enough to cost nothing over the grace.
    linkEndTimer->setInterval(100);
    connect(linkEndTimer, &QTimer::timeout, this, &AsyncSmtpClient::watchLinkEnd);
}

AsyncSmtpClient::~AsyncSmtpClient()
{
    if (socket) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    releaseKernelQueue();
}

void AsyncSmtpClient::sendMail(const SmtpConfig &config, const QString &recipient, const QString &subject,
                               const QString &htmlBody, const QByteArray &attachmentData,
                               const QString &attachmentName)
{
    if (state != Idle) {
        QMetaObject::invokeMethod(
            this, [this] { emit error(QStringLiteral("Client is busy")); }, Qt::QueuedConnection);
        return;
    }
    this->config = config;
    this->recipient = recipient;
    this->subject = subject;
    this->htmlBody = htmlBody;
    this->attachmentData = attachmentData;
    this->attachmentName = attachmentName;
    attachments.clear();
    start(-1);
}

void AsyncSmtpClient::sendMail(const SmtpConfig &config, const QString &recipient, const QString &subject,
                               const QString &htmlBody, const QList<MailAttachment> &attachments)
{
    if (state != Idle) {
        QMetaObject::invokeMethod(
            this, [this] { emit error(QStringLiteral("Client is busy")); }, Qt::QueuedConnection);
        return;
    }
    this->config = config;
    this->recipient = recipient;
    this->subject = subject;
    this->htmlBody = htmlBody;
    attachmentData.clear();
    attachmentName.clear();
    this->attachments = attachments;
    start(attachments.size());
}

void AsyncSmtpClient::start(int attachmentCount)
{
    ++sendNumber;
    inSendMail = true;
    delivered = false;
    messageLeft = false;
    messageAcknowledged = false;
    linkLostMessage.clear();
    lastFailure = Failure::None;
    lastServerReply.clear();
    greetingRefused = false;
    certificateError.clear();
    replies.clear();

    QString refusal;
    if (!buildMessage(&refusal)) {
        fail(refusal, Failure::Refused);
        inSendMail = false;
        return;
    }

    if (socket) {
        socket->disconnect(this);
        socket->deleteLater();
        socket = nullptr;
    }
    QSslSocket *ssl = nullptr;
    if (config.useSsl) {
        ssl = new QSslSocket(this);
        socket = ssl;
        QSslConfiguration tls = ssl->sslConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!config.caFile.isEmpty()) {
            const QList<QSslCertificate> authorities = QSslCertificate::fromPath(config.caFile, QSsl::Pem);
            if (authorities.isEmpty()) {
                fail(QStringLiteral(QT_TRANSLATE_NOOP("EmailSenderWorker",
                                                      "Cannot read the certificate authority file")),
                     Failure::Refused);
                inSendMail = false;
                return;
            }
            // Trusted beside the system's authorities, not instead of them.
            tls.setCaCertificates(systemAuthorities() + authorities);
        }
        ssl->setSslConfiguration(tls);
        connect(ssl, SIGNAL(sslErrors(QList<QSslError>)), this, SLOT(onSslErrors(QList<QSslError>)));
        connect(ssl, &QSslSocket::encryptedBytesWritten, this, [this] { onBytesLeft(); });
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QIODevice::bytesWritten, this, [this] { onBytesLeft(); });
    }
    connect(socket, SIGNAL(connected()), this, SLOT(onConnected()));
    connect(socket, SIGNAL(readyRead()), this, SLOT(onReadyRead()));
    // Queued: a flush can report the close it reads while the reply handler is still writing. The
    // report then belongs to this send only.
    const quint64 number = sendNumber;
    connect(
        socket, &QAbstractSocket::errorOccurred, this,
        [this, number](QAbstractSocket::SocketError socketError) {
            if (number == sendNumber && isRunning())
                onSocketError(socketError);
        },
        Qt::QueuedConnection);
    connect(
        socket, &QAbstractSocket::disconnected, this,
        [this, number] {
            if (number == sendNumber && isRunning())
                onDisconnected();
        },
        Qt::QueuedConnection);

    setState(Connecting);
    timer->start(config.connectTimeoutMs);
    if (attachmentCount < 0)
        qCDebug(lcMail) << "[AsyncSmtpClient] Connecting to"
                        << QStringLiteral("%1:%2").arg(config.host).arg(config.port);
    else
        qCDebug(lcMail) << "[AsyncSmtpClient] Connecting to"
                        << QStringLiteral("%1:%2").arg(config.host).arg(config.port) << "with"
                        << attachmentCount << "attachments";

    if (!config.useSsl) {
        if (!config.allowPlainAuth) {
            fail(QStringLiteral(QT_TRANSLATE_NOOP(
                     "EmailSenderWorker", "Refusing to send the password over an unencrypted connection")),
                 Failure::Refused);
            inSendMail = false;
            return;
        }
        qCWarning(lcMail) << "[AsyncSmtpClient] The password goes to"
                          << QStringLiteral("%1:%2").arg(config.host).arg(config.port)
                          << "without encryption";
    }

    if (ssl) {
        if (!QSslSocket::supportsSsl()) {
            qCWarning(lcMail) << "[AsyncSmtpClient] TLS is not available";
            fail(QStringLiteral(QT_TRANSLATE_NOOP("EmailSenderWorker", "SSL socket unavailable")),
                 Failure::Refused);
            inSendMail = false;
            return;
        }
        ssl->connectToHostEncrypted(config.host, quint16(config.port), QIODevice::ReadWrite,
                                    QAbstractSocket::AnyIPProtocol);
    } else {
        socket->connectToHost(config.host, quint16(config.port), QIODevice::ReadWrite,
                              QAbstractSocket::AnyIPProtocol);
    }
    inSendMail = false;
}

void AsyncSmtpClient::abort()
{
    if (delivered) {
        qCDebug(lcMail) << "[AsyncSmtpClient] Aborted after the message was accepted";
        succeed();
        return;
    }
    // A cancel, unless the server's side has the whole message: then it may still arrive.
    const Failure kind = lostReplyFailure();
    releaseSocket(false);
    timer->stop();
    drainTimer->stop();
    linkEndTimer->stop();
    reset();
    lastFailure = kind;
    emit error(QStringLiteral("Aborted by user"));
}

bool AsyncSmtpClient::isRunning() const
{
    return state != Idle && state != Done && state != Failed;
}

void AsyncSmtpClient::setState(int newState)
{
    state = newState;
    if (newState == Connecting)
        qCDebug(lcMail) << "[AsyncSmtpClient] Connecting...";
    else if (newState == AwaitGreeting)
        qCDebug(lcMail) << "[AsyncSmtpClient] Connected to server";
    else if (newState == SendingBody)
        qCDebug(lcMail) << "[AsyncSmtpClient] Uploading message data...";
}

void AsyncSmtpClient::sendCommand(const QString &command)
{
    timer->start(config.commandTimeoutMs);
    socket->write(command.toUtf8() + "\r\n");
    socket->flush();
}

void AsyncSmtpClient::onConnected()
{
    setState(AwaitGreeting);
    timer->start(config.commandTimeoutMs);
}

void AsyncSmtpClient::onReadyRead()
{
    if (!socket)
        return;
    replies.feed(socket->readAll());
    // A reply read while a command was flushed: the loop below, further up, judges it in order.
    if (judgingReplies)
        return;
    const QScopedValueRollback<bool> judging(judgingReplies, true);
    const quint64 number = sendNumber;
    SmtpReply reply;
    while (number == sendNumber && state != Idle && replies.next(&reply))
        handleReply(reply);
    if (number == sendNumber && state != Idle && replies.overflowed())
        fail(QStringLiteral("Malformed server reply"));
}

void AsyncSmtpClient::handleReply(const SmtpReply &reply)
{
    const int code = reply.code;
    // The state that awaits the reply is set before the command is written, so that whatever the
    // write reports finds the conversation where it is.
    auto step = [this](int commandState, const QString &command) {
        if (unsolicitedReply())
            return;
        setState(commandState);
        setState(commandState + 1);
        sendCommand(command);
    };
    switch (state) {
    case AwaitGreeting:
        if (code == 220)
            step(Ehlo, QStringLiteral("EHLO ") + ehloDomain());
        else
            refuse(reply, QStringLiteral("Invalid greeting response"));
        break;
    case EhloReply:
        if (code == 250)
            step(AuthLogin, QStringLiteral("AUTH LOGIN"));
        else
            refuse(reply, QStringLiteral("EHLO failed"));
        break;
    case AuthLoginReply:
        if (code == 334)
            step(AuthUser, QString::fromLatin1(config.username.toUtf8().toBase64()));
        else
            refuse(reply, QStringLiteral("AUTH LOGIN not supported"));
        break;
    case AuthUserReply:
        if (code == 334)
            step(AuthPass, QString::fromLatin1(config.password.toUtf8().toBase64()));
        else
            refuse(reply, QStringLiteral("Username rejected"));
        break;
    case AuthPassReply:
        if (code == 235)
            step(MailFrom, QStringLiteral("MAIL FROM:<%1>").arg(config.fromAddress));
        else
            refuse(reply, QStringLiteral("Authentication failed"));
        break;
    case MailFromReply:
        if (code == 250)
            step(RcptTo, QStringLiteral("RCPT TO:<%1>").arg(recipient));
        else
            refuse(reply, QStringLiteral("MAIL FROM rejected"));
        break;
    case RcptToReply:
        // 251: not local, the server forwards it; the recipient is accepted.
        if (code == 250 || code == 251)
            step(Data, QStringLiteral("DATA"));
        else
            refuse(reply, QStringLiteral("RCPT TO rejected"));
        break;
    case DataReply:
        if (code == 354) {
            if (unsolicitedReply())
                return;
            setState(SendingBody);
            bytesSent = 0;
            mostTaken = 0;
            lastProgressPercent = 0;
            holdKernelQueue();
            // Until the peer has acknowledged the whole message, a close resets the connection:
            // what the kernel still holds of it is dropped, never sent after the attempt ended.
            setResetOnClose(true);
            timer->start(config.dataTimeoutMs);
            drainTimer->start(qBound(20, config.dataTimeoutMs / 10, 1000));
            sendNextChunk();
        } else {
            refuse(reply, QStringLiteral("DATA command rejected"));
        }
        break;
    case AwaitDataAck:
        if (code == 250) {
            // The mail is delivered now; nothing at QUIT can undo that.
            delivered = true;
            setResetOnClose(false);
            qCDebug(lcMail) << "[AsyncSmtpClient] Message accepted by server";
            step(Quit, QStringLiteral("QUIT"));
        } else {
            refuse(reply, QStringLiteral("Message rejected by server"));
        }
        break;
    case QuitReply:
        succeed();
        break;
    default:
        // No command waits for it (the message is being uploaded): the server is not following
        // the conversation.
        qCDebug(lcMail) << "[AsyncSmtpClient] Unexpected response in state:" << state;
        if (isRunning())
            fail(QStringLiteral("Unexpected server reply"));
        break;
    }
}

void AsyncSmtpClient::refuse(const SmtpReply &reply, const QString &message)
{
    lastServerReply = replyText(reply);
    greetingRefused = state == AwaitGreeting;
    qCDebug(lcMail).noquote() << "[AsyncSmtpClient]" << message
                              << "- the server answered:" << lastServerReply;
    fail(message);
}

bool AsyncSmtpClient::unsolicitedReply()
{
    // One reply answers one command: text that came after the reply just judged was sent before
    // the server could read the next command, and must not be taken for the answer to it.
    if (!replies.hasPending())
        return false;
    qCDebug(lcMail) << "[AsyncSmtpClient] Unexpected response in state:" << state;
    fail(QStringLiteral("Unexpected server reply"));
    return true;
}

qint64 AsyncSmtpClient::pendingBytes() const
{
    qint64 pending = socket->bytesToWrite();
    if (const auto *ssl = qobject_cast<const QSslSocket *>(socket))
        pending += ssl->encryptedBytesToWrite();
    return pending;
}

qint64 AsyncSmtpClient::unacknowledgedBytes() const
{
#ifdef Q_OS_LINUX
    // What the kernel holds for the connection: not sent, or sent and not yet acknowledged. The
    // count stays after the peer's close or reset.
    int queued = 0;
    if (kernelQueue >= 0 && ::ioctl(kernelQueue, SIOCOUTQ, &queued) == 0)
        return queued;
#endif
    return -1; // unknown
}

void AsyncSmtpClient::holdKernelQueue()
{
    releaseKernelQueue();
#ifdef Q_OS_LINUX
    const qintptr descriptor = socket ? socket->socketDescriptor() : -1;
    if (descriptor >= 0)
        kernelQueue = ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
    if (kernelQueue < 0)
        qCWarning(lcMail) << "[AsyncSmtpClient] Cannot watch the connection's send queue";
#endif
}

void AsyncSmtpClient::setResetOnClose(bool reset)
{
#ifdef Q_OS_LINUX
    const int descriptor = kernelQueue >= 0 ? kernelQueue : int(socket ? socket->socketDescriptor() : -1);
    if (descriptor < 0)
        return;
    // A zero linger time: the last close of the connection sends a reset and drops its queue.
    const linger option { reset ? 1 : 0, 0 };
    if (::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &option, sizeof option) != 0)
        qCWarning(lcMail) << "[AsyncSmtpClient] Cannot set how the connection closes:"
                          << qt_error_string(errno);
#else
    Q_UNUSED(reset)
#endif
}

AsyncSmtpClient::LinkEnd AsyncSmtpClient::linkEnd() const
{
#ifdef Q_OS_LINUX
    tcp_info info {};
    socklen_t size = sizeof info;
    if (kernelQueue >= 0 && ::getsockopt(kernelQueue, IPPROTO_TCP, TCP_INFO, &info, &size) == 0) {
        switch (info.tcpi_state) {
        case TCP_CLOSE:
            // This side still holds the connection open: only a reset from the peer ends it so.
            return LinkEnd::Reset;
        case TCP_CLOSE_WAIT:
        case TCP_LAST_ACK:
        case TCP_CLOSING:
        case TCP_TIME_WAIT:
            return LinkEnd::Closed;
        default:
            return LinkEnd::Open;
        }
    }
#endif
    return LinkEnd::Unknown;
}

void AsyncSmtpClient::releaseKernelQueue()
{
#ifdef Q_OS_LINUX
    if (kernelQueue >= 0)
        ::close(kernelQueue);
#endif
    kernelQueue = -1;
}

void AsyncSmtpClient::sendNextChunk()
{
    if (state != SendingBody || !socket)
        return;
    const qint64 size = message.size();
    // Encoded piece by piece, only while little waits in the socket's buffers.
    bool whole = false;
    while (pendingBytes() < lowWaterBytes) {
        const QByteArray piece = message.next(sliceBytes);
        if (piece.isEmpty()) {
            whole = true;
            break;
        }
        const qint64 written = socket->write(piece);
        if (written < piece.size()) {
            fail(QStringLiteral("Failed to write SMTP payload"));
            return;
        }
        bytesSent += written;
        const int progress = size > 0 ? int(100 * bytesSent / size) : 100;
        if (progress > lastProgressPercent + 9 && progress < 100) {
            qCDebug(lcMail).noquote()
                << QStringLiteral("[AsyncSmtpClient] Upload progress: %1%").arg(progress);
            lastProgressPercent = progress;
        }
    }
    if (!whole)
        return; // more as the socket drains
    if (message.failed()) {
        // Never the end marker after part of a file: the connection is dropped without it, so
        // that the server throws the message away.
        qCWarning(lcMail) << "[AsyncSmtpClient] Message data abandoned without its end";
        fail(QStringLiteral(QT_TRANSLATE_NOOP("EmailSenderWorker", "Attachment file changed while sending")),
             Failure::Refused);
        return;
    }
    qCDebug(lcMail).noquote() << QStringLiteral("[AsyncSmtpClient] Upload progress: 100%");
    setState(AwaitDataAck);
    timer->start(config.dataTimeoutMs);
    socket->write(".\r\n");
    bytesSent += 3;
    message.close();
    watchDrain();
}

void AsyncSmtpClient::onBytesLeft()
{
    if (state == SendingBody) {
        watchDrain();
        sendNextChunk();
    } else if (state == AwaitDataAck) {
        watchDrain();
    }
}

void AsyncSmtpClient::watchDrain()
{
    if ((state != SendingBody && state != AwaitDataAck) || messageAcknowledged || !socket) {
        drainTimer->stop();
        return;
    }
    // The link is alive while bytes leave, however long the whole message takes.
    if (sampleDrain())
        timer->start(config.dataTimeoutMs);
    if (messageAcknowledged) {
        // All of it is with the server now, which may still be reading its own buffers.
        drainTimer->stop();
        setResetOnClose(false);
        timer->start(config.dataAckTimeoutMs);
        qCDebug(lcMail).noquote()
            << QStringLiteral(
                   "[AsyncSmtpClient] Message data sent, waiting for the server's reply (up to %1 s)")
                   .arg(config.dataAckTimeoutMs / 1000.0);
    }
}

bool AsyncSmtpClient::sampleDrain()
{
    if ((state != SendingBody && state != AwaitDataAck) || messageAcknowledged || !socket)
        return false;
    // The socket's buffers are known only while it is connected: one that has lost its connection
    // has dropped them, and what they held never left.
    const bool connected = socket->state() == QAbstractSocket::ConnectedState;
    const qint64 pending = connected ? pendingBytes() : 0;
    if (state == AwaitDataAck && connected && pending == 0 && !messageLeft) {
        messageLeft = true;
        qCDebug(lcMail) << "[AsyncSmtpClient] Message data handed to the connection, waiting for the "
                           "server's side to take it";
    }
    const qint64 unacknowledged = unacknowledgedBytes();
    if (messageLeft && unacknowledged == 0)
        messageAcknowledged = true;
    if (!connected)
        return false;
    const qint64 taken = bytesSent - pending - qMax<qint64>(unacknowledged, 0);
    if (taken <= mostTaken)
        return false;
    mostTaken = taken;
    return true;
}

QString AsyncSmtpClient::ehloDomain() const
{
    static const QRegularExpression domain(QStringLiteral(
        "^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    const QString name = QHostInfo::localHostName();
    if (name.size() <= 253 && domain.match(name).hasMatch())
        return name;
    const QHostAddress local = socket ? socket->localAddress() : QHostAddress();
    if (local.protocol() == QAbstractSocket::IPv6Protocol && !local.toIPv4Address())
        return QStringLiteral("[IPv6:%1]").arg(local.toString());
    if (local.protocol() == QAbstractSocket::UnknownNetworkLayerProtocol)
        return QStringLiteral("localhost");
    return QStringLiteral("[%1]").arg(QHostAddress(local.toIPv4Address()).toString());
}

void AsyncSmtpClient::onSocketError(QAbstractSocket::SocketError socketError)
{
    Q_UNUSED(socketError)
    if (delivered) {
        qCDebug(lcMail) << "[AsyncSmtpClient] Connection ended at QUIT; the message was accepted";
        succeed();
        return;
    }
    if (!certificateError.isEmpty()) {
        fail(certificateError);
        return;
    }
    const QString text = QStringLiteral("Socket error: %1").arg(socket ? socket->errorString() : QString());
    qCDebug(lcMail) << "[AsyncSmtpClient]" << text;
    onLinkLost(text);
}

void AsyncSmtpClient::onDisconnected()
{
    // Normally the socket's error comes first; a close it did not report as one ends the send too.
    if (socket && socket->error() != QAbstractSocket::UnknownSocketError) {
        onSocketError(socket->error());
        return;
    }
    if (delivered) {
        qCDebug(lcMail) << "[AsyncSmtpClient] Connection ended at QUIT; the message was accepted";
        succeed();
        return;
    }
    const QString text = QStringLiteral("Socket error: The remote host closed the connection");
    qCDebug(lcMail) << "[AsyncSmtpClient]" << text;
    onLinkLost(text);
}

void AsyncSmtpClient::onLinkLost(const QString &message)
{
    // Judged by what the kernel says now, not by the last look at it (a write, or the drain's tick).
    watchDrain();
    if (state == AwaitDataAck && messageAcknowledged) {
        const LinkEnd end = linkEnd();
        if (end == LinkEnd::Open || end == LinkEnd::Closed) {
            // The server's TLS session, or its side of the connection, has ended in order: no reply
            // can come any more. Its program may still close with part of the message unread, and
            // only the reset that follows (within its own close) would tell: the connection is
            // watched for one for the grace, or what is left of the reply's wait if that is less.
            if (linkLostMessage.isEmpty()) {
                linkLostMessage = message;
                const int left = timer->remainingTime();
                const int grace = left < 0 ? config.linkEndGraceMs : qMin(left, config.linkEndGraceMs);
                timer->start(grace);
                linkEndTimer->start();
                qCDebug(lcMail).noquote()
                    << QStringLiteral("[AsyncSmtpClient] %1 closed by the server without a reply; watching "
                                      "the connection for a reset for up to %2 s")
                           .arg(end == LinkEnd::Open ? QStringLiteral("Session")
                                                     : QStringLiteral("Connection"))
                           .arg(grace / 1000.0);
            }
            return;
        }
    }
    fail(message, lostReplyFailure());
}

void AsyncSmtpClient::watchLinkEnd()
{
    if (state != AwaitDataAck) {
        linkEndTimer->stop();
        return;
    }
    if (linkEnd() != LinkEnd::Reset)
        return;
    linkEndTimer->stop();
    fail(linkLostMessage, lostReplyFailure());
}

void AsyncSmtpClient::onSslErrors(const QList<QSslError> &errors)
{
    // Not ignored: the handshake stops and the socket error that follows ends the send with this text.
    QStringList texts;
    for (const QSslError &e : errors)
        texts << e.errorString();
    certificateError
        = QStringLiteral("Server certificate not accepted: %1").arg(texts.join(QStringLiteral("; ")));
    qCWarning(lcMail) << "[AsyncSmtpClient]" << certificateError;
}

void AsyncSmtpClient::onTimeout()
{
    if (delivered) {
        qCDebug(lcMail) << "[AsyncSmtpClient] No reply to QUIT; the message was accepted";
        succeed();
        return;
    }
    if (state == SendingBody || (state == AwaitDataAck && !messageAcknowledged)) {
        // Bytes taken since the last look, or the last of them: the wait goes on.
        watchDrain();
        if (timer->isActive())
            return;
    }
    if (!linkLostMessage.isEmpty()) {
        // The server ended the link without a reply, and no reset came within the grace: it may
        // have read the whole message.
        qCDebug(lcMail) << "[AsyncSmtpClient] No reset followed the server's end of the link";
        fail(linkLostMessage, lostReplyFailure());
        return;
    }
    const QString text = QStringLiteral("Timeout in state: %1").arg(state);
    qCDebug(lcMail) << "[AsyncSmtpClient]" << text;
    fail(text, lostReplyFailure());
}

bool AsyncSmtpClient::buildMessage(QString *refusal)
{
    OutgoingMail mail;
    mail.fromName = config.fromName;
    mail.fromAddress = config.fromAddress;
    mail.host = config.host;
    mail.recipient = recipient;
    mail.subject = subject;
    mail.htmlBody = htmlBody;
    mail.attachments = attachments;
    if (!attachmentData.isEmpty())
        mail.attachments.prepend(
            { attachmentData, attachmentName, QStringLiteral("application/octet-stream"), QString() });
    if (!message.open(mail, refusal))
        return false;
    qCDebug(lcMail) << "[AsyncSmtpClient] MIME message size:" << message.size() << "bytes"
                    << ", attachments:" << mail.attachments.size();
    return true;
}

void AsyncSmtpClient::releaseSocket(bool graceful)
{
    if (!socket)
        return;
    if (graceful)
        setResetOnClose(false);
    socket->disconnect(this);
    if (graceful)
        socket->close();
    else
        socket->abort();
    releaseKernelQueue();
}

AsyncSmtpClient::Failure AsyncSmtpClient::lostReplyFailure()
{
    // A lost reply may hide a delivered mail only when the server's side can have the whole
    // message: its end marker left this side and the peer's TCP acknowledged every byte. A last
    // look first, at the kernel's count, which outlives the socket's own descriptor.
    sampleDrain();
    if (state != AwaitDataAck || !messageAcknowledged)
        return Failure::Retryable;
    // The peer's program left part of what its kernel took unread: it never had the whole
    // message. A close in order, or none, may follow a message read whole.
    if (linkEnd() == LinkEnd::Reset) {
        qCDebug(lcMail)
            << "[AsyncSmtpClient] The server reset the connection without a reply; the message was "
               "not read whole";
        return Failure::Retryable;
    }
    return Failure::Unconfirmed;
}

void AsyncSmtpClient::fail(QString message, Failure kind)
{
    if (delivered) {
        qCDebug(lcMail).noquote() << "[AsyncSmtpClient]" << message << "after the message was accepted";
        succeed();
        return;
    }
    lastFailure = kind;
    timer->stop();
    drainTimer->stop();
    linkEndTimer->stop();
    releaseSocket(false);
    setState(Failed);
    if (!inSendMail) {
        reset();
        emit error(message);
        return;
    }
    // Found inside sendMail: reported once it has returned, so that the caller's wait sees it.
    const quint64 number = sendNumber;
    QMetaObject::invokeMethod(
        this,
        [this, number, message] {
            if (state != Failed || sendNumber != number)
                return;
            reset();
            emit error(message);
        },
        Qt::QueuedConnection);
}

void AsyncSmtpClient::succeed()
{
    lastFailure = Failure::None;
    timer->stop();
    drainTimer->stop();
    linkEndTimer->stop();
    releaseSocket(true);
    setState(Done);
    reset();
    emit finished();
}

void AsyncSmtpClient::reset()
{
    state = Idle;
    bytesSent = 0;
    lastProgressPercent = 0;
    replies.clear();
    message.close();
    attachments.clear();
    certificateError.clear();
    delivered = false;
    messageLeft = false;
    messageAcknowledged = false;
    linkLostMessage.clear();
    releaseKernelQueue();
}
