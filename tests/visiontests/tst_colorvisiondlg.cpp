// The colour-vision dialog. It reads "cvt/cvt_config.json" beside the executable; this test runs
// from a directory of its own and writes the configuration it needs there.

#include "colorvisiondlg.h"
#include "cvtrecord.h"
#include "fakeclock.h"
#include "logcapture.h"
#include "modalanswerer.h"
#include "tempdeviceroot.h"
#include "textfit.h"

#include <QFontDatabase>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTranslator>
#include <QtTest>
#include <memory>

namespace {

// One plate of the generated configuration. Its type selects the question text and the image base
// key; when image is empty, writeConfig draws a PNG and names it after the id.
struct Plate
{
    int id;
    QStringList options;
    QString correct;
    QString type = QStringLiteral("number");
    QString image = QString(); // empty: a picture of its own
};

QString configDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/cvt");
}

// Writes the configuration with a PNG per plate ("p<id>.png"), or the named file when given.
void writeConfig(const QList<Plate> &plates)
{
    // The whole directory is removed first, so no plate or configuration from an earlier test
    // survives. After that, the existence check below can only skip an image already written in
    // this same call.
    QDir(configDir()).removeRecursively();
    // mkpath creates the configuration directory and its plates subdirectory together.
    QDir().mkpath(configDir() + QStringLiteral("/plates"));
    QJsonArray items;
    for (const Plate &p : plates) {
        const QString image = p.image.isEmpty() ? QStringLiteral("p%1.png").arg(p.id) : p.image;
        const QString imagePath = configDir() + QStringLiteral("/plates/") + image;
        if (!QFile::exists(imagePath)) {
            // A solid 200 x 150 picture, so the image labels get a pixmap that is not null. Its
            // hue is (id * 37) % 360: plate 1 gets 37 and plate 2 gets 74, so neighbouring plates
            // differ.
            QImage picture(200, 150, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv((p.id * 37) % 360, 200, 220));
            picture.save(imagePath);
        }
        // Each option maps to the text "seen <option>" in the item's results object.
        QJsonObject results;
        for (const QString &o : p.options)
            results.insert(o, QStringLiteral("seen ") + o);
        // The question field holds a placeholder. The tests expect the dialog to show its own
        // question text, chosen by type.
        items.append(QJsonObject { { "id", p.id },
                                   { "type", p.type },
                                   { "question", "q" },
                                   { "image", image },
                                   { "options", QJsonArray::fromStringList(p.options) },
                                   { "correct_answer", p.correct },
                                   { "results", results } });
    }
    // "number" and "figure" always have a base path, and each plate's own type is added as well,
    // so a type such as "Figure" still finds the plates directory.
    QJsonObject bases { { "number", "plates" }, { "figure", "plates" } };
    for (const Plate &p : plates)
        bases.insert(p.type, "plates");
    const QJsonObject root { { "image_base_path", bases }, { "test_items", items } };
    QFile file(configDir() + QStringLiteral("/cvt_config.json"));
    // Inside this void helper, a failing QVERIFY returns only from writeConfig, and the calling
    // test carries on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
}

// Plates 1 ... n, each with the options "12", "Nothing", "Can't tell" and the answer "12".
QList<Plate> simplePlates(int n)
{
    QList<Plate> plates;
    for (int i = 1; i <= n; ++i)
        plates << Plate { i, { "12", "Nothing", "Can't tell" }, "12" };
    return plates;
}

// Builds a stored record with a fixed total of 3. The wrong count is the number of space-separated
// ids, and correct is what remains: "1 3" gives wrong 2 and correct 1.
CvtRecord record(const QString &name, const QString &time, bool deficient,
                 const QString &wrongIds = QString())
{
    CvtRecord r;
    r.name = name;
    r.gender = QStringLiteral("Male");
    r.birthDate = QStringLiteral("2014-02-03");
    r.testTime = time;
    r.conclusion
        = deficient ? QStringLiteral("Color Vision Deficiency") : QStringLiteral("Normal Color Vision");
    r.total = 3;
    // SkipEmptyParts makes an empty id list count as 0 wrong instead of 1.
    r.wrong = wrongIds.split(' ', Qt::SkipEmptyParts).size();
    r.correct = r.total - r.wrong;
    r.wrongIds = wrongIds;
    return r;
}

// Looks a widget up by object name. When there is no match it logs the name and returns null.
template<typename T> T *child(QWidget *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QLatin1String(name));
    if (!widget)
        qWarning("no %s", name);
    return widget;
}

QString labelText(QWidget *dialog, const char *name)
{
    return child<QLabel>(dialog, name)->text();
}

void click(QWidget *dialog, const char *name)
{
    QTest::mouseClick(child<QPushButton>(dialog, name), Qt::LeftButton);
}

QWidget *currentPage(QWidget *dialog)
{
    return child<QStackedWidget>(dialog, "stackedWidget")->currentWidget();
}

QString pageName(QWidget *dialog)
{
    return currentPage(dialog)->objectName();
}

// Finds the dialog's advance timer by object name; the result is null if the dialog has none.
QTimer *advanceTimer(QWidget *dialog)
{
    return dialog->findChild<QTimer *>(QStringLiteral("autoAdvanceTimer"));
}

// What the timer does when its time is up, without waiting for it.
void fireAdvance(QWidget *dialog)
{
    // The timer must already be running. It is stopped first so that it cannot fire again later,
    // and then its timeout signal is invoked by name so the connected slots run at once.
    QTimer *timer = advanceTimer(dialog);
    QVERIFY(timer->isActive());
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
}

// The option buttons are numbered from 1 in their object names.
QPushButton *option(QWidget *dialog, int i)
{
    return dialog->findChild<QPushButton *>(QStringLiteral("buttonOption%1").arg(i));
}

// The text the message box showed: its title, then its message line when it has one.
QString boxText(QWidget *box)
{
    // Reads the labels in this fixed order, skips any that are missing or hidden, and joins the
    // rest with "|".
    QStringList parts;
    for (const char *name : { "labelTitle", "labelMsg", "labelTitleMsg" }) {
        auto *label = box->findChild<QLabel *>(QLatin1String(name));
        if (label && !label->isHidden())
            parts << label->text();
    }
    return parts.join(QLatin1Char('|'));
}

} // namespace

