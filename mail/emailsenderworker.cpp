/*
 * Runs mail jobs on the mail thread. Queued calls add a job to a queue, and the first caller
 * drains it: each job builds the mail's HTML from a template and the record, gathers attachments
 * and hands the mail to sendWithRetry. Each attempt starts the SMTP client and waits in a local
 * event loop until it reports finished or error; that loop also dispatches jobs and cancels posted
 * meanwhile, so enqueue must not run jobs re-entrantly. The cancelled and stopped flags are shared
 * with other threads under cancelMutex; they end pauses and retries early, and cancelOperation
 * aborts the running send.
 */
#include "emailsenderworker.h"

#include "asyncsmtpclient.h"
#include "maillog.h"
#include "reporttemplates.h"
#include "senderaccount.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>

namespace {

// 25 MiB (25 × 1048576); a larger PDF fails its job before any connection is made.
const qint64 maxPdfBytes = 26214400;
// 2 GiB (2^31 bytes): readVideoFile refuses a file this size or larger, which keeps the int cast
// of its size in range.
const qint64 maxVideoBytes = 2147483648LL;
// Attempts per mail, counting the first; each error leads to the next attempt until this many have
// failed.
const int maxAttempts = 3;

// Looks the text up in the EmailSenderWorker context, so record words such as a gender or a
// judgement are shown translated; text with no translation comes back unchanged.
QString translated(const QString &text)
{
    return QCoreApplication::translate("EmailSenderWorker", text.toUtf8().constData());
}

// Compares the untranslated value: only exactly "Pass" gets the pass style, and anything else,
// including empty or lower-case text, gets the refer style.
QString judgementClass(const QString &judgement)
{
    return judgement == QLatin1String("Pass") ? QStringLiteral("judgement-pass")
                                              : QStringLiteral("judgement-refer");
}

// The name as the subject carries it: without the characters that no mail header may hold, so
// that an odd name cannot make every attempt fail.
QString subjectName(const QString &name)
{
    QString text;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        // Drops C0 controls (CR and LF among them, which would end the header line), DEL, angle
        // brackets and the Unicode line and paragraph separators; "A\r\nB<" becomes "AB".
        if (u >= 0x20 && u != 0x7f && u != '<' && u != '>' && u != 0x2028 && u != 0x2029)
            text += c;
    }
    return text;
}

