/*
 * Drives AcuityEngine and MarsEngine through configurations written to a temporary config.json:
 * the errors a bad file gives, the defaults a missing or ill-typed setting falls back to, how
 * levels are filtered, sorted and sized, how eye_order is read, how requiredCorrect rounds, the
 * fixed-seed target blocks, and the up-and-down staircase that fills each eye's result. The
 * helpers splice a measurement object in front of a standard level list, load it, reset the engine
 * and answer whole blocks at a time, so each test reads as a sequence of passed and failed levels.
 */
#include "acuityengine.h"
#include "marsengine.h"

#include <QtTest>

namespace {

// Owns a temporary directory holding one config.json. Each write truncates the file, so one
// ConfigFile can feed several loads in turn, each seeing only the latest text.
class ConfigFile
{
public:
    QString write(const QByteArray &json)
    {
        QFile file(path());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(json);
        return path();
    }
    QString path() const { return dir.filePath(QStringLiteral("config.json")); }
    // The directory and the file in it are deleted along with the ConfigFile.
    QTemporaryDir dir;
};

// A JSON fragment, not an object: the helpers splice it after a "measurement" member. Eight levels
// from 0.1 to 1.0, where 0.4, the default start, is index 3.
const QByteArray standardAcuityLevels = R"("levels":[
    {"decimal":0.1,"wufen":4.0},{"decimal":0.2,"wufen":4.3},{"decimal":0.3,"wufen":4.5},
    {"decimal":0.4,"wufen":4.6},{"decimal":0.5,"wufen":4.7},{"decimal":0.6,"wufen":4.8},
    {"decimal":0.8,"wufen":4.9},{"decimal":1.0,"wufen":5.0}])";

// Loads {"measurement": <measurement>, levels} and resets. A failed load is only warned about, so
// a broken measurement shows up later as a wrong level or target.
AcuityEngine acuityEngine(const QByteArray &measurement = "{}")
{
    ConfigFile file;
    AcuityEngine engine;
    QString error;
    if (!engine.loadConfig(file.write("{\"measurement\":" + measurement + "," + standardAcuityLevels + "}"),
                           &error))
        qWarning() << error;
    // reset() sets the start level and draws the first target block, which every caller reads
    // straight away.
    engine.reset();
    return engine;
}

// Six levels from logCS 0.3 to 1.8; the default start, 0.3, is index 0.
const QByteArray standardMarsLevels = R"("levels":[
    {"contrast":0.5,"logcs":0.3},{"contrast":0.25,"logcs":0.6},{"contrast":0.125,"logcs":0.9},
    {"contrast":0.0625,"logcs":1.2},{"contrast":0.0316,"logcs":1.5},{"contrast":0.0158,"logcs":1.8}])";

MarsEngine marsEngine(const QByteArray &measurement = "{}")
{
    ConfigFile file;
    MarsEngine engine;
    QString error;
    if (!engine.loadConfig(file.write("{\"measurement\":" + measurement + "," + standardMarsLevels + "}"),
                           &error))
        qWarning() << error;
    engine.reset();
    return engine;
}

// Answers the whole block on show: right answers for the first `right` targets, CannotSee (or
// -1) for the rest. Returns the block's targets.
template<typename Engine> QList<int> answerBlock(Engine &engine, int right, int cannotSee)
{
    // Copied first, because answering the last target of a block replaces targets with the next
    // block.
    const QList<int> block = engine.targets;
    // Exactly one block is answered, however many of its targets remain.
    const int n = engine.optotypes_per_level;
    for (int i = 0; i < n; ++i)
        engine.answer(i < right ? engine.currentTarget() : cannotSee);
    return block;
}

QList<int> passAcuity(AcuityEngine &e)
{
    // 4 is the "can't see" answer for the E, which no target ever equals.
    return answerBlock(e, e.optotypes_per_level, 4);
}
QList<int> failAcuity(AcuityEngine &e)
{
    return answerBlock(e, 0, 4);
}

