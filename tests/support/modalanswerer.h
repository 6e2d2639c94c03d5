#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers the next modal dialog: once a modal widget (other than one already open when the
// answerer was armed) is active, runs the action on it from inside its exec(). Arm it before the
// call that opens the dialog:
//
//     ModalAnswerer answer([](QWidget *dlg) { QTest::mouseClick(dlg->findChild<QPushButton *>("buttonYes"),
//     Qt::LeftButton); }); page.clickSomething();          // runs exec() inside QVERIFY(answer.answered());
//
// If no dialog appears within timeoutMs the answerer gives up; answered() then stays false. With
// accepts, only a modal widget it accepts is answered; others are left alone.
class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void(QWidget *dialog)>;
    using Filter = std::function<bool(QWidget *dialog)>;

    explicit ModalAnswerer(Action action, int timeoutMs = 30000, Filter accepts = {});
    ~ModalAnswerer() override;

    bool answered() const { return m_answered; }
    // The dialog that was answered (null once it has been deleted).
    QWidget *dialog() const { return m_dialog; }
    // Class name and window title of the dialog that was answered.
    QString dialogClass() const { return m_class; }

    // Convenience actions.
    static Action clickButton(const QString &objectName);
    static Action reject();
    static Action accept();

private:
    void poll();

    Action m_action;
    Filter m_accepts;
    QTimer m_timer;
    QPointer<QWidget> m_before;
    QPointer<QWidget> m_dialog;
    QString m_class;
    bool m_answered = false;
    int m_remainingMs;
};

// Ends a test that a modal dialog nobody answers would otherwise hold forever: a modal widget that
// stays open for timeoutMs fails the current test with its class and texts, and is closed so that
// the test goes on to its end. A fixture keeps one while its window lives.
class StrayModalGuard : public QObject
{
    Q_OBJECT
public:
    explicit StrayModalGuard(int timeoutMs = 60000);
    ~StrayModalGuard() override;

private:
    void poll();

    QTimer m_timer;
    QPointer<QWidget> m_modal;
    QElapsedTimer m_since;
    int m_timeoutMs;
};

// Waits, spinning the event loop, until predicate holds or timeoutMs passes.
bool waitUntil(const std::function<bool()> &predicate, int timeoutMs = 30000);