QString reportTime()
{
    // Local time at which the HTML is built, once per job, not the record's own test time.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

// The client is a child of the worker, so moveToThread carries it to the mail thread too, and its
// sockets live there.
EmailSenderWorker::EmailSenderWorker(QObject *parent)
    : QObject(parent)
    , smtpClient(new AsyncSmtpClient(this))
{
    // Sleeps on cancelWake rather than the thread, so cancelOperation or stop ends a retry's wait
    // at once; once cancelled is set it does not wait at all.
    pause = [this](int ms) {
        QMutexLocker lock(&cancelMutex);
        if (!cancelled)
            cancelWake.wait(&cancelMutex, ulong(ms));
    };
    // Called once per attempt, so a changed account takes effect on the next retry.
    account = senderAccountConfig;
}

EmailSenderWorker::~EmailSenderWorker() = default;

// Replaces the wait between attempts; it is called on the mail thread without a lock, so it is set
// before the first job.
void EmailSenderWorker::setPauseFunction(std::function<void(int)> pauseFunction)
{
    pause = std::move(pauseFunction);
}

void EmailSenderWorker::setAccountFunction(std::function<SmtpConfig()> accountFunction)
{
    account = std::move(accountFunction);
}

// Called from another thread. The flags are set and the pause woken under cancelMutex, while the
// client's abort is posted so that it runs on the mail thread. After this, enqueue drops every new
// job and the draining loop clears the queue.
void EmailSenderWorker::stop()
{
    {
        QMutexLocker lock(&cancelMutex);
        stopped = true;
        cancelled = true;
        cancelWake.wakeAll();
    }
    // Queued even when called on the mail thread, so the abort runs from the event loop, inside a
    // running attempt's local loop if there is one.
    QMetaObject::invokeMethod(this, "cancelOperation", Qt::QueuedConnection);
}

// Binary units with two decimals: 1536 gives "1.50 KB" and 1048576 gives "1.00 MB"; below 1024 it
// gives the plain count, as "512 bytes".
QString EmailSenderWorker::formatFileSize(qint64 bytes)
{
    if (bytes >= 1048576)
        return QStringLiteral("%1 MB").arg(double(bytes) / 1048576.0, 0, 'f', 2);
    if (bytes >= 1024)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024.0, 0, 'f', 2);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Builds name_gender_birth_time for attachment names. The name keeps only ASCII letters, digits
// and underscores ("a.b c" becomes "abc", and one with none left becomes "User"). birthDate loses
// its dashes, testTime its dashes, colons and whitespace, and gender goes in as it is.
QString EmailSenderWorker::attachmentBaseName(const TestRecord &record)
{
    QString name = record.userName;
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")));
    if (name.isEmpty())
        name = QStringLiteral("User");
    QString birth = record.birthDate;
    birth.remove(QRegularExpression(QStringLiteral("[-]")));
    QString time = record.testTime;
    time.remove(QRegularExpression(QStringLiteral("[-:\\s]")));
    return QStringLiteral("%1_%2_%3_%4").arg(name, record.gender, birth, time);
}

// Reads the whole file into memory. It returns an empty array when the file cannot be opened, is
// empty or is too large, so callers treat empty as failure.
QByteArray EmailSenderWorker::readVideoFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcMail) << "[EmailSender] Failed to open video file:" << path;
        return QByteArray();
    }
    const qint64 size = file.size();
    if (size < 1) {
        qCWarning(lcMail) << "[EmailSender] Video file has no readable content:" << path;
        return QByteArray();
    }
    if (size >= maxVideoBytes) {
        qCWarning(lcMail) << "[EmailSender] Video file too large for buffered read:" << path;
        return QByteArray();
    }
    // int(size) stays in range because of the maxVideoBytes check above.
    QByteArray bytes(int(size), Qt::Uninitialized);
    qint64 done = 0;
    // read may return fewer bytes than asked; the loop stops on end of file (0) or an error (-1).
    while (done < size) {
        const qint64 got = file.read(bytes.data() + done, size - done);
        if (got < 1)
            break;
        done += got;
    }
    // A short read is only logged, and the bytes read so far are returned; being non-empty, they
    // get attached as the video.
    if (done < size) {
        qCWarning(lcMail) << "[EmailSender] Failed to read video file completely:" << path << "after" << done
                          << "bytes";
        bytes.truncate(int(done));
    }
    file.close();
    qCDebug(lcMail) << "[EmailSender] Read video file:" << QFileInfo(path).fileName() << "("
                    << formatFileSize(bytes.size()) << ")";
    return bytes;
}

