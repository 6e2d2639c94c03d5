#pragma once

// Runs sim/ir-rotor (Debian's /usr/bin/python3) on an attribute directory for one test; it plays
// the IR LED rotor driver's sysfs attributes and the camera's strobe. Stopped when destroyed.

#include "processend.h"
#include "tempdeviceroot.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QtTest>

class RotorSimulator
{
public:
    RotorSimulator() = default;
    ~RotorSimulator() { stop(); }
    RotorSimulator(const RotorSimulator &) = delete;
    RotorSimulator &operator=(const RotorSimulator &) = delete;

    // Starts the simulator on dir (extra: e.g. "--no-strobe") and waits until it has written its
    // attributes.
    bool start(const QString &dir, const QStringList &extra = QStringList())
    {
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList { TempDeviceRoot::sourceDir() + QStringLiteral("/sim/ir-rotor"),
                                      QStringLiteral("--root"), dir }
                            + extra);
        if (!m_process.waitForStarted(10000))
            return false;
        return QTest::qWaitFor([&] { return QFile::exists(dir + QStringLiteral("/done")); }, 20000);
    }

    qint64 processId() const { return m_process.processId(); }

    // Whether it has ended (a simulator that outlives its SIGKILL fails the test).
    bool stop() { return endProcess(m_process); }

private:
    QProcess m_process;
};
