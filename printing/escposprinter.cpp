#include "escposprinter.h"

#include "iprintertransport.h"

#include <QTextCodec>

EscPosPrinter::EscPosPrinter(IPrinterTransport *transport)
    : transport(transport)
{
}

bool EscPosPrinter::isOpen() const
{
    return transport && transport->isOpen();
}

bool EscPosPrinter::writeBytes(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    return transport->write(bytes.constData(), bytes.size());
}

bool EscPosPrinter::writeLine(const QString &text)
{
    if (!isOpen())
        return false;
    if (!lineCodec) {
        lineCodec = QTextCodec::codecForLocale();
        if (!lineCodec)
            lineCodec = QTextCodec::codecForName("ISO8859-1");
    }
    QByteArray bytes = lineCodec ? lineCodec->fromUnicode(text) : text.toUtf8();
    bytes.append('\n');
    return transport->write(bytes.constData(), bytes.size());
}

bool EscPosPrinter::feed(int lines)
{
    if (!isOpen())
        return false;
    const char bytes[] = { 0x1B, 0x64, static_cast<char>(lines) };
    return transport->write(bytes, 3);
}

bool EscPosPrinter::cut()
{
    if (!isOpen())
        return false;
    const char bytes[] = { 0x1D, 0x56, 0x00 };
    if (!transport->write(bytes, 3))
        return false;
    cutSent = true;
    return true;
}

bool EscPosPrinter::flush(int timeoutMs)
{
    return transport && transport->flush(timeoutMs);
}