// Fills the single-record template in three passes: translated labels, then escaped record values,
// then the judgement style class and the report time.
QString EmailSenderWorker::buildSingleReportHtml(const TestRecord &record)
{
    QString html = singleReportTemplate();
    const QList<QPair<const char *, QString>> labels {
        { "{{title}}", tr("Oculane Vision Screening Report") },
        { "{{patientInfo}}", tr("Patient Information") },
        { "{{labelName}}", tr("Name") },
        { "{{labelGender}}", tr("Gender") },
        { "{{labelBirthDate}}", tr("Birth Date") },
        { "{{labelTestTime}}", tr("Test Time") },
        { "{{testResults}}", tr("Test Results") },
        { "{{labelItem}}", tr("Item") },
        { "{{labelRightEye}}", tr("Right Eye (OD)") },
        { "{{labelLeftEye}}", tr("Left Eye (OS)") },
        { "{{labelSphere}}", tr("Sphere (D)") },
        { "{{labelCylinder}}", tr("Cylinder (D)") },
        { "{{labelAxis}}", tr("Axis (°)") },
        { "{{labelIpd}}", tr("IPD (mm)") },
        { "{{labelJudgement}}", tr("Judgement") },
        { "{{footer1}}", tr("Generated by Oculane Vision Screening Device") },
        { "{{labelReportTime}}", tr("Report Time") },
    };
    // Labels go in first, so a record value that holds a label's placeholder text stays as
    // written.
    for (const auto &label : labels)
        html.replace(QLatin1String(label.first), label.second);
    // Record values are outside text: escaped, so that a name cannot add markup to the mail.
    const QList<QPair<const char *, QString>> values {
        { "{{userName}}", record.userName },
        { "{{gender}}", translated(record.gender) },
        { "{{birthDate}}", record.birthDate },
        { "{{testTime}}", record.testTime },
        { "{{rightSphere}}", record.rightSphere },
        { "{{rightCylinder}}", record.rightCylinder },
        { "{{rightAxis}}", record.rightAxis },
        { "{{leftSphere}}", record.leftSphere },
        { "{{leftCylinder}}", record.leftCylinder },
        { "{{leftAxis}}", record.leftAxis },
        { "{{ipd}}", record.ipd },
        { "{{judgement}}", translated(record.judgement) },
    };
    for (const auto &value : values)
        html.replace(QLatin1String(value.first), value.second.toHtmlEscaped());
    // The class is one of two fixed strings from judgementClass, so it needs no escaping.
    html.replace(QLatin1String("{{judgementClass}}"), judgementClass(record.judgement));
    html.replace(QLatin1String("{{reportTime}}"), reportTime());
    return html;
}

// Builds one table row per record, numbered from 1, then fills in the labels and the time; for
// three records "{{totalRecords}}" reads "Total 3 Records".
QString EmailSenderWorker::buildBatchReportHtml(const QList<TestRecord> &records)
{
    QString html = batchReportTemplate();
    QString rows;
    int number = 0;
    for (const TestRecord &record : records) {
        ++number;
        rows += QStringLiteral(
                    "<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td><td>%7</td>"
                    "<td>%8</td><td>%9</td><td>%10</td><td>%11</td><td>%12</td><td "
                    "class=\"%13\">%14</td></tr>")
                    .arg(number)
                    .arg(record.userName.toHtmlEscaped())
                    .arg(translated(record.gender).toHtmlEscaped())
                    .arg(record.birthDate.toHtmlEscaped())
                    .arg(record.testTime.toHtmlEscaped())
                    .arg(record.rightSphere.toHtmlEscaped())
                    .arg(record.rightCylinder.toHtmlEscaped())
                    .arg(record.rightAxis.toHtmlEscaped())
                    .arg(record.leftSphere.toHtmlEscaped())
                    .arg(record.leftCylinder.toHtmlEscaped())
                    .arg(record.leftAxis.toHtmlEscaped())
                    .arg(record.ipd.toHtmlEscaped())
                    .arg(judgementClass(record.judgement))
                    .arg(translated(record.judgement).toHtmlEscaped());
    }
    const QList<QPair<const char *, QString>> labels {
        { "{{title}}", tr("Oculane Batch Vision Screening Report") },
        { "{{summary}}", tr("Test Records Summary") },
        { "{{totalRecords}}", tr("Total %1 Records").arg(records.size()) },
        { "{{labelNo}}", tr("No.") },
        { "{{labelName}}", tr("Name") },
        { "{{labelGender}}", tr("Gender") },
        { "{{labelBirthDate}}", tr("Birth Date") },
        { "{{labelTestTime}}", tr("Test Time") },
        { "{{labelRS}}", tr("RS") },
        { "{{labelRC}}", tr("RC") },
        { "{{labelAxisR}}", tr("AxisR") },
        { "{{labelLS}}", tr("LS") },
        { "{{labelLC}}", tr("LC") },
        { "{{labelAxisL}}", tr("AxisL") },
        { "{{labelIPD}}", tr("IPD") },
        { "{{labelJudgement}}", tr("Judgement") },
        { "{{footer1}}", tr("Generated by Oculane Vision Screening Device") },
        { "{{labelReportTime}}", tr("Report Time") },
    };
    for (const auto &label : labels)
        html.replace(QLatin1String(label.first), label.second);
    html.replace(QLatin1String("{{reportTime}}"), reportTime());
    // The rows go in last, so placeholder text inside a record's values is not replaced by the
    // passes above.
    html.replace(QLatin1String("{{recordRows}}"), rows);
    return html;
}

