// The PDF report read back with poppler: pdftotext for its text, pdfimages for the screenshot,
// pdffonts for the font, pdfinfo for the pages, pdftoppm for pictures of the page.
#include "logcapture.h"
#include "pdfreportgenerator.h"
#include "tempdeviceroot.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <atomic>

namespace {

// A record with every field filled, so each label and value can be looked for in the text read
// back. The remarks carry leading and trailing spaces on purpose, and tests change single fields
// (name, judgement, screenshot path) on a copy.
TestRecord sampleRecord()
{
    TestRecord record;
    record.userName = QStringLiteral("Test User");
    record.gender = QStringLiteral("Male");
    record.birthDate = QStringLiteral("2015-03-07");
    record.testTime = QStringLiteral("2026-12-11 09:04");
    record.rightSphere = QStringLiteral("-1.25");
    record.rightCylinder = QStringLiteral("-0.50");
    record.rightAxis = QStringLiteral("176");
    record.leftSphere = QStringLiteral("+0.75");
    record.leftCylinder = QStringLiteral("-0.25");
    record.leftAxis = QStringLiteral("93");
    record.ipd = QStringLiteral("58.5");
    record.judgement = QStringLiteral("Pass");
    record.remarks = QStringLiteral("  wears glasses  ");
    return record;
}

// Runs a command-line tool and returns its standard output decoded as UTF-8. After a 60 s time-out
// or a non-zero exit it returns a marker string holding the tool's standard error instead. Any
// contains() check on that result then fails, and the failure message shows what the tool said.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Leaves a copy of a picture of the page in the working directory (the build tree) for looking at.
// The test checks its own picture in its temporary directory: two runs at once never read each
// other's.
void keepForLooking(const QString &picture, const QString &name)
{
    const QString kept = QDir::current().filePath(name);
    // QFile::copy does not overwrite an existing file, so the copy left by the last run is removed
    // first.
    QFile::remove(kept);
    QFile::copy(picture, kept);
}

} // namespace

// Each slot is a Qt Test case, and each _data slot supplies the rows for the slot of the same
// name. Every PDF and picture goes into one temporary directory that lives as long as the test
// object.
class TestPdfReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void reportReadsBack_data();
    void reportReadsBack();
    void screenshotScaledAndEmbedded_data();
    void screenshotScaledAndEmbedded();
    void pageLooksRight();
    void fitsOnePage_data();
    void fitsOnePage();
    void fontCandidatesOutsideWritableFolders_data();
    void fontCandidatesOutsideWritableFolders();
    void fontFromSystemDirectories();
    void reportFilePath_data();
    void reportFilePath();
    void writesIntoNewDirectory();
    void stopRequestEndsTheRender_data();
    void stopRequestEndsTheRender();

private:
    QString writePdf(const TestRecord &record, const QString &name);
    // -layout keeps the cells of a table row on one line, which the OD and OS patterns depend on.
    // "-" sends the text to standard output, where run() collects it.
    QString pdfText(const QString &pdf)
    {
        return run(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    }
    QTemporaryDir dir;
};

void TestPdfReport::initTestCase()
{
    // This runs once before every case. It ends the run early if the directory could not be made
    // or the poppler tools are absent, rather than letting each case fail on a tool's error text.
    QVERIFY(dir.isValid());
    QVERIFY2(QFile::exists(QStringLiteral("/usr/bin/pdftotext")),
             "poppler-utils is missing (scripts/install-deps)");
}

// Renders the record in memory and writes it under name in the temporary directory. Returns an
// empty string if the bytes don't begin with the PDF header or the file isn't written whole, and
// every caller checks for that. Rows of one case reuse the same name, so each row overwrites the
// last.
QString TestPdfReport::writePdf(const TestRecord &record, const QString &name)
{
    const QByteArray pdf = PdfReportGenerator::generatePdfData(record);
    if (!pdf.startsWith("%PDF"))
        return QString();
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return QString();
    return path;
}

