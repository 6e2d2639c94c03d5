/*
 * Finds the text literals that a C++ source or a Qt form hands to the screen without translation.
 * For sources, a Scanner blanks the comments and collects the file's functions once. Its scan()
 * then finds the calls, class constructions and static QMessageBox boxes that show text, and the
 * returns of data()/headerData() in classes whose name ends in "Model". operands() breaks each
 * argument or returned expression into single heads, which literalHead() or constantText()
 * resolve, and found() records each with its line and enclosing function. formLiterals() walks a
 * form's XML on its own, with a stack of widget names and the current property.
 */
#include "shownliterals.h"
#include "sourcescan.h"

#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

namespace {

// Calls that show their text arguments: every argument of theirs is looked at (an index, a role, a
// parent or a flag holds no literal text).
const QStringList showingCalls {
    // widgets, items, windows, tables, painters
    "setText", "setTitle", "setWindowTitle", "setPlaceholderText", "setToolTip", "setStatusTip",
    "setWhatsThis", "setItemText", "addItem", "addItems", "insertItem", "insertItems", "setTabText",
    "setHorizontalHeaderLabels", "setVerticalHeaderLabels", "setHeaderData", "setLabelText",
    "setSpecialValueText", "setPrefix", "setSuffix", "showMessage", "drawText",
    // the program's own: the message box, the window's boxes and a job's question, a label fitted to
    // its text, the printer page's status line
    "setMessage", "tell", "ask", "windowBox", "setFittedText", "setPrinterStatus"
};

// Widgets and items made with their text.
const QStringList showingClasses {
    "QLabel",  "QPushButton", "QToolButton",      "QCheckBox",     "QRadioButton",    "QGroupBox",
    "QAction", "QMessageBox", "QTableWidgetItem", "QStandardItem", "QListWidgetItem", "QTreeWidgetItem"
};

// The properties of a form that show their text.
const QStringList formTextProperties {
    "text",      "title",           "windowTitle", "toolTip",          "statusTip",
    "whatsThis", "placeholderText", "plainText",   "specialValueText", "prefix",
    "suffix"
};

class Scanner
{
public:
    // functions is built from the blanked this->code, which works only because code is declared
    // above functions; with the fields reordered it would read an empty string.
    Scanner(const QString &relative, const QString &code)
        : relative(relative)
        , code(blankComments(code))
        , functions(functionsOf(this->code))
    {
    }

    QVector<ShownLiteral> scan();

private:
    // The literals of `expression`, written in the call or return at `at`, as they reach it.
    void operands(const QString &expression, int at, const QString &shownBy);
    // Where the literal that `expression` (at `at`) starts with ends, its text in `text`; 0 for none.
    int literalHead(const QString &expression, int at, QString *text) const;
    // Appends one finding, with its line taken from where the written text first appears at or
    // after at.
    void found(const QString &text, const QString &written, int at, const QString &shownBy);
    // The literal text that the constant `name` holds, declared in the file outside a function or
    // in the function at `at`; false when it is none.
    bool constantText(const QString &name, int at, QString *text) const;
    QString contextAt(int at) const;

