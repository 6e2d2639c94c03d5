#include "bluetoothprinterservice.h"

#include "appconfig.h"
#include "btprintermanager.h"
#include "jobstop.h"
#include "printinglog.h"
#include "printjobpool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

struct BluetoothPrinterService::Shared
{
    explicit Shared(const BluetoothPrinter &printer)
        : printer(printer.stoppedBy(stop))
    {
    }
    // Requested by the service's end: a job or a connection test under way ends at once.
    const std::shared_ptr<JobStop> stop = std::make_shared<JobStop>();
    const BluetoothPrinter printer;
    QMutex jobMutex; // one use of the serial device at a time
    std::atomic<bool> serviceAlive { true }; // what pool tasks check; the service clears it
};

namespace {

// Runs f on the GUI thread if the service still exists then.
template<typename F> void postToService(const QPointer<BluetoothPrinterService> &self, F f)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, f] {
            if (self)
                f(self.data());
        },
        Qt::QueuedConnection);
}

} // namespace

BluetoothPrinterService::BluetoothPrinterService(AppConfig *config, QObject *parent)
    : BluetoothPrinterService(config, BluetoothPrinter(QStringLiteral("/dev/rfcomm0"), 9600), Timing(),
                              parent)
{
}

BluetoothPrinterService::BluetoothPrinterService(AppConfig *config, const BluetoothPrinter &printer,
                                                 const Timing &timing, QObject *parent)
    : QObject(parent)
    , appConfig(config)
    , btManager(new BtPrinterManager(this))
    , shared(std::make_shared<Shared>(printer))
    , timing(timing)
{
    BtDevice::registerMetaTypes();
    qRegisterMetaType<BluetoothPrinter::ScreeningPayload>("BluetoothPrinter::ScreeningPayload");
    connect(btManager, &BtPrinterManager::scanResultReady, this, &BluetoothPrinterService::handleScanResult);
    connect(btManager, &BtPrinterManager::bindFinished, this, &BluetoothPrinterService::handleBindResult);
    connect(btManager, &BtPrinterManager::errorOccurred, this, &BluetoothPrinterService::handleError);
    connect(btManager, &BtPrinterManager::scanStopped, this, &BluetoothPrinterService::scanStopped);
}

BluetoothPrinterService::~BluetoothPrinterService()
{
    shared->serviceAlive = false;
    // A job on a link that stalls would otherwise wait out its time limits in the pool, past the
    // program's end.
    shared->stop->request();
}

qint64 BluetoothPrinterService::nowMs() const
{
    if (timing.monotonicMs)
        return timing.monotonicMs();
    static QElapsedTimer clock;
    static const bool started = (clock.start(), true);
    Q_UNUSED(started)
    return clock.elapsed();
}

bool BluetoothPrinterService::isScanning() const
{
    return btManager->isScanning();
}

qint64 BluetoothPrinterService::msSinceBindEnded() const
{
    return bindEndedMs < 0 ? -1 : nowMs() - bindEndedMs;
}

bool BluetoothPrinterService::isBindBusy() const
{
    if (isBindInProgress())
        return true;
    const qint64 since = msSinceBindEnded();
    return since >= 0 && since < timing.bindCooldownMs;
}

void BluetoothPrinterService::startScan(int durationMs)
{
    btManager->startScan(durationMs);
}

void BluetoothPrinterService::bindDevice(const QString &mac, int channel)
{
    // A second request must not clear the running bind's flag when the manager refuses it.
    if (bindInProgress.load() != 0 || btManager->isBinding()) {
        qCWarning(lcPrinting).noquote() << "[Bluetooth] Bind refused, another bind is running";
        emit bindFinished(false, mac, channel,
                          QCoreApplication::translate("BtPrinterManager", "Please wait..."));
        return;
    }
    lastBindMacValue = mac;
    bindInProgress.store(1);
    btManager->bindDevice(mac, channel);
}

void BluetoothPrinterService::handleScanResult(const QList<BtDevice> &devices)
{
    lastDeviceList = devices;
    emit scanFinished(devices);
}

void BluetoothPrinterService::handleError(const QString &message)
{
    emit errorOccurred(message);
}