class TestColorVisionDlg : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before each test function, and before each data row, and calls cleanup
    // after it, so every run starts with a new root, a new clock and three plates.
    void init();
    void cleanup();

    void answerShowsFeedbackAndAdvancesAfter1200ms();
    void feedbackFitsItsLabel_data();
    void feedbackFitsItsLabel();
    void previousStopsTheAdvanceAndShowsTheLockedAnswer();
    void returnOnTheFirstPlateClosesTheDialog();
    void optionButtons_data();
    void optionButtons();
    void unreadableImageShowsText();
    void finishWithNothingAnsweredSavesNothing();
    void finishAfterTwoCorrectAnswers();
    void resultIsSavedOncePerRun();
    void unsavedResultIsLoggedAndShown();
    void storageFullWarning_data();
    void storageFullWarning();
    void chipsFitOneRowOrWrapCentred();
    void previewArrowsAndSwipe();
    void historyListsNewestFirstWithFilterAndSearch();
    void historySelectAll();
    void historyPreviewOfARecordsPlates();
    void deleteAsksAndActsOnlyOnTheDeleteButton_data();
    void deleteAsksAndActsOnlyOnTheDeleteButton();
    void deleteWithNothingSelected();
    void deleteKeepsLinesThatAreNoRecords();
    void deleteThatCannotRewriteKeepsEverything();
    void missingConfigurationEndsWithTheErrorBox();
    void chineseCatalogue();

private:
    ColorVisionDlg *open();
    // The result file is resolved through the temporary device root, so each test's records stay
    // inside that root.
    QString storePath() const { return root->path(QStringLiteral("/mnt/UDISK/CAMCFG/cvt_result.txt")); }
    QStringList storedLines() const;
    void seed(const QList<CvtRecord> &records);

    // Declared before the dialog, and reset after it in cleanup, so the dialog is gone before its
    // files and its clock are.
    std::unique_ptr<TempDeviceRoot> root;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<ColorVisionDlg> dialog;
};

void TestColorVisionDlg::init()
{
    root = std::make_unique<TempDeviceRoot>();
    QVERIFY(root->isValid());
    // A fixed time, so saved lines carry a known timestamp to the minute; only advanceMs moves it.
    clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
    writeConfig(simplePlates(3));
}

void TestColorVisionDlg::cleanup()
{
    // The order matters: the dialog goes first, then the clock, then the temporary root with the
    // files.
    dialog.reset();
    clock.reset();
    root.reset();
}

ColorVisionDlg *TestColorVisionDlg::open()
{
    // A configuration that does not load would stop here with its error box: close it and fail.
    ModalAnswerer unexpected(ModalAnswerer::reject(), 1000);
    // Building the dialog loads the configuration. The assignment destroys a dialog from an
    // earlier open only after the new one exists.
    dialog = std::make_unique<ColorVisionDlg>(QStringLiteral("Ann Lee"), QStringLiteral("Female"),
                                              QStringLiteral("2015-06-01"), nullptr);
    // The warning alone does not fail the test; the checks that follow do.
    if (unexpected.answered())
        qWarning("the configuration did not load");
    dialog->show();
    return dialog.get();
}

