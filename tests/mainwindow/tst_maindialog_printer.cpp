// The printer page and the printing actions of the main window, with the bluetoothctl and rfcomm
// stand-ins (the printer "POS-58" on a pseudo-terminal): the link warmer's pages, the type switch,
// a user scan with its device list and bind, the machine-ID QR code, the test page's scan guard and
// a receipt printed from the result page, read byte-exact where the printer receives it.
#include "bluetoothprinterservice.h"
#include "btlinkwarmer.h"
#include "btlistdlg.h"
#include "btprintermanager.h"
#include "clock.h"
#include "cloudprinterpeer.h"
#include "fakeclock.h"
#include "heldhttppeer.h"
#include "logcapture.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"
#include "printjobpool.h"
#include "programrunner.h"
#include "scopedenv.h"
#include "screeningserver.h"
#include "uploaddlg.h"

#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QTableWidget>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>
#include <memory>

namespace {

const QString pos58 = QStringLiteral("66:22:5A:10:0E:58");

// Builds a small passing result for tests where the printed content hardly matters.
// cloudResultPrint only checks that the name "Ana" reaches the paper.
ScreeningResult someResult()
{
    ScreeningResult result;
    result.person = { QStringLiteral("Ana"), true, QStringLiteral("2017-04-09") };
    result.pass = true;
    result.rightSphere = QStringLiteral("+0.25");
    result.leftSphere = QStringLiteral("-0.25");
    result.ipd = QStringLiteral("55");
    // Stamped by platform::Clock, so under a FakeClock the result carries the fake time.
    result.time = platform::Clock::now();
    return result;
}

// Commands the bluetoothctl stand-in has received so far.
int scanStarts(const TempDeviceRoot &root)
{
    return root.calls(QStringLiteral("bluetoothctl")).count(QStringLiteral("< scan on"));
}

// Returns an answerer action that copies a message box's title and message labels into the given
// strings and then dismisses the box. Both pointers must outlive the ModalAnswerer that runs the
// action.
ModalAnswerer::Action readBox(QString *title, QString *message)
{
    return [title, message](QWidget *dialog) {
        *title = dialog->findChild<QLabel *>(QStringLiteral("labelTitle"))->text();
        *message = dialog->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
        // Pressing the middle button closes the modal box, so the code that opened it can return
        // and the test can go on.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")), Qt::LeftButton);
    };
}

QByteArray receiptBytes()
{
    // 32 dashes close each eye's block, so two rules stand back to back between the OD and OS
    // blocks.
    const QByteArray rule(32, '-');
    const QList<QByteArray> lines { "        Eye Test Result",
                                    "Name: Ana Lima",
                                    "Sex: Female",
                                    "Birthday: 2017-04-09",
                                    "ID: 02:0C:43:5A:7E:19",
                                    "Test Time: 2024-03-05 14:07",
                                    "",
                                    "REF.DATA",
                                    "VD: 12.00",
                                    rule,
                                    "<OD>",
                                    "SPH        CYL       AXIS",
                                    "+0.75       -0.50       90",
                                    rule,
                                    rule,
                                    "<OS>",
                                    "SPH        CYL       AXIS",
                                    "-1.25       --       --",
                                    rule,
                                    "",
                                    "PD: 54",
                                    "Screening result: Refer",
                                    "",
                                    "Note: ",
                                    "",
                                    "           2024-03-05 14:07:09",
                                    "",
                                    "",
                                    "" };
    // The length is given because the literal holds zero bytes; without it, the QByteArray(const
    // char *) constructor would stop at the first one.
    QByteArray out("\x1B\x40\x1B\x74\x00\x1B\x61\x00\x1B\x45\x00", 11);
    for (const QByteArray &line : lines)
        out += line + '\n';
    // Same reason as the header: an explicit length keeps the embedded zero byte.
    return out + QByteArray("\x1B\x64\x04\x1D\x56\x00", 6);
}

// "title|text" of a message box.
QString titleAndText(MsgDialog *box)
{
    // Joining title and text with '|' lets one comparison check both labels.
    return box->findChild<QLabel *>(QStringLiteral("labelTitle"))->text() + QLatin1Char('|')
        + box->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
}

// Whether a job's progress box shows.
bool boxShown(MainDialog *w)
{
    // uploadDlg can be null before any job has made a box, so both the pointer and its visibility
    // are checked.
    UploadDlg *box = MainDialogTestAccess::uploadDlg(w);
    return box && box->isVisible();
}

// Presses the left button ("Confirm") of the question that a touch on the job's box brings up.
void confirmCancel(MainDialog *w)
{
    // Armed before the touch because the question opens inside uploadDlgCancelRequested.
    // answered() is checked at once, with no wait, so the question must have come and gone during
    // that call.
    ModalAnswerer confirm(ModalAnswerer::clickButton(QStringLiteral("buttonLeft1")));
    MainDialogTestAccess::uploadDlgCancelRequested(w);
    QVERIFY(confirm.answered());
}

} // namespace

