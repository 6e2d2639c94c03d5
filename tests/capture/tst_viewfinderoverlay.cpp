// The viewfinder overlay on the main window's form: focus judgement, its signal, the looks of the
// four states, the blinking corner groups and the depth-of-field line.
#include "logcapture.h"
#include "ui_maindialog.h"
#include "viewfinderoverlay.h"

#include <QDialog>
#include <QLabel>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Builds the main dialog from its generated form and shows it, so the overlay drives the real
// corner, centre and depth-of-field labels. The overlay takes the form's ui pointer and turns
// sensor updates into Standby, Focused, Recording and RecordingFinished states. It emits
// focusAchieved when focus is gained or lost outside a recording, and it shows or hides label
// groups to match each state. The tests read the outcome through shown(), which reduces a group to
// all, none or mixed, and through LogCapture, whose text must match the overlay's log lines. A
// null ui pointer keeps the state logic running without any widgets.
struct Form
{
    // The dialog is shown so that child widgets count as not hidden until the overlay hides them.
    Form()
    {
        ui.setupUi(&dialog);
        dialog.show();
    }
    // The eight plain corner lines. They show in Standby and RecordingFinished, and they blink
    // during a recording that did not begin from Focused.
    QList<QWidget *> corners() const
    {
        return { ui.labelLineLT1, ui.labelLineLT2, ui.labelLineRT1, ui.labelLineRT2,
                 ui.labelLineLB1, ui.labelLineLB2, ui.labelLineRB1, ui.labelLineRB2 };
    }
    // The _2 copies drawn in Focused. These are the ones that blink when a recording begins from
    // Focused.
    QList<QWidget *> focusedCorners() const
    {
        return { ui.labelLineLT1_2, ui.labelLineLT2_2, ui.labelLineRT1_2, ui.labelLineRT2_2,
                 ui.labelLineLB1_2, ui.labelLineLB2_2, ui.labelLineRB1_2, ui.labelLineRB2_2 };
    }
    QList<QWidget *> centres() const { return { ui.labelLineC1, ui.labelLineC2 }; }
    QList<QWidget *> focusedCentres() const { return { ui.labelLineC1_2, ui.labelLineC2_2 }; }

    // Declared before ui. The form's widgets are children of this dialog and go with it.
    QDialog dialog;
    Ui::MainDialog ui;
};

// 1 all shown, 0 all hidden, -1 mixed (as set on the widgets; the camera page itself is not current).
int shown(const QList<QWidget *> &group)
{
    // Counts widgets that have not been explicitly hidden. isHidden is used rather than isVisible,
    // which stays false while the page is off screen.
    int visible = 0;
    for (QWidget *w : group)
        visible += w->isHidden() ? 0 : 1;
    // For example, 8 of 8 shown gives 1, none gives 0, and 3 of 8 gives -1.
    return visible == group.size() ? 1 : visible == 0 ? 0 : -1;
}

} // namespace

class TestViewfinderOverlay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void focusBoundaries_data();
    void focusBoundaries();
    void focusSignalledOnceEachWay();
    void looksOfTheStates_data();
    void looksOfTheStates();
    void recordingBlinksTheSavedGroup_data();
    void recordingBlinksTheSavedGroup();
    void recordingIgnoresUpdatesAndFinishesSilently();
    void sameStateChangesNothing();
    void pitchGuide_data();
    void pitchGuide();
    void withoutAForm();
};

// The limits these rows pin down: distance from 950 to 1050 mm inclusive, pitch within plus or
// minus 5.0, and lux at most 1000. The lamp lifts the lux limit, even for NaN, but not the
// distance limit. Without the lamp, NaN lux never focuses.
void TestViewfinderOverlay::focusBoundaries_data()
{
    QTest::addColumn<int>("distance");
    QTest::addColumn<bool>("lamp");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("lux");
    QTest::addColumn<bool>("focus");

    QTest::newRow("949 mm") << 949 << false << 0.0 << 100.0 << false;
    QTest::newRow("950 mm") << 950 << false << 0.0 << 100.0 << true;
    QTest::newRow("1050 mm") << 1050 << false << 0.0 << 100.0 << true;
    QTest::newRow("1051 mm") << 1051 << false << 0.0 << 100.0 << false;
    QTest::newRow("pitch +5.0") << 1000 << false << 5.0 << 100.0 << true;
    QTest::newRow("pitch -5.0") << 1000 << false << -5.0 << 100.0 << true;
    QTest::newRow("pitch 5.01") << 1000 << false << 5.01 << 100.0 << false;
    QTest::newRow("pitch -5.01") << 1000 << false << -5.01 << 100.0 << false;
    QTest::newRow("lux 1000.0") << 1000 << false << 0.0 << 1000.0 << true;
    QTest::newRow("lux 1000.01") << 1000 << false << 0.0 << 1000.01 << false;
    QTest::newRow("lamp on, lux 50000") << 1000 << true << 0.0 << 50000.0 << true;
    QTest::newRow("camera dark 0.0") << 1000 << false << 0.0 << 0.0 << true;
    QTest::newRow("camera bright 1001.0") << 1000 << false << 0.0 << 1001.0 << false;
    QTest::newRow("lux not a number")
        << 1000 << false << 0.0 << std::numeric_limits<double>::quiet_NaN() << false;
    QTest::newRow("lamp on, lux not a number")
        << 1000 << true << 0.0 << std::numeric_limits<double>::quiet_NaN() << true;
    QTest::newRow("lamp does not help the distance") << 940 << true << 0.0 << 0.0 << false;
}

