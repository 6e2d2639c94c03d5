#pragma once

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class MsgDialog;
class QWidget;

// Every message box of the window, one at a time: information boxes, questions and the boxes of
// what work in the background came to (a mail sent or failed, a print's or an upload's outcome).
// A box asked for while another box shows (one of the queue's, or any other MsgDialog) waits until
// that one has closed, so that no box opens over another. Boxes that waited side by side with the
// same summary are told in one box: the summary with a line for each.
//
// A box runs its own modal loop. When nothing else shows it shows at once and the call returns
// once it has closed; a told box that has to wait returns at once, a question waits for its turn
// in a loop of its own and then for its answer.
class BoxQueue
{
    Q_DECLARE_TR_FUNCTIONS(BoxQueue)

public:
    // window: the parent of the boxes, on which they are centred (null: the screen).
    explicit BoxQueue(QWidget *window);
    ~BoxQueue();
    BoxQueue(const BoxQueue &) = delete;
    BoxQueue &operator=(const BoxQueue &) = delete;

    // A box with one button. summary: the text (with %1 for the lines) of a box that tells several
    // such boxes together, line: this one's line in it.
    void tell(const QString &title, const QString &text, const QString &line = QString(),
              const QString &summary = QString());

    // A question with MsgDialog's buttons: the code of the button pressed, or -1 when it ended
    // without a press (Escape, the event loops ending, the window going).
    int ask(const QString &title, const QString &text, const QString &left, const QString &middle,
            const QString &right);

    // The caller's own box, which it may close or delete before or while it shows (a job's
    // question): runs the box's loop in its turn and answers what exec() answered. A box closed
    // before its turn is not shown (QDialog::Rejected); -1 when the wait for its turn ended (the
    // event loops ending, the queue going).
    int exec(MsgDialog *box);

    // A box without buttons that tells what the window is doing (the update check): shown, not
    // modal, whenever no other box shows, and hidden while one does. Its owner ends it by deleting it.
    void showWhileIdle(MsgDialog *box);

private:
    struct Entry;
    using EntryPtr = std::shared_ptr<Entry>;

    // Shows the waiting boxes in turn while no other box shows; stops after `until` and after a
    // box whose caller waits for it, so that the caller goes on first.
    void drive(const Entry *until);
    void driveLater();
    // Runs one box (the first waiting one, with those told together with it); false when the event
    // loops ended while it showed or the queue went.
    bool show(const EntryPtr &entry, const QStringList &lines);
    void withdraw(const EntryPtr &entry);
    // The box on the screen now (the queue's or any other MsgDialog), or null.
    QWidget *boxUp() const;

    QWidget *window;
    QList<EntryPtr> waiting;
    QPointer<MsgDialog> shown;
    QPointer<MsgDialog> idleBox;
    QPointer<QWidget> watched;
    bool driveQueued = false;
    // The receiver of the queue's connections and later drives: they end with the queue.
    QObject context;
    // Cleared by the destructor: a box's loop may outlive the queue (the window going).
    std::shared_ptr<bool> alive;
};