void BluetoothPrinterService::handleBindResult(bool ok, const QString &mac, int channel,
                                               const QString &message)
{
    if (!ok) {
        bindInProgress.store(0);
        bindEndedMs = nowMs();
        emit bindFinished(false, mac, channel, message);
        return;
    }
    // The printer the settings already hold (the start's own bind) needs no write.
    if (appConfig && appConfig->btId.compare(mac, Qt::CaseInsensitive) != 0) {
        appConfig->btId = mac;
        if (!appConfig->savePrinter()) {
            // Bound until the next start only, when the printer before it would be back: no binding.
            qCWarning(lcPrinting).noquote() << "[Bluetooth] The bound printer could not be saved:" << mac;
            bindInProgress.store(0);
            bindEndedMs = nowMs();
            emit bindFinished(false, mac, channel,
                              tr("The printer could not be saved in the settings. The previous printer stays "
                                 "in effect."));
            return;
        }
    }
    emit bindFinished(true, mac, channel, message);
    startConnectionTest();
}

void BluetoothPrinterService::startConnectionTest()
{
    QPointer<BluetoothPrinterService> self(this);
    std::shared_ptr<Shared> state = shared;
    const QList<int> waits = timing.connectionTestWaitsMs;
    QtConcurrent::run(QThreadPool::globalInstance(), [self, state, waits] {
        bool passed = false;
        bool reachedLink = false;
        const int attempts = waits.size();
        for (int n = 1; n <= attempts && !passed && !reachedLink; ++n) {
            const int wait = waits.at(n - 1);
            qCDebug(lcPrinting).noquote() << "[Bluetooth] Connection test attempt" << n << "of" << attempts
                                          << "- waiting" << wait << "ms";
            if (!state->stop->pause(wait) || !state->serviceAlive)
                return;
            QString error;
            BluetoothPrinter::Outcome outcome = BluetoothPrinter::Outcome::NotSent;
            {
                QMutexLocker lock(&state->jobMutex);
                if (!state->serviceAlive)
                    return;
                error = state->printer.printKeepAliveLine(&outcome);
            }
            if (error.isEmpty()) {
                qCDebug(lcPrinting).noquote() << "[Bluetooth] Connection test succeeded on attempt" << n;
                passed = true;
            } else {
                qCWarning(lcPrinting).noquote()
                    << "[Bluetooth] Connection test failed on attempt" << n << "- error:" << error;
                // A line that reached the link may still come out: no second one follows it.
                reachedLink = outcome != BluetoothPrinter::Outcome::NotSent;
                if (reachedLink)
                    qCWarning(lcPrinting).noquote()
                        << "[Bluetooth] The keep-alive line reached the link; no further attempt";
            }
        }
        if (!state->serviceAlive)
            return;
        postToService(self, [passed](BluetoothPrinterService *service) { service->finishBindTest(passed); });
    });
}

void BluetoothPrinterService::finishBindTest(bool passed)
{
    bindInProgress.store(0);
    bindEndedMs = nowMs();
    qCDebug(lcPrinting).noquote() << "[Bluetooth] Bind+test completed, cooldown started";
    if (!passed)
        emit errorOccurred(QObject::tr("Connection test failed"));
}

void BluetoothPrinterService::printTestPage()
{
    runPrintJob([](const BluetoothPrinter &printer) { return printer.printTestPage(); });
}

void BluetoothPrinterService::printScreeningResult(const BluetoothPrinter::ScreeningPayload &payload)
{
    const BluetoothPrinter::ScreeningPayload copy = payload;
    runPrintJob([copy](const BluetoothPrinter &printer) { return printer.printScreeningResult(copy); });
}

void BluetoothPrinterService::runPrintJob(const std::function<QString(const BluetoothPrinter &)> &job)
{
    QPointer<BluetoothPrinterService> self(this);
    std::shared_ptr<Shared> state = shared;
    QtConcurrent::run(printJobPool(), [self, state, job] {
        if (!state->serviceAlive)
            return;
        QMutexLocker lock(&state->jobMutex);
        if (!state->serviceAlive)
            return;
        const QString error = job(state->printer);
        if (!state->serviceAlive)
            return;
        postToService(self, [error](BluetoothPrinterService *service) {
            if (error.isEmpty())
                emit service->printFinished(true, QStringLiteral("Print completed"));
            else
                emit service->printFinished(false, error);
        });
    });
}
