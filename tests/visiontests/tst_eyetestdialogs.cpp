// The acuity and Mars dialogs driven through their buttons: the test page, the answers, the
// result page and its saved line, restart, and the history page's list, search, selection and
// delete. Each test writes the configuration it needs beside this executable (a folder of its own)
// and keeps its result files in its own device tree.
#include "acuitydlg.h"
#include "digitview.h"
#include "eview.h"
#include "eyetesthistory.h"
#include "eyetestrecordstore.h"
#include "keypaddlg.h"
#include "logcapture.h"
#include "marsdlg.h"
#include "modalanswerer.h"
#include "msgdialog.h"
#include "tempdeviceroot.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

// Any kind other than exactly "acuity" is treated as Mars by the helpers below, which pick the
// Mars store and the Mars dialog in their else branches.
bool isAcuity(const QString &kind)
{
    return kind == QLatin1String("acuity");
}

// The shipped configuration of kind with the measurement values of overrides, beside this test.
void writeConfig(const QString &kind, const QVariantMap &overrides)
{
    // For kind "mars" this gives "mars/mars_config.json", the same relative path that
    // missingConfigRejects builds and removes under the application directory.
    const QString name = kind + QStringLiteral("/") + kind + QStringLiteral("_config.json");
    // The shipped file is found through the OCULANE_SOURCE_DIR environment variable. QVERIFY in
    // this void helper records a failure and returns from the helper only, so the calling test
    // carries on.
    QFile shipped(QString::fromLocal8Bit(qgetenv("OCULANE_SOURCE_DIR"))
                  + QStringLiteral("/visiontests/config/") + name);
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    // If the JSON does not parse, the document is null and object() is empty, so the file written
    // below would hold only the measurement overrides.
    QJsonObject root = QJsonDocument::fromJson(shipped.readAll()).object();
    QJsonObject measurement = root.value(QStringLiteral("measurement")).toObject();
    // Overrides replace or add keys inside "measurement" only, and every other section keeps its
    // shipped values. With an empty map, as in init, the shipped measurement is written back
    // unchanged.
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        measurement.insert(it.key(), QJsonValue::fromVariant(it.value()));
    root.insert(QStringLiteral("measurement"), measurement);
    // Truncate rewrites the whole file on each call, so a second writeConfig in one test replaces
    // the earlier overrides instead of adding to them. In acuityFinishEarly, the second call drops
    // distance_mm 3000, and the next saved line carries 2000 again.
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/") + name;
    // Creates the per-kind folder, such as "acuity/", beside the executable if it is not there
    // yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(QJsonDocument(root).toJson());
}

QString resultFile(const QString &kind)
{
    return isAcuity(kind) ? AcuityRecordStore::filePath() : MarsRecordStore::filePath();
}

// The saved lines without their test time (the clock's), "name,...,left below".
QStringList savedLines(const QString &kind)
{
    // A missing or unreadable result file gives an empty list. missingConfigRejects relies on this
    // to show that nothing was saved.
    QFile file(resultFile(kind));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    // SkipEmptyParts drops blank lines, including the one after the final line feed. section(',',
    // 1) cuts everything up to the first comma, so "2025-04-02 10:30,Bo,..." becomes "Bo,...".
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << line.section(QLatin1Char(','), 1);
    return lines;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A missing file reads as an empty array, so comparisons against an earlier snapshot still
    // work.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // The parent folder is created first so the store's file can be seeded before any dialog has
    // written to it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The name, sex and birth date are fixed except for the name, so expected saved lines can be
// spelled out in full. The dialog is shown at once so that child geometry and mouse clicks act on
// visible widgets. The unique_ptr destroys the dialog when the caller's scope ends.
std::unique_ptr<QDialog> makeDialog(const QString &kind, const QString &name = QStringLiteral("Ann Lee"))
{
    std::unique_ptr<QDialog> dlg;
    if (isAcuity(kind))
        dlg = std::make_unique<AcuityDlg>(name, QStringLiteral("Female"), QStringLiteral("2016-04-12"));
    else
        dlg = std::make_unique<MarsDlg>(name, QStringLiteral("Female"), QStringLiteral("2016-04-12"));
    dlg->show();
    return dlg;
}

// Warns with the object name when no child matches but still returns null. text() dereferences the
// result without a check, so any label it reads must exist.
template<typename T = QWidget> T *child(QDialog *dlg, const char *name)
{
    T *w = dlg->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("no %s", name);
    return w;
}

QString text(QDialog *dlg, const char *label)
{
    return child<QLabel>(dlg, label)->text();
}

void click(QDialog *dlg, const QString &button)
{
    // QVERIFY2 puts the button name in the failure message. Like any QtTest check in a helper, it
    // returns only from click.
    auto *b = dlg->findChild<QPushButton *>(button);
    QVERIFY2(b, qPrintable(button));
    QTest::mouseClick(b, Qt::LeftButton);
}

QWidget *currentPage(QDialog *dlg)
{
    // findChild returns the first QStackedWidget it finds, so this reads the page of that one. The
    // dialog must hold at least one.
    return dlg->findChild<QStackedWidget *>()->currentWidget();
}

// The key that names the target on show, or a key that does not.
QString answerKey(QDialog *dlg, bool right)
{
    // An EView present means an acuity dialog. Otherwise a DigitView is assumed and dereferenced.
    if (auto *e = dlg->findChild<EView *>()) {
        static const char *const keys[] = { "buttonUp", "buttonDown", "buttonLeft", "buttonRight" };
        // direction indexes keys in the order up, down, left, right. A wrong answer uses the next
        // direction modulo 4, so direction 3 wrong gives "buttonUp".
        const int d = e->direction;
        return QLatin1String(keys[right ? d : (d + 1) % 4]);
    }
    const int digit = dlg->findChild<DigitView *>()->digit;
    // A wrong digit is the next digit modulo 10. For example, target 9 answered wrong gives
    // "button0", so the key never matches the target.
    return QStringLiteral("button%1").arg(right ? digit : (digit + 1) % 10);
}

bool onResultPage(QDialog *dlg)
{
    return currentPage(dlg)->objectName() == QLatin1String("pageResult");
}

bool iconIs(const QIcon &icon, bool on)
{
    // Icons are compared as rendered 28×28 images, so two icons that draw the same pixels count as
    // equal. historySelect first checks that the two check states render differently.
    return icon.pixmap(28, 28).toImage() == checkIcon(on).pixmap(28, 28).toImage();
}

} // namespace

