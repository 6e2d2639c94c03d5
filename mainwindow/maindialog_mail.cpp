// E-mail actions: the current result as a PDF report with its recording (from the result page's
// mail button, or automatically after a screening), and a batch of people's records from the
// history page. The mail service renders the report and does the sending on its own thread.
// Automatic mails wait in queuedAutoMails (from the result until their turn) and go one after
// another, in order, each with its own record; each waiting mail holds the idle power-off back, and
// those that never went are logged when the program ends. The outcomes' boxes show one at a time.
#include "maindialog.h"

#include "emailsender.h"
#include "historymanager.h"
#include "historypage.h"
#include "inputchecks.h"
#include "maildlg.h"
#include "mainwindowlog.h"
#include "msgdialog.h"
#include "screeningpage.h"
#include "testrecord.h"
#include "uploaddlg.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include "ui_maindialog.h"

namespace {

// Shows a progress dialog of the mail kind without blocking and lets it be drawn once. It is modal:
// nothing else is pressed while it shows.
QPointer<UploadDlg> showMailProgress(QWidget *parent)
{
    auto *dialog = new UploadDlg(parent);
    dialog->type = UploadDlg::SendMailResult;
    dialog->setModal(true);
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
    whenMade(ui->buttonMailResult, this, [this](QPushButton *button) {
        connect(button, &QPushButton::clicked, this, &MainDialog::onResultPageEmailClicked);
    });
    whenMade(ui->buttonHistoryExport, this, [this](QPushButton *button) {
        connect(button, &QPushButton::clicked, this, &MainDialog::onHistoryBatchEmailClicked);
    });
}

void MainDialog::windowBox(const QString &title, const QString &text)
{
    outcomeBoxes.tell(title, text);
}

void MainDialog::scheduleAutoMail(const TestRecord &record)
{
    if (!config.videoExportEnabled)
        return;
    // The mail waits from now on, and holds the idle power-off back as the one in flight does.
    queuedAutoMails.append(record);
    beginJob();
    QTimer::singleShot(autoMailDelayMs, this, &MainDialog::sendQueuedAutoMails);
}

void MainDialog::sendQueuedAutoMails()
{
    while (!queuedAutoMails.isEmpty() && emailSending.loadAcquire() == 0) {
        sendCurrentResultEmail(true, queuedAutoMails.takeFirst());
        // The send holds the power-off back from here (or was refused): the queue lets it go.
        endJob();
    }
}

void MainDialog::logUnsentAutoMails()
{
    if (!autoMailInFlight.userName.isEmpty())
        qCWarning(lcMainWindow).noquote()
            << "[Email] Automatic mail still being sent as the program ends:" << autoMailInFlight.userName
            << autoMailInFlight.testTime;
    for (const TestRecord &record : qAsConst(queuedAutoMails))
        qCWarning(lcMainWindow).noquote()
            << "[Email] Automatic mail not sent, the program is ending:" << record.userName
            << record.testTime;
}

void MainDialog::onResultPageEmailClicked()
{
    sendCurrentResultEmail(false, TestRecord());
}

void MainDialog::sendCurrentResultEmail(bool isAuto, const TestRecord &givenRecord)
{
    qCDebug(lcMainWindow) << "[Email] sendCurrentResultEmail isAuto=" << (isAuto ? "true" : "false");
    if (isAuto && emailSending.loadAcquire() != 0) {
        // The record is taken now: the screen may show the next person by the time it goes.
        TestRecord record = givenRecord;
        if (record.userName.isEmpty()) {
            if (const ScreeningResult *result = screeningPage->result())
                record = result->record();
        }
        queuedAutoMails.append(record);
        beginJob();
        qCDebug(lcMainWindow) << "[Email] Auto-send queued behind the email being sent; waiting:"
                              << queuedAutoMails.size();
        return;
    }
    if (!emailSending.testAndSetOrdered(0, 1)) {
        qCDebug(lcMainWindow) << "[Email] Already sending, ignoring duplicate request";
        windowBox(tr("Info"), tr("Email is being sent, please wait"));
        return;
    }
    if (!config.videoExportEnabled) {
        emailSending.storeRelease(0);
        if (!isAuto)
            windowBox(tr("Info"), tr("Email sending feature is not enabled, please enable it in settings"));
        return;
    }
    const QString recipient = config.videoExportEmail.trimmed();
    if (recipient.isEmpty()) {
        emailSending.storeRelease(0);
        if (!isAuto)
            windowBox(tr("Info"), tr("Recipient email address is not set, please configure it in settings"));
        return;
    }
    if (!isValidEmail(recipient)) {
        emailSending.storeRelease(0);
        qCWarning(lcMainWindow) << "[Email] Invalid email format:" << recipient;
        if (!isAuto)
            windowBox(tr("Invalid Email"), tr("Please enter a valid email address in settings"));
        return;
    }
    TestRecord record;
    if (isAuto && !givenRecord.userName.isEmpty()) {
        qCDebug(lcMainWindow) << "[Email] Using pre-filled record for auto-send";
        record = givenRecord;
    } else {
        qCDebug(lcMainWindow) << "[Email] Constructing record from UI components";
        if (const ScreeningResult *result = screeningPage->result())
            record = result->record();
    }
    if (!record.screenshotPath.isEmpty())
        qCDebug(lcMainWindow) << "[Email] Screenshot path for PDF:" << record.screenshotPath;
    else
        qCDebug(lcMainWindow) << "[Email] Warning: No screenshot available, PDF will not have image";

    QPointer<UploadDlg> progress;
    if (!isAuto)
        progress = showMailProgress(this);
    qCDebug(lcMainWindow) << "[Email] Starting email send (PDF + Video)... Auto=" << isAuto;

    EmailSender *sender = EmailSender::instance();
    disconnect(sender, &EmailSender::sendFinished, this, nullptr);
    const QString person = QStringLiteral("%1 (%2)").arg(record.userName, record.testTime);
    connect(sender, &EmailSender::sendFinished, this,
            [this, progress, sender, isAuto, person](bool success, const QString &errorMsg) {
                disconnect(sender, &EmailSender::sendFinished, this, nullptr);
                onResultMailFinished(success, errorMsg, progress, isAuto, person);
            });
    if (isAuto)
        autoMailInFlight = record;
    beginJob();
    // The report is rendered on the mail thread: the GUI thread only hands the record over.
    sender->sendReportMail(record, recipient);
    qCDebug(lcMainWindow) << "[Email] PDF + Video email send request submitted to EmailSender";
}

void MainDialog::onResultMailFinished(bool success, const QString &errorMsg,
                                      const QPointer<UploadDlg> &progress, bool isAuto, const QString &person)
{
    emailSending.storeRelease(0);
    autoMailInFlight = TestRecord();
    closeMailProgress(progress);
    // The next waiting automatic mail starts before this outcome's box waits for the operator, and
    // before this job ends, so that the idle power-off stays held back between them.
    sendQueuedAutoMails();
    endJob();
    if (isAuto) {
        if (success) {
            qCDebug(lcMainWindow) << "[Email] Auto-send success";
            return;
        }
        // A mail that finally failed is told as any failed mail is.
        qCWarning(lcMainWindow) << "[Email] Auto-send failed:" << errorMsg;
    }
    // One box at a time: failures that come while one shows wait, and are told together.
    if (success)
        outcomeBoxes.tell(tr("Success"), tr("Test results have been sent to your email"));
    else
        outcomeBoxes.tell(tr("Failed"), tr("Email sending failed: %1").arg(errorMsg),
                          QStringLiteral("%1: %2").arg(person, errorMsg), tr("Emails not sent:\n%1"));
}

void MainDialog::onHistoryBatchEmailClicked()
{
    qCDebug(lcMainWindow) << "[Email] Batch mail button clicked on history page";
    // One batch at a time: its progress window and its outcome belong to it alone.
    if (batchEmailSending) {
        qCDebug(lcMainWindow) << "[Email] Batch mail already sending, ignoring request";
        windowBox(tr("Info"), tr("Email is being sent, please wait"));
        return;
    }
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
        windowBox(tr("Info"),
                  missing.isEmpty() ? tr("Please select records to send")
                                    : tr("No test records found for the following users:\n%1")
                                          .arg(missing.join(QLatin1Char('\n'))));
        return;
    }
    qCDebug(lcMainWindow) << "[Email] Aggregated" << records.size() << "records from" << seen.size()
                          << "users for batch email";
    if (!missing.isEmpty())
        qCDebug(lcMainWindow) << "[Email] Missing records for users:" << missing;

