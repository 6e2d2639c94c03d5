/*
 * Reads C++ source as plain text, with no parser, to find function definitions, statement ends,
 * call arguments and the literal texts in them. Each scanner walks the characters with a bracket
 * depth and steps over quoted strings, so brackets and separators inside strings do not count.
 * blankComments keeps every position, so its result can be scanned in place of the original.
 * literalText, with branches and enclosing, turns an argument into a context and a source text.
 */
#include "sourcescan.h"
#include "tempdeviceroot.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

// One quoted literal whose body allows any escaped character, then any number of further literals
// after whitespace, as in "ab" "cd".
const QString literal = QStringLiteral(R"("(?:[^"\\]|\\.)*"(?:\s*"(?:[^"\\]|\\.)*")*)");

QString unescape(const QString &quoted)
{
    // One or more adjacent C string literals.
    QString out;
    // Characters outside the quotes are dropped, both the quotes and the whitespace between
    // adjacent literals, so the literals "a\"b" "c" give a"bc.
    bool inside = false;
    for (int i = 0; i < quoted.size(); ++i) {
        const QChar c = quoted[i];
        if (!inside) {
            inside = c == '"';
            continue;
        }
        if (c == '"') {
            inside = false;
        } else if (c == '\\' && i + 1 < quoted.size()) {
            const QChar e = quoted[++i];
            const int digits = e == 'u' ? 4 : e == 'U' ? 8 : 0;
            bool ok = false;
            const uint point = digits ? quoted.mid(i + 1, digits).toUInt(&ok, 16) : 0;
            if (ok) {
                // A character by its number (the check mark of "\u2713").
                out += QString::fromUcs4(&point, 1);
                i += digits;
            } else {
                out += e == 'n' ? QChar('\n') : e == 't' ? QChar('\t') : e;
            }
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString cLiteralPattern()
{
    return literal;
}

QString literalString(const QString &quoted)
{
    return unescape(quoted);
}

QString blankComments(const QString &code)
{
    QString out = code;
    // Overwrites with spaces but keeps line breaks, so the lines and character positions of the
    // result match the input.
    const auto blank = [&out](int from, int to) {
        for (int i = from; i < to && i < out.size(); ++i) {
            if (out[i] != QLatin1Char('\n'))
                out[i] = QLatin1Char(' ');
        }
    };
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        // A line comment is blanked up to its line break, which stays; with no break, the rest of
        // the text is blanked.
        if (c == QLatin1Char('/') && i + 1 < out.size() && out[i + 1] == QLatin1Char('/')) {
            const int end = out.indexOf(QLatin1Char('\n'), i);
            blank(i, end < 0 ? out.size() : end);
            i = end < 0 ? out.size() : end;
        } else if (c == QLatin1Char('/') && i + 1 < out.size() && out[i + 1] == QLatin1Char('*')) {
            const int end = out.indexOf(QLatin1String("*/"), i + 2);
            blank(i, end < 0 ? out.size() : end + 2);
            i = end < 0 ? out.size() : end + 1;
        } else if (c == QLatin1Char('R') && i + 1 < out.size() && out[i + 1] == QLatin1Char('"')
                   && (i == 0 || !(out[i - 1].isLetterOrNumber() || out[i - 1] == QLatin1Char('_')))) {
            // The check on the preceding character keeps an identifier ending in R, such as fooR,
            // from starting a raw string. The delimiter is the text between the quote and the
            // first '('. With no '(' left, the scan stops.
            const int open = out.indexOf(QLatin1Char('('), i);
            if (open < 0)
                break;
            const QString delimiter = out.mid(i + 2, open - i - 2);
            const int end = out.indexOf(QLatin1Char(')') + delimiter + QLatin1Char('"'), open);
            const int stop = end < 0 ? out.size() : end + delimiter.size() + 2;
            blank(i, stop);
            i = stop - 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Ordinary string and character literals are stepped over unchanged, so a // inside
            // them is not taken for a comment.
            for (++i; i < out.size() && out[i] != c; ++i) {
                if (out[i] == QLatin1Char('\\'))
                    ++i;
            }
        }
    }
    return out;
}

bool isDeclaredAt(const QString &code, int at)
{
    // In "int count", with at on count, the word before it is int, so the result is true; "return
    // count" and "(count" give false.
    int end = at;
    while (end > 0 && code[end - 1].isSpace())
        --end;
    int start = end;
    while (start > 0 && (code[start - 1].isLetterOrNumber() || code[start - 1] == QLatin1Char('_')))
        --start;
    const QString word = code.mid(start, end - start);
    return !word.isEmpty() && word != QLatin1String("return") && word != QLatin1String("else");
}

int statementEnd(const QString &code, int from)
{
    // Depth counts all bracket kinds alike. Starting from the a in f(a, g(b)); the index returned
    // is that of the ')' closing f's call, because the one after b only brings the depth back to
    // 0.
    int depth = 0;
    for (int i = from; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            for (++i; i < code.size() && code[i] != c; ++i) {
                if (code[i] == QLatin1Char('\\'))
                    ++i;
            }
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (--depth < 0)
                return i;
        } else if (c == QLatin1Char(';') && depth == 0) {
            return i;
        }
    }
    return code.size();
}

// Index just past the bracket that closes the one at `open`, skipping strings; -1 if none.
int closingBracket(const QString &s, int open)
{
    // The bracket at open itself raises the depth to 1, so the first closing bracket that returns
    // to 0 ends the scan.
    int depth = 0;
    for (int i = open; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == '"' || c == '\'') {
            for (++i; i < s.size() && s[i] != c; ++i)
                if (s[i] == '\\')
                    ++i;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0)
                return i + 1;
        }
    }
    return -1;
}