// QtTest runs each private slot as a test function, with init before and cleanup after it. The
// *_data slots feed rows to the slot of the same name.
class TestEyeTestDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void missingConfigRejects_data();
    void missingConfigRejects();
    void acuityTestPage();
    void acuityEverySizeAndEveryArrow();
    void acuityCannotSeeFailsLevels();
    void acuityFinishEarly();
    void acuityRestartRepeatsTheRun();
    void acuityWrongAfterPassEndsEye();
    void marsTestPage();
    void marsDigitKeys_data();
    void marsDigitKeys();
    void marsRunsAndVerdicts_data();
    void marsRunsAndVerdicts();
    void marsFinishEarly();

    void historyListsNewestFirst_data();
    void historyListsNewestFirst();
    void historySelect_data();
    void historySelect();
    void historySearch_data();
    void historySearch();
    void historyDelete_data();
    void historyDelete();
    void historyEmpty_data();
    void historyEmpty();
    void historyBackReturnsWhereOpened_data();
    void historyBackReturnsWhereOpened();

private:
    // Owns the temporary device tree for the running test. It is replaced in init and released in
    // cleanup.
    std::unique_ptr<TempDeviceRoot> root;
};

void TestEyeTestDialogs::init()
{
    // The configs live beside the executable and not in the device tree, so they outlive each
    // test. init rewrites both every time, which restores the file missingConfigRejects deletes
    // and clears earlier overrides.
    root = std::make_unique<TempDeviceRoot>();
    QVERIFY(root->isValid());
    writeConfig(QStringLiteral("acuity"), {});
    writeConfig(QStringLiteral("mars"), {});
}

void TestEyeTestDialogs::cleanup()
{
    root.reset();
}

void TestEyeTestDialogs::missingConfigRejects_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("tag");
    // The level column is the labelLevel text expected when no configuration loaded: only the bare
    // prefix, "Acuity" or "logCS", with no value.
    QTest::addColumn<QString>("level");
    QTest::newRow("acuity") << "acuity"
                            << "[Acuity] config load failed:"
                            << "Acuity";
    QTest::newRow("mars") << "mars"
                          << "[Mars] config load failed:"
                          << "logCS";
}

void TestEyeTestDialogs::missingConfigRejects()
{
    QFETCH(QString, kind);
    QFETCH(QString, tag);
    QFETCH(QString, level);
    const QString path
        = QCoreApplication::applicationDirPath() + QStringLiteral("/%1/%1_config.json").arg(kind);
    // The removal must succeed, which depends on init having just written this file.
    QVERIFY(QFile::remove(path));
    // Capture starts before the dialog is made, so a warning issued from construction onward is
    // recorded.
    LogCapture log;
    auto dlg = makeDialog(kind);
    QCOMPARE(text(dlg.get(), "labelEye"), QStringLiteral("Right Eye"));
    QCOMPARE(text(dlg.get(), "labelLevel"), level);
    QCOMPARE(text(dlg.get(), "labelRealtime"), QStringLiteral("Live result"));
    click(dlg.get(), isAcuity(kind) ? QStringLiteral("buttonUp") : QStringLiteral("button1")); // ignored
    // exec must return on its own with Rejected. A dialog that waited for input here would hang
    // the test.
    QCOMPARE(dlg->exec(), int(QDialog::Rejected));
    // The expected warning quotes the full path that failed to open, so it must match the path
    // built above character for character.
    QVERIFY(
        log.contains(QtWarningMsg, tag + QStringLiteral(" \"cannot open ") + path + QStringLiteral("\"")));
    QVERIFY(savedLines(kind).isEmpty());
}

void TestEyeTestDialogs::acuityTestPage()
{
    // Three optotypes per level from the default start level, so the live result reads "level -
    // n/3".
    writeConfig(QStringLiteral("acuity"), { { "optotypes_per_level", 3 } });
    auto dlg = makeDialog(QStringLiteral("acuity"));
    auto *e = dlg->findChild<EView *>();
    QCOMPARE(e->geometry(), QRect(0, 0, 580, 380));
    QCOMPARE(currentPage(dlg.get())->objectName(), QStringLiteral("pageTest"));
    QCOMPARE(text(dlg.get(), "labelEye"), QStringLiteral("Right Eye"));
    QCOMPARE(text(dlg.get(), "labelLevel"), QStringLiteral("Acuity 0.4 (5-scale 4.6)"));
    QCOMPARE(text(dlg.get(), "labelRealtime"), QStringLiteral("0.4 - 1/3"));
    QCOMPARE(e->sizePx, 48);
    // One right answer moves the count from 1/3 to 2/3 on the same level.
    click(dlg.get(), answerKey(dlg.get(), true));
    QCOMPARE(text(dlg.get(), "labelRealtime"), QStringLiteral("0.4 - 2/3"));

    // A visit to the records leaves the optotype and the count as they were.
    const int direction = e->direction;
    click(dlg.get(), QStringLiteral("buttonRecords"));
    QCOMPARE(currentPage(dlg.get())->objectName(), QStringLiteral("pageHistory"));
    click(dlg.get(), QStringLiteral("buttonHistoryReturn"));
    QCOMPARE(currentPage(dlg.get())->objectName(), QStringLiteral("pageTest"));
    QCOMPARE(text(dlg.get(), "labelRealtime"), QStringLiteral("0.4 - 2/3"));
    QCOMPARE(e->direction, direction);
    QCOMPARE(e->sizePx, 48);
}