class TestMainDialogPrinter : public QObject
{
    Q_OBJECT
private slots:
    void warmerFollowsThePrintingPages_data();
    void warmerFollowsThePrintingPages();
    void typeSwitch();
    void userScanListsAndBinds();
    void machineIdQrCodeIsTheWifiMac();
    void testPageWaitsForTheScanToSettle();
    void receiptFromTheResultPage();
    void resultPrintWithoutResult();
    void userScanFindsNothing();
    void failedBindShowsItsBoxAndScansAgain();
    void keypadBindWhileBinding();
    void cancelledPrintShowsNoBox();
    void cancelledCloudPrintsLateReplyEndsOnlyItsOwnJob_data();
    void cancelledCloudPrintsLateReplyEndsOnlyItsOwnJob();
    void cancelledBluetoothPrintsOutcomeIsItsOwn();
    void printQuestionStandsAlone();
    void cloudResultPrint_data();
    void cloudResultPrint();
};

// Rows cover which combinations of printer type and page turn the link warmer on. Only BT on
// MachineID or Result expects it on.
void TestMainDialogPrinter::warmerFollowsThePrintingPages_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("warm");
    QTest::newRow("BT, machine ID") << "BT" << int(PageID::MachineID) << true;
    QTest::newRow("BT, result") << "BT" << int(PageID::Result) << true;
    QTest::newRow("BT, history") << "BT" << int(PageID::History) << false;
    QTest::newRow("BT, info input") << "BT" << int(PageID::InfoInput) << false;
    QTest::newRow("WiFi, machine ID") << "WiFi" << int(PageID::MachineID) << false;
    QTest::newRow("None, result") << "None" << int(PageID::Result) << false;
}

void TestMainDialogPrinter::warmerFollowsThePrintingPages()
{
    QFETCH(QString, type);
    QFETCH(int, page);
    QFETCH(bool, warm);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.setConfig(QStringLiteral("printer/type"), type);
    MainDialog *w = f.create();
    // The settings file never reads "None" back; the type can only be None in memory.
    if (type == QLatin1String("None"))
        MainDialogTestAccess::config(w).printerType = PrinterNone;
    // The warmer exists whatever the printer type. The rows differ only in whether it gets
    // enabled.
    BtLinkWarmer *warmer = MainDialogTestAccess::btLinkWarmer(w);
    QVERIFY(warmer);
    // Off right after creation, before any navigation to a printing page.
    QVERIFY(!warmer->isEnabled());
    // Going through MachineID first means that each row's target is reached from a printing page.
    // For the History and InfoInput rows this checks that leaving MachineID switches the warmer
    // off again.
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::MachineID);
    MainDialogTestAccess::navigator(w)->navigateTo(static_cast<PageID>(page));
    QCOMPARE(warmer->isEnabled(), warm);
    // Leaving for a page without printing releases the link.
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::History);
    QVERIFY(!warmer->isEnabled());
}

// The prompt button cycles the printer type and saves each choice: from None, one press gives
// WiFi, the next gives BT.
void TestMainDialogPrinter::typeSwitch()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.setConfig(QStringLiteral("printer/type"), QStringLiteral("None"));
    f.setConfig(QStringLiteral("printer/wifi_id"), QStringLiteral("PRN123456"));
    MainDialog *w = f.create();
    Ui::MainDialog *ui = f.ui();
    // Set again in memory after creation, because only the in-memory config can hold None.
    MainDialogTestAccess::config(w).printerType = PrinterNone;
    QVERIFY(MainDialogTestAccess::preparePage(w, PageID::MachineID));
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::MachineID);
    // With type None the page still shows the Bluetooth layout: the "BT Printer" label, the ID
    // placeholder and the scan button.
    QCOMPARE(ui->buttonPrintPrompt->text(), QStringLiteral("BT Printer"));
    QCOMPARE(ui->editPrinterID->text(), QStringLiteral("Select or enter ID"));
    QVERIFY(ui->buttonScanPrinter->isVisible());

    // None to WiFi: the edit shows the stored wifi_id, and both Bluetooth-only buttons hide.
    QTest::mouseClick(ui->buttonPrintPrompt, Qt::LeftButton);
    QCOMPARE(f.savedConfig(QStringLiteral("printer/type")).toString(), QStringLiteral("WiFi"));
    QCOMPARE(ui->buttonPrintPrompt->text(), QStringLiteral("WiFi Printer"));
    QCOMPARE(ui->editPrinterID->text(), QStringLiteral("PRN123456"));
    QVERIFY(!ui->buttonScanPrinter->isVisible());
    QVERIFY(!ui->buttonPrinterSelect->isVisible());

    // WiFi to BT while on MachineID, a printing page, so the warmer is enabled at once.
    QTest::mouseClick(ui->buttonPrintPrompt, Qt::LeftButton);
    QCOMPARE(f.savedConfig(QStringLiteral("printer/type")).toString(), QStringLiteral("BT"));
    QVERIFY(MainDialogTestAccess::btLinkWarmer(w)->isEnabled());
}

