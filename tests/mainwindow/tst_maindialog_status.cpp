// The status bar of the main window: the clock that appears once the system year passes 2023, the
// battery icon with its charging animation and its one low-battery box, and the power-off button.
#include "batterylevel.h"
#include "fakeclock.h"
#include "logcapture.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"

#include <QLabel>
#include <QPushButton>

namespace {

// The six battery pictures, indexed by level from 0 (empty) to 5 (full). shownLevel() maps a
// label's picture back to its index here.
const char *const levelPixmaps[] = {
    ":/png/history/battery0@2x.png", ":/png/history/battery2@2x.png", ":/png/history/battery4@2x.png",
    ":/png/history/battery6@2x.png", ":/png/history/battery8@2x.png", ":/png/history/battery@2x.png",
};

// A reading marked valid with the given percent and status; every other field keeps its default.
SensorReadings battery(int percent, const QString &status)
{
    SensorReadings r;
    r.batteryValid = true;
    r.batteryPercent = percent;
    r.batteryStatus = status;
    return r;
}

// The level whose picture the label shows, or -1.
int shownLevel(const QLabel *label)
{
    // A picture that fails to load is skipped, so a label with no pixmap can never match a missing
    // resource. It yields -1 instead.
    const QImage shown = label->pixmap(Qt::ReturnByValue).toImage();
    for (int level = 0; level < 6; ++level) {
        const QImage expected = QPixmap(QString::fromLatin1(levelPixmaps[level])).toImage();
        if (!expected.isNull() && shown == expected)
            return level;
    }
    return -1;
}

} // namespace

// rows holds the one window that the batteryLevels rows share. Every other test builds its own
// MainDialogFixture.
class TestMainDialogStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { rows.dropUnlessCurrent(); }
    void cleanup() { rows.dropAfterFailure(); }
    void cleanupTestCase() { rows.drop(); }

    void batteryPicturesDiffer();
    void clockAppearsAfter2023();
    void statusTimerTicks();

    void batteryLevels_data();
    void batteryLevels();
    void invalidReadingShowsEmpty();
    void chargingAnimation();
    void fullWhileCharging();
    void lowBatteryBoxOnce();
    void lowBatteryNeedsDischarging_data();
    void lowBatteryNeedsDischarging();

    void powerOffButton_data();
    void powerOffButton();

private:
    RowFixture rows;
};

void TestMainDialogStatus::batteryPicturesDiffer()
{
    // shownLevel() tells the levels apart by their pictures.
    for (int a = 0; a < 6; ++a) {
        const QImage first(QString::fromLatin1(levelPixmaps[a]));
        QVERIFY2(!first.isNull(), levelPixmaps[a]);
        for (int b = a + 1; b < 6; ++b)
            QVERIFY(first != QImage(QString::fromLatin1(levelPixmaps[b])));
    }
}

void TestMainDialogStatus::clockAppearsAfter2023()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    // The fake clock is set before the window is made, one minute before 2024, so the constructor
    // sees 2023 and leaves both clock labels empty.
    FakeClock clock(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 0)));
    LogCapture log;
    MainDialog *w = f.create(false);
    Ui::MainDialog *ui = f.ui();
    QVERIFY(ui->labelTime->text().isEmpty());
    QVERIFY(ui->labelTimeZoneTimeValue->text().isEmpty());
    QVERIFY(!MainDialogTestAccess::clockSynchronized(w));

    // Thirty seconds into 2024: the labels show minutes only, while the single synchronisation log
    // line includes the seconds.
    clock.set(QDateTime(QDate(2024, 1, 1), QTime(0, 0, 30)));
    MainDialogTestAccess::periodicUpdate(w);
    QCOMPARE(ui->labelTime->text(), QStringLiteral("2024-01-01 00:00"));
    QCOMPARE(ui->labelTimeZoneTimeValue->text(), QStringLiteral("2024-01-01 00:00"));
    QVERIFY(log.contains(QStringLiteral("[NTP] Time synchronized: 2024-01-01 00:00:30")));

    // Once shown, the clock stays even if the time is set back.
    clock.set(QDateTime(QDate(2023, 6, 1), QTime(8, 5, 0)));
    MainDialogTestAccess::periodicUpdate(w);
    QCOMPARE(ui->labelTime->text(), QStringLiteral("2023-06-01 08:05"));
    // The update after the clock was set back logs no second synchronisation.
    QCOMPARE(log.count(QStringLiteral("[NTP] Time synchronized")), 1);
}

