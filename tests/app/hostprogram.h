#pragma once

// The real program (tessaview) on the host stand-ins, under an X server of its own, pressed with
// xdotool as an operator presses the screen. It gets its own device tree, working directory (with
// its config.ini), deployment file, settings home and IR rotor attributes; its log is collected.
//
//     HostProgram program;
//     QVERIFY(program.isValid());
//     program.setDeployment("screening/port", server.port);
//     QVERIFY(program.start());
//     QVERIFY(program.screenUntilUpload());
//     const qint64 ms = program.terminate(30000);

#include "pageid.h"
#include "tempdeviceroot.h"

#include <QByteArray>
#include <QList>
#include <QMultiMap>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

class HostProgram
{
public:
    HostProgram();
    ~HostProgram();
    HostProgram(const HostProgram &) = delete;
    HostProgram &operator=(const HostProgram &) = delete;

    // Needs Xvfb and xdotool; a test skips when hasTools() is false.
    static bool hasTools();
    bool isValid() const { return m_valid; }
    TempDeviceRoot &root() { return m_root; }

    // Before start(): a "group/key" of config.ini or of the deployment file.
    void setConfig(const QString &key, const QVariant &value);
    void setDeployment(const QString &key, const QVariant &value);

    bool start();
    qint64 processId() const { return m_app.processId(); }

    // Reads the program's output until it holds marker (after from, a position in log()); false
    // after timeoutMs.
    bool waitForLog(const QByteArray &marker, int timeoutMs, int from = 0);
    QByteArray log();
    // The rest of the first log line that starts with prefix, or empty.
    QString logLineAfter(const QByteArray &prefix);

    void press(const QPoint &point) const;
    // Presses point until the log shows marker within a few seconds of a press (a press that came
    // before the window took presses is pressed again); false after timeoutMs.
    bool pressUntil(const QPoint &point, const QByteArray &marker, int timeoutMs);
    // Centre of a button of the form on the given page, in the full-screen window.
    static QPoint buttonCentre(PageID page, const char *name);
    // Where a widget of the form on the given page is, in the full-screen window.
    static QRect widgetRect(PageID page, const char *name);
    // Where the program's visible windows are on the screen.
    QList<QRect> windows() const;
    // Presses the left (or the right) of the two buttons of a message box that shows over the
    // window; false when no box has shown within timeoutMs.
    bool pressLeftBoxButton(int timeoutMs) { return pressBoxButton(false, timeoutMs); }
    bool pressRightBoxButton(int timeoutMs) { return pressBoxButton(true, timeoutMs); }

    // From the info-input page (its entries filled in for an end-to-end run) through the camera
    // page to the photo button; true once the recording's upload has begun.
    bool screenUntilUpload();

    // Whether the program runs (has not yet ended, not even as a zombie that is not reaped yet).
    bool isRunning() const;
    // The program's threads by name ("mail", "QXcbEventQueue", ...), as /proc shows them.
    QStringList threadNames() const;
    // The same, each with what the kernel shows it waiting in (/proc's wchan: "0" while it runs).
    QMultiMap<QString, QString> threadWaits() const;
    // Processes below the program, as /proc shows them now.
    QList<int> descendants() const;

    // Sends SIGTERM and waits at most timeoutMs for the program to end; the milliseconds it took,
    // or -1. While it waits, whileEnding is called now and then with the program still running.
    qint64 terminate(int timeoutMs, const std::function<void()> &whileEnding = {});
    QProcess &process() { return m_app; }

private:
    bool pressBoxButton(bool right, int timeoutMs);
    QString xdotoolOutput(const QStringList &arguments) const;

    TempDeviceRoot m_root;
    QTemporaryDir m_dir; // working directory, deployment file, settings home, IR rotor
    QProcess m_xvfb;
    QProcess m_app;
    QString m_display;
    QByteArray m_log;
    bool m_valid = false;
};