// A missing file gives an empty list. The file is decoded as UTF-8 and empty lines are dropped.
QStringList TestColorVisionDlg::storedLines() const
{
    QFile file(storePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Replaces the result file with one line per record, each written with CvtRecord::toLine.
void TestColorVisionDlg::seed(const QList<CvtRecord> &records)
{
    QFile file(storePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const CvtRecord &r : records)
        file.write(CvtRecord::toLine(r).toUtf8() + '\n');
}

void TestColorVisionDlg::answerShowsFeedbackAndAdvancesAfter1200ms()
{
    QWidget *d = open();
    QCOMPARE(pageName(d), QStringLiteral("pageTest"));
    QCOMPARE(labelText(d, "labelProgress"), QStringLiteral("1 / 3"));
    QCOMPARE(labelText(d, "labelQuestion"), QStringLiteral("What number do you see?"));
    QVERIFY(!child<QLabel>(d, "labelImage")->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(advanceTimer(d)->isActive(), false);

    // A right answer shows the normal-vision text in one colour. It also checks the clicked
    // option, locks all options and starts the single-shot 1200 ms timer, while the progress stays
    // on the same plate until the timer fires.
    QTest::mouseClick(option(d, 1), Qt::LeftButton); // "12", right
    QCOMPARE(labelText(d, "labelFeedback"), QStringLiteral("Normal Color Vision"));
    QVERIFY(child<QLabel>(d, "labelFeedback")->styleSheet().contains(QLatin1String("rgb(50,227,233)")));
    QVERIFY(option(d, 1)->isChecked());
    for (int i = 1; i <= 3; ++i)
        QVERIFY(!option(d, i)->isEnabled());
    QVERIFY(advanceTimer(d)->isSingleShot());
    QCOMPARE(advanceTimer(d)->interval(), 1200);
    QCOMPARE(labelText(d, "labelProgress"), QStringLiteral("1 / 3"));

    // The timeout moves to the next plate and clears the feedback. The options are enabled and
    // unchecked again.
    fireAdvance(d);
    QCOMPARE(labelText(d, "labelProgress"), QStringLiteral("2 / 3"));
    QCOMPARE(labelText(d, "labelFeedback"), QString());
    QVERIFY(option(d, 1)->isEnabled() && !option(d, 1)->isChecked());

    QTest::mouseClick(option(d, 2), Qt::LeftButton); // "Nothing", wrong
    QCOMPARE(labelText(d, "labelFeedback"), QStringLiteral("Color Vision Deficiency"));
    QVERIFY(child<QLabel>(d, "labelFeedback")->styleSheet().contains(QLatin1String("rgb(204,0,0)")));
    fireAdvance(d);

    QTest::mouseClick(option(d, 1), Qt::LeftButton);
    // Nothing is written while plates remain, even after the last plate has been answered; the
    // record is saved only when the advance reaches the result page.
    QVERIFY(storedLines().isEmpty());
    fireAdvance(d); // after the last plate: the result
    QCOMPARE(pageName(d), QStringLiteral("pageResult"));
    // 2 of 3 is below the 0.8 ratio.
    QCOMPARE(labelText(d, "labelConclusion"), QStringLiteral("Color Vision Deficiency"));
    QCOMPARE(labelText(d, "labelStats"), QStringLiteral("Total 3  Correct 2  Wrong 1"));
    QCOMPARE(labelText(d, "labelWrong"), QStringLiteral("Wrong items:"));
    // The line has these fields: name, gender and birth date, then "|" and the minute-precision
    // time, then the conclusion, total, correct, wrong and the space-separated wrong ids. Here
    // only plate 2 was wrong, so the ids are "2".
    QCOMPARE(storedLines(),
             QStringList { "Ann Lee,Female,2015-06-01|2026-03-04 10:20,Color Vision Deficiency,3,2,1,2" });
}

// Three translations, each of which must fit the same label.
void TestColorVisionDlg::feedbackFitsItsLabel_data()
{
    QTest::addColumn<QString>("locale");
    for (const char *locale : { "en_US", "zh_CN", "es_ES" })
        QTest::newRow(locale) << QString::fromLatin1(locale);
}

// The feedback under the options, for a right and for a wrong answer, is not cut in any language.
void TestColorVisionDlg::feedbackFitsItsLabel()
{
    QFETCH(QString, locale);
    // The application's font, and the language, for this test only.
    const QString font = QStringLiteral("WenQuanYi Micro Hei");
    // With the message argument, a missing font fails the row with a hint rather than letting a
    // fallback font change the measurement.
    QVERIFY2(QFontDatabase().families().contains(font), "scripts/install-deps installs the font");
    // Saves the current font when it is built. When the scope ends it removes the translator and
    // restores the font, even when a failed check returns early; the translator member is
    // destroyed only after this cleanup has run.
    struct Language
    {
        QFont font = QApplication::font();
        QTranslator translator;
        ~Language()
        {
            QCoreApplication::removeTranslator(&translator);
            QApplication::setFont(font);
        }
    } language;
    QApplication::setFont(QFont(font));
    // The catalogue has to load and be installed before open(), because the dialog takes its texts
    // when it is built.
    QVERIFY(language.translator.load(QStringLiteral(":/translations/app_%1.qm").arg(locale)));
    QCoreApplication::installTranslator(&language.translator);

    QWidget *d = open();
    auto *feedback = child<QLabel>(d, "labelFeedback");
    QTest::mouseClick(option(d, 1), Qt::LeftButton); // right
    QVERIFY(!feedback->text().isEmpty());
    // textCut returns an empty string here, meaning none of the feedback text was cut.
    QCOMPARE(textCut(feedback), QString());
    fireAdvance(d);
    QTest::mouseClick(option(d, 2), Qt::LeftButton); // wrong
    QVERIFY(!feedback->text().isEmpty());
    QCOMPARE(textCut(feedback), QString());
}

void TestColorVisionDlg::previousStopsTheAdvanceAndShowsTheLockedAnswer()
{
    QWidget *d = open();
    // Next without an answer leaves plate 1 unanswered and moves on to plate 2.
    click(d, "buttonNext"); // plate 1 skipped
    // After the first plate this button reads Previous; on the first plate it reads Return and
    // closes the dialog.
    QCOMPARE(child<QPushButton>(d, "buttonPrev")->text(), QStringLiteral("Previous"));
    QTest::mouseClick(option(d, 3), Qt::LeftButton); // "Can't tell" on plate 2
    QVERIFY(advanceTimer(d)->isActive());

    // Going back stops the advance that the answer on plate 2 had started, so the dialog does not
    // jump forward again.
    click(d, "buttonPrev");
    QVERIFY(!advanceTimer(d)->isActive());
    QCOMPARE(labelText(d, "labelProgress"), QStringLiteral("1 / 3"));
    QCOMPARE(child<QPushButton>(d, "buttonPrev")->text(), QStringLiteral("Return"));
    // Plate 1 was never answered, so its options can still be used.
    QVERIFY(option(d, 1)->isEnabled());

    click(d, "buttonNext");
    QCOMPARE(labelText(d, "labelProgress"), QStringLiteral("2 / 3"));
    // A plate answered earlier comes back locked, with its option checked and its feedback shown,
    // and no new timer starts.
    QVERIFY(option(d, 3)->isChecked());
    QVERIFY(!option(d, 1)->isChecked());
    for (int i = 1; i <= 3; ++i)
        QVERIFY(!option(d, i)->isEnabled());
    QCOMPARE(labelText(d, "labelFeedback"), QStringLiteral("Color Vision Deficiency"));
    QVERIFY(!advanceTimer(d)->isActive());

    // Next past the last plate ends the test.
    click(d, "buttonNext");
    // This second Next goes past plate 3, which ends the test. Only answered plates are counted:
    // one wrong answer, and no correct ones, out of a total of 3.
    click(d, "buttonNext");
    QCOMPARE(pageName(d), QStringLiteral("pageResult"));
    QCOMPARE(labelText(d, "labelStats"), QStringLiteral("Total 3  Correct 0  Wrong 1"));
}

void TestColorVisionDlg::returnOnTheFirstPlateClosesTheDialog()
{
    QWidget *d = open();
    QTest::mouseClick(option(d, 1), Qt::LeftButton);
    // Hiding the dialog stops the pending advance, so the timer cannot change plates while the
    // dialog is hidden.
    d->hide(); // hiding stops the advance
    QVERIFY(!advanceTimer(d)->isActive());
    d->show();
    // Return on the first plate rejects the dialog. Because the test never finished, no record is
    // written.
    click(d, "buttonPrev");
    QVERIFY(!d->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(!advanceTimer(d)->isActive());
    QVERIFY(storedLines().isEmpty());
}

// At most four option buttons are shown and later options are left out. "number" and "figure" each
// have their own question text, and any other type, even "Figure", gets the number question.
void TestColorVisionDlg::optionButtons_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("shown");

    QTest::newRow("six options, four shown") << QStringList { "1", "2", "3", "4", "5", "6" } << "number"
                                             << "What number do you see?" << 4;
    QTest::newRow("two options") << QStringList { "Circle", "Nothing" } << "figure"
                                 << "What figure do you see?" << 2;
    QTest::newRow("type is case-sensitive") << QStringList { "Circle", "Square", "Nothing" } << "Figure"
                                            << "What number do you see?" << 3;
}

void TestColorVisionDlg::optionButtons()
{
    QFETCH(QStringList, options);
    QFETCH(QString, type);
    // A single plate, id 7, whose correct answer is its first option.
    writeConfig({ Plate { 7, options, options.first(), type } });
    QWidget *d = open();
    QTEST(labelText(d, "labelQuestion"), "question");
    QFETCH(int, shown);
    for (int i = 1; i <= 4; ++i) {
        // isVisible works here because open() has shown the dialog; buttons past the option count
        // are hidden.
        QCOMPARE(option(d, i)->isVisible(), i <= shown);
        if (i <= shown) {
            QCOMPARE(option(d, i)->text(), options.at(i - 1));
            // The untranslated option is kept in the cvtOption property next to the displayed
            // text; chineseCatalogue relies on this.
            QCOMPARE(option(d, i)->property("cvtOption").toString(), options.at(i - 1));
        }
    }
}

void TestColorVisionDlg::unreadableImageShowsText()
{
    writeConfig({ Plate { 1, { "5", "Nothing" }, "5", "number", "broken.png" } });
    // Cut to zero bytes after writeConfig has written it, so the file exists but cannot be
    // decoded.
    QFile::resize(configDir() + QStringLiteral("/plates/broken.png"), 0);
    QWidget *d = open();
    QCOMPARE(labelText(d, "labelImage"), QStringLiteral("Image load failed"));
    // One wrong answer gives one chip, and its preview shows the same fallback text as the test
    // page.
    QTest::mouseClick(option(d, 2), Qt::LeftButton);
    fireAdvance(d);
    const QList<QPushButton *> chips = child<QWidget>(d, "widgetWrongChips")->findChildren<QPushButton *>();
    QCOMPARE(chips.size(), 1);
    QTest::mouseClick(chips.first(), Qt::LeftButton);
    QCOMPARE(pageName(d), QStringLiteral("pagePreview"));
    QCOMPARE(labelText(d, "labelPreviewImage"), QStringLiteral("Image load failed"));
}

void TestColorVisionDlg::finishWithNothingAnsweredSavesNothing()
{
    QWidget *d = open();
    // Finish with nothing answered gives the grey Not answered conclusion and no chips, and it
    // creates no result file at all.
    click(d, "buttonFinish");
    QCOMPARE(pageName(d), QStringLiteral("pageResult"));
    QCOMPARE(labelText(d, "labelConclusion"), QStringLiteral("Not answered"));
    QVERIFY(child<QLabel>(d, "labelConclusion")->styleSheet().contains(QLatin1String("rgb(136,138,133)")));
    QCOMPARE(labelText(d, "labelStats"), QStringLiteral("Total 3  Correct 0  Wrong 0"));
    QCOMPARE(labelText(d, "labelWrong"), QString());
    QVERIFY(child<QWidget>(d, "widgetWrongChips")->findChildren<QPushButton *>().isEmpty());
    QVERIFY(!QFile::exists(storePath()));
}

void TestColorVisionDlg::finishAfterTwoCorrectAnswers()
{
    writeConfig(simplePlates(10));
    QWidget *d = open();
    QTest::mouseClick(option(d, 1), Qt::LeftButton);
    fireAdvance(d);
    QTest::mouseClick(option(d, 1), Qt::LeftButton);
    click(d, "buttonFinish");
    // Finish also stops the advance started by the second answer.
    QVERIFY(!advanceTimer(d)->isActive());
    // The conclusion is Normal although only 2 of 10 plates were answered, so the ratio counts
    // answered plates, here 2 of 2, and not the total.
    QCOMPARE(labelText(d, "labelConclusion"), QStringLiteral("Normal Color Vision"));
    QCOMPARE(labelText(d, "labelStats"), QStringLiteral("Total 10  Correct 2  Wrong 0"));
    // With no wrong ids, the last field is empty, so the line ends in a comma.
    QCOMPARE(storedLines(),
             QStringList { "Ann Lee,Female,2015-06-01|2026-03-04 10:20,Normal Color Vision,10,2,0," });
}

void TestColorVisionDlg::resultIsSavedOncePerRun()
{
    QWidget *d = open();
    QTest::mouseClick(option(d, 2), Qt::LeftButton);
    click(d, "buttonFinish");
    QCOMPARE(storedLines().size(), 1);

    // Visiting History and coming back to the result page does not save the run a second time.
    click(d, "buttonHistory");
    QCOMPARE(pageName(d), QStringLiteral("pageHistory"));
    click(d, "buttonHistoryReturn");
    QCOMPARE(pageName(d), QStringLiteral("pageResult"));
    QCOMPARE(storedLines().size(), 1);

    // Restart goes back to plate 1 with every option unlocked and unchecked.
    click(d, "buttonRestart");
    QCOMPARE(pageName(d), QStringLiteral("pageTest"));
    QCOMPARE(labelText(d, "labelProgress"), QStringLiteral("1 / 3"));
    QVERIFY(option(d, 2)->isEnabled() && !option(d, 2)->isChecked());
    // The clock is moved on one minute, so the second run is stamped a minute later. Its line is
    // appended after the first.
    clock->advanceMs(60 * 1000);
    QTest::mouseClick(option(d, 1), Qt::LeftButton);
    click(d, "buttonFinish");
    QCOMPARE(storedLines(),
             (QStringList { "Ann Lee,Female,2015-06-01|2026-03-04 10:20,Color Vision Deficiency,3,0,1,1",
                            "Ann Lee,Female,2015-06-01|2026-03-04 10:21,Normal Color Vision,3,1,0," }));

    click(d, "buttonExit");
    QVERIFY(!d->isVisible());
}

void TestColorVisionDlg::unsavedResultIsLoggedAndShown()
{
    // A directory at the file's path means the file cannot be opened for writing.
    QVERIFY(QDir().mkpath(storePath())); // a directory where the file should be
    LogCapture log;
    QWidget *d = open();
    QTest::mouseClick(option(d, 1), Qt::LeftButton);
    click(d, "buttonFinish");
    // The save failure is only logged, and the result is still shown as usual.
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("cvt: failed to save color vision record")));
    QCOMPARE(pageName(d), QStringLiteral("pageResult"));
    QCOMPARE(labelText(d, "labelConclusion"), QStringLiteral("Normal Color Vision"));
}

// The limit is 1000 records. With 999 stored, the new record is the 1000th and brings the warning;
// with 998 it does not.
void TestColorVisionDlg::storageFullWarning_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("warned");
    QTest::newRow("998 stored") << 998 << false;
    QTest::newRow("999 stored: the 1000th") << 999 << true;
    QTest::newRow("1000 stored: the 1001st") << 1000 << true;
}