void TestPdfReport::reportReadsBack_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("judgement");
    QTest::addColumn<QString>("conclusion");
    // The conclusion column is the text the report must show for the judgement. "Pass" and "pass"
    // give the same text, so the judgement is matched without regard to case. A judgement with no
    // known conclusion ("Unclear") appears after the label as given.
    QTest::newRow("en_US, Latin name, Pass") << "en_US"
                                             << "Test User"
                                             << "Pass"
                                             << "结论：通过";
    QTest::newRow("zh_CN, Chinese name, lower-case pass") << "zh_CN"
                                                          << "张伟"
                                                          << "pass"
                                                          << "结论：通过";
    QTest::newRow("es_ES, accented name, Refer") << "es_ES"
                                                 << "José Núñez"
                                                 << "Refer"
                                                 << "结论：复查";
    // The name holds HTML tags and an ampersand, and the row expects them literally in the text,
    // so the report must not read the name as markup.
    QTest::newRow("markup in the name, other judgement") << "en_US"
                                                         << "<b>Ann</b> & Co"
                                                         << "Unclear"
                                                         << "结论：Unclear";
}

void TestPdfReport::reportReadsBack()
{
    QFETCH(QString, locale);
    QFETCH(QString, name);
    QFETCH(QString, judgement);
    QFETCH(QString, conclusion);
    // The translator is installed only around the render and removed before any check on the
    // result, so a failed check cannot leave it installed for later rows and cases.
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/translations/app_%1.qm").arg(locale)));
    QCoreApplication::installTranslator(&translator);
    TestRecord record = sampleRecord();
    record.userName = name;
    record.judgement = judgement;
    const QString pdf = writePdf(record, QStringLiteral("read-back.pdf"));
    QCoreApplication::removeTranslator(&translator);
    QVERIFY(!pdf.isEmpty());

    // Either pdftotext's output or run()'s marker string; a fragment not found prints the whole
    // text, which then shows the tool's error.
    const QString text = pdfText(pdf);
    // The report's labels are Chinese whatever the interface language.
    for (const QString &fragment : { QStringLiteral("生成时间："),
                                     QStringLiteral("视力筛查摘要"),
                                     QStringLiteral("姓名"),
                                     QStringLiteral("性别"),
                                     QStringLiteral("出生日期"),
                                     QStringLiteral("测试时间"),
                                     QStringLiteral("屈光结果"),
                                     QStringLiteral("眼别"),
                                     QStringLiteral("SPH(D)"),
                                     QStringLiteral("AXIS(°)"),
                                     QStringLiteral("瞳距 PD (mm)"),
                                     conclusion,
                                     QStringLiteral("本报告仅用于视力筛查"),
                                     QStringLiteral("备注：wears glasses"),
                                     name,
                                     QStringLiteral("Male"),
                                     QStringLiteral("2015-03-07"),
                                     QStringLiteral("2026-12-11 09:04"),
                                     QStringLiteral("-1.25"),
                                     QStringLiteral("-0.50"),
                                     QStringLiteral("176"),
                                     QStringLiteral("+0.75"),
                                     QStringLiteral("-0.25"),
                                     QStringLiteral("93"),
                                     QStringLiteral("58.5") })
        QVERIFY2(text.contains(fragment), qPrintable(fragment + QStringLiteral(" not in:\n") + text));
    // With -layout the right-eye row reads OD, then sphere, cylinder and axis with only spaces
    // between them. Matching the row proves each value sits in its own eye's row and column order,
    // not just somewhere on the page. In the pattern the plus of the OS sphere is escaped.
    QVERIFY(QRegularExpression(QStringLiteral("OD\\s+-1.25\\s+-0.50\\s+176")).match(text).hasMatch());
    QVERIFY(QRegularExpression(QStringLiteral("OS\\s+\\+0.75\\s+-0.25\\s+93")).match(text).hasMatch());
}

void TestPdfReport::screenshotScaledAndEmbedded_data()
{
    QTest::addColumn<QSize>("shot");
    QTest::addColumn<QString>("imageLine");
    // pdfimages -list gives the embedded picture's width and height in pixels. The screenshot is
    // expected resampled to fit 450 by 300 with its shape kept. 600×400 scaled by 0.75 and 300×200
    // scaled by 1.5 both give 450×300. 200×400 is held by its height, 300/400 = 0.75, giving
    // 150×300.
    QTest::newRow("600 x 400 shrinks") << QSize(600, 400) << "450   300";
    QTest::newRow("300 x 200 grows") << QSize(300, 200) << "450   300";
    QTest::newRow("tall picture keeps its shape") << QSize(200, 400) << "150   300";
    // The dashed frame instead, drawn at twice its size.
    QTest::newRow("no screenshot") << QSize() << "624   718";
    QTest::newRow("deleted screenshot") << QSize(-1, -1) << "624   718";
}

