/*
 * Shows and hides the viewfinder guide lines of the camera page according to a four-state look:
 * Standby, Focused, Recording and RecordingFinished. Sensor readings move the look between Standby
 * and Focused, and out of RecordingFinished, while Recording is entered and left only through
 * setState or reset. Entering Recording remembers the previous state so that the matching set of
 * corner lines blinks on a timer. In Standby the depth line also follows the camera pitch. A null
 * form leaves every line untouched.
 */
#include "viewfinderoverlay.h"

#include "capturelog.h"
#include "ui_maindialog.h"

#include <QLabel>
#include <cmath>

namespace {
// Each timeout flips the phase, so a full on-and-off blink cycle takes 400 ms.
constexpr int blinkIntervalMs = 200;
}

ViewfinderOverlay::ViewfinderOverlay(Ui::MainDialog *form, QObject *parent)
    : QObject(parent)
    , m_form(form)
{
    // Returning here skips connecting the timer, so blinking never happens, and every line getter
    // returns an empty list.
    if (!m_form) {
        qCWarning(lcCapture) << "[ViewfinderOverlay] UI pointer is null, overlay will be disabled";
        return;
    }
    m_blinkTimer.setInterval(blinkIntervalMs);
    connect(&m_blinkTimer, &QTimer::timeout, this, &ViewfinderOverlay::onBlinkTimeout);
    // The camera page is made when first used; it starts in the standby look.
    m_form->whenBuilt(Ui::MainDialog::pageCameraUnit, this, [this] { applyLook(m_state); });
    qCDebug(lcCapture) << "[ViewfinderOverlay] Initialized";
}

ViewfinderOverlay::~ViewfinderOverlay()
{
    m_blinkTimer.stop();
}

QList<QWidget *> ViewfinderOverlay::centreLines() const
{
    if (!m_form)
        return {};
    return { m_form->labelLineC1, m_form->labelLineC2 };
}

QList<QWidget *> ViewfinderOverlay::focusedCentreLines() const
{
    if (!m_form)
        return {};
    return { m_form->labelLineC1_2, m_form->labelLineC2_2 };
}

QList<QWidget *> ViewfinderOverlay::cornerLines() const
{
    if (!m_form)
        return {};
    return { m_form->labelLineLT1, m_form->labelLineLT2, m_form->labelLineRT1, m_form->labelLineRT2,
             m_form->labelLineLB1, m_form->labelLineLB2, m_form->labelLineRB1, m_form->labelLineRB2 };
}

QList<QWidget *> ViewfinderOverlay::focusedCornerLines() const
{
    if (!m_form)
        return {};
    return { m_form->labelLineLT1_2, m_form->labelLineLT2_2, m_form->labelLineRT1_2, m_form->labelLineRT2_2,
             m_form->labelLineLB1_2, m_form->labelLineLB2_2, m_form->labelLineRB1_2, m_form->labelLineRB2_2 };
}

// Uses the state saved on entering Recording, so blinking from Focused toggles the focused corners
// and blinking from Standby toggles the plain ones.
QList<QWidget *> ViewfinderOverlay::blinkingGroup() const
{
    return m_savedState == Focused ? focusedCornerLines() : cornerLines();
}

void ViewfinderOverlay::setVisible(const QList<QWidget *> &group, bool visible)
{
    for (QWidget *w : group) {
        if (w)
            w->setVisible(visible);
    }
}

void ViewfinderOverlay::applyLook(State s)
{
    m_blinkTimer.stop();
    m_blinkPhase = true;
    if (!m_form)
        return;
    // In Recording both flags are false, so every group is hidden first and only the blinking
    // group is shown again below.
    const bool plain = s == Standby || s == RecordingFinished;
    const bool focused = s == Focused;
    setVisible(centreLines(), plain);
    setVisible(focusedCentreLines(), focused);
    setVisible(cornerLines(), plain);
    setVisible(focusedCornerLines(), focused);
    if (m_form->labelLineDOF)
        m_form->labelLineDOF->setVisible(plain);

    if (s == Recording) {
        m_blinkPhase = true;
        setVisible(blinkingGroup(), true);
        m_blinkTimer.start();
        qCDebug(lcCapture) << "[ViewfinderOverlay] Blink started";
    }
}