// One optotype per level from the lowest level: every right answer shows the next smaller E.
void TestEyeTestDialogs::acuityEverySizeAndEveryArrow()
{
    // With one optotype per level, each right answer climbs one level. Starting at 0.1, the
    // thirteen sizes and level texts are paired by index.
    writeConfig(QStringLiteral("acuity"), { { "optotypes_per_level", 1 }, { "start_acuity", 0.1 } });
    auto dlg = makeDialog(QStringLiteral("acuity"));
    auto *e = dlg->findChild<EView *>();
    const QList<int> sizes { 194, 162, 129, 97, 78, 65, 48, 39, 32, 24, 19, 16, 13 };
    const QStringList levels { "0.1 (5-scale 4.0)", "0.12 (5-scale 4.1)", "0.15 (5-scale 4.2)",
                               "0.2 (5-scale 4.3)", "0.25 (5-scale 4.4)", "0.3 (5-scale 4.5)",
                               "0.4 (5-scale 4.6)", "0.5 (5-scale 4.7)",  "0.6 (5-scale 4.8)",
                               "0.8 (5-scale 4.9)", "1 (5-scale 5.0)",    "1.2 (5-scale 5.1)",
                               "1.5 (5-scale 5.2)" };
    QSet<QString> keysUsed;
    // After the right eye passes the top level, the left eye starts again at 0.1. That is why the
    // inner loop checks the same tables from index 0.
    for (const QString &eye : { QStringLiteral("Right Eye"), QStringLiteral("Left Eye") }) {
        for (int i = 0; i < sizes.size(); ++i) {
            QCOMPARE(text(dlg.get(), "labelEye"), eye);
            QCOMPARE(text(dlg.get(), "labelLevel"), QStringLiteral("Acuity ") + levels.at(i));
            QCOMPARE(e->sizePx, sizes.at(i));
            QVERIFY(e->direction >= 0 && e->direction <= 3);
            const QString key = answerKey(dlg.get(), true);
            keysUsed << key;
            click(dlg.get(), key);
        }
    }
    // The 26 presentations are expected to have covered all four arrow keys, so every arrow button
    // has been exercised.
    QCOMPARE(keysUsed.size(), 4);
    QVERIFY(onResultPage(dlg.get()));
    QCOMPARE(text(dlg.get(), "labelRightEye"), QStringLiteral("Right Eye: 1.5 (5-scale 5.2)"));
    QCOMPARE(text(dlg.get(), "labelLeftEye"), QStringLiteral("Left Eye: 1.5 (5-scale 5.2)"));
    QCOMPARE(text(dlg.get(), "labelDistanceNote"), QStringLiteral("Observation distance: 2 m"));
    // Fields after the dropped time are name, sex, birth date, distance_mm, then for the right eye
    // and then the left: acuity, 5-scale value, and a flag that is 1 only for results below the
    // scale.
    QCOMPARE(savedLines(QStringLiteral("acuity")),
             QStringList { "Ann Lee,Female,2016-04-12,2000,1.50,5.2,0,1.50,5.2,0" });

    // Answers after the end change nothing.
    click(dlg.get(), QStringLiteral("buttonUp"));
    // Still exactly one line: the click after the end did not save again.
    QCOMPARE(savedLines(QStringLiteral("acuity")).size(), 1);
}

void TestEyeTestDialogs::acuityCannotSeeFailsLevels()
{
    // Start at 0.12 with three per level, so three "can't see" answers fail 0.12 and drop to 0.1.
    writeConfig(QStringLiteral("acuity"), { { "optotypes_per_level", 3 }, { "start_acuity", 0.12 } });
    auto dlg = makeDialog(QStringLiteral("acuity"));
    for (int i = 0; i < 3; ++i)
        click(dlg.get(), QStringLiteral("buttonUnseen"));
    // Three "can't see" fail the level: one level down, still the right eye.
    QCOMPARE(text(dlg.get(), "labelEye"), QStringLiteral("Right Eye"));
    QCOMPARE(text(dlg.get(), "labelRealtime"), QStringLiteral("0.1 - 1/3"));
    for (int i = 0; i < 3; ++i)
        click(dlg.get(), QStringLiteral("buttonUnseen"));
    // Failing 0.1 as well ends the right eye below the scale. The left eye then starts again at
    // the configured 0.12.
    QCOMPARE(text(dlg.get(), "labelEye"), QStringLiteral("Left Eye"));
    QCOMPARE(text(dlg.get(), "labelRealtime"), QStringLiteral("0.12 - 1/3"));
    for (int i = 0; i < 6; ++i)
        click(dlg.get(), QStringLiteral("buttonUnseen"));
    QVERIFY(onResultPage(dlg.get()));
    QCOMPARE(text(dlg.get(), "labelRightEye"), QStringLiteral("Right Eye: Below 0.1"));
    QCOMPARE(text(dlg.get(), "labelLeftEye"), QStringLiteral("Left Eye: Below 0.1"));
    // Each eye below the scale is saved as "0.00,0.0,1". The trailing 1 tells it apart from the
    // all-zero, flag-0 result of finishing early.
    QCOMPARE(savedLines(QStringLiteral("acuity")),
             QStringList { "Ann Lee,Female,2016-04-12,2000,0.00,0.0,1,0.00,0.0,1" });
}

