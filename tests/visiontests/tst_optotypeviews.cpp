// The tumbling E and the Mars digit as drawn, the grey level of a contrast, and the texts of the
// acuity and Mars dialogs in each built-in catalogue.
#include "acuitydlg.h"
#include "contrasttogray.h"
#include "digitview.h"
#include "eview.h"
#include "eyetesthistory.h"
#include "logcapture.h"
#include "marsdlg.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTranslator>
#include <QtTest>

namespace {

// Renders the widget offscreen through grab() and converts the result to RGB32, so every helper
// below compares pixels with opaque qRgb values in one known format, whatever format the grab
// produced.
QImage drawn(QWidget *view)
{
    return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Exact match only: a pixel of any grey short of 0, such as an anti-aliased edge, counts as not
// black.
bool isBlack(const QImage &image, int x, int y)
{
    return image.pixel(x, y) == qRgb(0, 0, 0);
}

// Stops at the first pixel that is not pure white; an image with no pixels passes.
bool allWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// The smallest rectangle holding every pixel that is not white.
QRect inkBox(const QImage &image)
{
    // A default QRect is null, and uniting a null rectangle with another yields the other, so the
    // first inked pixel sets the box and an all-white image returns a null rectangle.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Starts from 255, so an all-white or empty image reports 255; for a pixel with equal channels
// qGray returns that channel's value.
int darkest(const QImage &image)
{
    int least = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            least = std::min(least, qGray(image.pixel(x, y)));
    return least;
}

} // namespace

// QtTest runs the private slots in declaration order, and each slot named X_data fills a table
// whose rows the slot X then runs one at a time.
class TestOptotypeViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newViewsShowWhite();
    void eOpensToEachSide_data();
    void eOpensToEachSide();
    void eSizeAndClipping_data();
    void eSizeAndClipping();
    void digitGrey_data();
    void digitGrey();
    void contrastToGray_data();
    void contrastToGray();
    void acuityTexts();
    void marsTexts();
    void checkPixmapDropsNearBlack();
    void textsInEachLanguage_data();
    void textsInEachLanguage();
};

// Expects both views to start blank with size 0, direction 3 and digit −1, and to stay blank when
// a later call gives no digit, a zero size or the direction value 4.
void TestOptotypeViews::newViewsShowWhite()
{
    EView e(nullptr);
    e.resize(120, 90);
    QCOMPARE(e.sizePx, 0);
    QCOMPARE(e.direction, 3);
    QVERIFY(allWhite(drawn(&e)));

    DigitView d(nullptr);
    d.resize(120, 90);
    QCOMPARE(d.digit, -1);
    QVERIFY(allWhite(drawn(&d)));

    // A digit of −1 draws nothing even at size 60 and full contrast.
    d.setDigit(-1, 60, 1.0);
    QVERIFY(allWhite(drawn(&d)));
    d.setDigit(4, 0, 1.0);
    QVERIFY(allWhite(drawn(&d)));
    e.setOptotype(50, 4); // "can't see" is never a target
    QVERIFY(allWhite(drawn(&e)));
    // Size 0 draws nothing even with a valid direction.
    e.setOptotype(0, 0);
    QVERIFY(allWhite(drawn(&e)));
}

// A 50-pixel E in a 100 x 100 view spans 25..75 with 10-pixel strokes. Points are given as they
// lie for an E open to the right (stem at the left); the rotation moves them with the E.
void TestOptotypeViews::eOpensToEachSide_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("quarterTurns"); // clockwise, from open-to-the-right
    // Turning an E that opens right clockwise once makes it open down, twice left and three times
    // up, so code 1 pairs with one turn, 2 with two and 0 with three.
    QTest::newRow("up") << 0 << 3;
    QTest::newRow("down") << 1 << 1;
    QTest::newRow("left") << 2 << 2;
    QTest::newRow("right") << 3 << 0;
    // A direction code outside 0..3 is expected to draw the same E as code 3.
    QTest::newRow("unknown value draws right") << 9 << 0;
}