void TestPdfReport::screenshotScaledAndEmbedded()
{
    QFETCH(QSize, shot);
    QFETCH(QString, imageLine);
    TestRecord record = sampleRecord();
    if (shot.isValid()) {
        QImage image(shot, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        record.screenshotPath = dir.filePath(QStringLiteral("shot.png"));
        QVERIFY(image.save(record.screenshotPath));
    } else if (shot.width() == -1) {
        record.screenshotPath = dir.filePath(QStringLiteral("deleted.png"));
    }
    LogCapture log;
    const QString pdf = writePdf(record, QStringLiteral("shot.pdf"));
    QVERIFY(!pdf.isEmpty());
    const QString images = run(QStringLiteral("pdfimages"), { QStringLiteral("-list"), pdf });
    QCOMPARE(images.count(QLatin1Char('\n')), 3); // the header lines and one picture
    QVERIFY2(images.contains(imageLine), qPrintable(images));
    // A missing or unreadable screenshot must be handled without any warning tagged with the
    // generator's prefix.
    QVERIFY(!log.contains(QtWarningMsg, QStringLiteral("[PdfReportGenerator]")));
}

void TestPdfReport::pageLooksRight()
{
    TestRecord record = sampleRecord();
    // A white 600×400 picture with a 100×100 red square in its middle (x 250–349, y 150–249), so
    // red pixels on the rendered page can only come from the screenshot.
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 150; y < 250; ++y)
        for (int x = 250; x < 350; ++x)
            image.setPixelColor(x, y, QColor(200, 40, 40));
    record.screenshotPath = dir.filePath(QStringLiteral("eye.png"));
    QVERIFY(image.save(record.screenshotPath));
    const QString pdf = writePdf(record, QStringLiteral("page.pdf"));
    QVERIFY(!pdf.isEmpty());
    const QString prefix = dir.filePath(QStringLiteral("pdfreport"));
    // pdftoppm renders each page at 60 dpi to <prefix>-<page>.png. Its result isn't checked
    // because a missing picture shows up as a null image just below.
    run(QStringLiteral("pdftoppm"),
        { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, prefix });
    const QImage page(prefix + QStringLiteral("-1.png"));
    QVERIFY(!page.isNull());
    // Kept in the build tree for looking at: tests/mail/pdfreport-1.png.
    keepForLooking(prefix + QStringLiteral("-1.png"), QStringLiteral("pdfreport-1.png"));
    QVERIFY(page.height() > page.width());
    // Pixels are counted over the whole page. Teal is within 12 of 0x17, 0xa2 and 0xb8 in each
    // channel. Red has red above 160 and green and blue below 80; the square's colour is 200, 40,
    // 40. Dark has lightness under 60, as text does. The thresholds are minimum counts at 60 dpi,
    // not exact areas.
    int teal = 0, red = 0, dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            teal += qAbs(c.red() - 0x17) < 12 && qAbs(c.green() - 0xa2) < 12 && qAbs(c.blue() - 0xb8) < 12;
            red += c.red() > 160 && c.green() < 80 && c.blue() < 80;
            dark += c.lightness() < 60;
        }
    QVERIFY2(teal > 500, "the conclusion box is missing");
    QVERIFY2(red > 50, "the screenshot is missing");
    QVERIFY2(dark > 500, "no text on the page");
}

void TestPdfReport::fitsOnePage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("screenshot");
    // Long names in each locale, with and without a screenshot: every combination must still fit
    // on one page.
    QTest::newRow("en_US, long name, screenshot") << "en_US"
                                                  << "Alexandra Montgomery Fitzgerald" << true;
    QTest::newRow("en_US, long name, no screenshot") << "en_US"
                                                     << "Alexandra Montgomery Fitzgerald" << false;
    QTest::newRow("zh_CN, Chinese name, screenshot") << "zh_CN"
                                                     << "欧阳明慧" << true;
    QTest::newRow("zh_CN, Chinese name, no screenshot") << "zh_CN"
                                                        << "欧阳明慧" << false;
    QTest::newRow("es_ES, accented name, screenshot") << "es_ES"
                                                      << "José María Núñez Peña" << true;
    QTest::newRow("es_ES, accented name, no screenshot") << "es_ES"
                                                         << "José María Núñez Peña" << false;
}

