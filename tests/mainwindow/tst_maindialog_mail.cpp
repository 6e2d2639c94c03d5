// The main window's e-mail actions against Debian's aiosmtpd on loopback: the result mail from
// the result page's button (its report rendered off the GUI thread), the automatic mail after a
// screening (queued behind the mail in flight, every one sent, in order, each holding the idle
// power-off back, the next one going soon after a server ended the link in order), and the
// history's batch mail (not behind an automatic mail that waits for the server's answer, nor failed
// by a server that takes one connection per client while that mail holds it; checked people who
// have left the history meanwhile leave the list). The boxes of the mail actions (the checks and
// refusals, what came of the mails) are tst_maindialog_mailboxes'.
#include "historytablemodel.h"
#include "logcapture.h"
#include "mailwindowfixture.h"
#include "processend.h"
#include "scopedenv.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

namespace {

// The PC run's mail server (sim/mail-server): it keeps each mail's attachments beside it under
// their own file names, as a mail store does, so that a name no file system holds fails the mail
// there. Plain TCP on a free loopback port of its own.
class StoringMailServer
{
public:
    // password: as the deployment file writes it, which the server reads as written.
    explicit StoringMailServer(const QString &password = QStringLiteral("loopback-only"))
        : password(password)
    {
    }
    ~StoringMailServer() { endProcess(process, 0); }

    bool start()
    {
        if (!dir.isValid())
            return false;
        const QString deployment = dir.filePath(QStringLiteral("deployment.ini"));
        QFile file(deployment);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("[mail]\nhost=127.0.0.1\ntls=false\nmailbox=%1\npassword=%2\n")
                       .arg(mailbox, password)
                       .toUtf8());
        file.close();
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A port of its own choosing, told once it listens: no other run can take it first.
        process.start(QStringLiteral("/usr/bin/python3"),
                      { QStringLiteral(PC_RUN_MAIL_SERVER), QStringLiteral("--deployment"), deployment,
                        QStringLiteral("--out"), dir.filePath(QStringLiteral("mails")),
                        QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--watch-pid"),
                        QString::number(QCoreApplication::applicationPid()) });
        if (!process.waitForStarted(30000))
            return false;
        QByteArray output;
        waitUntil(
            [&] {
                output += process.readAllStandardOutput();
                return output.contains('\n') || process.state() != QProcess::Running;
            },
            30000);
        const QRegularExpressionMatch told
            = QRegularExpression(QStringLiteral("^port (\\d+)\n")).match(QString::fromLatin1(output));
        port = told.hasMatch() ? quint16(told.captured(1).toUInt()) : 0;
        return port != 0 && process.state() == QProcess::Running;
    }

    SmtpConfig account() const
    {
        SmtpConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.port = port;
        config.useSsl = false;
        config.allowPlainAuth = true;
        config.username = mailbox;
        config.password = password;
        config.fromAddress = mailbox;
        config.fromName = QStringLiteral("Oculane Device");
        return config;
    }

    // A deployment file of the program's for this server's account, written by hand: the password
    // as the server's own file writes it.
    QString programDeployment() const
    {
        const QString path = dir.filePath(QStringLiteral("program.ini"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(QStringLiteral("[mail]\nhost=127.0.0.1\nport=%1\ntls=false\nallow_plain_auth=true\n"
                                  "mailbox=%2\npassword=%3\n")
                       .arg(port)
                       .arg(mailbox, password)
                       .toUtf8());
        return path;
    }

    // The files the server stored for mail number n.
    QStringList storedFiles(int n) const
    {
        return QDir(dir.filePath(QStringLiteral("mails/mail-%1").arg(n))).entryList(QDir::Files, QDir::Name);
    }

private:
    const QString mailbox = QStringLiteral("device@oculane.test");
    const QString password;
    QProcess process;
    QTemporaryDir dir;
    quint16 port = 0;
};

} // namespace

class TestMainDialogMail : public QObject, public MailWindowFixture
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { startPeers(); }
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void resultMailDelivered();
    void reportRenderedOffTheGuiThread();
    void mailLinesInTheWindowCategory();
    void automaticMailAfterAResult();
    void automaticMailWaitsForTheOneInFlight();
    void automaticMailsInOrder();
    void waitingAutomaticMailHoldsThePowerOff();
    void mailsLeftAtTheEndAreLogged();
    void batchMailOfCheckedPeople();
    void batchMailLeavesPeopleGoneOffTheList_data();
    void batchMailLeavesPeopleGoneOffTheList();
    void batchThatMayHaveArrivedIsToldApart();
    void batchGoesWhileAnAutomaticMailAwaitsItsAnswer();
    void batchGoesOnceTheServersOneConnectionIsFree();
    void automaticMailEndedInOrderLetsTheNextGo();
    void batchOfManyPeopleIsGatheredOffTheGuiThread();
    void longNameMailsWithBoundedFileNames();
    void passwordShapedLikeAStoredObject_data();
    void passwordShapedLikeAStoredObject();
    // It ends what the program's end ends for the history store, for the rest of the process:
    // it comes last.
    void programEndStopsTheGathering();

private:
    // Writes a history of that many people and checks them all on the history page.
    void checkEveryoneOfAHistory(int people);
    // Checks Ann, the one person of the history, and starts an automatic mail (for "Auto") that
    // waits for the server's answer, as log shows.
    void checkOnePersonBehindAnAutomaticMail(const LogCapture &log);
};

