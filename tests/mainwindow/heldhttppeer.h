#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback HTTP server that a test (or the walk) steers, on the GUI thread: it reads each request
// whole and holds it until it is told to answer it, in whatever order (the cloud printer, the
// screening server).
class HeldHttpPeer : public QTcpServer
{
public:
    HeldHttpPeer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
        listen(QHostAddress::LocalHost);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/apisc/sendMsg").arg(serverPort()); }
    // Requests read whole, in the order they came.
    int requests() const { return complete.size(); }
    // Answers request n (from 0) with status 200 and this body; the cloud printer's "accepted" by
    // default.
    void answer(int n, const QByteArray &body = "{\"code\":0}")
    {
        QTcpSocket *socket = complete.value(n);
        if (!socket)
            return;
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

private:
    void read(QTcpSocket *socket)
    {
        if (complete.contains(socket))
            return;
        const QByteArray request = socket->peek(socket->bytesAvailable());
        const int headerEnd = request.indexOf("\r\n\r\n");
        const int lengthAt = request.toLower().indexOf("content-length:");
        if (headerEnd < 0 || lengthAt < 0)
            return;
        const int length
            = request.mid(lengthAt + 15, request.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toInt();
        if (request.size() >= headerEnd + 4 + length)
            complete << socket;
    }

    QList<QTcpSocket *> complete;
};
