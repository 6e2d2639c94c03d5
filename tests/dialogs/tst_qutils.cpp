#include "logcapture.h"
#include "qutils.h"
#include "scopedenv.h"
#include "tempdeviceroot.h"

#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <thread>

class TestQUtils : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dateString_data();
    void dateString();
    void date_data();
    void date();
    void port_data();
    void port();
    void time_data();
    void time();
    void macString_data();
    void macString();
    void emailString_data();
    void emailString();
    void nullStrings();
    void defaultMac();
    void qrCodeDrawnWithoutBorder();
    void qrCodeScans_data();
    void qrCodeScans();
    void qrCodeFailureKeepsLabel();
    void setTimezoneLinksZone();
    void setTimezoneRefusals_data();
    void setTimezoneRefusals();
    void setTimezoneRefusedWithoutDeviceRoot();
    void setTimezoneNeverLeavesTheLinkMissing();
};

void TestQUtils::dateString_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("leap day 2024") << QByteArray("2024-02-29") << true;
    QTest::newRow("leap day 2000") << QByteArray("2000-02-29") << true;
    QTest::newRow("no leap day 2023") << QByteArray("2023-02-29") << false;
    QTest::newRow("no leap day 1900") << QByteArray("1900-02-29") << false;
    QTest::newRow("first year") << QByteArray("1000-01-01") << true;
    QTest::newRow("last day") << QByteArray("2100-12-31") << true;
    QTest::newRow("year too small") << QByteArray("0999-01-01") << false;
    QTest::newRow("year too large") << QByteArray("2101-01-01") << false;
    QTest::newRow("month 13") << QByteArray("2024-13-01") << false;
    QTest::newRow("month 0") << QByteArray("2024-00-10") << false;
    QTest::newRow("day 0") << QByteArray("2024-01-00") << false;
    QTest::newRow("april 31") << QByteArray("2024-04-31") << false;
    QTest::newRow("december 31") << QByteArray("2024-12-31") << true;
    QTest::newRow("9 characters") << QByteArray("2024-2-29") << false;
    QTest::newRow("11 characters") << QByteArray("2024-02-291") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("slashes") << QByteArray("2024/02/29") << false;
    QTest::newRow("dots") << QByteArray("2024.02.29") << false;
    QTest::newRow("half-typed mask") << QByteArray("2024-1_-1_") << false;
    QTest::newRow("untouched mask") << QByteArray("____-__-__") << false;
    QTest::newRow("space in the day") << QByteArray("2024-01- 5") << false;
    QTest::newRow("sign in the month") << QByteArray("2024-+1-05") << false;
    QTest::newRow("letters") << QByteArray("abcd-ef-gh") << false;
    QTest::newRow("padded by the number keypad") << QByteArray("         _") << false;
}

void TestQUtils::dateString()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QCOMPARE(QUtils::isValidDateString(text.constData()), valid);
}

void TestQUtils::date_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("valid");
    QTest::newRow("2024-02-29") << 2024 << 2 << 29 << true;
    QTest::newRow("2100-02-29") << 2100 << 2 << 29 << false;
    QTest::newRow("2000-02-30") << 2000 << 2 << 30 << false;
    QTest::newRow("1000-01-01") << 1000 << 1 << 1 << true;
    QTest::newRow("999-12-31") << 999 << 12 << 31 << false;
    QTest::newRow("2024-06-30") << 2024 << 6 << 30 << true;
    QTest::newRow("2024-06-31") << 2024 << 6 << 31 << false;
    QTest::newRow("negative day") << 2024 << 6 << -1 << false;
    QTest::newRow("negative month") << 2024 << -1 << 1 << false;
}

void TestQUtils::date()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(bool, valid);
    QCOMPARE(QUtils::isValidDate(year, month, day), valid);
}

void TestQUtils::port_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("valid");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("15000") << 15000 << true;
    QTest::newRow("65535") << 65535 << true;
    QTest::newRow("65536") << 65536 << false;
    QTest::newRow("-1") << -1 << false;
}

void TestQUtils::port()
{
    QFETCH(int, port);
    QFETCH(bool, valid);
    QCOMPARE(QUtils::isValidPort(port), valid);
}

void TestQUtils::time_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("valid");
    QTest::newRow("23:59:59") << 23 << 59 << 59 << true;
    QTest::newRow("00:00:00") << 0 << 0 << 0 << true;
    QTest::newRow("24:00:00") << 24 << 0 << 0 << false;
    QTest::newRow("-1:00:00") << -1 << 0 << 0 << false;
    QTest::newRow("12:60:00") << 12 << 60 << 0 << false;
    QTest::newRow("12:00:60") << 12 << 0 << 60 << false;
    QTest::newRow("12:-1:00") << 12 << -1 << 0 << false;
}

void TestQUtils::time()
{
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, second);
    QFETCH(bool, valid);
    QCOMPARE(QUtils::isValidTime(hour, minute, second), valid);
}

