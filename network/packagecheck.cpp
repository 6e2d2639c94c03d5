/*
 * Checks a GNU tar verbose listing with C-quoted names so that no member of an update package can
 * land outside the directory it is unpacked into. Each line is read from its end: takeQuotedAtEnd
 * finds the last quoted text through openingQuote. For a symbolic ('l') or hard ('h') link, the
 * name is the quoted text just before the " -> " or " link to " separator, and the last text is
 * the target. decodeCQuoted turns escapes back into bytes before names and targets are tested for
 * a leading slash or a ".." step. The first bad line stops the scan and fills the reason through
 * refuse.
 */
#include "packagecheck.h"

#include "resultreply.h"

#include <QList>

namespace {

// The quoted text that ends at end (the index of its closing quote), scanning backwards; its
// opening quote is the first one not escaped by an odd run of backslashes. -1 when there is none.
int openingQuote(const QByteArray &line, int end)
{
    // Scans leftwards from just before the closing quote. For `"a\"b"` with end 5, the quote at 3
    // has one backslash before it and is skipped, so 0 is returned.
    for (int i = end - 1; i >= 0; --i) {
        if (line.at(i) != '"')
            continue;
        int backslashes = 0;
        for (int j = i - 1; j >= 0 && line.at(j) == '\\'; --j)
            ++backslashes;
        // An even run (including none) means the backslashes escape one another, so the quote
        // itself is real.
        if (backslashes % 2 == 0)
            return i;
    }
    return -1;
}

// Takes the quoted text that ends the first `length` bytes of line. On success, *text is its
// decoded contents and *start the index of its opening quote.
bool takeQuotedAtEnd(const QByteArray &line, int length, QByteArray *text, int *start)
{
    // At least an opening and a closing quote are needed, and the closing one must be the last
    // byte counted.
    if (length < 2 || line.at(length - 1) != '"')
        return false;
    const int open = openingQuote(line, length - 1);
    if (open < 0)
        return false;
    *start = open;
    // The contents lie between the two quotes. With open 0 and length 5, mid(1, 3) takes bytes 1
    // to 3.
    return decodeCQuoted(line.mid(open + 1, length - 1 - open - 1), text);
}

// Only a whole component counts, since the path is split on '/': "a/../b", "a/.." and ".." match,
// but "a..b" and "..x" do not.
bool hasParentStep(const QByteArray &path)
{
    const QList<QByteArray> parts = path.split('/');
    for (const QByteArray &part : parts) {
        if (part == "..")
            return true;
    }
    return false;
}

// Always returns false so callers can write `return refuse(...)`; a null reason is just skipped.
bool refuse(QString *reason, const QString &why)
{
    if (reason)
        *reason = why;
    return false;
}

} // namespace

bool decodeCQuoted(const QByteArray &quoted, QByteArray *decoded)
{
    QByteArray out;
    out.reserve(quoted.size());
    for (int i = 0; i < quoted.size(); ++i) {
        const char c = quoted.at(i);
        if (c != '\\') {
            out.append(c);
            continue;
        }
        // A backslash as the last byte is an unfinished escape.
        if (++i >= quoted.size())
            return false;
        const char e = quoted.at(i);
        switch (e) {
        case '\\':
            out.append('\\');
            break;
        case '"':
            out.append('"');
            break;
        case '?':
            out.append('?');
            break;
        case 'a':
            out.append('\a');
            break;
        case 'b':
            out.append('\b');
            break;
        case 'f':
            out.append('\f');
            break;
        case 'n':
            out.append('\n');
            break;
        case 'r':
            out.append('\r');
            break;
        case 't':
            out.append('\t');
            break;
        case 'v':
            out.append('\v');
            break;
        default: {
            // Any escape not listed above and not an octal digit, such as "\x41", is refused.
            if (e < '0' || e > '7')
                return false;
            int value = 0;
            int digits = 0;
            // Reads at most three octal digits, starting with the one after the backslash. "\1234"
            // gives 0123 (83), and the '4' is then copied as an ordinary byte.
            while (digits < 3 && i < quoted.size() && quoted.at(i) >= '0' && quoted.at(i) <= '7') {
                value = value * 8 + (quoted.at(i) - '0');
                ++i;
                ++digits;
            }
            // Steps back one so that the for loop's ++i lands on the first byte after the digits.
            --i;
            // Three octal digits can reach 0777 (511), so "\400" and above do not fit a byte and
            // are refused.
            if (value > 0xff)
                return false;
            out.append(char(value));
        }
        }
    }
    *decoded = out;
    return true;
}

bool isSafePackageListing(const QByteArray &listing, QString *reason)
{
    // Lines ending in "\r\n" lose the '\r' below, and blank lines are skipped, so an empty listing
    // passes.
    const QList<QByteArray> lines = listing.split('\n');
    for (const QByteArray &rawLine : lines) {
        QByteArray line = rawLine;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // Built before parsing so that every unreadable-line refusal quotes the whole line.
        const QString unreadable = QStringLiteral("unreadable member line: %1").arg(wholeOutputText(line));

        // The type is the first letter of the mode; name and link target close the line.
        const char type = line.at(0);
        QByteArray last;
        int lastStart = 0;
        // For ordinary members the last quoted text is the name; for links it is the target.
        if (!takeQuotedAtEnd(line, line.size(), &last, &lastStart))
            return refuse(reason, unreadable);

        QByteArray name = last;
        QByteArray target;
        bool isLink = false;
        // For `lrwxrwxrwx u/g 0 ... "a/b" -> "../c"`, last is "../c", the separator must sit right
        // before its opening quote, and the name "a/b" must end exactly where the separator
        // begins. The target then fails the ".." test.
        if (type == 'l' || type == 'h') {
            const QByteArray separator
                = type == 'l' ? QByteArrayLiteral(" -> ") : QByteArrayLiteral(" link to ");
            // A negative index means there is no room for a separator before the target.
            const int before = lastStart - separator.size();
            if (before < 0 || line.mid(before, separator.size()) != separator)
                return refuse(reason, unreadable);
            int nameStart = 0;
            if (!takeQuotedAtEnd(line, before, &name, &nameStart))
                return refuse(reason, unreadable);
            target = last;
            isLink = true;
        }
        // An empty name cannot be judged and is refused as unreadable.
        if (name.isEmpty())
            return refuse(reason, unreadable);
        if (name.startsWith('/'))
            return refuse(reason, QStringLiteral("absolute member name: %1").arg(wholeOutputText(name)));
        if (hasParentStep(name))
            return refuse(reason, QStringLiteral("member name with \"..\": %1").arg(wholeOutputText(name)));
        // Hard link targets are held to the same rule as symbolic ones.
        if (isLink && (target.startsWith('/') || hasParentStep(target))) {
            return refuse(reason,
                          QStringLiteral("link leaving the package: %1 -> %2")
                              .arg(wholeOutputText(name), wholeOutputText(target)));
        }
    }
    return true;
}
