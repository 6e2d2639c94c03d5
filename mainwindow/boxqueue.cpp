#include "boxqueue.h"

#include <QStringList>
#include <utility>

BoxQueue::BoxQueue(Show show)
    : show(std::move(show))
    , alive(std::make_shared<bool>(true))
{
}

BoxQueue::~BoxQueue()
{
    *alive = false;
}

void BoxQueue::tell(const QString &title, const QString &text, const QString &line, const QString &summary)
{
    waiting.append({ title, text, line, summary });
    if (showing)
        return;
    showing = true;
    const std::shared_ptr<bool> stillHere = alive;
    while (!waiting.isEmpty()) {
        const Box first = waiting.takeFirst();
        QStringList lines { first.line };
        while (!first.summary.isEmpty() && !waiting.isEmpty() && waiting.first().summary == first.summary)
            lines << waiting.takeFirst().line;
        if (lines.size() > 1)
            show(first.title, first.summary.arg(lines.join(QLatin1Char('\n'))));
        else
            show(first.title, first.text);
        if (!*stillHere)
            return;
    }
    showing = false;
}
