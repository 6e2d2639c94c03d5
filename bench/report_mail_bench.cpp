// The GUI thread while the result page's mail button starts a report mail with a 1080p screenshot
// and a recording: the longest time it does not turn its event loop, from the press until the mail
// service reports the mail sent (the outcome's box is not counted), over several mails; in wall time
// and in the GUI thread's own CPU time, which the machine's other load does not inflate. Printed beside the
// time the report takes to render, which the GUI thread spent on it when it rendered the report itself,
// measured in the same run.
#include "application.h"
#include "emailsender.h"
#include "emailsenderworker.h"
#include "maindialogfixture.h"
#include "pdfreportgenerator.h"
#include "smtpsink.h"
#include "stallwatch.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int mails = 10;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    Application app(argc, argv);
    qRegisterMetaType<TestRecord>("TestRecord");
    qRegisterMetaType<QList<TestRecord>>("QList<TestRecord>");

    QTemporaryDir files;
    QImage shot(1920, 1080, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < shot.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(shot.scanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0x3f3f3fu) | quint32((x * 255 / 1920) << 16);
    }
    const QString shotPath = files.filePath(QStringLiteral("screenshot.jpg"));
    const QString videoPath = files.filePath(QStringLiteral("camera.avi"));
    QFile video(videoPath);
    if (!shot.save(shotPath, "JPEG", 90) || !video.open(QIODevice::WriteOnly)
        || video.write("RIFF" + QByteArray(2 * 1024 * 1024, 'v')) < 0) {
        std::fprintf(stderr, "cannot write the screenshot and the recording\n");
        return 1;
    }
    video.close();

    SmtpSink sink;
    const SmtpConfig account = sink.account();
    EmailSender::instance()->workerForTest()->setAccountFunction([account] { return account; });

    MainDialogFixture fixture;
    if (!fixture.isValid()) {
        std::fprintf(stderr, "no device tree\n");
        return 1;
    }
    MainDialog *w = fixture.create();
    Ui::MainDialog *ui = fixture.ui();
    // The window's own periodic work (status tick, Wi-Fi check) is stopped: the figure is the mail's.
    MainDialogTestAccess::wifiManager(w).stopStatusTimer();
    for (QTimer *timer : w->findChildren<QTimer *>())
        timer->stop();
    MainDialogTestAccess::config(w).videoExportEnabled = true;
    MainDialogTestAccess::config(w).videoExportEmail = QStringLiteral("parent@example.org");
    ScreeningResult result;
    result.person = { QStringLiteral("Test User"), true, QStringLiteral("2015-03-07") };
    result.rightSphere = QStringLiteral("-1.25");
    result.pass = true;
    result.time = QDateTime::currentDateTime();
    result.screenshotPath = shotPath;
    result.videoPath = videoPath;
    MainDialogTestAccess::screeningPage(w)->showResult(result);

    std::vector<double> stalls, stallsCpu;
    std::vector<double> presses;
    for (int i = 0; i < mails; ++i) {
        StallWatch watch;
        // Finished when the mail service reports; connected before the window's own handler.
        QObject::connect(EmailSender::instance(), &EmailSender::sendFinished, &watch,
                         [&watch] { watch.stop(); });
        QTest::qWait(50);
        // Answers the outcome's box, which comes after the measuring.
        bool answered = false;
        QTimer boxes;
        QObject::connect(&boxes, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<MsgDialog *>(QApplication::activeModalWidget())) {
                answered = true;
                box->accept();
            }
        });
        boxes.start(5);
        QElapsedTimer press;
        press.start();
        const double pressCpu = threadCpuNs();
        QTest::mouseClick(ui->buttonMailResult, Qt::LeftButton);
        presses.push_back(double(press.nsecsElapsed()) / 1e6);
        watch.noteBlocked(press.nsecsElapsed(), threadCpuNs() - pressCpu);
        QElapsedTimer waited;
        waited.start();
        // Sleeps until an event comes (the box timer wakes it): a spin would take a processor
        // from the mail thread.
        while (!answered && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!answered || sink.messages() != i + 1) {
            std::fprintf(stderr, "mail %d did not go\n", i + 1);
            return 1;
        }
        stalls.push_back(watch.longestMs());
        stallsCpu.push_back(watch.longestCpuMs());
        QTest::qWait(50);
    }

    std::vector<double> renders;
    const TestRecord record = result.record();
    for (int i = 0; i < mails; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (PdfReportGenerator::generatePdfData(record).isEmpty()) {
            std::fprintf(stderr, "the report did not render\n");
            return 1;
        }
        renders.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    std::printf("GUI thread while the mail button starts a report mail (1080p screenshot), %d mails:\n",
                mails);
    // The headline is the worst a user meets, whichever mail it was: the median mail hides it.
    const auto worst = std::max_element(stalls.begin(), stalls.end());
    const double longest = *worst;
    const double longestCpu = *std::max_element(stallsCpu.begin(), stallsCpu.end());
    const size_t worstMail = size_t(worst - stalls.begin());
    std::printf("  longest stall of all mails: %.1f ms wall (mail %zu, whose press took %.1f ms), %.1f ms of "
                "the GUI thread's own processor time; aim <= 30 ms -> %s\n",
                longest, worstMail + 1, presses[worstMail], longestCpu,
                longest <= 30.0 && longestCpu <= 30.0 ? "met" : "NOT met");
    std::printf("  each mail's longest stall, wall / own processor time (ms):");
    for (size_t i = 0; i < stalls.size(); ++i)
        std::printf(" %.0f/%.0f", stalls[i], stallsCpu[i]);
    std::printf("\n");
    std::printf("  the median mail's longest stall: %.1f ms wall, %.1f ms processor time\n", median(stalls),
                median(stallsCpu));
    std::printf("  the press itself: longest %.1f ms, median %.1f ms\n",
                *std::max_element(presses.begin(), presses.end()), median(presses));
    std::printf("  reference, rendering the report itself: median %.1f ms\n", median(renders));
    return 0;
}
