/*
 * Checks the configuration files and plate pictures that ship with the application. They must
 * exist under TESSAVIEW_DIR, and the copies beside the test binary must load into ColorVisionTest,
 * AcuityEngine and MarsEngine with the expected plates, levels, start levels and scoring. The
 * plate PNGs must match what generatePlate draws from shippedPlates(), and the generated figure
 * must stand out for normal vision but not for simulated protan and deutan vision, except on the
 * demonstration plate.
 */
#include "acuityengine.h"
#include "colorvisiontest.h"
#include "dichromacy.h"
#include "marsengine.h"
#include "plategenerator.h"

#include <QtTest>

namespace {

// Resolves a name against the test binary's own directory, so these tests read the copies of the
// configuration files placed beside it.
QString besideExecutable(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

// Share of pixels whose channels all lie within tolerance of the other picture's.
double matchingShare(const QImage &a, const QImage &b, int tolerance)
{
    // Pictures of different sizes share nothing; returning early also keeps the loops from reading
    // past the smaller one.
    if (a.size() != b.size())
        return 0.0;
    // In ARGB32 each scan line is an array of QRgb, one per column, and alpha can be compared too.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 same = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (qAbs(qRed(p[col]) - qRed(q[col])) <= tolerance
                && qAbs(qGreen(p[col]) - qGreen(q[col])) <= tolerance
                && qAbs(qBlue(p[col]) - qBlue(q[col])) <= tolerance
                && qAbs(qAlpha(p[col]) - qAlpha(q[col])) <= tolerance)
                ++same;
        }
    }
    // The share runs from 0 to 1: one differing pixel in a 100 × 100 picture gives 0.9999.
    return double(same) / (double(x.width()) * x.height());
}

} // namespace

class TestShippedConfigs : public QObject
{
    Q_OBJECT
private slots:
    void theApplicationFindsThemBesideItsExecutable();
    void colourVisionPlates();
    void rightAnswersStandInNoOnePlace();
    void acuityLevels();
    void marsLevels();
    void platesComeFromTheGenerator_data();
    void platesComeFromTheGenerator();
    void dichromatsLoseTheFigure_data();
    void dichromatsLoseTheFigure();
};

void TestShippedConfigs::theApplicationFindsThemBesideItsExecutable()
{
    const QDir app(QStringLiteral(TESSAVIEW_DIR));
    // TESSAVIEW_DIR comes from the build; the first and twelfth plates stand for the whole set.
    for (const char *name : { "cvt/cvt_config.json", "acuity/acuity_config.json", "mars/mars_config.json",
                              "cvt/plates/plate_01.png", "cvt/plates/plate_12.png" })
        QVERIFY2(QFileInfo(app.filePath(name)).isFile(), qPrintable(name));
}