bool sameResult(const EyeResult &a, const EyeResult &b)
{
    // qFuzzyCompare fails whenever one side is zero, so both values are shifted by 1; results of
    // 0.0 then compare as 1.0.
    return a.eye == b.eye && qFuzzyCompare(1 + a.primary, 1 + b.primary)
        && qFuzzyCompare(1 + a.secondary, 1 + b.secondary) && a.below == b.below;
}

} // namespace

class TestStaircaseEngines : public QObject
{
    Q_OBJECT
private slots:
    void acuityLoadFailures_data();
    void acuityLoadFailures();
    void marsLoadFailures_data();
    void marsLoadFailures();
    void acuitySettings_data();
    void acuitySettings();
    void acuityLevelsAndSizes();
    void marsSettingsAndLevels();
    void eyeOrder_data();
    void eyeOrder();
    void requiredCorrectAnswers_data();
    void requiredCorrectAnswers();
    void targetBlocksRepeatWithTheFixedSeed();
    void allCorrectClimbsToTheTopLevel();
    void staircaseDownThenUp();
    void failingTheLowestLevelEndsBelow();
    void marsRunsTheSameStaircase();
    void eyeOrderChoosesTheResultSlots();
    void oddConfigurations();
    void marsDigitsFromTheConfiguredCharacters();
};

void TestStaircaseEngines::acuityLoadFailures_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    // The JSON messages carry the parser's error text. An array root parses without error yet is
    // refused, so its message reads "no error occurred".
    QTest::newRow("empty file") << QByteArray() << "bad JSON: illegal value";
    QTest::newRow("array root") << QByteArray("[]") << "bad JSON: no error occurred";
    QTest::newRow("cut short") << QByteArray("{\"levels\":[") << "bad JSON: unterminated array";
    // A pixel pitch of zero or below is refused by name.
    QTest::newRow("pitch 0") << QByteArray(R"({"measurement":{"pixel_pitch_mm":0},"levels":[{"decimal":1}]})")
                             << "pixel_pitch_mm must be > 0";
    QTest::newRow("pitch negative") << QByteArray(
        R"({"measurement":{"pixel_pitch_mm":-0.1},"levels":[{"decimal":1}]})")
                                    << "pixel_pitch_mm must be > 0";
    QTest::newRow("no levels") << QByteArray("{}") << "no usable levels after cap";
    // With max_acuity 0.5, 0.6 and 1.0 lie above the cap, and a zero decimal, a decimal given as
    // text and a level without one are dropped as well, leaving nothing.
    QTest::newRow("all above the cap") << QByteArray(
        R"({"measurement":{"max_acuity":0.5},"levels":[{"decimal":0.6},{"decimal":1.0},{"decimal":0},{"decimal":"0.2"},{}]})")
                                       << "no usable levels after cap";
    QTest::newRow("enormous block") << QByteArray(
        R"({"measurement":{"optotypes_per_level":2000000000},"levels":[{"decimal":1}]})")
                                    << "optotypes_per_level must be at most 100";
    // 101 is refused while 100 is accepted, as the "100 targets" row of acuitySettings_data shows.
    QTest::newRow("101 targets") << QByteArray(
        R"({"measurement":{"optotypes_per_level":101},"levels":[{"decimal":1}]})")
                                 << "optotypes_per_level must be at most 100";
    // A decimal of 1e-300, a pitch of 1e-308 or a distance of −1e12 mm each push the optotype past
    // the 10000-pixel limit, and the message names the decimal concerned.
    QTest::newRow("tiny decimal") << QByteArray(R"({"levels":[{"decimal":1},{"decimal":1e-300}]})")
                                  << "optotype for decimal 1e-300 larger than 10000 px";
    QTest::newRow("tiny pitch") << QByteArray(
        R"({"measurement":{"pixel_pitch_mm":1e-308},"levels":[{"decimal":1}]})")
                                << "optotype for decimal 1 larger than 10000 px";
    QTest::newRow("far distance") << QByteArray(
        R"({"measurement":{"distance_mm":-1e12},"levels":[{"decimal":1}]})")
                                  << "optotype for decimal 1 larger than 10000 px";
}

