// Builds a mail with a 50 MB attachment (read from its file, as the mail service does) in the
// form the SMTP client uploads, and compares it with coreutils "base64" of the same file in the same run.
#include "mailcomposition.h"
#include "mailencoding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int attachmentSize = 50 * 1024 * 1024;
constexpr int runs = 5;

double bestOf(const std::function<bool()> &work)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!work())
            return -1;
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recording.avi"));
    {
        QByteArray bytes(attachmentSize, Qt::Uninitialized);
        QRandomGenerator(5).fillRange(reinterpret_cast<quint32 *>(bytes.data()), attachmentSize / 4);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    qint64 messageSize = 0;
    const double build = bestOf([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        OutgoingMail mail;
        mail.fromName = QStringLiteral("Oculane Device");
        mail.fromAddress = QStringLiteral("device@oculane.test");
        mail.host = QStringLiteral("127.0.0.1");
        mail.recipient = QStringLiteral("parent@example.test");
        mail.subject = QStringLiteral("Oculane Vision Screening Report - Test User");
        mail.htmlBody = QStringLiteral("<html><body><p>Report</p></body></html>");
        mail.attachments.append(
            { file.readAll(), QStringLiteral("TestUser.avi"), QStringLiteral("video/x-msvideo") });
        QString error;
        // What the SMTP client uploads: the message in SMTP transparent form.
        messageSize = dotStuffed(composeMailMessage(mail, &error)).size();
        return messageSize > attachmentSize;
    });

    const double reference = bestOf([&] {
        QProcess base64;
        base64.setStandardOutputFile(QProcess::nullDevice());
        base64.start(QStringLiteral("base64"), { path });
        return base64.waitForFinished(120000) && base64.exitStatus() == QProcess::NormalExit
            && base64.exitCode() == 0;
    });
    if (build < 0 || reference < 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    std::printf("mail with a 50 MB attachment: %.1f ms (%lld bytes), best of %d\n", build,
                static_cast<long long>(messageSize), runs);
    std::printf("coreutils base64 of the file:  %.1f ms, best of %d\n", reference, runs);
    std::printf("ratio: %.2f (aim <= 1.5)\n", build / reference);
    return 0;
}