void TestShippedConfigs::colourVisionPlates()
{
    ColorVisionTest test;
    QString error;
    QVERIFY2(test.loadConfig(besideExecutable(QStringLiteral("cvt/cvt_config.json")), &error, true),
             qPrintable(error));
    // Twelve plates; the loop walks them with next() and matches each to shippedPlates() by
    // position.
    QCOMPARE(test.itemCount(), 12);
    // The figure answers the catalogue translates.
    const QStringList figureAnswers { "Nothing",         "Can't tell",      "Circle",
                                      "Circle triangle", "Scissors circle", "Square",
                                      "Square Triangle", "Teapot",          "Triangle" };
    const QList<PlateSpec> specs = shippedPlates();
    for (int i = 0; i < test.itemCount(); ++i, test.next()) {
        const CvtItem &item = test.currentItem();
        QCOMPARE(item.id, i + 1);
        QCOMPARE(QFileInfo(item.imagePath).fileName(), specs.at(i).fileName);
        // At most four options per plate, each a number or one of the figure answers above.
        QVERIFY(item.options.size() <= 4);
        for (const QString &option : item.options) {
            bool isNumber = false;
            option.toInt(&isNumber);
            QVERIFY2(isNumber || figureAnswers.contains(option), qPrintable(option));
        }
        // The right answer is what the plate shows.
        QCOMPARE(item.correctAnswer.toLower(), specs.at(i).figure);
        QCOMPARE(item.type == QLatin1String("figure"), !specs.at(i).figure.at(0).isDigit());
    }
    // Reading only the demonstration plate is a deficiency; missing two of twelve is not, three is.
    test.reset();
    test.setAnswer(1, QStringLiteral("12"));
    for (int id = 2; id <= 12; ++id)
        test.setAnswer(id, QStringLiteral("Nothing"));
    QCOMPARE(test.verdict(), Deficiency);
    // Plates 1 and 2 answered "Nothing" and the rest answered right: 10 of 12 correct is still
    // normal.
    for (int i = 0; i < test.itemCount(); ++i) {
        QVERIFY(test.currentIndex() == i);
        test.setAnswer(test.currentItem().id,
                       i < 2 ? QStringLiteral("Nothing") : test.currentItem().correctAnswer);
        test.next();
    }
    QCOMPARE(test.correctCount(), 10);
    QCOMPARE(test.verdict(), Normal);
    // Changing plate 12's answer to "Circle" leaves 9 of 12, a deficiency.
    test.setAnswer(12, QStringLiteral("Circle"));
    QCOMPARE(test.verdict(), Deficiency);
}

// The dialog shows the options in the configuration's order: where the right answer stands must
// tell nothing, so that pressing the same button on every plate is no way through the test.
void TestShippedConfigs::rightAnswersStandInNoOnePlace()
{
    ColorVisionTest test;
    QString error;
    QVERIFY2(test.loadConfig(besideExecutable(QStringLiteral("cvt/cvt_config.json")), &error, true),
             qPrintable(error));
    const int plates = test.itemCount();
    // Positions are counted from 1; a right answer missing from the options lands on 0.
    QMap<int, int> rightAt; // position -> plates whose right answer stands there
    for (int i = 0; i < plates; ++i, test.next())
        ++rightAt[test.currentItem().options.indexOf(test.currentItem().correctAnswer) + 1];
    QString counts;
    for (auto it = rightAt.cbegin(); it != rightAt.cend(); ++it)
        counts += QStringLiteral(" %1:%2").arg(it.key()).arg(it.value());
    // No position may hold the right answer on more than half the plates: with 12 plates, at most
    // 6.
    for (auto it = rightAt.cbegin(); it != rightAt.cend(); ++it)
        QVERIFY2(it.value() * 2 <= plates, qPrintable(QStringLiteral("right answers by position:") + counts));

    // The same position pressed on every plate that has it is a deficiency, whichever position.
    for (int position = 0; position < 4; ++position) {
        test.reset();
        for (int i = 0; i < plates; ++i, test.next()) {
            const CvtItem &plate = test.currentItem();
            if (position < plate.options.size())
                test.setAnswer(plate.id, plate.options.at(position));
        }
        // The message reports how many of the answered plates were right.
        QVERIFY2(test.verdict() == Deficiency,
                 qPrintable(QStringLiteral("position %1: %2 of %3 right")
                                .arg(position + 1)
                                .arg(test.correctCount())
                                .arg(test.correctCount() + test.wrongCount())));
    }
}

void TestShippedConfigs::acuityLevels()
{
    AcuityEngine engine;
    QString error;
    QVERIFY2(engine.loadConfig(besideExecutable(QStringLiteral("acuity/acuity_config.json")), &error),
             qPrintable(error));
    QCOMPARE(engine.levels.size(), 13);
    QCOMPARE(engine.levels.first().decimal, 0.1);
    QCOMPARE(engine.levels.first().wufen, 4.0);
    QCOMPARE(engine.levels.first().heightPx, 194);
    QCOMPARE(engine.levels.last().decimal, 1.5);
    QCOMPARE(engine.levels.last().wufen, 5.2);
    QCOMPARE(engine.levels.last().heightPx, 13);
    for (const AcuityLevel &level : engine.levels)
        QVERIFY(qAbs(level.wufen - (5.0 + std::log10(level.decimal))) < 0.05);
    QCOMPARE(engine.optotypes_per_level, 5);
    engine.reset();
    // reset() puts the staircase at the start level, 0.4 in the shipped file.
    QCOMPARE(engine.levels.at(engine.levelIndex).decimal, 0.4);
}

