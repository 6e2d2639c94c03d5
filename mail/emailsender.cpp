#include "emailsender.h"

#include "emailsenderworker.h"
#include "maillog.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace {
std::atomic<EmailSender *> processSender { nullptr };
}

EmailSender *EmailSender::instance()
{
    static EmailSender sender;
    processSender = &sender;
    return &sender;
}

EmailSender *EmailSender::existingInstance()
{
    return processSender;
}

EmailSender::EmailSender(QObject *parent)
    : QObject(parent)
    , workerThread(new QThread(this))
    , worker(new EmailSenderWorker)
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        qRegisterMetaType<TestRecord>("TestRecord");
        qRegisterMetaType<QList<TestRecord>>("QList<TestRecord>");
        qCDebug(lcMail) << "[EmailSender] Registered TestRecord meta types";
    }
    workerThread->setObjectName(QStringLiteral("mail"));
    worker->moveToThread(workerThread);
    connect(worker, &EmailSenderWorker::sendStarted, this, &EmailSender::sendStarted);
    connect(worker, &EmailSenderWorker::sendFinished, this, &EmailSender::sendFinished);
    connect(worker, &EmailSenderWorker::batchStarted, this, &EmailSender::batchStarted);
    connect(worker, &EmailSenderWorker::batchProgress, this, &EmailSender::batchProgress);
    connect(worker, &EmailSenderWorker::batchFinished, this, &EmailSender::batchFinished);
    // The process-wide sender outlives the application object; its thread must end before that.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { shutdown(); });
    workerThread->start();
}

EmailSender::~EmailSender()
{
    if (!shutdown()) {
        // The thread is still inside a send: leave the worker to it rather than delete it under its feet.
        qCWarning(lcMail) << "[EmailSender] Mail thread did not stop in time";
        workerThread->setParent(nullptr);
        return;
    }
    delete worker;
}

bool EmailSender::shutdown(int waitMs)
{
    if (workerThread->isFinished() || !workerThread->isRunning())
        return true;
    // The worker ends its thread's loop itself, once its SMTP client is aborted: a loop ended
    // first would leave a connection whose kernel still sends what it holds.
    worker->stop();
    // Without the application object (a process that never ran its loop, at its exit) the thread
    // takes no posted call: its loop is ended from here. A send cut so resets its connection when
    // the worker goes.
    if (!QCoreApplication::instance())
        workerThread->quit();
    return workerThread->wait(ulong(waitMs));
}

void EmailSender::sendMailWithPdfAndVideo(const TestRecord &record, const QByteArray &pdfData,
                                          const QString &videoPath, const QString &recipientEmail)
{
    QMetaObject::invokeMethod(worker, "sendMailWithPdfAndVideo", Qt::QueuedConnection,
                              Q_ARG(TestRecord, record), Q_ARG(QByteArray, pdfData),
                              Q_ARG(QString, videoPath), Q_ARG(QString, recipientEmail));
}

void EmailSender::sendReportMail(const TestRecord &record, const QString &recipientEmail, bool inBackground)
{
    QMetaObject::invokeMethod(worker, "sendReportMail", Qt::QueuedConnection, Q_ARG(TestRecord, record),
                              Q_ARG(QString, recipientEmail), Q_ARG(bool, inBackground));
}

void EmailSender::sendBatchMails(const QList<TestRecord> &records, const QString &recipientEmail)
{
    QMetaObject::invokeMethod(worker, "sendBatchMails", Qt::QueuedConnection,
                              Q_ARG(QList<TestRecord>, records), Q_ARG(QString, recipientEmail));
}

void EmailSender::sendSingleMail(const TestRecord &record, const QString &videoPath,
                                 const QString &recipientEmail)
{
    QMetaObject::invokeMethod(worker, "sendSingleMail", Qt::QueuedConnection, Q_ARG(TestRecord, record),
                              Q_ARG(QString, videoPath), Q_ARG(QString, recipientEmail));
}

void EmailSender::cancelOperation()
{
    QMetaObject::invokeMethod(worker, "cancelOperation", Qt::QueuedConnection);
}
