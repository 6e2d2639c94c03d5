// The boxes of the main window's e-mail actions, against Debian's aiosmtpd on loopback: the
// checks before sending and the refusals known before connecting, a server's refusal told in its own
// words, a second mail asked for while one is in flight, a failed automatic mail that names its person and
// time, alone or with the others that failed while another box showed (every line of a long list can be
// brought into view, in each language), and each box waiting for the box that shows (one box at a time), also
// at the program's end.
#include "acuitydlg.h"
#include "eyetestrecordstore.h"
#include "historytablemodel.h"
#include "immutablefile.h"
#include "languageswitch.h"
#include "logcapture.h"
#include "mailwindowfixture.h"
#include "textreach.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTcpServer>
#include <QTimer>
#include <atomic>
#include <memory>
#include <utility>

class TestMainDialogMailBoxes : public QObject, public MailWindowFixture
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { startPeers(); }
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void refusalsShownAtOnce_data();
    void refusalsShownAtOnce();
    void serversRefusalInItsOwnWords_data();
    void serversRefusalInItsOwnWords();
    void secondPressWhileSendingIsRefused();
    void checksBeforeSending_data();
    void checksBeforeSending();
    void batchRefusals_data();
    void batchRefusals();
    void secondBatchWhileSendingIsRefused();
    void failedAutomaticMailIsShown_data();
    void failedAutomaticMailIsShown();
    void failedAutomaticMailsShowOneBoxAtATime();
    void boxesWaitForTheBoxThatShows_data();
    void boxesWaitForTheBoxThatShows();
    void mergedFailureBoxShowsEveryName_data();
    void mergedFailureBoxShowsEveryName();
    // It ends the application's event loop, which stops the mail service for the rest of the
    // process: it comes last.
    void questionWaitingForItsTurnEndsWithoutAnAnswer();
};

void TestMainDialogMailBoxes::refusalsShownAtOnce_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("box");
    QTest::newRow("invalid sender address") << "sender"
                                            << "Failed / Email sending failed: Invalid sender address";
    QTest::newRow("unreadable authority file")
        << "authority"
        << "Failed / Email sending failed: Cannot read the certificate authority file";
    QTest::newRow("plain server without allow_plain_auth")
        << "plain"
        << "Failed / Email sending failed: Refusing to send the password over an unencrypted connection";
}

void TestMainDialogMailBoxes::refusalsShownAtOnce()
{
    QFETCH(QString, change);
    QFETCH(QString, box);
    // A server that counts the connections it gets: none is made.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    SmtpConfig account = peer.account();
    account.port = server.serverPort();
    if (change == QLatin1String("sender")) {
        account.fromAddress = QStringLiteral("device@oculane.test> <x@example.org");
    } else if (change == QLatin1String("authority")) {
        account.useSsl = true;
        account.caFile = files.filePath(QStringLiteral("missing-ca.pem"));
    } else {
        account.allowPlainAuth = false;
    }
    EmailSenderWorker *worker = EmailSender::instance()->workerForTest();
    worker->setAccountFunction([account] { return account; });
    QList<int> pauses;
    worker->setPauseFunction([&pauses](int ms) { pauses.append(ms); });
    const auto restore = qScopeGuard([worker] {
        worker->setAccountFunction(senderAccountConfig);
        worker->setPauseFunction([](int) {});
    });

    LogCapture log;
    useAccount(QStringLiteral("parent@example.org"));
    setResult();
    BoxReader reader;
    QTest::mouseClick(ui->buttonMailResult, Qt::LeftButton);
    QVERIFY(reader.wait());
    QCOMPARE(reader.text, box);
    QCOMPARE(pauses, QList<int>());
    QVERIFY(!log.contains(QStringLiteral("[EmailSender] Retry")));
    QVERIFY(!server.hasPendingConnections());
    QCOMPARE(w->runningJobs(), 0);
}

