/*
 * Sends ESC/POS commands and encoded text lines through a transport it does not own, and counts
 * one page from beginPage() on. Every write goes through send(), which counts the bytes the
 * transport really took and marks the page failed on a refused or short write. Once part of the
 * page has reached the link, a stalled write goes to waitOutStall(), which keeps handing over the
 * rest while the link still takes bytes.
 */
#include "escposprinter.h"

#include "iprintertransport.h"
#include "printinglog.h"

#include <QTextCodec>
#include <time.h>

EscPosPrinter::EscPosPrinter(IPrinterTransport *transport)
    : transport(transport)
{
}

bool EscPosPrinter::isOpen() const
{
    // A null transport counts as closed, so every write is then refused.
    return transport && transport->isOpen();
}

void EscPosPrinter::beginPage(int waitMs, const std::function<qint64()> &clock)
{
    inPage = true;
    stalledWaitMs = waitMs;
    monotonicMs = clock;
}

qint64 EscPosPrinter::nowMs() const
{
    if (monotonicMs)
        return monotonicMs();
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool EscPosPrinter::refuse()
{
    if (inPage)
        pageFailed = true;
    return false;
}

bool EscPosPrinter::send(const char *data, int length)
{
    if (!isOpen())
        return refuse();
    // The transport's counter is read before and after the write, so bytes taken by a write that
    // then fails still count in pageBytes.
    const qint64 before = transport->bytesWritten();
    bool ok = transport->write(data, length);
    const qint64 taken = transport->bytesWritten() - before;
    if (inPage)
        pageBytes += taken;
    // pageBytes already includes this write's partial bytes, so a first write that got part way is
    // also waited out; on a page with no bytes yet, a write that took nothing fails at once.
    if (!ok && inPage && pageBytes > 0)
        ok = waitOutStall(data, length, taken);
    if (!ok && inPage)
        pageFailed = true;
    return ok;
}

// The page has begun on the link, so it is never started again: what is left of this write is
// handed over as the link takes it, until the link has taken nothing for stalledWaitMs.
bool EscPosPrinter::waitOutStall(const char *data, int length, qint64 taken)
{
    qint64 lastProgress = nowMs();
    bool told = false;
    // Each retry blocks for up to the transport's own write limit. For example, with stalledWaitMs
    // 3000 and a 1000 ms limit, checks at 0, 1000, 2000 and 3000 pass, and the check at about 4000
    // gives up.
    while (taken < length && transport->lastWriteStalled() && transport->isOpen()) {
        if (nowMs() - lastProgress > stalledWaitMs) {
            qCWarning(lcPrinting).noquote() << "[BluetoothPrinter] The link took nothing for" << stalledWaitMs
                                            << "ms; the page stops after" << pageBytes << "bytes";
            return false;
        }
        if (!told) {
            qCWarning(lcPrinting).noquote() << "[BluetoothPrinter] The link stopped taking the page after"
                                            << pageBytes << "bytes; waiting for it";
            told = true;
        }
        const qint64 before = transport->bytesWritten();
        const bool ok = transport->write(data + taken, int(length - taken));
        const qint64 more = transport->bytesWritten() - before;
        taken += more;
        pageBytes += more;
        if (ok)
            return true;
        // Only real progress restarts the stall clock.
        if (more > 0)
            lastProgress = nowMs();
    }
    // Reached when the transport reports a lasting failure or closes; this is false unless every
    // byte was taken.
    return taken >= length;
}

bool EscPosPrinter::writeBytes(const QByteArray &bytes)
{
    return send(bytes.constData(), bytes.size());
}

bool EscPosPrinter::writeLine(const QString &text)
{
    if (!isOpen())
        return refuse();
    if (!lineCodec) {
        // The codec is chosen once and kept for later lines: the locale's, else ISO8859-1, else
        // UTF-8 bytes.
        lineCodec = QTextCodec::codecForLocale();
        if (!lineCodec)
            lineCodec = QTextCodec::codecForName("ISO8859-1");
    }
    QByteArray bytes = lineCodec ? lineCodec->fromUnicode(text) : text.toUtf8();
    bytes.append('\n');
    return send(bytes.constData(), bytes.size());
}

bool EscPosPrinter::feed(int lines)
{
    // Only the low byte of lines is sent.
    const char bytes[] = { 0x1B, 0x64, static_cast<char>(lines) };
    return send(bytes, 3);
}

bool EscPosPrinter::cut()
{
    const char bytes[] = { 0x1D, 0x56, 0x00 };
    return send(bytes, 3);
}

bool EscPosPrinter::flush(int timeoutMs)
{
    return transport && transport->flush(timeoutMs);
}
