#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>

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

    // What is written from here on is the page. Once a byte of it has reached the link, the page
    // may come out of the printer: a write that the link stops taking is then not given up at its
    // own time limit, but goes on for as long as the link takes bytes again within stalledWaitMs
    // of the last ones (timed by monotonicMs, empty: CLOCK_MONOTONIC).
    void beginPage(int stalledWaitMs, const std::function<qint64()> &monotonicMs);
    // Whether a byte of the page has reached the link.
    bool pageStarted() const { return pageBytes > 0; }
    // Whether a write of the page failed (the page did not go out whole).
    bool pageWriteFailed() const { return pageFailed; }
    qint64 pageBytesWritten() const { return pageBytes; }

    bool writeLine(const QString &text); // text, then LF
    bool feed(int lines); // ESC d n
    bool cut(); // GS V 0
    bool flush(int timeoutMs);
    bool writeBytes(const QByteArray &bytes);

private:
    bool send(const char *data, int length);
    bool refuse(); // a write on a closed port
    bool waitOutStall(const char *data, int length, qint64 taken);
    qint64 nowMs() const;

    IPrinterTransport *transport; // not owned
    QTextCodec *lineCodec = nullptr;
    bool inPage = false;
    qint64 pageBytes = 0;
    bool pageFailed = false;
    int stalledWaitMs = 0;
    std::function<qint64()> monotonicMs;
};