// A single update on a fresh Standby overlay. The state becomes Focused or stays Standby, and the
// signal fires once only when focus is reached.
void TestViewfinderOverlay::focusBoundaries()
{
    QFETCH(int, distance);
    QFETCH(bool, lamp);
    QFETCH(double, pitch);
    QFETCH(double, lux);
    QFETCH(bool, focus);

    Form form;
    ViewfinderOverlay overlay(&form.ui);
    QSignalSpy spy(&overlay, &ViewfinderOverlay::focusAchieved);
    overlay.onSensorUpdate(distance, lamp, pitch, lux);
    QCOMPARE(overlay.state(), focus ? ViewfinderOverlay::Focused : ViewfinderOverlay::Standby);
    QCOMPARE(spy.count(), focus ? 1 : 0);
}

void TestViewfinderOverlay::focusSignalledOnceEachWay()
{
    Form form;
    ViewfinderOverlay overlay(&form.ui);
    QSignalSpy spy(&overlay, &ViewfinderOverlay::focusAchieved);
    LogCapture log;
    // The log prints the pitch, distance, lux and lamp flag of the update that met the condition,
    // and prints states as integers, 0 to 1 here. The second in-range update emits nothing.
    overlay.onSensorUpdate(1000, false, 1.5, 200.0);
    overlay.onSensorUpdate(1001, false, 1.0, 210.0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QVERIFY(log.contains(QStringLiteral(
        "[ViewfinderOverlay] Focus condition met - pitch: 1.5 distance: 1000 lux: 200 IR: false")));
    QVERIFY(log.contains(QStringLiteral("[ViewfinderOverlay] State transition: 0 -> 1")));

    // 1200 mm is out of range even with the lamp on. The lost signal carries false, and the log
    // shows IR: true from this update.
    overlay.onSensorUpdate(1200, true, 1.0, 210.0);
    // A further out-of-range update emits nothing more, so the count stays at two.
    overlay.onSensorUpdate(1300, false, 1.0, 210.0);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    QVERIFY(log.contains(QStringLiteral(
        "[ViewfinderOverlay] Focus condition lost - pitch: 1 distance: 1200 lux: 210 IR: true")));
    QCOMPARE(overlay.state(), ViewfinderOverlay::Standby);
}

// Standby and RecordingFinished use the plain group together with the depth-of-field line. Focused
// uses the _2 group and hides the line.
void TestViewfinderOverlay::looksOfTheStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("plain");
    QTest::addColumn<int>("focused");
    QTest::newRow("Standby") << int(ViewfinderOverlay::Standby) << 1 << 0;
    QTest::newRow("Focused") << int(ViewfinderOverlay::Focused) << 0 << 1;
    QTest::newRow("RecordingFinished") << int(ViewfinderOverlay::RecordingFinished) << 1 << 0;
}

void TestViewfinderOverlay::looksOfTheStates()
{
    QFETCH(int, state);
    QFETCH(int, plain);
    QFETCH(int, focused);
    Form form;
    ViewfinderOverlay overlay(&form.ui);
    // Every row passes through Focused first, so each row checks the move into its state from the
    // focused look.
    overlay.setState(ViewfinderOverlay::Focused);
    overlay.setState(ViewfinderOverlay::State(state));
    // The Standby row also calls reset(), and the plain look must still hold after it.
    if (state == ViewfinderOverlay::Standby)
        overlay.reset();
    QCOMPARE(shown(form.centres()), plain);
    QCOMPARE(shown(form.corners()), plain);
    QCOMPARE(shown({ form.ui.labelLineDOF }), plain);
    QCOMPARE(shown(form.focusedCentres()), focused);
    QCOMPARE(shown(form.focusedCorners()), focused);
}

