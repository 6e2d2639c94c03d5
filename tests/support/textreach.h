#pragma once

// Which lines of a label's text an operator can bring into view: each line ('\n') of the text as
// the label lays it out (its font, alignment and wrapping), seen where the label's parents let it
// show, at the first position and at every position that dragging the text upwards reaches, as a
// finger does on the touch screen. For the message box and the window's boxes.

#include <QFontMetrics>
#include <QLabel>
#include <QScroller>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <QWindow>
#include <QtTest>
#include <algorithm>

// The part of the widget (in its own coordinates) that its parents up to its window leave on it.
inline QRect shownPart(const QWidget *widget)
{
    QRect shown = widget->rect();
    for (const QWidget *w = widget; !w->isWindow(); w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        shown &= QRect(widget->mapFrom(parent, QPoint(0, 0)), parent->size());
    }
    return shown;
}

// The vertical extent of each of the label's lines, in the label's coordinates.
inline QVector<QPair<int, int>> lineExtents(const QLabel *label)
{
    const QString text = label->text();
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int m = label->margin();
    const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
    const int wrap = label->wordWrap() ? Qt::TextWordWrap : 0;
    const QFontMetrics fm(label->font());
    const int top = fm.boundingRect(room, int(label->alignment()) | wrap, text).top();
    QVector<QPair<int, int>> extents;
    int above = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const int below
            = fm.boundingRect(room, Qt::AlignLeft | Qt::AlignTop | wrap, lines.mid(0, i + 1).join('\n'))
                  .height();
        extents.append({ top + above, top + below });
        above = below;
    }
    return extents;
}

// Drags from `from` by `distance` upwards, through the window as a finger would, and holds still
// before lifting: the text moves with the finger and flies on no further (a finger at rest for
// 100 ms has no speed left for the scroller, whatever the machine's load).
inline void dragUp(QWidget *widget, QPoint from, int distance)
{
    QWindow *window = widget->window()->windowHandle();
    const QPoint start = widget->mapTo(widget->window(), from);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    constexpr int steps = 10;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, start - QPoint(0, distance * i / steps), 10);
    const QPoint end = start - QPoint(0, distance + 1);
    QTest::mouseMove(window, end, 150);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end);
}

// The lines of the label's text not shown in full, from its first position and as dragging the
// text upwards takes it to its end (a line longer than the room counts when every part of it
// showed). The label's window shows.
inline QStringList unreachableLines(QLabel *label)
{
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    const QVector<QPair<int, int>> extents = lineExtents(label);
    // The parts of the label that showed, merged: [top, bottom) in the label's coordinates.
    QVector<QPair<int, int>> shown;
    const auto look = [&] {
        const QRect part = shownPart(label);
        if (part.isEmpty())
            return;
        shown.append({ part.top(), part.bottom() + 1 });
        std::sort(shown.begin(), shown.end());
        QVector<QPair<int, int>> merged;
        for (const auto &range : qAsConst(shown)) {
            if (!merged.isEmpty() && range.first <= merged.last().second)
                merged.last().second = std::max(merged.last().second, range.second);
            else
                merged.append(range);
        }
        shown = merged;
    };
    const auto covered = [&](const QPair<int, int> &extent) {
        for (const auto &range : qAsConst(shown))
            if (extent.first >= range.first && extent.second <= range.second)
                return true;
        return false;
    };
    // split() gives one line at least.
    const QPair<int, int> whole { extents.first().first, extents.last().second };
    look();
    for (int drag = 0; drag < 100 && !covered(whole); ++drag) {
        const QRect part = shownPart(label);
        if (part.height() < 8)
            break;
        const QPoint before = label->mapTo(label->window(), QPoint(0, 0));
        dragUp(label, QPoint(part.center().x(), part.bottom() - 4), part.height() * 2 / 3);
        // A kinetic scroll runs on after the finger has left.
        QWidget *scrolled = nullptr;
        for (QWidget *w = label; w && !scrolled; w = w->isWindow() ? nullptr : w->parentWidget())
            if (QScroller::hasScroller(w))
                scrolled = w;
        if (scrolled
            && !QTest::qWaitFor(
                [scrolled] { return QScroller::scroller(scrolled)->state() == QScroller::Inactive; }, 30000))
            break;
        if (label->mapTo(label->window(), QPoint(0, 0)) == before)
            break; // it moves no further
        look();
    }
    QStringList unreachable;
    for (int i = 0; i < lines.size(); ++i)
        if (!covered(extents[i]))
            unreachable << lines[i];
    return unreachable;
}
