// The history page's batch mail of everybody: Select All over a history of 20,000 and of 200,000
// people (about one in three screened twice), the batch-mail button, an address, and the mail sent
// to a loopback server that throws it away. For each size: the time from the press until the mail
// service has the records (their gathering) and until it reports the mail sent, and the GUI
// thread's longest stall from the press until that report, in wall time and in its own CPU time
// (the part that the machine's other load does not inflate). A first batch of 100 people opens the
// window's dialogs once, unreported. Printed beside the store's own read
// of the same file in a fresh store, measured in the same run: gathering is one pass over what that
// read gives.
//   batch_mail_bench [PEOPLE...]    (default 20000 200000)
#include "application.h"
#include "emailsender.h"
#include "emailsenderworker.h"
#include "historymanager.h"
#include "historytablemodel.h"
#include "maildlg.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"
#include "smtpsink.h"
#include "stallwatch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>

namespace {

TestRecord record(int person, int visit)
{
    TestRecord r;
    r.userName = QStringLiteral("Person %1").arg(person, 6, 10, QLatin1Char('0'));
    r.gender = person % 2 ? QStringLiteral("Female") : QStringLiteral("Male");
    r.birthDate = QStringLiteral("20%1-%2-%3")
                      .arg(10 + person % 12)
                      .arg(1 + person % 12, 2, 10, QLatin1Char('0'))
                      .arg(1 + person % 28, 2, 10, QLatin1Char('0'));
    r.testTime = QStringLiteral("202%1-%2-%3 %4:%5")
                     .arg(4 + visit)
                     .arg(1 + person % 12, 2, 10, QLatin1Char('0'))
                     .arg(1 + person % 28, 2, 10, QLatin1Char('0'))
                     .arg(8 + person % 10, 2, 10, QLatin1Char('0'))
                     .arg(person % 60, 2, 10, QLatin1Char('0'));
    r.rightSphere = QStringLiteral("-1.25");
    r.rightCylinder = QStringLiteral("-0.50");
    r.rightAxis = QStringLiteral("180");
    r.leftSphere = QStringLiteral("+0.75");
    r.leftCylinder = QStringLiteral("-0.25");
    r.leftAxis = QStringLiteral("90");
    r.ipd = QStringLiteral("58");
    r.judgement = person % 5 ? QStringLiteral("Pass") : QStringLiteral("Refer");
    return r;
}

struct Run
{
    int records = 0;
    double readMs = 0;
    double gatheredMs = 0;
    double sentMs = 0;
    double stallMs = 0;
    double stallCpuMs = 0;
};

// One window for every size: the history store is the process's own, on the first device tree.
bool runOnce(MainDialogFixture &fixture, int people, Run *run)
{
    QByteArray history;
    for (int person = 0; person < people; ++person) {
        for (int visit = 0; visit < (person % 3 == 0 ? 2 : 1); ++visit) {
            history += record(person, visit).toLine().toUtf8() + '\n';
            ++run->records;
        }
    }
    QFile file(HistoryManager::defaultDataFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(history) != history.size()) {
        std::fprintf(stderr, "cannot write the history\n");
        return false;
    }
    file.close();
    {
        QElapsedTimer read;
        read.start();
        HistoryManager fresh(HistoryManager::defaultDataFilePath());
        if (fresh.recordCount() != run->records) {
            std::fprintf(stderr, "the history did not read back\n");
            return false;
        }
        run->readMs = double(read.nsecsElapsed()) / 1e6;
    }

    MainDialog *w = fixture.dialog();
    Ui::MainDialog *ui = fixture.ui();
    MainDialogTestAccess::reloadHistoryKeepingChecks(w);
    HistoryTableModel *model = MainDialogTestAccess::historyModel(w);
    QElapsedTimer loading;
    loading.start();
    while (model->rowCount() != people && loading.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (model->rowCount() != people) {
        std::fprintf(stderr, "the history page did not list %d people\n", people);
        return false;
    }
    model->setAllChecked(true);

    EmailSender *sender = EmailSender::instance();
    QElapsedTimer clock;
    double answeredMs = 0;
    bool started = false;
    bool finished = false;
    bool sent = false;
    StallWatch *watch = nullptr;
    const QMetaObject::Connection onStart = QObject::connect(sender, &EmailSender::batchStarted, [&] {
        run->gatheredMs = double(clock.nsecsElapsed()) / 1e6 - answeredMs;
        started = true;
    });
    // Connected before the window's own handler: the outcome's box is not counted.
    const QMetaObject::Connection onFinish
        = QObject::connect(sender, &EmailSender::batchFinished, [&](int successCount) {
              run->sentMs = double(clock.nsecsElapsed()) / 1e6 - answeredMs;
              if (watch)
                  watch->stop();
              finished = true;
              sent = successCount == run->records;
          });
    ModalAnswerer address([&](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("editEmail"))
            ->setText(QStringLiteral("school@example.org"));
        answeredMs = double(clock.nsecsElapsed()) / 1e6;
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonSend")), Qt::LeftButton);
    });
    // The watch turns inside the address dialog's loop too, which runs inside the press.
    StallWatch stalls;
    watch = &stalls;
    clock.start();
    QTest::mouseClick(ui->buttonHistoryExport, Qt::LeftButton);
    while (!finished && clock.elapsed() < 1800000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QObject::disconnect(onStart);
    QObject::disconnect(onFinish);
    watch = nullptr;
    if (!started || !finished || !sent) {
        std::fprintf(stderr, "the batch of %d people did not go\n", people);
        return false;
    }
    run->stallMs = stalls.longestMs();
    run->stallCpuMs = stalls.longestCpuMs();
    // The outcome's box.
    QElapsedTimer boxes;
    boxes.start();
    while (boxes.elapsed() < 30000) {
        if (auto *box = qobject_cast<MsgDialog *>(QApplication::activeModalWidget())) {
            box->accept();
            break;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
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

    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QString::fromLocal8Bit(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = { 20000, 200000 };

    SmtpSink sink;
    const SmtpConfig account = sink.account();
    EmailSender::instance()->workerForTest()->setAccountFunction([account] { return account; });

    MainDialogFixture fixture;
    if (!fixture.isValid()) {
        std::fprintf(stderr, "no device tree\n");
        return 1;
    }
    MainDialog *w = fixture.create();
    // The window's own periodic work (status tick, Wi-Fi check) is stopped: the figure is the mail's.
    MainDialogTestAccess::wifiManager(w).stopStatusTimer();
    for (QTimer *timer : w->findChildren<QTimer *>())
        timer->stop();

    // The first use of the address dialog and the progress box builds them: not the batch's cost.
    Run warmUp;
    if (!runOnce(fixture, 100, &warmUp))
        return 1;
    std::printf("Batch mail of every person of the history (Select All), to a loopback server:\n");
    for (const int people : qAsConst(sizes)) {
        Run run;
        if (!runOnce(fixture, people, &run))
            return 1;
        std::printf(
            "  %7d people, %7d records: records gathered %.0f ms after the address was given (reference: the "
            "store's read of the same file, %.0f ms), mail sent %.0f ms after that; GUI thread's "
            "longest stall %.1f ms wall, %.1f ms of its own CPU (aim: under 100 ms)\n",
            people, run.records, run.gatheredMs, run.readMs, run.sentMs, run.stallMs, run.stallCpuMs);
        std::fflush(stdout);
    }
    return 0;
}
