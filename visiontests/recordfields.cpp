/*
 * Escapes, unescapes and splits the text fields of result lines; escaping goes through
 * TestRecord::escapeField.
 */
#include "recordfields.h"

#include "testrecord.h"

QString escapeRecordField(const QString &text)
{
    return TestRecord::escapeField(text);
}

QString unescapeRecordField(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash as the last character has no partner and is copied as it is.
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            out += next;
    }
    return out;
}

QStringList splitEscaped(const QString &line, QChar separator)
{
    QStringList parts;
    QString current;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // Keeping the pair whole means an escaped separator never splits a field: "a\,b,c" gives
        // "a\,b" and "c", leaving the pair for unescapeRecordField to decode.
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            current += c;
            current += line.at(++i);
        } else if (c == separator) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    return parts;
}