void TestMainDialogMail::resultMailDelivered()
{
    useAccount(QStringLiteral("  parent@example.org "));
    setResult();
    BoxReader box;
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    QTest::mouseClick(ui->buttonMailResult, Qt::LeftButton);
    QCOMPARE(w->runningJobs(), 1);
    QCOMPARE(MainDialogTestAccess::emailSending(w), 1);
    QVERIFY(box.wait());
    QCOMPARE(box.text, QStringLiteral("Success / Test results have been sent to your email"));
    QCOMPARE(w->runningJobs(), 0);
    QCOMPARE(MainDialogTestAccess::emailSending(w), 0);

    const QJsonObject mail = nextMail();
    QCOMPARE(mail.value(QStringLiteral("rcpt_tos")).toArray().at(0).toString(),
             QStringLiteral("parent@example.org"));
    QCOMPARE(mail.value(QStringLiteral("subject")).toString(),
             QStringLiteral("Oculane Vision Screening Report - Mia Lee"));
    const QJsonArray parts = mail.value(QStringLiteral("parts")).toArray();
    QCOMPARE(parts.size(), 3);
    const QJsonObject pdf = parts.at(1).toObject();
    QCOMPARE(pdf.value(QStringLiteral("type")).toString(), QStringLiteral("application/pdf"));
    QVERIFY(pdf.value(QStringLiteral("filename"))
                .toString()
                .startsWith(QStringLiteral("MiaLee_Female_20180630_") + today));
    QVERIFY(peer.part(mail, 1).startsWith("%PDF"));
    QCOMPARE(parts.at(2).toObject().value(QStringLiteral("type")).toString(),
             QStringLiteral("video/x-msvideo"));
    QVERIFY(
        parts.at(2).toObject().value(QStringLiteral("filename")).toString().endsWith(QStringLiteral(".avi")));
    const QString html = QString::fromUtf8(peer.part(mail, 0));
    QVERIFY(html.contains(QStringLiteral("<td>Mia &lt;Lee&gt;</td>")));
    QVERIFY(html.contains(QStringLiteral("<td class=\"judgement-pass\">Pass</td>")));
}

void TestMainDialogMail::reportRenderedOffTheGuiThread()
{
    LogCapture log;
    useAccount(QStringLiteral("parent@example.org"));
    setResult();
    BoxReader box;
    QTest::mouseClick(ui->buttonMailResult, Qt::LeftButton);
    // The progress window shows, modal, while the report is made and sent.
    const QList<UploadDlg *> progress = w->findChildren<UploadDlg *>();
    QCOMPARE(progress.size(), 1);
    QVERIFY(progress.first()->isVisible());
    QVERIFY(progress.first()->isModal());
    QVERIFY(box.wait());
    QCOMPARE(box.text, QStringLiteral("Success / Test results have been sent to your email"));
    QVERIFY(!nextMail().isEmpty());
    bool rendered = false;
    for (const LogCapture::Line &line : log.lines()) {
        if (line.text.contains(QLatin1String("[PdfReportGenerator] PDF generated in memory"))) {
            rendered = true;
            QVERIFY2(!line.guiThread, "the report was rendered on the GUI thread");
        }
    }
    QVERIFY(rendered);
}

void TestMainDialogMail::mailLinesInTheWindowCategory()
{
    // The window's mail lines can be quieted with the rest of the window's log.
    LogCapture log;
    useAccount(QStringLiteral("parent@example.org"), false);
    setResult();
    BoxReader reader;
    QTest::mouseClick(ui->buttonMailResult, Qt::LeftButton);
    QVERIFY(reader.answered());
    MainDialogTestAccess::sendCurrentResultEmail(w, true,
                                                 makeRecord("Auto", "2018-01-01", "2026-01-01 10:00"));
    int lines = 0;
    for (const LogCapture::Line &line : log.lines()) {
        if (line.text.startsWith(QLatin1String("[Email]"))) {
            ++lines;
            QCOMPARE(line.category, QStringLiteral("oculane.mainwindow"));
        }
    }
    QCOMPARE(lines, 2);
}

void TestMainDialogMail::automaticMailAfterAResult()
{
    LogCapture log;
    useAccount(QStringLiteral("parent@example.org"));
    setResult();
    TestRecord saved = makeRecord(QStringLiteral("Saved Child"), QStringLiteral("2017-02-03"),
                                  QStringLiteral("2026-12-12 08:15"));
    saved.screenshotPath = files.filePath(QStringLiteral("shot.png"));
    QElapsedTimer elapsed;
    elapsed.start();
    w->scheduleAutoMail(saved);
    // Not at once: the result page is drawn first.
    QCOMPARE(MainDialogTestAccess::emailSending(w), 0);
    QVERIFY(waitUntil(
        [&] { return log.contains(QStringLiteral("[Email] sendCurrentResultEmail isAuto= true")); }, 30000));
    QVERIFY(elapsed.elapsed() >= 500);
    QVERIFY(log.contains(QStringLiteral("[Email] Using pre-filled record for auto-send")));
    const QJsonObject mail = nextMail();
    QCOMPARE(mail.value(QStringLiteral("subject")).toString(),
             QStringLiteral("Oculane Vision Screening Report - Saved Child"));
    const QJsonArray parts = mail.value(QStringLiteral("parts")).toArray();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(1).toObject().value(QStringLiteral("filename")).toString(),
             QStringLiteral("SavedChild_Female_20170203_202612120815.pdf"));
    QVERIFY(waitUntil([&] { return log.contains(QStringLiteral("[Email] Auto-send success")); }, 30000));
    QCOMPARE(w->runningJobs(), 0);
}