    QString relative;
    QString code;
    QVector<SourceFunction> functions;
    QVector<ShownLiteral> results;
};

int lineOf(const QString &code, int at)
{
    return code.leftRef(at).count(QLatin1Char('\n')) + 1;
}

QVector<ShownLiteral> Scanner::scan()
{
    // The look-behind keeps a longer name from matching, so "mySetText(" is no call; group 1 holds
    // the call's name.
    const QString calls = QStringLiteral(R"((?<![\w])(%1)\s*\()").arg(showingCalls.join(QLatin1Char('|')));
    // Group 2 holds the class; an optional variable name and either "(" or "{" may follow, and a
    // class reached through ":", "." or ">" is not taken.
    const QString classes
        = QStringLiteral(R"((?<![\w:.>])(%1)(?:\s+\w+)?\s*[({])").arg(showingClasses.join(QLatin1Char('|')));
    const QString boxes
        = QStringLiteral(R"(\bQMessageBox\s*::\s*(information|warning|critical|question|about)\s*\()");
    static const QRegularExpression call(QStringLiteral("%1|%2|%3").arg(calls, classes, boxes));
    static const QRegularExpression inheritance(
        QStringLiteral(R"(\b(?:public|protected|private|class|struct)\s*$)"));
    for (auto it = call.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        // The match ends on the opening bracket, so open is its index.
        const int open = m.capturedEnd() - 1;
        // close is one past the closing bracket, so for "f(a)" open is 1, close is 4, and mid(2,
        // 1) below gives "a".
        const int close = closingBracket(code, open);
        if (close < 0)
            continue;
        QString shownBy = m.captured(1);
        if (!shownBy.isEmpty()) {
            // A declaration or a definition of a function of that name is no call.
            if (isDeclaredAt(code, m.capturedStart(1)))
                continue;
        } else if (!m.captured(2).isEmpty()) {
            shownBy = m.captured(2);
            // A class name after public, class and the like is a base class in a declaration, not
            // a construction.
            if (inheritance.match(code.left(m.capturedStart())).hasMatch())
                continue;
        } else {
            // Group 3 matched, so the static box's name is recorded, such as
            // "QMessageBox::warning".
            shownBy = QStringLiteral("QMessageBox::") + m.captured(3);
        }
        // Every top-level argument is looked at and found from open onward, so a finding's line is
        // never before the call.
        for (const QString &argument : splitTopLevel(code.mid(open + 1, close - open - 2), QLatin1Char(',')))
            operands(argument, open, shownBy);
    }
    // What a model shows in its cells and headings.
    static const QRegularExpression ret(QStringLiteral(R"(\breturn\b)"));
    for (const SourceFunction &f : qAsConst(functions)) {
        if (!f.className.endsWith(QLatin1String("Model"))
            || (f.name != QLatin1String("data") && f.name != QLatin1String("headerData")))
            continue;
        // The search starts at the body and stops at the first return past its end.
        for (auto it = ret.globalMatch(code, f.bodyStart); it.hasNext();) {
            const auto m = it.next();
            if (m.capturedStart() >= f.bodyEnd)
                break;
            const int end = statementEnd(code, m.capturedEnd());
            operands(code.mid(m.capturedEnd(), end - m.capturedEnd()), m.capturedEnd(), f.name);
        }
    }
    return results;
}

void Scanner::operands(const QString &expression, int at, const QString &shownBy)
{
    static const QRegularExpression list(QStringLiteral(R"(^(?:QStringList\s*)?\{)"));
    static const QRegularExpression identifier(QStringLiteral(R"(^[A-Za-z_]\w*$)"));
    static const QRegularExpression arg(QStringLiteral(R"(^(?:\.|->)\s*arg\s*\()"));
    QString e = expression.trimmed();
    // Outer parentheses go only when the first closes at the end: "(a)" becomes "a", but "(a) +
    // (b)" is left whole.
    while (e.startsWith(QLatin1Char('(')) && closingBracket(e, 0) == e.size())
        e = e.mid(1, e.size() - 2).trimmed();
    if (e.isEmpty())
        return;
    // Branches come first, then sum parts, then a braced list, and each piece goes through all the
    // steps again.
    if (const QStringList alternatives = branches(e); alternatives.size() > 1) {
        for (const QString &alternative : alternatives)
            operands(alternative, at, shownBy);
        return;
    }
    if (const QStringList parts = splitTopLevel(e, QLatin1Char('+')); parts.size() > 1) {
        for (const QString &part : parts)
            operands(part, at, shownBy);
        return;
    }
    // A braced list, with or without QStringList, counts only when its brace closes at the very
    // end.
    if (const auto m = list.match(e); m.hasMatch() && closingBracket(e, m.capturedEnd() - 1) == e.size()) {
        const int open = m.capturedEnd() - 1;
        for (const QString &element : splitTopLevel(e.mid(open + 1, e.size() - open - 2), QLatin1Char(',')))
            operands(element, at, shownBy);
        return;
    }

    // The head: a literal, in a wrapper or not, or a constant of the file that holds one.
    QString text;
    int headEnd = literalHead(e, at, &text);
    if (headEnd > 0) {
        found(text, e.left(headEnd), at, shownBy);
    } else if (identifier.match(e).hasMatch() && constantText(e, at, &text)) {
        found(text, e, at, shownBy);
        return;
    }
    // Then the arguments of the .arg() calls that follow it, whatever the head is (a tr() too).
    for (int i = qMax(headEnd, 0); i < e.size(); ++i) {
        const QChar c = e[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A quoted text is skipped, escapes included, so a ".arg(" inside it is not taken.
            for (++i; i < e.size() && e[i] != c; ++i) {
                if (e[i] == QLatin1Char('\\'))
                    ++i;
            }
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            const int close = closingBracket(e, i);
            if (close < 0)
                return;
            // The ++i of the loop then lands just past the closing bracket.
            i = close - 1;
        } else if (const auto m = arg.match(e.midRef(i)); m.hasMatch()) {
            const int open = i + m.capturedEnd() - 1;
            const int close = closingBracket(e, open);
            if (close < 0)
                return;
            for (const QString &argument : splitTopLevel(e.mid(open + 1, close - open - 2), QLatin1Char(',')))
                operands(argument, at, shownBy);
            i = close - 1;
        }
    }
}

// The value returned is the length of the head within e; 0 means e starts with no literal that can
// be resolved.
int Scanner::literalHead(const QString &e, int at, QString *text) const
{
    static const QRegularExpression literal(QStringLiteral(R"(^(?:u8|u|U|L)?(%1))").arg(cLiteralPattern()));
    static const QRegularExpression wrapper(
        QStringLiteral(R"(^(?:QStringLiteral|QLatin1String|QLatin1Literal|QStringView|)"
                       R"(QString\s*::\s*from(?:Utf8|Latin1|Local8Bit)|QString)\s*\()"));
    if (const auto m = literal.match(e); m.hasMatch()) {
        *text = literalString(m.captured(1));
        return m.capturedEnd();
    }
    // A mark only tells lupdate of the text: it hands the text on as written.
    static const QRegularExpression mark(QStringLiteral(R"(^(QT_TR_NOOP|QT_TRANSLATE_NOOP3?)\s*\()"));
    if (const auto m = mark.match(e); m.hasMatch()) {
        const int close = closingBracket(e, m.capturedEnd() - 1);
        const QStringList args = close < 0
            ? QStringList()
            : splitTopLevel(e.mid(m.capturedEnd(), close - m.capturedEnd() - 1), QLatin1Char(','));
        // QT_TR_NOOP holds its text first; the translate marks hold a context first and the text
        // second. A missing argument gives an empty source, so no literal matches.
        const QString source = args.value(m.captured(1) == QLatin1String("QT_TR_NOOP") ? 0 : 1);
        if (const auto l = literal.match(source); l.hasMatch() && l.capturedLength() == source.size()) {
            *text = literalString(l.captured(1));
            return close;
        }
        return 0;
    }
    // A wrapper counts only when its whole inside is one literal or the name of a constant.
    if (const auto m = wrapper.match(e); m.hasMatch()) {
        const int close = closingBracket(e, m.capturedEnd() - 1);
        const QString inner
            = close < 0 ? QString() : e.mid(m.capturedEnd(), close - m.capturedEnd() - 1).trimmed();
        if (const auto l = literal.match(inner); l.hasMatch() && l.capturedLength() == inner.size()) {
            *text = literalString(l.captured(1));
            return close;
        }
        if (constantText(inner, at, text))
            return close;
    }
    return 0;
}

bool Scanner::constantText(const QString &name, int at, QString *text) const
{
    static const QRegularExpression identifier(QStringLiteral(R"(^[A-Za-z_]\w*$)"));
    if (!identifier.match(name).hasMatch())
        return false;
    // Matches a declaration such as static const char title[] = "x";, where type and name are
    // separated by no ";", "=", brackets or braces.
    const QRegularExpression constant(
        QStringLiteral(R"(\b(?:char|QString|QLatin1String|auto)\b[^;=(){}]*\b%1\s*(?:\[[^\]]*\])?\s*=\s*)")
            .arg(QRegularExpression::escape(name)));
    const SourceFunction *in = enclosing(functions, at);
    for (auto it = constant.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        // Only a declaration at file scope or in the function of the use is taken. The first one
        // accepted decides the result, even when it holds no literal.
        if (enclosing(functions, m.capturedStart()) != in && enclosing(functions, m.capturedStart()))
            continue;
        const QString value
            = code.mid(m.capturedEnd(), statementEnd(code, m.capturedEnd()) - m.capturedEnd()).trimmed();
        QString held;
        // A constant of another constant is not followed.
        if (identifier.match(value).hasMatch() || literalHead(value, m.capturedEnd(), &held) != value.size())
            return false;
        *text = held;
        return true;
    }
    return false;
}

void Scanner::found(const QString &text, const QString &written, int at, const QString &shownBy)
{
    // When written is not found after at, indexOf returns -1 and the call's own position is used.
    // For a constant, written is its name, so the line is where the name is used.
    const int where = qMax(at, code.indexOf(written, at));
    results << ShownLiteral { relative, lineOf(code, where), contextAt(where), shownBy, text };
}

QString Scanner::contextAt(int at) const
{
    const SourceFunction *f = enclosing(functions, at);
    if (!f)
        return QString();
    // Outside any function the context is empty; a member gives "Class::name".
    return f->className.isEmpty() ? f->name : f->className + QLatin1String("::") + f->name;
}

} // namespace