void TestPdfReport::fitsOnePage()
{
    QFETCH(QString, locale);
    QFETCH(QString, name);
    QFETCH(bool, screenshot);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/translations/app_%1.qm").arg(locale)));
    QCoreApplication::installTranslator(&translator);
    TestRecord record = sampleRecord();
    record.userName = name;
    if (screenshot) {
        // A 1080p screenshot, wider than it is high as the camera's are.
        QImage image(1920, 1080, QImage::Format_RGB32);
        image.fill(QColor(40, 40, 60));
        // A red 300×300 block in the middle of a dark picture. It survives being scaled down into
        // the report's column, so the screenshot can be found by its red pixels.
        for (int y = 400; y < 700; ++y)
            for (int x = 800; x < 1100; ++x)
                image.setPixelColor(x, y, QColor(200, 40, 40));
        record.screenshotPath = dir.filePath(QStringLiteral("wide.png"));
        QVERIFY(image.save(record.screenshotPath));
    }
    const QString pdf = writePdf(record, QStringLiteral("one-page.pdf"));
    QCoreApplication::removeTranslator(&translator);
    QVERIFY(!pdf.isEmpty());

    const QString info = run(QStringLiteral("pdfinfo"), { pdf });
    // pdfinfo prints a "Pages:" line. The newline in the pattern keeps a count such as 12 from
    // matching as 1.
    QVERIFY2(QRegularExpression(QStringLiteral("Pages:\\s+1\n")).match(info).hasMatch(), qPrintable(info));
    // Nothing is broken inside a word: the dates stand whole on one line, and the name may wrap
    // between its words only.
    const QString text = pdfText(pdf);
    // Each fragment must appear whole within a single line of the -layout text. A date split at a
    // hyphen, or the remark split after its label, finds no line.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &whole : { QStringLiteral("2015-03-07"), QStringLiteral("2026-12-11 09:04"),
                                  QStringLiteral("备注：wears glasses") }) {
        bool found = false;
        for (const QString &line : lines)
            found = found || line.contains(whole);
        QVERIFY2(found, qPrintable(whole + QStringLiteral(" not on one line:\n") + text));
    }
    // simplified() turns line breaks and runs of spaces into single spaces. A name wrapped between
    // its words therefore reads back whole, while a name broken inside a word does not.
    QVERIFY2(text.simplified().contains(name), qPrintable(name + QStringLiteral(" broken:\n") + text));

    // The page, kept in the build tree for looking at: tests/mail/one-page-<row>.png.
    const QString picture
        = QStringLiteral("one-page-%1")
              .arg(QString::fromLatin1(QTest::currentDataTag())
                       .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-")));
    // picture is the data tag with each run of non-alphanumeric characters replaced by one hyphen.
    // For example, "en_US, long name, screenshot" becomes "one-page-en-US-long-name-screenshot",
    // so each row keeps its own picture.
    const QString prefix = dir.filePath(picture);
    // -singlefile renders only the first page and names the file <prefix>.png, with no page
    // number.
    run(QStringLiteral("pdftoppm"),
        { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-singlefile"),
          pdf, prefix });
    const QImage page(prefix + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    keepForLooking(prefix + QStringLiteral(".png"), picture + QStringLiteral(".png"));
    // In the top half of the right-hand column: the screenshot, or the dashed grey frame, whose
    // sides are long runs of light grey down one column (text gives only a few grey pixels there).
    int red = 0, frameSide = 0;
    // Only the right half of the page is scanned, and only its top half, one column at a time.
    for (int x = page.width() / 2; x < page.width(); ++x) {
        int grey = 0;
        for (int y = 0; y < page.height() / 2; ++y) {
            const QColor c = page.pixelColor(x, y);
            red += c.red() > 160 && c.green() < 80 && c.blue() < 80;
            // A pixel counts as grey when its red is within 40 of 0xbb and its green and blue are
            // within 6 of its red. Each column's count is compared, and the highest becomes
            // frameSide.
            grey
                += qAbs(c.red() - 0xbb) < 40 && qAbs(c.green() - c.red()) < 6 && qAbs(c.blue() - c.red()) < 6;
        }
        frameSide = qMax(frameSide, grey);
    }
    // With a screenshot, the red block must show in that quarter of the page. Without one, some
    // column there must hold more than 60 grey pixels, which only a side of the frame gives.
    if (screenshot)
        QVERIFY2(red > 50, "the screenshot is missing");
    else
        QVERIFY2(
            frameSide > 60,
            qPrintable(QStringLiteral("no dashed frame: at most %1 grey pixels in a column").arg(frameSide)));
}

void TestPdfReport::fontCandidatesOutsideWritableFolders_data()
{
    QTest::addColumn<QString>("appDir"); // below the device root when it starts with "@"
    QTest::addColumn<QStringList>("besideApp"); // expected candidates before the system fonts
    // Each app folder outside the writable folders gives three candidates: resources/ inside it,
    // the folder itself, then app/qt in its parent folder. /tmp and /mnt/UDISK, and folders below
    // them, give none. /tmp itself gives only the app/qt one in its parent. /tmpfiles shares only
    // its first letters with /tmp and is treated like any other folder.
    QTest::newRow("installed read-only")
        << "/opt/tessaview"
        << QStringList { "/opt/tessaview/resources/wenquanyi.ttc", "/opt/tessaview/wenquanyi.ttc",
                         "/opt/app/qt/wenquanyi.ttc" };
    QTest::newRow("in /tmp") << "@/tmp/bin" << QStringList();
    QTest::newRow("in /mnt/UDISK") << "@/mnt/UDISK/app" << QStringList();
    QTest::newRow("/tmp itself") << "@/tmp" << QStringList { "@/app/qt/wenquanyi.ttc" };
    QTest::newRow("a folder named like /tmp")
        << "@/tmpfiles"
        << QStringList { "@/tmpfiles/resources/wenquanyi.ttc", "@/tmpfiles/wenquanyi.ttc",
                         "@/app/qt/wenquanyi.ttc" };
}

void TestPdfReport::fontCandidatesOutsideWritableFolders()
{
    QFETCH(QString, appDir);
    QFETCH(QStringList, besideApp);
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    // Replaces a leading "@" by the temporary device root, so the writable-folder rows are built
    // under that root and not on the machine's own /tmp.
    const auto place = [&root](QString path) {
        return path.startsWith(QLatin1Char('@')) ? root.root() + path.mid(1) : path;
    };
    QStringList expected;
    for (const QString &path : besideApp)
        expected << place(path);
    // The two system font paths come last in every row, after any candidates beside the app.
    expected << QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc")
             << QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc");
    // The lists are compared whole, so both the order and the absence of candidates count.
    QCOMPARE(PdfReportGenerator::fontCandidates(place(appDir)), expected);
}

void TestPdfReport::fontFromSystemDirectories()
{
    // The sample record is rendered with whatever font candidates this machine has. pdffonts lists
    // the fonts the PDF uses, and the family of the system candidates must be among them. If the
    // render failed, pdffonts fails too and its marker string lacks the name.
    const QString pdf = writePdf(sampleRecord(), QStringLiteral("font.pdf"));
    const QString fonts = run(QStringLiteral("pdffonts"), { pdf });
    QVERIFY2(fonts.contains(QStringLiteral("WenQuanYi")), qPrintable(fonts));
}

void TestPdfReport::reportFilePath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    // A Latin name loses its spaces, and a Chinese or empty name becomes "User". Dots and slashes
    // are removed, so "../x/y" gives "xy" and cannot lead out of the reports folder. Gender, birth
    // date and test time follow, with their separators removed.
    QTest::newRow("Latin") << "Ann Lee"
                           << "/mnt/UDISK/CAMCFG/reports/AnnLee_Female_20190401_202405011020.pdf";
    QTest::newRow("Chinese") << "张伟"
                             << "/mnt/UDISK/CAMCFG/reports/User_Female_20190401_202405011020.pdf";
    QTest::newRow("empty") << ""
                           << "/mnt/UDISK/CAMCFG/reports/User_Female_20190401_202405011020.pdf";
    QTest::newRow("path characters") << "../x/y"
                                     << "/mnt/UDISK/CAMCFG/reports/xy_Female_20190401_202405011020.pdf";
}

