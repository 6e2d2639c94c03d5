/*
 * Copies the text one character at a time, dropping code points below 0x20 and from 0x7F through
 * 0x9F.
 */
#include "printabletext.h"

QString withoutControlCharacters(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            continue;
        out.append(c);
    }
    return out;
}
