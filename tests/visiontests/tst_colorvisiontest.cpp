/*
 * Exercises the color vision plate test by writing JSON configurations and empty plate images into
 * a temporary directory and loading them through ColorVisionTest. The helpers build plate and
 * configuration JSON as raw text, so malformed elements can be injected beside valid ones, and
 * each slot then checks the loaded items, log lines, answers, verdicts and navigation. Log output
 * is gathered with LogCapture so that skipped elements can be matched by their exact message.
 */
#include "colorvisiontest.h"
#include "logcapture.h"

#include <QtTest>

namespace {

// A configuration directory with the plate images "p1.png" ... "p9.png" under "plates/".
class ConfigDir
{
public:
    // Creates zero-length files "plates/p1.png" to "plates/p9.png"; the loads below that check
    // images accept them, so the loader only needs the files to exist.
    ConfigDir()
    {
        QDir(dir.path()).mkpath(QStringLiteral("plates"));
        for (int i = 1; i <= 9; ++i) {
            QFile image(dir.filePath(QStringLiteral("plates/p%1.png").arg(i)));
            image.open(QIODevice::WriteOnly);
        }
    }
    // Overwrites the same "cvt_config.json" each time and returns its path, so one test can reload
    // several configurations from one directory.
    QString write(const QByteArray &json)
    {
        const QString path = dir.filePath(QStringLiteral("cvt_config.json"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(json);
        return path;
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

// A plate element; options given as JSON text so that odd arrays can be written.
QByteArray plate(int id, const QByteArray &options = R"(["3","8"])", const QByteArray &correct = "3",
                 const QByteArray &image = "p1.png", const QByteArray &type = "number")
{
    // Builds a results object with one entry per string option, mapping it to "seen " plus the
    // option, e.g. ["3","8"] gives {"3":"seen 3","8":"seen 8"}; non-string options get no entry
    // and an empty array gives {}.
    QByteArray results = "{";
    const QJsonArray list = QJsonDocument::fromJson(options).array();
    for (const QJsonValue v : list) {
        if (v.isString())
            results += "\"" + v.toString().toUtf8() + "\":\"seen " + v.toString().toUtf8() + "\",";
    }
    // Drops the trailing comma left after the last entry so the object stays valid JSON.
    if (results.endsWith(','))
        results.chop(1);
    results += "}";
    return "{\"id\":" + QByteArray::number(id) + ",\"type\":\"" + type
        + "\",\"question\":\"q\",\"options\":" + options + ",\"correct_answer\":\"" + correct
        + "\",\"results\":" + results + ",\"image\":\"" + image + "\"}";
}

// Joins the plate elements with commas and points both the "number" and "figure" image bases at
// "plates"; extra is pasted before "test_items", so it must end with a comma.
QByteArray config(const QList<QByteArray> &plates, const QByteArray &extra = QByteArray())
{
    QByteArray items;
    for (const QByteArray &p : plates)
        items += (items.isEmpty() ? "" : ",") + p;
    return "{\"image_base_path\":{\"number\":\"plates\",\"figure\":\"plates\"}," + extra + "\"test_items\":["
        + items + "]}";
}

// A loaded test with ten plates 1..10 whose correct answer is "3".
ColorVisionTest tenPlates(ConfigDir &dir)
{
    // Correct answer "3" and wrong answer "8" are the plate defaults, which the verdict and answer
    // tests rely on.
    QList<QByteArray> plates;
    for (int id = 1; id <= 10; ++id)
        plates << plate(id);
    ColorVisionTest test;
    QString error;
    // A failed load is only logged here, so callers see a test with no items instead of a stopped
    // test.
    if (!test.loadConfig(dir.write(config(plates)), &error, true))
        qWarning() << error;
    return test;
}

} // namespace

class TestColorVisionTest : public QObject
{
    Q_OBJECT
private slots:
    void loadsPlatesInOrderWithResolvedImages();
    void failures_data();
    void failures();
    void skippedPlates_data();
    void skippedPlates();
    void thresholdIsTakenOnlyFromANumber();
    void duplicateIdKeepsTheFirst();
    void imagePathsAndUncheckedImages();
    void verdict_data();
    void verdict();
    void answersAndWrongPlates();
    void navigationStopsAtTheEnds();
};

void TestColorVisionTest::loadsPlatesInOrderWithResolvedImages()
{
    ConfigDir dir;
    ColorVisionTest test;
    QString error;
    // Plate 5 comes first in the file and must stay first, showing the file order is kept rather
    // than ids sorted.
    QVERIFY(test.loadConfig(
        dir.write(config({ plate(5, R"(["Circle","Nothing"])", "Circle", "p2.png", "figure"), plate(2) })),
        &error, true));
    QCOMPARE(test.itemCount(), 2);
    const CvtItem &first = test.currentItem();
    QCOMPARE(first.id, 5);
    QCOMPARE(first.type, QStringLiteral("figure"));
    QCOMPARE(first.question, QStringLiteral("q"));
    QCOMPARE(first.options, QStringList({ "Circle", "Nothing" }));
    QCOMPARE(first.correctAnswer, QStringLiteral("Circle"));
    QCOMPARE(first.imagePath, dir.path(QStringLiteral("plates/p2.png")));
    QCOMPARE(test.resultText(5, QStringLiteral("Nothing")), QStringLiteral("seen Nothing"));
    // An option with no result text and an unknown plate id both give an empty string.
    QCOMPARE(test.resultText(5, QStringLiteral("Square")), QString());
    QCOMPARE(test.resultText(99, QStringLiteral("Circle")), QString());
    test.next();
    QCOMPARE(test.currentItem().id, 2);
}

void TestColorVisionTest::failures_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty file") << QByteArray() << "config JSON parse failed";
    QTest::newRow("not JSON") << QByteArray("{\"test_items\": [") << "config JSON parse failed";
    QTest::newRow("array root") << QByteArray("[]") << "config JSON parse failed";
    QTest::newRow("no items") << QByteArray("{}") << "no valid test items";
    QTest::newRow("items not an array") << QByteArray("{\"test_items\": {}}") << "no valid test items";
    QTest::newRow("answer differs in case")
        << config({ plate(1, R"(["Circle","Square"])", "circle") }) << "no valid test items";
    QTest::newRow("every image missing")
        << config({ plate(1, R"(["3"])", "3", "gone.png") }) << "no valid test items";
}

void TestColorVisionTest::failures()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    ConfigDir dir;
    ColorVisionTest test = tenPlates(dir);
    // A valid test with an answer is loaded first so the failed load can be seen to clear the
    // items, the current item (id -1) and the answers (NotAnswered).
    test.setAnswer(1, QStringLiteral("3"));
    QString message;
    QVERIFY(!test.loadConfig(dir.write(json), &message, true));
    QCOMPARE(message, error);
    QCOMPARE(test.itemCount(), 0);
    QCOMPARE(test.currentItem().id, -1);
    QCOMPARE(test.verdict(), NotAnswered);
    // A null error pointer must also be accepted on failure.
    QVERIFY(!test.loadConfig(dir.write(json), nullptr, true));

    const QString missing = dir.path(QStringLiteral("none.json"));
    QVERIFY(!test.loadConfig(missing, &message, true));
    QCOMPARE(message, QStringLiteral("cannot open config: ") + missing);
}

void TestColorVisionTest::skippedPlates_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QString>("log");
    // A non-object element is skipped without any "cvt:" log line, so the empty log column selects
    // the negative check.
    QTest::newRow("not an object") << QByteArray("7") << QString();
    // An id given as text counts as missing; structural skips name the array index (1, between
    // plates 1 and 2), later skips name the plate id.
    QTest::newRow("id is text") << QByteArray(
        R"({"id":"4","options":["3"],"correct_answer":"3","results":{"3":"x"}})")
                                << "cvt: skip item (missing id/options/results) at index 1";
    QTest::newRow("no options") << QByteArray(R"({"id":4,"correct_answer":"3","results":{"3":"x"}})")
                                << "cvt: skip item (missing id/options/results) at index 1";
    QTest::newRow("results not an object")
        << QByteArray(R"({"id":4,"options":["3"],"correct_answer":"3","results":["x"]})")
        << "cvt: skip item (missing id/options/results) at index 1";
    QTest::newRow("answer in another case")
        << plate(4, R"(["Circle"])", "circle") << "cvt: skip item 4 correct_answer not in options";
    QTest::newRow("empty options") << QByteArray(R"({"id":4,"options":[],"correct_answer":"","results":{}})")
                                   << "cvt: skip item 4 correct_answer not in options";
    // The result for "5" is a number, not text, so the whole plate is skipped.
    QTest::newRow("result text missing") << QByteArray(
        R"({"id":4,"options":["3","5"],"correct_answer":"3","results":{"3":"x","5":5},"image":"p1.png"})")
                                         << "cvt: skip item 4 results missing option text";
}

void TestColorVisionTest::skippedPlates()
{
    QFETCH(QByteArray, element);
    QFETCH(QString, log);
    ConfigDir dir;
    LogCapture capture;
    ColorVisionTest test;
    QString error;
    // The bad element sits between two valid plates to show that only it is dropped and loading
    // goes on.
    QVERIFY(test.loadConfig(dir.write(config({ plate(1), element, plate(2) })), &error, true));
    QCOMPARE(test.itemCount(), 2);
    QCOMPARE(test.currentItem().id, 1);
    if (!log.isEmpty())
        QVERIFY2(capture.contains(log), qPrintable(capture.texts().join('\n')));
    else
        QVERIFY(!capture.contains(QStringLiteral("cvt:")));
}

void TestColorVisionTest::thresholdIsTakenOnlyFromANumber()
{
    ConfigDir dir;
    const QList<QByteArray> plates { plate(1), plate(2) };
    // Plate 1 is answered right and plate 2 wrong, a ratio of 0.5: the numeric 0.5 threshold
    // passes it, while the text "0.5" and a non-object judgment fall back to a threshold that 1 of
    // 2 fails; -1 passes it.
    for (const auto &[judgment, verdict] :
         { std::pair<QByteArray, CvtVerdict> { R"("judgment":{"normal_min_correct_ratio":"0.5"},)",
                                               Deficiency },
           { R"("judgment":{"normal_min_correct_ratio":0.5},)", Normal },
           { R"("judgment":7,)", Deficiency },
           { R"("judgment":{"normal_min_correct_ratio":-1},)", Normal } }) {
        ColorVisionTest test;
        QVERIFY(test.loadConfig(dir.write(config(plates, judgment)), nullptr, true));
        test.setAnswer(1, QStringLiteral("3"));
        test.setAnswer(2, QStringLiteral("8"));
        QCOMPARE(test.verdict(), verdict);
    }
}

void TestColorVisionTest::duplicateIdKeepsTheFirst()
{
    ConfigDir dir;
    LogCapture capture;
    ColorVisionTest test;
    QVERIFY(test.loadConfig(
        dir.write(config({ plate(7, R"(["3"])", "3", "p1.png"), plate(7, R"(["5"])", "5", "p2.png") })),
        nullptr, true));
    QCOMPARE(test.itemCount(), 1);
    QVERIFY(capture.contains(QStringLiteral("cvt: skip duplicate id 7")));
    // An unanswered id still yields an entry; its number is the 1-based position and its image
    // comes from the first plate with id 7.
    const QList<WrongPlateEntry> entries = test.wrongEntriesForIds({ 7 });
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).number, 1);
    QCOMPARE(entries.at(0).imagePath, dir.path(QStringLiteral("plates/p1.png")));
}