void TestQUtils::macString_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("upper case") << QByteArray("AA:BB:CC:DD:EE:FF") << true;
    QTest::newRow("mixed case") << QByteArray("0a:1B:2c:3D:4e:5F") << true;
    QTest::newRow("default") << QByteArray("11:22:33:44:55:66") << true;
    QTest::newRow("hyphens") << QByteArray("0a-1B-2c-3D-4e-5F") << false;
    QTest::newRow("five pairs") << QByteArray("0a:1B:2c:3D:4e") << false;
    QTest::newRow("not hexadecimal") << QByteArray("0g:1B:2c:3D:4e:5F") << false;
    QTest::newRow("trailing line feed") << QByteArray("0a:1B:2c:3D:4e:5F\n") << false;
    QTest::newRow("six colons, 17 characters") << QByteArray("0a:1B:2c:3D:4e::F") << false;
    // Only the count of separators is examined, not where they stand.
    QTest::newRow("colons side by side") << QByteArray("0a1B::2c:3D:4e:5F") << true;
    QTest::newRow("empty") << QByteArray("") << false;
}

void TestQUtils::macString()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QCOMPARE(QUtils::isValidMacString(text.constData()), valid);
}

void TestQUtils::emailString_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("shortest") << QByteArray("a@b.cn") << true;
    QTest::newRow("usual") << QByteArray("first.last-1_x@clinic-7.org") << true;
    QTest::newRow("starts with at") << QByteArray("@b.cn") << false;
    QTest::newRow("no at") << QByteArray("ab.cn") << false;
    QTest::newRow("no dot") << QByteArray("a@bcn") << false;
    QTest::newRow("dot right after at") << QByteArray("a@.cn") << false;
    QTest::newRow("ends with dot") << QByteArray("a@b.") << false;
    QTest::newRow("digit in top-level label") << QByteArray("a@b.c1") << false;
    QTest::newRow("two dots after at") << QByteArray("a@b.c.cn") << true;
    QTest::newRow("space") << QByteArray("a b@c.cn") << false;
    QTest::newRow("two at signs") << QByteArray("a@b@c.cn") << false;
    QTest::newRow("dot only before at") << QByteArray("a.b@cn") << false;
    QTest::newRow("plus in name") << QByteArray("a+b@c.cn") << true;
    QTest::newRow("one-letter top-level label") << QByteArray("a@b.c") << false;
    QTest::newRow("final line feed") << QByteArray("a@b.cn\n") << false;
    QTest::newRow("underscore in host") << QByteArray("a@b_c.cn") << false;
    QTest::newRow("empty") << QByteArray("") << false;
}

void TestQUtils::emailString()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QCOMPARE(QUtils::isValidEmailString(text.constData()), valid);
}

void TestQUtils::nullStrings()
{
    QVERIFY(!QUtils::isValidDateString(nullptr));
    QVERIFY(!QUtils::isValidMacString(nullptr));
    QVERIFY(!QUtils::isValidEmailString(nullptr));
    QCOMPARE(QUtils::setTimezone(nullptr), -1);
}

void TestQUtils::defaultMac()
{
    QCOMPARE(QUtils::defaultMac(), QStringLiteral("11:22:33:44:55:66"));
    QVERIFY(QUtils::isValidMacString(QUtils::defaultMac().toLatin1().constData()));
}

void TestQUtils::qrCodeDrawnWithoutBorder()
{
    QLabel label;
    QUtils::generateQrCode(&label, QStringLiteral("AB:CD:EF:01:23:45"));
    QVERIFY(label.hasScaledContents());
    const QImage image = label.pixmap(Qt::ReturnByValue).toImage();
    // 17 bytes at level Q need symbol version 2: 25 modules of 6 pixels.
    QCOMPARE(image.size(), QSize(150, 150));
    // The finder patterns run to the edges: dark corners, no white border.
    QCOMPARE(image.pixel(0, 0), 0xFF000000u);
    QCOMPARE(image.pixel(149, 0), 0xFF000000u);
    QCOMPARE(image.pixel(0, 149), 0xFF000000u);
    // Inside the top-left finder pattern: a light ring one module in, dark again two modules in.
    QCOMPARE(image.pixel(8, 8), 0xFFFFFFFFu);
    QCOMPARE(image.pixel(14, 14), 0xFF000000u);
}

void TestQUtils::qrCodeScans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("labelSize");
    QTest::newRow("device MAC, small label") << "AB:CD:EF:01:23:45" << QSize(160, 160);
    QTest::newRow("device MAC, large label") << "00:1A:2B:3C:4D:5E" << QSize(300, 300);
    QTest::newRow("default MAC") << "11:22:33:44:55:66" << QSize(200, 200);
    QTest::newRow("longer text") << "tessaview device 00:1A:2B:3C:4D:5E" << QSize(240, 240);
}