void TestMainDialogMail::automaticMailWaitsForTheOneInFlight()
{
    LogCapture log;
    useAccount(QStringLiteral("parent@example.org"));
    setResult();
    BoxCollector boxes(boxText);
    QTest::mouseClick(ui->buttonMailResult, Qt::LeftButton);
    MainDialogTestAccess::sendCurrentResultEmail(w, true,
                                                 makeRecord("Auto", "2018-01-01", "2026-01-01 10:00"));
    QVERIFY(log.contains(QStringLiteral("[Email] Auto-send queued behind the email being sent; waiting: 1")));
    QVERIFY(!log.contains(QStringLiteral("Auto-send skipped")));
    QVERIFY(waitUntil([&] { return boxes.texts.size() == 1; }, 30000));
    QCOMPARE(boxes.texts,
             QStringList { QStringLiteral("Success / Test results have been sent to your email") });
    // The manual mail first, then the automatic one, each with its own person.
    QCOMPARE(nextMail().value(QStringLiteral("subject")).toString(),
             QStringLiteral("Oculane Vision Screening Report - Mia Lee"));
    QCOMPARE(nextMail().value(QStringLiteral("subject")).toString(),
             QStringLiteral("Oculane Vision Screening Report - Auto"));
    QVERIFY(waitUntil([&] { return log.contains(QStringLiteral("[Email] Auto-send success")); }, 30000));
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY(!peer.hasMail(mails));
}

void TestMainDialogMail::automaticMailsInOrder()
{
    // A server that takes two seconds over each mail, and four results in a row: every result gets
    // its mail, in order, each with its own person's report and recording. Meanwhile the result
    // page's button is refused as the mail in flight refuses it, and a batch goes its own way.
    MailPeer holding;
    QVERIFY(holding.start({ QStringLiteral("--hold-ms"), QStringLiteral("2000") }));
    EmailSenderWorker *worker = EmailSender::instance()->workerForTest();
    const SmtpConfig account = holding.account();
    worker->setAccountFunction([account] { return account; });
    const auto restore = qScopeGuard([worker] { worker->setAccountFunction(senderAccountConfig); });

    HistoryManager *store = HistoryManager::instance();
    QVERIFY(store->saveRecord(makeRecord("Ann", "2015-01-01", "2026-01-01 09:00")));
    HistoryTableModel *model = MainDialogTestAccess::historyModel(w);
    MainDialogTestAccess::reloadHistoryKeepingChecks(w);
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, 30000);
    model->setData(model->index(0, 0), true, Qt::CheckStateRole);

    LogCapture log;
    useAccount(QStringLiteral("parent@example.org"));
    setResult();
    const int results = 4;
    QStringList names;
    QList<QByteArray> videos;
    for (int i = 0; i < results; ++i) {
        names << QStringLiteral("Child%1").arg(QChar('A' + i));
        TestRecord record = makeRecord(names.last(), QStringLiteral("2017-02-03"),
                                       QStringLiteral("2026-12-12 08:%1").arg(i, 2, 10, QLatin1Char('0')));
        record.screenshotPath = files.filePath(QStringLiteral("shot.png"));
        record.videoPath = files.filePath(QStringLiteral("child%1.avi").arg(i));
        videos << "RIFF" + QByteArray(30000 + i, char('a' + i));
        QFile video(record.videoPath);
        QVERIFY(video.open(QIODevice::WriteOnly));
        QVERIFY(video.write(videos.last()) == videos.last().size());
        w->scheduleAutoMail(record);
    }
    QVERIFY(waitUntil([&] { return holding.hasMail(0); }, 60000));
    QCOMPARE(MainDialogTestAccess::emailSending(w), 1);
    {
        BoxReader busy;
        QTest::mouseClick(ui->buttonMailResult, Qt::LeftButton);
        QVERIFY(busy.answered());
        QCOMPARE(busy.text, QStringLiteral("Info / Email is being sent, please wait"));
    }
    BoxCollector boxes(boxText);
    auto dialog = answerMailDialog(QStringLiteral("school@example.org"), true);
    QTest::mouseClick(ui->buttonHistoryExport, Qt::LeftButton);
    QVERIFY(dialog->answered());

    QStringList subjects;
    for (int i = 0; i <= results; ++i) {
        const QJsonObject mail = holding.waitForMail(i, 60000);
        QVERIFY2(!mail.isEmpty(), qPrintable(QString::number(i)));
        const QString subject = mail.value(QStringLiteral("subject")).toString();
        if (subject.startsWith(QLatin1String("Oculane Batch"))) {
            QCOMPARE(subject, QStringLiteral("Oculane Batch Vision Screening Report - 1 records"));
            continue;
        }
        const int n = subjects.size();
        subjects << subject;
        QCOMPARE(subject, QStringLiteral("Oculane Vision Screening Report - ") + names.at(n));
        const QJsonArray parts = mail.value(QStringLiteral("parts")).toArray();
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts.at(1).toObject().value(QStringLiteral("filename")).toString(),
                 QStringLiteral("%1_Female_20170203_2026121208%2.pdf")
                     .arg(names.at(n))
                     .arg(n, 2, 10, QLatin1Char('0')));
        QVERIFY(holding.part(mail, 1).startsWith("%PDF"));
        QCOMPARE(parts.at(2).toObject().value(QStringLiteral("filename")).toString(),
                 QStringLiteral("%1_Female_20170203_2026121208%2.avi")
                     .arg(names.at(n))
                     .arg(n, 2, 10, QLatin1Char('0')));
        QVERIFY(holding.part(mail, 2) == videos.at(n));
    }
    QCOMPARE(subjects.size(), results);
    QVERIFY(waitUntil([&] { return MainDialogTestAccess::emailSending(w) == 0 && w->runningJobs() == 0; },
                      60000));
    QVERIFY(waitUntil([&] { return boxes.texts.size() == 1; }, 30000));
    QCOMPARE(boxes.texts, QStringList { QStringLiteral("Success / Successfully sent 1 records") });
    QVERIFY(!holding.hasMail(results + 1));
    QVERIFY(!log.contains(QStringLiteral("Auto-send failed")));
}