void TestColorVisionTest::imagePathsAndUncheckedImages()
{
    ConfigDir dir;
    LogCapture capture;
    ColorVisionTest test;
    // No base for the type: the name is relative to the configuration directory; an absolute name
    // stays as it is; a missing image is dropped only when images are checked.
    const QByteArray absolute = dir.path(QStringLiteral("plates/p3.png")).toUtf8();
    // This configuration has no "image_base_path", so each name is resolved against the
    // configuration directory.
    const QByteArray json = "{\"test_items\":[" + plate(1, R"(["3"])", "3", "plates/p1.png") + ","
        + plate(2, R"(["3"])", "3", absolute) + "," + plate(3, R"(["3"])", "3", "none.png") + "]}";
    QVERIFY(test.loadConfig(dir.write(json), nullptr, true));
    QCOMPARE(test.itemCount(), 2);
    QCOMPARE(test.currentItem().imagePath, dir.path(QStringLiteral("plates/p1.png")));
    test.next();
    QCOMPARE(test.currentItem().imagePath, QString::fromUtf8(absolute));
    QVERIFY(capture.contains(
        QStringLiteral("cvt: skip item 3 image missing: \"%1\"").arg(dir.path(QStringLiteral("none.png")))));

    // With image checking off, the plate whose image is missing is kept, giving three items.
    QVERIFY(test.loadConfig(dir.write(json), nullptr, false));
    QCOMPARE(test.itemCount(), 3);
    // Mixed option types keep only the texts.
    QVERIFY(test.loadConfig(dir.write(config({ plate(1, R"(["3", 8, "5"])", "5") })), nullptr, true));
    QCOMPARE(test.currentItem().options, QStringList({ "3", "5" }));
}