void TestMainDialogMailBoxes::serversRefusalInItsOwnWords_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QString>("box");
    const QByteArray greeting = "421 4.7.0 slow.test Too many connections from your address\r\n";
    const QString words = QStringLiteral("421 4.7.0 slow.test Too many connections from your address");
    const QString resultMailBox = QStringLiteral("Failed / Email sending failed: Failed to send email after "
                                                 "multiple retries; the mail server answered: ");
    QTest::newRow("the result page's mail") << false << "en_US" << greeting << resultMailBox + words;
    QTest::newRow("a batch") << true << "en_US" << greeting
                             << QStringLiteral("Partial failure / Sent 0 records successfully, 1 failed\n"
                                               "Failed records: Ann\nFailed to send email after multiple "
                                               "retries; the mail server answered: ")
            + words;
    QTest::newRow("a batch, zh_CN") << true << "zh_CN" << greeting
                                    << QStringLiteral(
                                           "部分失败 / 成功发送 0 条记录，1 条失败\n失败记录：Ann\n"
                                           "多次重试后发送邮件失败；邮件服务器的答复：")
            + words;
    // A NUL is shown as the other control characters are; the words after it are the server's too.
    QTest::newRow("the result page's mail, a NUL in the server's words")
        << false << "en_US"
        << QByteArrayLiteral("421 4.7.0 slow.test Too many\0connections from your address\r\n")
        << resultMailBox + words;
}

void TestMainDialogMailBoxes::serversRefusalInItsOwnWords()
{
    // A server that refuses every connection at its greeting, as one that takes one connection per
    // address does while another is open: the failure that stays tells the server's reply.
    QFETCH(bool, batch);
    QFETCH(QString, locale);
    QFETCH(QByteArray, greeting);
    QFETCH(QString, box);
    languageSwitch()->loadLanguage(locale);
    const auto english = qScopeGuard([] { languageSwitch()->loadLanguage(QStringLiteral("en_US")); });
    QTemporaryDir serverDir;
    PeerProcess refusing;
    QVERIFY(refusing.start({ QStringLiteral("slow"), serverDir.path(), QString::number(1 << 20),
                             QStringLiteral("0"), QStringLiteral("--reply-hex"), QStringLiteral("greeting"),
                             QString::fromLatin1(greeting.toHex()) },
                           serverDir.path()));
    SmtpConfig account = peer.account();
    account.port = refusing.port();
    EmailSenderWorker *worker = EmailSender::instance()->workerForTest();
    worker->setAccountFunction([account] { return account; });
    const auto restore = qScopeGuard([worker] { worker->setAccountFunction(senderAccountConfig); });

    BoxReader reader;
    std::unique_ptr<ModalAnswerer> dialog;
    if (batch) {
        QVERIFY(HistoryManager::instance()->saveRecord(makeRecord("Ann", "2015-01-01", "2026-01-01 09:00")));
        MainDialogTestAccess::reloadHistoryKeepingChecks(w);
        HistoryTableModel *model = MainDialogTestAccess::historyModel(w);
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, 30000);
        model->setData(model->index(0, 0), true, Qt::CheckStateRole);
        dialog = answerMailDialog(QStringLiteral("school@example.org"), true);
        QTest::mouseClick(ui->buttonHistoryExport, Qt::LeftButton);
        QVERIFY(dialog->answered());
    } else {
        useAccount(QStringLiteral("parent@example.org"));
        setResult();
        QTest::mouseClick(ui->buttonMailResult, Qt::LeftButton);
    }
    QVERIFY(reader.wait());
    // Without the breaks the box puts into a run of characters wider than its line.
    QCOMPARE(QString(reader.text).remove(QChar(0x200B)), box);
    QCOMPARE(w->runningJobs(), 0);
    QCOMPARE(refusing.slowState().value(QStringLiteral("connections")).toInt(), 3);
}