void TestMainDialogPrinter::userScanListsAndBinds()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    // The scan program ends right after its report: no scan time to wait for.
    QVERIFY(f.deviceRoot().write(QStringLiteral("/bt/scan"), "early\n"));
    MainDialog *w = f.create();
    Ui::MainDialog *ui = f.ui();
    BluetoothPrinterService *service = MainDialogTestAccess::btPrinterService(w);
    // Waits out the start-up scan, so the button press below is not made while that scan is still
    // running.
    QTRY_VERIFY_WITH_TIMEOUT(!service->isScanning(), 20000);
    // The stand-in rfcomm ends by itself; a busy machine must not see it killed.
    BtPrinterManager::Timing timing;
    timing.rfcommKillMs = 30000;
    service->manager()->setTiming(timing);
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::MachineID);

    QPoint listAt;
    QString listed;
    // Stands in for the operator: it records where the list dialog sits and its first cell, then
    // picks row 0 and closes with result 1.
    ModalAnswerer list([&](QWidget *dialog) {
        auto *dlg = qobject_cast<BtListDlg *>(dialog);
        listAt = dialog->pos();
        listed = dialog->findChild<QTableWidget *>()->item(0, 0)->text();
        dlg->selectedRow = 0;
        dlg->done(1);
    });
    QTest::mouseClick(ui->buttonScanPrinter, Qt::LeftButton);
    // The warmer pauses as soon as the user scan starts, before the list shows.
    QVERIFY(MainDialogTestAccess::btLinkWarmer(w)->isPaused());
    QTRY_VERIFY_WITH_TIMEOUT(list.answered(), 20000);
    // The list dialog is placed at this fixed position on the window.
    QCOMPARE(listAt, QPoint(272, 270));
    QCOMPARE(listed, QStringLiteral("POS-58"));
    QCOMPARE(ui->labelPrinterIDDesp->text(), QStringLiteral("Found 1 printer"));
    // Choosing a row saves its address as printer/bt_id before the bind has finished.
    QCOMPARE(f.savedConfig(QStringLiteral("printer/bt_id")).toString(), pos58);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(f.deviceRoot().path(QStringLiteral("/dev/rfcomm0"))).isSymLink(),
                             20000);
    QCOMPARE(ui->editPrinterID->text(), pos58);
    // The warmer resumes only after the scan and bind are over.
    QTRY_VERIFY_WITH_TIMEOUT(!MainDialogTestAccess::btLinkWarmer(w)->isPaused(), 20000);
    QVERIFY(ui->buttonScanPrinter->isEnabled());
    QVERIFY(ui->buttonPrinterSelect->isVisible());
    // The service's own bind flag must also clear before the test ends.
    QTRY_VERIFY_WITH_TIMEOUT(!service->isBindInProgress(), 20000);
}

// Grabs the QR label as shown, pads it with white, decodes it with zbarimg and expects the
// machine's Wi-Fi MAC. zbarimg must be on PATH, otherwise waitForFinished fails.
void TestMainDialogPrinter::machineIdQrCodeIsTheWifiMac()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    QVERIFY(MainDialogTestAccess::preparePage(w, PageID::MachineID));
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::MachineID);
    const QPixmap code = f.ui()->labelMachineIDBarcode->grab();
    QVERIFY(!code.isNull());
    // The label draws the symbol edge to edge; a scanner needs a quiet zone around it.
    QImage page(code.size() + QSize(80, 80), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.drawPixmap(40, 40, code);
    }
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("code.png"));
    QVERIFY(page.save(png));
    QProcess zbar;
    // --raw prints only the decoded data and -q suppresses the summary, so the trimmed output is
    // the code's text alone.
    zbar.start(QStringLiteral("zbarimg"), { QStringLiteral("--raw"), QStringLiteral("-q"), png });
    QVERIFY(zbar.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), QStringLiteral("02:0C:43:5A:7E:19"));
}

// The test page is refused while the last Bluetooth scan ended 2000 ms ago and accepted once it
// ended 3000 ms ago. The guard's limit therefore lies in that range, measured on the fake clock.
void TestMainDialogPrinter::testPageWaitsForTheScanToSettle()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    QVERIFY(f.deviceRoot().write(QStringLiteral("/bt/scan"), "early\n"));
    f.setConfig(QStringLiteral("printer/bt_id"), pos58);
    // Fixes the time shown in the test page's last line.
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC));
    MainDialog *w = f.create();
    // Bound with the start-up scan; wait for the bind and its connection test to end.
    BluetoothPrinterService *service = MainDialogTestAccess::btPrinterService(w);
    // msSinceBindEnded stays negative until the start-up bind and its connection test have ended.
    QTRY_VERIFY_WITH_TIMEOUT(service->msSinceBindEnded() >= 0, 30000);
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::MachineID);

    // Moves the recorded scan end 2000 ms before the fake now, which the guard treats as too
    // recent.
    MainDialogTestAccess::lastBtScanFinishedMs(w) = clock.now().toMSecsSinceEpoch() - 2000;
    QString title;
    QString text;
    {
        ModalAnswerer box(readBox(&title, &text));
        QTest::mouseClick(f.ui()->buttonPrintTestpage, Qt::LeftButton);
        QVERIFY(box.answered());
    }
    QCOMPARE(text, QStringLiteral("Scanning, please wait"));
    // A refused test page starts no job.
    QCOMPARE(w->runningJobs(), 0);

    MainDialogTestAccess::lastBtScanFinishedMs(w) = clock.now().toMSecsSinceEpoch() - 3000;
    // Only bytes written after this point belong to the test page; the earlier output comes from
    // the start-up bind's connection test.
    const int before = f.deviceRoot().read(QStringLiteral("/calls/rfcomm0.out")).size();
    QTest::mouseClick(f.ui()->buttonPrintTestpage, Qt::LeftButton);
    QCOMPARE(w->runningJobs(), 1);
    const QPointer<UploadDlg> progress = MainDialogTestAccess::uploadDlg(w);
    QVERIFY(progress && progress->isVisible());
    // The test page's box has type 4, unlike the result print's 5 in receiptFromTheResultPage.
    QCOMPARE(progress->type, 4);
    QTRY_COMPARE_WITH_TIMEOUT(w->runningJobs(), 0, 30000);
    // The QPointer is null if the box was deleted, so the check accepts either a deleted box or a
    // hidden one.
    QVERIFY(!progress || !progress->isVisible());
    const QByteArray page = f.deviceRoot().read(QStringLiteral("/calls/rfcomm0.out")).mid(before);
    QVERIFY(page.contains("Bluetooth Test Page...\n"));
    QVERIFY(page.contains("           2024-03-05 14:07:09\n"));
}

