/*
 * Starts and queries the Python SMTP peers that the mail tests talk to. PeerProcess runs python3
 * with the peer script and its arguments, then learns the port by polling for a "port" file that
 * the server writes into its directory. MailPeer runs the "serve" command in a temporary directory
 * of its own and reads each delivered mail back from mail-N.json and the part files beside it.
 * TestCertificates has the script's "makeca" command write a test authority and a server
 * certificate, then builds the TLS account and the server arguments from those files.
 */
#include "mailpeer.h"
#include "processend.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

const QString MailPeer::password = QStringLiteral("loopback-only-secret");
const QString MailPeer::mailbox = QStringLiteral("device@oculane.test");

namespace {
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

PeerProcess::~PeerProcess()
{
    endProcess(m_process, 0);
}

bool PeerProcess::start(const QStringList &arguments, const QString &dir)
{
    m_dir = dir;
    // Only standard error is forwarded to the test's own output, so the peer's failures show up in
    // the test log.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    QStringList { QStringLiteral(SMTP_PEER) } + arguments);
    if (!m_process.waitForStarted(30000))
        return false;
    const QString portFile = dir + QStringLiteral("/port");
    QElapsedTimer waited;
    waited.start();
    // The wait ends when the port file appears, after 30 s, or as soon as the peer exits; qWait
    // keeps the event loop turning meanwhile.
    while (!QFile::exists(portFile) && waited.elapsed() < 30000 && m_process.state() == QProcess::Running)
        QTest::qWait(20);
    // A missing or non-numeric port file reads as 0, which makes start return false.
    m_port = quint16(readAll(portFile).toInt());
    return m_port != 0;
}

QJsonObject PeerProcess::slowState() const
{
    // A missing or malformed file gives an empty object.
    return QJsonDocument::fromJson(readAll(m_dir + QStringLiteral("/slow.json"))).object();
}

bool makeTestCertificates(const QString &dir)
{
    // True only when the script exits with status 0; a python3 that cannot be started gives a
    // negative status, so false.
    return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             { QStringLiteral(SMTP_PEER), QStringLiteral("makeca"), dir })
        == 0;
}

bool TestCertificates::make()
{
    return m_dir.isValid() && makeTestCertificates(m_dir.path());
}

SmtpConfig TestCertificates::accountFor(const PeerProcess &peer, bool tls) const
{
    SmtpConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = peer.port();
    config.useSsl = tls;
    // Plain-text authentication is allowed only when the link is not encrypted.
    config.allowPlainAuth = !tls;
    config.caFile = m_dir.filePath(QStringLiteral("ca.pem"));
    config.username = MailPeer::mailbox;
    config.password = MailPeer::password;
    config.fromAddress = config.username;
    config.fromName = QStringLiteral("Oculane Device");
    return config;
}

QStringList TestCertificates::serverArguments() const
{
    return { QStringLiteral("--tls"), m_dir.filePath(QStringLiteral("server.pem")),
             m_dir.filePath(QStringLiteral("server-key.pem")) };
}

QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    // A generator with a fixed seed gives the same words on every run; they fill the array four
    // bytes at a time.
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

bool MailPeer::start(const QStringList &options)
{
    // The directory is passed both to the script, which writes its port and mail files there, and
    // to PeerProcess, which reads them from there.
    return m_peer.start(QStringList { QStringLiteral("serve"), m_dir.path(), password } + options,
                        m_dir.path());
}

SmtpConfig MailPeer::account(bool wrongPassword) const
{
    SmtpConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = port();
    config.useSsl = false;
    config.allowPlainAuth = true;
    config.username = mailbox;
    config.password = wrongPassword ? QStringLiteral("not-the-password") : password;
    config.fromAddress = mailbox;
    config.fromName = QStringLiteral("Oculane Device");
    return config;
}

bool MailPeer::hasMail(int number) const
{
    return QFile::exists(m_dir.filePath(QStringLiteral("mail-%1.json").arg(number)));
}

QJsonObject MailPeer::waitForMail(int number, int timeoutMs) const
{
    QElapsedTimer waited;
    waited.start();
    // Polls every 20 ms. On a timeout the file is still absent, so the read below gives empty
    // bytes and the result is an empty object.
    while (!hasMail(number) && waited.elapsed() < timeoutMs)
        QTest::qWait(20);
    return QJsonDocument::fromJson(readAll(m_dir.filePath(QStringLiteral("mail-%1.json").arg(number))))
        .object();
}

QByteArray MailPeer::part(const QJsonObject &mail, int index) const
{
    const QJsonArray parts = mail.value(QStringLiteral("parts")).toArray();
    // An index outside the mail's parts gives empty bytes, as does a part file that cannot be
    // read.
    if (index < 0 || index >= parts.size())
        return QByteArray();
    // The part's "file" value is a name relative to the mail directory.
    return readAll(m_dir.filePath(parts.at(index).toObject().value(QStringLiteral("file")).toString()));
}