void TestStaircaseEngines::acuityLoadFailures()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    ConfigFile file;
    AcuityEngine engine;
    QString message;
    QVERIFY(!engine.loadConfig(file.write(json), &message));
    QCOMPARE(message, error);
    // The same bad file must also fail when no message pointer is given.
    QVERIFY(!engine.loadConfig(file.path(), nullptr));

    const QString missing = file.dir.filePath(QStringLiteral("none.json"));
    QVERIFY(!engine.loadConfig(missing, &message));
    // A missing file fails with "cannot open" followed by its path.
    QCOMPARE(message, QStringLiteral("cannot open ") + missing);
}

void TestStaircaseEngines::marsLoadFailures_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty file") << QByteArray() << "bad JSON: illegal value";
    QTest::newRow("array root") << QByteArray("[1]") << "bad JSON: no error occurred";
    // With both pixel pitch and optotype_acuity at zero, the pitch is the one reported, so it is
    // checked first.
    QTest::newRow("pitch 0") << QByteArray(
        R"({"measurement":{"pixel_pitch_mm":0,"optotype_acuity":0},"levels":[{"contrast":1}]})")
                             << "pixel_pitch_mm must be > 0";
    QTest::newRow("acuity 0") << QByteArray(
        R"({"measurement":{"optotype_acuity":0},"levels":[{"contrast":1}]})")
                              << "optotype_acuity must be > 0";
    // Contrast must be above 0 and at most 1: 0, 1.0000001, −1 and an entry that is not an object
    // are all dropped.
    QTest::newRow("no levels") << QByteArray(
        R"({"levels":[{"contrast":0},{"contrast":1.0000001},{"contrast":-1},[]]})")
                               << "no usable levels";
    QTest::newRow("enormous block") << QByteArray(
        R"({"measurement":{"optotypes_per_level":1000000},"levels":[{"contrast":1}]})")
                                    << "optotypes_per_level must be at most 100";
    QTest::newRow("tiny optotype acuity")
        << QByteArray(R"({"measurement":{"optotype_acuity":1e-300},"levels":[{"contrast":1}]})")
        << "digit size larger than 10000 px";
}

void TestStaircaseEngines::marsLoadFailures()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    ConfigFile file;
    MarsEngine engine;
    QString message;
    QVERIFY(!engine.loadConfig(file.write(json), &message));
    QCOMPARE(message, error);
    const QString missing = file.dir.filePath(QStringLiteral("none.json"));
    QVERIFY(!engine.loadConfig(missing, &message));
    QCOMPARE(message, QStringLiteral("cannot open ") + missing);
}

void TestStaircaseEngines::acuitySettings_data()
{
    QTest::addColumn<QByteArray>("measurement");
    QTest::addColumn<int>("perLevel");
    QTest::addColumn<double>("passRatio");
    QTest::addColumn<double>("startAcuity");
    // The defaults are 3 targets, ratio 0.6 and start 0.4; they also apply when measurement is not
    // an object.
    QTest::newRow("missing") << QByteArray("{}") << 3 << 0.6 << 0.4;
    QTest::newRow("not an object") << QByteArray("[5]") << 3 << 0.6 << 0.4;
    QTest::newRow("set") << QByteArray(R"({"optotypes_per_level":5,"pass_ratio":0.8,"start_acuity":0.5})")
                         << 5 << 0.8 << 0.5;
    // A fractional count, a count beyond int, a count or ratio given as text and a null start each
    // fall back to the default.
    QTest::newRow("fraction and text")
        << QByteArray(R"({"optotypes_per_level":2.5,"pass_ratio":"0.8","start_acuity":null})") << 3 << 0.6
        << 0.4;
    QTest::newRow("text count") << QByteArray(R"({"optotypes_per_level":"4"})") << 3 << 0.6 << 0.4;
    QTest::newRow("beyond int") << QByteArray(R"({"optotypes_per_level":1e10})") << 3 << 0.6 << 0.4;
    // Zero and negative values are kept as written; oddConfigurations shows what a count of 0
    // does.
    QTest::newRow("zero and negative stay")
        << QByteArray(R"({"optotypes_per_level":0,"pass_ratio":-2})") << 0 << -2.0 << 0.4;
    QTest::newRow("negative count") << QByteArray(R"({"optotypes_per_level":-7})") << -7 << 0.6 << 0.4;
    QTest::newRow("100 targets") << QByteArray(R"({"optotypes_per_level":100})") << 100 << 0.6 << 0.4;
}