QVector<ShownLiteral> shownLiterals(const QString &relative, const QString &code)
{
    return Scanner(relative, code).scan();
}

QVector<ShownLiteral> formLiterals(const QString &relative, const QString &form, QString *error)
{
    QVector<ShownLiteral> results;
    QXmlStreamReader xml(form);
    QStringList widgets;
    QString property;
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringRef name = xml.name();
        if (xml.isStartElement()) {
            // The stack's last entry is the innermost open widget or action, which names a
            // finding's context.
            if (name == QLatin1String("widget") || name == QLatin1String("action"))
                widgets << xml.attributes().value(QLatin1String("name")).toString();
            else if (name == QLatin1String("property"))
                property = xml.attributes().value(QLatin1String("name")).toString();
            else if (name == QLatin1String("string") && formTextProperties.contains(property)
                     && xml.attributes().value(QLatin1String("notr")) == QLatin1String("true")) {
                // The line is read before readElementText(), which moves the reader on to the end
                // element.
                const int line = int(xml.lineNumber());
                const QString text = xml.readElementText();
                if (!text.isEmpty())
                    results << ShownLiteral { relative, line, widgets.value(widgets.size() - 1), property,
                                              text };
            }
        } else if (xml.isEndElement()) {
            if ((name == QLatin1String("widget") || name == QLatin1String("action")) && !widgets.isEmpty())
                widgets.removeLast();
            else if (name == QLatin1String("property"))
                property.clear();
        }
    }
    if (xml.hasError())
        *error = QStringLiteral("%1:%2: %3").arg(relative).arg(xml.lineNumber()).arg(xml.errorString());
    return results;
}