// Each entry point only wraps its arguments in a Job, whose kind selects runSingle, runBatch or
// runReport.
void EmailSenderWorker::sendSingleMail(const TestRecord &record, const QString &videoPath,
                                       const QString &recipientEmail)
{
    enqueue({ Job::Single, { record }, QByteArray(), videoPath, recipientEmail });
}

void EmailSenderWorker::sendBatchMails(const QList<TestRecord> &records, const QString &recipientEmail)
{
    enqueue({ Job::Batch, records, QByteArray(), QString(), recipientEmail });
}

void EmailSenderWorker::sendMailWithPdfAndVideo(const TestRecord &record, const QByteArray &pdfData,
                                                const QString &videoPath, const QString &recipientEmail)
{
    enqueue({ Job::Report, { record }, pdfData, videoPath, recipientEmail });
}

// Drops the job once stop has run. Otherwise it appends the job and, unless a drain is already
// under way, runs jobs one at a time in posting order until the queue is empty.
void EmailSenderWorker::enqueue(Job job)
{
    {
        QMutexLocker lock(&cancelMutex);
        if (stopped) {
            qCDebug(lcMail) << "[EmailSender] Mail service stopped, job dropped";
            return;
        }
    }
    jobs.enqueue(std::move(job));
    // A job posted while another waits for the server is dispatched inside that wait: it only
    // joins the queue, and the running loop below takes it afterwards.
    if (running)
        return;
    running = true;
    // stopped is checked before each job, so a stop that comes during a job clears the rest of the
    // queue once that job returns.
    while (!jobs.isEmpty()) {
        {
            QMutexLocker lock(&cancelMutex);
            if (stopped) {
                jobs.clear();
                break;
            }
        }
        // Taken by value, because nested enqueue calls append to the queue while this job runs.
        const Job next = jobs.dequeue();
        switch (next.kind) {
        case Job::Single:
            runSingle(next);
            break;
        case Job::Batch:
            runBatch(next);
            break;
        case Job::Report:
            runReport(next);
            break;
        }
    }
    running = false;
}

// Runs at the start of each job: a cancel aimed at an earlier job does not stop this one, but a
// stop still does.
void EmailSenderWorker::clearCancel()
{
    QMutexLocker lock(&cancelMutex);
    cancelled = stopped;
}

bool EmailSenderWorker::isCancelled()
{
    QMutexLocker lock(&cancelMutex);
    return cancelled;
}

