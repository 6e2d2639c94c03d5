#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// An in-process SMTP peer on loopback that answers each step from a script. The steps are
// "GREETING", "EHLO", "AUTH", "USER", "PASS", "MAIL", "RCPT", "DATA", "END" (the end marker) and
// "QUIT". A step's answer is a list of pieces written one by one with a short pause between them;
// the piece "SILENT" writes nothing, "CLOSE" closes the connection.
class ScriptedSmtpServer : public QObject
{
    Q_OBJECT
public:
    explicit ScriptedSmtpServer(QObject *parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    void setStep(const QByteArray &step, const QByteArrayList &pieces) { m_script[step] = pieces; }

    int connections() const { return m_connections; }
    // Connections whose end has been read, with everything the client sent before it.
    int endedConnections() const { return m_ended; }
    // The command lines received, without line ends (the message data not included).
    QByteArrayList commands() const { return m_commands; }
    // The message data as it arrived after DATA, end marker included.
    QByteArray data() const { return m_data; }

private:
    void onNewConnection();
    void onReadyRead();
    void answer(const QByteArray &step);
    void writePieces(QByteArrayList pieces);

    QTcpServer m_server;
    QPointer<QTcpSocket> m_peer;
    QMap<QByteArray, QByteArrayList> m_script;
    QByteArray m_buffer;
    QByteArrayList m_commands;
    QByteArray m_data;
    int m_connections = 0;
    int m_ended = 0;
    int m_authLines = 0;
    bool m_inData = false;
};