void TestColorVisionDlg::storageFullWarning()
{
    QFETCH(int, stored);
    QFETCH(bool, warned);
    QList<CvtRecord> records;
    for (int i = 0; i < stored; ++i)
        records << record(QStringLiteral("P%1").arg(i), QStringLiteral("2025-01-01 08:00"), false);
    seed(records);

    QWidget *d = open();
    QTest::mouseClick(option(d, 1), Qt::LeftButton);
    QString shown;
    // A warning would run inside the click; without one the click returns with the box unanswered.
    ModalAnswerer answer([&shown](QWidget *box) {
        shown = boxText(box);
        ModalAnswerer::clickButton(QStringLiteral("buttonMiddle1"))(box);
    });
    // Finish both saves the run and shows any warning inside the same click.
    click(d, "buttonFinish");
    QCOMPARE(answer.answered(), warned);
    if (warned)
        QCOMPARE(
            shown,
            QStringLiteral(
                "Storage Full|Records reached the limit of 1000.\nPlease clear old records in History."));
    // The record is saved in every row, including past the limit; the warning does not block it.
    QCOMPARE(storedLines().size(), stored + 1);
    QCOMPARE(pageName(d), QStringLiteral("pageResult"));
}

void TestColorVisionDlg::chipsFitOneRowOrWrapCentred()
{
    // Nine wrong plates numbered 1 ... 9: one row.
    writeConfig(simplePlates(9));
    // Each plate is answered wrong, and the advance is fired by hand after each answer.
    QWidget *d = open();
    for (int i = 0; i < 9; ++i) {
        QTest::mouseClick(option(d, 2), Qt::LeftButton);
        fireAdvance(d);
    }
    QCOMPARE(pageName(d), QStringLiteral("pageResult"));
    QWidget *area = child<QWidget>(d, "widgetWrongChips");
    QList<QPushButton *> chips = area->findChildren<QPushButton *>();
    QCOMPARE(chips.size(), 9);
    QStringList labels;
    int left = 1000;
    int right = 0;
    for (QPushButton *chip : qAsConst(chips)) {
        labels << chip->text();
        // A single row in the 100-pixel-high area sits at (100 - 44) / 2 = 28.
        QCOMPARE(chip->y(), (100 - 44) / 2);
        QCOMPARE(chip->height(), 44);
        QVERIFY(chip->width() >= 44);
        left = qMin(left, chip->x());
        right = qMax(right, chip->geometry().right());
    }
    QCOMPARE(labels, (QStringList { "1", "2", "3", "4", "5", "6", "7", "8", "9" }));
    // The right margin is width - 1 - right(), since QRect::right() is x + width - 1. Centred
    // means both margins agree within one pixel.
    QVERIFY(qAbs(left - (area->width() - 1 - right)) <= 1); // centred

    // Thirty wrong plates: two rows, each centred, the block centred in the 100-pixel area.
    writeConfig(simplePlates(30));
    // The earlier dialog is destroyed before the new one is built with thirty plates.
    dialog.reset();
    d = open();
    for (int i = 0; i < 30; ++i) {
        QTest::mouseClick(option(d, 2), Qt::LeftButton);
        fireAdvance(d);
    }
    area = child<QWidget>(d, "widgetWrongChips");
    chips = area->findChildren<QPushButton *>();
    QCOMPARE(chips.size(), 30);
    QMap<int, QRect> rows; // y -> the row's extent
    for (QPushButton *chip : qAsConst(chips))
        rows[chip->y()] = rows.value(chip->y()).united(chip->geometry());
    // The second row starts at 44 + 12 = 56, which puts a 12-pixel gap between the rows.
    QCOMPARE(rows.keys(), (QList<int> { 0, 56 })); // (100 - (44 * 2 + 12)) / 2 = 0
    for (const QRect &extent : qAsConst(rows))
        QVERIFY2(qAbs(extent.left() - (area->width() - 1 - extent.right())) <= 1, "row not centred");
    // The first chip of the second row follows the last of the first in number order.
    QVERIFY(chips.first()->y() == 0 && chips.last()->y() == 56);
}

