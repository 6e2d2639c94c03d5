#pragma once

// Shared by the tests of the main window's mail actions (tst_maindialog_mail for the sending,
// tst_maindialog_mailboxes for the boxes that tell what came of it): Debian's aiosmtpd on
// loopback as the mail server (the deployment file points the sender account at it), a loopback
// update server, a window of its own for each test, and the helpers that read and answer its boxes.

#include "emailsender.h"
#include "emailsenderworker.h"
#include "maildlg.h"
#include "mailpeer.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"
#include "senderaccount.h"
#include "updateserver.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

inline TestRecord makeRecord(const QString &name, const QString &birth, const QString &time)
{
    TestRecord r;
    r.userName = name;
    r.gender = QStringLiteral("Female");
    r.birthDate = birth;
    r.testTime = time;
    r.rightSphere = QStringLiteral("+0.50");
    r.rightCylinder = QStringLiteral("-0.25");
    r.rightAxis = QStringLiteral("90");
    r.leftSphere = QStringLiteral("+0.75");
    r.leftCylinder = QStringLiteral("-0.50");
    r.leftAxis = QStringLiteral("180");
    r.ipd = QStringLiteral("58");
    r.judgement = QStringLiteral("Refer");
    return r;
}

inline QString boxText(QWidget *box)
{
    auto *msg = box->findChild<QLabel *>(QStringLiteral("labelMsg"));
    if (msg && msg->isVisibleTo(box))
        return box->findChild<QLabel *>(QStringLiteral("labelTitle"))->text() + QStringLiteral(" / ")
            + msg->text();
    return box->findChild<QLabel *>(QStringLiteral("labelTitleMsg"))->text();
}

// Answers the next message box with its one button and keeps what it said. Other modal windows
// (the mail's progress window) are left alone.
struct BoxReader
{
    QString text;
    ModalAnswerer answerer;
    explicit BoxReader(int timeoutMs = 30000)
        : answerer(
            [this](QWidget *dialog) {
                text = boxText(dialog);
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")),
                                  Qt::LeftButton);
            },
            timeoutMs, [](QWidget *dialog) { return qobject_cast<MsgDialog *>(dialog) != nullptr; })
    {
    }
    bool answered() const { return answerer.answered(); }
    bool wait() const
    {
        return waitUntil([this] { return answerer.answered(); }, 30000);
    }
};

// Types an address into the batch mail's dialog and presses Send (or Cancel). A box that the
// press opens is answered by the reader left in followUp.
inline std::unique_ptr<ModalAnswerer> answerMailDialog(const QString &address, bool send,
                                                       std::unique_ptr<BoxReader> *followUp = nullptr)
{
    return std::make_unique<ModalAnswerer>([address, send, followUp](QWidget *dialog) {
        QVERIFY(qobject_cast<MailDlg *>(dialog));
        dialog->findChild<QLineEdit *>(QStringLiteral("editEmail"))->setText(address);
        if (followUp)
            *followUp = std::make_unique<BoxReader>(5000);
        QTest::mouseClick(dialog->findChild<QPushButton *>(send ? QStringLiteral("buttonSend")
                                                                : QStringLiteral("buttonCancel")),
                          Qt::LeftButton);
    });
}

// While it lives the mail server is down: every attempt of every mail meets a closed port.
class MailServerDown
{
public:
    explicit MailServerDown(SmtpConfig account)
        : worker(EmailSender::instance()->workerForTest())
    {
        QTcpServer closed;
        if (closed.listen(QHostAddress::LocalHost))
            account.port = closed.serverPort();
        closed.close();
        worker->setAccountFunction([account] { return account; });
    }
    ~MailServerDown() { worker->setAccountFunction(senderAccountConfig); }
    MailServerDown(const MailServerDown &) = delete;
    MailServerDown &operator=(const MailServerDown &) = delete;

private:
    EmailSenderWorker *worker;
};