void TestPdfReport::reportFilePath()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    // Only the fields the file name is built from are set.
    TestRecord record;
    record.userName = name;
    record.gender = QStringLiteral("Female");
    record.birthDate = QStringLiteral("2019-04-01");
    record.testTime = QStringLiteral("2024-05-01 10:20");
    QCOMPARE(PdfReportGenerator::reportFilePath(record), path);
}

void TestPdfReport::writesIntoNewDirectory()
{
    // new/reports does not exist yet, so writePdfFile must create the missing folders and return
    // the path it wrote.
    const QString path = dir.filePath(QStringLiteral("new/reports/r.pdf"));
    QCOMPARE(PdfReportGenerator::writePdfFile(sampleRecord(), path), path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(4) == "%PDF");
    // A plain file named blocker stands where a folder would be needed. Writing below it cannot
    // succeed, so writePdfFile must return an empty string.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(PdfReportGenerator::writePdfFile(sampleRecord(), dir.filePath(QStringLiteral("blocker/r.pdf"))),
             QString());
}

void TestPdfReport::stopRequestEndsTheRender_data()
{
    using Step = PdfReportGenerator::Step;
    // The step at which the request comes, and the steps the render has begun by its end.
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<QList<int>>("steps");
    // Each row lists the steps begun up to and including the one at which the stop request comes,
    // in order. No later step may begin, so the stop callback must be checked before each next
    // step starts.
    QTest::newRow("fonts") << int(Step::Fonts) << QList<int> { int(Step::Fonts) };
    QTest::newRow("screenshot") << int(Step::Screenshot)
                                << QList<int> { int(Step::Fonts), int(Step::Screenshot) };
    QTest::newRow("html") << int(Step::Html)
                          << QList<int> { int(Step::Fonts), int(Step::Screenshot), int(Step::Html) };
    QTest::newRow("layout") << int(Step::Layout)
                            << QList<int> { int(Step::Fonts), int(Step::Screenshot), int(Step::Html),
                                            int(Step::Layout) };
    QTest::newRow("page") << int(Step::Page)
                          << QList<int> { int(Step::Fonts), int(Step::Screenshot), int(Step::Html),
                                          int(Step::Layout), int(Step::Page) };
}