void TestColorVisionDlg::previewArrowsAndSwipe()
{
    writeConfig(simplePlates(4));
    QWidget *d = open();
    for (int i = 0; i < 4; ++i) {
        // Plate 3 right; 1, 2 and 4 wrong.
        QTest::mouseClick(option(d, i == 2 ? 1 : 2), Qt::LeftButton);
        fireAdvance(d);
    }
    QList<QPushButton *> chips = child<QWidget>(d, "widgetWrongChips")->findChildren<QPushButton *>();
    QCOMPARE(chips.size(), 3);
    // The chips are labelled with plate ids, so the third chip is plate 4, not 3.
    QCOMPARE(chips.at(2)->text(), QStringLiteral("4"));

    // Tapping the second chip opens the preview at its place among the wrong plates: plate 2,
    // shown as 2 of 3.
    QTest::mouseClick(chips.at(1), Qt::LeftButton);
    QCOMPARE(pageName(d), QStringLiteral("pagePreview"));
    QCOMPARE(labelText(d, "labelPreviewTitle"), QStringLiteral("Item 2"));
    QCOMPARE(labelText(d, "labelPreviewCount"), QStringLiteral("2 / 3"));
    QVERIFY(!child<QLabel>(d, "labelPreviewImage")->pixmap(Qt::ReturnByValue).isNull());

    auto *prev = child<QPushButton>(d, "buttonPreviewPrev");
    auto *next = child<QPushButton>(d, "buttonPreviewNext");
    QTest::mouseClick(prev, Qt::LeftButton);
    QCOMPARE(labelText(d, "labelPreviewTitle"), QStringLiteral("Item 1"));
    // On the first wrong plate the previous arrow is disabled and the next arrow is enabled.
    QVERIFY(!prev->isEnabled());
    QVERIFY(next->isEnabled());

    QLabel *image = child<QLabel>(d, "labelPreviewImage");
    // Press and release on the image at the same height. Only the horizontal distance matters, and
    // it must be at least 60 pixels.
    const auto swipe = [image](int fromX, int toX) {
        QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, QPoint(fromX, 200));
        QTest::mouseRelease(image, Qt::LeftButton, Qt::NoModifier, QPoint(toX, 200));
    };
    swipe(500, 441); // 59 pixels left: nothing
    QCOMPARE(labelText(d, "labelPreviewCount"), QStringLiteral("1 / 3"));
    swipe(500, 440); // 60 pixels left: the next
    QCOMPARE(labelText(d, "labelPreviewCount"), QStringLiteral("2 / 3"));
    // A 200-pixel swipe to the left reaches plate 4, the last one, which disables the next arrow.
    swipe(500, 300);
    QCOMPARE(labelText(d, "labelPreviewTitle"), QStringLiteral("Item 4"));
    QVERIFY(!next->isEnabled());
    QVERIFY(prev->isEnabled());
    swipe(500, 300); // past the last: nothing
    QCOMPARE(labelText(d, "labelPreviewCount"), QStringLiteral("3 / 3"));
    // A swipe to the right goes back one plate.
    swipe(300, 360); // 60 pixels right: the previous
    QCOMPARE(labelText(d, "labelPreviewCount"), QStringLiteral("2 / 3"));
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(labelText(d, "labelPreviewCount"), QStringLiteral("3 / 3"));
    // A click on the disabled arrow changes nothing.
    QTest::mouseClick(next, Qt::LeftButton); // disabled
    QCOMPARE(labelText(d, "labelPreviewCount"), QStringLiteral("3 / 3"));

    click(d, "buttonPreviewReturn");
    QCOMPARE(pageName(d), QStringLiteral("pageResult"));
}