void TestStaircaseEngines::acuitySettings()
{
    QFETCH(QByteArray, measurement);
    QFETCH(int, perLevel);
    QFETCH(double, passRatio);
    QFETCH(double, startAcuity);
    ConfigFile file;
    AcuityEngine engine;
    QString error;
    QVERIFY2(engine.loadConfig(
                 file.write("{\"measurement\":" + measurement + "," + standardAcuityLevels + "}"), &error),
             qPrintable(error));
    QCOMPARE(engine.optotypes_per_level, perLevel);
    QCOMPARE(engine.pass_ratio, passRatio);
    QCOMPARE(engine.start_acuity, startAcuity);
    // Distance, pitch and cap keep their defaults of 2000 mm, 0.15 mm and 1.5 in every row.
    QCOMPARE(engine.distance_mm, 2000.0);
    QCOMPARE(engine.pixel_pitch_mm, 0.15);
    QCOMPARE(engine.max_acuity, 1.5);
}

void TestStaircaseEngines::acuityLevelsAndSizes()
{
    ConfigFile file;
    AcuityEngine engine;
    QString error;
    // Descending input, one level exactly at the cap and one above it by less than 1e-9.
    QVERIFY(
        engine.loadConfig(file.write(R"({"levels":[{"decimal":1.5,"wufen":5.2},{"decimal":1.0,"wufen":5.0},
        {"decimal":0.5},{"decimal":0.4},{"decimal":0.25},{"decimal":0.2},{"decimal":0.1,"wufen":"x"},
        {"decimal":1.5000000001},{"decimal":1.6},{"decimal":-0.1},{"wufen":4.0},7]})"),
                          &error));
    // Levels come out in ascending order whatever the input order; 1.6, −0.1, the level without a
    // decimal and the bare 7 are dropped.
    const QList<double> decimals { 0.1, 0.2, 0.25, 0.4, 0.5, 1.0, 1.5, 1.5000000001 };
    // The heights follow the rule in the comment of marsSettingsAndLevels with 2000 mm and 0.15
    // mm: 2000 × 0.001454 / 0.4 / 0.15 = 48.47 → 48, and for 0.1 it gives 193.87 → 194.
    const QList<int> heights { 194, 97, 78, 48, 39, 19, 13, 13 };
    QCOMPARE(engine.levels.size(), decimals.size());
    for (int i = 0; i < decimals.size(); ++i) {
        QCOMPARE(engine.levels.at(i).decimal, decimals.at(i));
        QCOMPARE(engine.levels.at(i).heightPx, heights.at(i));
    }
    // A wufen that is not a number reads as 0.
    QCOMPARE(engine.levels.at(0).wufen, 0.0);
    QCOMPARE(engine.levels.at(5).wufen, 5.0);

    // Only levels, every setting at its default.
    AcuityEngine single;
    QVERIFY(single.loadConfig(file.write(R"({"levels":[{"decimal":1.0,"wufen":5.0}]})"), &error));
    QCOMPARE(single.levels.size(), 1);
    // 2000 × 0.001454 / 1.0 / 0.15 = 19.39, rounded to 19.
    QCOMPARE(single.levels.at(0).heightPx, 19);
    QCOMPARE(single.optotypes_per_level, 3);

    // Distance 0 draws nothing; equal decimals both stay.
    AcuityEngine flat;
    QVERIFY(flat.loadConfig(file.write(R"({"measurement":{"distance_mm":0,"max_acuity":0.5},
        "levels":[{"decimal":0.5,"wufen":1},{"decimal":0.5,"wufen":2},{"decimal":0.6}]})"),
                            &error));
    // 0.6 lies above the cap of 0.5; both equal decimals of 0.5 survive, and with distance 0 every
    // height is 0.
    QCOMPARE(flat.levels.size(), 2);
    QCOMPARE(flat.levels.at(0).heightPx, 0);
    QCOMPARE(flat.levels.at(1).heightPx, 0);
}