void TestQUtils::qrCodeScans()
{
    QFETCH(QString, text);
    QFETCH(QSize, labelSize);
    const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
    if (zbarimg.isEmpty())
        QFAIL("zbarimg (zbar-tools) is not installed; scripts/install-deps installs it");

    // The label as the machine-ID page shows it: on the dark page, scaled to the label.
    QWidget page;
    page.setStyleSheet("background-color: rgb(24,24,24);");
    page.resize(labelSize + QSize(40, 40));
    QLabel label(&page);
    label.setGeometry(QRect(QPoint(20, 20), labelSize));
    QUtils::generateQrCode(&label, text);
    const QImage shot = page.grab().toImage();

    QTemporaryDir dir;
    const QString file = dir.filePath("label.png");
    QVERIFY(shot.save(file));
    QProcess scan;
    scan.start(zbarimg, { "--quiet", "--raw", file });
    QVERIFY(scan.waitForFinished(20000));
    QCOMPARE(scan.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(scan.readAllStandardOutput()).trimmed(), text);
}

void TestQUtils::qrCodeFailureKeepsLabel()
{
    QLabel label("before");
    LogCapture log;
    // Nothing to encode: libqrencode returns no symbol.
    QUtils::generateQrCode(&label, QString());
    QVERIFY(log.contains(QtWarningMsg, "Failed to generate QR code"));
    QCOMPARE(label.text(), QStringLiteral("before"));
    QVERIFY(label.pixmap(Qt::ReturnByValue).isNull());
}

void TestQUtils::setTimezoneLinksZone()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    const ScopedEnv tz("TZ");

    QCOMPARE(QUtils::setTimezone("Asia/Kolkata"), 0);
    const QFileInfo link(root.path("/etc/localtime"));
    QVERIFY(link.isSymLink());
    QCOMPARE(link.symLinkTarget(),
             QFileInfo(root.path("/usr/share/zoneinfo/Asia/Kolkata")).absoluteFilePath());
    QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Kolkata"));

    // Switching again replaces the link.
    QCOMPARE(QUtils::setTimezone("Pacific/Midway"), 0);
    QCOMPARE(QFileInfo(root.path("/etc/localtime")).symLinkTarget(),
             QFileInfo(root.path("/usr/share/zoneinfo/Pacific/Midway")).absoluteFilePath());

    // A missing /etc/localtime is no obstacle.
    QVERIFY(QFile::remove(root.path("/etc/localtime")));
    QCOMPARE(QUtils::setTimezone("UTC"), 0);
    QVERIFY(QFileInfo(root.path("/etc/localtime")).isSymLink());
}

void TestQUtils::setTimezoneRefusals_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("code");
    QTest::newRow("empty") << QByteArray("") << -1;
    QTest::newRow("absolute path") << QByteArray("/etc/passwd") << -1;
    QTest::newRow("climbs out of the database") << QByteArray("../../../etc/passwd") << -1;
    QTest::newRow("climbs inside a name") << QByteArray("Asia/../../x") << -1;
    QTest::newRow("unknown zone") << QByteArray("Mars/Olympus_Mons") << -ENOENT;
    QTest::newRow("a folder, not a zone") << QByteArray("America") << -ENOENT;
}

void TestQUtils::setTimezoneRefusals()
{
    QFETCH(QByteArray, zone);
    QFETCH(int, code);
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    const QString before = QFileInfo(root.path("/etc/localtime")).symLinkTarget();
    const QByteArray tz = qgetenv("TZ");
    QCOMPARE(QUtils::setTimezone(zone.constData()), code);
    QCOMPARE(QFileInfo(root.path("/etc/localtime")).symLinkTarget(), before);
    QCOMPARE(qgetenv("TZ"), tz);
}

void TestQUtils::setTimezoneRefusedWithoutDeviceRoot()
{
    // A PC run without a device tree must never touch the machine's own /etc/localtime.
    const ScopedEnv noRoot("OCULANE_ROOT");
    noRoot.unset();
    const QString before = QFileInfo("/etc/localtime").symLinkTarget();
    const QByteArray tz = qgetenv("TZ");
    QCOMPARE(QUtils::setTimezone("Asia/Kolkata"), -ESRCH);
    QCOMPARE(QFileInfo("/etc/localtime").symLinkTarget(), before);
    QCOMPARE(qgetenv("TZ"), tz);
}

void TestQUtils::setTimezoneNeverLeavesTheLinkMissing()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    const ScopedEnv tz("TZ");
    const QByteArray link = QFile::encodeName(root.path("/etc/localtime"));

    // Another thread looks at the link all the while: it is replaced in one step, never removed
    // and made again.
    std::atomic<bool> stop { false };
    std::atomic<int> looks { 0 };
    std::atomic<int> missing { 0 };
    std::thread reader([&] {
        struct stat info;
        while (!stop) {
            if (::lstat(link.constData(), &info) != 0)
                ++missing;
            ++looks;
        }
    });
    int failures = 0;
    for (int i = 0; i < 400 || looks < 1000; ++i) {
        if (QUtils::setTimezone(i % 2 ? "Asia/Kolkata" : "Europe/Madrid") != 0)
            ++failures;
        if (i > 100000)
            break;
    }
    stop = true;
    reader.join();
    QCOMPARE(failures, 0);
    QCOMPARE(missing.load(), 0);
    QVERIFY(!QFileInfo::exists(root.path("/etc/localtime.new")));
}

QTEST_MAIN(TestQUtils)
#include "tst_qutils.moc"