// An automatic mail waits from the result until its turn; meanwhile the idle power-off waits for
// it as it waits for a mail in flight.
void TestMainDialogMail::waitingAutomaticMailHoldsThePowerOff()
{
    useAccount(QStringLiteral("parent@example.org"));
    MainDialogTestAccess::setAutoMailDelayMs(w, 600000);
    LogCapture log;
    w->scheduleAutoMail(makeRecord("Ann", "2018-01-01", "2026-01-01 10:00"));
    QCOMPARE(MainDialogTestAccess::emailSending(w), 0);
    QCOMPARE(w->runningJobs(), 1);
    QVERIFY(
        QMetaObject::invokeMethod(MainDialogTestAccess::powerOffTimer(w), "timeout", Qt::DirectConnection));
    QVERIFY(log.contains(QStringLiteral("Power Off held back: 1 job(s) running")));
    QVERIFY(fixture->deviceRoot().calls(QStringLiteral("poweroff")).isEmpty());
    // The next result's mail, without delay, finds it waiting: both go, in order, and the power-off
    // is free again.
    MainDialogTestAccess::setAutoMailDelayMs(w, 0);
    w->scheduleAutoMail(makeRecord("Ben", "2018-01-01", "2026-01-01 10:05"));
    QCOMPARE(nextMail().value(QStringLiteral("subject")).toString(),
             QStringLiteral("Oculane Vision Screening Report - Ann"));
    QCOMPARE(nextMail().value(QStringLiteral("subject")).toString(),
             QStringLiteral("Oculane Vision Screening Report - Ben"));
    QVERIFY(waitUntil([&] { return log.count(QStringLiteral("[Email] Auto-send success")) == 2; }, 30000));
    QCOMPARE(w->runningJobs(), 0);
}

// The program ends (SIGTERM) with one automatic mail in flight and two waiting: each mail that did
// not go is logged with its person and time.
void TestMainDialogMail::mailsLeftAtTheEndAreLogged()
{
    MailPeer holding;
    QVERIFY(holding.start({ QStringLiteral("--hold-ms"), QStringLiteral("3000") }));
    EmailSenderWorker *worker = EmailSender::instance()->workerForTest();
    const SmtpConfig account = holding.account();
    worker->setAccountFunction([account] { return account; });
    const auto restore = qScopeGuard([worker] { worker->setAccountFunction(senderAccountConfig); });
    QSignalSpy finished(EmailSender::instance(), &EmailSender::sendFinished);

    useAccount(QStringLiteral("parent@example.org"));
    MainDialogTestAccess::setAutoMailDelayMs(w, 0);
    w->scheduleAutoMail(makeRecord("Ann", "2018-01-01", "2026-01-01 10:00"));
    w->scheduleAutoMail(makeRecord("Ben", "2018-01-01", "2026-01-01 10:05"));
    w->scheduleAutoMail(makeRecord("Cy", "2018-01-01", "2026-01-01 10:10"));
    QVERIFY(waitUntil([this] { return MainDialogTestAccess::emailSending(w) == 1; }, 30000));
    QCOMPARE(w->runningJobs(), 3);
    LogCapture log;
    fixture->destroy();
    w = nullptr;
    QCOMPARE(log.count(QStringLiteral("[Email] Automatic mail still being sent as the program ends:")), 1);
    QVERIFY(log.contains(
        QtWarningMsg,
        QStringLiteral("[Email] Automatic mail still being sent as the program ends: Ann 2026-01-01 10:00")));
    QVERIFY(log.contains(
        QtWarningMsg,
        QStringLiteral("[Email] Automatic mail not sent, the program is ending: Ben 2026-01-01 10:05")));
    QVERIFY(log.contains(
        QtWarningMsg,
        QStringLiteral("[Email] Automatic mail not sent, the program is ending: Cy 2026-01-01 10:10")));
    // The mail service ends the one in flight before the next test.
    QVERIFY(waitUntil([&] { return finished.count() == 1; }, 30000));
}

void TestMainDialogMail::batchMailOfCheckedPeople()
{
    HistoryManager *store = HistoryManager::instance();
    QVERIFY(store->saveRecord(makeRecord("Ann", "2015-01-01", "2026-01-01 09:00")));
    QVERIFY(store->saveRecord(makeRecord("Ann", "2015-01-01", "2026-02-01 09:00")));
    QVERIFY(store->saveRecord(makeRecord("Ann", "2016-05-05", "2026-03-01 09:00")));
    QVERIFY(store->saveRecord(makeRecord("Bob & <Co>", "2014-04-04", "2026-04-01 09:00")));
    QVERIFY(store->saveRecord(makeRecord("Gone", "2013-03-03", "2026-05-01 09:00")));
    HistoryTableModel *model = MainDialogTestAccess::historyModel(w);
    MainDialogTestAccess::reloadHistoryKeepingChecks(w);
    // The list loads on the pool.
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 4, 30000);
    for (int row = 0; row < model->rowCount(); ++row)
        model->setData(model->index(row, 0), true, Qt::CheckStateRole);
    // One checked person has lost the records since the list was filled.
    QCOMPARE(
        store->deleteRecordsMatching([](const TestRecord &r) { return r.userName == QLatin1String("Gone"); })
            .matched,
        1);

    LogCapture log;
    auto dialog = answerMailDialog(QStringLiteral(" school@example.org "), true);
    QTest::mouseClick(ui->buttonHistoryExport, Qt::LeftButton);
    QVERIFY(dialog->answered());
    QCOMPARE(w->runningJobs(), 1);
    BoxReader done;
    QVERIFY(done.wait());
    QCOMPARE(done.text, QStringLiteral("Success / Successfully sent 4 records"));
    QCOMPARE(w->runningJobs(), 0);
    QVERIFY(log.contains(QStringLiteral("[Email] Aggregated 4 records from 4 users for batch email")));
    QVERIFY(log.contains(QStringLiteral("[Email] Missing records for users: (\"Gone (2013-03-03)\")")));

    const QJsonObject mail = nextMail();
    QCOMPARE(mail.value(QStringLiteral("rcpt_tos")).toArray().at(0).toString(),
             QStringLiteral("school@example.org"));
    QCOMPARE(mail.value(QStringLiteral("subject")).toString(),
             QStringLiteral("Oculane Batch Vision Screening Report - 4 records"));
    QCOMPARE(mail.value(QStringLiteral("parts")).toArray().size(), 1);
    const QString html = QString::fromUtf8(peer.part(mail, 0));
    QCOMPARE(html.count(QStringLiteral("<tr><td>")), 4);
    QVERIFY(html.contains(QStringLiteral("<td>Bob &amp; &lt;Co&gt;</td>")));
    QVERIFY(html.contains(QStringLiteral("<td>Ann</td><td>Female</td><td>2016-05-05</td>")));
    QVERIFY(!html.contains(QStringLiteral("Gone")));
}