void TestStaircaseEngines::marsSettingsAndLevels()
{
    ConfigFile file;
    MarsEngine defaults;
    QString error;
    QVERIFY(
        defaults.loadConfig(file.write(R"({"measurement":{"digits":""},"levels":[{"contrast":1.0,"logcs":0},
        {"contrast":0.01,"logcs":2.0},{"contrast":0.1,"logcs":1.0},{"contrast":1.0000001,"logcs":3},{"contrast":0}]})"),
                            &error));
    // 2000 × 0.001454 / 0.16 / 0.15 = 121.17, rounded to 121.
    QCOMPARE(defaults.digitPx, 121);
    // An empty digits string falls back to the ten digits, and so does the number 7 below.
    QCOMPARE(defaults.digits, QStringLiteral("0123456789"));
    QCOMPARE(defaults.normal_min_logcs, 1.5);
    QCOMPARE(defaults.start_logcs, 0.3);
    QCOMPARE(defaults.optotype_acuity, 0.16);
    // Three levels remain, sorted from contrast 1.0 down to 0.01.
    QCOMPARE(defaults.levels.size(), 3);
    QCOMPARE(defaults.levels.at(0).contrast, 1.0);
    QCOMPARE(defaults.levels.at(1).logcs, 1.0);
    QCOMPARE(defaults.levels.at(2).contrast, 0.01);

    MarsEngine set;
    QVERIFY(set.loadConfig(file.write(R"({"measurement":{"digits":7,"distance_mm":1000,"optotype_acuity":0.5,
        "normal_min_logcs":1.65,"start_logcs":0.6,"pixel_pitch_mm":0.1},"levels":[{"contrast":0.5,"logcs":0.3}]})"),
                           &error));
    QCOMPARE(set.digits, QStringLiteral("0123456789"));
    QCOMPARE(set.digitPx, 29); // 1000 * 0.001454 / 0.5 / 0.1 = 29.08
    QCOMPARE(set.normal_min_logcs, 1.65);
    QCOMPARE(set.start_logcs, 0.6);

    MarsEngine flat;
    QVERIFY(flat.loadConfig(file.write(R"({"measurement":{"distance_mm":0},"levels":[{"contrast":0.5}]})"),
                            &error));
    // Distance 0 gives a digit of 0 pixels, and the load still succeeds.
    QCOMPARE(flat.digitPx, 0);
}

void TestStaircaseEngines::eyeOrder_data()
{
    QTest::addColumn<QByteArray>("order");
    QTest::addColumn<QList<int>>("eyes");
    // Eye 0 is right and 1 is left. Only the exact string "left" picks the left eye, so "Left" and
    // a number count as right. A list that is missing, empty or not an array gives right then
    // left, and repeats are kept.
    QTest::newRow("missing") << QByteArray() << QList<int> { 0, 1 };
    QTest::newRow("empty") << QByteArray(R"("eye_order":[])") << QList<int> { 0, 1 };
    QTest::newRow("not an array") << QByteArray(R"("eye_order":"left")") << QList<int> { 0, 1 };
    QTest::newRow("capital Left") << QByteArray(R"("eye_order":["Left"])") << QList<int> { 0 };
    QTest::newRow("left") << QByteArray(R"("eye_order":["left"])") << QList<int> { 1 };
    QTest::newRow("left twice") << QByteArray(R"("eye_order":["left","left"])") << QList<int> { 1, 1 };
    QTest::newRow("number first") << QByteArray(R"("eye_order":[1,"left"])") << QList<int> { 0, 1 };
    QTest::newRow("left right") << QByteArray(R"("eye_order":["left","right"])") << QList<int> { 1, 0 };
}

void TestStaircaseEngines::eyeOrder()
{
    QFETCH(QByteArray, order);
    QFETCH(QList<int>, eyes);
    ConfigFile file;
    AcuityEngine acuity;
    MarsEngine mars;
    // One file serves both engines: each level carries a decimal for AcuityEngine and a contrast
    // for MarsEngine.
    const QByteArray json = "{\"measurement\":{" + order + "},\"levels\":[{\"decimal\":1,\"contrast\":1}]}";
    QVERIFY(acuity.loadConfig(file.write(json), nullptr));
    QVERIFY(mars.loadConfig(file.path(), nullptr));
    QList<int> acuityEyes;
    QList<int> marsEyes;
    for (const Eye e : acuity.eye_order)
        acuityEyes << int(e);
    for (const Eye e : mars.eye_order)
        marsEyes << int(e);
    QCOMPARE(acuityEyes, eyes);
    QCOMPARE(marsEyes, eyes);
}