void TestEyeTestDialogs::acuityFinishEarly()
{
    // distance_mm 3000 shows up in the saved line, while the result page's distance note still
    // reads 2 m.
    writeConfig(QStringLiteral("acuity"), { { "optotypes_per_level", 3 }, { "distance_mm", 3000 } });
    {
        auto dlg = makeDialog(QStringLiteral("acuity"));
        click(dlg.get(), QStringLiteral("buttonTestFinish"));
        QVERIFY(onResultPage(dlg.get()));
        QCOMPARE(text(dlg.get(), "labelRightEye"), QStringLiteral("Right Eye: 0 (5-scale 0.0)"));
        QCOMPARE(text(dlg.get(), "labelLeftEye"), QStringLiteral("Left Eye: 0 (5-scale 0.0)"));
        QCOMPARE(text(dlg.get(), "labelDistanceNote"), QStringLiteral("Observation distance: 2 m"));
        // Records, Back and Return store nothing more.
        click(dlg.get(), QStringLiteral("buttonHistoryFromResult"));
        click(dlg.get(), QStringLiteral("buttonHistoryReturn"));
        QVERIFY(onResultPage(dlg.get()));
        // The spy is attached before the Finish click so the accepted signal that click emits is
        // counted.
        QSignalSpy accepted(dlg.get(), &QDialog::accepted);
        click(dlg.get(), QStringLiteral("buttonFinish"));
        QCOMPARE(accepted.count(), 1);
    }
    // Checked after the inner scope has destroyed the first dialog. Exactly one line shows that
    // the records visit and return saved nothing more.
    QCOMPARE(savedLines(QStringLiteral("acuity")),
             QStringList { "Ann Lee,Female,2016-04-12,3000,0.00,0.0,0,0.00,0.0,0" });

    // Finished while the left eye is under test: the right eye's result, zeros for the left.
    writeConfig(QStringLiteral("acuity"), { { "optotypes_per_level", 1 }, { "start_acuity", 1.2 } });
    // The name "Bo" marks the new line. .last() is used because the first dialog's line is still
    // in the file.
    auto dlg = makeDialog(QStringLiteral("acuity"), QStringLiteral("Bo"));
    click(dlg.get(), answerKey(dlg.get(), true)); // passes 1.2
    click(dlg.get(), answerKey(dlg.get(), false)); // fails 1.5: the right eye ends at 1.2
    QCOMPARE(text(dlg.get(), "labelEye"), QStringLiteral("Left Eye"));
    click(dlg.get(), QStringLiteral("buttonTestFinish"));
    QCOMPARE(text(dlg.get(), "labelRightEye"), QStringLiteral("Right Eye: 1.2 (5-scale 5.1)"));
    QCOMPARE(text(dlg.get(), "labelLeftEye"), QStringLiteral("Left Eye: 0 (5-scale 0.0)"));
    QCOMPARE(savedLines(QStringLiteral("acuity")).last(),
             QStringLiteral("Bo,Female,2016-04-12,2000,1.20,5.1,0,0.00,0.0,0"));
}

void TestEyeTestDialogs::acuityRestartRepeatsTheRun()
{
    // Both runs answer only "can't see" from the default level, so they end the same way. Only the
    // shown directions are compared.
    writeConfig(QStringLiteral("acuity"), { { "optotypes_per_level", 3 } });
    auto dlg = makeDialog(QStringLiteral("acuity"));
    auto *e = dlg->findChild<EView *>();
    QList<int> first;
    // The direction is recorded before each answer, since answering replaces the optotype.
    while (!onResultPage(dlg.get())) {
        first << e->direction;
        click(dlg.get(), QStringLiteral("buttonUnseen"));
    }
    // The first run saved its line on reaching the result page.
    QCOMPARE(savedLines(QStringLiteral("acuity")).size(), 1);
    click(dlg.get(), QStringLiteral("buttonRestart"));
    QCOMPARE(currentPage(dlg.get())->objectName(), QStringLiteral("pageTest"));
    QCOMPARE(text(dlg.get(), "labelEye"), QStringLiteral("Right Eye"));
    QCOMPARE(text(dlg.get(), "labelRealtime"), QStringLiteral("0.4 - 1/3"));
    QList<int> second;
    while (!onResultPage(dlg.get())) {
        second << e->direction;
        click(dlg.get(), QStringLiteral("buttonUnseen"));
    }
    // After restart, the sequence of directions must repeat the first run exactly.
    QCOMPARE(second, first);
    // The restarted run appends its own line instead of replacing the first.
    QCOMPARE(savedLines(QStringLiteral("acuity")).size(), 2);
}

void TestEyeTestDialogs::acuityWrongAfterPassEndsEye()
{
    // An eye order naming only the left eye makes the test start on the left and skip the right.
    writeConfig(QStringLiteral("acuity"),
                { { "optotypes_per_level", 3 }, { "eye_order", QStringList { "left" } } });
    auto dlg = makeDialog(QStringLiteral("acuity"));
    QCOMPARE(text(dlg.get(), "labelEye"), QStringLiteral("Left Eye"));
    // Two of three right pass 0.4 (ratio 0.6); then three wrong at 0.5 end the eye at 0.4.
    click(dlg.get(), answerKey(dlg.get(), true));
    click(dlg.get(), answerKey(dlg.get(), true));
    // The third answer is wrong, but two of three right still pass 0.4, and the live result moves
    // to the first optotype of 0.5.
    click(dlg.get(), answerKey(dlg.get(), false));
    QCOMPARE(text(dlg.get(), "labelRealtime"), QStringLiteral("0.5 - 1/3"));
    for (int i = 0; i < 3; ++i)
        click(dlg.get(), answerKey(dlg.get(), false));
    QVERIFY(onResultPage(dlg.get()));
    // The right eye, left out of the order, keeps zeros.
    QCOMPARE(text(dlg.get(), "labelLeftEye"), QStringLiteral("Left Eye: 0.4 (5-scale 4.6)"));
    QCOMPARE(text(dlg.get(), "labelRightEye"), QStringLiteral("Right Eye: 0 (5-scale 0.0)"));
    QCOMPARE(savedLines(QStringLiteral("acuity")),
             QStringList { "Ann Lee,Female,2016-04-12,2000,0.00,0.0,0,0.40,4.6,0" });
}

void TestEyeTestDialogs::marsTestPage()
{
    // Mars starts at logCS 0.3 with the default of three digits per level, so the live result
    // reads "1/3".
    writeConfig(QStringLiteral("mars"), { { "start_logcs", 0.3 } });
    auto dlg = makeDialog(QStringLiteral("mars"));
    auto *d = dlg->findChild<DigitView *>();
    QCOMPARE(d->geometry(), QRect(0, 0, 580, 380));
    QCOMPARE(text(dlg.get(), "labelEye"), QStringLiteral("Right Eye"));
    QCOMPARE(text(dlg.get(), "labelLevel"), QStringLiteral("logCS 0.30"));
    QCOMPARE(text(dlg.get(), "labelRealtime"), QStringLiteral("1/3"));
    QCOMPARE(d->sizePx, 121);
    // QCOMPARE on doubles compares fuzzily, so a contrast computed close to 0.5012 passes.
    QCOMPARE(d->contrast, 0.5012);
    QVERIFY(d->digit >= 0 && d->digit <= 9);
    click(dlg.get(), answerKey(dlg.get(), true));
    QCOMPARE(text(dlg.get(), "labelRealtime"), QStringLiteral("2/3"));
    click(dlg.get(), answerKey(dlg.get(), true));
    click(dlg.get(), answerKey(dlg.get(), true));
    // Passed: the next level is fainter, the digit as large.
    QCOMPARE(text(dlg.get(), "labelLevel"), QStringLiteral("logCS 0.45"));
    QCOMPARE(d->contrast, 0.3548);
    QCOMPARE(d->sizePx, 121);
}

