// E-mail actions: the current result as a PDF report with its recording (from the result page's
// mail button, or automatically after a screening), and a batch of people's records from the
// history page. The mail service renders the report and does the sending on its own thread.
// Automatic mails wait in queuedAutoMails (from the result until their turn) and go one after
// another, in order, each with its own record; each waiting mail holds the idle power-off back, and
// those that never went are logged when the program ends. The outcomes' boxes show one at a time.
#include "maindialog.h"

#include "emailsender.h"
#include "futureresult.h"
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
#include <QFutureWatcher>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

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

// At most this many people are named in a box or a log line; the rest are counted.
constexpr int namedPeople = 20;

// The first few of a list, and the count of the rest: a box of any list fits.
QString namedFew(const QStringList &items, const QString &separator)
{
    QString text = items.mid(0, namedPeople).join(separator);
    if (items.size() > namedPeople)
        text += MainDialog::tr(" and %n more", nullptr, items.size() - namedPeople);
    return text;
}

// The people of a batch's records as its box names them: each once, in order.
QString batchPeople(const QStringList &names)
{
    QStringList people;
    QSet<QString> seen;
    for (const QString &name : names) {
        if (!seen.contains(name)) {
            seen.insert(name);
            people.append(name);
        }
    }
    return namedFew(people, QStringLiteral(", "));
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
    // The report is rendered on the mail thread: the GUI thread only hands the record over. An
    // automatic mail has nobody waiting for it behind a box.
    sender->sendReportMail(record, recipient, isAuto);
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
    if (success) {
        outcomeBoxes.tell(tr("Success"), tr("Test results have been sent to your email"));
        return;
    }
    // One box at a time: failures that come while one shows wait, and are told together, a line
    // for each person. An automatic mail fails after its retries, when the screen may show the
    // next person: its box names whose mail it was even when it is told alone.
    const QString line = QStringLiteral("%1: %2").arg(person, errorMsg);
    outcomeBoxes.tell(tr("Failed"),
                      isAuto ? tr("Email not sent:\n%1").arg(line)
                             : tr("Email sending failed: %1").arg(errorMsg),
                      line, tr("Emails not sent:\n%1"));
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
    // Taking the checked rows costs nothing; reading them is left to the pool, since all of a long
    // list may be checked.
    const HistoryPage::CheckedPeople checked = historyPage->checkedSelection();
    if (checked.checked.isEmpty()) {
        windowBox(tr("Info"), tr("Please select records to send"));
        return;
    }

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
    batchEmailSending = true;
    beginJob();
    // The people's records are gathered on the pool, in one pass over the history however many
    // people are checked; the program's end stops it.
    using Gathered = HistoryManager::PeopleRecords;
    auto *gathering = new QFutureWatcher<Gathered>(this);
    connect(gathering, &QFutureWatcherBase::finished, this, [this, gathering, progress, address] {
        const FutureResult<Gathered> result = takeFutureResult(gathering->future());
        gathering->deleteLater();
        const Gathered gathered = result.value;
        if (!result.ok || gathered.stopped || gathered.records.isEmpty()) {
            batchEmailSending = false;
            endJob();
            closeMailProgress(progress);
            if (!result.ok || gathered.stopped) {
                qCWarning(lcMainWindow) << "[Email] Batch mail not sent: its records were not gathered";
                return;
            }
            QStringList missing;
            for (const TestRecord &person : gathered.missing)
                missing.append(QStringLiteral("%1 (%2)").arg(person.userName, person.birthDate));
            // The box may run its own event loop, which the window may not outlive.
            const QPointer<MainDialog> self(this);
            windowBox(tr("Info"),
                      missing.isEmpty() ? tr("Please select records to send")
                                        : tr("No test records found for the following users:\n%1")
                                              .arg(namedFew(missing, QStringLiteral("\n"))));
            if (self && !missing.isEmpty())
                historyPage->peopleLeft();
            return;
        }
        qCDebug(lcMainWindow) << "[Email] Aggregated" << gathered.records.size() << "records from"
                              << gathered.people + gathered.missing.size() << "users for batch email";
        if (!gathered.missing.isEmpty()) {
            QStringList missing;
            for (const TestRecord &person : gathered.missing.mid(0, namedPeople))
                missing.append(QStringLiteral("%1 (%2)").arg(person.userName, person.birthDate));
            qCDebug(lcMainWindow) << "[Email] Missing records for users:" << missing;
            if (gathered.missing.size() > namedPeople)
                qCDebug(lcMainWindow) << "[Email] ... and" << gathered.missing.size() - namedPeople << "more";
            // Nobody who has left the history stays on the list, checked, for the next batch.
            historyPage->peopleLeft();
        }
        sendBatch(gathered.records, address, progress);
    });
    gathering->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [checked] {
        HistoryManager *store = HistoryManager::instance();
        const QList<TestRecord> people = checked.people([store] { return store->stopRequested(); });
        if (store->stopRequested())
            return HistoryManager::PeopleRecords { {}, {}, 0, true };
        return store->recordsOfPeople(people);
    }));
    qCDebug(lcMainWindow) << "[Email] Showing upload dialog, gathering the records of"
                          << checked.checked.size() << "people for the batch email...";
}

void MainDialog::sendBatch(const QList<TestRecord> &records, const QString &address,
                           const QPointer<UploadDlg> &progress)
{
    EmailSender *sender = EmailSender::instance();
    disconnect(sender, &EmailSender::batchFinished, this, nullptr);
    connect(sender, &EmailSender::batchFinished, this,
            [this, progress, sender](int successCount, int failCount, const QStringList &failedNames,
                                     const QStringList &unconfirmedNames, const QString &errorMsg) {
                disconnect(sender, &EmailSender::batchFinished, this, nullptr);
                batchEmailSending = false;
                endJob();
                closeMailProgress(progress);
                // A failure tells why, in the server's own words when it refused the mail.
                if (failCount != 0)
                    outcomeBoxes.tell(tr("Partial failure"),
                                      tr("Sent %1 records successfully, %2 failed\nFailed records: %3\n%4")
                                          .arg(successCount)
                                          .arg(failCount)
                                          .arg(batchPeople(failedNames), errorMsg));
                else if (!unconfirmedNames.isEmpty())
                    // Sending again could give the server a second copy: the operator is told to look first.
                    outcomeBoxes.tell(
                        tr("Not confirmed"),
                        tr("The mail server did not confirm the mail of %1 records; it may still "
                           "arrive. Check the mailbox before sending them again.\nRecords: %2")
                            .arg(unconfirmedNames.size())
                            .arg(batchPeople(unconfirmedNames)));
                else
                    outcomeBoxes.tell(tr("Success"), tr("Successfully sent %1 records").arg(successCount));
            });
    sender->sendBatchMails(records, address);
    qCDebug(lcMainWindow) << "[Email] Batch email send request submitted to EmailSender";
}
