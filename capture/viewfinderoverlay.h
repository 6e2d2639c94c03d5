#pragma once

#include <QObject>
#include <QTimer>

class QWidget;
namespace Ui {
class MainDialog;
}

// The focus guide over the camera page: decides from distance, pitch and light whether the device
// is in position, shows the plain or the focused set of line labels, moves the depth-of-field line
// with the pitch and blinks the corner lines while a recording runs.
class ViewfinderOverlay : public QObject
{
    Q_OBJECT
public:
    enum State { Standby = 0, Focused = 1, Recording = 2, RecordingFinished = 3 };
    Q_ENUM(State)

    ViewfinderOverlay(Ui::MainDialog *form, QObject *parent = nullptr);
    ~ViewfinderOverlay() override;

    State state() const { return m_state; }
    void setState(State s);
    void reset();
    void onSensorUpdate(int distanceMm, bool irLampOn, double pitchDeg, double lux);
    void updatePitchGuide(double pitchDeg);

    // The focus condition alone: 950..1050 mm, |pitch| <= 5.0, and lux <= 1000.0 or the lamp on.
    static bool focusHolds(int distanceMm, bool irLampOn, double pitchDeg, double lux);

Q_SIGNALS:
    void focusAchieved(bool success);

public Q_SLOTS:
    void onBlinkTimeout();

private:
    QList<QWidget *> centreLines() const;
    QList<QWidget *> focusedCentreLines() const;
    QList<QWidget *> cornerLines() const;
    QList<QWidget *> focusedCornerLines() const;
    QList<QWidget *> blinkingGroup() const;
    static void setVisible(const QList<QWidget *> &group, bool visible);
    void applyLook(State s);

    Ui::MainDialog *m_form;
    State m_state = Standby;
    State m_savedState = Standby;
    QTimer m_blinkTimer;
    bool m_blinkPhase = true;
};