void TestMainDialogMailBoxes::secondPressWhileSendingIsRefused()
{
    useAccount(QStringLiteral("parent@example.org"));
    setResult();
    BoxCollector boxes(boxText);
    QTest::mouseClick(ui->buttonMailResult, Qt::LeftButton);
    QTest::mouseClick(ui->buttonMailResult, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return boxes.texts.size() == 2; }, 30000));
    // The first mail may finish while the second press's box is still open.
    QStringList texts = boxes.texts;
    texts.sort();
    QCOMPARE(texts,
             (QStringList { QStringLiteral("Info / Email is being sent, please wait"),
                            QStringLiteral("Success / Test results have been sent to your email") }));
    QVERIFY(!nextMail().isEmpty());
    QVERIFY(!peer.hasMail(mails));
}

void TestMainDialogMailBoxes::checksBeforeSending_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("box");
    QTest::newRow("reporting off")
        << false << "parent@example.org"
        << "Info / Email sending feature is not enabled, please enable it in settings";
    QTest::newRow("no recipient")
        << true << "   "
        << "Info / Recipient email address is not set, please configure it in settings";
    QTest::newRow("malformed recipient") << true << "parent@example"
                                         << "Invalid Email / Please enter a valid email address in settings";
    QTest::newRow("line break in recipient")
        << true << "a@example.org\r\nBcc: x@example.org"
        << "Invalid Email / Please enter a valid email address in settings";
}

void TestMainDialogMailBoxes::checksBeforeSending()
{
    QFETCH(bool, enabled);
    QFETCH(QString, email);
    QFETCH(QString, box);
    useAccount(email, enabled);
    setResult();
    {
        BoxReader reader;
        QTest::mouseClick(ui->buttonMailResult, Qt::LeftButton);
        QVERIFY(reader.answered());
        QCOMPARE(reader.text, box);
    }
    QCOMPARE(MainDialogTestAccess::emailSending(w), 0);
    // The automatic mail stops at the same check, silently.
    {
        BoxReader silent(2000);
        MainDialogTestAccess::sendCurrentResultEmail(w, true,
                                                     makeRecord("Auto", "2018-01-01", "2026-01-01 10:00"));
        QVERIFY(!silent.answered());
    }
    QCOMPARE(MainDialogTestAccess::emailSending(w), 0);
    QCOMPARE(w->runningJobs(), 0);
}

void TestMainDialogMailBoxes::batchRefusals_data()
{
    QTest::addColumn<bool>("check");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("send");
    QTest::addColumn<QString>("box");
    QTest::newRow("nothing checked") << false << QString() << true << "Info / Please select records to send";
    QTest::newRow("dialog cancelled") << true << "a@example.org" << false << QString();
    QTest::newRow("empty address") << true << "   " << true << "Error / Please enter recipient email address";
    QTest::newRow("malformed address")
        << true << "school@" << true << "Invalid Email / Please enter a valid email address";
    QTest::newRow("header in the address") << true << "a@example.org\nBcc: b@example.org" << true
                                           << "Invalid Email / Please enter a valid email address";
}

void TestMainDialogMailBoxes::batchRefusals()
{
    QFETCH(bool, check);
    QFETCH(QString, address);
    QFETCH(bool, send);
    QFETCH(QString, box);
    QVERIFY(HistoryManager::instance()->saveRecord(makeRecord("Ann", "2015-01-01", "2026-01-01 09:00")));
    MainDialogTestAccess::reloadHistoryKeepingChecks(w);
    HistoryTableModel *model = MainDialogTestAccess::historyModel(w);
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, 30000);
    if (check)
        model->setData(model->index(0, 0), true, Qt::CheckStateRole);
    std::unique_ptr<BoxReader> reader;
    std::unique_ptr<ModalAnswerer> dialog;
    if (check)
        dialog = answerMailDialog(address, send, &reader);
    else
        reader = std::make_unique<BoxReader>(5000);
    QTest::mouseClick(ui->buttonHistoryExport, Qt::LeftButton);
    if (dialog)
        QVERIFY(dialog->answered());
    // Every refusal is decided inside the press, so its box has come and gone by now.
    QVERIFY(reader);
    QCOMPARE(reader->answered(), !box.isEmpty());
    QCOMPARE(reader->text, box);
    QCOMPARE(w->runningJobs(), 0);
    QVERIFY(!peer.hasMail(mails));
}