// The window of one test with its mail account: a test class derives from this and QObject, and
// calls startPeers() from its initTestCase, openWindow() from init and closeWindow() from cleanup.
class MailWindowFixture
{
protected:
    void startPeers()
    {
        QVERIFY(peer.start());
        updateServer = std::make_unique<UpdateServer>();
        QVERIFY(updateServer->isValid());
        QVERIFY(files.isValid());
        deploymentFile = files.filePath(QStringLiteral("deployment.ini"));
        {
            QSettings deployment(deploymentFile, QSettings::IniFormat);
            deployment.setValue(QStringLiteral("mail/host"), QStringLiteral("127.0.0.1"));
            deployment.setValue(QStringLiteral("mail/port"), peer.port());
            deployment.setValue(QStringLiteral("mail/tls"), false);
            deployment.setValue(QStringLiteral("mail/allow_plain_auth"), true);
            deployment.setValue(QStringLiteral("mail/mailbox"), MailPeer::mailbox);
            deployment.setValue(QStringLiteral("mail/password"), MailPeer::password);
            deployment.setValue(QStringLiteral("update/base_url"), updateServer->baseUrl());
        }
        qputenv("OCULANE_DEPLOYMENT", deploymentFile.toUtf8());
        EmailSender::instance()->workerForTest()->setPauseFunction([](int) {});
        QImage shot(640, 480, QImage::Format_RGB32);
        shot.fill(Qt::darkGray);
        QVERIFY(shot.save(files.filePath(QStringLiteral("shot.png"))));
        QFile video(files.filePath(QStringLiteral("result.avi")));
        QVERIFY(video.open(QIODevice::WriteOnly));
        video.write("RIFF" + QByteArray(20000, 'v'));
    }

    void openWindow()
    {
        HistoryManager::instance()->clearAll();
        fixture = std::make_unique<MainDialogFixture>();
        QVERIFY(fixture->isValid());
        w = fixture->create();
        ui = fixture->ui();
    }

    void closeWindow()
    {
        // Nothing may still be in flight for the next test (a test that ended the program has no
        // window).
        if (fixture->dialog())
            QVERIFY(waitUntil(
                [this] { return MainDialogTestAccess::emailSending(w) == 0 && w->runningJobs() == 0; },
                30000));
        fixture.reset();
        w = nullptr;
        ui = nullptr;
    }

    void useAccount(const QString &email, bool enabled = true)
    {
        MainDialogTestAccess::config(w).videoExportEnabled = enabled;
        MainDialogTestAccess::config(w).videoExportEmail = email;
    }

    // The result page's result, which the result mail carries: its person, values and files.
    void setResult(const QString &name = QStringLiteral("Mia <Lee>"))
    {
        const TestRecord values = makeRecord(QStringLiteral("ignored"), QStringLiteral("1999-01-01"),
                                             QStringLiteral("2000-01-01 00:00"));
        ScreeningResult result;
        result.person = { name, false, QStringLiteral("2018-06-30") };
        result.rightSphere = values.rightSphere;
        result.rightCylinder = values.rightCylinder;
        result.rightAxis = values.rightAxis;
        result.leftSphere = values.leftSphere;
        result.leftCylinder = values.leftCylinder;
        result.leftAxis = values.leftAxis;
        result.ipd = values.ipd;
        result.pass = true;
        result.time = QDateTime::currentDateTime();
        result.videoPath = files.filePath(QStringLiteral("result.avi"));
        result.screenshotPath = files.filePath(QStringLiteral("shot.png"));
        MainDialogTestAccess::screeningPage(w)->showResult(result);
    }

    // The next mail the peer has received.
    QJsonObject nextMail() { return peer.waitForMail(mails++); }

    MailPeer peer;
    std::unique_ptr<UpdateServer> updateServer;
    QTemporaryDir files;
    QString deploymentFile;
    int mails = 0;
    std::unique_ptr<MainDialogFixture> fixture;
    MainDialog *w = nullptr;
    Ui::MainDialog *ui = nullptr;
};