void TestMainDialogStatus::statusTimerTicks()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    FakeClock clock(QDateTime(QDate(2025, 5, 4), QTime(10, 11, 12)));
    MainDialog *w = f.create(false);
    // The constructor shows the clock at once.
    QCOMPARE(f.ui()->labelTime->text(), QStringLiteral("2025-05-04 10:11"));
    // One minute on, with a 65 % reading that should show level 3, both visible only if the
    // timer's slot runs.
    clock.advanceMs(60000);
    MainDialogTestAccess::setLatestReadings(w, battery(65, QStringLiteral("Discharging")));
    // Emits the timer's signal synchronously, so the connected update runs at once without waiting
    // out the interval.
    QVERIFY(QMetaObject::invokeMethod(MainDialogTestAccess::statusTimer(w), "timeout", Qt::DirectConnection));
    QCOMPARE(f.ui()->labelTime->text(), QStringLiteral("2025-05-04 10:12"));
    QCOMPARE(shownLevel(f.ui()->labelBattery), 3);
}

void TestMainDialogStatus::batteryLevels_data()
{
    // Levels are 20 % wide: 0–19 gives 0, 20–39 gives 1, and so on up to 80–99, which gives 4.
    // Values of 100 and above, such as 120, show full.
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("level");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("19") << 19 << 0;
    QTest::newRow("20") << 20 << 1;
    QTest::newRow("39") << 39 << 1;
    QTest::newRow("40") << 40 << 2;
    QTest::newRow("60") << 60 << 3;
    QTest::newRow("79") << 79 << 3;
    QTest::newRow("80") << 80 << 4;
    QTest::newRow("99") << 99 << 4;
    QTest::newRow("100") << 100 << 5;
    QTest::newRow("120") << 120 << 5;
}

void TestMainDialogStatus::batteryLevels()
{
    QFETCH(int, percent);
    QFETCH(int, level);
    QCOMPARE(batteryLevelForPercent(percent), level);

    // The rows share one window; each first shows another level, so that its own one is a change.
    MainDialogFixture &f = rows.get();
    QVERIFY(f.isValid());
    MainDialog *w = f.create(false);
    // "Full" so that no low-battery box comes up at the low levels.
    MainDialogTestAccess::updateBatteryIndicator(w, battery(level == 5 ? 0 : 100, QStringLiteral("Full")));
    // Full for the rows below level 5, and empty for the level 5 row.
    QCOMPARE(MainDialogTestAccess::displayedBatteryLevel(w), level == 5 ? 0 : 5);
    MainDialogTestAccess::updateBatteryIndicator(w, battery(percent, QStringLiteral("Full")));
    QCOMPARE(shownLevel(f.ui()->labelBattery), level);
    QCOMPARE(MainDialogTestAccess::displayedBatteryLevel(w), level);
}

void TestMainDialogStatus::invalidReadingShowsEmpty()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create(false);
    // No sensor readings yet: the empty icon.
    QCOMPARE(shownLevel(f.ui()->labelBattery), 0);

    // 85 % discharging shows level 4. A 10 % reading with status Full opens no box and leaves the
    // warning armed.
    MainDialogTestAccess::updateBatteryIndicator(w, battery(85, QStringLiteral("Discharging")));
    QCOMPARE(shownLevel(f.ui()->labelBattery), 4);
    MainDialogTestAccess::updateBatteryIndicator(w, battery(10, QStringLiteral("Full")));
    QVERIFY(MainDialogTestAccess::lowBatteryWarningArmed(w));
    MainDialogTestAccess::updateBatteryIndicator(w, battery(85, QStringLiteral("Discharging")));

    // batteryValid keeps its default. The percent and status are ones that would warn if the
    // reading counted.
    SensorReadings invalid;
    invalid.batteryPercent = 5;
    invalid.batteryStatus = QStringLiteral("Discharging");
    MainDialogTestAccess::updateBatteryIndicator(w, invalid);
    QCOMPARE(shownLevel(f.ui()->labelBattery), 0);
    // Nothing else changes: no box, the level and the warning stay as they were.
    QCOMPARE(MainDialogTestAccess::displayedBatteryLevel(w), 4);
    QVERIFY(MainDialogTestAccess::lowBatteryWarningArmed(w));
}

