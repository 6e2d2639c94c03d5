#include "logcapture.h"
#include "runmodal.h"
#include "uploaddlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {
QString labelText(const UploadDlg &dlg, const char *name)
{
    return dlg.findChild<QLabel *>(name)->text();
}

int barValue(const UploadDlg &dlg)
{
    return dlg.findChild<QProgressBar *>("progressBar")->value();
}

QTimer *tickTimer(const UploadDlg &dlg)
{
    return dlg.findChild<QTimer *>();
}

void tick(UploadDlg &dlg, int times)
{
    for (int i = 0; i < times; ++i)
        dlg.on_timer();
}
} // namespace

class TestUploadDlg : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void createdWithTimerStopped();
    void types_data();
    void types();
    void ticksAdvanceTheBar();
    void holdsAtNinety();
    void hideStopsAndShowRestarts();
    void secondShowResetsWithoutRestartingTimer();
    void touchAnywhereRequestsCancel_data();
    void touchAnywhereRequestsCancel();
    void destroyedStopsTimer();
    void setAsideUnderAQuestion();
    void endedWhileSetAside_data();
    void endedWhileSetAside();
};

void TestUploadDlg::createdWithTimerStopped()
{
    LogCapture log;
    UploadDlg dlg;
    QVERIFY(log.contains(QtDebugMsg, "[UploadDlg] Created (timer will start on show)"));
    QCOMPARE(dlg.type, 0);
    QCOMPARE(dlg.size(), QSize(600, 300));
    QVERIFY(tickTimer(dlg));
    QVERIFY(!tickTimer(dlg)->isActive());
    QCOMPARE(labelText(dlg, "labelTimer"), QStringLiteral("0%"));
    QCOMPARE(barValue(dlg), 0);
    QVERIFY(!dlg.findChild<QProgressBar *>("progressBar")->isTextVisible());
}

void TestUploadDlg::types_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<bool>("warning");
    QTest::newRow("0") << 0 << "Data is processing, Please wait..."
                       << "[UploadDlg] Type: Vision screening upload" << false;
    QTest::newRow("1") << 1 << "File is downloading, Please wait..."
                       << "[UploadDlg] Type: Version download" << false;
    QTest::newRow("4") << 4 << "It is printing, Please wait..."
                       << "[UploadDlg] Type: Print test page" << false;
    QTest::newRow("5") << 5 << "It is printing, Please wait..."
                       << "[UploadDlg] Type: Print result" << false;
    QTest::newRow("6") << 6 << "Version checking, Please wait..."
                       << "[UploadDlg] Type: Version check" << false;
    QTest::newRow("7") << 7 << "Sending Result, Please wait..."
                       << "[UploadDlg] Type: Email report" << false;
    QTest::newRow("9") << 9 << "Mail is Sending, Please wait..."
                       << "[UploadDlg] Type: Send mail result" << false;
    QTest::newRow("2") << 2 << "Processing, Please wait..."
                       << "[UploadDlg] Unknown type: 2" << true;
    QTest::newRow("3") << 3 << "Processing, Please wait..."
                       << "[UploadDlg] Unknown type: 3" << true;
    QTest::newRow("8") << 8 << "Processing, Please wait..."
                       << "[UploadDlg] Unknown type: 8" << true;
    QTest::newRow("-1") << -1 << "Processing, Please wait..."
                        << "[UploadDlg] Unknown type: -1" << true;
}

void TestUploadDlg::types()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, logLine);
    QFETCH(bool, warning);
    LogCapture log;
    UploadDlg dlg;
    dlg.type = type;
    dlg.show();
    QCOMPARE(labelText(dlg, "label"), text);
    QCOMPARE(labelText(dlg, "labelTimer"), QStringLiteral("0%"));
    QCOMPARE(barValue(dlg), 0);
    QVERIFY(log.contains(warning ? QtWarningMsg : QtDebugMsg, logLine));
    QVERIFY(tickTimer(dlg)->isActive());
    QCOMPARE(tickTimer(dlg)->interval(), 1000);
    QVERIFY(log.contains(QtDebugMsg, "[UploadDlg] Timer started, progress reset to 0%"));
    // The owner reads the code back while the dialog is visible.
    QCOMPARE(dlg.type, type);
}

void TestUploadDlg::ticksAdvanceTheBar()
{
    UploadDlg dlg;
    dlg.type = 5;
    dlg.show();
    tick(dlg, 3);
    QCOMPARE(labelText(dlg, "labelTimer"), QStringLiteral("3%"));
    QCOMPARE(barValue(dlg), 3);
    QCOMPARE(labelText(dlg, "label"), QStringLiteral("It is printing, Please wait..."));
}

void TestUploadDlg::holdsAtNinety()
{
    UploadDlg dlg;
    dlg.show();
    LogCapture log;
    tick(dlg, 89);
    QCOMPARE(labelText(dlg, "labelTimer"), QStringLiteral("89%"));
    QCOMPARE(log.count("[UploadDlg] Progress:"), 8); // 10, 20, ... 80
    QVERIFY(log.contains(QtDebugMsg, "[UploadDlg] Progress: 50%"));
    tick(dlg, 6);
    QCOMPARE(labelText(dlg, "labelTimer"), QStringLiteral("90%"));
    QCOMPARE(barValue(dlg), 90);
    // Every tick from the 90th on logs 90 again.
    QCOMPARE(log.count("[UploadDlg] Progress: 90%"), 6);
    QVERIFY(dlg.isVisible());
    QVERIFY(tickTimer(dlg)->isActive());
}