    QString address;
    {
        MailDlg dialog(this);
        const int answer = dialog.exec();
        if (answer != 1 || !dialog.sent) {
            qCDebug(lcMainWindow) << "[Email] User cancelled email input dialog";
            return;
        }
        address = dialog.email;
    }
    if (address.isEmpty()) {
        windowBox(tr("Error"), tr("Please enter recipient email address"));
        return;
    }
    // The typed address goes into the mail's envelope and header: nothing malformed is sent.
    if (!isValidEmail(address)) {
        qCWarning(lcMainWindow) << "[Email] Invalid email format:" << address;
        windowBox(tr("Invalid Email"), tr("Please enter a valid email address"));
        return;
    }

    const QPointer<UploadDlg> progress = showMailProgress(this);
    qCDebug(lcMainWindow) << "[Email] Showing upload dialog, starting batch email send...";
    EmailSender *sender = EmailSender::instance();
    disconnect(sender, &EmailSender::batchFinished, this, nullptr);
    connect(sender, &EmailSender::batchFinished, this,
            [this, progress, sender](int successCount, int failCount, const QStringList &failedNames) {
                disconnect(sender, &EmailSender::batchFinished, this, nullptr);
                batchEmailSending = false;
                endJob();
                closeMailProgress(progress);
                if (failCount != 0)
                    outcomeBoxes.tell(tr("Partial failure"),
                                      tr("Sent %1 records successfully, %2 failed\nFailed records: %3")
                                          .arg(successCount)
                                          .arg(failCount)
                                          .arg(failedNames.join(QStringLiteral(", "))));
                else
                    outcomeBoxes.tell(tr("Success"), tr("Successfully sent %1 records").arg(successCount));
            });
    batchEmailSending = true;
    beginJob();
    sender->sendBatchMails(records, address);
    qCDebug(lcMainWindow) << "[Email] Batch email send request submitted to EmailSender";
}