void TestMainDialogMailBoxes::secondBatchWhileSendingIsRefused()
{
    HistoryManager *store = HistoryManager::instance();
    QVERIFY(store->saveRecord(makeRecord("Ann", "2015-01-01", "2026-01-01 09:00")));
    HistoryTableModel *model = MainDialogTestAccess::historyModel(w);
    MainDialogTestAccess::reloadHistoryKeepingChecks(w);
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, 30000);
    model->setData(model->index(0, 0), true, Qt::CheckStateRole);

    BoxCollector boxes(boxText);
    auto first = answerMailDialog(QStringLiteral("school@example.org"), true);
    QTest::mouseClick(ui->buttonHistoryExport, Qt::LeftButton);
    QVERIFY(first->answered());
    const QList<UploadDlg *> progress = w->findChildren<UploadDlg *>();
    QCOMPARE(progress.size(), 1);
    QVERIFY(progress.first()->isVisible());
    QVERIFY(progress.first()->isModal());
    // A second batch while the first is in flight is refused before its address is asked for.
    auto second = std::make_unique<ModalAnswerer>(
        [](QWidget *dialog) {
            if (auto *mail = qobject_cast<MailDlg *>(dialog)) {
                mail->findChild<QLineEdit *>(QStringLiteral("editEmail"))
                    ->setText(QStringLiteral("b@example.org"));
                QTest::mouseClick(mail->findChild<QPushButton *>(QStringLiteral("buttonSend")),
                                  Qt::LeftButton);
            }
        },
        2000);
    QTest::mouseClick(ui->buttonHistoryExport, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return boxes.texts.size() == 2; }, 30000));
    QStringList texts = boxes.texts;
    texts.sort();
    QCOMPARE(texts,
             (QStringList { QStringLiteral("Info / Email is being sent, please wait"),
                            QStringLiteral("Success / Successfully sent 1 records") }));
    QVERIFY(second->dialogClass() != QLatin1String("MailDlg"));
    // Nothing is left behind: no progress window, no held power-off, one mail.
    QVERIFY(waitUntil([&] { return w->findChildren<UploadDlg *>().isEmpty(); }, 30000));
    QCOMPARE(w->runningJobs(), 0);
    QVERIFY(!nextMail().isEmpty());
    QVERIFY(!peer.hasMail(mails));
}

void TestMainDialogMailBoxes::failedAutomaticMailIsShown_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("box");
    // Whether a second result's mail waits behind the one that fails (once is enough).
    QTest::addColumn<bool>("next");
    QTest::newRow("en_US, the next mail behind it")
        << "en_US"
        << "Failed / Email not sent:\nFirst (2026-01-01 10:00): Failed to send email after multiple retries"
        << true;
    QTest::newRow("zh_CN") << "zh_CN"
                           << QStringLiteral(
                                  "失败 / 邮件未发送：\nFirst (2026-01-01 10:00): 多次重试后发送邮件失败")
                           << false;
    QTest::newRow("es_ES")
        << "es_ES"
        << "Error / Correo no enviado:\nFirst (2026-01-01 10:00): Error al enviar el correo tras varios "
           "reintentos"
        << false;
}

