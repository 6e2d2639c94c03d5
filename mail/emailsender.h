#pragma once

#include "testrecord.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class EmailSenderWorker;
class QThread;

// The mail service on the GUI thread: posts jobs to the worker on the mail thread and re-emits its
// signals here. Nothing waits for a job.
class EmailSender : public QObject
{
    Q_OBJECT
public:
    static EmailSender *instance();
    // The process-wide sender if instance() has made it, else null.
    static EmailSender *existingInstance();

    // The process uses instance(); tests make their own.
    explicit EmailSender(QObject *parent = nullptr);
    ~EmailSender() override;

    void sendMailWithPdfAndVideo(const TestRecord &record, const QByteArray &pdfData,
                                 const QString &videoPath, const QString &recipientEmail);
    // The result mail of a record: its PDF report is rendered on the mail thread (from the record
    // and its screenshot) and its recording (videoPath) attached. inBackground: an automatic mail
    // that nobody waits for behind a box, which may wait longer for the server's answer, and waits
    // for it apart once a job the operator waits for is posted behind it: its sendFinished may then
    // come after the outcomes of jobs posted later.
    void sendReportMail(const TestRecord &record, const QString &recipientEmail, bool inBackground = false);
    void sendBatchMails(const QList<TestRecord> &records, const QString &recipientEmail);
    void sendSingleMail(const TestRecord &record, const QString &videoPath, const QString &recipientEmail);
    void cancelOperation();

    // Cancels the running job (a report being rendered stops between the render's steps), drops
    // queued ones, stops the mail thread and waits for it at most waitMs. Runs on aboutToQuit; true
    // when the thread has ended.
    bool shutdown(int waitMs = 5000);

    // For tests: the worker, to set its pause and account before the first job.
    EmailSenderWorker *workerForTest() const { return worker; }

Q_SIGNALS:
    void sendStarted();
    void sendFinished(bool success, const QString &errorMsg);
    void batchStarted(int totalCount);
    void batchProgress(int currentIndex, int totalCount);
    // errorMsg: why the batch did not go (the server's own words when it refused it); empty when it
    // went or may still arrive.
    void batchFinished(int successCount, int failCount, const QStringList &failedNames,
                       const QStringList &unconfirmedNames, const QString &errorMsg);

private:
    QThread *workerThread = nullptr;
    EmailSenderWorker *worker = nullptr;
};