void TestStaircaseEngines::requiredCorrectAnswers_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("required");
    // 3 × 0.6 = 1.8 rounds up to 2. 25 × 0.28 evaluates in double to 7.000000000000001, yet 7 is
    // expected, not 8.
    QTest::newRow("3 at 0.6") << 3 << 0.6 << 2;
    QTest::newRow("25 at 0.28") << 25 << 0.28 << 7;
    QTest::newRow("5 at 0.6") << 5 << 0.6 << 3;
    // A count of zero or below requires none; ratios far out of range clamp to the int limits.
    QTest::newRow("none") << 0 << 0.6 << 0;
    QTest::newRow("negative count") << -3 << 0.6 << 0;
    QTest::newRow("ratio 0") << 3 << 0.0 << 0;
    QTest::newRow("ratio 1.5") << 3 << 1.5 << 5;
    QTest::newRow("absurd ratio") << 3 << 1e300 << INT_MAX;
    QTest::newRow("absurd negative ratio") << 3 << -1e300 << INT_MIN;
}

void TestStaircaseEngines::requiredCorrectAnswers()
{
    QFETCH(int, n);
    QFETCH(double, ratio);
    QFETCH(int, required);
    QCOMPARE(requiredCorrect(n, ratio), required);
}

void TestStaircaseEngines::targetBlocksRepeatWithTheFixedSeed()
{
    const QList<QList<int>> acuityBlocks { { 2, 3, 0 }, { 2, 3, 2 }, { 0, 0, 2 } }; // LRU, LRL, UUL
    // The blocks do not depend on the answers: pass, fail, pass ... and fail, fail ... give the same.
    AcuityEngine engine = acuityEngine();
    // The first target shown is the first of the block.
    QCOMPARE(engine.currentTarget(), 2);
    QCOMPARE(passAcuity(engine), acuityBlocks.at(0));
    QCOMPARE(failAcuity(engine), acuityBlocks.at(1));
    // After two blocks are answered, targets already holds the third.
    QCOMPARE(engine.targets, acuityBlocks.at(2));

    // reset() restarts the same sequence from the first block.
    engine.reset();
    QCOMPARE(failAcuity(engine), acuityBlocks.at(0));
    QCOMPARE(failAcuity(engine), acuityBlocks.at(1));
    QCOMPARE(engine.targets, acuityBlocks.at(2));

    // MarsEngine draws its own fixed sequence of digit blocks, equally independent of the answers.
    const QList<QList<int>> marsBlocks { { 0, 7, 4 }, { 2, 3, 0 }, { 8, 0, 2 } };
    MarsEngine mars = marsEngine();
    QCOMPARE(answerBlock(mars, 3, -1), marsBlocks.at(0));
    QCOMPARE(answerBlock(mars, 1, -1), marsBlocks.at(1));
    QCOMPARE(mars.targets, marsBlocks.at(2));
}

void TestStaircaseEngines::allCorrectClimbsToTheTopLevel()
{
    // Only the right eye is tested, so the run ends with its result.
    AcuityEngine engine = acuityEngine(R"({"eye_order":["right"]})");
    QCOMPARE(engine.levels.at(engine.levelIndex).decimal, 0.4);
    QList<double> shown;
    while (!engine.finished) {
        shown << engine.levels.at(engine.levelIndex).decimal;
        passAcuity(engine);
    }
    // Each pass climbs one level from the start at 0.4 to 1.0, the top of standardAcuityLevels;
    // passing the top ends the eye at 1.0, five-scale 5.0.
    QCOMPARE(shown, QList<double>({ 0.4, 0.5, 0.6, 0.8, 1.0 }));
    QVERIFY(sameResult(engine.eyeResult(0), { 0, 1.0, 5.0, false }));
    // The untested left eye keeps an empty result with below unset.
    QVERIFY(sameResult(engine.eyeResult(1), { 1, 0.0, 0.0, false }));
    // Once finished, currentTarget returns 0.
    QCOMPARE(engine.currentTarget(), 0);

    // Answers after the end change nothing.
    engine.answer(engine.currentTarget());
    QVERIFY(engine.finished);
    QVERIFY(sameResult(engine.eyeResult(0), { 0, 1.0, 5.0, false }));
}

