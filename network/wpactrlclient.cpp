#include "wpactrlclient.h"

#include "devicepath.h"
#include "networklog.h"
#include "wpactrl.h"
#include "wpaevent.h"

#include <QMutexLocker>
#include <QSocketNotifier>
#include <QStringList>

namespace {
constexpr size_t bufferSize = 4096;
}

WpaCtrlClient::WpaCtrlClient(const QString &interfaceName, QObject *parent)
    : QObject(parent)
    , interfaceName(interfaceName)
    // A PC run only ever talks to a supplicant inside its own device tree.
    , ctrlPath(platform::guardedDevicePath(QStringLiteral("/var/run/wpa_supplicant/%1").arg(interfaceName)))
{
}

WpaCtrlClient::~WpaCtrlClient()
{
    close();
}

bool WpaCtrlClient::open()
{
    QMutexLocker lock(&mutex);
    if (commandConnection)
        return true;
    if (!ctrlPath.isEmpty())
        commandConnection = wpa_ctrl_open(ctrlPath.toLocal8Bit().constData());
    if (!commandConnection) {
        qCWarning(lcNetwork) << "[WpaCtrl] Failed to open command socket:" << ctrlPath;
        return false;
    }
    qCDebug(lcNetwork) << "[WpaCtrl] Command socket opened:" << ctrlPath;
    return true;
}

bool WpaCtrlClient::isOpen() const
{
    QMutexLocker lock(&mutex);
    return commandConnection != nullptr;
}

WifiCommandResult WpaCtrlClient::sendCommand(const QString &command)
{
    QMutexLocker lock(&mutex);
    if (!commandConnection)
        return WifiCommandResult::failure(NotConnected, QStringLiteral("Socket not open"));

    const QByteArray bytes = command.toUtf8();
    char reply[bufferSize];
    size_t length = bufferSize - 1;
    const int r = wpa_ctrl_request(commandConnection, bytes.constData(), static_cast<size_t>(bytes.size()),
                                   reply, &length, nullptr);
    if (r == -2)
        return WifiCommandResult::failure(Timeout, QStringLiteral("Command timeout"));
    if (r < 0)
        return WifiCommandResult::failure(CommandFailed, QStringLiteral("Command failed"));
    const QString text = QString::fromUtf8(reply, static_cast<int>(length)).trimmed();
    if (text == QLatin1String("FAIL"))
        return WifiCommandResult::failure(CommandFailed, QStringLiteral("Command returned FAIL"));
    return WifiCommandResult::success(text);
}

bool WpaCtrlClient::startMonitoring()
{
    QMutexLocker lock(&mutex);
    if (monitorConnection)
        return true;
    if (!ctrlPath.isEmpty())
        monitorConnection = wpa_ctrl_open(ctrlPath.toLocal8Bit().constData());
    if (!monitorConnection) {
        qCWarning(lcNetwork) << "[WpaCtrl] Failed to open monitor socket";
        return false;
    }
    if (wpa_ctrl_attach(monitorConnection) < 0) {
        qCWarning(lcNetwork) << "[WpaCtrl] Failed to attach monitor";
        wpa_ctrl_close(monitorConnection);
        monitorConnection = nullptr;
        return false;
    }
    monitorNotifier = new QSocketNotifier(wpa_ctrl_get_fd(monitorConnection), QSocketNotifier::Read, this);
    connect(monitorNotifier, &QSocketNotifier::activated, this, &WpaCtrlClient::onSocketReadyRead);
    qCDebug(lcNetwork) << "[WpaCtrl] Event monitoring started";
    return true;
}

void WpaCtrlClient::stopMonitoring()
{
    QMutexLocker lock(&mutex);
    stopMonitoringLocked();
}

bool WpaCtrlClient::isMonitoring() const
{
    QMutexLocker lock(&mutex);
    return monitorConnection != nullptr;
}

void WpaCtrlClient::close()
{
    QMutexLocker lock(&mutex);
    stopMonitoringLocked();
    if (commandConnection) {
        wpa_ctrl_close(commandConnection);
        commandConnection = nullptr;
        qCDebug(lcNetwork) << "[WpaCtrl] Command socket closed";
    }
}

void WpaCtrlClient::stopMonitoringLocked()
{
    if (monitorNotifier) {
        monitorNotifier->setEnabled(false);
        delete monitorNotifier;
        monitorNotifier = nullptr;
    }
    if (monitorConnection) {
        wpa_ctrl_detach(monitorConnection);
        wpa_ctrl_close(monitorConnection);
        monitorConnection = nullptr;
        qCDebug(lcNetwork) << "[WpaCtrl] Event monitoring stopped";
    }
}

void WpaCtrlClient::onSocketReadyRead()
{
    QStringList messages;
    {
        QMutexLocker lock(&mutex);
        if (!monitorConnection)
            return;
        while (wpa_ctrl_pending(monitorConnection) > 0) {
            char buffer[bufferSize];
            size_t length = bufferSize - 1;
            if (wpa_ctrl_recv(monitorConnection, buffer, &length) < 0)
                break;
            messages.append(QString::fromUtf8(buffer, static_cast<int>(length)));
        }
    }
    for (const QString &message : messages)
        dispatchEvent(message);
}

void WpaCtrlClient::dispatchEvent(const QString &message)
{
    qCDebug(lcNetwork) << "[WPA Event]" << message;
    const WpaEvent event = WpaEvent::parse(message);
    switch (event.type) {
    case WpaEvent::Connected:
        emit connected(event.bssid);
        break;
    case WpaEvent::Disconnected:
        emit disconnected(event.bssid);
        break;
    case WpaEvent::ScanResults:
        emit scanResults();
        break;
    case WpaEvent::AuthReject:
        emit authReject(message);
        break;
    case WpaEvent::NetworkNotFound:
        emit networkNotFound();
        break;
    case WpaEvent::WrongKey:
        emit wrongKey(event.ssid);
        break;
    case WpaEvent::StateChange:
        emit stateChanged(event.state);
        break;
    case WpaEvent::Other:
        break;
    }
}