// With one digit in the configuration every target is that digit: its key passes the level
// (one up), any other key and "Can't See" fail it (one down).
void TestEyeTestDialogs::marsDigitKeys_data()
{
    QTest::addColumn<int>("digit");
    // One row per digit 0 to 9, each tagged "digit N".
    for (int d = 0; d <= 9; ++d)
        QTest::newRow(qPrintable(QStringLiteral("digit %1").arg(d))) << d;
}

void TestEyeTestDialogs::marsDigitKeys()
{
    QFETCH(int, digit);
    // One digit per level and a single-digit "digits" string, so the only target ever shown is
    // that digit.
    writeConfig(
        QStringLiteral("mars"),
        { { "optotypes_per_level", 1 }, { "start_logcs", 0.3 }, { "digits", QString::number(digit) } });
    {
        auto dlg = makeDialog(QStringLiteral("mars"));
        QCOMPARE(dlg->findChild<DigitView *>()->digit, digit);
        // The right key passes 0.30 and moves up one step to 0.45.
        click(dlg.get(), QStringLiteral("button%1").arg(digit));
        QCOMPARE(text(dlg.get(), "labelLevel"), QStringLiteral("logCS 0.45"));
    }
    {
        auto dlg = makeDialog(QStringLiteral("mars"));
        // (digit + 3) % 10 never equals digit. For example, digit 8 presses button1. The wrong
        // answer drops one step to 0.15.
        click(dlg.get(), QStringLiteral("button%1").arg((digit + 3) % 10));
        QCOMPARE(text(dlg.get(), "labelLevel"), QStringLiteral("logCS 0.15"));
    }
    {
        auto dlg = makeDialog(QStringLiteral("mars"));
        // Each block makes a fresh dialog, so every case starts again at 0.30.
        click(dlg.get(), QStringLiteral("buttonUnseen"));
        QCOMPARE(text(dlg.get(), "labelLevel"), QStringLiteral("logCS 0.15"));
    }
}

// Right answers up to a level, then a wrong one: the eye ends at that level.
void TestEyeTestDialogs::marsRunsAndVerdicts_data()
{
    QTest::addColumn<int>("passes"); // right answers per eye from logCS 0.6, -1 for all of them
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("line");
    // Runs start at logCS 0.6 and climb 0.15 per pass. Seven passes clear 0.6 through 1.5, and the
    // wrong answer at 1.65 ends the eye at 1.50. Six passes end it at 1.35.
    QTest::newRow("every digit read") << -1 << "Right Eye: 1.80 - Normal"
                                      << "Ann Lee,Female,2016-04-12,2000,1.80,0.0158,0,1.80,0.0158,0";
    QTest::newRow("ends at 1.5") << 7 << "Right Eye: 1.50 - Normal"
                                 << "Ann Lee,Female,2016-04-12,2000,1.50,0.0316,0,1.50,0.0316,0";
    QTest::newRow("ends at 1.35") << 6 << "Right Eye: 1.35 - Reduced"
                                  << "Ann Lee,Female,2016-04-12,2000,1.35,0.0447,0,1.35,0.0447,0";
}

void TestEyeTestDialogs::marsRunsAndVerdicts()
{
    QFETCH(int, passes);
    QFETCH(QString, right);
    QFETCH(QString, line);
    writeConfig(QStringLiteral("mars"), { { "optotypes_per_level", 1 } });
    auto dlg = makeDialog(QStringLiteral("mars"));
    QSet<QString> keysUsed;
    for (int eye = 0; eye < 2; ++eye) {
        // i runs from 0 to passes inclusive: passes right answers, then one wrong one at i ==
        // passes. With passes -1 the loop has no bound and relies on the break below.
        for (int i = 0; passes < 0 || i <= passes; ++i) {
            // The break stops answering once the result page shows, or once the first eye has
            // ended and the label has moved to the left eye, so the second pass of the outer loop
            // starts fresh.
            if (onResultPage(dlg.get())
                || (eye == 0 && text(dlg.get(), "labelEye") != QLatin1String("Right Eye")))
                break;
            const QString key = answerKey(dlg.get(), passes < 0 || i < passes);
            keysUsed << key;
            click(dlg.get(), key);
        }
    }
    QVERIFY(onResultPage(dlg.get()));
    QCOMPARE(text(dlg.get(), "labelRightEye"), right);
    QCOMPARE(savedLines(QStringLiteral("mars")), QStringList { line });
    // With one digit per level over many answers, at least five different digit keys are expected
    // to have been pressed.
    QVERIFY(keysUsed.size() >= 5);
}

void TestEyeTestDialogs::marsFinishEarly()
{
    // Start at 0.0 with distance_mm 3000. For Mars the contrast field is saved with four decimals.
    writeConfig(QStringLiteral("mars"), { { "start_logcs", 0.0 }, { "distance_mm", 3000 } });
    auto dlg = makeDialog(QStringLiteral("mars"));
    click(dlg.get(), QStringLiteral("buttonTestFinish"));
    // Finishing at once reports 0.00, judged "Reduced", with flag 0.
    QCOMPARE(text(dlg.get(), "labelRightEye"), QStringLiteral("Right Eye: 0.00 - Reduced"));
    QCOMPARE(text(dlg.get(), "labelLeftEye"), QStringLiteral("Left Eye: 0.00 - Reduced"));
    QCOMPARE(text(dlg.get(), "labelDistanceNote"), QStringLiteral("Observation distance: 2 m"));
    click(dlg.get(), QStringLiteral("buttonHistoryFromResult"));
    click(dlg.get(), QStringLiteral("buttonHistoryReturn"));
    // One line only: the records visit and return after finishing saved nothing more.
    QCOMPARE(savedLines(QStringLiteral("mars")),
             QStringList { "Ann Lee,Female,2016-04-12,3000,0.00,0.0000,0,0.00,0.0000,0" });

    // Restart: the lowest level failed before any pass is below the scale.
    click(dlg.get(), QStringLiteral("buttonRestart"));
    // Three "can't see" fail the starting level for each eye before any pass, so both eyes end
    // below the scale with flag 1.
    for (int i = 0; i < 6; ++i)
        click(dlg.get(), QStringLiteral("buttonUnseen"));
    QVERIFY(onResultPage(dlg.get()));
    QCOMPARE(text(dlg.get(), "labelRightEye"), QStringLiteral("Right Eye: Below measurable (Reduced)"));
    QCOMPARE(text(dlg.get(), "labelLeftEye"), QStringLiteral("Left Eye: Below measurable (Reduced)"));
    QCOMPARE(savedLines(QStringLiteral("mars")).last(),
             QStringLiteral("Ann Lee,Female,2016-04-12,3000,0.00,0.0000,1,0.00,0.0000,1"));
}

