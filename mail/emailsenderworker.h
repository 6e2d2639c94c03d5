#pragma once

#include "asyncsmtpclient.h"
#include "mailattachment.h"
#include "smtpconfig.h"
#include "testrecord.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Does the mail work on the mail thread: renders the PDF report, builds the report bodies, sends
// with the recording streamed from its file, up to three attempts. A mail refused before
// connecting, whose attachment file changed while it was sent, or whose whole message the
// server's side acknowledged without a reply coming back (it may still arrive), is not sent again.
// Jobs posted while one runs wait in a queue and run one after another, each reporting the outcome
// of its own mail. A job the operator waits for behind a box waits for the server's answer to the
// whole message no longer than for any command's; a mail sent in the background waits as long as
// the account allows, but not in the operator's way: once its whole message has been handed to
// its connection and only the server's answer is awaited, a job of the operator's that waits
// behind it goes first, and the background mail waits for its answer apart, on its own
// connection. Its outcome comes when that wait ends (after the outcomes of jobs that went
// meanwhile); another attempt it needs takes its turn in the queue again. A server that allows one
// connection per client refuses a job's connection at its greeting while such a mail holds one:
// the job then waits for that connection's end (no longer than for any command's reply) before it
// tries again. A mail that finally fails on the server's refusal tells the server's own words.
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
    // still arrive (apart from failedNames, which did not go). errorMsg: why the mail did not go,
    // as sendFinished tells it; empty when it went or may still arrive.
    void batchFinished(int successCount, int failCount, const QStringList &failedNames,
                       const QStringList &unconfirmedNames, const QString &errorMsg);

private:
    // How a mail's attempts ended.
    struct Outcome
    {
        bool success = false;
        AsyncSmtpClient::Failure failure = AsyncSmtpClient::Failure::Retryable;
        bool cancelled = false;
        // The client's text of the last failure.
        QString error;
        // The server's reply that refused the last attempt, if one did.
        QString serverReply;
    };
    // One mail on its way, from its first attempt to its outcome; it outlives the job that made
    // it while it waits apart.
    struct Sending
    {
        // Hands the mail to a client.
        std::function<void(AsyncSmtpClient *, const SmtpConfig &)> send;
        bool withAttachments = false;
        bool inBackground = false;
        // Tells the job's outcome; called once.
        std::function<void(const Outcome &)> finish;
        int attempt = 1;
        int pauseMs = 2000;
        QString previousError;
        // Cancelled while it waited apart.
        bool cancelled = false;
        // The server of the last attempt, and how long its account waits for a reply.
        QString host;
        int port = 0;
        int commandTimeoutMs = 0;
        // It has waited once for this device's own connection to that server to end; the next
        // attempt then follows without a pause.
        bool waitedForOwnConnection = false;
        bool skipPause = false;
    };
    using SendingPtr = std::shared_ptr<Sending>;
    // A mail waiting for the server's answer apart, on its own client.
    struct Aside
    {
        AsyncSmtpClient *client = nullptr;
        SendingPtr sending;
        // The server it holds a connection to.
        QString host;
        int port = 0;
    };
    struct Job
    {
        // Resume: another attempt of a mail that waited apart.
        enum Kind { Single, Batch, Report, RenderedReport, Resume } kind;
        QList<TestRecord> records;
        QByteArray pdfData;
        QString videoPath;
        QString recipient;
        bool inBackground = false;
        SendingPtr sending;
    };
    void enqueue(Job job);
    void runSingle(const Job &job);
    void runBatch(const Job &job);
    void runReport(const Job &job);
    void clearCancel();
    bool isCancelled();
    bool isStopped();
    // Sends with up to three attempts and tells the outcome through the sending's finish, unless
    // the mail steps aside to wait for its answer apart.
    void transmit(const SendingPtr &sending);
    // One attempt on smtpClient; false when the mail stepped aside during it.
    bool attempt(const SendingPtr &sending, bool *success, QString *errorText);
    // Judges an attempt's end: true when the mail's outcome has been told, false when another
    // attempt is due.
    bool concluded(Sending &sending, bool success, const AsyncSmtpClient &client, const QString &errorText);
    // After an attempt refused at its greeting: while a mail of this device waits apart on a
    // connection to the same server, waits for that connection's end, at most the account's
    // command time-out. True when it waited.
    bool waitForOwnConnection(Sending &sending);
    bool holdsConnectionTo(const QString &host, int port) const;
    void tellCancelled(Sending &sending);
    // A job of the operator's waits in the queue.
    bool operatorJobWaiting() const;
    void setAside(const SendingPtr &sending, AsyncSmtpClient *client, const SmtpConfig &config);
    void asideEnded(AsyncSmtpClient *client, bool success, const QString &errorText);
    // The operator's text for a failed mail.
    static QString failureText(const Outcome &outcome);

    // The client of the job whose turn it is.
    AsyncSmtpClient *smtpClient = nullptr;
    QList<Aside> asides;
    // Set while a background mail's attempt runs: lets it step aside when it can and an
    // operator's job waits.
    std::function<void()> stepAside;
    // Set while a job waits for a mail apart to end: told whenever one ends or a cancel comes.
    std::function<void()> asidesChanged;
    // The standard library's, which ThreadSanitizer follows: stop() takes it on the GUI thread.
    std::mutex cancelMutex;
    std::condition_variable cancelWake;
    bool cancelled = false;
    bool stopped = false;
    QQueue<Job> jobs;
    bool running = false;
    std::function<void(int)> pause;
    std::function<SmtpConfig()> account;
};