// The saved state picks which corner group blinks: only Focused picks the _2 group.
void TestViewfinderOverlay::recordingBlinksTheSavedGroup_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("focusedGroup");
    QTest::newRow("from Focused") << int(ViewfinderOverlay::Focused) << true;
    QTest::newRow("from Standby") << int(ViewfinderOverlay::Standby) << false;
    QTest::newRow("from RecordingFinished") << int(ViewfinderOverlay::RecordingFinished) << false;
}

void TestViewfinderOverlay::recordingBlinksTheSavedGroup()
{
    QFETCH(int, from);
    QFETCH(bool, focusedGroup);
    Form form;
    ViewfinderOverlay overlay(&form.ui);
    // Reach the starting state the way the window does.
    if (from == ViewfinderOverlay::Focused)
        overlay.onSensorUpdate(1000, false, 0.0, 10.0);
    // RecordingFinished can only be reached by passing through Recording.
    if (from == ViewfinderOverlay::RecordingFinished) {
        overlay.setState(ViewfinderOverlay::Recording);
        overlay.setState(ViewfinderOverlay::RecordingFinished);
    }
    QCOMPARE(int(overlay.state()), from);

    LogCapture log;
    overlay.setState(ViewfinderOverlay::Recording);
    // The saved state is logged as an integer. Only its corner group shows; the other group, both
    // centre groups and the line are hidden.
    QVERIFY(log.contains(QStringLiteral("[ViewfinderOverlay] Saved state before recording: %1").arg(from)));
    QVERIFY(log.contains(QStringLiteral("[ViewfinderOverlay] Blink started")));
    const QList<QWidget *> blinking = focusedGroup ? form.focusedCorners() : form.corners();
    const QList<QWidget *> still = focusedGroup ? form.corners() : form.focusedCorners();
    QCOMPARE(shown(blinking), 1);
    QCOMPARE(shown(still), 0);
    QCOMPARE(shown(form.centres() + form.focusedCentres() + QList<QWidget *> { form.ui.labelLineDOF }), 0);

    // Each onBlinkTimeout toggles the blinking group, first off and then on, while the other group
    // stays hidden.
    overlay.onBlinkTimeout();
    QCOMPARE(shown(blinking), 0);
    overlay.onBlinkTimeout();
    QCOMPARE(shown(blinking), 1);
    QCOMPARE(shown(still), 0);

    // The timer drives it on its own, 200 ms on and 200 ms off.
    QTRY_COMPARE_WITH_TIMEOUT(shown(blinking), 0, 20000);
    // Waiting first for off and then for on shows that the timer toggles in both directions.
    QTRY_COMPARE_WITH_TIMEOUT(shown(blinking), 1, 20000);
}

void TestViewfinderOverlay::recordingIgnoresUpdatesAndFinishesSilently()
{
    Form form;
    ViewfinderOverlay overlay(&form.ui);
    QSignalSpy spy(&overlay, &ViewfinderOverlay::focusAchieved);
    overlay.onSensorUpdate(1000, false, 0.0, 10.0);
    // During a recording, sensor updates and the pitch guide are ignored: the state holds, and the
    // line stays hidden.
    overlay.setState(ViewfinderOverlay::Recording);
    overlay.onSensorUpdate(2000, false, 0.0, 10.0);
    overlay.updatePitchGuide(10.0);
    QCOMPARE(overlay.state(), ViewfinderOverlay::Recording);
    QVERIFY(form.ui.labelLineDOF->isHidden());

    // After the recording, focus held again returns to Focused without a second signal, so an
    // automatic capture does not start again by itself.
    overlay.setState(ViewfinderOverlay::RecordingFinished);
    LogCapture log;
    // 1000 mm is in range, so RecordingFinished moves to Focused and logs that move, with no new
    // signal.
    overlay.onSensorUpdate(1000, false, 0.0, 10.0);
    QCOMPARE(overlay.state(), ViewfinderOverlay::Focused);
    QCOMPARE(spy.count(), 1);
    QVERIFY(log.contains(QStringLiteral("[ViewfinderOverlay] Recording finished -> Focused - pitch:")));

    overlay.setState(ViewfinderOverlay::Recording);
    overlay.setState(ViewfinderOverlay::RecordingFinished);
    // 1500 mm is out of range, so the state goes to Standby, again without a signal. The count
    // stays at the one from the start.
    overlay.onSensorUpdate(1500, false, 0.0, 10.0);
    QCOMPARE(overlay.state(), ViewfinderOverlay::Standby);
    QCOMPARE(spy.count(), 1);
    QVERIFY(log.contains(QStringLiteral("[ViewfinderOverlay] Recording finished -> Standby - pitch:")));
}

