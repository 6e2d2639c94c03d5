#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "smtpconfig.h"

// One server of tests/mail/smtp_peer.py (see its commands) that writes the port it listens on into
// its directory; killed with the object.
class PeerProcess
{
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    bool start(const QStringList &arguments, const QString &dir);
    quint16 port() const { return m_port; }
    qint64 processId() const { return m_process.processId(); }
    // For the "slow" server: DIR/slow.json ("connections", "messages", "accepted", "received",
    // "truncated").
    QJsonObject slowState() const;

private:
    QProcess m_process;
    QString m_dir;
    quint16 m_port = 0;
};

// Makes a test certificate authority and a server certificate for 127.0.0.1 in dir: ca.pem,
// server.pem, server-key.pem.
bool makeTestCertificates(const QString &dir);

// A test certificate authority and a server certificate in a directory of their own, and what a
// client and a smtp_peer.py server need to speak TLS with them.
class TestCertificates
{
public:
    bool make();
    // The account for a smtp_peer.py server, over TLS (with the test authority) or plain TCP.
    SmtpConfig accountFor(const PeerProcess &peer, bool tls) const;
    // The arguments that make a smtp_peer.py server speak TLS.
    QStringList serverArguments() const;

private:
    QTemporaryDir m_dir;
};

// size bytes that do not compress, the same for the same seed.
QByteArray randomBytes(int size, quint32 seed);

// Debian's aiosmtpd on a loopback port of its own (tests/mail/smtp_peer.py, plain TCP with
// AUTH LOGIN). Every delivered mail is parsed back into mailDir()/mail-N.json and its parts.
class MailPeer
{
public:
    static const QString password;
    static const QString mailbox;

    // options: further options of "serve", such as --hold-ms.
    bool start(const QStringList &options = {});
    quint16 port() const { return m_peer.port(); }
    qint64 processId() const { return m_peer.processId(); }
    QString mailDir() const { return m_dir.path(); }
    // The sender account of this peer; wrongPassword gives one that it refuses.
    SmtpConfig account(bool wrongPassword = false) const;
    // The parsed mail number N, waiting for it up to timeoutMs; empty when it did not come.
    QJsonObject waitForMail(int number, int timeoutMs = 30000) const;
    bool hasMail(int number) const;
    QByteArray part(const QJsonObject &mail, int index) const;

private:
    QTemporaryDir m_dir;
    PeerProcess m_peer;
};