void TestMainDialogMailBoxes::failedAutomaticMailIsShown()
{
    // The first automatic mail meets a closed port on each of its three attempts; the second one,
    // waiting behind it, goes to the server. The failure is shown as any failed mail is, and its
    // box names whose mail it was and the screening's time, also when it is the only one: the
    // screen may show the next person by then.
    QFETCH(QString, locale);
    QFETCH(QString, box);
    QFETCH(bool, next);
    languageSwitch()->loadLanguage(locale);
    const auto english = qScopeGuard([] { languageSwitch()->loadLanguage(QStringLiteral("en_US")); });
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    SmtpConfig refused = peer.account();
    refused.port = closed.serverPort();
    closed.close();
    const SmtpConfig good = peer.account();
    EmailSenderWorker *worker = EmailSender::instance()->workerForTest();
    auto attempts = std::make_shared<std::atomic<int>>(0);
    worker->setAccountFunction([=] { return ++*attempts <= 3 ? refused : good; });
    const auto restore = qScopeGuard([worker] { worker->setAccountFunction(senderAccountConfig); });

    LogCapture log;
    useAccount(QStringLiteral("parent@example.org"));
    setResult();
    BoxCollector boxes(boxText);
    TestRecord first = makeRecord("First", "2018-01-01", "2026-01-01 10:00");
    first.screenshotPath = files.filePath(QStringLiteral("shot.png"));
    w->scheduleAutoMail(first);
    if (next) {
        TestRecord second = makeRecord("Second", "2018-01-01", "2026-01-01 10:05");
        second.screenshotPath = first.screenshotPath;
        w->scheduleAutoMail(second);
    }
    QVERIFY(waitUntil([&] { return boxes.texts.size() == 1; }, 60000));
    QCOMPARE(boxes.texts, QStringList { box });
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("[Email] Auto-send failed:")));
    if (next) {
        QCOMPARE(nextMail().value(QStringLiteral("subject")).toString(),
                 QStringLiteral("Oculane Vision Screening Report - Second"));
        QVERIFY(waitUntil([&] { return log.contains(QStringLiteral("[Email] Auto-send success")); }, 30000));
    }
    QVERIFY(waitUntil([&] { return w->runningJobs() == 0; }, 30000));
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(attempts->load(), next ? 4 : 3);
}

// With the mail server down, three people's automatic mails fail one after another while the
// operator has not yet closed the first failure's box: one box at a time, the failures that came
// meanwhile told together, each with its person.
void TestMainDialogMailBoxes::failedAutomaticMailsShowOneBoxAtATime()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    SmtpConfig refused = peer.account();
    refused.port = closed.serverPort();
    closed.close();
    EmailSenderWorker *worker = EmailSender::instance()->workerForTest();
    worker->setAccountFunction([refused] { return refused; });
    const auto restore = qScopeGuard([worker] { worker->setAccountFunction(senderAccountConfig); });

    LogCapture log;
    useAccount(QStringLiteral("parent@example.org"));
    MainDialogTestAccess::setAutoMailDelayMs(w, 0);
    const QString failed = QStringLiteral("Failed to send email after multiple retries");
    // The boxes are left open until all three mails have failed; then each is closed in turn.
    int mostAtOnce = 0;
    QStringList texts;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, [&] {
        mostAtOnce = qMax(mostAtOnce, int(boxesOnScreen().size()));
        if (log.count(QStringLiteral("[Email] Auto-send failed:")) < 3)
            return;
        if (MsgDialog *box = unansweredBox()) {
            texts << boxText(box);
            answerBox(box);
        }
    });
    poll.start();
    w->scheduleAutoMail(makeRecord("Ann", "2018-01-01", "2026-01-01 10:00"));
    w->scheduleAutoMail(makeRecord("Ben", "2018-01-01", "2026-01-01 10:05"));
    w->scheduleAutoMail(makeRecord("Cy", "2018-01-01", "2026-01-01 10:10"));
    QVERIFY(waitUntil([&] { return texts.size() == 2 && !QApplication::activeModalWidget(); }, 60000));
    QCOMPARE(mostAtOnce, 1);
    QCOMPARE(texts,
             QStringList({ QStringLiteral("Failed / Email not sent:\nAnn (2026-01-01 10:00): ") + failed,
                           QStringLiteral("Failed / Emails not sent:\nBen (2026-01-01 10:05): %1\n"
                                          "Cy (2026-01-01 10:10): %1")
                               .arg(failed) }));
    QCOMPARE(w->runningJobs(), 0);
}