// The server reads the whole batch mail and hangs up without a word: the mail may have arrived.
// The box says so and names the people apart from a failure, and nothing is sent a second time.
void TestMainDialogMail::batchMailLeavesPeopleGoneOffTheList_data()
{
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("checked");
    QTest::newRow("one of the checked people gone")
        << QStringList { "Bob" } << "Success / Successfully sent 2 records"
        << QStringList { "Ann", "Cleo", "Dan" } << QStringList { "Ann", "Cleo" };
    QTest::newRow("every checked person gone")
        << QStringList { "Ann", "Bob", "Cleo" }
        << "Info / No test records found for the following users:\nCleo (2013-01-01)\nBob (2014-01-01)\nAnn "
           "(2015-01-01)"
        << QStringList { "Dan" } << QStringList {};
}

void TestMainDialogMail::batchMailLeavesPeopleGoneOffTheList()
{
    // People another writer removed after they were checked are not mailed, and they leave the
    // list, so that the next batch or delete does not count them.
    QFETCH(QStringList, gone);
    QFETCH(QString, outcome);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, checked);
    HistoryManager *store = HistoryManager::instance();
    QVERIFY(store->saveRecord(makeRecord("Ann", "2015-01-01", "2026-01-01 09:00")));
    QVERIFY(store->saveRecord(makeRecord("Bob", "2014-01-01", "2026-01-02 09:00")));
    QVERIFY(store->saveRecord(makeRecord("Cleo", "2013-01-01", "2026-01-03 09:00")));
    QVERIFY(store->saveRecord(makeRecord("Dan", "2012-01-01", "2026-01-04 09:00")));
    if (MainDialogTestAccess::preparePage(w, PageID::History))
        MainDialogTestAccess::navigator(w)->navigateTo(PageID::History);
    HistoryTableModel *model = MainDialogTestAccess::historyModel(w);
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 4, 30000);
    const auto names = [model](bool onlyChecked) {
        QStringList found;
        for (int row = 0; row < model->rowCount(); ++row)
            if (!onlyChecked || model->isChecked(row))
                found << model->data(model->index(row, 1 /* name */)).toString();
        found.sort();
        return found;
    };
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->data(model->index(row, 1 /* name */)).toString() != QLatin1String("Dan"))
            model->setData(model->index(row, 0), true, Qt::CheckStateRole);
    QCOMPARE(names(true), (QStringList { "Ann", "Bob", "Cleo" }));
    QCOMPARE(
        store->deleteRecordsMatching([&](const TestRecord &r) { return gone.contains(r.userName); }).matched,
        gone.size());

    auto dialog = answerMailDialog(QStringLiteral("school@example.org"), true);
    BoxReader box;
    QTest::mouseClick(ui->buttonHistoryExport, Qt::LeftButton);
    QVERIFY(dialog->answered());
    QVERIFY(box.wait());
    QCOMPARE(box.text, outcome);
    QVERIFY(
        waitUntil([&] { return names(false) == listed && !MainDialogTestAccess::historyListLoading(w); }));
    QCOMPARE(names(true), checked);
    if (gone.size() < 3)
        QCOMPARE(nextMail().value(QStringLiteral("subject")).toString(),
                 QStringLiteral("Oculane Batch Vision Screening Report - 2 records"));
}

void TestMainDialogMail::batchThatMayHaveArrivedIsToldApart()
{
    QTemporaryDir serverDir;
    PeerProcess hangingUp;
    QVERIFY(hangingUp.start({ QStringLiteral("slow"), serverDir.path(), QString::number(1 << 20),
                              QStringLiteral("0"), QStringLiteral("--close-at"), QStringLiteral("message") },
                            serverDir.path()));
    SmtpConfig account = peer.account();
    account.port = hangingUp.port();
    // The hang-up is watched for a reset until the reply's wait ends: a short one.
    account.dataAckTimeoutMs = 2000;
    EmailSenderWorker *worker = EmailSender::instance()->workerForTest();
    worker->setAccountFunction([account] { return account; });
    const auto restore = qScopeGuard([worker] { worker->setAccountFunction(senderAccountConfig); });

    QVERIFY(HistoryManager::instance()->saveRecord(makeRecord("Ann Lee", "2015-01-01", "2026-01-01 09:00")));
    QVERIFY(HistoryManager::instance()->saveRecord(makeRecord("Ann Lee", "2015-01-01", "2026-02-01 09:00")));
    MainDialogTestAccess::reloadHistoryKeepingChecks(w);
    HistoryTableModel *model = MainDialogTestAccess::historyModel(w);
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, 30000);
    model->setData(model->index(0, 0), true, Qt::CheckStateRole);
    auto dialog = answerMailDialog(QStringLiteral("school@example.org"), true);
    QTest::mouseClick(ui->buttonHistoryExport, Qt::LeftButton);
    QVERIFY(dialog->answered());
    BoxReader done;
    QVERIFY(done.wait());
    QCOMPARE(done.text,
             QStringLiteral("Not confirmed / The mail server did not confirm the mail of 2 records; it may "
                            "still arrive. Check the mailbox before sending them again.\nRecords: Ann Lee"));
    QCOMPARE(w->runningJobs(), 0);
    const QJsonObject state = hangingUp.slowState();
    QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("messages")).toInt(), 1);
}

