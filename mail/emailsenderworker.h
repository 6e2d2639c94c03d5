#pragma once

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

class AsyncSmtpClient;

// Does the mail work on the mail thread: builds the report bodies, reads the video, sends with up
// to three attempts. Jobs posted while one runs wait in a queue and run one after another, each
// reporting the outcome of its own mail.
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
    // Thread-safe: drops queued jobs and cancels the running one; later jobs are refused.
    void stop();

    QString buildSingleReportHtml(const TestRecord &record);
    QString buildBatchReportHtml(const QList<TestRecord> &records);
    QByteArray readVideoFile(const QString &path);
    static QString formatFileSize(qint64 bytes);
    // "name_gender_birth_time", the base of the attachment names.
    static QString attachmentBaseName(const TestRecord &record);

public Q_SLOTS:
    void sendSingleMail(const TestRecord &record, const QString &videoPath, const QString &recipientEmail);
    void sendBatchMails(const QList<TestRecord> &records, const QString &recipientEmail);
    void sendMailWithPdfAndVideo(const TestRecord &record, const QByteArray &pdfData,
                                 const QString &videoPath, const QString &recipientEmail);
    void cancelOperation();

Q_SIGNALS:
    void sendStarted();
    void sendFinished(bool success, const QString &errorMsg);
    void batchStarted(int totalCount);
    void batchProgress(int currentIndex, int totalCount);
    void batchFinished(int successCount, int failCount, const QStringList &failedNames);

private:
    struct Job
    {
        enum Kind { Single, Batch, Report } kind;
        QList<TestRecord> records;
        QByteArray pdfData;
        QString videoPath;
        QString recipient;
    };
    void enqueue(Job job);
    void runSingle(const Job &job);
    void runBatch(const Job &job);
    void runReport(const Job &job);
    void clearCancel();
    bool isCancelled();
    bool sendWithRetry(const QString &recipient, const QString &subject, const QString &html,
                       const QByteArray &attachmentData, const QString &attachmentName);
    bool sendWithRetry(const QString &recipient, const QString &subject, const QString &html,
                       const QList<MailAttachment> &attachments);
    bool sendWithRetry(const std::function<void(const SmtpConfig &)> &send, bool withAttachments);

    AsyncSmtpClient *smtpClient = nullptr;
    QMutex cancelMutex;
    QWaitCondition cancelWake;
    bool cancelled = false;
    bool stopped = false;
    QQueue<Job> jobs;
    bool running = false;
    std::function<void(int)> pause;
    std::function<SmtpConfig()> account;
};