void TestMainDialogMailBoxes::boxesWaitForTheBoxThatShows_data()
{
    QTest::addColumn<QString>("first"); // what opens the box that shows first
    QTest::addColumn<QString>("second"); // what wants a box while it shows
    QTest::addColumn<QByteArray>("release"); // the update server's newest release
    QTest::addColumn<QStringList>("texts");
    const QString failed
        = QStringLiteral("Failed / Email not sent:\nAnn (2026-01-01 10:00): Failed to send email after "
                         "multiple retries");
    const QString notWritten
        = QStringLiteral("Error / The settings could not be written. The previous settings stay in effect.");
    const QString upToDate = QStringLiteral("System Update / Current version is up to date");
    const QString offer = QStringLiteral("System Update / New version: 1.0.8\nUpdate now?");
    // A vision test's own box, which the test's dialog opens over the window.
    QTest::newRow("a vision test's box, then a failed mail")
        << "vision"
        << "mail" << QByteArray()
        << QStringList { QStringLiteral("Delete Records / Please select records to delete."), failed };
    QTest::newRow("settings not written, then a failed mail")
        << "settings"
        << "mail" << QByteArray() << QStringList { notWritten, failed };
    QTest::newRow("up to date, then a failed mail")
        << "update"
        << "mail" << QByteArray("1.0.6") << QStringList { upToDate, failed };
    QTest::newRow("the update's question, then a failed mail")
        << "update"
        << "mail" << QByteArray("1.0.8") << QStringList { offer, failed };
    QTest::newRow("a failed mail, then up to date")
        << "mail"
        << "update" << QByteArray("1.0.6") << QStringList { failed, upToDate };
    QTest::newRow("a failed mail, then the update's question")
        << "mail"
        << "update" << QByteArray("1.0.8") << QStringList { failed, offer };
}

// A box of the window shows (the settings that could not be written, the update's answer or its
// question, a failed automatic mail) when something else wants a box: that box waits until the
// first one has been closed, and never shows over it. A question is answered "No".
void TestMainDialogMailBoxes::boxesWaitForTheBoxThatShows()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QByteArray, release);
    QFETCH(QStringList, texts);
    const MailServerDown down(peer.account());
    LogCapture log;
    useAccount(QStringLiteral("parent@example.org"));
    MainDialogTestAccess::setAutoMailDelayMs(w, 0);
    // The update's answer comes long before its checking box would show.
    MainDialogTestAccess::setUpdateCheckDelayMs(w, 600000);
    if (!release.isEmpty())
        QVERIFY(updateServer->writeVersionFile(release + ";fw.tar;1;abc\n"));
    std::unique_ptr<ImmutableFile> locked;
    if (first == QLatin1String("settings")) {
        QVERIFY(MainDialogTestAccess::preparePage(w, PageID::Param));
        MainDialogTestAccess::navigator(w)->navigateTo(PageID::Param);
        locked = std::make_unique<ImmutableFile>(fixture->configPath());
        if (!locked->isSet())
            QSKIP("the file system has no immutable files");
    } else if (first == QLatin1String("vision")) {
        // One acuity record on this test's own data partition.
        QVERIFY(QDir().mkpath(fixture->deviceRoot().path(QStringLiteral("/mnt/UDISK/CAMCFG"))));
        QFile records(AcuityRecordStore::filePath());
        QVERIFY(records.fileName().startsWith(fixture->deviceRoot().root()));
        QVERIFY(records.open(QIODevice::WriteOnly));
        records.write("2025-03-01 09:15,Ann,Female,2016-04-12,2000,1.00,5.0,0,1.00,5.0,0\n");
        records.close();
        ui->editName->setText(QStringLiteral("Ann"));
        ui->editDate->setText(QStringLiteral("2015-06-30"));
        QTest::mouseClick(ui->buttonExtended, Qt::LeftButton);
    } else {
        ui->buttonSetup->click();
    }
    int mostAtOnce = 0;
    bool secondStarted = false;
    QStringList shown;
    const auto start = [&](const QString &what) {
        if (what == QLatin1String("mail"))
            w->scheduleAutoMail(makeRecord("Ann", "2018-01-01", "2026-01-01 10:00"));
        else if (what == QLatin1String("update"))
            ui->buttonUpdate->click();
        else if (what == QLatin1String("vision"))
            QTest::mouseClick(ui->buttonExtAcuity, Qt::LeftButton);
        else
            QTest::mouseClick(ui->buttonParamPitchPlus, Qt::LeftButton);
    };
    // The acuity test's records, and their delete with nothing selected: its box. The presses come
    // from the event loop, where the box's own loop runs.
    bool recordsOpened = false;
    const auto driveVisionTest = [&](QWidget *test) {
        if (shown.size() == 2)
            QMetaObject::invokeMethod(test, "reject", Qt::QueuedConnection);
        else if (!std::exchange(recordsOpened, true))
            for (const char *button : { "buttonRecords", "buttonHistoryDelete" })
                QMetaObject::invokeMethod(test->findChild<QPushButton *>(QLatin1String(button)), "click",
                                          Qt::QueuedConnection);
    };
    // Its outcome has come: its box is due now.
    const auto due = [&](const QString &what) {
        return log.contains(what == QLatin1String("mail") ? QStringLiteral("[Email] Auto-send failed:")
                                                          : QStringLiteral("[OTA] Update check completed"));
    };

    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, [&] {
        mostAtOnce = qMax(mostAtOnce, int(boxesOnScreen().size()));
        if (auto *test = qobject_cast<AcuityDlg *>(QApplication::activeModalWidget()))
            driveVisionTest(test);
        MsgDialog *box = unansweredBox();
        if (!box)
            return;
        if (!secondStarted) {
            secondStarted = true;
            start(second);
            return;
        }
        // The first box stays until the second one is due.
        if (!due(second))
            return;
        shown << boxText(box);
        box->setProperty("answeredByTest", true);
        auto *no = box->findChild<QPushButton *>(QStringLiteral("buttonRight1"));
        QTest::mouseClick(
            no->isVisibleTo(box) ? no : box->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")),
            Qt::LeftButton);
    });
    poll.start();
    start(first);
    QVERIFY(waitUntil([&] { return shown.size() == 2 && !QApplication::activeModalWidget(); }, 60000));
    QCOMPARE(shown, texts);
    QCOMPARE(mostAtOnce, 1);
    QCOMPARE(MainDialogTestAccess::firmwareUpgrader(w)->state(), FirmwareUpgrader::Idle);
}

