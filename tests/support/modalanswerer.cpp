/*
 * Lets GUI tests answer or clear modal dialogs, and wait on conditions, by polling from timers
 * that run inside whatever event loop is active. ModalAnswerer polls every 10 ms for a visible
 * modal widget other than the one active when it was built, and accepted by its filter. It answers
 * that widget once, from inside that widget's exec(). StrayModalGuard watches how long one modal
 * widget stays active, then reports it and closes it. waitUntil spins the event loop between
 * checks.
 */
#include "modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

namespace {
// Both the timer interval and the amount taken from the budget on each tick, so a 30000 ms timeout
// allows 3000 polls however late each tick runs.
constexpr int pollMs = 10;
}

ModalAnswerer::ModalAnswerer(Action action, int timeoutMs, Filter accepts)
    : m_action(std::move(action))
    , m_accepts(std::move(accepts))
    , m_before(QApplication::activeModalWidget())
    , m_remainingMs(timeoutMs)
{
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start(pollMs);
}

ModalAnswerer::~ModalAnswerer() = default;

void ModalAnswerer::poll()
{
    m_remainingMs -= pollMs;
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != m_before && modal->isVisible() && (!m_accepts || m_accepts(modal))) {
        // Stopped before the action runs, so a later tick cannot answer a second time even if the
        // action spins the event loop.
        m_timer.stop();
        m_dialog = modal;
        // Taken now because m_dialog is a QPointer and turns null once the widget is deleted.
        m_class = QString::fromLatin1(modal->metaObject()->className());
        m_answered = true;
        m_action(modal);
        return;
    }
    // The answerer gives up here, and answered() stays false.
    if (m_remainingMs <= 0)
        m_timer.stop();
}

ModalAnswerer::Action ModalAnswerer::clickButton(const QString &objectName)
{
    return [objectName](QWidget *dialog) {
        auto *button = dialog->findChild<QAbstractButton *>(objectName);
        if (!button) {
            qWarning("ModalAnswerer: no button %s in %s", qPrintable(objectName),
                     dialog->metaObject()->className());
            // Rejected so that its exec() returns instead of holding the test.
            if (auto *d = qobject_cast<QDialog *>(dialog))
                d->reject();
            return;
        }
        QTest::mouseClick(button, Qt::LeftButton);
    };
}

ModalAnswerer::Action ModalAnswerer::reject()
{
    return [](QWidget *dialog) {
        if (auto *d = qobject_cast<QDialog *>(dialog))
            d->reject();
    };
}

ModalAnswerer::Action ModalAnswerer::accept()
{
    return [](QWidget *dialog) {
        if (auto *d = qobject_cast<QDialog *>(dialog))
            d->accept();
    };
}

StrayModalGuard::StrayModalGuard(int timeoutMs)
    : m_timeoutMs(timeoutMs)
{
    connect(&m_timer, &QTimer::timeout, this, &StrayModalGuard::poll);
    m_timer.start(100);
}

StrayModalGuard::~StrayModalGuard() = default;

void StrayModalGuard::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // Clearing the tracked widget gives a later modal widget a fresh clock.
    if (!modal || !modal->isVisible()) {
        m_modal = nullptr;
        return;
    }
    if (modal != m_modal) {
        m_modal = modal;
        // Age counts from the first poll that saw this widget, up to 100 ms after it opened.
        m_since.start();
        return;
    }
    if (m_since.elapsed() < m_timeoutMs)
        return;
    QStringList texts;
    for (const QLabel *label : modal->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts << label->text();
    }
    const QString what = QStringLiteral("%1: %2").arg(QString::fromLatin1(modal->metaObject()->className()),
                                                      texts.join(QLatin1String(" | ")));
    // Reset so that a widget that stays open after the close is timed again from the start.
    m_modal = nullptr;
    // currentTestFunction() is null outside a test function, where a failure cannot be recorded,
    // so a warning is written instead.
    if (QTest::currentTestFunction()) {
        const QByteArray message = "An unanswered modal dialog was left open: " + what.toUtf8();
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    } else {
        qWarning("StrayModalGuard: closed an unanswered modal dialog: %s", qPrintable(what));
    }
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}

bool waitUntil(const std::function<bool()> &predicate, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The predicate is checked before any wait, so a condition that already holds returns true
    // without spinning.
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}
