#pragma once

// Whether a widget's text is laid out inside the room the widget gives it, measured as the widget
// draws it (its font, alignment and wrapping): for the message-box test and the look tools.

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>

// Empty when the text fits; else what it needs against what it has. Widgets without a text of
// their own (pictures, an empty text, no size) always fit.
inline QString textCut(const QWidget *widget)
{
    if (widget->width() <= 0 || widget->height() <= 0)
        return QString(); // shows nothing at all
    QString text;
    QRect room;
    QRect needed;
    if (auto *label = qobject_cast<const QLabel *>(widget)) {
        text = label->text();
        if (text.isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull())
            return QString();
        const int m = label->margin();
        room = label->contentsRect().adjusted(m, m, -m, -m);
        const bool rich = label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (rich) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setDocumentMargin(0);
            document.setHtml(text);
            if (label->wordWrap())
                document.setTextWidth(room.width());
            needed = QRect(room.topLeft(), document.size().toSize());
        } else {
            const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            needed = QFontMetrics(label->font()).boundingRect(room, flags, text);
        }
    } else if (auto *button = qobject_cast<const QPushButton *>(widget)) {
        text = button->text();
        if (text.isEmpty())
            return QString();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        QRect textRoom = room;
        if (!button->icon().isNull())
            textRoom.setLeft(textRoom.left() + button->iconSize().width() + 4);
        needed = QFontMetrics(button->font())
                     .boundingRect(textRoom, Qt::AlignCenter | Qt::TextShowMnemonic, text);
    } else if (auto *edit = qobject_cast<const QLineEdit *>(widget)) {
        text = edit->displayText();
        if (text.isEmpty())
            return QString();
        room = edit->contentsRect().marginsRemoved(edit->textMargins());
        needed
            = QRect(room.topLeft(), QSize(QFontMetrics(edit->font()).horizontalAdvance(text), room.height()));
    } else {
        return QString();
    }
    // The lines' boxes may reach past the room by the space above and below the glyphs' ink (a
    // one-line label lower than the font's line): only ink that leaves the room is cut.
    const QFontMetrics fm(widget->font());
    const QRect ink = fm.tightBoundingRect(QString(text).replace('\n', ' '));
    const int above = std::max(0, fm.ascent() + ink.top());
    const int below = std::max(0, fm.descent() - ink.bottom() - 1);
    if (needed.left() >= room.left() && needed.right() <= room.right() && needed.top() + above >= room.top()
        && needed.bottom() - below <= room.bottom())
        return QString();
    return QStringLiteral("%1 \"%2\" needs %3 x %4 px, has %5 x %6")
        .arg(widget->objectName(), text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

// The cut texts of every widget shown in `top` and its children.
inline QStringList cutTexts(const QWidget *top)
{
    QStringList out;
    for (const QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        const QString cut = textCut(w);
        if (!cut.isEmpty())
            out << cut;
    }
    return out;
}

// The lines of a plain-text label's text as the label lays them out and draws them (its font, its
// room and its wrapping), each without the line break that ends it.
inline QStringList wrappedLines(const QLabel *label)
{
    const int m = label->margin();
    const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
    // As the painter lays out a plain text: a line break ends a line, a wrapped line is as wide as
    // the room, an unwrapped one has no end.
    QString text = label->text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, label->font());
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->wordWrap() ? std::max(0, room.width()) : 0x01000000);
        QString shown = text.mid(line.textStart(), line.textLength());
        if (shown.endsWith(QChar::LineSeparator))
            shown.chop(1);
        lines << shown;
    }
    layout.endLayout();
    return lines;
}

// Whether a line may not start with `c`: a closing bracket or quote, a mark that ends a clause or
// a sentence (Chinese or Latin), or a combining mark, which belongs to the character before it.
inline bool closesOrCombines(QChar c)
{
    static const QString closing = QStringLiteral("，。、；：？！…‥,.;:?!");
    return c.category() == QChar::Punctuation_Close || c.category() == QChar::Punctuation_FinalQuote
        || c.isMark() || closing.contains(c);
}

// Whether a line may not end with `c`: an opening bracket or quote.
inline bool opens(QChar c)
{
    return c.category() == QChar::Punctuation_Open || c.category() == QChar::Punctuation_InitialQuote;
}

// The lines of a plain-text label, as it lays them out, that its wrapping started with a character
// no line may start with (closesOrCombines) or ended with one no line may end with (opens);
// invisible format characters and the spaces at a line's end aside. The text's own line breaks
// are its writer's.
inline QStringList linesBrokenBesideAMark(const QLabel *label)
{
    const QString text = label->text();
    QStringList out;
    int at = 0;
    bool wrapped = false; // the line before ended by wrapping
    for (const QString &line : wrappedLines(label)) {
        at += line.size();
        const bool wraps = at < text.size() && text.at(at) != QLatin1Char('\n');
        if (!wraps)
            ++at;
        int first = 0;
        while (first < line.size() && line.at(first).category() == QChar::Other_Format)
            ++first;
        int last = line.size() - 1;
        while (last >= first && (line.at(last).category() == QChar::Other_Format || line.at(last).isSpace()))
            --last;
        if (last >= first
            && ((wrapped && closesOrCombines(line.at(first))) || (wraps && opens(line.at(last)))))
            out << line;
        wrapped = wraps;
    }
    return out;
}
