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
