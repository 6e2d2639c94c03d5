// The Wi-Fi page of the main window against the stand-in supplicant: the list, a join with a
// password, a wrong password, forgetting a saved network, the signal icon and the network check.
#include "logcapture.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"
#include "standinsupplicant.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace {

constexpr int waitMs = 30000;

QString boxTitle(QWidget *box)
{
    for (const char *name : { "labelTitle", "labelTitleMsg" }) {
        auto *label = box->findChild<QLabel *>(QLatin1String(name));
        if (label && label->isVisible() && !label->text().isEmpty())
            return label->text();
    }
    return QString();
}

int rowOf(QStandardItemModel *model, const QString &ssid)
{
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->item(r, 1) && model->item(r, 1)->text() == ssid)
            return r;
    }
    return -1;
}

} // namespace

class TestMainDialogWifi : public QObject
{
    Q_OBJECT
private slots:
    void listAndJoin();
    void wrongPassword();
    void forgetSaved();
    void pageTimeout();
    void statusFilterAndIcon();
    void rescansStopWhenLeaving();

private:
    // Opens the Wi-Fi page from the settings page and waits for the first list.
    bool openWifiPage(MainDialogFixture &f);
    void tap(MainDialog *w, int row);
};

bool TestMainDialogWifi::openWifiPage(MainDialogFixture &f)
{
    MainDialog *w = f.dialog();
    QTest::mouseClick(f.ui()->buttonSetup, Qt::LeftButton);
    QTest::mouseClick(f.ui()->buttonWIFI, Qt::LeftButton);
    if (MainDialogTestAccess::navigator(w)->currentPage() != PageID::WiFi)
        return false;
    return waitUntil([w] { return MainDialogTestAccess::wifiModel(w)->rowCount() > 0; }, waitMs);
}

void TestMainDialogWifi::tap(MainDialog *w, int row)
{
    QTableView *table = MainDialogTestAccess::ui(w)->tableViewWireless;
    const QModelIndex index = table->model()->index(row, 1);
    table->scrollTo(index);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(index).center());
}

void TestMainDialogWifi::listAndJoin()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    LogCapture log;
    MainDialog *w = f.create();
    QVERIFY(MainDialogTestAccess::wifiManager(w).usesControlSocket());
    QVERIFY(!MainDialogTestAccess::isNetworkReady(w));
    QVERIFY(f.ui()->labelMainSignal->isHidden());

    QVERIFY(openWifiPage(f));
    QVERIFY(log.contains(QStringLiteral("WiFi scan started")));
    // The WEP network is skipped, the -84 dBm one gets no row.
    QVERIFY(log.contains(QStringLiteral("[WiFi] Skip WEP network: \"OldRouter\"")));
    QStandardItemModel *model = MainDialogTestAccess::wifiModel(w);
    QStringList ssids;
    for (int r = 0; r < model->rowCount(); ++r)
        ssids << model->item(r, 1)->text();
    QCOMPARE(
        ssids,
        (QStringList { "Clinic-5G", "Clinic Guest", "Locked Lab", QString::fromUtf8("Café \"Ojo\" 2") }));
    QCOMPARE(MainDialogTestAccess::wifiNetworks(w).size(), 5);
    QVERIFY(!model->item(0, 2)->icon().isNull()); // locked
    QVERIFY(model->item(1, 2)->icon().isNull()); // open
    QVERIFY(model->item(0, 0)->icon().isNull()); // not the current network yet

    ModalAnswerer answer([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("editPassword"))
            ->setText(QStringLiteral(" screening2024 "));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonConnect")), Qt::LeftButton);
    });
    tap(w, 0);
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogClass().section(QLatin1Char(' '), 0, 0), QStringLiteral("WifiPwdDlg"));
    QCOMPARE(MainDialogTestAccess::pendingWifiSsid(w), QStringLiteral("Clinic-5G"));

    // A tap while the join runs does nothing.
    tap(w, 1);
    QVERIFY(log.contains(QStringLiteral("[WiFi] Ignoring click - connection in progress")));

    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::pendingWifiSsid(w).isEmpty(), waitMs);
    QVERIFY(log.contains(QStringLiteral("[WiFi] Connection verified success. Configuration kept.")));
    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::isNetworkReady(w), waitMs);
    QVERIFY(f.ui()->labelMainSignal->isHidden() == false);
    QCOMPARE(f.ui()->labelMainSignal->pixmap(Qt::ReturnByValue).toImage(),
             QPixmap(QStringLiteral(":/png/history/wifi@2x.png")).toImage());
    // The next scan marks the current network.
    QTRY_VERIFY_WITH_TIMEOUT(!model->item(0, 0) ? false : !model->item(0, 0)->icon().isNull(), waitMs);
    QVERIFY(!log.contains(QStringLiteral("screening2024")));
}

