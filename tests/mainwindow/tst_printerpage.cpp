// The printer page on its own: a form, the settings, a navigator and the printing services are all
// it needs of the window. Against the bluetoothctl and rfcomm stand-ins (the printer "POS-58") and
// the loopback cloud printer.
#include "bluetoothprinterservice.h"
#include "btlinkwarmer.h"
#include "btlistdlg.h"
#include "btprintermanager.h"
#include "btscanstandin.h"
#include "cloudprinterpeer.h"
#include "languageswitch.h"
#include "logcapture.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

const QString pos58 = QStringLiteral("66:22:5A:10:0E:58");

// Contrast ratio of two colours as the web's accessibility guidelines reckon it (1 to 21; 4.5 is
// their least for text).
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel
            = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The contrast of a button's text with its face: the face is the colour beside the left edge, the
// text the pixel that differs from it most.
double textContrast(QWidget *button)
{
    const QImage image = button->grab().toImage();
    const QColor face = image.pixelColor(12, image.height() / 2);
    QColor text = face;
    int farthest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d
                = qAbs(c.red() - face.red()) + qAbs(c.green() - face.green()) + qAbs(c.blue() - face.blue());
            if (d > farthest) {
                farthest = d;
                text = c;
            }
        }
    }
    return contrast(face, text);
}

ScreeningResult someResult()
{
    ScreeningResult result;
    result.person = { QStringLiteral(" Ana "), false, QStringLiteral("2017-04-09") };
    result.pass = true;
    result.rightSphere = QStringLiteral("+0.25");
    result.leftSphere = QStringLiteral("-0.25");
    result.ipd = QStringLiteral("55");
    result.time = QDateTime(QDate(2024, 3, 5), QTime(14, 7));
    return result;
}

ModalAnswerer::Action readBox(QString *title, QString *message)
{
    return [title, message](QWidget *dialog) {
        *title = dialog->findChild<QLabel *>(QStringLiteral("labelTitle"))->text();
        *message = dialog->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")), Qt::LeftButton);
    };
}

} // namespace

class TestPrinterPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void searchListsBindsAndStaysReadable();
    void goodSearchEndedByUsStands();
    void pressDuringTheDevicesOwnSearchTakesItsResult();
    void cloudResultPrint();
    void printerSettingThatCannotBeWrittenIsShown_data();
    void printerSettingThatCannotBeWrittenIsShown();

private:
    std::unique_ptr<TempDeviceRoot> root;
    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<QDialog> host;
    std::unique_ptr<Ui::MainDialog> ui;
    std::unique_ptr<PageNavigator> navigator;
    std::unique_ptr<AppConfig> config;
    std::unique_ptr<BluetoothPrinterService> service;
    std::unique_ptr<BtLinkWarmer> warmer;
    std::unique_ptr<BoxQueue> boxes;
    std::unique_ptr<PrinterPage> page;
};

void TestPrinterPage::init()
{
    // The English catalogue gives "%n printer(s)" its plural forms.
    QVERIFY(languageSwitch());
    languageSwitch()->loadLanguage(QStringLiteral("en_US"));
    root = std::make_unique<TempDeviceRoot>();
    QVERIFY(root->isValid());
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
    host = std::make_unique<QDialog>();
    ui = std::make_unique<Ui::MainDialog>();
    ui->setupUi(host.get());
    navigator = std::make_unique<PageNavigator>(ui.get());
    config = std::make_unique<AppConfig>(nullptr, work->filePath(QStringLiteral("config.ini")));
    service = std::make_unique<BluetoothPrinterService>(config.get());
    warmer = std::make_unique<BtLinkWarmer>(nullptr);

    PrinterPage::Services services;
    services.bluetooth = service.get();
    services.warmer = warmer.get();
    boxes = std::make_unique<BoxQueue>(host.get());
    services.boxes = boxes.get();
    page = std::make_unique<PrinterPage>(ui.get(), *config, navigator.get(), services, host.get());
    QObject::connect(navigator.get(), &PageNavigator::pageChanged, page.get(),
                     &PrinterPage::updateBtWarmerForPage);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
}

