// E-mail actions: the current result as a PDF report with its recording (from the result page's
// mail button, or automatically after a screening), and a batch of people's records from the
// history page. The mail service does the sending on its own thread.
#include "maindialog.h"

#include "emailsender.h"
#include "historymanager.h"
#include "historypage.h"
#include "inputchecks.h"
#include "maildlg.h"
#include "msgdialog.h"
#include "pdfreportgenerator.h"
#include "screeningpage.h"
#include "testrecord.h"
#include "uploaddlg.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include "ui_maindialog.h"

namespace {

// Shows a progress dialog of the mail kind without blocking and lets it be drawn once.
QPointer<UploadDlg> showMailProgress(QWidget *parent)
{
    auto *dialog = new UploadDlg(parent);
    dialog->type = UploadDlg::SendMailResult;
    dialog->show();
    QCoreApplication::processEvents();
    return dialog;
}

void closeMailProgress(const QPointer<UploadDlg> &dialog)
{
    if (dialog) {
        dialog->close();
        dialog->deleteLater();
    }
}

} // namespace

void MainDialog::setupMail()
{
    connect(ui->buttonMailResult, &QPushButton::clicked, this, &MainDialog::onResultPageEmailClicked);
    connect(ui->buttonHistoryExport, &QPushButton::clicked, this, &MainDialog::onHistoryBatchEmailClicked);
}

void MainDialog::mailBox(const QString &title, const QString &text)
{
    MsgDialog box(this);
    box.setMessage(title, text, QString(), tr("OK"), QString());
    box.exec();
}

void MainDialog::scheduleAutoMail(const TestRecord &record)
{
    if (!config.videoExportEnabled)
        return;
    QTimer::singleShot(autoMailDelayMs, this, [this, record] { sendCurrentResultEmail(true, record); });
}

void MainDialog::onResultPageEmailClicked()
{
    sendCurrentResultEmail(false, TestRecord());
}

void MainDialog::sendCurrentResultEmail(bool isAuto, const TestRecord &givenRecord)
{
    qDebug() << "[Email] sendCurrentResultEmail isAuto=" << (isAuto ? "true" : "false");
    if (!emailSending.testAndSetOrdered(0, 1)) {
        qDebug() << "[Email] Already sending, ignoring duplicate request";
        if (isAuto)
            qWarning() << "[Email] Auto-send skipped: another email is currently sending.";
        else
            mailBox(tr("Info"), tr("Email is being sent, please wait"));
        return;
    }
    if (!config.videoExportEnabled) {
        emailSending.storeRelease(0);
        if (!isAuto)
            mailBox(tr("Info"), tr("Email sending feature is not enabled, please enable it in settings"));
        return;
    }
    const QString recipient = config.videoExportEmail.trimmed();
    if (recipient.isEmpty()) {
        emailSending.storeRelease(0);
        if (!isAuto)
            mailBox(tr("Info"), tr("Recipient email address is not set, please configure it in settings"));
        return;
    }
    if (!isValidEmail(recipient)) {
        emailSending.storeRelease(0);
        qWarning() << "[Email] Invalid email format:" << recipient;
        if (!isAuto)
            mailBox(tr("Invalid Email"), tr("Please enter a valid email address in settings"));
        return;
    }
    TestRecord record;
    if (isAuto && !givenRecord.userName.isEmpty()) {
        qDebug() << "[Email] Using pre-filled record for auto-send";
        record = givenRecord;
    } else {
        qDebug() << "[Email] Constructing record from UI components";
        if (const ScreeningResult *result = screeningPage->result())
            record = result->record();
    }
    if (!record.screenshotPath.isEmpty())
        qDebug() << "[Email] Screenshot path for PDF:" << record.screenshotPath;
    else
        qDebug() << "[Email] Warning: No screenshot available, PDF will not have image";

    qDebug() << "[Email] Generating PDF report (in-memory)...";
    const QByteArray pdf = PdfReportGenerator::generatePdfData(record);
    if (pdf.isEmpty()) {
        emailSending.storeRelease(0);
        qWarning() << "[Email] Failed to generate PDF report (empty data)";
        if (!isAuto)
            mailBox(tr("Failed"), tr("Failed to generate PDF report"));
        return;
    }
    qDebug() << "[Email] PDF report generated in memory:" << pdf.size() << "bytes";

    QPointer<UploadDlg> progress;
    if (!isAuto)
        progress = showMailProgress(this);
    qDebug() << "[Email] Starting email send (PDF + Video)... Auto=" << isAuto;

    EmailSender *sender = EmailSender::instance();
    disconnect(sender, &EmailSender::sendFinished, this, nullptr);
    connect(sender, &EmailSender::sendFinished, this,
            [this, progress, sender, isAuto](bool success, const QString &errorMsg) {
                disconnect(sender, &EmailSender::sendFinished, this, nullptr);
                onAutoSendFinished(success, errorMsg, progress, isAuto);
            });
    beginJob();
    sender->sendMailWithPdfAndVideo(record, pdf, record.videoPath, recipient);
    qDebug() << "[Email] PDF + Video email send request submitted to EmailSender";
}