void TestMainDialogPrinter::receiptFromTheResultPage()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    // The file holds None; BT and the address are set in memory only after rfcomm has bound the
    // printer below.
    f.setConfig(QStringLiteral("printer/type"), QStringLiteral("None"));
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC));
    MainDialog *w = f.create();
    Ui::MainDialog *ui = f.ui();
    // The printer bound as the bind step leaves it.
    QVERIFY(platform::ProgramRunner::run(
                QStringLiteral("rfcomm"),
                { QStringLiteral("bind"), QStringLiteral("0"), pos58, QStringLiteral("1") })
                .succeeded());
    MainDialogTestAccess::config(w).printerType = PrinterBT;
    MainDialogTestAccess::config(w).btId = pos58;

    // The receipt is the result's: its person (the name trimmed) and the time it was screened.
    ScreeningResult result;
    // The padded name must come out trimmed as "Name: Ana Lima", and the false flag prints as
    // "Sex: Female".
    result.person = { QStringLiteral("  Ana Lima "), false, QStringLiteral("2017-04-09") };
    result.pass = false;
    result.rightSphere = QStringLiteral("+0.75");
    result.rightCylinder = QStringLiteral("-0.50");
    result.rightAxis = QStringLiteral("90");
    result.leftSphere = QStringLiteral("-1.25");
    result.ipd = QStringLiteral("54");
    // Fake-clock time, which gives both "Test Time: 2024-03-05 14:07" and the receipt's closing
    // timestamp.
    result.time = platform::Clock::now();
    MainDialogTestAccess::screeningPage(w)->showResult(result);
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Result);

    // Captures the log from before the press, so the finish line logged by the job is caught.
    LogCapture log;
    QTest::mouseClick(ui->buttonPrintResult, Qt::LeftButton);
    QCOMPARE(w->runningJobs(), 1);
    QCOMPARE(MainDialogTestAccess::uploadDlg(w)->type, 5);
    QTRY_COMPARE_WITH_TIMEOUT(w->runningJobs(), 0, 30000);
    QVERIFY(log.contains(QStringLiteral("[Bluetooth] Print finished: Print completed")));
    // The whole output file must equal the receipt, so nothing else may be written to rfcomm0. The
    // retry allows the bytes to land after the job count has dropped.
    QTRY_COMPARE_WITH_TIMEOUT(f.deviceRoot().read(QStringLiteral("/calls/rfcomm0.out")), receiptBytes(),
                              10000);
}

// No showResult call, so the print is refused with a box and no job starts.
void TestMainDialogPrinter::resultPrintWithoutResult()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.setConfig(QStringLiteral("printer/type"), QStringLiteral("None"));
    MainDialog *w = f.create();
    MainDialogTestAccess::config(w).printerType = PrinterBT;
    MainDialogTestAccess::config(w).btId = pos58;
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Result);
    QString title;
    QString text;
    ModalAnswerer box(readBox(&title, &text));
    QTest::mouseClick(f.ui()->buttonPrintResult, Qt::LeftButton);
    QVERIFY(box.answered());
    QCOMPARE(text, QStringLiteral("No screening result available for printing"));
    QCOMPARE(w->runningJobs(), 0);
}

void TestMainDialogPrinter::userScanFindsNothing()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    QVERIFY(f.deviceRoot().write(QStringLiteral("/bt/scan"), "early\n"));
    QVERIFY(f.deviceRoot().write(QStringLiteral("/bt/devices"), "4C:87:5D:21:9A:03 -71 Headset\n"));
    MainDialog *w = f.create();
    QTRY_VERIFY_WITH_TIMEOUT(!MainDialogTestAccess::btPrinterService(w)->isScanning(), 20000);
    QVERIFY(MainDialogTestAccess::preparePage(w, PageID::MachineID));
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::MachineID);
    Ui::MainDialog *ui = f.ui();
    QTest::mouseClick(ui->buttonScanPrinter, Qt::LeftButton);
    // While scanning, the button shows "Searching…" (one ellipsis character) and cannot be pressed
    // again.
    QCOMPARE(ui->buttonScanPrinter->text(), QStringLiteral("Searching…"));
    QVERIFY(!ui->buttonScanPrinter->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(ui->labelPrinterIDDesp->text(),
                              QStringLiteral("No printer found. Power it on and keep it nearby."), 20000);
    // The "not found" text is drawn in red.
    QVERIFY(ui->labelPrinterIDDesp->styleSheet().contains(QLatin1String("rgb(229, 57, 53)")));
    QVERIFY(!ui->buttonPrinterSelect->isVisible());
    QVERIFY(ui->buttonScanPrinter->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!MainDialogTestAccess::btLinkWarmer(w)->isPaused(), 20000);
}