void TestMainDialogMailBoxes::mergedFailureBoxShowsEveryName_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("people");
    // In each language the fewest people whose lines are taller than the box: its last line shows
    // only in part until the text is dragged. (The Spanish lines wrap as the English ones do; a
    // list of many screens is tst_msgdialog's.)
    QTest::newRow("en_US, 4 people, just past the box") << "en_US" << 4;
    QTest::newRow("zh_CN, 6 people, just past the box") << "zh_CN" << 6;
    QTest::newRow("es_ES, 4 people, just past the box") << "es_ES" << 4;
}

// With the mail server down, the automatic mails that failed while another box showed are told
// in one box, a line for each person: every line of it can be brought into view on the touch
// screen, in every language.
void TestMainDialogMailBoxes::mergedFailureBoxShowsEveryName()
{
    QFETCH(QString, locale);
    QFETCH(int, people);
    const MailServerDown down(peer.account());
    languageSwitch()->loadLanguage(locale);
    const auto english = qScopeGuard([] { languageSwitch()->loadLanguage(QStringLiteral("en_US")); });
    LogCapture log;
    useAccount(QStringLiteral("parent@example.org"));
    MainDialogTestAccess::setAutoMailDelayMs(w, 0);

    // The box that shows while the mails fail, one after another, for as long as that takes on a
    // crowded machine; not modal, so that it is no stray dialog meanwhile.
    auto *other = new MsgDialog(w);
    other->setMessage(QStringLiteral("Info"), QStringLiteral("Another box"), QString(), QStringLiteral("OK"),
                      QString());
    other->show();
    QString merged;
    bool scrolls = false;
    QStringList unreachable { QStringLiteral("not looked at") };
    int boxes = 0;
    int mostAtOnce = 0;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, [&] {
        mostAtOnce = qMax(mostAtOnce, int(boxesOnScreen().size()));
        MsgDialog *box = unansweredBox();
        if (!box)
            return;
        box->setProperty("answeredByTest", true);
        if (++boxes == 1) {
            auto *text = box->findChild<QLabel *>(QStringLiteral("labelMsg"));
            merged = text->text();
            // The label scrolls inside its area's viewport.
            auto *area = text->parentWidget()
                ? qobject_cast<QAbstractScrollArea *>(text->parentWidget()->parentWidget())
                : nullptr;
            scrolls = area && area->verticalScrollBar()->maximum() > 0;
            unreachable = unreachableLines(text);
        }
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")), Qt::LeftButton);
    });
    poll.start();
    QStringList names;
    for (int i = 0; i < people; ++i) {
        names << QStringLiteral("Person %1").arg(i, 2, 10, QLatin1Char('0'));
        w->scheduleAutoMail(makeRecord(names.last(), "2018-01-01",
                                       QStringLiteral("2026-01-01 10:%1").arg(i, 2, 10, QLatin1Char('0'))));
    }
    QVERIFY(
        waitUntil([&] { return log.count(QStringLiteral("[Email] Auto-send failed:")) == people; }, 120000));
    QVERIFY(waitUntil([&] { return w->runningJobs() == 0; }, 30000));
    QCOMPARE(boxes, 0);
    delete other;
    QVERIFY(waitUntil([&] { return !merged.isEmpty() && !QApplication::activeModalWidget(); }, 60000));
    QCOMPARE(boxes, 1);
    QCOMPARE(mostAtOnce, 1);
    // A line for each person.
    const QStringList lines = merged.split(QLatin1Char('\n'));
    for (const QString &name : qAsConst(names))
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^%1 \\(").arg(name))).size(), 1);
    // Each row's text is taller than its box, so that reaching its lines takes a drag.
    QVERIFY(scrolls);
    QCOMPARE(unreachable, QStringList());
}