void TestMainDialogStatus::chargingAnimation()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    FakeClock clock(QDateTime(QDate(2025, 1, 1), QTime(12, 0)));
    MainDialog *w = f.create(false);
    QLabel *label = f.ui()->labelBattery;

    MainDialogTestAccess::updateBatteryIndicator(w, battery(45, QStringLiteral("Discharging")));
    QCOMPARE(shownLevel(label), 2);

    // The status carries surrounding spaces, which must not stop the window from treating it as
    // charging.
    const SensorReadings charging = battery(45, QStringLiteral(" Charging "));
    QList<int> seen;
    for (int i = 0; i < 6; ++i) {
        MainDialogTestAccess::updateBatteryIndicator(w, charging);
        seen << shownLevel(label);
        clock.advanceMs(1000);
    }
    // Starting from the true level 2, each reading a second apart steps up one level to 5. The
    // next reading wraps back to the true level 2, and the climb starts again.
    QCOMPARE(seen, (QList<int> { 3, 4, 5, 2, 3, 4 }));

    // Readings closer together than 600 ms do not step.
    clock.advanceMs(-1000 + 599);
    MainDialogTestAccess::updateBatteryIndicator(w, charging);
    QCOMPARE(shownLevel(label), 4);
    clock.advanceMs(1);
    MainDialogTestAccess::updateBatteryIndicator(w, charging);
    QCOMPARE(shownLevel(label), 5);

    // Unplugged: the true level at once.
    MainDialogTestAccess::updateBatteryIndicator(w, battery(45, QStringLiteral("Discharging")));
    QCOMPARE(shownLevel(label), 2);
}

void TestMainDialogStatus::fullWhileCharging()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    FakeClock clock(QDateTime(QDate(2025, 1, 1), QTime(12, 0)));
    MainDialog *w = f.create(false);
    for (int i = 0; i < 4; ++i) {
        // At 100 % there is no level to climb from, so a charging battery, with a lowercase status
        // here, shows full on every reading.
        MainDialogTestAccess::updateBatteryIndicator(w, battery(100, QStringLiteral("charging")));
        QCOMPARE(shownLevel(f.ui()->labelBattery), 5);
        clock.advanceMs(1000);
    }
}

void TestMainDialogStatus::lowBatteryBoxOnce()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create(false);
    // 19 % discharging is level 0, below the warning mark.
    const SensorReadings low = battery(19, QStringLiteral("Discharging"));

    QString title, text;
    bool secondBox = false;
    // While the box is still open, the callback checks that the window is its parent and sends
    // another low reading and a periodic update. A second box would then be the active modal
    // widget instead of this one.
    ModalAnswerer box([&](QWidget *dialog) {
        title = dialog->findChild<QLabel *>(QStringLiteral("labelTitle"))->text();
        text = dialog->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
        QCOMPARE(dialog->parentWidget(), static_cast<QWidget *>(w));
        // Readings that arrive while the box is open open no second one.
        MainDialogTestAccess::updateBatteryIndicator(w, low);
        MainDialogTestAccess::periodicUpdate(w);
        secondBox = QApplication::activeModalWidget() != dialog;
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")), Qt::LeftButton);
    });
    LogCapture log;
    // Stored as the latest reading as well, so the periodic update inside the box also sees 19 %.
    MainDialogTestAccess::setLatestReadings(w, low);
    MainDialogTestAccess::updateBatteryIndicator(w, low);
    QVERIFY(box.answered());
    QVERIFY(!secondBox);
    QCOMPARE(title, QStringLiteral("Low Battery"));
    QCOMPARE(text, QStringLiteral("20% battery remaining"));
    // The one box logs both warning lines, in this order.
    const int before = log.indexOf(QStringLiteral("Low battery warning 1"));
    QVERIFY(before >= 0 && log.indexOf(QStringLiteral("Low battery warning 2")) > before);
    QCOMPARE(shownLevel(f.ui()->labelBattery), 0);

    // 19 % and 25 % again: no box. 35 % re-arms, so the next 19 % warns again.
    // The box is modal and opened from within the call: once the call is back, it was either
    // answered or never shown.
    const auto noBoxFor = [&](int percent) {
        ModalAnswerer none(ModalAnswerer::reject());
        MainDialogTestAccess::updateBatteryIndicator(w, battery(percent, QStringLiteral("Discharging")));
        return !none.answered() && log.count(QStringLiteral("Low battery warning 1")) == 1;
    };
    QVERIFY(noBoxFor(19));
    QVERIFY(noBoxFor(25));
    // One warning disarms the box. 19 % and 25 % stay disarmed, and 35 % arms it again.
    QVERIFY(!MainDialogTestAccess::lowBatteryWarningArmed(w));
    QVERIFY(noBoxFor(35));
    QVERIFY(MainDialogTestAccess::lowBatteryWarningArmed(w));

    ModalAnswerer again(ModalAnswerer::clickButton(QStringLiteral("buttonMiddle1")));
    // An empty status warns like discharging once the warning is armed again.
    MainDialogTestAccess::updateBatteryIndicator(w, battery(19, QString()));
    QVERIFY(again.answered());
    QCOMPARE(log.count(QStringLiteral("Low battery warning 1")), 2);
}