void TestMainDialogPrinter::failedBindShowsItsBoxAndScansAgain()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    QVERIFY(f.deviceRoot().write(QStringLiteral("/bt/scan"), "early\n"));
    QVERIFY(f.deviceRoot().write(QStringLiteral("/bt/pair"), "fail\n"));
    f.setConfig(QStringLiteral("printer/bt_id"), pos58);
    QString title;
    QString text;
    // Start-up: a scan, then the stored printer is bound, which fails.
    ModalAnswerer box(readBox(&title, &text), 20000);
    MainDialog *w = f.create();
    QTRY_VERIFY_WITH_TIMEOUT(box.answered(), 20000);
    QCOMPARE(title, QStringLiteral("Error"));
    QCOMPARE(text, QStringLiteral("Pairing failed"));
    // Two scans: the one at start-up and the one started after the failed bind.
    QTRY_COMPARE_WITH_TIMEOUT(scanStarts(f.deviceRoot()), 2, 20000);
    QVERIFY(!MainDialogTestAccess::btPrinterService(w)->isBindInProgress());
    // A failed bind does not clear the saved bt_id.
    QCOMPARE(f.savedConfig(QStringLiteral("printer/bt_id")).toString(), pos58);
}

void TestMainDialogPrinter::keypadBindWhileBinding()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    QVERIFY(f.deviceRoot().write(QStringLiteral("/bt/pair"), "hang\n"));
    f.setConfig(QStringLiteral("printer/type"), QStringLiteral("WiFi"));
    MainDialog *w = f.create();
    MainDialogTestAccess::config(w).printerType = PrinterBT;
    BluetoothPrinterService *service = MainDialogTestAccess::btPrinterService(w);
    // Starts the bind directly, so it is running before the page opens.
    service->bindDevice(pos58, 1);
    QVERIFY(service->isBindInProgress());
    QVERIFY(MainDialogTestAccess::preparePage(w, PageID::MachineID));
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::MachineID);
    Ui::MainDialog *ui = f.ui();

    // Builds an action that stands in for the keypad: it puts the ID in the edit and accepts the
    // keypad dialog.
    const auto typeOnKeypad = [ui](const QString &id) {
        return [ui, id](QWidget *keypad) {
            ui->editPrinterID->setText(id);
            qobject_cast<QDialog *>(keypad)->accept();
        };
    };
    // The same address: nothing happens, no box.
    {
        LogCapture log;
        std::unique_ptr<ModalAnswerer> box;
        // The box answerer is made inside the keypad action, so it watches only from the keypad
        // onward, for 300 ms.
        ModalAnswerer keypad([&](QWidget *k) {
            box = std::make_unique<ModalAnswerer>(ModalAnswerer::accept(), 300);
            // The bound address in lower case. It is treated as the same device, so no block is
            // logged and no box shows.
            typeOnKeypad(QStringLiteral("66:22:5a:10:0e:58"))(k);
        });
        QTest::mouseClick(ui->editPrinterID, Qt::LeftButton);
        QVERIFY(keypad.answered());
        // box is non-null here because the keypad action ran.
        QVERIFY(!box->answered());
        QVERIFY(!log.contains(QStringLiteral("Blocking bind")));
    }
    // Another address: "Binding in progress", the running bind goes on.
    QString title;
    QString text;
    LogCapture log;
    std::unique_ptr<ModalAnswerer> box;
    ModalAnswerer keypad([&](QWidget *k) {
        // Reads the box that the keypad's accept brings up.
        box = std::make_unique<ModalAnswerer>(readBox(&title, &text));
        typeOnKeypad(QStringLiteral("AA:BB:CC:DD:EE:FF"))(k);
    });
    QTest::mouseClick(ui->editPrinterID, Qt::LeftButton);
    QVERIFY(keypad.answered());
    QVERIFY(box->answered());
    QCOMPARE(title, QStringLiteral("Info"));
    QCOMPARE(text, QStringLiteral("Binding in progress, please wait"));
    QVERIFY(log.contains(
        QStringLiteral("[Bluetooth] Blocking bind from keypad - operation in progress for other device")));
    // The typed ID is saved even though its bind is refused, while the running bind keeps its own
    // address.
    QCOMPARE(f.savedConfig(QStringLiteral("printer/bt_id")).toString(), QStringLiteral("AA:BB:CC:DD:EE:FF"));
    QVERIFY(service->isBindInProgress());
    QCOMPARE(service->lastBindMac(), pos58);
}

