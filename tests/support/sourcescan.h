#pragma once

// A small reader of the program's C++ sources for tests that hold a table of texts complete
// against the code: function definitions (of files formatted by the project's clang-format),
// call arguments and the literal texts in them.

#include <QString>
#include <QStringList>
#include <QVector>

// The tree's files: `relative` read as UTF-8 (empty if missing), and the .cpp files under the
// given folders (or the given .cpp files), relative to TempDeviceRoot::sourceDir(), sorted.
QString readSource(const QString &relative);
QStringList sourceFiles(const QStringList &roots);

// A function definition: its class (empty for a free function), name, parameter names and the
// character range of its body.
struct SourceFunction
{
    QString className;
    QString name;
    QStringList params;
    int bodyStart = 0;
    int bodyEnd = 0;
};
QVector<SourceFunction> functionsOf(const QString &source);
// The function whose body holds position `at`, or null.
const SourceFunction *enclosing(const QVector<SourceFunction> &functions, int at);

// The code with its comments and raw strings blanked out; line breaks and positions stay.
QString blankComments(const QString &code);
// Whether the name at `at` is declared there (a type stands before it) rather than called.
bool isDeclaredAt(const QString &code, int at);
// Where the statement that goes on at `from` ends (its ';', or the bracket that closes around it).
int statementEnd(const QString &code, int from);

// Index just past the bracket that closes the one at `open`, skipping strings; -1 if none.
int closingBracket(const QString &s, int open);
// Splits at the occurrences of `separator` outside brackets and strings ("::" is no ':').
QStringList splitTopLevel(const QString &s, QChar separator);
// The values an argument can take: the branches of its conditionals, trimmed.
QStringList branches(const QString &argument);

// A regular expression for one or more adjacent C string literals.
QString cLiteralPattern();
// The text of one or more adjacent C string literals, their escapes read.
QString literalString(const QString &quoted);
// A literal text: tr() with its context (a plain tr() takes the class of `in`), or an untranslated
// QStringLiteral() with an empty context, either with .arg() calls after it; false otherwise.
bool literalText(const QString &branch, const SourceFunction *in, QString &context, QString &source);
// An argument that is an empty text (QString(), {}, "").
bool isEmptyText(const QString &branch);