void TestPrinterPage::cleanup()
{
    // The page holds the form, the settings and the services: it goes first.
    page.reset();
    boxes.reset();
    warmer.reset();
    service.reset();
    config.reset();
    navigator.reset();
    ui.reset();
    host.reset();
    work.reset();
    root.reset();
}

void TestPrinterPage::searchListsBindsAndStaysReadable()
{
    // The scan program ends right after its report: no scan time to wait for.
    QVERIFY(root->write(QStringLiteral("/bt/scan"), "early\n"));
    BtPrinterManager::Timing timing;
    timing.rfcommKillMs = 30000; // the stand-in rfcomm ends by itself, however busy the machine
    service->manager()->setTiming(timing);
    navigator->navigateTo(PageID::MachineID);
    page->updatePrinterPage();
    QPushButton *scan = ui->buttonScanPrinter;
    QCOMPARE(scan->text(), QStringLiteral("Search Printer"));
    const double idle = textContrast(scan);

    QString listed;
    ModalAnswerer list([&](QWidget *dialog) {
        listed = dialog->findChild<QTableWidget *>()->item(0, 0)->text();
        auto *dlg = qobject_cast<BtListDlg *>(dialog);
        dlg->selectedRow = 0;
        dlg->done(1);
    });
    page->onScanPrinterClicked();
    // While it searches the button is off, and its text can still be read on its cyan face.
    QVERIFY(!scan->isEnabled());
    QCOMPARE(scan->text(), QStringLiteral("Searching…"));
    QVERIFY(warmer->isPaused());
    const double searching = textContrast(scan);
    QVERIFY2(searching >= 4.5, qPrintable(QStringLiteral("contrast %1 while searching").arg(searching)));
    QVERIFY2(idle >= 4.5, qPrintable(QStringLiteral("contrast %1 when idle").arg(idle)));

    QTRY_VERIFY_WITH_TIMEOUT(list.answered(), 30000);
    QCOMPARE(listed, QStringLiteral("POS-58"));
    QCOMPARE(ui->labelPrinterIDDesp->text(), QStringLiteral("Found 1 printer"));
    QCOMPARE(config->btId, pos58);
    QCOMPARE(ui->editPrinterID->text(), pos58);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(root->path(QStringLiteral("/dev/rfcomm0"))).isSymLink(), 30000);
    QVERIFY(scan->isEnabled());
    QCOMPARE(scan->text(), QStringLiteral("Search Printer"));
    QCOMPARE(textContrast(scan), idle);
    QVERIFY(ui->buttonPrinterSelect->isVisibleTo(host.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!warmer->isPaused(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!service->isBindInProgress(), 30000);
}

void TestPrinterPage::goodSearchEndedByUsStands()
{
    // bluetoothctl reports the printer but does not end when told to, so it is killed after the
    // scan: the search has still done its work.
    QVERIFY(root->write(QStringLiteral("/bt/scan"), "hang\n"));
    BtPrinterManager::Timing timing;
    timing.commandDelayMs = 20;
    timing.scanExitKillMs = 300;
    service->manager()->setTiming(timing);
    // The scan ends once the stand-in's printer has been read, however busy the machine.
    MainDialogTestAccess::setScanDurationMs(page.get(), heldScanMs);
    navigator->navigateTo(PageID::MachineID);
    page->updatePrinterPage();

    // Closes the device list and every box that comes, noting the boxes.
    int lists = 0;
    QStringList boxes;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *list = qobject_cast<BtListDlg *>(modal)) {
            ++lists;
            list->reject();
        } else if (auto *box = qobject_cast<MsgDialog *>(modal)) {
            boxes << box->findChild<QLabel *>(QStringLiteral("labelTitle"))->text() + QLatin1Char('|')
                    + box->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
            box->reject();
        }
    });
    answerer.start(10);
    LogCapture log;
    page->onScanPrinterClicked();
    QVERIFY(endScanOnceSeen(service->manager(), log, { QStringLiteral("66:22:5A:10:0E:58") }));
    QTRY_COMPARE_WITH_TIMEOUT(lists, 1, 30000);
    // The program has ended (killed) once the warmer is let go again.
    QTRY_VERIFY_WITH_TIMEOUT(!warmer->isPaused(), 30000);
    QVERIFY(log.contains(QStringLiteral("[BtPrinterManager] Force killing scan process after timeout")));
    QCOMPARE(boxes, QStringList());
    QCOMPARE(ui->labelPrinterIDDesp->text(), QStringLiteral("Found 1 printer"));
    QVERIFY(!ui->labelPrinterIDDesp->styleSheet().contains(QLatin1String("rgb(229, 57, 53)")));
    QCOMPARE(MainDialogTestAccess::lastBtDevices(page.get()).size(), 1);
    QVERIFY(ui->buttonPrinterSelect->isVisibleTo(host.get()));
    QVERIFY(ui->buttonScanPrinter->isEnabled());
}