void TestColorVisionTest::verdict_data()
{
    QTest::addColumn<int>("correct");
    QTest::addColumn<int>("wrong");
    QTest::addColumn<int>("verdict");
    // By these rows a ratio of 0.8 passes and 0.7 fails with no judgment given; the ratio is taken
    // over answered plates only, so 1 of 1 passes.
    QTest::newRow("8 of 10") << 8 << 2 << int(Normal);
    QTest::newRow("7 of 10") << 7 << 3 << int(Deficiency);
    QTest::newRow("1 of 1, rest unanswered") << 1 << 0 << int(Normal);
    QTest::newRow("0 of 1") << 0 << 1 << int(Deficiency);
    QTest::newRow("nothing answered") << 0 << 0 << int(NotAnswered);
}

void TestColorVisionTest::verdict()
{
    QFETCH(int, correct);
    QFETCH(int, wrong);
    QFETCH(int, verdict);
    ConfigDir dir;
    ColorVisionTest test = tenPlates(dir);
    // Plates 1 to correct get the right answer "3" and the next wrong plates get "8", e.g. 7 and 3
    // answer plates 1 to 7 right and 8 to 10 wrong.
    for (int i = 0; i < correct + wrong; ++i)
        test.setAnswer(i + 1, i < correct ? QStringLiteral("3") : QStringLiteral("8"));
    QCOMPARE(test.correctCount(), correct);
    QCOMPARE(test.wrongCount(), wrong);
    QCOMPARE(int(test.verdict()), verdict);
}