// An empty or oversized PDF ends the job with a failure before any connection is made, while an
// unreadable video only drops that attachment.
void EmailSenderWorker::runReport(const Job &job)
{
    const TestRecord &record = job.records.first();
    qCDebug(lcMail) << "[EmailSender] Sending PDF + Video report to:" << job.recipient;
    qCDebug(lcMail) << "[EmailSender] PDF size:" << job.pdfData.size() << "bytes";
    qCDebug(lcMail) << "[EmailSender] Video path:" << job.videoPath;
    // Emitted before the checks, and every path below ends with exactly one sendFinished.
    emit sendStarted();
    clearCancel();
    const QString base = attachmentBaseName(record);
    if (job.pdfData.isEmpty()) {
        qCWarning(lcMail) << "[EmailSender] Empty PDF data";
        emit sendFinished(false, tr("Failed to read PDF report file"));
        return;
    }
    if (job.pdfData.size() > maxPdfBytes) {
        qCWarning(lcMail) << "[EmailSender] PDF too large:" << formatFileSize(job.pdfData.size())
                          << "(max:" << formatFileSize(maxPdfBytes) << ")";
        emit sendFinished(false, tr("Failed to read PDF report file"));
        return;
    }
    QList<MailAttachment> attachments;
    const QString pdfName = QStringLiteral("%1.pdf").arg(base);
    attachments.append({ job.pdfData, pdfName, QStringLiteral("application/pdf") });
    qCDebug(lcMail) << "[EmailSender] PDF attachment:" << pdfName << "(" << formatFileSize(job.pdfData.size())
                    << ")";
    if (!job.videoPath.isEmpty()) {
        const QByteArray video = readVideoFile(job.videoPath);
        if (!video.isEmpty()) {
            // The name keeps the file's own suffix, or "avi" when it has none; the type is
            // video/mp4 only for a path ending in .mp4 in any case, and video/x-msvideo otherwise.
            QString suffix = QFileInfo(job.videoPath).suffix();
            if (suffix.isEmpty())
                suffix = QStringLiteral("avi");
            const QString videoName = QStringLiteral("%1.%2").arg(base, suffix);
            const QString type = job.videoPath.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive)
                ? QStringLiteral("video/mp4")
                : QStringLiteral("video/x-msvideo");
            attachments.append({ video, videoName, type });
            qCDebug(lcMail) << "[EmailSender] Video attachment:" << videoName << "("
                            << formatFileSize(video.size()) << ")";
        } else {
            qCWarning(lcMail) << "[EmailSender] Failed to read video file:" << job.videoPath;
            qCDebug(lcMail) << "[EmailSender] Will send only PDF attachment";
        }
    }
    const QString html = buildSingleReportHtml(record);
    const QString subject = tr("Oculane Vision Screening Report - %1").arg(subjectName(record.userName));
    // A cancel also returns false here and reports the same retry failure text.
    if (sendWithRetry(job.recipient, subject, html, attachments)) {
        qCDebug(lcMail) << "[EmailSender] Report sent successfully with" << attachments.size()
                        << "attachment(s)";
        emit sendFinished(true, QString());
    } else {
        qCDebug(lcMail) << "[EmailSender] Report sending failed after retries";
        emit sendFinished(false, tr("Failed to send email after multiple retries"));
    }
}

// All records go as one table in one mail without attachments, so the outcome covers the whole
// batch: either every record counts as sent, or every one counts as failed with all their names
// listed.
void EmailSenderWorker::runBatch(const Job &job)
{
    const int count = job.records.size();
    qCDebug(lcMail) << "[EmailSender] Sending batch mails, count:" << count;
    emit batchStarted(count);
    clearCancel();
    const QString html = buildBatchReportHtml(job.records);
    const QString subject = tr("Oculane Batch Vision Screening Report - %1 records").arg(count);
    if (sendWithRetry(job.recipient, subject, html, QByteArray(), QString())) {
        qCDebug(lcMail) << "[EmailSender] Batch mail sent successfully";
        emit batchFinished(count, 0, QStringList());
    } else {
        qCDebug(lcMail) << "[EmailSender] Batch mail sending failed";
        QStringList names;
        for (const TestRecord &record : job.records)
            names.append(record.userName);
        emit batchFinished(0, count, names);
    }
}

// Unlike runReport, a requested video that cannot be read fails the job before any connection;
// with no video path, the mail goes without an attachment.
void EmailSenderWorker::runSingle(const Job &job)
{
    const TestRecord &record = job.records.first();
    qCDebug(lcMail) << "[EmailSender] Sending single mail to:" << job.recipient;
    emit sendStarted();
    clearCancel();
    const QString html = buildSingleReportHtml(record);
    QByteArray video;
    QString videoName;
    if (!job.videoPath.isEmpty()) {
        video = readVideoFile(job.videoPath);
        if (video.isEmpty()) {
            qCWarning(lcMail) << "[EmailSender] Failed to read video file:" << job.videoPath;
            emit sendFinished(false, tr("Failed to read video file"));
            return;
        }
        QString suffix = QFileInfo(job.videoPath).suffix();
        if (suffix.isEmpty())
            suffix = QStringLiteral("avi");
        videoName = QStringLiteral("%1.%2").arg(attachmentBaseName(record), suffix);
        qCDebug(lcMail) << "[EmailSender] Generated attachment filename:" << videoName;
    }
    const QString subject = tr("Oculane Vision Screening Report - %1").arg(subjectName(record.userName));
    if (sendWithRetry(job.recipient, subject, html, video, videoName)) {
        qCDebug(lcMail) << "[EmailSender] Mail sent successfully";
        emit sendFinished(true, QString());
    } else {
        qCDebug(lcMail) << "[EmailSender] Mail sending failed after retries";
        emit sendFinished(false, tr("Failed to send email after multiple retries"));
    }
}

