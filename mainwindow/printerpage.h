#pragma once

#include "btdevice.h"
#include "pageid.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <functional>

class AppConfig;
class BluetoothPrinterService;
class BoxQueue;
class BtLinkWarmer;
class PageNavigator;
class ProgressJob;
class QWidget;
class WiFiPrinterService;
struct ScreeningResult;
namespace Ui {
class MainDialog;
}

// The printer part of the machine-ID page (status line, printer type, Bluetooth search, device
// list, printer ID) and the printing of the test page and of a screening result, on a Bluetooth
// printer (BluetoothPrinterService, kept warm by BtLinkWarmer) or on the cloud printer
// (WiFiPrinterService). MainDialog forwards the page's buttons, the typed printer ID and the
// result page's print button here. Each print is a ProgressJob with its own progress box and cancel
// question, and only its own outcome ends it: Bluetooth jobs run one at a time, in order, so each
// outcome is the oldest waiting job's; a cloud print sends through a WiFiPrinterService of its
// own. A print holds the idle power-off back from printStarted() to printEnded(), a cancelled one
// until its outcome has come.
class PrinterPage : public QObject
{
    Q_OBJECT
    friend class MainDialogTestAccess;

public:
    // What the page uses of the window; none of it is owned.
    struct Services
    {
        BluetoothPrinterService *bluetooth = nullptr; // null: no Bluetooth printing
        BtLinkWarmer *warmer = nullptr; // null: no link kept warm
        // The cloud printer client of one print, a child of parent; empty: a plain WiFiPrinterService.
        std::function<WiFiPrinterService *(QObject *parent)> cloudPrinter;
        // The window's boxes, where every box of the page waits its turn (required).
        BoxQueue *boxes = nullptr;
    };

    // The form, the settings and the navigator outlive the page; window is the parent of the
    // device list and is asked whether it is visible.
    PrinterPage(Ui::MainDialog *ui, AppConfig &config, PageNavigator *navigator, const Services &services,
                QWidget *window, QObject *parent = nullptr);

    // Start-up with the Bluetooth type: a first scan, after which the stored printer is bound.
    void start();

    // Refresh of the printer section, the machine's QR code and the version.
    void updatePrinterPage();
    // The warmer holds the link on the printing pages while the printer type is Bluetooth.
    void updateBtWarmerForPage(PageID page);

    void onPrinterTypeClicked();
    void onScanPrinterClicked();
    void onPrinterSelectClicked();
    void onPrintTestPageClicked();
    // Stores a printer ID typed on the keypad (Bluetooth or cloud, by the printer type).
    void applyTypedPrinterId(const QString &id);
    // The result page's print button: prints result (null before the first screening) on the
    // chosen printer.
    void printResult(const ScreeningResult *result);
    // Prints begun whose result has not come yet.
    int runningPrints() const { return runningPrintJobs; }

signals:
    void printStarted();
    void printEnded();

private:
    void startBtPrinterScan();
    void setPrinterStatus(const QString &text, bool isError);
    // The printer ID field: the saved ID of the printer type, or the prompt.
    void showSavedPrinterId();
    // The search button: "Searching…" while any search runs.
    void showScanState();
    void requestBtBind(const QList<BtDevice> &devices);
    // Binds mac unless the service is busy: another address gets the "Binding in progress" box.
    void bindUnlessBusy(const QString &mac, bool fromKeypad);
    void printBtTestPage();
    void printWifiTestPage();
    void printBtResult(const ScreeningResult *result);
    void printWifiResult(const ScreeningResult *result);
    // Shows the print's progress box; the job holds the idle power-off back until it has ended.
    ProgressJob *startPrintJob(int type);
    void sendCloudPrint(int type, const std::function<void(WiFiPrinterService *)> &send);
    // A touch on a print's progress box: asks, and on "Confirm" lets its outcome pass unshown.
    void askToCancelPrint(ProgressJob *job);

    void onBluetoothScanFinished(const QList<BtDevice> &devices);
    void onBluetoothScanStopped();
    void onBluetoothBindFinished(bool success, const QString &mac, int channel, const QString &message);
    void onBluetoothPrintFinished(bool success, const QString &message);
    void onBluetoothError(const QString &message);
    void onWiFiPrintFinished(ProgressJob *job, bool success, const QString &message);

    Ui::MainDialog *ui;
    AppConfig &config;
    PageNavigator *navigator;
    Services services;
    BoxQueue &boxes;
    QWidget *window;
    QString scanButtonStyle; // the form's own look of the search button

    QList<BtDevice> lastBtDevices; // under btDevicesMutex
    mutable QMutex btDevicesMutex;
    bool userBtScan = false;
    bool autoBindPending = false;
    QString autoBindMac;
    qint64 lastBtScanFinishedMs = 0;
    int scanDurationMs = 10000;
    int runningPrintJobs = 0;
    // Bluetooth prints waiting for their outcome, oldest first.
    QList<ProgressJob *> btPrintJobs;
};
