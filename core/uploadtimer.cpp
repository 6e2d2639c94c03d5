#include "uploadtimer.h"

#include "corelog.h"

#include <QDebug>
#include <QMutexLocker>

namespace {

QString rule(QChar c)
{
    return QString(40, c);
}

void logLine(const QString &line)
{
    qCDebug(lcCore).noquote() << line;
}

QString stageName(int stage)
{
    static const char *const names[]
        = { "PhotoClick",       "RecordingStart", "RecordingEnd", "UploadStart",
            "FileReadStart",    "FileReadEnd",    "RequestSend",  "UploadComplete",
            "ResponseReceived", "ParseComplete",  "ResultDisplay" };
    if (stage < 0 || stage > UploadTimer::ResultDisplay)
        return QStringLiteral("Unknown");
    return QString::fromLatin1(names[stage]);
}

} // namespace

UploadTimer &UploadTimer::instance()
{
    static UploadTimer timerInstance;
    return timerInstance;
}

UploadTimer::UploadTimer()
{
    timer.start();
}

UploadTimer::~UploadTimer() = default;

void UploadTimer::setTimeSource(std::function<qint64()> source)
{
    QMutexLocker lock(&mutex);
    timeSource = std::move(source);
    timeSourceBase = timeSource ? timeSource() : 0;
}

qint64 UploadTimer::elapsedMs() const
{
    return timeSource ? timeSource() - timeSourceBase : timer.elapsed();
}

void UploadTimer::startSession()
{
    QMutexLocker lock(&mutex);
    timer.restart();
    if (timeSource)
        timeSourceBase = timeSource();
    stageTimes.clear();
    videoSize = 0;
    videoPath = QString();
    logLine(QLatin1Char('\n') + rule(QLatin1Char('=')));
    logLine(QStringLiteral("[UploadTimer] ====== NEW SESSION ======"));
    logLine(rule(QLatin1Char('=')) + QLatin1Char('\n'));
}

void UploadTimer::mark(int stage, const QString &note)
{
    QMutexLocker lock(&mutex);
    const qint64 t = elapsedMs();
    stageTimes[stage] = t;
    QString line = QStringLiteral("[UploadTimer] [%1 ms] %2").arg(t, 6).arg(stageName(stage));
    if (!note.isEmpty())
        line += QStringLiteral(" | ") + note;
    logLine(line);
}

void UploadTimer::setVideoInfo(const QString &path, qint64 size)
{
    QMutexLocker lock(&mutex);
    videoPath = path;
    videoSize = size;
}

void UploadTimer::resetProgress()
{
    QMutexLocker lock(&mutex);
    lastProgressPercent = -1;
    lastProgressTime = 0;
    lastProgressBytes = 0;
    progressStartTime = 0;
}

void UploadTimer::logProgress(qint64 sent, qint64 total)
{
    QMutexLocker lock(&mutex);
    if (total < 1)
        return;
    const qint64 now = elapsedMs();
    const int percent = int(sent * 100 / total);

    double instantKBs = 0;
    double averageKBs = 0;
    if (lastProgressPercent < 0) {
        progressStartTime = now;
        lastProgressTime = now;
        lastProgressBytes = 0;
        lastProgressPercent = 0;
        if (sent < 1)
            return;
    } else {
        if (sent < 1)
            return;
        if (percent <= lastProgressPercent + 9 && now - lastProgressTime < 2000)
            return;
        const qint64 sinceLast = now - lastProgressTime;
        if (sinceLast >= 1)
            instantKBs = double(sent - lastProgressBytes) * 1000.0 / double(sinceLast) / 1024.0;
        const qint64 sinceStart = now - progressStartTime;
        if (sinceStart >= 1)
            averageKBs = double(sent) * 1000.0 / double(sinceStart) / 1024.0;
    }

    logLine(QStringLiteral("[UploadTimer] Progress: %1% (%2/%3 KB) | Instant: %4 KB/s | Avg: %5 KB/s")
                .arg(percent, 3)
                .arg(double(sent) / 1024.0, 0, 'f', 1)
                .arg(double(total) / 1024.0, 0, 'f', 1)
                .arg(instantKBs, 0, 'f', 1)
                .arg(averageKBs, 0, 'f', 1));
    lastProgressBytes = sent;
    lastProgressTime = now;
    lastProgressPercent = percent;
}

void UploadTimer::printReport()
{
    QMutexLocker lock(&mutex);
    logLine(QLatin1Char('\n') + rule(QLatin1Char('=')));
    logLine(QStringLiteral("[UploadTimer] ====== TIME REPORT ======"));
    logLine(rule(QLatin1Char('=')));

    if (!videoPath.isEmpty()) {
        logLine(QStringLiteral("Video: %1").arg(videoPath));
        logLine(QStringLiteral("Size: %1 bytes (%2 KB)")
                    .arg(videoSize)
                    .arg(double(videoSize) / 1024.0, 0, 'f', 2));
    }

    logLine(QString());
    logLine(QStringLiteral("Stage Timings:"));
    logLine(rule(QLatin1Char('-')));
    qint64 previous = 0;
    for (int stage = PhotoClick; stage <= ResultDisplay; ++stage) {
        const auto it = stageTimes.constFind(stage);
        if (it == stageTimes.constEnd())
            continue;
        logLine(QStringLiteral("  %1: %2 ms (+%3 ms)")
                    .arg(stageName(stage), -20)
                    .arg(it.value(), 6)
                    .arg(it.value() - previous, 5));
        previous = it.value();
    }

    logLine(rule(QLatin1Char('-')));
    logLine(QString());
    logLine(QStringLiteral("Key Duration Analysis:"));
    logLine(rule(QLatin1Char('-')));
    printDuration(QStringLiteral("Recording Time"), RecordingStart, RecordingEnd);
    printDuration(QStringLiteral("File Read Time"), FileReadStart, FileReadEnd);
    printDuration(QStringLiteral("Network Upload"), RequestSend, UploadComplete);
    printDuration(QStringLiteral("Server Processing"), UploadComplete, ResponseReceived);
    printDuration(QStringLiteral("Response Parse"), ResponseReceived, ParseComplete);
    printDuration(QStringLiteral("Total Upload Flow"), UploadStart, ResultDisplay);
    printDuration(QStringLiteral("TOTAL (Photo->Result)"), PhotoClick, ResultDisplay);

    if (stageTimes.contains(RequestSend) && stageTimes.contains(UploadComplete) && videoSize > 0) {
        const qint64 sendMs = stageTimes.value(UploadComplete) - stageTimes.value(RequestSend);
        if (sendMs > 0) {
            const double kbPerSecond = double(videoSize) * 1000.0 / double(sendMs) / 1024.0;
            logLine(rule(QLatin1Char('-')));
            logLine(QStringLiteral("  Upload Speed         : %1 KB/s (%2 Mbit/s)")
                        .arg(kbPerSecond, 0, 'f', 1)
                        .arg(kbPerSecond * 8.0 / 1024.0, 0, 'f', 2));
        }
    }

    logLine(rule(QLatin1Char('=')) + QLatin1Char('\n'));
}

void UploadTimer::printDuration(const QString &label, int fromStage, int toStage)
{
    if (!stageTimes.contains(fromStage) || !stageTimes.contains(toStage))
        return;
    logLine(QStringLiteral("  %1: %2 ms")
                .arg(label, -25)
                .arg(stageTimes.value(toStage) - stageTimes.value(fromStage), 6));
}