void MainDialog::onAutoSendFinished(bool success, const QString &errorMsg,
                                    const QPointer<UploadDlg> &progress, bool isAuto)
{
    emailSending.storeRelease(0);
    endJob();
    closeMailProgress(progress);
    if (isAuto) {
        if (success)
            qDebug() << "[Email] Auto-send success";
        else
            qWarning() << "[Email] Auto-send failed:" << errorMsg;
        return;
    }
    if (success)
        mailBox(tr("Success"), tr("Test results have been sent to your email"));
    else
        mailBox(tr("Failed"), tr("Email sending failed: %1").arg(errorMsg));
}

void MainDialog::onHistoryBatchEmailClicked()
{
    qDebug() << "[Email] Batch mail button clicked on history page";
    QList<TestRecord> records;
    QSet<QString> seen;
    QStringList missing;
    for (const TestRecord &person : historyPage->checkedPeople()) {
        const QString key = person.userName + QLatin1Char('|') + person.birthDate;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        const QList<TestRecord> list
            = HistoryManager::instance()->recordsForUser(person.userName, person.birthDate);
        if (list.isEmpty())
            missing.append(QStringLiteral("%1 (%2)").arg(person.userName, person.birthDate));
        else
            records.append(list);
    }
    if (records.isEmpty()) {
        mailBox(tr("Info"),
                missing.isEmpty() ? tr("Please select records to send")
                                  : tr("No test records found for the following users:\n%1")
                                        .arg(missing.join(QLatin1Char('\n'))));
        return;
    }
    qDebug() << "[Email] Aggregated" << records.size() << "records from" << seen.size()
             << "users for batch email";
    if (!missing.isEmpty())
        qDebug() << "[Email] Missing records for users:" << missing;

    QString address;
    {
        MailDlg dialog(this);
        const int answer = dialog.exec();
        if (answer != 1 || !dialog.sent) {
            qDebug() << "[Email] User cancelled email input dialog";
            return;
        }
        address = dialog.email;
    }
    if (address.isEmpty()) {
        mailBox(tr("Error"), tr("Please enter recipient email address"));
        return;
    }
    // The typed address goes into the mail's envelope and header: nothing malformed is sent.
    if (!isValidEmail(address)) {
        qWarning() << "[Email] Invalid email format:" << address;
        mailBox(tr("Invalid Email"), tr("Please enter a valid email address"));
        return;
    }

    const QPointer<UploadDlg> progress = showMailProgress(this);
    qDebug() << "[Email] Showing upload dialog, starting batch email send...";
    EmailSender *sender = EmailSender::instance();
    disconnect(sender, &EmailSender::batchFinished, this, nullptr);
    connect(sender, &EmailSender::batchFinished, this,
            [this, progress, sender](int successCount, int failCount, const QStringList &failedNames) {
                disconnect(sender, &EmailSender::batchFinished, this, nullptr);
                onBatchEmailFinished(successCount, failCount, failedNames, progress);
            });
    beginJob();
    sender->sendBatchMails(records, address);
    qDebug() << "[Email] Batch email send request submitted to EmailSender";
}

void MainDialog::onBatchEmailFinished(int successCount, int failCount, const QStringList &failedNames,
                                      const QPointer<UploadDlg> &progress)
{
    endJob();
    closeMailProgress(progress);
    if (failCount != 0)
        mailBox(tr("Partial failure"),
                tr("Sent %1 records successfully, %2 failed\nFailed records: %3")
                    .arg(successCount)
                    .arg(failCount)
                    .arg(failedNames.join(QStringLiteral(", "))));
    else
        mailBox(tr("Success"), tr("Successfully sent %1 records").arg(successCount));
}