// Splits at the top-level occurrences of `separator`.
QStringList splitTopLevel(const QString &s, QChar separator)
{
    // Each part is trimmed, and an empty text gives one empty part.
    QStringList parts;
    int depth = 0, start = 0;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == '"' || c == '\'') {
            for (++i; i < s.size() && s[i] != c; ++i)
                if (s[i] == '\\')
                    ++i;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
        } else if (c == separator && depth == 0
                   && !(c == ':' && ((i + 1 < s.size() && s[i + 1] == ':') || (i > 0 && s[i - 1] == ':')))) {
            // (A scope's "::" is no separator.)
            parts << s.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    parts << s.mid(start).trimmed();
    return parts;
}

// The values an argument can take: the branches of a conditional, each one trimmed.
QStringList branches(const QString &argument)
{
    // For x ? A : y ? B : C, the split on ? gives x, A : y and B : C. Rejoining all but the
    // condition gives A : y?B : C, whose split on : gives A, y?B and C. The recursion then turns
    // y?B into B, so the result is A, B, C.
    const QStringList question = splitTopLevel(argument, '?');
    if (question.size() < 2)
        return { argument.trimmed() };
    const QStringList choices = splitTopLevel(question.mid(1).join('?'), ':');
    QStringList out;
    for (const QString &choice : choices)
        out << branches(choice);
    return out;
}