void ViewfinderOverlay::setState(State s)
{
    // The early return keeps a repeated Recording from overwriting the saved state with Recording
    // itself.
    if (s == m_state)
        return;
    qCDebug(lcCapture) << "[ViewfinderOverlay] State transition:" << int(m_state) << "->" << int(s);
    if (s == Recording) {
        m_savedState = m_state;
        qCDebug(lcCapture) << "[ViewfinderOverlay] Saved state before recording:" << int(m_savedState);
    }
    m_state = s;
    applyLook(s);
}

void ViewfinderOverlay::reset()
{
    setState(Standby);
}

bool ViewfinderOverlay::focusHolds(int distanceMm, bool irLampOn, double pitchDeg, double lux)
{
    // A lux that is not a number fails the comparison and counts as too bright.
    const bool lightOk = irLampOn || lux <= 1000.0;
    // For example, 1000 mm, pitch -4.2°, 1500 lux and the lamp off fails only on light, and
    // turning the lamp on makes it hold.
    return distanceMm >= 950 && distanceMm <= 1050 && std::fabs(pitchDeg) <= 5.0 && lightOk;
}

void ViewfinderOverlay::onSensorUpdate(int distanceMm, bool irLampOn, double pitchDeg, double lux)
{
    // Readings cannot end a recording; only setState or reset leaves Recording.
    if (m_state == Recording)
        return;
    const bool focus = focusHolds(distanceMm, irLampOn, pitchDeg, lux);
    const char *line = nullptr;
    // focusAchieved is emitted only between Standby and Focused; leaving RecordingFinished changes
    // the look silently.
    bool signal = false;
    State next = m_state;
    if (m_state == Standby && focus) {
        next = Focused;
        signal = true;
        line = "[ViewfinderOverlay] Focus condition met - pitch:";
    } else if (m_state == RecordingFinished && focus) {
        next = Focused;
        line = "[ViewfinderOverlay] Recording finished -> Focused - pitch:";
    } else if (m_state == Focused && !focus) {
        next = Standby;
        signal = true;
        line = "[ViewfinderOverlay] Focus condition lost - pitch:";
    } else if (m_state == RecordingFinished && !focus) {
        next = Standby;
        line = "[ViewfinderOverlay] Recording finished -> Standby - pitch:";
    }
    if (!line)
        return;
    setState(next);
    qCDebug(lcCapture).noquote() << line << pitchDeg << "distance:" << distanceMm << "lux:" << lux
                                 << "IR:" << (irLampOn ? "true" : "false");
    if (signal)
        emit focusAchieved(next == Focused);
}

void ViewfinderOverlay::updatePitchGuide(double pitchDeg)
{
    if (m_state != Standby || !m_form || !m_form->labelLineDOF)
        return;
    QLabel *line = m_form->labelLineDOF;
    if (pitchDeg > -30.0 && pitchDeg < 30.0) {
        // The line moves up 5 px per degree from y 200; pitch 10 gives 150, and pitch -29.9
        // truncates -149.5 to -149, giving 349.
        const int y = qBound(50, 200 - int(std::trunc(5.0 * pitchDeg)), 350);
        if (line->y() != y)
            line->move(line->x(), y);
        line->show();
    } else {
        line->hide();
    }
}

void ViewfinderOverlay::onBlinkTimeout()
{
    // The phase starts true from applyLook, so the first timeout hides the group.
    m_blinkPhase = !m_blinkPhase;
    setVisible(blinkingGroup(), m_blinkPhase);
}