void TestColorVisionTest::answersAndWrongPlates()
{
    ConfigDir dir;
    ColorVisionTest test = tenPlates(dir);
    test.setAnswer(6, QStringLiteral("3"));
    // A second answer replaces the first, so plate 6 ends wrong.
    test.setAnswer(6, QStringLiteral("8"));
    // An answer that is not among the options counts as wrong.
    test.setAnswer(2, QStringLiteral("anything"));
    test.setAnswer(4, QStringLiteral("3"));
    // An answer for an unknown id is dropped and not counted.
    test.setAnswer(42, QStringLiteral("3"));
    QCOMPARE(test.answerFor(6), QStringLiteral("8"));
    QCOMPARE(test.answerFor(42), QString());
    QCOMPARE(test.wrongCount(), 2);
    QCOMPARE(test.correctCount(), 1);
    QVERIFY(!test.isCorrect(42, QStringLiteral("3")));
    QCOMPARE(test.wrongItemIds(), QList<int>({ 2, 6 }));
    // Numbers equal ids here only because the ten plates have ids 1 to 10 in order.
    QCOMPARE(test.wrongItemNumbers(), QList<int>({ 2, 6 }));
    const QList<WrongPlateEntry> entries = test.wrongEntries();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(1).number, 6);
    QCOMPARE(entries.at(1).id, 6);
    // The unknown id 77 is dropped while the repeated 9 gives two entries, even though plate 9 was
    // never answered.
    QCOMPARE(test.wrongEntriesForIds({ 9, 77, 9 }).size(), 2);

    test.next();
    // Reset returns to the first plate and clears the answers but keeps the loaded plates.
    test.reset();
    QCOMPARE(test.currentIndex(), 0);
    QCOMPARE(test.answerFor(6), QString());
    QCOMPARE(test.itemCount(), 10);
}

void TestColorVisionTest::navigationStopsAtTheEnds()
{
    ConfigDir dir;
    ColorVisionTest test = tenPlates(dir);
    // Going back from the first plate and forward twelve times over ten plates both stop at the
    // ends, without wrapping.
    test.prev();
    QCOMPARE(test.currentIndex(), 0);
    for (int i = 0; i < 12; ++i)
        test.next();
    QCOMPARE(test.currentIndex(), 9);
    QCOMPARE(test.currentItem().id, 10);
}

// Runs the slots without a GUI application, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestColorVisionTest)
#include "tst_colorvisiontest.moc"