// Setting the current state again does nothing: no log line, and the blink phase carries on from
// where it was.
void TestViewfinderOverlay::sameStateChangesNothing()
{
    Form form;
    ViewfinderOverlay overlay(&form.ui);
    overlay.setState(ViewfinderOverlay::Recording);
    // One toggle hides the plain corners, which blink because the recording began from Standby.
    overlay.onBlinkTimeout();
    QCOMPARE(shown(form.corners()), 0);
    LogCapture log;
    overlay.setState(ViewfinderOverlay::Recording);
    QVERIFY(log.texts().isEmpty());
    // The blinking goes on from where it was.
    QCOMPARE(shown(form.corners()), 0);
    QTRY_COMPARE_WITH_TIMEOUT(shown(form.corners()), 1, 20000);
}

// y follows 200 minus five times the pitch, with the product truncated toward zero. For example,
// 0.19 gives 0.95, truncated to 0, so y is 200; -0.39 gives -1.95, truncated to -1, so y is 201;
// 29.9 gives 149.5, truncated to 149, so y is 51. At 30 or beyond in either direction the line
// hides.
void TestViewfinderOverlay::pitchGuide_data()
{
    QTest::addColumn<double>("pitch");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("y");
    QTest::newRow("level") << 0.0 << true << 200;
    QTest::newRow("+10") << 10.0 << true << 150;
    QTest::newRow("-10") << -10.0 << true << 250;
    QTest::newRow("+0.19 truncates") << 0.19 << true << 200;
    QTest::newRow("-0.39 truncates") << -0.39 << true << 201;
    QTest::newRow("+29.9") << 29.9 << true << 51;
    QTest::newRow("-29.9") << -29.9 << true << 349;
    QTest::newRow("+30 hides") << 30.0 << false << -1;
    QTest::newRow("-30 hides") << -30.0 << false << -1;
}

void TestViewfinderOverlay::pitchGuide()
{
    QFETCH(double, pitch);
    QFETCH(bool, visible);
    QFETCH(int, y);
    Form form;
    ViewfinderOverlay overlay(&form.ui);
    // Only y may change; x must stay where the form put it.
    const int x = form.ui.labelLineDOF->x();
    overlay.updatePitchGuide(pitch);
    QCOMPARE(!form.ui.labelLineDOF->isHidden(), visible);
    if (visible) {
        QCOMPARE(form.ui.labelLineDOF->y(), y);
        QCOMPARE(form.ui.labelLineDOF->x(), x);
    }
    // Shown again as soon as the pitch is back in range.
    overlay.updatePitchGuide(2.0);
    QVERIFY(!form.ui.labelLineDOF->isHidden());
    // At pitch 2.0 the product is 10, so y is 190.
    QCOMPARE(form.ui.labelLineDOF->y(), 190);

    // Only in Standby.
    overlay.onSensorUpdate(1000, false, 2.0, 10.0);
    overlay.updatePitchGuide(-10.0);
    QVERIFY(form.ui.labelLineDOF->isHidden());
    QCOMPARE(form.ui.labelLineDOF->y(), 190);
}

void TestViewfinderOverlay::withoutAForm()
{
    LogCapture log;
    // With a null form the overlay logs a warning, yet focus judgement, the signal, blinking, the
    // guide and reset must all run without touching widgets.
    ViewfinderOverlay overlay(nullptr);
    QVERIFY(log.contains(QtWarningMsg,
                         QStringLiteral("[ViewfinderOverlay] UI pointer is null, overlay will be disabled")));
    QSignalSpy spy(&overlay, &ViewfinderOverlay::focusAchieved);
    overlay.onSensorUpdate(1000, false, 0.0, 10.0);
    QCOMPARE(overlay.state(), ViewfinderOverlay::Focused);
    QCOMPARE(spy.count(), 1);
    overlay.setState(ViewfinderOverlay::Recording);
    overlay.onBlinkTimeout();
    overlay.updatePitchGuide(3.0);
    overlay.reset();
    QCOMPARE(overlay.state(), ViewfinderOverlay::Standby);
}

QTEST_MAIN(TestViewfinderOverlay)
#include "tst_viewfinderoverlay.moc"