void TestOptotypeViews::eOpensToEachSide()
{
    QFETCH(int, direction);
    QFETCH(int, quarterTurns);
    EView e(nullptr);
    e.resize(100, 100);
    e.setOptotype(50, direction);
    const QImage image = drawn(&e);

    // Pixels run 0..99, so (x, y) → (99 − y, x) turns about the centre (49.5, 49.5): the stem
    // point (30, 50) becomes (49, 30), at the top, as it is for an E that opens down.
    const auto turned = [quarterTurns](QPoint p) {
        for (int i = 0; i < quarterTurns; ++i)
            p = QPoint(99 - p.y(), p.x()); // a quarter turn clockwise about the centre
        return p;
    };
    // Ink points lie on the stem, on each of the three bars and at two outer corners; paper points
    // lie in the two gaps between bars, at the open ends of those gaps and outside the E on three
    // sides.
    const QList<QPoint> ink { { 30, 50 }, { 30, 40 }, { 60, 30 }, { 70, 50 },
                              { 60, 70 }, { 74, 74 }, { 25, 25 } };
    const QList<QPoint> paper { { 50, 40 }, { 50, 60 }, { 72, 40 }, { 72, 60 },
                                { 20, 50 }, { 80, 50 }, { 50, 20 } };
    for (const QPoint &p : ink)
        QVERIFY2(isBlack(image, turned(p).x(), turned(p).y()),
                 qPrintable(QStringLiteral("ink at %1,%2").arg(p.x()).arg(p.y())));
    for (const QPoint &p : paper)
        QVERIFY2(!isBlack(image, turned(p).x(), turned(p).y()),
                 qPrintable(QStringLiteral("paper at %1,%2").arg(p.x()).arg(p.y())));
    // The box must be exactly 25..74 on both axes in every rotation. That keeps the E in the
    // centre, with no stray or grey pixels outside it.
    QCOMPARE(inkBox(image), QRect(25, 25, 50, 50));
}

void TestOptotypeViews::eSizeAndClipping_data()
{
    // The boxes are centred in the 580 × 380 view: (580 − 194) / 2 = 193 and (380 − 194) / 2 = 93;
    // for 19 pixels the centre falls on (580 − 19) / 2 = 280.5, and the expected 281 lies within
    // the one-pixel tolerance.
    QTest::addColumn<int>("size");
    QTest::addColumn<QRect>("box");
    // Decimal 1.0 at 2 m on the 0.15 mm panel: 19 pixels, strokes of 3.8.
    QTest::newRow("19 px") << 19 << QRect(281, 181, 19, 19);
    // Decimal 0.1: 194 pixels, inside the 580 x 380 area.
    QTest::newRow("194 px") << 194 << QRect(193, 93, 194, 194);
    // The top of a 500-pixel E would lie at (380 − 500) / 2 = −60, so only rows 0..379 show while
    // columns 40..539 fit; the expected box is the visible part.
    QTest::newRow("larger than the view") << 500 << QRect(40, 0, 500, 380);
}