void TestStaircaseEngines::staircaseDownThenUp()
{
    AcuityEngine engine = acuityEngine();
    // Start 0.4: fail, pass 0.3, pass 0.4, fail 0.5 -> right eye 0.4.
    failAcuity(engine);
    QCOMPARE(engine.levels.at(engine.levelIndex).decimal, 0.3);
    passAcuity(engine);
    QCOMPARE(engine.levels.at(engine.levelIndex).decimal, 0.4);
    // Two of three right passes, one of three fails.
    answerBlock(engine, 2, 4);
    QCOMPARE(engine.levels.at(engine.levelIndex).decimal, 0.5);
    answerBlock(engine, 1, 4);
    // Failing the level just above a passed one ends the eye at the passed level: 0.4, five-scale
    // 4.6.
    QVERIFY(sameResult(engine.rightResult, { 0, 0.4, 4.6, false }));
    // The left eye starts again at the start level with no passed level recorded.
    QCOMPARE(engine.currentEye, Eye::Left);
    QCOMPARE(engine.levels.at(engine.levelIndex).decimal, 0.4);
    QCOMPARE(engine.lastPassedLevel, -1);
    QVERIFY(!engine.finished);
}

void TestStaircaseEngines::failingTheLowestLevelEndsBelow()
{
    AcuityEngine engine = acuityEngine();
    for (const double level : { 0.4, 0.3, 0.2, 0.1 }) {
        QCOMPARE(engine.levels.at(engine.levelIndex).decimal, level);
        failAcuity(engine);
    }
    // Failing 0.1, the lowest level, ends the eye below the chart with both values 0.
    QVERIFY(sameResult(engine.rightResult, { 0, 0.0, 0.0, true }));
    QCOMPARE(engine.currentEye, Eye::Left);
    // CannotSee never matches: the left eye goes the same way.
    for (int i = 0; i < 4; ++i)
        failAcuity(engine);
    QVERIFY(engine.finished);
    QVERIFY(sameResult(engine.leftResult, { 1, 0.0, 0.0, true }));

    // A new run clears both results and draws the first block again.
    engine.reset();
    QVERIFY(!engine.finished);
    QVERIFY(sameResult(engine.rightResult, { 0, 0.0, 0.0, false }));
    QVERIFY(sameResult(engine.leftResult, { 1, 0.0, 0.0, false }));
    // The first block after reset is the same as the first block ever drawn.
    QCOMPARE(engine.targets, QList<int>({ 2, 3, 0 }));
}

void TestStaircaseEngines::marsRunsTheSameStaircase()
{
    MarsEngine engine = marsEngine(R"({"start_logcs":0.9})");
    QCOMPARE(engine.levels.at(engine.levelIndex).logcs, 0.9);
    answerBlock(engine, 0, -1); // fail 0.9 -> 0.6
    answerBlock(engine, 2, -1); // pass 0.6 -> 0.9
    answerBlock(engine, 3, -1); // pass 0.9 -> 1.2
    answerBlock(engine, 1, -1); // fail 1.2 -> right eye 0.9
    // Mars results carry the logCS first and the contrast second.
    QVERIFY(sameResult(engine.rightResult, { 0, 0.9, 0.125, false }));
    QCOMPARE(engine.levels.at(engine.levelIndex).logcs, 0.9);
    // Passing every block climbs the left eye from 0.9 to 1.8, the top level.
    while (!engine.finished)
        answerBlock(engine, 3, -1);
    QVERIFY(sameResult(engine.leftResult, { 1, 1.8, 0.0158, false }));
}

