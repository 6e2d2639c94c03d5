/*
 * An in-process scripted SMTP server. Each new connection replaces the previous one as the peer
 * that gets answers, resets the conversation state and is greeted. Incoming bytes are buffered and
 * cut into CRLF lines, and the first four letters of each line, upper-cased, pick the step. After
 * AUTH the next two lines count as the USER and PASS steps, and after DATA the bytes up to the end
 * marker are collected as the message. Each answer comes from the script, or else from a default
 * reply, and its pieces are written one after another on 30 ms timers.
 */
#include "scriptedsmtpserver.h"

#include <QTimer>

namespace {

const QMap<QByteArray, QByteArray> &defaults()
{
    static const QMap<QByteArray, QByteArray> answers {
        { "GREETING", "220 scripted.test ESMTP\r\n" },
        { "EHLO", "250-scripted.test\r\n250 AUTH LOGIN\r\n" },
        { "AUTH", "334 VXNlcm5hbWU6\r\n" },
        { "USER", "334 UGFzc3dvcmQ6\r\n" },
        { "PASS", "235 2.7.0 Authentication successful\r\n" },
        { "MAIL", "250 OK\r\n" },
        { "RCPT", "250 OK\r\n" },
        { "DATA", "354 End data with <CR><LF>.<CR><LF>\r\n" },
        { "END", "250 OK queued\r\n" },
        { "QUIT", "221 Bye\r\n" },
    };
    return answers;
}

} // namespace

ScriptedSmtpServer::ScriptedSmtpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedSmtpServer::onNewConnection);
    // Port 0 lets the system pick a free port, which port() then reports.
    m_server.listen(QHostAddress::LocalHost, 0);
}

void ScriptedSmtpServer::onNewConnection()
{
    QTcpSocket *peer = m_server.nextPendingConnection();
    ++m_connections;
    // The older socket stops delivering readyRead here, so only the newest connection is answered.
    if (m_peer)
        m_peer->disconnect(this);
    m_peer = peer;
    // Each connection is a conversation of its own.
    m_buffer.clear();
    m_inData = false;
    m_authLines = 0;
    connect(peer, &QTcpSocket::readyRead, this, &ScriptedSmtpServer::onReadyRead);
    connect(peer, &QTcpSocket::disconnected, peer, [this] { ++m_ended; });
    connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
    answer("GREETING");
}

void ScriptedSmtpServer::onReadyRead()
{
    auto *peer = qobject_cast<QTcpSocket *>(sender());
    m_buffer += peer->readAll();
    for (;;) {
        if (m_inData) {
            // Example: with a buffer of "hi\r\n.\r\nQUIT\r\n", end is 2, so 7 bytes including the
            // marker go to m_data and the QUIT line is handled on the next pass.
            const int end = m_buffer.indexOf("\r\n.\r\n");
            if (end < 0)
                return;
            m_data += m_buffer.left(end + 5);
            m_buffer.remove(0, end + 5);
            m_inData = false;
            answer("END");
            continue;
        }
        const int end = m_buffer.indexOf("\r\n");
        if (end < 0)
            return;
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 2);
        m_commands << line;
        QByteArray step = line.left(4).toUpper();
        // The two lines after AUTH carry credentials, not commands: with a count of 2 the line is
        // answered as USER, then with 1 as PASS.
        if (m_authLines > 0) {
            step = m_authLines == 2 ? "USER" : "PASS";
            --m_authLines;
        } else if (step == "AUTH") {
            m_authLines = 2;
        } else if (step == "DATA") {
            m_inData = true;
        }
        answer(step);
    }
}

void ScriptedSmtpServer::answer(const QByteArray &step)
{
    // A step missing from both the script and the defaults (such as "HELO") is answered with 500.
    writePieces(m_script.value(step, { defaults().value(step, "500 unknown\r\n") }));
}

void ScriptedSmtpServer::writePieces(QByteArrayList pieces)
{
    if (pieces.isEmpty() || !m_peer)
        return;
    const QByteArray piece = pieces.takeFirst();
    // SILENT also drops every piece after it in the list.
    if (piece == "SILENT")
        return;
    if (piece == "CLOSE") {
        m_peer->flush();
        m_peer->disconnectFromHost();
        return;
    }
    m_peer->write(piece);
    m_peer->flush();
    // The delayed write is tied to this object, and the null check on m_peer above skips it once
    // the socket is gone.
    if (!pieces.isEmpty())
        QTimer::singleShot(30, this, [this, pieces] { writePieces(pieces); });
}