void TestColorVisionDlg::historyListsNewestFirstWithFilterAndSearch()
{
    // Five records seeded oldest first. One has an empty name, and two are deficient with wrong
    // ids.
    seed({ record(QStringLiteral("Bob Stone"), QStringLiteral("2026-01-01 09:00"), true, QStringLiteral("2")),
           record(QStringLiteral("Carla Díaz"), QStringLiteral("2026-01-02 09:00"), false),
           record(QString(), QStringLiteral("2026-01-03 09:00"), false),
           record(QStringLiteral("Bonnie Hu"), QStringLiteral("2026-01-04 09:00"), true,
                  QStringLiteral("1 3")),
           record(QStringLiteral("Dan Ode"), QStringLiteral("2026-01-05 09:00"), false) });
    QWidget *d = open();
    QTest::mouseClick(option(d, 1), Qt::LeftButton);
    // Opening History from the test page stops the advance that the answer started.
    click(d, "buttonHistoryEntry"); // from the test page: stops the advance
    QVERIFY(!advanceTimer(d)->isActive());
    QCOMPARE(pageName(d), QStringLiteral("pageHistory"));

    auto *table = child<QTableWidget>(d, "tableHistory");
    const auto column = [table](int c) {
        QStringList texts;
        for (int r = 0; r < table->rowCount(); ++r)
            texts << (table->item(r, c) ? table->item(r, c)->text() : QString());
        return texts;
    };
    QCOMPARE(table->columnCount(), 6);
    // Rows are listed newest first, and an empty name shows as "(no name)".
    QCOMPARE(column(1), (QStringList { "Dan Ode", "Bonnie Hu", "(no name)", "Carla Díaz", "Bob Stone" }));
    QCOMPARE(column(2).first(), QStringLiteral("Male"));
    // The note counts every stored record against the limit of 1000.
    QCOMPARE(labelText(d, "labelHistoryNote"), QStringLiteral("5 / 1000 records"));
    // The conclusion column is coloured by result. It is underlined only when the record's wrong
    // ids match plates in the current configuration.
    QCOMPARE(table->item(1, 5)->foreground().color(), QColor(255, 100, 100));
    QCOMPARE(table->item(0, 5)->foreground().color(), QColor(100, 255, 100));
    QVERIFY(table->item(1, 5)->font().underline()); // plates 1 and 3 can be shown
    QVERIFY(!table->item(0, 5)->font().underline());

    // The toolbar ends at the table's right edge.
    auto *abnormalText = child<QPushButton>(d, "buttonHistoryAbnormalOnlyText");
    // The filter's text button ends at the table's right edge, and its icon button sits 5 pixels
    // to the left of it.
    QCOMPARE(abnormalText->geometry().right(), table->geometry().right());
    QCOMPARE(child<QPushButton>(d, "buttonHistoryAbnormalOnly")->geometry().right(), abnormalText->x() - 5);

    // The text button toggles the same abnormal-only filter as the icon button. The note still
    // counts all records, not only those shown.
    click(d, "buttonHistoryAbnormalOnlyText");
    QCOMPARE(column(1), (QStringList { "Bonnie Hu", "Bob Stone" }));
    QCOMPARE(labelText(d, "labelHistoryNote"), QStringLiteral("5 / 1000 records"));
    click(d, "buttonHistoryAbnormalOnly");
    QCOMPARE(table->rowCount(), 5);

    // A selection made before typing is dropped by the first key.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(table->model()->index(0, 0)).center());
    // Tapping a row's first cell selects it, and the selected row's icon differs from an
    // unselected row's.
    QVERIFY(table->item(0, 0)->icon().cacheKey() != table->item(1, 0)->icon().cacheKey());
    // Tapping the search field opens the keypad dialog. The answerer presses B, O and Enter, and
    // the search text comes out lower case.
    ModalAnswerer typeBo([](QWidget *keypad) {
        for (const char *key : { "buttonB", "buttonO", "buttonEnter" })
            QTest::mouseClick(keypad->findChild<QPushButton *>(QLatin1String(key)), Qt::LeftButton);
    });
    QTest::mouseClick(child<QLineEdit>(d, "editHistorySearch"), Qt::LeftButton);
    QVERIFY(typeBo.answered());
    QCOMPARE(typeBo.dialogClass(), QStringLiteral("KeypadDlg"));
    QCOMPARE(child<QLineEdit>(d, "editHistorySearch")->text(), QStringLiteral("bo"));
    QCOMPARE(column(1), (QStringList { "Bonnie Hu", "Bob Stone" }));
    // While a search is active, the note shows the number of matching records instead of the
    // total.
    QCOMPARE(labelText(d, "labelHistoryNote"), QStringLiteral("2 matching records"));
    QVERIFY(child<QPushButton>(d, "buttonHistoryDelete")->isEnabled());
    // Dan, selected before typing, is no longer selected.
    child<QLineEdit>(d, "editHistorySearch")->setText(QString());
    // With the search cleared, the newest row is back and its icon matches an unselected row, so
    // typing dropped the selection.
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Dan Ode"));
    QCOMPARE(table->item(0, 0)->icon().cacheKey(), table->item(1, 0)->icon().cacheKey());

    // Search by date; then one that matches nothing.
    child<QLineEdit>(d, "editHistorySearch")->setText(QStringLiteral("2026-01-03"));
    // The search also matches the test time, which finds the record with no name.
    QCOMPARE(column(1), QStringList { "(no name)" });
    child<QLineEdit>(d, "editHistorySearch")->setText(QStringLiteral("zz"));
    QCOMPARE(table->rowCount(), 1);
    // When nothing matches, one placeholder row spans all six columns; delete and select-all are
    // disabled.
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("No records"));
    QCOMPARE(table->columnSpan(0, 0), 6);
    QCOMPARE(labelText(d, "labelHistoryNote"), QStringLiteral("0 matching records"));
    QVERIFY(!child<QPushButton>(d, "buttonHistoryDelete")->isEnabled());
    QVERIFY(!child<QPushButton>(d, "buttonHistorySelectAllText")->isEnabled());

    // Return goes back to the plate that was on show, re-shown.
    click(d, "buttonHistoryReturn");
    // Return goes back to plate 1, shown again with its answer still checked.
    QCOMPARE(pageName(d), QStringLiteral("pageTest"));
    QCOMPARE(labelText(d, "labelProgress"), QStringLiteral("1 / 3"));
    QVERIFY(option(d, 1)->isChecked());

    // A new opening starts without filter or search.
    click(d, "buttonHistoryEntry");
    // Reopening History clears the search, and all five rows show again.
    QCOMPARE(child<QLineEdit>(d, "editHistorySearch")->text(), QString());
    QCOMPARE(table->rowCount(), 5);
}

