#pragma once

#include "asyncsmtpclient.h"
#include "mailattachment.h"
#include "smtpconfig.h"
#include "testrecord.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QWaitCondition>
#include <functional>

// Does the mail work on the mail thread: renders the PDF report, builds the report bodies, sends
// with the recording streamed from its file, up to three attempts. A mail refused before
// connecting, whose attachment file changed while it was sent, or whose whole message the
// server's side acknowledged without a reply coming back (it may still arrive), is not sent again.
// Jobs posted while one runs wait in a queue and run one after another, each reporting the outcome
// of its own mail. A job the operator waits for behind a box waits for the server's answer to the
// whole message no longer than for any command's; a mail sent in the background waits as long as
// the account allows.
class EmailSenderWorker : public QObject
{
    Q_OBJECT
public:
    explicit EmailSenderWorker(QObject *parent = nullptr);
    ~EmailSenderWorker() override;

    // Waits between attempts; the default waits on the cancel flag, so a cancel ends it early.
    void setPauseFunction(std::function<void(int ms)> pause);
    // The account of every attempt; the default is the deployment's sender account.
    void setAccountFunction(std::function<SmtpConfig()> account);
    // Thread-safe: drops queued jobs and cancels the running one; later jobs are refused. The
    // cancel reaches the SMTP client on the mail thread before the thread's loop is told to end.
    void stop();

    QString buildSingleReportHtml(const TestRecord &record);
    QString buildBatchReportHtml(const QList<TestRecord> &records);
    // The size of a recording that can be attached, or -1 (the reason is logged): the file opens,
    // holds at least one byte and less than 2 GiB. It is read while the mail is sent.
    qint64 videoFileSize(const QString &path);
    static QString formatFileSize(qint64 bytes);

public Q_SLOTS:
    void sendSingleMail(const TestRecord &record, const QString &videoPath, const QString &recipientEmail);
    void sendBatchMails(const QList<TestRecord> &records, const QString &recipientEmail);
    void sendMailWithPdfAndVideo(const TestRecord &record, const QByteArray &pdfData,
                                 const QString &videoPath, const QString &recipientEmail);
    // The result job with the PDF report rendered here, from the record (its screenshot), and the
    // record's recording. inBackground: nobody waits for it behind a box.
    void sendReportMail(const TestRecord &record, const QString &recipientEmail, bool inBackground);
    void cancelOperation();

Q_SIGNALS:
    void sendStarted();
    void sendFinished(bool success, const QString &errorMsg);
    void batchStarted(int totalCount);
    void batchProgress(int currentIndex, int totalCount);
    // unconfirmedNames: the records whose mail the server took whole without confirming it; it may
    // still arrive (apart from failedNames, which did not go).
    void batchFinished(int successCount, int failCount, const QStringList &failedNames,
                       const QStringList &unconfirmedNames);

private:
    struct Job
    {
        enum Kind { Single, Batch, Report, RenderedReport } kind;
        QList<TestRecord> records;
        QByteArray pdfData;
        QString videoPath;
        QString recipient;
        bool inBackground = false;
    };
    void enqueue(Job job);
    void runSingle(const Job &job);
    void runBatch(const Job &job);
    void runReport(const Job &job);
    void clearCancel();
    bool isCancelled();
    bool isStopped();
    bool sendWithRetry(const QString &recipient, const QString &subject, const QString &html,
                       const QByteArray &attachmentData, const QString &attachmentName);
    bool sendWithRetry(const QString &recipient, const QString &subject, const QString &html,
                       const QList<MailAttachment> &attachments);
    bool sendWithRetry(const std::function<void(const SmtpConfig &)> &send, bool withAttachments);
    // The operator's text for the failure of the last sendWithRetry.
    QString sendFailureText() const;

    AsyncSmtpClient *smtpClient = nullptr;
    QMutex cancelMutex;
    QWaitCondition cancelWake;
    bool cancelled = false;
    bool stopped = false;
    QQueue<Job> jobs;
    bool running = false;
    AsyncSmtpClient::Failure lastSendFailure = AsyncSmtpClient::Failure::None;
    bool lastSendCancelled = false;
    QString lastSendError;
    // The running job is one that nobody waits for behind a box.
    bool jobInBackground = false;
    std::function<void(int)> pause;
    std::function<SmtpConfig()> account;
};
