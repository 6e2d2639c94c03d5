#pragma once

#include "btdevice.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>

// Finds Bluetooth receipt printers and binds one to /dev/rfcomm0, by running the BlueZ programs
// bluetoothctl and rfcomm (through platform::ProgramRunner). Lives on the GUI thread; every step is
// driven by process and timer signals and never blocks.
//
// Scan: bluetoothctl with discovery on for a given time; the devices whose name contains "printer"
// or "pos" (any case) come back as scanResultReady. Every scan that started a program ends with
// scanStopped once that program has ended (or was killed after its bound).
//
// Bind: pair and trust with bluetoothctl, then "rfcomm release 0" and "rfcomm bind 0 <mac> <ch>".
// An address reaches the programs only after it matched isValidMac(), and always as an argument
// (or a stdin line) of its own.
class BtPrinterManager : public QObject
{
    Q_OBJECT
public:
    // Bounds of the steps; tests shorten them.
    struct Timing
    {
        int commandDelayMs = 100; // between the start of the scan program and its commands
        int scanExitKillMs = 2000; // a scan program told to exit is killed after this
        int pairKillMs = 10000; // limit of the pairing program
        int rfcommKillMs = 1000; // limit of each rfcomm run
    };

    explicit BtPrinterManager(QObject *parent = nullptr);
    ~BtPrinterManager() override;

    void setTiming(const Timing &timing) { this->timing = timing; }

    bool isScanning() const;
    bool isBinding() const { return bindInProgress.load() != 0; }

    // True when the whole text is six pairs of hexadecimal digits separated by colons.
    static bool isValidMac(const QString &mac);

    // Whether a line of the pairing output says that the device at mac is paired: bluetoothctl's
    // "Pairing successful", its "[CHG] Device <mac> Paired: yes", or BlueZ's AlreadyExists answer.
    static bool isPairingSuccessLine(const QString &line, const QString &mac);

    // Removes terminal escape sequences and control characters (tab and line feed stay).
    static QString stripAnsiEscapes(const QString &line);

public slots:
    void startScan(int durationMs = 4000);
    void bindDevice(const QString &mac, int channel = 1);

signals:
    void scanResultReady(const QList<BtDevice> &devices);
    void bindFinished(bool ok, const QString &mac, int channel, const QString &err);
    void errorOccurred(const QString &msg);
    void scanStopped();

private slots:
    void onScanProcStarted();
    void onScanCommandDelayTimeout();
    void onScanProcReadyRead();
    void onScanTimeout();
    void finishScan();
    void onScanProcError(QProcess::ProcessError error);
    void onScanProcFinished(int exitCode, QProcess::ExitStatus status);

    void onPairProcStarted();
    void onPairProcError(QProcess::ProcessError error);
    void onPairProcReadyRead();
    void onPairProcFinished(int exitCode, QProcess::ExitStatus status);
    void onReleaseFinished(int exitCode, QProcess::ExitStatus status);
    void onBindFinished(int exitCode, QProcess::ExitStatus status);
    void onKillOneShot();

private:
    void cleanupScanProcess();
    // Tells a running scan program to end and kills it if it still runs after the bound.
    void endScanProcess(const QList<QByteArray> &commands);
    QList<BtDevice> filteredDevices();
    void scanPairOutputLines(bool includePartial);
    QProcess *startOneShot(const QString &program, const QStringList &args, const QByteArray &stdinData,
                           int killAfterMs);
    void clearOneShot();
    void endBind(bool ok, const QString &err);

    QProcess scanProcess;
    QTimer scanTimer;
    QTimer commandDelayTimer;
    int scanDurationMs = 4000;
    mutable QMutex mutex;
    bool scanning = false;
    bool cleaningUp = false;
    QMap<QString, BtDevice> devices;
    QRegularExpression newDeviceRx;
    QRegularExpression rssiRx;
    QRegularExpression deviceLineRx;

    QString mac;
    int channel = 1;
    QPointer<QProcess> pairProcess;
    QPointer<QProcess> releaseProcess;
    QPointer<QProcess> bindProcess;
    bool pairSucceeded = false;
    std::atomic<int> bindInProgress { 0 };
    QByteArray pairOutput;
    QTimer killTimer;
    QPointer<QProcess> oneShotProcess;
    // Bumped by each kill guard of a scan program, so that an old guard leaves a newer program alone.
    int scanEndGeneration = 0;
    // The running scan program was killed by that guard (not a failure of the scan).
    bool scanKilledByUs = false;

    Timing timing;
};