namespace {

void kinds()
{
    // Shared data rows that run each history test once per dialog kind.
    QTest::addColumn<QString>("kind");
    QTest::newRow("acuity") << "acuity";
    QTest::newRow("mars") << "mars";
}

// Three records A, B, C (C last in the file), one with an empty name first, and a line that is no
// record.
void seedThree(const QString &kind)
{
    const bool acuity = isAcuity(kind);
    QByteArray lines;
    // The empty name field is listed as "(no name)". The test times rise in file order, so
    // newest-first and reverse-file order give the same rows.
    lines += "2025-02-20 08:00,,Male,2017-01-01,2000,0.50,4.7,0,0.50,4.7,0\n";
    lines += acuity ? "2025-03-01 09:15,Ann,Female,2016-04-12,2000,1.00,5.0,0,1.00,5.0,0\n"
                    : "2025-03-01 09:15,Ann,Female,2016-04-12,2000,1.65,0.0224,0,0.00,0.0000,1\n";
    // A line with too few fields, used to show it is neither listed nor counted and is kept in
    // place by a delete.
    lines += "not a record, too short\n"; // neither shown nor counted, and kept by a delete
    // Bo's left eye has flag 1. For acuity it shows as "L <0.1"; for Mars it shows as "L -".
    lines += "2025-04-02 10:30,Bo,Male,2018-11-30,2000,0.40,4.6,0,0.00,0.0,1\n";
    lines += "2025-04-03 11:45,Carla,Female,2015-03-07,2000,0.80,4.9,0,0.60,4.8,0\n";
    writeFile(resultFile(kind), lines);
}

QStringList column(QTableWidget *table, int col)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts << (table->item(r, col) ? table->item(r, col)->text() : QString());
    return texts;
}

void clickCell(QTableWidget *table, int row, int col)
{
    // Clicks the centre of the item's visual rectangle inside the viewport. The cell must hold an
    // item, and the row must be visible.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualItemRect(table->item(row, col)).center());
}

} // namespace

void TestEyeTestDialogs::historyListsNewestFirst_data()
{
    kinds();
}

void TestEyeTestDialogs::historyListsNewestFirst()
{
    QFETCH(QString, kind);
    seedThree(kind);
    auto dlg = makeDialog(kind);
    // Opened from the test page before any run, so the list holds only the seeded records.
    click(dlg.get(), QStringLiteral("buttonRecords"));
    auto *table = child<QTableWidget>(dlg.get(), "tableHistory");
    QCOMPARE(currentPage(dlg.get())->objectName(), QStringLiteral("pageHistory"));
    QCOMPARE(table->columnCount(), 6);
    QCOMPARE(table->horizontalHeaderItem(5)->text(),
             isAcuity(kind) ? QStringLiteral("Test result") : QStringLiteral("logCS (L / R)"));
    QCOMPARE(table->horizontalHeaderItem(3)->text(), QStringLiteral("Birth date"));
    // Newest first: Carla, Bo, Ann, then the nameless record. The malformed line does not appear.
    QCOMPARE(column(table, 1), (QStringList { "Carla", "Bo", "Ann", "(no name)" }));
    QCOMPARE(column(table, 2), (QStringList { "Female", "Male", "Female", "Male" }));
    QCOMPARE(column(table, 3), (QStringList { "2015-03-07", "2018-11-30", "2016-04-12", "2017-01-01" }));
    QCOMPARE(
        column(table, 4),
        (QStringList { "2025-04-03 11:45", "2025-04-02 10:30", "2025-03-01 09:15", "2025-02-20 08:00" }));
    // Column 5 lists the left eye first, while the saved line holds the right eye first. For
    // example, Carla's "0.80,...,0.60" shows as "L 0.6  R 0.8".
    if (isAcuity(kind))
        QCOMPARE(column(table, 5),
                 (QStringList { "L 0.6  R 0.8", "L <0.1  R 0.4", "L 1  R 1", "L 0.5  R 0.5" }));
    else
        QCOMPARE(column(table, 5),
                 (QStringList { "L 0.60  R 0.80", "L -  R 0.40", "L -  R 1.65", "L 0.50  R 0.50" }));
    QCOMPARE(table->item(0, 1)->textAlignment(), int(Qt::AlignCenter));
    QCOMPARE(table->rowHeight(0), 48);
    QCOMPARE(table->columnWidth(0), 64);
    // Four records are counted; the malformed line is not among them.
    QCOMPARE(text(dlg.get(), "labelHistoryNote"), QStringLiteral("4 / 1000 records"));
    QVERIFY(child<QPushButton>(dlg.get(), "buttonHistoryDelete")->isEnabled());
    // Every row starts unselected.
    for (int r = 0; r < 4; ++r)
        QVERIFY(iconIs(table->item(r, 0)->icon(), false));
}

void TestEyeTestDialogs::historySelect_data()
{
    kinds();
}