void TestShippedConfigs::marsLevels()
{
    MarsEngine engine;
    QString error;
    QVERIFY2(engine.loadConfig(besideExecutable(QStringLiteral("mars/mars_config.json")), &error),
             qPrintable(error));
    QCOMPARE(engine.digitPx, 121);
    QCOMPARE(engine.levels.size(), 13);
    QCOMPARE(engine.levels.first().contrast, 1.0);
    QCOMPARE(engine.levels.last().logcs, 1.8);
    for (const MarsLevel &level : engine.levels)
        QVERIFY(qAbs(level.contrast - std::pow(10.0, -level.logcs)) < 1e-4);
    engine.reset();
    // The shipped file starts the staircase at logCS 0.6.
    QCOMPARE(engine.levels.at(engine.levelIndex).logcs, 0.6);
}

void TestShippedConfigs::platesComeFromTheGenerator_data()
{
    QTest::addColumn<int>("index");
    const QList<PlateSpec> specs = shippedPlates();
    // One row per shipped plate, named by its file name; dichromatsLoseTheFigure_data reuses these
    // rows.
    for (int i = 0; i < specs.size(); ++i)
        QTest::newRow(qPrintable(specs.at(i).fileName)) << i;
}

void TestShippedConfigs::platesComeFromTheGenerator()
{
    QFETCH(int, index);
    const PlateSpec spec = shippedPlates().at(index);
    const QImage shipped(besideExecutable(QStringLiteral("cvt/plates/") + spec.fileName));
    QVERIFY(!shipped.isNull());
    // Channels may differ by 2, and more than 99% of pixels must match, so any change to
    // generatePlate shows here until the shipped PNGs are drawn again.
    const double share = matchingShare(shipped, generatePlate(spec).image, 2);
    QVERIFY2(share > 0.99, qPrintable(QString::number(share)));
}

void TestShippedConfigs::dichromatsLoseTheFigure_data()
{
    platesComeFromTheGenerator_data();
}

void TestShippedConfigs::dichromatsLoseTheFigure()
{
    QFETCH(int, index);
    const PlateSpec spec = shippedPlates().at(index);
    const Plate plate = generatePlate(spec);
    // The figure is made of many dots, and stands out from the dots' own scatter many times over
    // for normal vision; for a simulated protanope and deuteranope it sinks into the scatter,
    // except on the demonstration plate.
    const int inFigure = int(
        std::count_if(plate.dots.cbegin(), plate.dots.cend(), [](const PlateDot &d) { return d.inFigure; }));
    // At least 60 dots must form the figure.
    QVERIFY2(inFigure >= 60, qPrintable(QString::number(inFigure)));
    const double normal = figureSeparation(plate.dots, Dichromacy::None);
    const double protan = figureSeparation(plate.dots, Dichromacy::Protan);
    const double deutan = figureSeparation(plate.dots, Dichromacy::Deutan);
    const QString figures
        = QStringLiteral("normal %1 protan %2 deutan %3").arg(normal).arg(protan).arg(deutan);
    // Normal vision must separate the figure by more than 8. A simulated dichromat must separate
    // it by less than 1, except on the demonstration plate, which must stay above 8 for both.
    QVERIFY2(normal > 8.0, qPrintable(figures));
    if (spec.demonstration) {
        QVERIFY2(protan > 8.0 && deutan > 8.0, qPrintable(figures));
    } else {
        QVERIFY2(protan < 1.0 && deutan < 1.0, qPrintable(figures));
    }
}

QTEST_GUILESS_MAIN(TestShippedConfigs)
#include "tst_shippedconfigs.moc"
