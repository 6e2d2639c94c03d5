#pragma once

// Runs sim/ir-rotor (Debian's /usr/bin/python3) on an attribute directory for one test; it plays
// the IR LED rotor driver's sysfs attributes and the camera's strobe. Stopped when destroyed.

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

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};
