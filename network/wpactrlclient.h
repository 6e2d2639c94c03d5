#pragma once

#include "wificommandresult.h"

#include <QMutex>
#include <QObject>
#include <QString>

class QSocketNotifier;
struct wpa_ctrl;

// The line to wpa_supplicant for one network interface: a command connection for request and reply,
// and a monitor connection on which the supplicant's events arrive and become signals. Commands may
// come from any thread; the signals are raised on the client's own thread, after the lock is
// released, so a slot may send a command.
class WpaCtrlClient : public QObject
{
    Q_OBJECT
public:
    explicit WpaCtrlClient(const QString &interfaceName, QObject *parent = nullptr);
    ~WpaCtrlClient() override;

    bool open();
    bool isOpen() const;
    WifiCommandResult sendCommand(const QString &command);
    bool startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const;
    void close();

    QString socketPath() const { return ctrlPath; }

signals:
    void connected(const QString &bssid);
    void disconnected(const QString &bssid);
    void scanResults();
    void authReject(const QString &reason);
    void networkNotFound();
    void wrongKey(const QString &ssid);
    void stateChanged(const QString &state);

private slots:
    void onSocketReadyRead();

private:
    void stopMonitoringLocked();
    void dispatchEvent(const QString &message);

    wpa_ctrl *commandConnection = nullptr;
    wpa_ctrl *monitorConnection = nullptr;
    QSocketNotifier *monitorNotifier = nullptr;
    QString interfaceName;
    QString ctrlPath;
    mutable QMutex mutex;
};