void TestUploadDlg::hideStopsAndShowRestarts()
{
    UploadDlg dlg;
    dlg.type = 1;
    dlg.show();
    tick(dlg, 37);
    LogCapture log;
    dlg.hide();
    QVERIFY(!tickTimer(dlg)->isActive());
    QVERIFY(log.contains(QtDebugMsg, "[UploadDlg] Timer stopped at 37%"));
    QCOMPARE(labelText(dlg, "labelTimer"), QStringLiteral("37%"));

    // The next show starts again from 0 with the type current at that moment.
    dlg.type = 9;
    dlg.show();
    QCOMPARE(labelText(dlg, "labelTimer"), QStringLiteral("0%"));
    QCOMPARE(barValue(dlg), 0);
    QCOMPARE(labelText(dlg, "label"), QStringLiteral("Mail is Sending, Please wait..."));
    QVERIFY(tickTimer(dlg)->isActive());
    tick(dlg, 1);
    QCOMPARE(labelText(dlg, "labelTimer"), QStringLiteral("1%"));
}

void TestUploadDlg::secondShowResetsWithoutRestartingTimer()
{
    UploadDlg dlg;
    LogCapture log;
    dlg.show();
    tick(dlg, 12);
    QShowEvent again;
    QCoreApplication::sendEvent(&dlg, &again);
    QCOMPARE(labelText(dlg, "labelTimer"), QStringLiteral("0%"));
    QCOMPARE(barValue(dlg), 0);
    QVERIFY(tickTimer(dlg)->isActive());
    QCOMPARE(log.count("[UploadDlg] Timer started"), 1);
}

void TestUploadDlg::touchAnywhereRequestsCancel_data()
{
    QTest::addColumn<QString>("child");
    QTest::newRow("text") << "label";
    QTest::newRow("percentage") << "labelTimer";
    QTest::newRow("bar") << "progressBar";
    QTest::newRow("frame") << "frame";
}

void TestUploadDlg::touchAnywhereRequestsCancel()
{
    QFETCH(QString, child);
    UploadDlg dlg;
    dlg.type = 0;
    QSignalSpy cancel(&dlg, &UploadDlg::cancelRequested);
    LogCapture log;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QWidget *target = dlg.findChild<QWidget *>(child);
    QVERIFY(target);
    tap(target);
    QCOMPARE(cancel.count(), 1);
    QVERIFY(log.contains(QtDebugMsg, "[UploadDlg] User clicked, emitting cancelRequested"));
    tap(target, QPoint(2, 2));
    QCOMPARE(cancel.count(), 2);
    // The owner decides what a cancel means; the dialog stays.
    QVERIFY(dlg.isVisible());
}

void TestUploadDlg::destroyedStopsTimer()
{
    LogCapture log;
    QPointer<QTimer> timer;
    {
        UploadDlg dlg;
        dlg.show();
        timer = tickTimer(dlg);
        QVERIFY(timer->isActive());
    }
    QVERIFY(timer.isNull());
    QVERIFY(log.contains(QtDebugMsg, "[UploadDlg] Destroyed"));
}

// A question about the job covers the dialog: it is hidden meanwhile, its job's clock runs on, and
// it comes back where the bar would be, with its own text.
void TestUploadDlg::setAsideUnderAQuestion()
{
    UploadDlg dlg;
    dlg.type = 1;
    dlg.show();
    tick(dlg, 12);
    LogCapture log;
    dlg.setAside(true);
    QVERIFY(!dlg.isVisible());
    QVERIFY(dlg.isOpen());
    QVERIFY(dlg.isSetAside());
    QVERIFY(tickTimer(dlg)->isActive());
    QVERIFY(!log.contains("[UploadDlg] Timer stopped"));
    tick(dlg, 5);

    dlg.type = 9; // only a fresh show reads the type
    dlg.setAside(false);
    QVERIFY(dlg.isVisible());
    QVERIFY(!dlg.isSetAside());
    QCOMPARE(labelText(dlg, "labelTimer"), QStringLiteral("17%"));
    QCOMPARE(barValue(dlg), 17);
    QCOMPARE(labelText(dlg, "label"), QStringLiteral("File is downloading, Please wait..."));
    QVERIFY(tickTimer(dlg)->isActive());
    QCOMPARE(log.count("[UploadDlg] Timer started"), 0);
    QVERIFY(log.contains(QtDebugMsg, "[UploadDlg] Shown again at 17%"));

    // A hidden dialog is not set aside, and one not set aside is not put back.
    dlg.hide();
    dlg.setAside(true);
    QVERIFY(!dlg.isOpen());
    dlg.setAside(false);
    QVERIFY(!dlg.isVisible());
}

void TestUploadDlg::endedWhileSetAside_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("accept") << "accept";
    QTest::newRow("reject") << "reject";
    QTest::newRow("close") << "close";
}

// The job ends while its question is open: the dialog is done for good.
void TestUploadDlg::endedWhileSetAside()
{
    QFETCH(QString, end);
    UploadDlg dlg;
    dlg.show();
    tick(dlg, 4);
    dlg.setAside(true);
    LogCapture log;
    QVERIFY(QMetaObject::invokeMethod(&dlg, end.toLatin1().constData()));
    QVERIFY(!dlg.isOpen());
    QVERIFY(!dlg.isSetAside());
    QVERIFY(!tickTimer(dlg)->isActive());
    QVERIFY(log.contains(QtDebugMsg, "[UploadDlg] Timer stopped at 4%"));
    dlg.setAside(false);
    QVERIFY(!dlg.isVisible());
}

QTEST_MAIN(TestUploadDlg)
#include "tst_uploaddlg.moc"