void TestEyeTestDialogs::historySelect()
{
    QFETCH(QString, kind);
    seedThree(kind);
    auto dlg = makeDialog(kind);
    click(dlg.get(), QStringLiteral("buttonRecords"));
    auto *table = child<QTableWidget>(dlg.get(), "tableHistory");
    auto *all = child<QPushButton>(dlg.get(), "buttonHistorySelectAll");
    QVERIFY(!checkIcon(true).pixmap(28, 28).isNull());
    // The two check states must render differently, or every iconIs check below could not tell
    // them apart.
    QVERIFY(checkIcon(true).pixmap(28, 28).toImage() != checkIcon(false).pixmap(28, 28).toImage());

    // Clicks on the data columns 1 to 5 never toggle a row's selection.
    for (int col = 1; col <= 5; ++col)
        clickCell(table, 1, col);
    QVERIFY(iconIs(table->item(1, 0)->icon(), false));

    for (int row : { 0, 1, 2 })
        clickCell(table, row, 0);
    QVERIFY(iconIs(table->item(1, 0)->icon(), true));
    // Three of four rows are selected, so the select-all icon stays off.
    QVERIFY(iconIs(all->icon(), false));
    // Selecting the fourth row turns the select-all icon on, and deselecting any row turns it off
    // again.
    clickCell(table, 3, 0); // the last unselected row
    QVERIFY(iconIs(all->icon(), true));
    clickCell(table, 1, 0);
    QVERIFY(iconIs(table->item(1, 0)->icon(), false));
    QVERIFY(iconIs(all->icon(), false));

    // Some selected: select all selects every row; all selected: it clears them. The text
    // button does the same as the icon.
    click(dlg.get(), QStringLiteral("buttonHistorySelectAllText"));
    for (int r = 0; r < 4; ++r)
        QVERIFY(iconIs(table->item(r, 0)->icon(), true));
    QVERIFY(iconIs(all->icon(), true));
    click(dlg.get(), QStringLiteral("buttonHistorySelectAll"));
    for (int r = 0; r < 4; ++r)
        QVERIFY(iconIs(table->item(r, 0)->icon(), false));
    QVERIFY(iconIs(all->icon(), false));

    // Reopening the page clears the selection.
    clickCell(table, 2, 0);
    click(dlg.get(), QStringLiteral("buttonHistoryReturn"));
    click(dlg.get(), QStringLiteral("buttonRecords"));
    QVERIFY(iconIs(table->item(2, 0)->icon(), false));
}

void TestEyeTestDialogs::historySearch_data()
{
    kinds();
}

void TestEyeTestDialogs::historySearch()
{
    QFETCH(QString, kind);
    seedThree(kind);
    auto dlg = makeDialog(kind);
    click(dlg.get(), QStringLiteral("buttonRecords"));
    auto *table = child<QTableWidget>(dlg.get(), "tableHistory");
    auto *search = child<QLineEdit>(dlg.get(), "editHistorySearch");

    // Touching the field opens the keypad; every key filters at once and drops the selection.
    clickCell(table, 0, 0);
    QVERIFY(iconIs(table->item(0, 0)->icon(), true));
    // The answerer handles the modal keypad opened by the click below: it presses B and accepts.
    ModalAnswerer keypad([](QWidget *pad) {
        QVERIFY(qobject_cast<KeypadDlg *>(pad));
        QTest::mouseClick(pad->findChild<QPushButton *>(QStringLiteral("buttonB")), Qt::LeftButton);
        qobject_cast<QDialog *>(pad)->accept();
    });
    QTest::mouseClick(search, Qt::LeftButton);
    QVERIFY(keypad.answered());
    // Key B enters a lowercase "b". Matching it to "Bo" alone means the filter ignores case.
    QCOMPARE(search->text(), QStringLiteral("b"));
    QCOMPARE(column(table, 1), QStringList { "Bo" });
    QVERIFY(iconIs(table->item(0, 0)->icon(), false));
    QCOMPARE(text(dlg.get(), "labelHistoryNote"), QStringLiteral("1 matching records"));

    // Setting the text directly filters as well, without the keypad. "2025-04" matches the test
    // times of Carla and Bo only.
    search->setText(QStringLiteral("2025-04"));
    QCOMPARE(column(table, 1), (QStringList { "Carla", "Bo" }));
    QCOMPARE(text(dlg.get(), "labelHistoryNote"), QStringLiteral("2 matching records"));
    // "2016" matches Ann's birth date, so birth dates are searched too.
    search->setText(QStringLiteral("2016"));
    QCOMPARE(column(table, 1), QStringList { "Ann" });
    // Whitespace alone counts as no filter: every row returns and the note goes back to the total
    // form.
    search->setText(QStringLiteral("   "));
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(text(dlg.get(), "labelHistoryNote"), QStringLiteral("4 / 1000 records"));
    search->setText(QStringLiteral("nobody"));
    // No match leaves one placeholder row spanning all six columns, and delete is disabled.
    QCOMPARE(column(table, 0), QStringList { "No records" });
    QCOMPARE(table->columnSpan(0, 0), 6);
    QCOMPARE(text(dlg.get(), "labelHistoryNote"), QStringLiteral("0 matching records"));
    QVERIFY(!child<QPushButton>(dlg.get(), "buttonHistoryDelete")->isEnabled());
    clickCell(table, 0, 0); // the "No records" row never reacts
    QCOMPARE(column(table, 0), QStringList { "No records" });

    // Reopening the page empties the field.
    click(dlg.get(), QStringLiteral("buttonHistoryReturn"));
    click(dlg.get(), QStringLiteral("buttonRecords"));
    QCOMPARE(search->text(), QString());
    QCOMPARE(table->rowCount(), 4);
}

void TestEyeTestDialogs::historyDelete_data()
{
    kinds();
}