void TestMainDialogStatus::lowBatteryNeedsDischarging_data()
{
    // At 10 %, no status other than discharging may warn. Charging, not charging and full arm the
    // warning again, while an unknown status leaves it disarmed. A negative level skips the
    // picture check, because a charging battery animates.
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("armedAfter");
    QTest::newRow("charging, capitals and spaces") << "  CHARGING " << -2 << true;
    QTest::newRow("not charging") << "Not charging" << 0 << true;
    QTest::newRow("full") << "Full" << 0 << true;
    QTest::newRow("unknown status") << "Unknown" << 0 << false;
}

void TestMainDialogStatus::lowBatteryNeedsDischarging()
{
    QFETCH(QString, status);
    QFETCH(int, level);
    QFETCH(bool, armedAfter);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create(false);
    // Disarm first with one warning.
    {
        // The block ends this answerer before the next one is set up, so it cannot answer a later
        // dialog.
        ModalAnswerer first(ModalAnswerer::clickButton(QStringLiteral("buttonMiddle1")));
        MainDialogTestAccess::updateBatteryIndicator(w, battery(15, QStringLiteral("Discharging")));
        QVERIFY(first.answered());
    }
    QVERIFY(!MainDialogTestAccess::lowBatteryWarningArmed(w));

    // Opened, the modal box would have been answered before the call came back.
    LogCapture log;
    ModalAnswerer none(ModalAnswerer::reject());
    MainDialogTestAccess::updateBatteryIndicator(w, battery(10, status));
    QVERIFY(!none.answered());
    QVERIFY(!log.contains(QStringLiteral("Low battery warning 1")));
    QCOMPARE(MainDialogTestAccess::lowBatteryWarningArmed(w), armedAfter);
    if (level >= 0)
        QCOMPARE(shownLevel(f.ui()->labelBattery), level);
}

void TestMainDialogStatus::powerOffButton_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("poweredOff");
    QTest::newRow("Yes") << "buttonLeft1" << true;
    QTest::newRow("No") << "buttonRight1" << false;
}

void TestMainDialogStatus::powerOffButton()
{
    QFETCH(QString, answer);
    QFETCH(bool, poweredOff);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.create();

    QString title, left, right;
    bool textShown = true;
    ModalAnswerer box([&](QWidget *dialog) {
        title = dialog->findChild<QLabel *>(QStringLiteral("labelTitleMsg"))->text();
        // The power-off question shows only its title, with the message label hidden.
        textShown = dialog->findChild<QLabel *>(QStringLiteral("labelMsg"))->isVisible();
        left = dialog->findChild<QPushButton *>(QStringLiteral("buttonLeft1"))->text();
        right = dialog->findChild<QPushButton *>(QStringLiteral("buttonRight1"))->text();
        QTest::mouseClick(dialog->findChild<QPushButton *>(answer), Qt::LeftButton);
    });
    LogCapture log;
    // Clicked directly; the question box opens inside this click.
    QTest::mouseClick(f.ui()->buttonReboot, Qt::LeftButton);
    QVERIFY(box.answered());
    QCOMPARE(title, QStringLiteral("Power Off"));
    QVERIFY(!textShown);
    QCOMPARE(left, QStringLiteral("Yes"));
    QCOMPARE(right, QStringLiteral("No"));

    // The device tree records each poweroff call. There must be exactly one for yes and none for
    // no, matching the shutdown log line.
    const QStringList calls = f.deviceRoot().calls(QStringLiteral("poweroff"));
    QCOMPARE(calls, poweredOff ? QStringList { QStringLiteral("poweroff") } : QStringList());
    QCOMPARE(log.contains(QStringLiteral("System shutting down...")), poweredOff);
}

OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialogStatus)
#include "tst_maindialog_status.moc"