// Both overloads wrap the matching sendMail in a callable that captures the arguments by
// reference, which stay alive because the general sendWithRetry returns first; withAttachments
// only chooses the log line.
bool EmailSenderWorker::sendWithRetry(const QString &recipient, const QString &subject, const QString &html,
                                      const QByteArray &attachmentData, const QString &attachmentName)
{
    return sendWithRetry(
        [&](const SmtpConfig &config) {
            smtpClient->sendMail(config, recipient, subject, html, attachmentData, attachmentName);
        },
        false);
}

bool EmailSenderWorker::sendWithRetry(const QString &recipient, const QString &subject, const QString &html,
                                      const QList<MailAttachment> &attachments)
{
    return sendWithRetry(
        [&](const SmtpConfig &config) {
            smtpClient->sendMail(config, recipient, subject, html, attachments);
        },
        true);
}

// Makes up to maxAttempts attempts and stops at the first success or at a cancel. It waits 2000 ms
// before the second attempt and 4000 ms before the third, since pauseMs doubles after each pause.
// Every error leads to the next attempt, and its text is kept only for the log.
bool EmailSenderWorker::sendWithRetry(const std::function<void(const SmtpConfig &)> &send,
                                      bool withAttachments)
{
    int pauseMs = 2000;
    QString previousError;
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        if (isCancelled()) {
            qCDebug(lcMail) << "[EmailSender] Operation cancelled";
            return false;
        }
        if (attempt > 1) {
            qCDebug(lcMail).noquote() << QStringLiteral("[EmailSender] Retry %1/%2 (previous error: %3)")
                                             .arg(attempt)
                                             .arg(maxAttempts)
                                             .arg(previousError);
            pause(pauseMs);
            pauseMs *= 2;
            // Checked again after the pause, because a cancel during the pause wakes it early.
            if (isCancelled()) {
                qCDebug(lcMail) << "[EmailSender] Operation cancelled";
                return false;
            }
        }
        // A fresh loop for each attempt. Both connections use the loop as context, so they are
        // removed when it is destroyed at the end of the iteration, and a later signal cannot
        // reach these captured locals.
        QEventLoop loop;
        bool success = false;
        QString errorText;
        connect(smtpClient, &AsyncSmtpClient::finished, &loop, [&] {
            success = true;
            loop.quit();
        });
        connect(smtpClient, &AsyncSmtpClient::error, &loop, [&](const QString &message) {
            success = false;
            errorText = message;
            loop.quit();
        });
        SmtpConfig config = account();
        // The client emits neither signal before sendMail returns, so the quit always comes while
        // exec runs.
        send(config);
        // While it waits, the thread still handles posted calls: new jobs, which enqueue only
        // queues, and cancelOperation, whose abort ends this wait.
        loop.exec();
        if (success) {
            qCDebug(lcMail) << (withAttachments ? "[EmailSender] Mail with attachments sent successfully"
                                                : "[EmailSender] Mail sent successfully");
            return true;
        }
        previousError = errorText;
        if (attempt == maxAttempts) {
            qCDebug(lcMail).noquote()
                << QStringLiteral("[EmailSender] Failed after %1 attempts (last error: %2)")
                       .arg(maxAttempts)
                       .arg(previousError);
        }
    }
    return false;
}

// Runs on the mail thread. Setting cancelled stops further attempts and ends a pause. The client's
// abort ends a send in progress with error(), or with finished() when the server had already
// accepted the mail, and either ends the waiting loop in sendWithRetry.
void EmailSenderWorker::cancelOperation()
{
    qCDebug(lcMail) << "[EmailSender] Cancel requested";
    {
        QMutexLocker lock(&cancelMutex);
        cancelled = true;
        cancelWake.wakeAll();
    }
    smtpClient->abort();
}