void TestMainDialogPrinter::cancelledPrintShowsNoBox()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.setConfig(QStringLiteral("printer/type"), QStringLiteral("WiFi"));
    MainDialog *w = f.create();
    // No binding: the job fails after its attempts; the operator has cancelled before that.
    MainDialogTestAccess::config(w).printerType = PrinterBT;
    MainDialogTestAccess::config(w).btId = pos58;
    MainDialogTestAccess::screeningPage(w)->showResult(someResult());
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Result);
    LogCapture log;
    QTest::mouseClick(f.ui()->buttonPrintResult, Qt::LeftButton);
    const QPointer<UploadDlg> progress = MainDialogTestAccess::uploadDlg(w);
    QVERIFY(progress && progress->isVisible());
    // Presses whichever of the two left buttons is visible on the question, for "Confirm".
    ModalAnswerer confirm([](QWidget *dialog) {
        for (const char *name : { "buttonLeft", "buttonLeft1" }) {
            auto *b = dialog->findChild<QPushButton *>(QLatin1String(name));
            if (b && b->isVisible()) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        }
    });
    // A touch on the progress box brings up the cancel question.
    QTest::mouseClick(progress, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(confirm.answered(), 30000);
    // Confirming hides the progress box, while the job keeps running.
    QVERIFY(!progress->isVisible());
    // Watches for any dialog after the cancel; a cancelled job's failure must show none.
    ModalAnswerer noBox(ModalAnswerer::accept(), 300);
    QTRY_COMPARE_WITH_TIMEOUT(w->runningJobs(), 0, 30000);
    QVERIFY(log.contains(QStringLiteral(
        "[Bluetooth] Print finished after user cancel, result suppressed: Printer not connected")));
    QTRY_VERIFY(!noBox.answered());
}

// upload makes the second job a video upload instead of a print; nextRepliesFirst has the second
// print answered before the cancelled one.
void TestMainDialogPrinter::cancelledCloudPrintsLateReplyEndsOnlyItsOwnJob_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<bool>("nextRepliesFirst");
    QTest::newRow("then a second print, which is answered first") << false << true;
    QTest::newRow("then a second print, whose box shows at the late reply") << false << false;
    QTest::newRow("then an upload") << true << false;
}