void TestColorVisionDlg::historySelectAll()
{
    seed({ record("A", "2026-01-01 09:00", false), record("B", "2026-01-02 09:00", true),
           record("C", "2026-01-03 09:00", false) });
    QWidget *d = open();
    click(d, "buttonHistoryEntry");
    auto *table = child<QTableWidget>(d, "tableHistory");
    auto *all = child<QPushButton>(d, "buttonHistorySelectAll");
    // The select-all button's off icon serves as the unselected reference for the row icons as
    // well.
    const qint64 offKey = all->icon().cacheKey();
    const auto tapCheck = [table](int row) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(table->model()->index(row, 0)).center());
    };

    tapCheck(0);
    tapCheck(2);
    // With two of three rows selected, select-all still shows off.
    QCOMPARE(all->icon().cacheKey(), offKey);
    QVERIFY(table->item(0, 0)->icon().cacheKey() != offKey);
    tapCheck(1);
    // Selecting the third row turns select-all on by itself.
    QVERIFY(all->icon().cacheKey() != offKey); // every shown row selected

    click(d, "buttonHistorySelectAllText"); // all selected: clears
    QCOMPARE(all->icon().cacheKey(), offKey);
    for (int r = 0; r < 3; ++r)
        QCOMPARE(table->item(r, 0)->icon().cacheKey(), offKey);
    // The icon button selects all rows, just as the text button does.
    click(d, "buttonHistorySelectAll");
    for (int r = 0; r < 3; ++r)
        QVERIFY(table->item(r, 0)->icon().cacheKey() != offKey);

    // The check images lose their dark background.
    const QImage off
        = QIcon(child<QPushButton>(d, "buttonHistoryAbnormalOnly")->icon()).pixmap(32, 32).toImage();
    // JPEG has no alpha, so the resource's corner pixel is opaque. The icon's corner has alpha 0,
    // so the icon built from it is transparent there.
    QCOMPARE(off.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(QImage(QStringLiteral(":/pic/checkoff.jpg")).pixelColor(0, 0).alpha(), 255);
}

void TestColorVisionDlg::historyPreviewOfARecordsPlates()
{
    // The older record lists plates 77 and 78, which the three-plate configuration lacks. The
    // newer one lists plates 1 and 3.
    seed({ record("Old set", "2026-01-01 09:00", true, "77 78"),
           record("Eve", "2026-01-02 09:00", true, "1 3") });
    QWidget *d = open();
    click(d, "buttonHistoryEntry");
    auto *table = child<QTableWidget>(d, "tableHistory");
    const auto tap = [table](int row, int col) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(table->model()->index(row, col)).center());
    };
    tap(0, 0); // select Eve
    // Plates no longer in the configuration: not underlined, and a tap does nothing.
    QVERIFY(!table->item(1, 5)->font().underline());
    // The older record's ids match no plate, so a tap on them stays on the history page.
    tap(1, 5);
    QCOMPARE(pageName(d), QStringLiteral("pageHistory"));

    tap(0, 5);
    // The newest record's wrong plates open in the preview, counted among themselves: plate 1 is 1
    // of 2, and Next shows plate 3.
    QCOMPARE(pageName(d), QStringLiteral("pagePreview"));
    QCOMPARE(labelText(d, "labelPreviewTitle"), QStringLiteral("Item 1"));
    QCOMPARE(labelText(d, "labelPreviewCount"), QStringLiteral("1 / 2"));
    click(d, "buttonPreviewNext");
    QCOMPARE(labelText(d, "labelPreviewTitle"), QStringLiteral("Item 3"));

    click(d, "buttonPreviewReturn");
    QCOMPARE(pageName(d), QStringLiteral("pageHistory"));
    // Returning from the preview keeps the row selection.
    QVERIFY(table->item(0, 0)->icon().cacheKey() != table->item(1, 0)->icon().cacheKey()); // still selected
}

// Only the Delete button removes records. Cancel, closing the box and accepting it without any
// button all leave the file alone.
void TestColorVisionDlg::deleteAsksAndActsOnlyOnTheDeleteButton_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Cancel") << "buttonLeft1" << false;
    QTest::newRow("closed without a button") << "reject" << false;
    QTest::newRow("accepted without a button") << "accept" << false;
    QTest::newRow("Delete") << "buttonRight1" << true;
}

void TestColorVisionDlg::deleteAsksAndActsOnlyOnTheDeleteButton()
{
    QFETCH(QString, how);
    QFETCH(bool, deleted);
    seed({ record("A", "2026-01-01 09:00", false), record("B", "2026-01-02 09:00", true),
           record("C", "2026-01-03 09:00", false), record("D", "2026-01-04 09:00", false) });
    const QStringList before = storedLines();
    QWidget *d = open();
    click(d, "buttonHistoryEntry");
    auto *table = child<QTableWidget>(d, "tableHistory");
    for (int row : { 0, 2 }) // D and B
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(table->model()->index(row, 0)).center());

    QString shown;
    ModalAnswerer answer([&](QWidget *box) {
        shown = boxText(box);
        if (how == QLatin1String("reject"))
            ModalAnswerer::reject()(box);
        else if (how == QLatin1String("accept"))
            ModalAnswerer::accept()(box);
        else
            ModalAnswerer::clickButton(how)(box);
    });
    click(d, "buttonHistoryDelete");
    QVERIFY(answer.answered());
    // The confirmation states how many records are selected.
    QCOMPARE(shown, QStringLiteral("Delete Records|Delete the selected 2 record(s)?"));
    if (deleted) {
        // The two remaining lines stay in their original order. The table shows C above A, with no
        // row left selected.
        QCOMPARE(storedLines(), (QStringList { before.at(0), before.at(2) }));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("C"));
        QCOMPARE(labelText(d, "labelHistoryNote"), QStringLiteral("2 / 1000 records"));
        for (int r = 0; r < 2; ++r)
            QCOMPARE(table->item(r, 0)->icon().cacheKey(),
                     child<QPushButton>(d, "buttonHistorySelectAll")->icon().cacheKey());
    } else {
        // When nothing is deleted, both the file and all four rows stay unchanged.
        QCOMPARE(storedLines(), before);
        QCOMPARE(table->rowCount(), 4);
    }
}