// An automatic mail has left whole, the server's side has acknowledged all of it, and the server
// has not answered yet: it may take the ten minutes a mail in the background may wait. A batch
// asked for meanwhile goes at once, while the automatic mail waits on for its answer apart and
// holds the idle power-off back, with the next result's mail waiting behind it. Once the server
// answers, both automatic mails are told sent, in order, and no mail went twice.
void TestMainDialogMail::batchGoesWhileAnAutomaticMailAwaitsItsAnswer()
{
    // A server that reads the first 8 KB of the message and the rest only when told: its kernel
    // takes and acknowledges all of it meanwhile.
    QTemporaryDir serverDir;
    PeerProcess stalling;
    QVERIFY(stalling.start({ QStringLiteral("slow"), serverDir.path(), QString::number(1 << 20),
                             QStringLiteral("0"), QStringLiteral("--stall-at"), QStringLiteral("8192"),
                             QStringLiteral("--stall-end"), QStringLiteral("resume") },
                           serverDir.path()));
    const auto readOn = [&serverDir] {
        QFile resume(serverDir.filePath(QStringLiteral("resume")));
        return resume.open(QIODevice::WriteOnly);
    };
    // The first automatic mail goes there, with the account's own waits; everything else to the
    // good server.
    SmtpConfig background = peer.account();
    background.port = stalling.port();
    const SmtpConfig good = peer.account();
    EmailSenderWorker *worker = EmailSender::instance()->workerForTest();
    auto accounts = std::make_shared<std::atomic<int>>(0);
    worker->setAccountFunction([=] { return ++*accounts == 1 ? background : good; });
    // Whatever happens, nothing is left waiting for the next test.
    const auto restore = qScopeGuard([&] {
        readOn();
        worker->setAccountFunction(senderAccountConfig);
    });

    LogCapture log;
    checkOnePersonBehindAnAutomaticMail(log);
    if (QTest::currentTestFailed())
        return;
    w->scheduleAutoMail(makeRecord("Next", "2018-01-01", "2026-01-01 10:05"));
    QCOMPARE(w->runningJobs(), 2);

    BoxCollector boxes(boxText);
    auto dialog = answerMailDialog(QStringLiteral("school@example.org"), true);
    QTest::mouseClick(ui->buttonHistoryExport, Qt::LeftButton);
    QVERIFY(dialog->answered());
    // Without waiting for the automatic mail's answer: the server gives none until told.
    QVERIFY(waitUntil([&] { return boxes.texts.size() == 1; }, 60000));
    QCOMPARE(boxes.texts, QStringList { QStringLiteral("Success / Successfully sent 1 records") });
    QCOMPARE(nextMail().value(QStringLiteral("subject")).toString(),
             QStringLiteral("Oculane Batch Vision Screening Report - 1 records"));
    QCOMPARE(MainDialogTestAccess::emailSending(w), 1);
    QCOMPARE(w->runningJobs(), 2);
    QVERIFY(!log.contains(QStringLiteral("[Email] Auto-send")));
    QVERIFY(waitUntil([&] { return w->findChildren<UploadDlg *>().isEmpty(); }, 30000));

    QVERIFY(readOn());
    QVERIFY(waitUntil([&] { return log.count(QStringLiteral("[Email] Auto-send success")) == 2; }, 60000));
    QCOMPARE(nextMail().value(QStringLiteral("subject")).toString(),
             QStringLiteral("Oculane Vision Screening Report - Next"));
    QCOMPARE(w->runningJobs(), 0);
    QCOMPARE(boxes.texts.size(), 1);
    const QJsonObject state = stalling.slowState();
    QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("accepted")).toInt(), 1);
    QCOMPARE(accounts->load(), 3);
    QVERIFY(!peer.hasMail(mails));
}