void TestPdfReport::stopRequestEndsTheRender()
{
    QFETCH(int, stopAt);
    QFETCH(QList<int>, steps);
    TestRecord record = sampleRecord();
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    record.screenshotPath = dir.filePath(QStringLiteral("stop.png"));
    QVERIFY(image.save(record.screenshotPath));

    std::atomic<bool> stop { false };
    QList<int> seen;
    // The hook sees each step as it begins. It records the step and, at the step under test, sets
    // the flag, so the stop callback answers true from then on.
    PdfReportGenerator::setStepHook([&](PdfReportGenerator::Step step) {
        seen.append(int(step));
        if (int(step) == stopAt)
            stop = true;
    });
    // The hook captures seen, stop and stopAt by reference. Clearing it when this scope ends, even
    // when a check returns early, keeps later renders from calling into a finished frame.
    const auto unhook = qScopeGuard([] { PdfReportGenerator::setStepHook({}); });
    LogCapture log;
    const QByteArray pdf = PdfReportGenerator::generatePdfData(record, [&stop] { return stop.load(); });
    // A stopped render yields no bytes at all, not a partial PDF.
    QVERIFY(pdf.isEmpty());
    QCOMPARE(seen, steps);
    QVERIFY(log.contains(QStringLiteral("[PdfReportGenerator] Rendering stopped")));

    // The next render, not asked to stop, is whole.
    seen.clear();
    // -1 matches no step, so the hook only records. The flag is cleared by hand because the first
    // render left it set.
    stopAt = -1;
    stop = false;
    QVERIFY(PdfReportGenerator::generatePdfData(record, [&stop] { return stop.load(); }).startsWith("%PDF"));
    // Page is the last step of a whole render.
    QCOMPARE(seen.last(), int(PdfReportGenerator::Step::Page));
}

QTEST_MAIN(TestPdfReport)
#include "tst_pdfreport.moc"