void TestMainDialogWifi::wrongPassword()
{
    MainDialogFixture f;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    MainDialog *w = f.create();
    QVERIFY(openWifiPage(f));
    ModalAnswerer password([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("editPassword"))
            ->setText(QStringLiteral("guessing123"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonConnect")), Qt::LeftButton);
    });
    tap(w, rowOf(MainDialogTestAccess::wifiModel(w), QStringLiteral("Clinic-5G")));
    QVERIFY(password.answered());

    QString title, text;
    ModalAnswerer box(
        [&](QWidget *dialog) {
            title = boxTitle(dialog);
            text = dialog->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")),
                              Qt::LeftButton);
        },
        waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(box.answered(), waitMs);
    QCOMPARE(title, QStringLiteral("Wrong Password!"));
    QCOMPARE(text, QStringLiteral("Clinic-5G"));
    QVERIFY(MainDialogTestAccess::pendingWifiSsid(w).isEmpty());
    QVERIFY(!MainDialogTestAccess::isNetworkReady(w));
    QCOMPARE(supplicant.command(QStringLiteral("LIST_NETWORKS")),
             QStringLiteral("network id / ssid / bssid / flags\n"));
}

void TestMainDialogWifi::forgetSaved()
{
    MainDialogFixture f;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    // A network saved earlier, which the supplicant joins by itself.
    for (const char *c : { "ADD_NETWORK", "SET_NETWORK 0 ssid \"Clinic Guest\"",
                           "SET_NETWORK 0 key_mgmt NONE", "ENABLE_NETWORK all", "SAVE_CONFIG" })
        QCOMPARE(supplicant.command(QLatin1String(c)).trimmed().isEmpty(), false);
    LogCapture log;
    MainDialog *w = f.create();
    QVERIFY(openWifiPage(f));
    const int row = rowOf(MainDialogTestAccess::wifiModel(w), QStringLiteral("Clinic Guest"));
    QVERIFY(row >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::wifiNetworks(w).at(row).isSaved, waitMs);

    QString title;
    ModalAnswerer answer([&title](QWidget *dialog) {
        title = boxTitle(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonMiddle")), Qt::LeftButton);
    });
    tap(w, row);
    QVERIFY(answer.answered());
    QCOMPARE(title, QStringLiteral("Connect to Network"));
    QVERIFY(log.contains(QStringLiteral("Deleted network \"Clinic Guest\"")));
    QCOMPARE(supplicant.command(QStringLiteral("LIST_NETWORKS")),
             QStringLiteral("network id / ssid / bssid / flags\n"));
    // Forgetting the current network takes the link down.
    QTRY_VERIFY_WITH_TIMEOUT(!MainDialogTestAccess::isNetworkReady(w) && f.ui()->labelMainSignal->isHidden(),
                             waitMs);
}

void TestMainDialogWifi::pageTimeout()
{
    MainDialogFixture f;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    LogCapture log;
    MainDialog *w = f.create();
    // The page gives up long before the supplicant's answer comes.
    MainDialogTestAccess::setWifiPageTiming(w, 6000, 1);
    QVERIFY(openWifiPage(f));
    ModalAnswerer open([](QWidget *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonRight")), Qt::LeftButton);
    });
    tap(w, rowOf(MainDialogTestAccess::wifiModel(w), QStringLiteral("Clinic Guest")));
    QVERIFY(open.answered());
    QString title;
    ModalAnswerer failed(
        [&title](QWidget *dialog) {
            title = boxTitle(dialog);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")),
                              Qt::LeftButton);
        },
        waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(failed.answered(), waitMs);
    QCOMPARE(title, QStringLiteral("Connect Failed!"));
    QVERIFY(MainDialogTestAccess::pendingWifiSsid(w).isEmpty());
    // The join's own result comes later, for an SSID no longer pending: only logged.
    QTRY_VERIFY_WITH_TIMEOUT(
        log.contains(QStringLiteral("[WiFi] Ignoring result for different SSID: \"Clinic Guest\"")), waitMs);
}

void TestMainDialogWifi::statusFilterAndIcon()
{
    MainDialogFixture f;
    LogCapture log;
    MainDialog *w = f.create();
    WifiPage *page = MainDialogTestAccess::wifiPage(w);
    WiFiStatus s;
    s.connected = true;
    s.ssid = QStringLiteral("Clinic");
    s.ipAddress = QStringLiteral("10.0.0.2");
    s.signal = -55;
    page->onWifiStatusChanged(s);
    QVERIFY(f.ui()->labelMainSignal->isHidden() == false);
    QCOMPARE(f.ui()->labelMainSignal->pixmap(Qt::ReturnByValue).toImage(),
             QPixmap(QStringLiteral(":/png/history/wifi2@2x.png")).toImage());
    log.clear();
    s.signal = -57;
    page->onWifiStatusChanged(s);
    QVERIFY(!log.contains(QStringLiteral("=== WiFi Status Changed ===")));
    QCOMPARE(page->lastStatus().signal, -55);
    s.signal = -51;
    page->onWifiStatusChanged(s);
    QVERIFY(log.contains(QStringLiteral("=== WiFi Status Changed ===")));
    QCOMPARE(page->lastStatus().signal, -51);
    s.signal = -80;
    page->onWifiStatusChanged(s);
    QCOMPARE(f.ui()->labelMainSignal->pixmap(Qt::ReturnByValue).toImage(),
             QPixmap(QStringLiteral(":/png/history/wifi4@2x.png")).toImage());
    s.connected = false;
    page->onWifiStatusChanged(s);
    QVERIFY(f.ui()->labelMainSignal->isHidden());
}

void TestMainDialogWifi::rescansStopWhenLeaving()
{
    MainDialogFixture f;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    LogCapture log;
    MainDialog *w = f.create();
    MainDialogTestAccess::setWifiPageTiming(w, 200, 15000);
    QVERIFY(openWifiPage(f));
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("WiFi scan started")) >= 3, waitMs);
    QTest::mouseClick(f.ui()->buttonWIFIReturn, Qt::LeftButton);
    log.clear();
    MainDialogTestAccess::wifiPage(w)->onWifiRescanTimer();
    QVERIFY(log.contains(QStringLiteral("Page switched, skipping WiFi scan")));
    QVERIFY(!log.contains(QStringLiteral("WiFi scan started")));
}

OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialogWifi)
#include "tst_maindialog_wifi.moc"
