#include "progressjob.h"

#include "boxqueue.h"
#include "mainwindowlog.h"
#include "msgdialog.h"
#include "uploaddlg.h"

#include <QDebug>

ProgressJob::ProgressJob(int type, QWidget *window, BoxQueue &boxes, QObject *parent)
    : QObject(parent)
    , window(window)
    , boxes(boxes)
    , progress(new UploadDlg(window))
{
    progress->type = type;
    // Asked from the event loop, not from inside the box's press: the job may end, and its box go,
    // before the question's answer has been acted on.
    connect(
        progress, &UploadDlg::cancelRequested, this,
        [this] {
            if (isRunning() && !abandoned && !isAsking())
                emit cancelRequested();
        },
        Qt::QueuedConnection);
}

ProgressJob::~ProgressJob()
{
    // A question still open returns from its loop without an answer.
    delete question;
    delete progress;
}

UploadDlg *ProgressJob::box() const
{
    return progress;
}

void ProgressJob::start()
{
    if (started)
        return;
    started = true;
    progress->setModal(true);
    if (window && window->isVisible())
        progress->move(window->x() + (window->width() - progress->width()) / 2,
                       window->y() + (window->height() - progress->height()) / 2);
    progress->show();
    progress->raise();
    progress->activateWindow();
}

void ProgressJob::finish(bool success)
{
    if (finished)
        return;
    finished = true;
    // Nothing is left to ask about.
    if (question)
        question->reject();
    if (progress && progress->isOpen()) {
        if (success)
            progress->accept();
        else
            progress->reject();
    }
    emit ended();
    // A question's loop still running gives the job back to ask() first.
    if (!asking)
        deleteLater();
}

void ProgressJob::abandon()
{
    if (!isRunning() || abandoned)
        return;
    abandoned = true;
    if (question)
        question->reject();
    if (progress && progress->isOpen())
        progress->reject();
}

ProgressJob::Answer ProgressJob::ask(const QString &title, const QString &text, const QString &cancel,
                                     const QString &keep)
{
    if (!isRunning() || abandoned)
        return Answer::Ended;
    if (question)
        return Answer::None;
    auto *box = new MsgDialog(window);
    question = box;
    box->setMessage(title, text, cancel, QString(), keep);
    box->clickedButton = -1;
    // The question stands alone: the larger progress box would show around it.
    if (progress)
        progress->setAside(true);
    const QPointer<ProgressJob> self(this);
    const QPointer<MsgDialog> asked(box);
    asking = true;
    // In its turn: a box that shows now closes first. -1: the wait ended before its turn.
    const int result = boxes.exec(box);
    // The window, and this job with it, may have gone while the question showed or waited.
    if (!self)
        return Answer::None;
    asking = false;
    const int pressed = asked ? asked->clickedButton : -1;
    // Closed without a press (Escape) it has gone from the screen; ended with the loops it has not.
    const bool withdrawn = result >= 0 && asked && asked->isHidden();
    if (asked)
        asked->deleteLater();
    question = nullptr;
    if (finished) {
        deleteLater();
        return Answer::Ended;
    }
    if (abandoned)
        return Answer::Ended;
    if ((result != QDialog::Accepted || pressed < 0) && withdrawn) {
        // The question put away: the job goes on with its box, as after Continue.
        qCDebug(lcMainWindow).noquote()
            << "[Job] Question closed without an answer, the job goes on:" << title;
        if (progress)
            progress->setAside(false);
        return Answer::Continue;
    }
    if (result != QDialog::Accepted || pressed < 0) {
        // The loops ended without a press (the program is ending): the job is neither continued
        // nor cancelled, and its box stays aside.
        qCDebug(lcMainWindow).noquote() << "[Job] Question ended without an answer:" << title;
        return Answer::None;
    }
    if (pressed == 0)
        return Answer::Cancel;
    if (progress)
        progress->setAside(false);
    return Answer::Continue;
}