// The update's question waits behind a failed mail's box when the program's end (SIGTERM) ends the
// event loops: it ends without an answer and without having shown; nothing is started, and nothing
// is left to show later.
void TestMainDialogMailBoxes::questionWaitingForItsTurnEndsWithoutAnAnswer()
{
    const MailServerDown down(peer.account());
    QVERIFY(updateServer->writeVersionFile("1.0.8;fw.tar;1;abc\n"));
    LogCapture log;
    useAccount(QStringLiteral("parent@example.org"));
    MainDialogTestAccess::setAutoMailDelayMs(w, 0);
    MainDialogTestAccess::setUpdateCheckDelayMs(w, 600000);
    ui->buttonSetup->click();

    int mostAtOnce = 0;
    bool checking = false;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, [&] {
        mostAtOnce = qMax(mostAtOnce, int(boxesOnScreen().size()));
        if (!checking) {
            if (unansweredBox() && log.contains(QStringLiteral("[Email] Auto-send failed:"))) {
                checking = true;
                ui->buttonUpdate->click();
            }
        } else if (log.contains(QStringLiteral("[OTA] Update check completed"))) {
            poll.stop();
            QCoreApplication::quit();
        }
    });
    QTimer::singleShot(0, w, [&] {
        w->scheduleAutoMail(makeRecord("Ann", "2018-01-01", "2026-01-01 10:00"));
        poll.start();
    });
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    bound.start(60000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(mostAtOnce, 1);
    // The question's call has returned, with no "Yes".
    QVERIFY(log.contains(QStringLiteral("[OTA] User cancelled upgrade")));
    QVERIFY(!log.contains(QStringLiteral("[OTA] User confirmed upgrade")));
    QCOMPARE(MainDialogTestAccess::firmwareUpgrader(w)->state(), FirmwareUpgrader::Idle);
    QStringList left;
    for (MsgDialog *box : boxesOnScreen())
        left << boxText(box);
    QCOMPARE(left, QStringList());
}

OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialogMailBoxes)

#include "tst_maindialog_mailboxes.moc"