// The search the device makes after start-up, held in the stand-in for as long as the test needs
// it: the page shows that it runs, and a press during it makes its result the operator's (the list
// and the found message when it ends), without a second search that would end it early.
void TestPrinterPage::pressDuringTheDevicesOwnSearchTakesItsResult()
{
    QVERIFY(root->write(QStringLiteral("/bt/scan"), "held\n"));
    // The stand-in ends the search, not the scan time.
    MainDialogTestAccess::setScanDurationMs(page.get(), heldScanMs);
    page->start();
    QVERIFY(service->isScanning());
    navigator->navigateTo(PageID::MachineID);
    page->updatePrinterPage();
    QPushButton *scan = ui->buttonScanPrinter;
    QCOMPARE(scan->text(), QStringLiteral("Searching…"));
    QVERIFY(scan->isEnabled());
    QCOMPARE(ui->labelPrinterIDDesp->text(), QStringLiteral("Select a printer or enter its ID"));

    QString listed;
    ModalAnswerer list([&](QWidget *dialog) {
        listed = dialog->findChild<QTableWidget *>()->item(0, 0)->text();
        qobject_cast<BtListDlg *>(dialog)->done(0);
    });
    // The press (the window connects the button to this).
    page->onScanPrinterClicked();
    QVERIFY(!scan->isEnabled());
    QCOMPARE(scan->text(), QStringLiteral("Searching…"));
    QCOMPARE(ui->labelPrinterIDDesp->text(), QStringLiteral("Searching for printers…"));
    // The page shown again meanwhile says the same.
    page->updatePrinterPage();
    QCOMPARE(scan->text(), QStringLiteral("Searching…"));
    QVERIFY(!scan->isEnabled());
    QCOMPARE(ui->labelPrinterIDDesp->text(), QStringLiteral("Searching for printers…"));
    QVERIFY(service->isScanning());

    QVERIFY(root->write(QStringLiteral("/bt/release"), QByteArray()));
    QTRY_VERIFY_WITH_TIMEOUT(list.answered(), 30000);
    QCOMPARE(listed, QStringLiteral("POS-58"));
    QCOMPARE(ui->labelPrinterIDDesp->text(), QStringLiteral("Found 1 printer"));
    QCOMPARE(scan->text(), QStringLiteral("Search Printer"));
    QVERIFY(scan->isEnabled());
    // One search program ran.
    QCOMPARE(root->calls(QStringLiteral("bluetoothctl")).count(QStringLiteral("bluetoothctl")), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!warmer->isPaused(), 30000);
}

