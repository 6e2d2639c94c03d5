/*
 * A loopback SMTP server whose QObject lives on its own thread. The constructor creates the
 * QTcpServer on that thread and waits for it, so port() and account() hold the real port once
 * construction returns. Each accepted socket goes to serve(), which answers commands line by line
 * until DATA and then only scans for the end-of-data marker. Each marker found raises the message
 * count, which another thread can read through messages().
 */
#pragma once

// An SMTP server on loopback that takes every mail and throws its message away as it arrives, on a
// thread of its own, so that a bench measures the sending side alone.
#include "smtpconfig.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>

class SmtpSink : public QObject
{
public:
    SmtpSink()
    {
        // The object moves before the thread starts, so every queued call below runs on m_thread.
        moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_server = new QTcpServer(this);
                QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
                    while (QTcpSocket *socket = m_server->nextPendingConnection())
                        serve(socket);
                });
                m_server->listen(QHostAddress::LocalHost);
                m_port = m_server->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~SmtpSink() override
    {
        // The server is deleted on the thread that owns it, and the destructor waits for that
        // before stopping the thread.
        QMetaObject::invokeMethod(
            this, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_port; }
    int messages() const { return m_messages.load(); }
    // The sender account that sends to this sink.
    SmtpConfig account() const
    {
        SmtpConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.port = m_port;
        config.useSsl = false;
        config.allowPlainAuth = true;
        config.username = config.fromAddress = QStringLiteral("device@oculane.test");
        config.password = QStringLiteral("bench");
        config.fromName = QStringLiteral("Oculane Device");
        return config;
    }

private:
    void serve(QTcpSocket *socket)
    {
        // Per-connection state lives on the heap so both handlers share it; the disconnected
        // handler frees it together with the socket.
        auto *inData = new bool(false);
        auto *tail = new QByteArray;
        auto *line = new QByteArray;
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, inData, tail, line] {
            delete inData;
            delete tail;
            delete line;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, inData, tail, line] {
            while (socket->bytesAvailable() > 0) {
                const QByteArray bytes = socket->read(256 * 1024);
                if (*inData) {
                    // The last four bytes of earlier reads go in front, so a marker split over
                    // reads is still found: a tail ending "\r\n.\r" followed by a read of "\n"
                    // matches.
                    const QByteArray seen = *tail + bytes;
                    if (seen.contains("\r\n.\r\n")) {
                        *inData = false;
                        ++m_messages;
                        socket->write("250 queued\r\n");
                    }
                    *tail = seen.right(4);
                    continue;
                }
                *line += bytes;
                int end;
                // Lines stop being parsed as commands once DATA turns on data mode.
                while (!*inData && (end = line->indexOf("\r\n")) >= 0) {
                    const QByteArray command = line->left(end).toUpper();
                    line->remove(0, end + 2);
                    if (command.startsWith("EHLO"))
                        socket->write("250-sink\r\n250 AUTH LOGIN\r\n");
                    else if (command.startsWith("AUTH"))
                        socket->write("334 VXNlcm5hbWU6\r\n"), m_authLines = 2;
                    else if (m_authLines > 0)
                        socket->write(--m_authLines ? "334 UGFzc3dvcmQ6\r\n" : "235 ok\r\n");
                    else if (command == "DATA") {
                        socket->write("354 go ahead\r\n");
                        *inData = true;
                        *tail = "\r\n";
                    } else if (command == "QUIT") {
                        socket->write("221 bye\r\n");
                        socket->disconnectFromHost();
                    } else
                        socket->write("250 ok\r\n");
                }
            }
        });
        socket->write("220 sink ESMTP\r\n");
    }

    QThread m_thread;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    int m_authLines = 0;
    // Atomic because the sink thread increments it while the bench thread reads it.
    std::atomic<int> m_messages { 0 };
};
