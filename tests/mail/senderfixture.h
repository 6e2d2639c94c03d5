#pragma once

// What the tests of the mail service share: a screening record, pauses recorded instead of waited,
// a server that accepts and says nothing, the texts a job that did not go reports, and a base for
// the test classes that makes a service on an account of the test's and the arguments of the
// smtp_peer.py servers that stall or end the link.
#include "emailsender.h"
#include "emailsenderworker.h"
#include "mailpeer.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <memory>

inline TestRecord sampleRecord(const QString &name = QStringLiteral("Test User"))
{
    TestRecord record;
    record.userName = name;
    record.gender = QStringLiteral("Male");
    record.birthDate = QStringLiteral("2015-03-07");
    record.testTime = QStringLiteral("2026-12-11 09:04");
    record.rightSphere = QStringLiteral("-1.25");
    record.rightCylinder = QStringLiteral("-0.50");
    record.rightAxis = QStringLiteral("180");
    record.leftSphere = QStringLiteral("+0.75");
    record.leftCylinder = QStringLiteral("-0.25");
    record.leftAxis = QStringLiteral("90");
    record.ipd = QStringLiteral("58");
    record.judgement = QStringLiteral("Pass");
    return record;
}

// Pauses between attempts, recorded instead of waited.
struct PauseLog
{
    QMutex mutex;
    QList<int> pauses;
    std::function<void(int)> function()
    {
        return [this](int ms) {
            QMutexLocker lock(&mutex);
            pauses.append(ms);
        };
    }
    QList<int> taken()
    {
        QMutexLocker lock(&mutex);
        return pauses;
    }
};

// A server that accepts and then says nothing: a send waits in its greeting.
class SilentServer : public QTcpServer
{
public:
    QList<QTcpSocket *> held;
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        held.append(socket);
    }
};

inline const char *const retriesFailed = "Failed to send email after multiple retries";
// A mail that failed on the server's refusal tells the server's words.
inline QString refusedByServer(const QString &reply)
{
    return QStringLiteral("Failed to send email after multiple retries; the mail server answered: %1")
        .arg(reply);
}
inline const char *const mayStillArrive = "The mail server did not confirm the mail; it may still arrive";
inline const char *const cancelledText = "Sending the mail was cancelled";

// Creates the file a smtp_peer.py server waits for: "resume" (--stall-end resume) lets it read on,
// "go" (--end-on-go) lets it end its stalled connection.
inline bool tellServer(const QTemporaryDir &dir, const QString &name)
{
    QFile file(dir.filePath(name));
    return file.open(QIODevice::WriteOnly);
}

class SenderTestBase : public QObject
{
protected:
    // The test authority and the server's certificate in certs.
    bool makeCertificates()
    {
        certs = files.filePath(QStringLiteral("certs"));
        return files.isValid() && QDir().mkpath(certs) && makeTestCertificates(certs);
    }

    std::unique_ptr<EmailSender> makeSender(const SmtpConfig &account, PauseLog *pauses = nullptr)
    {
        auto sender = std::make_unique<EmailSender>();
        sender->workerForTest()->setAccountFunction([account] { return account; });
        if (pauses)
            sender->workerForTest()->setPauseFunction(pauses->function());
        else
            sender->workerForTest()->setPauseFunction([](int) {});
        return sender;
    }

    // The arguments that make a smtp_peer.py server speak TLS.
    QStringList tlsArguments() const
    {
        return { QStringLiteral("--tls"), certs + QStringLiteral("/server.pem"),
                 certs + QStringLiteral("/server-key.pem") };
    }

    // A smtp_peer.py server whose first connection stops reading the message after stallAt bytes
    // ("end": once it has all of it) and ends as end says (see its --stall-end), stallMs later, with
    // endMs between a close_notify or a FIN and the close; receiveBuffer 0 is the kernel's default.
    QStringList stallingArguments(const QTemporaryDir &dir, bool tls, const QString &end,
                                  int receiveBuffer = 16384, int stallMs = 0, int endMs = 0,
                                  const QString &stallAt = QStringLiteral("8192")) const
    {
        QStringList arguments { QStringLiteral("slow"),        dir.path(),
                                QString::number(1 << 20),      QStringLiteral("0"),
                                QStringLiteral("--stall-at"),  stallAt,
                                QStringLiteral("--stall-end"), end,
                                QStringLiteral("--stall-ms"),  QString::number(stallMs),
                                QStringLiteral("--end-ms"),    QString::number(endMs) };
        if (receiveBuffer)
            arguments << QStringLiteral("--rcvbuf") << QString::number(receiveBuffer);
        if (tls)
            arguments << tlsArguments();
        return arguments;
    }

    // The account for a smtp_peer.py server, over TLS (with the test authority) or plain TCP.
    SmtpConfig accountFor(const PeerProcess &server, bool tls) const
    {
        SmtpConfig account = peer.account();
        account.port = server.port();
        account.useSsl = tls;
        account.allowPlainAuth = !tls;
        if (tls)
            account.caFile = certs + QStringLiteral("/ca.pem");
        return account;
    }

    QString writeVideo(const QString &name, int size)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("RIFF" + QByteArray(size - 4, 'v')) != size)
            return QString();
        return path;
    }

    int nextMail = 0;
    // aiosmtpd, for the tests that start it; the others take its account's names.
    MailPeer peer;
    QTemporaryDir files;
    QString certs;
};
