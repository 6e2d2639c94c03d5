#pragma once

#include "bluetoothprinter.h"
#include "btdevice.h"

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class AppConfig;
class BtPrinterManager;

// The one object through which the main window uses a Bluetooth receipt printer: scans and binds
// through its BtPrinterManager, stores a bound printer's address in the settings ("bt_id"), checks
// a fresh binding with keep-alive prints, and runs the test page and receipt jobs off the GUI
// thread, one at a time. Every outcome comes back as a signal on the GUI thread. Its end stops a job
// or a connection test under way at once (nothing is sent again, what the link has not taken is
// dropped), so that none outlives it waiting on a link that stalls.
class BluetoothPrinterService : public QObject
{
    Q_OBJECT
public:
    // Waits and bounds; tests shorten them.
    struct Timing
    {
        QList<int> connectionTestWaitsMs { 800, 1500, 2000 }; // before each keep-alive attempt
        int bindCooldownMs = 2000; // after a bind (and its test) ended, before the next one
        std::function<qint64()> monotonicMs; // empty: QElapsedTimer's monotonic clock
    };

    explicit BluetoothPrinterService(AppConfig *config, QObject *parent = nullptr);
    // A printer on another device node or with other job timings (tests).
    BluetoothPrinterService(AppConfig *config, const BluetoothPrinter &printer, const Timing &timing,
                            QObject *parent = nullptr);
    ~BluetoothPrinterService() override;

    BtPrinterManager *manager() const { return btManager; }
    bool isScanning() const;

    // 1 from bindDevice until the bind failed or its connection test ended.
    bool isBindInProgress() const { return bindInProgress.load() != 0; }
    // Milliseconds since the last bind (and its test) ended; -1 before the first.
    qint64 msSinceBindEnded() const;
    // A bind runs, or the last one ended less than the cool-down ago.
    bool isBindBusy() const;
    QString lastBindMac() const { return lastBindMacValue; }
    QList<BtDevice> lastDevices() const { return lastDeviceList; }

public slots:
    void startScan(int durationMs);
    void bindDevice(const QString &mac, int channel);
    void printTestPage();
    void printScreeningResult(const BluetoothPrinter::ScreeningPayload &payload);

signals:
    void scanFinished(const QList<BtDevice> &devices);
    void bindFinished(bool ok, const QString &mac, int channel, const QString &message);
    void printFinished(bool ok, const QString &message);
    void errorOccurred(const QString &message);
    void scanStopped();

private slots:
    void handleScanResult(const QList<BtDevice> &devices);
    void handleBindResult(bool ok, const QString &mac, int channel, const QString &message);
    void handleError(const QString &message);

private:
    struct Shared;
    void startConnectionTest();
    void finishBindTest(bool passed);
    void runPrintJob(const std::function<QString(const BluetoothPrinter &)> &job);
    qint64 nowMs() const;

    AppConfig *appConfig;
    BtPrinterManager *btManager;
    // The printer and the lock of the serial device, shared with pool tasks that may outlive us.
    std::shared_ptr<Shared> shared;
    QList<BtDevice> lastDeviceList;
    std::atomic<int> bindInProgress { 0 };
    qint64 bindEndedMs = -1;
    QString lastBindMacValue;
    Timing timing;
};
