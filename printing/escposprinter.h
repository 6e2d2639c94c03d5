#pragma once

#include <QByteArray>
#include <QString>

class IPrinterTransport;
class QTextCodec;

// Text lines and commands of one print attempt, sent to an open transport. Every call returns
// false, sending nothing, when the port is closed.
class EscPosPrinter
{
public:
    explicit EscPosPrinter(IPrinterTransport *transport);

    bool isOpen() const;
    // The codec of the following text lines; null lets the first line choose one.
    void setCodec(QTextCodec *codec) { lineCodec = codec; }
    QTextCodec *codec() const { return lineCodec; }

    bool writeLine(const QString &text); // text, then LF
    bool feed(int lines); // ESC d n
    bool cut(); // GS V 0
    // Whether a cut command has been handed to the transport: the page is then out whole.
    bool cutWritten() const { return cutSent; }
    bool flush(int timeoutMs);
    bool writeBytes(const QByteArray &bytes);

private:
    IPrinterTransport *transport; // not owned
    QTextCodec *lineCodec = nullptr;
    bool cutSent = false;
};
