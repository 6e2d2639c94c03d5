#include "lazyform.h"

#include <QStackedWidget>

#include <algorithm>

LazyForm::LazyForm(int units)
    : built(size_t(units), false)
{
}

void LazyForm::build(int unit)
{
    if (built[size_t(unit)])
        return;
    built[size_t(unit)] = true;
    // Made as the whole form would make it: the page's widgets while it stands alone, then the page
    // into its place in the stack, which styles and polishes them with the sheets above it.
    QWidget *page = unitPage(unit);
    auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
    const int index = stack ? stack->indexOf(page) : -1;
    const bool current = stack && stack->currentWidget() == page;
    if (stack) {
        stack->removeWidget(page);
        page->setParent(nullptr);
    }
    setupUnit(unit);
    if (stack) {
        stack->insertWidget(index, page);
        if (current)
            stack->setCurrentWidget(page);
    }

    // A callback may add others for this unit; those run at once, since it is built now.
    std::vector<Waiting> ready;
    for (auto it = waiting.begin(); it != waiting.end();) {
        if (it->unit == unit) {
            ready.push_back(std::move(*it));
            it = waiting.erase(it);
        } else {
            ++it;
        }
    }
    for (Waiting &w : ready) {
        if (w.context)
            w.fn();
    }
}

void LazyForm::buildPage(const QWidget *page)
{
    for (size_t unit = 0; unit < built.size(); ++unit) {
        if (unitPage(int(unit)) == page) {
            build(int(unit));
            return;
        }
    }
}

void LazyForm::buildAll()
{
    for (size_t unit = 0; unit < built.size(); ++unit)
        build(int(unit));
}

void LazyForm::whenBuilt(int unit, const QObject *context, std::function<void()> fn)
{
    if (built[size_t(unit)])
        fn();
    else
        waiting.push_back({ unit, const_cast<QObject *>(context), std::move(fn) });
}

void LazyForm::retranslateBuilt()
{
    for (size_t unit = 0; unit < built.size(); ++unit) {
        if (built[unit])
            retranslateUnit(int(unit));
    }
}

void LazyForm::resetUnits()
{
    std::fill(built.begin(), built.end(), false);
    waiting.clear();
}
