#pragma once

// The stand-in supplicant of sim/ (Debian's /usr/bin/python3), on the control socket
// /var/run/wpa_supplicant/wlan0 of the current OCULANE_ROOT, with its saved networks in
// /etc/wpa_supplicant/standin-saved.json there. command() talks to it like a second client,
// also with its "SIM_" commands. stop() and start() end it and start a new one on the same socket
// path and saved networks, as when the device's supplicant restarts.

#include "devicepath.h"
#include "processend.h"
#include "tempdeviceroot.h"
#include "wpactrl.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>

class StandInSupplicant
{
public:
    // networksJson: the access points (the stand-in's own list when empty).
    explicit StandInSupplicant(const QByteArray &networksJson = QByteArray())
    {
        const QString root = platform::deviceRoot();
        args = QStringList { TempDeviceRoot::sourceDir() + QStringLiteral("/sim/wpa-supplicant-standin"),
                             QStringLiteral("--ctrl-dir"),
                             root + QStringLiteral("/var/run/wpa_supplicant"),
                             QStringLiteral("--saved"),
                             root + QStringLiteral("/etc/wpa_supplicant/standin-saved.json"),
                             QStringLiteral("--exit-with-parent") };
        if (!networksJson.isEmpty()) {
            QFile f(root + QStringLiteral("/etc/standin-networks.json"));
            if (!f.open(QIODevice::WriteOnly) || f.write(networksJson) != networksJson.size())
                return;
            f.close();
            args << QStringLiteral("--networks") << f.fileName();
        }
        path = root + QStringLiteral("/var/run/wpa_supplicant/wlan0");
        start();
    }

    ~StandInSupplicant() { stop(); }

    bool isReady() const { return ready; }
    qint64 processId() const { return process.processId(); }

    // Starts the stand-in (again); true once its socket answers. An interpreter's start on a busy
    // machine can take long: only one that ended or never answered within minutes fails.
    bool start()
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("/usr/bin/python3"), args);
        ready = false;
        if (!process.waitForStarted(startMs))
            return false;
        QDeadlineTimer deadline(startMs);
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(int(deadline.remainingTime())))
                return false;
        }
        ready = process.readLine().trimmed() == "ready";
        return ready;
    }

    // Ends the stand-in; its socket file goes with it.
    void stop()
    {
        if (ctrl)
            wpa_ctrl_close(ctrl);
        ctrl = nullptr;
        endProcess(process);
        ready = false;
    }

    QString command(const QString &text)
    {
        if (!ctrl)
            ctrl = wpa_ctrl_open(path.toLocal8Bit().constData());
        if (!ctrl)
            return QStringLiteral("<no connection>");
        const QByteArray bytes = text.toUtf8();
        char reply[4096];
        size_t length = sizeof(reply) - 1;
        if (wpa_ctrl_request(ctrl, bytes.constData(), size_t(bytes.size()), reply, &length, nullptr) < 0)
            return QStringLiteral("<no reply>");
        return QString::fromUtf8(reply, int(length));
    }

private:
    static constexpr int startMs = 180000;
    QProcess process;
    QStringList args;
    QString path;
    wpa_ctrl *ctrl = nullptr;
    bool ready = false;
};
