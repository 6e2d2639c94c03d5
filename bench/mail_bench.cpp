// The mail path with a 50 MB recording attached:
//  - time: the message made as the SMTP client makes it (the file read, Base64-encoded and made
//    transparent piece by piece), against coreutils "base64" of the same file, both starting with
//    the file out of the page cache, in the same run;
//  - memory: the mail service sending that mail to a loopback server that throws it away, its
//    peak resident size above the size it had idle, against the attachment and message sizes.
#include "emailsender.h"
#include "emailsenderworker.h"
#include "mailcomposition.h"
#include "smtpsink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 attachmentSize = 50 * 1024 * 1024;
constexpr int rounds = 5;

// Drops the file's pages from the page cache, so that the next reader starts cold.
bool evict(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool done = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return done;
}

double timedMs(const std::function<bool()> &work)
{
    QElapsedTimer timer;
    timer.start();
    if (!work())
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

TestRecord sampleRecord()
{
    TestRecord record;
    record.userName = QStringLiteral("Test User");
    record.gender = QStringLiteral("Male");
    record.birthDate = QStringLiteral("2015-03-07");
    record.testTime = QStringLiteral("2026-12-11 09:04");
    record.judgement = QStringLiteral("Pass");
    return record;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recording.avi"));
    {
        QByteArray bytes(int(attachmentSize), Qt::Uninitialized);
        QRandomGenerator(5).fillRange(reinterpret_cast<quint32 *>(bytes.data()), int(attachmentSize / 4));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    OutgoingMail mail;
    mail.fromName = QStringLiteral("Oculane Device");
    mail.fromAddress = QStringLiteral("device@oculane.test");
    mail.host = QStringLiteral("127.0.0.1");
    mail.recipient = QStringLiteral("parent@example.test");
    mail.subject = QStringLiteral("Oculane Vision Screening Report - Test User");
    mail.htmlBody = QStringLiteral("<html><body><p>Report</p></body></html>");
    mail.attachments.append(
        { QByteArray(), QStringLiteral("TestUser.avi"), QStringLiteral("video/x-msvideo"), path });

    qint64 messageSize = 0;
    const auto ours = [&] {
        MailMessageStream stream;
        QString error;
        if (!stream.open(mail, &error))
            return false;
        qint64 total = 0;
        // The SMTP client's slice size.
        for (QByteArray piece = stream.next(65536); !piece.isEmpty(); piece = stream.next(65536))
            total += piece.size();
        messageSize = total;
        return total > attachmentSize;
    };
    const auto reference = [&] {
        QProcess base64;
        base64.setStandardOutputFile(QProcess::nullDevice());
        base64.start(QStringLiteral("base64"), { path });
        return base64.waitForFinished(120000) && base64.exitStatus() == QProcess::NormalExit
            && base64.exitCode() == 0;
    };

    std::vector<double> oursMs, referenceMs;
    for (int round = 0; round < rounds; ++round) {
        // Alternating which goes first; each starts with the file out of the cache.
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (round + turn) % 2 == 0;
            if (!evict(path)) {
                std::fprintf(stderr, "cannot drop the file from the page cache\n");
                return 1;
            }
            const double ms
                = timedMs(oursNow ? std::function<bool()>(ours) : std::function<bool()>(reference));
            if (ms < 0) {
                std::fprintf(stderr, "a run failed\n");
                return 1;
            }
            (oursNow ? oursMs : referenceMs).push_back(ms);
        }
    }
    std::printf("Time, 50 MB attachment, file out of the page cache before every run, %d runs each:\n",
                rounds);
    std::printf("  message made piece by piece:    first %7.1f ms, median %7.1f ms (%lld bytes)\n", oursMs[0],
                median(oursMs), static_cast<long long>(messageSize));
    std::printf("  reference, coreutils base64:    first %7.1f ms, median %7.1f ms\n", referenceMs[0],
                median(referenceMs));
    const double ratio = median(oursMs) / median(referenceMs);
    std::printf("  ratio: first %.2f, median %.2f (aim <= 1.5) -> %s\n", oursMs[0] / referenceMs[0], ratio,
                ratio <= 1.5 ? "met" : "NOT met");

    // Memory: the whole mail service (mail thread, client, socket) sending the report mail.
    SmtpSink sink;
    EmailSender sender;
    const SmtpConfig account = sink.account();
    sender.workerForTest()->setAccountFunction([account] { return account; });
    int finished = 0;
    bool allSent = true;
    QObject::connect(&sender, &EmailSender::sendFinished, [&](bool success, const QString &) {
        ++finished;
        allSent = allSent && success;
    });
    const auto waitFor = [&](int count) {
        QElapsedTimer waited;
        waited.start();
        while (finished < count && waited.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return finished >= count;
    };
    const QByteArray pdf = "%PDF-1.4\n" + QByteArray(100 * 1024, 'p') + "\n%%EOF\n";
    // A first mail without the recording, so that the idle size holds everything set up once.
    sender.sendMailWithPdfAndVideo(sampleRecord(), pdf, QString(), account.fromAddress);
    if (!waitFor(1)) {
        std::fprintf(stderr, "the first mail did not go\n");
        return 1;
    }
    const qint64 idleKb = statusKb("VmRSS:");
    if (!resetPeak()) {
        std::fprintf(stderr, "cannot reset the peak resident size\n");
        return 1;
    }
    sender.sendMailWithPdfAndVideo(sampleRecord(), pdf, path, account.fromAddress);
    if (!waitFor(2) || !allSent || sink.messages() != 2) {
        std::fprintf(stderr, "the mail with the recording did not go\n");
        return 1;
    }
    const qint64 peakKb = statusKb("VmHWM:");
    const double aboveMb = double(peakKb - idleKb) / 1024.0;
    std::printf("Memory, the mail service sending that mail to a loopback server:\n");
    std::printf("  idle %.1f MB, peak %.1f MB: %.1f MB above idle (aim < 20 MB) -> %s\n", idleKb / 1024.0,
                peakKb / 1024.0, aboveMb, aboveMb < 20.0 ? "met" : "NOT met");
    std::printf("  reference: the attachment is %.1f MB, its message %.1f MB\n", attachmentSize / 1048576.0,
                messageSize / 1048576.0);
    return 0;
}
