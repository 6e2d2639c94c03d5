#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class BoxQueue;
class MsgDialog;
class QWidget;
class UploadDlg;

// One long job the operator waits for behind a progress box: the screening upload, a print, the
// software update's download. The job owns its box and the question a touch on the box brings up,
// and only its own reply ends it: every job has a box of its own, so a reply that comes late (a
// cancelled print's) can close nothing but its own job's box.
//
// The box is modal and shown without blocking. A touch on it emits cancelRequested(); the owner
// asks with ask(), which sets the box aside while the question shows (the question stands alone)
// and brings it back after "Continue". The question is one of the window's boxes: it waits its turn
// in the window's BoxQueue behind a box that shows. A job that finishes meanwhile closes the question and the
// box for good. A question that ends without a press (the program's event loops ending, the window
// going) is no answer: the job goes on as it was, its box stays aside, and it ends with the program.
//
// The job deletes itself once it has finished; owners hold it by QPointer.
class ProgressJob : public QObject
{
    Q_OBJECT

public:
    enum class Answer {
        Cancel, // the question's cancel button
        Continue, // its continue button; the box is back
        Ended, // the job finished while the question showed
        None, // no press (or no question): nothing may be touched, the window may be gone
    };

    // type: the box's text (UploadDlg::Type). window: the parent of the box and of the question;
    // the box is centred on it. boxes: the window's boxes, which outlive the job's questions.
    ProgressJob(int type, QWidget *window, BoxQueue &boxes, QObject *parent = nullptr);
    ~ProgressJob() override;

    // Shows the box; the job runs from now until finish().
    void start();
    // The job's work has ended (its reply came, or it was stopped): the box (accepted on success,
    // rejected otherwise) and an open question close for good, and ended() is emitted, once.
    void finish(bool success);
    // The operator gave up a job whose work cannot be called back (a print): its box closes now,
    // and the job waits on for its reply, which then finishes it without a word.
    void abandon();

    bool isRunning() const { return started && !finished; }
    bool isAbandoned() const { return abandoned; }
    bool isAsking() const { return !question.isNull(); }
    // Null once the window has gone.
    UploadDlg *box() const;

    // Asks about the job with its box set aside: cancel is the left button, keep the right one.
    Answer ask(const QString &title, const QString &text, const QString &cancel, const QString &keep);

signals:
    // A touch on the box (delivered from the event loop).
    void cancelRequested();
    // finish() has run.
    void ended();

private:
    QWidget *window;
    BoxQueue &boxes;
    QPointer<UploadDlg> progress;
    QPointer<MsgDialog> question;
    bool started = false;
    bool finished = false;
    bool abandoned = false;
    // ask() waits in the question's loop.
    bool asking = false;
};