void TestOptotypeViews::eSizeAndClipping()
{
    QFETCH(int, size);
    QFETCH(QRect, box);
    EView e(nullptr);
    e.resize(580, 380);
    // Direction 3, so the E opens right, as in the last row of eOpensToEachSide_data.
    e.setOptotype(size, 3);
    const QImage image = drawn(&e);
    // Each edge may differ from the expected box by at most one pixel; right() and bottom() are
    // inclusive in QRect.
    QRect ink = inkBox(image);
    // Fractional strokes may leave the last pixel row or column white.
    QVERIFY2(
        qAbs(ink.left() - box.left()) <= 1 && qAbs(ink.top() - box.top()) <= 1
            && qAbs(ink.right() - box.right()) <= 1 && qAbs(ink.bottom() - box.bottom()) <= 1,
        qPrintable(
            QStringLiteral("ink %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
}

// The grey levels for contrasts 0.5 and 0.9 match those in contrastToGray_data, so the darkest
// pixel of the digit is expected to equal the grey for its contrast.
void TestOptotypeViews::digitGrey_data()
{
    QTest::addColumn<int>("digit");
    QTest::addColumn<double>("contrast");
    QTest::addColumn<int>("grey");
    QTest::newRow("0 at full contrast") << 0 << 1.0 << 0;
    QTest::newRow("8 at 0.5") << 8 << 0.5 << 188;
    QTest::newRow("3 at 0.9") << 3 << 0.9 << 89;
    QTest::newRow("7 at 0.0316 (logCS 1.5)") << 7 << 0.0316 << 251;
    QTest::newRow("5 at 0 is white") << 5 << 0.0 << 255;
}

void TestOptotypeViews::digitGrey()
{
    QFETCH(int, digit);
    QFETCH(double, contrast);
    QFETCH(int, grey);
    DigitView d(nullptr);
    d.resize(580, 380);
    d.setDigit(digit, 121, contrast);
    const QImage image = drawn(&d);
    // The darkest pixel must equal the grey exactly, so no part of the digit may be drawn darker
    // than its contrast allows.
    QCOMPARE(darkest(image), grey);
    // At grey 255 the digit cannot be seen and inkBox would be null, so the size and position
    // checks are skipped.
    if (grey < 255) {
        // A bold digit of 121 pixels, in the middle of the view.
        const QRect ink = inkBox(image);
        // The ink may be shorter than the 121 pixels passed, down to just over half of that, but
        // never taller.
        QVERIFY(ink.height() > 60 && ink.height() <= 121);
        // 290 and 190 are the centre of the 580 × 380 view; the vertical tolerance is twice the
        // horizontal one.
        QVERIFY(qAbs(ink.center().x() - 290) <= 6);
        QVERIFY(qAbs(ink.center().y() - 190) <= 12);
    }
}

// Contrast outside 0..1 is expected to clamp: −0.2 gives white, 255, and 1.5 gives black, 0, the
// same as 0 and 1.
void TestOptotypeViews::contrastToGray_data()
{
    QTest::addColumn<double>("contrast");
    QTest::addColumn<int>("grey");
    QTest::newRow("0") << 0.0 << 255;
    QTest::newRow("1") << 1.0 << 0;
    QTest::newRow("0.5") << 0.5 << 188;
    QTest::newRow("0.9") << 0.9 << 89;
    QTest::newRow("0.05") << 0.05 << 249;
    QTest::newRow("below 0") << -0.2 << 255;
    QTest::newRow("above 1") << 1.5 << 0;
    QTest::newRow("linear branch") << 0.9969 << 10;
}

void TestOptotypeViews::contrastToGray()
{
    QFETCH(double, contrast);
    QFETCH(int, grey);
    // The function is reached through the global scope because the slot of the same name hides it
    // inside the class.
    QCOMPARE(::contrastToGray(contrast), grey);
}

void TestOptotypeViews::acuityTexts()
{
    LogCapture log; // no configuration beside this test: the dialog would close itself
    AcuityDlg dlg(QStringLiteral("A"), QStringLiteral("Male"), QStringLiteral("2016-01-01"));
    // Any eye index other than 0, such as 1 or 7 here, is named the left eye.
    QCOMPARE(dlg.eyeName(0), QStringLiteral("Right Eye"));
    QCOMPARE(dlg.eyeName(1), QStringLiteral("Left Eye"));
    QCOMPARE(dlg.eyeName(7), QStringLiteral("Left Eye"));
    // The braces fill an EyeResult as eye, primary, secondary and below. The decimal is printed
    // without trailing zeros and the five-scale value with one decimal.
    QCOMPARE(dlg.eyeResultText({ 0, 1.0, 5.0, false }), QStringLiteral("1 (5-scale 5.0)"));
    QCOMPARE(dlg.eyeResultText({ 0, 0.25, 4.4, false }), QStringLiteral("0.25 (5-scale 4.4)"));
    QCOMPARE(dlg.eyeResultText({ 0, 0.5, 4.7, false }), QStringLiteral("0.5 (5-scale 4.7)"));
    // With below set, the numbers are ignored and only the floor of the chart is shown.
    QCOMPARE(dlg.eyeResultText({ 1, 0.0, 0.0, true }), QStringLiteral("Below 0.1"));
    // The history column keeps only the decimal and uses the short form "<0.1" for a result below
    // the chart.
    QCOMPARE(dlg.historyResultText({ 0, 0.15, 4.2, false }), QStringLiteral("0.15"));
    QCOMPARE(dlg.historyResultText({ 0, 1.0, 5.0, false }), QStringLiteral("1"));
    QCOMPARE(dlg.historyResultText({ 0, 0.0, 0.0, true }), QStringLiteral("<0.1"));
}

void TestOptotypeViews::marsTexts()
{
    LogCapture log;
    MarsDlg dlg(QStringLiteral("A"), QStringLiteral("Male"), QStringLiteral("2016-01-01"));
    QCOMPARE(dlg.eyeName(0), QStringLiteral("Right Eye"));
    QCOMPARE(dlg.eyeName(-1), QStringLiteral("Left Eye"));
    // normal_min_logcs 1.5 until a configuration says otherwise
    QCOMPARE(dlg.eyeResultText({ 0, 1.5, 0.0316, false }), QStringLiteral("1.50 - Normal"));
    // logCS is printed with two decimals; 1.35 falls under the minimum of 1.5 while 1.5 itself is
    // normal, so the boundary counts as normal.
    QCOMPARE(dlg.eyeResultText({ 0, 1.35, 0.0447, false }), QStringLiteral("1.35 - Reduced"));
    // A result below the chart is reported as reduced.
    QCOMPARE(dlg.eyeResultText({ 1, 0.0, 0.0, true }), QStringLiteral("Below measurable (Reduced)"));
    // The history shows the logCS alone, and a dash for a result below the chart.
    QCOMPARE(dlg.historyResultText({ 0, 1.65, 0.0224, false }), QStringLiteral("1.65"));
    QCOMPARE(dlg.historyResultText({ 0, 0.0, 0.0, true }), QStringLiteral("-"));
}

// Writes a three-pixel PNG, loads it back through loadCheckPixmap and reads it as ARGB32 so alpha
// shows. (47, 47, 10) is expected to come back fully transparent, while (10, 48, 0), one step
// higher in green, and (50, 227, 233) stay as saved and opaque.
void TestOptotypeViews::checkPixmapDropsNearBlack()
{
    // The directory and the PNG in it are removed when the test returns.
    QTemporaryDir dir;
    QImage image(3, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(47, 47, 10));
    image.setPixel(1, 0, qRgb(10, 48, 0));
    image.setPixel(2, 0, qRgb(50, 227, 233));
    const QString path = dir.filePath(QStringLiteral("check.png"));
    QVERIFY(image.save(path));
    const QImage loaded = loadCheckPixmap(path).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(loaded.pixel(0, 0), 0u);
    QCOMPARE(loaded.pixel(1, 0), qRgba(10, 48, 0, 255));
    QCOMPARE(loaded.pixel(2, 0), qRgba(50, 227, 233, 255));
    // A path with no file behind it gives a null pixmap.
    QVERIFY(loadCheckPixmap(dir.filePath(QStringLiteral("missing.jpg"))).isNull());
    QVERIFY(!checkIcon(true).isNull());
}

void TestOptotypeViews::textsInEachLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");
    struct Row
    {
        const char *dialog, *what, *en, *zh, *es;
    };
    // Each Row names a dialog, an element and its text in three catalogues; where the Spanish
    // column holds English, that text is expected untranslated in es_ES.
    const Row rows[] = {
        { "AcuityDlg", "title", "Naked-Eye Acuity Test", "裸眼视力测试", "Naked-Eye Acuity Test" },
        { "AcuityDlg", "buttonUnseen", "Can't\nSee", "看不清", "No\ndistingue" },
        { "AcuityDlg", "buttonUp", "\u2191", "\u2191", "\u2191" },
        { "AcuityDlg", "labelHistoryTitle", "Acuity Records", "视力记录", "Acuity Records" },
        { "AcuityDlg", "buttonHistorySelectAllText", "Select All", "全选", "Select All" },
        { "AcuityDlg", "buttonHistoryReturn", "Back", "返回", "Atrás" },
        { "AcuityDlg", "labelDistanceNote", "Observation distance: 2 m", "观察距离：2 米",
          "Distancia de observación: 2 m" },
        { "AcuityDlg", "eyeResult", "0.8 (5-scale 4.9)", "0.8（五分 4.9）", "0.8 (5-scale 4.9)" },
        { "AcuityDlg", "below", "Below 0.1", "低于 0.1", "Below 0.1" },
        { "AcuityDlg", "eyeName", "Left Eye", "左眼", "Ojo izquierdo" },
        { "MarsDlg", "title", "Mars Contrast Sensitivity Test", "Mars 对比敏感度测试",
          "Prueba de sensibilidad al contraste Mars" },
        { "MarsDlg", "buttonUnseen", "Can't\nSee", "看不清", "No\ndistingue" },
        { "MarsDlg", "button7", "7", "7", "7" },
        { "MarsDlg", "buttonHistorySelectAllText", "Select All", "全选", "Todos" },
        { "MarsDlg", "editHistorySearch", "Search name / date", "搜索姓名 / 日期", "Buscar nombre / fecha" },
        { "MarsDlg", "eyeResult", "1.35 - Reduced", "1.35 - 下降", "1.35 - Reducida" },
        { "MarsDlg", "below", "Below measurable (Reduced)", "低于可测（下降）",
          "Por debajo de lo medible (Reducida)" },
        { "MarsDlg", "eyeName", "Left Eye", "左眼", "Ojo izquierdo" },
    };
    // Every Row yields three data rows, one per locale, named like "zh_CN MarsDlg title".
    for (const Row &row : rows) {
        for (const auto &[locale, text] : { std::pair { "en_US", row.en }, std::pair { "zh_CN", row.zh },
                                            std::pair { "es_ES", row.es } }) {
            // Locale, dialog and element names are ASCII and read as Latin-1; the expected text
            // carries Chinese and accented characters and is read as UTF-8.
            QTest::addRow("%s %s %s", locale, row.dialog, row.what)
                << QString::fromLatin1(locale) << QString::fromLatin1(row.dialog)
                << QString::fromLatin1(row.what) << QString::fromUtf8(text);
        }
    }
}

void TestOptotypeViews::textsInEachLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, dialog);
    QFETCH(QString, what);
    QFETCH(QString, expected);
    QTranslator translator;
    // The catalogue comes from the Qt resource path and must load, or the row fails before any
    // dialog is built.
    QVERIFY(translator.load(QStringLiteral(":/translations/app_%1.qm").arg(locale)));
    // Installed before the dialog is built, so texts the constructor sets already pass through the
    // catalogue.
    QCoreApplication::installTranslator(&translator);
    LogCapture log;
    std::unique_ptr<QDialog> dlg;
    QString shown;
    if (dialog == QLatin1String("AcuityDlg")) {
        auto acuity = std::make_unique<AcuityDlg>(QString(), QString(), QString());
        // Texts the dialog computes on demand are taken while the translator is still installed.
        // The values 0.8 / 4.9 and 1.35 / 0.0447 match the expected rows.
        if (what == QLatin1String("eyeResult"))
            shown = acuity->eyeResultText({ 0, 0.8, 4.9, false });
        else if (what == QLatin1String("below"))
            shown = acuity->eyeResultText({ 0, 0, 0, true });
        else if (what == QLatin1String("eyeName"))
            shown = acuity->eyeName(1);
        dlg = std::move(acuity);
    } else {
        auto mars = std::make_unique<MarsDlg>(QString(), QString(), QString());
        if (what == QLatin1String("eyeResult"))
            shown = mars->eyeResultText({ 0, 1.35, 0.0447, false });
        else if (what == QLatin1String("below"))
            shown = mars->eyeResultText({ 0, 0, 0, true });
        else if (what == QLatin1String("eyeName"))
            shown = mars->eyeName(1);
        dlg = std::move(mars);
    }
    // Removed before the next row installs another catalogue; the dialog keeps the texts it
    // already holds.
    QCoreApplication::removeTranslator(&translator);
    // For the other elements `what` is an object name: a QLabel is tried first, then any button,
    // then a line edit's placeholder. If nothing matches, shown keeps the value set above, or
    // stays empty for an unknown name, and the comparison fails.
    if (what == QLatin1String("title"))
        shown = dlg->windowTitle();
    else if (auto *label = dlg->findChild<QLabel *>(what))
        shown = label->text();
    else if (auto *button = dlg->findChild<QAbstractButton *>(what))
        shown = button->text();
    else if (auto *edit = dlg->findChild<QLineEdit *>(what))
        shown = edit->placeholderText();
    QCOMPARE(shown, expected);
}

QTEST_MAIN(TestOptotypeViews)
#include "tst_optotypeviews.moc"