// "Confirm" on a cloud print's question closes its box, but its request stays in flight. Its reply
// (a refusal), coming after the next job has started, ends its own job alone, whether the next
// job's box still shows or that job has had its own reply: it shows nothing, closes no other job's
// box, and every job's reply is handled, so that the idle power-off is held back no longer than the
// jobs run.
void TestMainDialogPrinter::cancelledCloudPrintsLateReplyEndsOnlyItsOwnJob()
{
    QFETCH(bool, upload);
    QFETCH(bool, nextRepliesFirst);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    // Requests reaching these peers wait until the test calls answer() with a request's index, so
    // the test sets the order of replies.
    HeldHttpPeer printer;
    QVERIFY(printer.isListening());
    HeldHttpPeer server;
    QVERIFY(server.isListening());
    // Holds the deployment variable for the test's span. The deployment file points screening at
    // the server peer, and the cloud printer settings are added to the same file.
    const ScopedEnv deployment("OCULANE_DEPLOYMENT");
    writeScreeningDeployment(f.workDir(), server.serverPort());
    {
        QSettings d(f.workDir() + QStringLiteral("/deployment.ini"), QSettings::IniFormat);
        d.setValue(QStringLiteral("cloud_printer/url"), printer.url());
        d.setValue(QStringLiteral("cloud_printer/api_key"), QStringLiteral("KEY"));
        d.setValue(QStringLiteral("cloud_printer/member_code"), QStringLiteral("0123456789abcdef"));
    }
    f.setConfig(QStringLiteral("printer/type"), QStringLiteral("WiFi"));
    f.setConfig(QStringLiteral("printer/wifi_id"), QStringLiteral("PRN123456"));
    if (upload)
        connectWifiStandIn(f.deviceRoot());
    MainDialog *w = f.create();
    ScreeningPage *screening = MainDialogTestAccess::screeningPage(w);
    screening->showResult(someResult());
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Result);
    LogCapture log;

    QTest::mouseClick(f.ui()->buttonPrintResult, Qt::LeftButton);
    // Waits until the first request has reached the peer, so the cancel applies to a request
    // already in flight.
    QTRY_COMPARE_WITH_TIMEOUT(printer.requests(), 1, 30000);
    confirmCancel(w);
    QVERIFY(!boxShown(w));
    // Its request is still in flight.
    QCOMPARE(w->runningJobs(), 1);

    QPointer<UploadDlg> next;
    QTemporaryDir videos;
    if (!upload) {
        QTest::mouseClick(f.ui()->buttonPrintResult, Qt::LeftButton);
        next = MainDialogTestAccess::uploadDlg(w);
        QVERIFY(next && next->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(printer.requests(), 2, 30000);
        QCOMPARE(w->runningJobs(), 2);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::wifiManager(w).isConnected(), 30000);
        MainDialogTestAccess::navigator(w)->navigateTo(PageID::Camera);
        // A 100 KiB recording finishing on the Camera page starts the upload job and its box.
        screening->onRecordingFinished(makeFile(videos, QStringLiteral("r.avi"), 100 * 1024));
        next = MainDialogTestAccess::uploadDlg(w);
        QVERIFY(next && next->isVisible());
        QCOMPARE(next->type, int(UploadDlg::VisionScreeningUpload));
        QVERIFY(VisionScreeningUploader::instance()->isUploading());
        QCOMPARE(w->runningJobs(), 2);
    }

    // The second print's own reply (before or after the late one) ends it with its own outcome:
    // its box goes and "Print successful" is told.
    const auto secondPrintsReply = [&] {
        QString title;
        QString text;
        ModalAnswerer box(readBox(&title, &text), 30000);
        // Index 1 is the second print's request. Answering it with the default reply means
        // success.
        printer.answer(1);
        QTRY_VERIFY_WITH_TIMEOUT(box.answered(), 30000);
        QCOMPARE(title + QLatin1Char('|') + text, QStringLiteral("Success|Print successful"));
        QVERIFY(!next || !next->isOpen());
    };
    if (nextRepliesFirst) {
        secondPrintsReply();
        // A failed QCOMPARE inside the lambda only leaves the lambda, so the test returns here
        // itself.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(w->runningJobs(), 1);
    }

    // The cancelled print's reply.
    {
        // Counts only message boxes, so the next job's progress box does not trip the answerer.
        ModalAnswerer noBox(ModalAnswerer::accept(), 30000,
                            [](QWidget *dialog) { return qobject_cast<MsgDialog *>(dialog) != nullptr; });
        // Index 0 is the cancelled print's request, answered with a refusal.
        printer.answer(0, R"({"code": 7, "message": "Printer offline"})");
        // One job stays if the second job has not had its reply yet.
        QTRY_COMPARE_WITH_TIMEOUT(w->runningJobs(), nextRepliesFirst ? 0 : 1, 30000);
        QVERIFY(log.contains(
            QStringLiteral("[WiFi] Print finished after user cancel, result suppressed: Printer offline")));
        QVERIFY(!noBox.answered());
    }
    if (nextRepliesFirst)
        return;
    // The next job's box is still up, and the window still waits behind it.
    QVERIFY(next && next->isVisible());
    // The late reply neither closed the next box nor put any other modal over it.
    QCOMPARE(QApplication::activeModalWidget(), next.data());
    if (!upload) {
        secondPrintsReply();
        if (QTest::currentTestFailed())
            return;
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(server.requests(), 1, 30000);
        // The server's reply to the upload ends that job and brings the window back to the Result
        // page.
        server.answer(0, "Pass,0.25,0.50,-0.25,-0.25,62,90,180");
        QTRY_COMPARE_WITH_TIMEOUT(w->currentPage(), PageID::Result, 30000);
        QVERIFY(!next || !next->isOpen());
    }
    QCOMPARE(w->runningJobs(), 0);
}

// Bluetooth prints run one at a time, in order: each outcome is its own print's. A print cancelled
// while it waits its turn says nothing when it fails, and the print after it keeps its box until
// its own outcome, which it tells.
void TestMainDialogPrinter::cancelledBluetoothPrintsOutcomeIsItsOwn()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.setConfig(QStringLiteral("printer/type"), QStringLiteral("WiFi"));
    MainDialog *w = f.create();
    // The jobs wait on the pool until the test lets them go; then each fails (nothing bound).
    const auto jobsMayRun = std::make_shared<QSemaphore>();
    QtConcurrent::run(printJobPool(), [jobsMayRun] { jobsMayRun->acquire(); });
    // Releases on every exit, including a failed QVERIFY's early return, so the pool thread is
    // never left blocked.
    struct Release
    {
        std::shared_ptr<QSemaphore> semaphore;
        ~Release() { semaphore->release(); }
    } release { jobsMayRun };
    MainDialogTestAccess::config(w).printerType = PrinterBT;
    MainDialogTestAccess::config(w).btId = pos58;
    MainDialogTestAccess::screeningPage(w)->showResult(someResult());
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Result);
    LogCapture log;

    QTest::mouseClick(f.ui()->buttonPrintResult, Qt::LeftButton);
    // The first print is cancelled while it still waits its turn.
    confirmCancel(w);
    QTest::mouseClick(f.ui()->buttonPrintResult, Qt::LeftButton);
    const QPointer<UploadDlg> second = MainDialogTestAccess::uploadDlg(w);
    QVERIFY(second && second->isVisible());
    QCOMPARE(w->runningJobs(), 2);

    // Records "title|text" for each message box that shows from here on.
    BoxCollector boxes(titleAndText);
    jobsMayRun->release();
    QTRY_COMPARE_WITH_TIMEOUT(w->runningJobs(), 0, 30000);
    // Exactly one box shows: the second print's failure. The cancelled print's failure is only
    // logged, once.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, 30000);
    QCOMPARE(boxes.texts, QStringList { QStringLiteral("Error|Printer not connected") });
    QCOMPARE(log.count(QStringLiteral(
                 "[Bluetooth] Print finished after user cancel, result suppressed: Printer not connected")),
             1);
    QVERIFY(!second || !second->isOpen());
}