void TestStaircaseEngines::eyeOrderChoosesTheResultSlots()
{
    AcuityEngine leftFirst = acuityEngine(R"({"eye_order":["left","right"]})");
    QCOMPARE(leftFirst.currentEye, Eye::Left);
    // Left first: fail 0.4 to 0.3, pass 0.3 and fail 0.4, so the left eye ends at 0.3 (4.5) and
    // the right eye comes next.
    failAcuity(leftFirst);
    passAcuity(leftFirst);
    failAcuity(leftFirst);
    QVERIFY(sameResult(leftFirst.leftResult, { 1, 0.3, 4.5, false }));
    QVERIFY(sameResult(leftFirst.rightResult, { 0, 0.0, 0.0, false }));
    QCOMPARE(leftFirst.currentEye, Eye::Right);

    AcuityEngine twice = acuityEngine(R"({"eye_order":["left","left"]})");
    // Listing left twice runs the left eye twice, and leftResult holds the all-pass 1.0; the right
    // eye is never tested.
    while (!twice.finished)
        passAcuity(twice);
    QVERIFY(sameResult(twice.leftResult, { 1, 1.0, 5.0, false }));
    QVERIFY(sameResult(twice.rightResult, { 0, 0.0, 0.0, false }));
}

void TestStaircaseEngines::oddConfigurations()
{
    // With no targets, answers are ignored, nothing counts as shown and the run never ends; an
    // empty block's currentTarget is 0.
    AcuityEngine none = acuityEngine(R"({"optotypes_per_level":0})");
    QVERIFY(none.targets.isEmpty());
    none.answer(0);
    QCOMPARE(none.shownCount, 0);
    QVERIFY(!none.finished);
    QCOMPARE(none.currentTarget(), 0);

    // Ratio 0: every block passes, even with no right answer.
    AcuityEngine easy = acuityEngine(R"({"pass_ratio":0,"eye_order":["right"]})");
    while (!easy.finished)
        failAcuity(easy);
    QVERIFY(sameResult(easy.rightResult, { 0, 1.0, 5.0, false }));

    // Ratio 1.5: every block fails.
    AcuityEngine hard = acuityEngine(R"({"pass_ratio":1.5,"eye_order":["right"]})");
    while (!hard.finished)
        passAcuity(hard);
    QVERIFY(sameResult(hard.rightResult, { 0, 0.0, 0.0, true }));

    // A start that matches no level starts at the lowest one.
    AcuityEngine lost = acuityEngine(R"({"start_acuity":0.45})");
    QCOMPARE(lost.levelIndex, 0);
    // findLevel matches 0.4000001 to index 3, the 0.4 level, while 0.41 matches nothing and
    // returns −1.
    QCOMPARE(lost.findLevel(0.4000001), 3);
    QCOMPARE(lost.findLevel(0.41), -1);

    // 25 targets at 0.28: seven right answers pass.
    AcuityEngine long25 = acuityEngine(R"({"optotypes_per_level":25,"pass_ratio":0.28})");
    QCOMPARE(long25.targets.size(), 25);
    answerBlock(long25, 7, 4);
    // Seven right answers pass 0.4 and move to 0.5; six fail there and end the right eye, handing
    // over to the left.
    QCOMPARE(long25.levels.at(long25.levelIndex).decimal, 0.5);
    answerBlock(long25, 6, 4);
    QCOMPARE(long25.currentEye, Eye::Left);
}

void TestStaircaseEngines::marsDigitsFromTheConfiguredCharacters()
{
    MarsEngine odd = marsEngine(R"({"digits":"13579","optotypes_per_level":50})");
    // With "13579" every drawn target is one of those odd digits, checked over a 50-target block.
    for (const int digit : odd.targets)
        QVERIFY2(digit % 2 == 1, qPrintable(QString::number(digit)));
    MarsEngine letters = marsEngine(R"({"digits":"abc","optotypes_per_level":20})");
    // A digits string with no digit character yields target 0 every time.
    QCOMPARE(letters.targets, QVector<int>(20, 0).toList());
    // A right answer of 0 still counts for a letter target.
    answerBlock(letters, 20, -1);
    // From the start level at index 0, passing the block moves to index 1.
    QCOMPARE(letters.levelIndex, 1);
}

QTEST_GUILESS_MAIN(TestStaircaseEngines)
#include "tst_staircaseengines.moc"