// The same on a server that takes one connection per client: it answers the batch's connection with
// 421 while the automatic mail holds its one connection. The batch waits for that connection to end
// (the server's answer to the automatic mail) and then goes: the operator is told it was sent.
void TestMainDialogMail::batchGoesOnceTheServersOneConnectionIsFree()
{
    QTemporaryDir serverDir;
    PeerProcess server;
    QVERIFY(server.start({ QStringLiteral("slow"), serverDir.path(), QString::number(1 << 20),
                           QStringLiteral("0"), QStringLiteral("--stall-at"), QStringLiteral("8192"),
                           QStringLiteral("--stall-end"), QStringLiteral("resume"),
                           QStringLiteral("--one-per-client") },
                         serverDir.path()));
    const auto readOn = [&serverDir] {
        QFile resume(serverDir.filePath(QStringLiteral("resume")));
        return resume.open(QIODevice::WriteOnly);
    };
    SmtpConfig account = peer.account();
    account.port = server.port();
    EmailSenderWorker *worker = EmailSender::instance()->workerForTest();
    worker->setAccountFunction([account] { return account; });
    // Whatever happens, nothing is left waiting for the next test.
    const auto restore = qScopeGuard([&] {
        readOn();
        worker->setAccountFunction(senderAccountConfig);
    });

    LogCapture log;
    checkOnePersonBehindAnAutomaticMail(log);
    if (QTest::currentTestFailed())
        return;

    BoxCollector boxes(boxText);
    auto dialog = answerMailDialog(QStringLiteral("school@example.org"), true);
    QTest::mouseClick(ui->buttonHistoryExport, Qt::LeftButton);
    QVERIFY(dialog->answered());
    // Refused once, the batch waits instead of failing.
    QVERIFY(
        waitUntil([&] { return server.slowState().value(QStringLiteral("refused")).toInt() == 1; }, 60000));
    QVERIFY(
        waitUntil([&] { return log.contains(QStringLiteral("waiting for that connection to end")); }, 60000));
    QVERIFY(boxes.texts.isEmpty());
    QCOMPARE(w->runningJobs(), 2);

    QVERIFY(readOn());
    QVERIFY(waitUntil([&] { return boxes.texts.size() == 1; }, 60000));
    QCOMPARE(boxes.texts, QStringList { QStringLiteral("Success / Successfully sent 1 records") });
    QVERIFY(waitUntil([&] { return log.contains(QStringLiteral("[Email] Auto-send success")); }, 60000));
    QVERIFY(waitUntil([&] { return w->runningJobs() == 0; }, 30000));
    const QJsonObject state = server.slowState();
    QCOMPARE(state.value(QStringLiteral("refused")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 2);
    QCOMPARE(state.value(QStringLiteral("accepted")).toInt(), 2);
}

// Two results' automatic mails, with the account's ten minutes of wait for the reply. The server
// reads the whole of the first and ends its side of the link without a word, as a server process
// that dies after reading it does. Once the grace after that end (shortened here) has passed
// without a reset, the first is told "may still arrive" and the next one goes: the mail button, the
// later results' mails and the idle power-off are not held back for the reply's whole wait.
void TestMainDialogMail::automaticMailEndedInOrderLetsTheNextGo()
{
    QTemporaryDir serverDir;
    PeerProcess server;
    QVERIFY(server.start({ QStringLiteral("slow"), serverDir.path(), QString::number(1 << 20),
                           QStringLiteral("0"), QStringLiteral("--stall-at"), QStringLiteral("end"),
                           QStringLiteral("--stall-end"), QStringLiteral("half-close") },
                         serverDir.path()));
    SmtpConfig account = peer.account();
    account.port = server.port();
    QCOMPARE(account.dataAckTimeoutMs, 600000);
    account.linkEndGraceMs = 2000;
    EmailSenderWorker *worker = EmailSender::instance()->workerForTest();
    worker->setAccountFunction([account] { return account; });
    const auto restore = qScopeGuard([worker] { worker->setAccountFunction(senderAccountConfig); });

    LogCapture log;
    BoxCollector boxes(boxText);
    useAccount(QStringLiteral("parent@example.org"));
    MainDialogTestAccess::setAutoMailDelayMs(w, 0);
    w->scheduleAutoMail(makeRecord("First", "2018-01-01", "2026-01-01 10:00"));
    w->scheduleAutoMail(makeRecord("Second", "2018-01-01", "2026-01-01 10:05"));
    QVERIFY(waitUntil([&] { return log.contains(QStringLiteral("[Email] Auto-send success")); }, 60000));
    QVERIFY(waitUntil([&] { return boxes.texts.size() == 1; }, 30000));
    QCOMPARE(
        boxes.texts,
        QStringList { QStringLiteral("Failed / Email not sent:\nFirst (2026-01-01 10:00): The mail server "
                                     "did not confirm the mail; it may still arrive") });
    QVERIFY(log.contains(QStringLiteral("watching the connection for a reset for up to 2 s")));
    QVERIFY(waitUntil([&] { return w->runningJobs() == 0; }, 30000));
    QCOMPARE(MainDialogTestAccess::emailSending(w), 0);
    // The first went once, the second once.
    const QJsonObject state = server.slowState();
    QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 2);
    QCOMPARE(state.value(QStringLiteral("accepted")).toInt(), 1);
}

// Select All over a long list and the batch mail: the people's records are gathered on the pool in
// one pass over the history (no look-up per person on the GUI thread), and all of them are sent.
void TestMainDialogMail::checkOnePersonBehindAnAutomaticMail(const LogCapture &log)
{
    QVERIFY(HistoryManager::instance()->saveRecord(makeRecord("Ann", "2015-01-01", "2026-01-01 09:00")));
    MainDialogTestAccess::reloadHistoryKeepingChecks(w);
    HistoryTableModel *model = MainDialogTestAccess::historyModel(w);
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, 30000);
    model->setData(model->index(0, 0), true, Qt::CheckStateRole);
    useAccount(QStringLiteral("parent@example.org"));
    MainDialogTestAccess::setAutoMailDelayMs(w, 0);
    w->scheduleAutoMail(makeRecord("Auto", "2018-01-01", "2026-01-01 10:00"));
    QVERIFY(waitUntil(
        [&] { return log.contains(QStringLiteral("waiting for the server's reply (up to 600 s)")); }, 60000));
}

void TestMainDialogMail::checkEveryoneOfAHistory(int people)
{
    // Every other person screened twice.
    QByteArray history;
    for (int i = 0; i < people; ++i) {
        const QString name = QStringLiteral("Person %1").arg(i, 4, 10, QLatin1Char('0'));
        history += makeRecord(name, "2015-01-01", QStringLiteral("2026-01-01 %1:00").arg(10 + i % 10))
                       .toLine()
                       .toUtf8()
            + '\n';
        if (i % 2 == 0)
            history += makeRecord(name, "2015-01-01", "2025-06-01 09:00").toLine().toUtf8() + '\n';
    }
    QFile file(HistoryManager::instance()->dataFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(history), qint64(history.size()));
    file.close();
    MainDialogTestAccess::reloadHistoryKeepingChecks(w);
    HistoryTableModel *model = MainDialogTestAccess::historyModel(w);
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), people, 60000);
    model->setAllChecked(true);
}