void TestColorVisionDlg::deleteWithNothingSelected()
{
    seed({ record("A", "2026-01-01 09:00", false) });
    const QStringList before = storedLines();
    QWidget *d = open();
    click(d, "buttonHistoryEntry");
    QString shown;
    ModalAnswerer answer([&](QWidget *box) {
        shown = boxText(box);
        ModalAnswerer::clickButton(QStringLiteral("buttonMiddle1"))(box);
    });
    click(d, "buttonHistoryDelete");
    QVERIFY(answer.answered());
    // With no selection, Delete shows only a notice with one button, and no confirmation comes
    // first.
    QCOMPARE(shown, QStringLiteral("Delete Records|Please select records to delete."));
    QCOMPARE(storedLines(), before);
}

void TestColorVisionDlg::deleteKeepsLinesThatAreNoRecords()
{
    // A line from another version, invalid UTF-8 and a line torn by a power cut (no line feed)
    // are no records; deleting a record must not take them along.
    const QByteArray other = "v2;Ann;Female;2015-06-01;2026-01-01 08:00;Normal\n";
    const QByteArray binary = "\xff\xfe garbage \x80\n";
    const QByteArray torn = "Eve,Female,2013-01-01|2026-01-05 09:00,Normal Co";
    {
        QFile file(storePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file holds A, the foreign line, the undecodable bytes, B, an empty line, and the
        // torn line with no final line feed.
        file.write(CvtRecord::toLine(record("A", "2026-01-01 09:00", false)).toUtf8() + '\n' + other + binary
                   + CvtRecord::toLine(record("B", "2026-01-02 09:00", true)).toUtf8() + "\n\n" + torn);
    }
    QWidget *d = open();
    click(d, "buttonHistoryEntry");
    auto *table = child<QTableWidget>(d, "tableHistory");
    // Only A and B are read as records.
    QCOMPARE(table->rowCount(), 2);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(table->model()->index(0, 0)).center()); // B
    ModalAnswerer answer(ModalAnswerer::clickButton(QStringLiteral("buttonRight1")));
    click(d, "buttonHistoryDelete");
    QVERIFY(answer.answered());
    QCOMPARE(table->rowCount(), 1);
    QFile file(storePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // After B is deleted, every other line is kept in order. The empty line is dropped and the
    // torn line gains a line feed.
    QCOMPARE(file.readAll(),
             CvtRecord::toLine(record("A", "2026-01-01 09:00", false)).toUtf8() + '\n' + other + binary + torn
                 + '\n');
}

void TestColorVisionDlg::deleteThatCannotRewriteKeepsEverything()
{
    seed({ record("A", "2026-01-01 09:00", false), record("B", "2026-01-02 09:00", true) });
    const QStringList before = storedLines();
    // A directory at the temporary copy's path means the rewrite cannot create that copy.
    QVERIFY(QDir().mkpath(storePath() + QStringLiteral(".tmp"))); // the rewrite cannot write its copy
    QWidget *d = open();
    click(d, "buttonHistoryEntry");
    auto *table = child<QTableWidget>(d, "tableHistory");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(table->model()->index(0, 0)).center());
    const qint64 selectedKey = table->item(0, 0)->icon().cacheKey();

    QStringList shown;
    ModalAnswerer confirm([&](QWidget *box) {
        shown << boxText(box);
        // The failure message follows the confirmation.
        auto *failure = new ModalAnswerer([&](QWidget *second) {
            shown << boxText(second);
            ModalAnswerer::clickButton(QStringLiteral("buttonMiddle1"))(second);
        });
        // The failure box shows only after this handler returns, so its answerer is allocated on
        // the heap; destroying the dialog deletes it.
        connect(d, &QObject::destroyed, failure, &QObject::deleteLater);
        ModalAnswerer::clickButton(QStringLiteral("buttonRight1"))(box);
    });
    click(d, "buttonHistoryDelete");
    QVERIFY(confirm.answered());
    QCOMPARE(shown,
             (QStringList { "Delete Records|Delete the selected 1 record(s)?",
                            "Delete Records|Failed to update records." }));
    // After the failed rewrite, the file, the rows and the selection are all unchanged.
    QCOMPARE(storedLines(), before);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->icon().cacheKey(), selectedKey); // the selection stays
}

void TestColorVisionDlg::missingConfigurationEndsWithTheErrorBox()
{
    // Only the configuration file is removed; the plates stay.
    QFile::remove(configDir() + QStringLiteral("/cvt_config.json"));
    QString shown;
    ModalAnswerer answer([&](QWidget *box) {
        shown = boxText(box);
        ModalAnswerer::clickButton(QStringLiteral("buttonMiddle1"))(box);
    });
    ColorVisionDlg dlg(QStringLiteral("Ann"), QStringLiteral("Female"), QStringLiteral("2015-06-01"),
                       nullptr);
    // The error box was shown and answered while the constructor was still running.
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogClass(), QStringLiteral("MsgDialog"));
    QCOMPARE(shown, QStringLiteral("Error|Color vision config not available"));
    // The dialog rejects itself at the first turn of its own event loop.
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    // Rejecting the dialog writes no result file.
    QVERIFY(!QFile::exists(storePath()));
}

void TestColorVisionDlg::chineseCatalogue()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/translations/app_zh_CN.qm")));
    QCoreApplication::installTranslator(&translator);
    writeConfig({ Plate { 1, { "Circle", "Nothing" }, "Circle", "figure" } });
    QWidget *d = open();
    // The translator is removed right after construction. The texts stay translated, so they were
    // set while the dialog was being built.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(labelText(d, "labelQuestion"), QStringLiteral("您看到了什么图形？"));
    QCOMPARE(option(d, 2)->text(), QStringLiteral("什么都看不到"));
    // The button shows the translated text, while its cvtOption property keeps the untranslated
    // option.
    QCOMPARE(option(d, 2)->property("cvtOption").toString(), QStringLiteral("Nothing"));
    QCOMPARE(child<QPushButton>(d, "buttonFinish")->text(), QStringLiteral("完成"));
}

// Creates the application object and runs each test slot in turn. The moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestColorVisionDlg)
#include "tst_colorvisiondlg.moc"