void TestEyeTestDialogs::historyDelete()
{
    QFETCH(QString, kind);
    seedThree(kind);
    const QString path = resultFile(kind);
    // A line torn by a power cut: no record, no line feed.
    const QByteArray torn = "2025-04-04 12:00,Dee,Female,2014-";
    writeFile(path, fileBytes(path) + torn);
    // A snapshot of every byte, used to prove that declined deletes write nothing.
    const QByteArray before = fileBytes(path);
    auto dlg = makeDialog(kind);
    click(dlg.get(), QStringLiteral("buttonRecords"));
    auto *table = child<QTableWidget>(dlg.get(), "tableHistory");

    // Nothing selected: a one-button note, nothing changes.
    {
        // With nothing selected, the note shows one middle button. Pressing it must leave the file
        // unchanged.
        ModalAnswerer note([](QWidget *box) {
            auto *msg = qobject_cast<MsgDialog *>(box);
            QVERIFY(msg);
            QCOMPARE(msg->findChild<QLabel *>(QStringLiteral("labelMsg"))->text(),
                     QStringLiteral("Please select records to delete."));
            QVERIFY(msg->findChild<QPushButton *>(QStringLiteral("buttonMiddle1"))->isVisible());
            QTest::mouseClick(msg->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")), Qt::LeftButton);
        });
        click(dlg.get(), QStringLiteral("buttonHistoryDelete"));
        QVERIFY(note.answered());
        QCOMPARE(fileBytes(path), before);
    }

    // In newest-first order, row 2 is Ann and row 3 is the nameless record.
    clickCell(table, 2, 0); // Ann
    clickCell(table, 3, 0); // the record without a name
    // Each call opens the confirm box by clicking delete. It checks the count of 2 and the Cancel
    // and Delete buttons, then lets action close the box.
    const auto confirm = [&](const ModalAnswerer::Action &action) {
        ModalAnswerer answer([action](QWidget *box) {
            QCOMPARE(box->findChild<QLabel *>(QStringLiteral("labelMsg"))->text(),
                     QStringLiteral("Delete the selected 2 record(s)?"));
            QCOMPARE(box->findChild<QPushButton *>(QStringLiteral("buttonLeft1"))->text(),
                     QStringLiteral("Cancel"));
            QCOMPARE(box->findChild<QPushButton *>(QStringLiteral("buttonRight1"))->text(),
                     QStringLiteral("Delete"));
            action(box);
        });
        click(dlg.get(), QStringLiteral("buttonHistoryDelete"));
        QVERIFY(answer.answered());
    };
    // Cancel, a box closed without a button, and a box that says "Delete" but was not accepted
    // leave the file and the selection as they were.
    confirm(ModalAnswerer::clickButton(QStringLiteral("buttonLeft1")));
    QCOMPARE(fileBytes(path), before);
    confirm(ModalAnswerer::reject());
    QCOMPARE(fileBytes(path), before);
    // clickedButton is set to 2 and the box is then rejected. The file stays unchanged, so that
    // field alone does not delete.
    confirm([](QWidget *box) {
        qobject_cast<MsgDialog *>(box)->clickedButton = 2;
        qobject_cast<QDialog *>(box)->reject();
    });
    QCOMPARE(fileBytes(path), before);
    // The selection survived all three declined boxes.
    QVERIFY(iconIs(table->item(2, 0)->icon(), true));

    confirm(ModalAnswerer::clickButton(QStringLiteral("buttonRight1")));
    // Only Carla and Bo remain, and the count drops to 2.
    QCOMPARE(column(table, 1), (QStringList { "Carla", "Bo" }));
    QCOMPARE(text(dlg.get(), "labelHistoryNote"), QStringLiteral("2 / 1000 records"));
    // The lines that are no records stay as they were, in their places.
    const QList<QByteArray> lines = fileBytes(path).split('\n');
    // Five parts: the malformed line, Bo, Carla, the torn line, and an empty tail. The rewrite
    // therefore ends the torn line with a line feed it did not have before.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(0), QByteArray("not a record, too short"));
    QVERIFY(lines.at(1).startsWith("2025-04-02 10:30,Bo,"));
    QVERIFY(lines.at(2).startsWith("2025-04-03 11:45,Carla,"));
    QCOMPARE(lines.at(3), torn);
    QCOMPARE(lines.at(4), QByteArray());
    // After the delete, no row is selected.
    QVERIFY(iconIs(table->item(0, 0)->icon(), false));
}

void TestEyeTestDialogs::historyEmpty_data()
{
    kinds();
}

void TestEyeTestDialogs::historyEmpty()
{
    QFETCH(QString, kind);
    // No records are seeded, so the store's file does not exist for this test.
    auto dlg = makeDialog(kind);
    click(dlg.get(), QStringLiteral("buttonRecords"));
    auto *table = child<QTableWidget>(dlg.get(), "tableHistory");
    QCOMPARE(column(table, 0), QStringList { "No records" });
    QCOMPARE(text(dlg.get(), "labelHistoryNote"), QStringLiteral("0 / 1000 records"));
    // Select all, its text button and delete are all disabled when there are no records.
    for (const char *name : { "buttonHistorySelectAll", "buttonHistorySelectAllText", "buttonHistoryDelete" })
        QVERIFY(!child<QPushButton>(dlg.get(), name)->isEnabled());
}

void TestEyeTestDialogs::historyBackReturnsWhereOpened_data()
{
    kinds();
}

void TestEyeTestDialogs::historyBackReturnsWhereOpened()
{
    QFETCH(QString, kind);
    auto dlg = makeDialog(kind);
    click(dlg.get(), QStringLiteral("buttonRecords"));
    // The title names the dialog kind.
    QCOMPARE(text(dlg.get(), "labelHistoryTitle"),
             isAcuity(kind) ? QStringLiteral("Acuity Records") : QStringLiteral("Mars Records"));
    click(dlg.get(), QStringLiteral("buttonHistoryReturn"));
    QCOMPARE(currentPage(dlg.get())->objectName(), QStringLiteral("pageTest"));
    // Finishing at once saves a line for "Ann Lee" and shows the result page.
    click(dlg.get(), QStringLiteral("buttonTestFinish"));
    click(dlg.get(), QStringLiteral("buttonHistoryFromResult"));
    // The run just finished is listed.
    QCOMPARE(column(child<QTableWidget>(dlg.get(), "tableHistory"), 1), QStringList { "Ann Lee" });
    click(dlg.get(), QStringLiteral("buttonHistoryReturn"));
    // Back returns to the page the records were opened from: the test page the first time, the
    // result page the second.
    QVERIFY(onResultPage(dlg.get()));
}

// Supplies main, which creates the application object and runs every test slot. The .moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEyeTestDialogs)
#include "tst_eyetestdialogs.moc"