// The function definitions of a file formatted by the project's clang-format: the braces of a
// function body stand at the start of their lines.
QVector<SourceFunction> functionsOf(const QString &s)
{
    QVector<SourceFunction> out;
    // Nested blocks are indented in that layout, so only a function body's brace stands alone at a
    // line's start.
    static const QRegularExpression open(QStringLiteral("\n\\{\n"));
    for (auto it = open.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        const int brace = m.capturedStart() + 1;
        // The header: the lines above the brace back to a blank line, a comment or a statement.
        QStringList header;
        // Walks up one line at a time, so a signature spread over several lines is joined with
        // spaces.
        for (int end = brace - 1; end > 0;) {
            const int start = s.lastIndexOf('\n', end - 1) + 1;
            const QString t = s.mid(start, end - start).trimmed();
            if (t.isEmpty() || t.startsWith("//") || t.startsWith('#') || t.startsWith('}') || t.endsWith(';')
                || t.endsWith('}') || t.endsWith('{'))
                break;
            header.prepend(t);
            end = start - 1;
        }
        const QString h = header.join(' ');
        static const QRegularExpression name(QStringLiteral(R"(([\w:~]+)\s*\()"));
        const auto n = name.match(h);
        if (!n.hasMatch() || h.startsWith("class ") || h.startsWith("struct ") || h.startsWith("namespace"))
            continue;
        SourceFunction f;
        const QString qualified = n.captured(1);
        // The split is at the last ::, so TempDeviceRoot::build gives class TempDeviceRoot and
        // name build.
        const int colons = qualified.lastIndexOf("::");
        f.name = colons < 0 ? qualified : qualified.mid(colons + 2);
        f.className = colons < 0 ? QString() : qualified.left(colons);
        const int paramsOpen = n.capturedEnd() - 1;
        const QString params = h.mid(paramsOpen + 1, closingBracket(h, paramsOpen) - paramsOpen - 2);
        // Defaults are cut at =, and only a parameter containing a space yields its last word.
        // const QString &dir, const QString &mac = QString() gives dir and mac, while a bare int
        // gives nothing.
        for (QString p : splitTopLevel(params, ',')) {
            p = p.section('=', 0, 0).trimmed();
            static const QRegularExpression last(QStringLiteral(R"((\w+)\s*$)"));
            const auto l = last.match(p);
            if (l.hasMatch() && p.contains(' '))
                f.params << l.captured(1);
        }
        f.bodyStart = brace;
        // The body ends at the first closing brace at a line's start after the opening one.
        const int end = s.indexOf(QStringLiteral("\n}"), brace);
        f.bodyEnd = end < 0 ? s.size() : end;
        out << f;
    }
    return out;
}

const SourceFunction *enclosing(const QVector<SourceFunction> &functions, int at)
{
    // Both braces are excluded, and the first function in list order that holds the position wins.
    for (const SourceFunction &f : functions)
        if (at > f.bodyStart && at < f.bodyEnd)
            return &f;
    return nullptr;
}

QString readSource(const QString &relative)
{
    QFile f(TempDeviceRoot::sourceDir() + '/' + relative);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList sourceFiles(const QStringList &roots)
{
    QStringList files;
    const QString base = TempDeviceRoot::sourceDir() + '/';
    for (const QString &root : roots) {
        // A root naming a .cpp file is taken as given, without checking it. Other roots are
        // searched recursively, and each found path is made relative by cutting off the source
        // folder's prefix.
        if (root.endsWith(".cpp")) {
            files << root;
            continue;
        }
        QDirIterator it(base + root, { "*.cpp" }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(base.size());
    }
    files.sort();
    return files;
}

// A literal text: tr() (with its context) or, untranslated, QStringLiteral(); false for anything else.
bool literalText(const QString &branch, const SourceFunction *in, QString &context, QString &source)
{
    // Each pattern must match the whole branch: one literal argument, then zero or more .arg()
    // calls, which may span lines. A tr() with a second argument does not match. Foo::tr("Saved
    // %1").arg(n) gives context Foo and source Saved %1.
    static const QRegularExpression tr(
        QStringLiteral(R"(^(?:(\w+)::)?tr\(\s*(%1)\s*\)((?:\s*\.arg\(.*\))*)$)").arg(literal),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression plain(
        QStringLiteral(R"(^QStringLiteral\(\s*(%1)\s*\)((?:\s*\.arg\(.*\))*)$)").arg(literal),
        QRegularExpression::DotMatchesEverythingOption);
    if (const auto m = tr.match(branch); m.hasMatch()) {
        // An unqualified tr() takes the enclosing function's class, or an empty context when in is
        // null.
        context = m.captured(1).isEmpty() && in ? in->className : m.captured(1);
        source = unescape(m.captured(2));
        return true;
    }
    if (const auto m = plain.match(branch); m.hasMatch()) {
        context.clear();
        source = unescape(m.captured(1));
        return true;
    }
    return false;
}

bool isEmptyText(const QString &branch)
{
    // Only these exact texts count, which is why the branch is expected to be already trimmed, as
    // branches() leaves it.
    return branch == "QString()" || branch == "QString{}" || branch == "{}" || branch == "\"\"";
}