void TestMainDialogMail::batchOfManyPeopleIsGatheredOffTheGuiThread()
{
    checkEveryoneOfAHistory(3000);
    if (QTest::currentTestFailed())
        return;

    LogCapture log;
    auto dialog = answerMailDialog(QStringLiteral("school@example.org"), true);
    QTest::mouseClick(ui->buttonHistoryExport, Qt::LeftButton);
    QVERIFY(dialog->answered());
    BoxReader done;
    QVERIFY(done.wait());
    QCOMPARE(done.text, QStringLiteral("Success / Successfully sent 4500 records"));
    QCOMPARE(w->runningJobs(), 0);
    int gathered = 0;
    for (const LogCapture::Line &line : log.lines()) {
        if (line.text.startsWith(QLatin1String("Records of 3000 people: 4500 records of 3000 people"))) {
            QVERIFY2(!line.guiThread, "the records were gathered on the GUI thread");
            ++gathered;
        }
        QVERIFY2(!line.text.contains(QLatin1String("has")) || !line.text.startsWith(QLatin1String("User ")),
                 qPrintable(line.text));
    }
    QCOMPARE(gathered, 1);
    const QJsonObject mail = nextMail();
    QCOMPARE(mail.value(QStringLiteral("subject")).toString(),
             QStringLiteral("Oculane Batch Vision Screening Report - 4500 records"));
    QCOMPARE(QString::fromUtf8(peer.part(mail, 0)).count(QStringLiteral("<tr><td>")), 4500);
}

// A person with a 300-letter name: the result mail reaches a server that stores attachments under
// their file names, which keep the name's first 64 letters.
void TestMainDialogMail::longNameMailsWithBoundedFileNames()
{
    StoringMailServer server;
    QVERIFY(server.start());
    EmailSenderWorker *worker = EmailSender::instance()->workerForTest();
    const SmtpConfig account = server.account();
    worker->setAccountFunction([account] { return account; });
    const auto restore = qScopeGuard([worker] { worker->setAccountFunction(senderAccountConfig); });

    useAccount(QStringLiteral("parent@example.org"));
    const QString name = QStringLiteral("Abcdefghij").repeated(30);
    setResult(name);
    BoxReader box;
    QTest::mouseClick(ui->buttonMailResult, Qt::LeftButton);
    QVERIFY(box.wait());
    QCOMPARE(box.text, QStringLiteral("Success / Test results have been sent to your email"));
    const QStringList stored = server.storedFiles(0);
    const QString base = name.left(64) + QStringLiteral("_Female_20180630_[0-9]{12}");
    for (const char *suffix : { "pdf", "avi" }) {
        const QRegularExpression attachment(QStringLiteral("^%1\\.%2$").arg(base, QLatin1String(suffix)));
        QVERIFY2(stored.filter(attachment).size() == 1, qPrintable(stored.join(QLatin1Char(' '))));
    }
}

void TestMainDialogMail::passwordShapedLikeAStoredObject_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("a word and a year") << QStringLiteral("@Secret(2024)");
    QTest::newRow("empty parentheses") << QStringLiteral("@Foo()");
    QTest::newRow("'@' and ')' alone") << QStringLiteral("@home)");
    QTest::newRow("a form of Qt's with too few numbers") << QStringLiteral("@Size(20 24 1)");
}

// The deployment file's mail password, written by hand in the shape of a stored object's form, is
// the text it reads as: the server takes the login and the result mail goes.
void TestMainDialogMail::passwordShapedLikeAStoredObject()
{
    QFETCH(QString, password);
    StoringMailServer server(password);
    QVERIFY(server.start());
    const QString deployment = server.programDeployment();
    QVERIFY(!deployment.isEmpty());
    const ScopedEnv account("OCULANE_DEPLOYMENT", QFile::encodeName(deployment));

    LogCapture log;
    useAccount(QStringLiteral("parent@example.org"));
    setResult();
    BoxReader box;
    QTest::mouseClick(ui->buttonMailResult, Qt::LeftButton);
    QVERIFY(box.wait());
    QCOMPARE(box.text, QStringLiteral("Success / Test results have been sent to your email"));
    QVERIFY(!server.storedFiles(0).isEmpty());
    QVERIFY2(!log.contains(QtWarningMsg, QStringLiteral("[Deployment]")), qPrintable(log.texts().join('\n')));
}

// The program ends (its loop's end stops the history store's work) while the records of a batch
// mail of many people are being gathered: the gathering ends there, and nothing is sent.
void TestMainDialogMail::programEndStopsTheGathering()
{
    checkEveryoneOfAHistory(3000);
    if (QTest::currentTestFailed())
        return;
    HistoryManager *store = HistoryManager::instance();
    std::atomic<int> lookedUp { 0 };
    store->setStepHook([&](HistoryManager::Step step) {
        if (step == HistoryManager::Step::PersonLookedUp && ++lookedUp == 1)
            store->stop();
    });
    const auto unhook = qScopeGuard([store] { store->setStepHook({}); });
    LogCapture log;
    BoxCollector boxes(boxText);
    auto dialog = answerMailDialog(QStringLiteral("school@example.org"), true);
    QTest::mouseClick(ui->buttonHistoryExport, Qt::LeftButton);
    QVERIFY(dialog->answered());
    QVERIFY(waitUntil([&] { return log.contains(QStringLiteral("[Email] Batch mail not sent")); }, 60000));
    QCOMPARE(lookedUp.load(), 1);
    QCOMPARE(w->runningJobs(), 0);
    QVERIFY(w->findChildren<UploadDlg *>().isEmpty());
    QVERIFY(!log.contains(QStringLiteral("[EmailSender] Sending batch mails")));
    QVERIFY(boxes.texts.isEmpty());
    QVERIFY(!peer.hasMail(mails));
}

OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialogMail)

#include "tst_maindialog_mail.moc"