void TestPrinterPage::cloudResultPrint()
{
    CloudPrinterPeer peer(QStringLiteral("walk-key"), QStringLiteral("member-1"));
    QVERIFY(peer.isValid());
    config->printerType = PrinterWiFi;
    config->wifiId = QStringLiteral("PRN123456");
    QSignalSpy started(page.get(), &PrinterPage::printStarted);
    QSignalSpy ended(page.get(), &PrinterPage::printEnded);

    const ScreeningResult result = someResult();
    page->printResult(&result);
    QCOMPARE(started.count(), 1);
    QCOMPARE(page->runningPrints(), 1);
    const QPointer<UploadDlg> progress = host->findChild<UploadDlg *>();
    QVERIFY(progress && progress->isVisible());
    QCOMPARE(progress->type, int(UploadDlg::PrintResult));
    QString title;
    QString text;
    ModalAnswerer box(readBox(&title, &text), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(box.answered(), 30000);
    QCOMPARE(title + QLatin1Char('|') + text, QStringLiteral("Success|Print successful"));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(page->runningPrints(), 0);
    QVERIFY(!progress || !progress->isVisible());
    QCOMPARE(peer.requests().size(), 1);
    const QString paper = peer.printed().join(QLatin1Char('\n'));
    QVERIFY2(paper.contains(QLatin1String("Name: Ana\n")), qPrintable(paper));
    QVERIFY2(paper.contains(QLatin1String("Gender: Female\n")), qPrintable(paper));
}

void TestPrinterPage::printerSettingThatCannotBeWrittenIsShown_data()
{
    QTest::addColumn<int>("type"); // the saved printer type
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("entered"); // typed on the keypad or chosen in the device list
    QTest::newRow("printer type") << int(PrinterBT) << "type" << QString();
    QTest::newRow("cloud printer ID") << int(PrinterWiFi) << "keypad"
                                      << "PRN999999";
    QTest::newRow("Bluetooth ID") << int(PrinterBT) << "keypad"
                                  << "11:22:33:44:55:66";
    QTest::newRow("Bluetooth device list") << int(PrinterBT) << "list" << pos58;
}

void TestPrinterPage::printerSettingThatCannotBeWrittenIsShown()
{
    // config.ini cannot be written: one box says so, the page goes on showing the saved printer,
    // and no printer is bound that the next start would not know.
    QFETCH(int, type);
    QFETCH(QString, control);
    QFETCH(QString, entered);
    const QString savedBt = QStringLiteral("AA:BB:CC:DD:EE:FF");
    const QString savedCloud = QStringLiteral("PRN123456");
    config->printerType = type;
    config->btId = savedBt;
    config->wifiId = savedCloud;
    QVERIFY(config->saveAll());
    QVERIFY(root->write(QStringLiteral("/bt/scan"), "early\n"));
    navigator->navigateTo(PageID::MachineID);
    page->updatePrinterPage();
    const QString path = work->filePath(QStringLiteral("config.ini"));
    const QByteArray before = ImmutableFile::bytes(path);
    const QString dump = config->dump();
    const ImmutableFile locked(path);
    if (!locked.isSet())
        QSKIP("the file system has no immutable files");

    QString title;
    QString text;
    std::unique_ptr<ModalAnswerer> box;
    if (control == QLatin1String("list")) {
        ModalAnswerer list([&](QWidget *dialog) {
            box = std::make_unique<ModalAnswerer>(readBox(&title, &text));
            auto *dlg = qobject_cast<BtListDlg *>(dialog);
            dlg->selectedRow = 0;
            dlg->done(1);
        });
        page->onScanPrinterClicked();
        QTRY_VERIFY_WITH_TIMEOUT(list.answered(), 30000);
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(!warmer->isPaused(), 30000); // the scan program has ended
    } else {
        box = std::make_unique<ModalAnswerer>(readBox(&title, &text));
        if (control == QLatin1String("type")) {
            page->onPrinterTypeClicked();
        } else {
            // What the window does with the keypad's text.
            ui->editPrinterID->setText(entered);
            page->applyTypedPrinterId(entered);
        }
    }
    // The box is shown from inside the call.
    QVERIFY(box->answered());
    QCOMPARE(title, QStringLiteral("Error"));
    QCOMPARE(text,
             QCoreApplication::translate(
                 "MainDialog", "The settings could not be written. The previous settings stay in effect."));
    QCOMPARE(ImmutableFile::bytes(path), before);
    QCOMPARE(config->dump(), dump);
    QCOMPARE(ui->buttonPrintPrompt->text(),
             type == PrinterWiFi ? QStringLiteral("WiFi Printer") : QStringLiteral("BT Printer"));
    QCOMPARE(ui->editPrinterID->text(), type == PrinterWiFi ? savedCloud : savedBt);
    // No bind was asked for, so no second box can follow.
    QCOMPARE(service->lastBindMac(), QString());
    QVERIFY(!service->isBindInProgress());
}

OCULANE_MAINDIALOG_TEST_MAIN(TestPrinterPage)
#include "tst_printerpage.moc"