// The print's cancel question stands alone: the progress box is hidden under it and comes back
// after "Continue"; a print that ends while the question shows closes the question too.
void TestMainDialogPrinter::printQuestionStandsAlone()
{
    // The job's pool thread is held as in cancelledBluetoothPrintsOutcomeIsItsOwn, so the print
    // cannot end before the test lets it.
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.setConfig(QStringLiteral("printer/type"), QStringLiteral("WiFi"));
    MainDialog *w = f.create();
    // The print job waits on its pool until the test lets it go; then it fails (nothing bound).
    const auto jobMayRun = std::make_shared<QSemaphore>();
    QtConcurrent::run(printJobPool(), [jobMayRun] { jobMayRun->acquire(); });
    struct Release
    {
        std::shared_ptr<QSemaphore> semaphore;
        ~Release() { semaphore->release(); }
    } release { jobMayRun };
    MainDialogTestAccess::config(w).printerType = PrinterBT;
    MainDialogTestAccess::config(w).btId = pos58;
    MainDialogTestAccess::screeningPage(w)->showResult(someResult());
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Result);
    QTest::mouseClick(f.ui()->buttonPrintResult, Qt::LeftButton);
    const QPointer<UploadDlg> progress = MainDialogTestAccess::uploadDlg(w);
    QVERIFY(progress && progress->isVisible());

    bool hidden = false;
    ModalAnswerer goOn([&](QWidget *dialog) {
        // Checked while the question shows: the progress box is hidden but still open.
        hidden = !progress->isVisible() && progress->isOpen();
        // The right button continues the print, closing the question without cancelling.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonRight1")), Qt::LeftButton);
    });
    QTest::mouseClick(progress, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(goOn.answered(), 30000);
    QVERIFY(hidden);
    QVERIFY(progress->isVisible());
    QCOMPARE(w->runningJobs(), 1);

    // Asked again; the print fails while the question shows: the question goes, and the failure's
    // box follows.
    QString failure;
    bool questionClosed = false;
    // The failure box answerer is armed inside the question's action, before the job is released.
    // waitUntil then keeps the question's loop running until the question has closed and the
    // failure box has been read.
    ModalAnswerer ask([&](QWidget *dialog) {
        ModalAnswerer box(
            [&failure](QWidget *b) {
                failure = b->findChild<QLabel *>(QStringLiteral("labelTitle"))->text() + QLatin1Char('|')
                    + b->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
                QTest::mouseClick(b->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")),
                                  Qt::LeftButton);
            },
            30000);
        jobMayRun->release();
        questionClosed = waitUntil([&] { return !dialog->isVisible() && box.answered(); }, 30000);
    });
    QTest::mouseClick(progress, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ask.answered(), 30000);
    QVERIFY(questionClosed);
    QCOMPARE(failure, QStringLiteral("Error|Printer not connected"));
    QVERIFY(!progress || !progress->isOpen());
    QCOMPARE(w->runningJobs(), 0);
}

void TestMainDialogPrinter::cloudResultPrint_data()
{
    // An empty replies list gets the peer's default success; one refusing reply with code 7 gives
    // the error box.
    QTest::addColumn<QJsonArray>("replies");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("printed") << QJsonArray() << "Success"
                             << "Print successful";
    const QJsonObject offline { { "status", 200 },
                                { "body", R"({"code": 7, "message": "Printer offline"})" } };
    QTest::newRow("refused") << QJsonArray { offline } << "Error"
                             << "Printer offline";
}

void TestMainDialogPrinter::cloudResultPrint()
{
    QFETCH(QJsonArray, replies);
    QFETCH(QString, title);
    QFETCH(QString, message);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    // The peer checks the given key and member code and records what it printed; printed() returns
    // those texts.
    CloudPrinterPeer peer(QStringLiteral("walk-key"), QStringLiteral("member-1"), replies);
    QVERIFY(peer.isValid());
    f.setConfig(QStringLiteral("printer/type"), QStringLiteral("WiFi"));
    f.setConfig(QStringLiteral("printer/wifi_id"), QStringLiteral("PRN123456"));
    MainDialog *w = f.create();
    MainDialogTestAccess::screeningPage(w)->showResult(someResult());
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Result);
    QString boxTitle;
    QString boxText;
    QTest::mouseClick(f.ui()->buttonPrintResult, Qt::LeftButton);
    QCOMPARE(w->runningJobs(), 1);
    // Armed while the progress box is up: it answers the box that comes after it.
    ModalAnswerer box(readBox(&boxTitle, &boxText), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(box.answered(), 30000);
    QCOMPARE(boxTitle, title);
    QCOMPARE(boxText, message);
    QCOMPARE(w->runningJobs(), 0);
    if (title == QLatin1String("Success")) {
        // The printed pages joined with newlines must contain the result's name; on failure,
        // QVERIFY2 shows what was printed.
        const QString paper = peer.printed().join(QLatin1Char('\n'));
        QVERIFY2(paper.contains(QLatin1String("Ana")), qPrintable(paper));
    }
}

// Provides main() for this test class.
OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialogPrinter)
#include "tst_maindialog_printer.moc"
