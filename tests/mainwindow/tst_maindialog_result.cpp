// The screening road in the main window: a finished recording is uploaded to the loopback
// screening server, the result page shows the values and the one Pass/Refer judgement, and the
// record goes into the history.

#include "logcapture.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"
#include "msgdialog.h"
#include "rawhttppeer.h"
#include "screeningserver.h"
#include "textfit.h"
#include "uploaddlg.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>

using Result = VisionScreeningUploader::VisionResult;
using Answers = std::vector<RawHttpPeer::Answer>;
// Registers the answer list as a metatype so it can be used as a QTest data column.
Q_DECLARE_METATYPE(Answers)

namespace {

// Runs the uploader's own response parser on one line. Whether it succeeded is left for the caller
// to check through success.
Result parsed(const QString &line)
{
    Result r;
    VisionScreeningUploader::parseResponse(line, r);
    return r;
}

// Returns the first history record whose userName matches exactly. If there is none it returns a
// default record, so a later field comparison fails instead of crashing.
TestRecord recordOf(const QString &name)
{
    for (const TestRecord &r : HistoryManager::instance()->allRecords()) {
        if (r.userName == name)
            return r;
    }
    return TestRecord();
}

} // namespace

class TestMainDialogResult : public QObject
{
    Q_OBJECT

private slots:
    void passRefer_data();
    void passRefer();
    void wrapperLogLine();
    void resultPageAndRecord_data();
    void resultPageAndRecord();
    void languageSwitchKeepsTheResult();
    void longValuesShowWholeOrVisiblyCut_data();
    void longValuesShowWholeOrVisiblyCut();
    void recordingFinishedUploads();
    void hostileServerOnTheResultPage_data();
    void hostileServerOnTheResultPage();
    void recordingFinishedOffCameraPage();
    void failureShowsServerTextPlain();
    void confirmedCancelIgnoresLateResult();
    void regionChangeReachesUploader();
    void returnButtonDuringUpload();
};

void TestMainDialogResult::passRefer_data()
{
    QTest::addColumn<int>("profile");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("pass");
    // The leading word sent by the server does not decide the result: this line says Refer, yet
    // the window judges it Pass from the values, the profile and the age taken from the birth
    // date.
    QTest::newRow("Arnold, small values") << 0 << "Refer,0.25,0.50,-0.25,-0.25,90,90" << true;
    QTest::newRow("Arnold, cylinder -3") << 0 << "Pass,0.25,0.50,-3.00,-0.25,90,90" << false;
    QTest::newRow("Arthur2, small values") << 2 << "Refer,0.25,0.50,-0.25,-0.25,90,90" << true;
    QTest::newRow("Matta, sphere +5") << 1 << "Pass,5,0.50,0,0,90,90" << false;
    QTest::newRow("unknown profile: Arnold") << 9 << "Refer,0,0,0,0,90,90" << true;
    // An empty left sphere, cylinder or axis counts as unmeasured, and that judges Refer.
    QTest::newRow("unmeasured left eye") << 0 << "Pass,,0.50,,-0.25,,90" << false;
    // A sphere that is not a number also judges Refer, even though parsing still reports success.
    QTest::newRow("sphere no number") << 0 << "Pass,abc,0.50,0,-0.25,90,90" << false;
}

void TestMainDialogResult::passRefer()
{
    QFETCH(int, profile);
    QFETCH(QString, line);
    QFETCH(bool, pass);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create(false);
    // The profile is changed in the live config after the window is made; calculatePassRefer reads
    // it at call time.
    MainDialogTestAccess::config(w).profile = profile;
    // The judgement uses the age in months computed from this birth date against today's date.
    f.ui()->editDate->setText(QStringLiteral("2019-05-01"));
    const Result r = parsed(line);
    QVERIFY(r.success);
    QCOMPARE(w->calculatePassRefer(r), pass);
}

void TestMainDialogResult::wrapperLogLine()
{
    MainDialogFixture f;
    MainDialog *w = f.create(false);
    // A birth date exactly 30 months back makes the age logged below 30.
    const QDate birth = QDate::currentDate().addMonths(-30);
    f.ui()->editDate->setText(birth.toString(QStringLiteral("yyyy-MM-dd")));
    LogCapture log;
    // The log line prints the parsed values as received (1.25, -0.5), not as formatted for the
    // page.
    w->arnoldPassRefer(parsed(QStringLiteral("Pass,1.25,-0.5,0,-0.75,90,90")));
    QVERIFY2(log.contains(QStringLiteral("[Arnold] Age: 30 months LS: 1.25 RS: -0.5 LC: 0 RC: -0.75")),
             qPrintable(log.texts().join('\n')));
    // ageInMonths counts whole months: a birth date one year back gives 12.
    QCOMPARE(w->ageInMonths(QDate::currentDate().addYears(-1)), 12);
}

void TestMainDialogResult::resultPageAndRecord_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("page"); // SPHR CYLR AxisR SPHL CYLL AxisL IPD
    QTest::addColumn<bool>("pass");

    // An eight-field line carries the pupil distance (64) as its sixth field. Spheres and
    // cylinders are shown signed with two decimals, so 0.50 becomes "+0.50".
    QTest::newRow("Pass") << "Ann Pass"
                          << "Refer,0.25,0.50,-0.25,-0.25,64,90,180"
                          << QStringList { "+0.50", "-0.25", "5", "+0.25", "-0.25", "5", "64" } << true;
    // With only seven fields there is no pupil distance, and the box shows "--". A cylinder of
    // 0.00 is shown as "-0.00".
    QTest::newRow("Refer") << "Bo Refer"
                           << "Pass,-1.25,-0.50,-2.75,0.00,90,180"
                           << QStringList { "-0.50", "-0.00", "5", "-1.25", "-2.75", "95", "--" } << false;
    // Empty fields show as "-0.00" in the sphere and cylinder boxes and as "--" in the axis and
    // pupil distance boxes.
    QTest::newRow("unmeasured eye") << "Cy Unmeasured"
                                    << "Pass,,0.25,,-0.25,,,90"
                                    << QStringList { "+0.25", "-0.25", "5", "-0.00", "-0.00", "--", "--" }
                                    << false;
}

void TestMainDialogResult::resultPageAndRecord()
{
    QFETCH(QString, name);
    QFETCH(QString, line);
    QFETCH(QStringList, page);
    QFETCH(bool, pass);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    // The leading spaces check that the page shows the name as typed while the history stores it
    // trimmed; recordOf is searched with the bare name.
    f.ui()->editName->setText(QStringLiteral("  ") + name);
    f.ui()->editDate->setText(QStringLiteral("2018-02-03"));
    // The result is delivered while the window is on the Camera page, as it would be after a real
    // upload.
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Camera);

    const Result r = parsed(line);
    QVERIFY(r.success);
    // Calls the window's upload-finished handler directly with a parsed result; no network is
    // involved.
    MainDialogTestAccess::uploadFinished(w, r);

    QCOMPARE(w->currentPage(), PageID::Result);
    Ui::MainDialog *ui = f.ui();
    QCOMPARE(ui->labelUserName->text(), QStringLiteral("  ") + name);
    QCOMPARE(QStringList({ ui->labelSPHR->text(), ui->labelCYLR->text(), ui->labelAxisR->text(),
                           ui->labelSPHL->text(), ui->labelCYLL->text(), ui->labelAxisL->text(),
                           ui->labelIPD->text() }),
             page);
    // isVisibleTo is measured relative to the page, so the check holds whether or not the window
    // itself is on screen.
    QCOMPARE(ui->labelResultPass->isVisibleTo(ui->pageResult), pass);
    QCOMPARE(ui->labelResultRefer->isVisibleTo(ui->pageResult), !pass);
    // The receipt and the mails are made from the same result: the one judgement and the texts.
    const ScreeningResult *result = MainDialogTestAccess::screeningPage(w)->result();
    QVERIFY(result);
    QCOMPARE(result->pass, pass);
    QCOMPARE(result->rightSphere, page.at(0));

    // Found under the trimmed name, although the label still shows the two leading spaces.
    const TestRecord saved = recordOf(name);
    QCOMPARE(saved.userName, name);
    // No gender is chosen in the form, and the record says Male.
    QCOMPARE(saved.gender, QStringLiteral("Male"));
    QCOMPARE(saved.birthDate, QStringLiteral("2018-02-03"));
    QCOMPARE(saved.judgement, pass ? QStringLiteral("Pass") : QStringLiteral("Refer"));
    // The record's left axis is compared with the result's displayLeftAxis, not the page text; the
    // other five values equal the page texts.
    QCOMPARE(QStringList({ saved.rightSphere, saved.rightCylinder, saved.rightAxis, saved.leftSphere,
                           saved.leftCylinder, saved.leftAxis }),
             QStringList({ page.at(0), page.at(1), page.at(2), page.at(3), page.at(4), r.displayLeftAxis }));
    QCOMPARE(saved.ipd, r.ipd);
    // The test time is stored to the minute in yyyy-MM-dd hh:mm form.
    QVERIFY(QDateTime::fromString(saved.testTime, QStringLiteral("yyyy-MM-dd hh:mm")).isValid());
}

// Result -> settings -> language -> back: the same result, in the new language.
void TestMainDialogResult::languageSwitchKeepsTheResult()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    Ui::MainDialog *ui = f.ui();
    ui->editName->setText(QStringLiteral("Lu Wei"));
    ui->editDate->setText(QStringLiteral("2018-02-03"));
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Camera);
    MainDialogTestAccess::uploadFinished(w, parsed(QStringLiteral("Pass,-1.25,-0.50,-2.75,0.00,64,90,180")));
    QCOMPARE(w->currentPage(), PageID::Result);
    // The name and the seven values in page order, read back fresh on each call.
    const auto shown = [ui] {
        return QStringList { ui->labelUserName->text(), ui->labelSPHR->text(), ui->labelCYLR->text(),
                             ui->labelAxisR->text(),    ui->labelSPHL->text(), ui->labelCYLL->text(),
                             ui->labelAxisL->text(),    ui->labelIPD->text() };
    };
    const QStringList before { "Lu Wei", "-0.50", "-0.00", "5", "-1.25", "-2.75", "95", "64" };
    QCOMPARE(shown(), before);

    // Setup, Country, Chinese, then back twice: the language changes while the result page stays
    // underneath.
    QTest::mouseClick(ui->buttonSetup, Qt::LeftButton);
    QTest::mouseClick(ui->buttonCountry, Qt::LeftButton);
    QCOMPARE(w->currentPage(), PageID::Country);
    QTest::mouseClick(ui->buttonSelectChinese, Qt::LeftButton);
    QTest::mouseClick(ui->buttonCountryReturn, Qt::LeftButton);
    QTest::mouseClick(ui->buttonSetupReturn, Qt::LeftButton);
    QCOMPARE(w->currentPage(), PageID::Result);

    // Filling the page again in the new language must give the same values and the same Refer
    // judgement.
    QCOMPARE(shown(), before);
    QVERIFY(ui->labelResultRefer->isVisibleTo(ui->pageResult));
    QVERIFY(!ui->labelResultPass->isVisibleTo(ui->pageResult));
    // The form's own texts are Chinese now.
    QCOMPARE(ui->labelResultRefer->text(), QStringLiteral("转诊"));
}

void TestMainDialogResult::longValuesShowWholeOrVisiblyCut_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("values"); // SPHR CYLR AxisR SPHL CYLL AxisL IPD, as made for the page
    // Per box: n whole at the normal size, s whole at a smaller one, c cut, ? whole or cut (the
    // font decides).
    QTest::addColumn<QString>("fit");
    QTest::addColumn<QString>("language"); // the button of the language to check again in
    // An axis is shown as received where its cylinder is no number (here: none measured).
    // A sphere of 16 digits written out is longer than any value: it reads "ERR".
    QTest::newRow("16 digits")
        << "Pass,5666666666666666,5666666666666666,,,5666666666666666,5666666666666666,5666666666666666"
        << QStringList { "ERR",
                         "-0.00",
                         "5666666666666666",
                         "ERR",
                         "-0.00",
                         "5666666666666666",
                         "5666666666666666" }
        << "nncnncc"
        << "buttonSelectChinese";
    // Both spheres are 16 characters once signed and written out. The right one only fits whole in
    // a smaller font, while the left one fits at the normal size.
    QTest::newRow("spheres of 16 characters written out")
        << "Pass,-999999999999.99,999999999999.99,0,0,62,90,180"
        << QStringList { "+999999999999.99", "-0.00", "5", "-999999999999.99", "-0.00", "5", "62" }
        << "snnnnnn"
        << "buttonSelectSpanish";
    // Spheres are rounded to two decimals (-12.345678901234 becomes "-12.35"), while the right
    // axis and the pupil distance come through as received. Whether those two fit whole depends on
    // the font ('?'); the left axis box is always cut ('c').
    QTest::newRow("16 characters with a sign and a point")
        << "Refer,-12.345678901234,-12.345678901234,,,-12.345678901234,-12.345678901234,-12.345678901234"
        << QStringList { "-12.35",           "-0.00",           "-12.345678901234", "-12.35", "-0.00",
                         "-12.345678901234", "-12.345678901234" }
        << "nn?nn?c"
        << "buttonSelectSpanish";
    // Written out, a sphere in exponent form would be longer than any value.
    QTest::newRow("sphere in exponent form")
        << "Pass,-0.25,1e40,-0.50,,62,90,180"
        << QStringList { "ERR", "-0.00", "180", "-0.25", "-0.50", "10", "62" } << "nnnnnnn"
        << "buttonSelectChinese";
}

namespace {

// The order of the boxes matches the order of the values and fit columns.
QList<QLabel *> valueBoxes(Ui::MainDialog *ui)
{
    return { ui->labelSPHR, ui->labelCYLR,  ui->labelAxisR, ui->labelSPHL,
             ui->labelCYLL, ui->labelAxisL, ui->labelIPD };
}

// Each box shows its value whole (at 30 px, the form's size, or smaller down to 18 px), or cut
// with "…" at its end at 18 px; nothing of what it shows reaches past the box.
void verifyValueBoxes(Ui::MainDialog *ui, const QStringList &values, const QString &fit)
{
    // Each box is checked on its own against the general rules first, then against its letter in
    // fit.
    const QList<QLabel *> boxes = valueBoxes(ui);
    for (int i = 0; i < boxes.size(); ++i) {
        QLabel *box = boxes.at(i);
        const QString shown = box->text();
        const QString &whole = values.at(i);
        // QFontInfo reports the pixel size of the font actually resolved, not just the one that
        // was requested.
        const int size = QFontInfo(box->font()).pixelSize();
        const QString where
            = QStringLiteral("%1 shows \"%2\" at %3 px").arg(box->objectName(), shown).arg(size);
        // textCut returns a description of any text drawn past the box, and that description
        // becomes the failure message; empty means nothing spills over.
        QVERIFY2(textCut(box).isEmpty(), qPrintable(textCut(box)));
        // Any difference from the whole value counts as a cut, whatever its cause.
        const bool cut = shown != whole;
        if (cut) {
            // A cut is only allowed at the smallest size, 18 px, and must end with the ellipsis
            // U+2026.
            QVERIFY2(size == 18 && shown.endsWith(QChar(0x2026)), qPrintable(where));
            // What is shown before the ellipsis must be a non-empty start of the whole value. For
            // example, "-12.3456789…" is allowed for "-12.345678901234".
            QVERIFY2(shown.size() > 1 && whole.startsWith(shown.chopped(1)), qPrintable(where));
        } else {
            QVERIFY2(size >= 18 && size <= 30, qPrintable(where));
        }
        // 'n' means whole at 30 px, 's' whole below 30 px and 'c' cut. '?' falls through to
        // default, so only the general rules above apply.
        switch (fit.at(i).toLatin1()) {
        case 'n':
            QVERIFY2(!cut && size == 30, qPrintable(where));
            break;
        case 's':
            QVERIFY2(!cut && size < 30, qPrintable(where));
            break;
        case 'c':
            QVERIFY2(cut, qPrintable(where));
            break;
        default:
            break;
        }
    }
}

} // namespace

// A value too long for its box is shown whole in a smaller font, else cut with "…" at its end:
// never clipped so that its visible part reads as another number. A language switch fills the
// page again, and the next result's values are shown as always.
void TestMainDialogResult::longValuesShowWholeOrVisiblyCut()
{
    QFETCH(QString, line);
    QFETCH(QStringList, values);
    QFETCH(QString, fit);
    QFETCH(QString, language);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    Ui::MainDialog *ui = f.ui();
    ui->editName->setText(QStringLiteral("Long Values"));
    ui->editDate->setText(QStringLiteral("2018-02-03"));
    // Goes through settings to the language page, presses the named language button and returns to
    // the page underneath.
    const auto switchTo = [ui, w](const char *button) {
        QTest::mouseClick(ui->buttonSetup, Qt::LeftButton);
        QTest::mouseClick(ui->buttonCountry, Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
        QTest::mouseClick(ui->buttonCountryReturn, Qt::LeftButton);
        QTest::mouseClick(ui->buttonSetupReturn, Qt::LeftButton);
    };

    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Camera);
    MainDialogTestAccess::uploadFinished(w, parsed(line));
    QCOMPARE(w->currentPage(), PageID::Result);
    verifyValueBoxes(ui, values, fit);
    // Stops at the first failed pass, so one fault is not reported again by each later pass.
    if (QTest::currentTestFailed())
        return;
    // The string from qPrintable lives until the end of this statement, which covers the whole
    // call.
    switchTo(qPrintable(language));
    QCOMPARE(w->currentPage(), PageID::Result);
    verifyValueBoxes(ui, values, fit);
    if (QTest::currentTestFailed())
        return;

    // These are the texts for the ordinary line below: for example, 0.50 shows as "+0.50" and the
    // pupil distance 62 as "62".
    const QStringList normal { "+0.50", "-0.50", "10", "+0.25", "-0.25", "5", "62" };
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Camera);
    // An ordinary result after a long one must be back at 30 px and whole, so no smaller font
    // carries over from the earlier values.
    MainDialogTestAccess::uploadFinished(w, parsed(QStringLiteral("Pass,0.25,0.50,-0.25,-0.50,62,12,170")));
    verifyValueBoxes(ui, normal, QStringLiteral("nnnnnnn"));
    if (QTest::currentTestFailed())
        return;
    // A further language switch must not change how the ordinary values fit.
    switchTo("buttonSelectEnglish");
    QCOMPARE(w->currentPage(), PageID::Result);
    verifyValueBoxes(ui, normal, QStringLiteral("nnnnnnn"));
}

void TestMainDialogResult::recordingFinishedUploads()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    // The server answers one request with status 200 and this result line.
    ScreeningServer server({ QStringLiteral("200 normal Pass,0.25,0.50,-0.25,-0.25,62,90,180") });
    QVERIFY(server.isValid());
    // Writes the deployment files in the fixture's work directory so that the uploader sends to
    // this loopback server.
    writeScreeningDeployment(f.workDir(), server);
    // Sets up the device files so that the window's Wi-Fi status check finds a connected link.
    connectWifiStandIn(f.deviceRoot());
    MainDialog *w = f.create();
    // The link is up once a status check has found it.
    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::wifiManager(w).isConnected(), 30000);
    f.ui()->editName->setText(QStringLiteral("Dee Upload"));
    f.ui()->editDate->setText(QStringLiteral("2017-06-07"));
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Camera);
    QTemporaryDir dir;
    // A fresh 300 KiB file; its bytes are checked against the request the server saved.
    const QString video = makeFile(dir, QStringLiteral("recording.avi"), 300 * 1024);
    // A stale file at the old fixed path is not what goes up.
    f.deviceRoot().write(QStringLiteral("/tmp/pupil_video.avi"), "stale");

    // Feeding the finished recording to the screening page starts the upload and shows the
    // progress dialog.
    MainDialogTestAccess::screeningPage(w)->onRecordingFinished(video);
    QVERIFY(MainDialogTestAccess::uploadDlg(w));
    QVERIFY(MainDialogTestAccess::uploadDlg(w)->isVisible());
    QCOMPARE(w->runningJobs(), 1); // the idle power-off waits
    QTRY_COMPARE_WITH_TIMEOUT(w->currentPage(), PageID::Result, 30000);
    // The progress dialog is gone once the result page is shown.
    QVERIFY(!MainDialogTestAccess::uploadDlg(w));
    QCOMPARE(w->runningJobs(), 0);
    QVERIFY(f.ui()->labelResultPass->isVisibleTo(f.ui()->pageResult));
    const TestRecord saved = recordOf(QStringLiteral("Dee Upload"));
    // The record keeps the path of the uploaded video along with the judgement and values.
    QCOMPARE(saved.videoPath, video);
    QCOMPARE(saved.judgement, QStringLiteral("Pass"));
    QCOMPARE(saved.ipd, QStringLiteral("62"));
    QFile file(video);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first saved request carries this file's bytes, so the fresh recording was sent and not
    // the stale file at the old path.
    QVERIFY(server.savedRequest(0).contains(file.readAll()));
}

void TestMainDialogResult::hostileServerOnTheResultPage_data()
{
    QTest::addColumn<Answers>("answers"); // one per attempt, the last one repeated
    QTest::addColumn<QStringList>("page"); // SPHR CYLR AxisR SPHL CYLL AxisL IPD
    QTest::addColumn<int>("attempts");
    using Peer = RawHttpPeer;
    const QByteArray line = "Pass,0.50,0.25,-0.75,-0.50,62,90,180";
    // A complete 200 reply with the whole line, used as the retry answer and as the usual one.
    const Peer::Answer whole = Peer::answer({ Peer::send(Peer::reply(200, line)) });
    const QStringList shown { "+0.25", "-0.50", "10", "+0.50", "-0.75", "95", "62" };

    // Cut after 32 of its 36 bytes the line would read OS axis 67 and no pupil distance: the
    // attempt fails instead and the next one brings the whole line.
    QTest::newRow("reset inside the line")
        << Answers { Peer::answer({ Peer::send(Peer::reply(200, line.left(32), {}, 36)), Peer::reset() }),
                     whole }
        << shown << 2;
    // Same as the row above, but the peer ends the connection with a close instead of a reset; the
    // short body still fails the first attempt.
    QTest::newRow("closed inside the line")
        << Answers { Peer::answer({ Peer::send(Peer::reply(200, line.left(32), {}, 36)), Peer::close() }),
                     whole }
        << shown << 2;
    // The chunk header "10" is hex for 16, the length of the first piece. After a 100 ms pause the
    // rest follows as its own chunk; the two pieces must be joined into one line in a single
    // attempt.
    QTest::newRow("chunked in two pieces") << Answers { Peer::answer(
        { Peer::send(Peer::reply(200, {}, "Transfer-Encoding: chunked\r\n", -2) + "10\r\n" + line.left(16)),
          Peer::pause(100), Peer::send("\r\n" + Peer::chunked({ QString::fromLatin1(line.mid(16)) })) }) }
                                           << shown << 1;
    // The interim 100 Continue has to be skipped, and the final 200 reply read as the answer.
    QTest::newRow("100 Continue first")
        << Answers { Peer::answer({ Peer::send("HTTP/1.1 100 Continue\r\n\r\n"), Peer::pause(100),
                                    Peer::send(Peer::reply(200, line)) }) }
        << shown << 1;
    // Bytes that are no text never reach the page or the record: such a value is malformed.
    QStringList axisMalformed = shown;
    // The bytes added after the line join its last value, and the box that shows it, the right
    // axis, reads "ERR".
    axisMalformed[2] = QStringLiteral("ERR");
    // Three NUL bytes follow the line in the body.
    QTest::newRow("NUL bytes after the line")
        << Answers { Peer::answer({ Peer::send(Peer::reply(200, line + QByteArray(3, '\0'))) }) }
        << axisMalformed << 1;
    // The bytes 0xff and 0xfe cannot be decoded as UTF-8.
    QTest::newRow("invalid UTF-8 after the line")
        << Answers { Peer::answer({ Peer::send(Peer::reply(200, line + "\xff\xfe")) }) } << axisMalformed
        << 1;
    QStringList ipdMalformed = shown;
    // A BEL character inside "62" makes only the pupil distance box read "ERR".
    ipdMalformed[6] = QStringLiteral("ERR");
    // The other six values come through unchanged.
    QTest::newRow("a control character in the pupil distance") << Answers {
        Peer::answer({ Peer::send(Peer::reply(200, "Pass,0.50,0.25,-0.75,-0.50,6\a2,90,180")) })
    } << ipdMalformed << 1;
}

void TestMainDialogResult::hostileServerOnTheResultPage()
{
    QFETCH(Answers, answers);
    QFETCH(QStringList, page);
    QFETCH(int, attempts);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    // The peer serves the answers in order, one per connection, and repeats the last one.
    RawHttpPeer peer(answers);
    QVERIFY(peer.isValid());
    // The deployment points the uploader at the peer's port.
    writeScreeningDeployment(f.workDir(), peer.port());
    connectWifiStandIn(f.deviceRoot());
    MainDialog *w = f.create();
    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::wifiManager(w).isConnected(), 30000);
    // A name per data row, so recordOf finds this row's record among those the history already
    // holds.
    const QString name = QStringLiteral("Hostile %1").arg(QString::fromLatin1(QTest::currentDataTag()));
    f.ui()->editName->setText(name);
    f.ui()->editDate->setText(QStringLiteral("2017-06-07"));
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Camera);
    QTemporaryDir dir;
    MainDialogTestAccess::screeningPage(w)->onRecordingFinished(makeFile(dir, QStringLiteral("r.avi"), 3000));
    // Up to 60 s, leaving time for a failed first attempt and its retry.
    QTRY_COMPARE_WITH_TIMEOUT(w->currentPage(), PageID::Result, 60000);
    // The number of requests shows whether a cut reply was retried (2) or a whole one accepted at
    // once (1).
    QCOMPARE(peer.requests(), attempts);

    Ui::MainDialog *ui = f.ui();
    QCOMPARE(QStringList({ ui->labelSPHR->text(), ui->labelCYLR->text(), ui->labelAxisR->text(),
                           ui->labelSPHL->text(), ui->labelCYLL->text(), ui->labelAxisL->text(),
                           ui->labelIPD->text() }),
             page);
    const TestRecord saved = recordOf(name);
    // The saved record has exactly the page texts, including "ERR" for a malformed value.
    QCOMPARE(QStringList({ saved.rightSphere, saved.rightCylinder, saved.rightAxis, saved.leftSphere,
                           saved.leftCylinder, saved.leftAxis, saved.ipd }),
             page);
    // The history file holds text and line ends only.
    QFile history(HistoryManager::instance()->dataFile());
    QVERIFY(history.open(QIODevice::ReadOnly));
    const QByteArray bytes = history.readAll();
    QVERIFY(bytes.contains(name.toUtf8()));
    // Every byte must be printable or a newline, so no NUL, BEL or other control byte from the
    // server reaches the file.
    for (char c : bytes)
        QVERIFY2(uchar(c) >= 0x20 || c == '\n', qPrintable(QStringLiteral("byte %1").arg(int(uchar(c)))));
    // fromUtf8 turns invalid sequences into U+FFFD, so its absence means that no undecodable bytes
    // were stored.
    QVERIFY(!QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter));
}

void TestMainDialogResult::recordingFinishedOffCameraPage()
{
    MainDialogFixture f;
    // create(false) leaves the window off the Camera page, so the finished recording must not be
    // uploaded.
    MainDialog *w = f.create(false);
    LogCapture log;
    QTemporaryDir dir;
    MainDialogTestAccess::screeningPage(w)->onRecordingFinished(makeFile(dir, QStringLiteral("r.avi"), 1000));
    // The screening page only logs and returns: no dialog appears and the uploader stays idle.
    QVERIFY(log.contains(QStringLiteral(
        "[VisionScreening] Recording finished but no longer on Camera page, skipping upload")));
    QVERIFY(!MainDialogTestAccess::uploadDlg(w));
    QVERIFY(!VisionScreeningUploader::instance()->isUploading());
}

void TestMainDialogResult::failureShowsServerTextPlain()
{
    MainDialogFixture f;
    // The body is not a result line, and the text from the server is shown in the error box.
    ScreeningServer server({ QStringLiteral("200 normal <b>Bad</b>,1") });
    QVERIFY(server.isValid());
    writeScreeningDeployment(f.workDir(), server);
    connectWifiStandIn(f.deviceRoot());
    MainDialog *w = f.create();
    // The link is up once a status check has found it.
    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::wifiManager(w).isConnected(), 30000);
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Camera);
    QTemporaryDir dir;
    MainDialogTestAccess::screeningPage(w)->onRecordingFinished(makeFile(dir, QStringLiteral("r.avi"), 2000));
    QVERIFY(MainDialogTestAccess::uploadDlg(w)->isVisible());
    // Armed while the progress dialog is up: it answers the error box that follows.
    QString shown;
    // Starts as AutoText, so only a label that actually sets PlainText passes the check below.
    Qt::TextFormat format = Qt::AutoText;
    ModalAnswerer answer(
        [&](QWidget *dlg) {
            for (QLabel *label : dlg->findChildren<QLabel *>()) {
                // text() gives the same raw string for rich and plain labels, so the textFormat
                // check below is the one that tells them apart.
                if (label->text() == QLatin1String("<b>Bad</b>,1")) {
                    shown = label->text();
                    format = label->textFormat();
                }
            }
            // Queued, so the box closes after this callback returns rather than inside it.
            QMetaObject::invokeMethod(dlg, "reject", Qt::QueuedConnection);
        },
        30000);
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 30000);
    QCOMPARE(shown, QStringLiteral("<b>Bad</b>,1"));
    QCOMPARE(format, Qt::PlainText);
    // After a failed upload the window stays on the Camera page.
    QCOMPARE(w->currentPage(), PageID::Camera);
    // The upload's job count drops back to zero, though possibly only after the box has closed.
    QTRY_COMPARE_WITH_TIMEOUT(w->runningJobs(), 0, 10000);
}

void TestMainDialogResult::confirmedCancelIgnoresLateResult()
{
    MainDialogFixture f;
    // A slow reply keeps the 20 MiB upload running long enough to ask about cancelling it twice.
    ScreeningServer server({ QStringLiteral("200 slow Pass,0,0,0,0,0,0") }, false);
    QVERIFY(server.isValid());
    writeScreeningDeployment(f.workDir(), server);
    connectWifiStandIn(f.deviceRoot());
    MainDialog *w = f.create();
    // The link is up once a status check has found it.
    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::wifiManager(w).isConnected(), 30000);
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Camera);
    QTemporaryDir dir;
    LogCapture log;
    MainDialogTestAccess::screeningPage(w)->onRecordingFinished(
        makeFile(dir, QStringLiteral("big.avi"), 20 * 1024 * 1024));
    QVERIFY(VisionScreeningUploader::instance()->isUploading());
    // "Continue": the question stands alone, the progress box hidden under it and back after it.
    const QPointer<UploadDlg> progress = MainDialogTestAccess::uploadDlg(w);
    QVERIFY(progress->isVisible());
    bool hidden = false;
    {
        ModalAnswerer goOn(
            [&](QWidget *dialog) {
                // At the moment the question appears, the progress dialog must be hidden but still
                // open.
                hidden = !progress->isVisible() && progress->isOpen();
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonRight1")),
                                  Qt::LeftButton);
            },
            30000);
        // The question is modal and is answered within this call, so answered() can be checked
        // right after it.
        MainDialogTestAccess::uploadDlgCancelRequested(w);
        QVERIFY(goOn.answered());
    }
    // Answering "Continue" brings the progress dialog back and leaves the upload running.
    QVERIFY(hidden);
    QVERIFY(progress->isVisible());
    QVERIFY(VisionScreeningUploader::instance()->isUploading());

    // buttonLeft confirms the cancellation: the upload stops, the dialog goes and no job is left
    // running.
    ModalAnswerer answer(ModalAnswerer::clickButton(QStringLiteral("buttonLeft")), 30000);
    MainDialogTestAccess::uploadDlgCancelRequested(w);
    QVERIFY(answer.answered());
    QVERIFY(!VisionScreeningUploader::instance()->isUploading());
    // The dialog may already be deleted (null) or only hidden; either way it is no longer shown.
    QVERIFY(!progress || !progress->isVisible());
    QVERIFY(!MainDialogTestAccess::uploadDlg(w));
    QCOMPARE(w->runningJobs(), 0);
    // The aborted transfer still reports a failure, and the uploader logs that it ignores it
    // because the upload was cancelled.
    QTRY_VERIFY_WITH_TIMEOUT(
        log.contains(QStringLiteral("[VisionScreeningUploader] Upload was cancelled, ignoring failure")),
        30000);
    QCOMPARE(w->currentPage(), PageID::Camera);

    // A result that still arrives for the cancelled upload is ignored by the window too.
    MainDialogTestAccess::uploadFinished(w, parsed(QStringLiteral("Pass,0,0,0,0,0,0")));
    QVERIFY(log.contains(QStringLiteral("[VisionScreening] Upload was cancelled by user, ignoring result")));
    QCOMPARE(w->currentPage(), PageID::Camera);
}

void TestMainDialogResult::regionChangeReachesUploader()
{
    MainDialogFixture f;
    MainDialog *w = f.create(false);
    LogCapture log;
    MainDialogTestAccess::regionSelected(w, 1); // India
    QCOMPARE(VisionScreeningUploader::instance()->currentConfig().region, 1);
    MainDialogTestAccess::regionSelected(w, 2); // China
    // The window's selection index and the uploader's region code are not the same number: 2
    // becomes 0, 1 stays 1 and 0 becomes 3.
    QCOMPARE(VisionScreeningUploader::instance()->currentConfig().region, 0);
    MainDialogTestAccess::regionSelected(w, 0); // America
    QCOMPARE(VisionScreeningUploader::instance()->currentConfig().region, 3);
    // Each of the three changes logs the sync line once.
    QCOMPARE(log.count(QStringLiteral(
                 "[Config Sync] Server region updated in both AppConfig and VisionScreeningUploader")),
             3);
    // The last selection is saved to the config file by name.
    QCOMPARE(f.savedConfig(QStringLiteral("global/server_region")).toString(), QStringLiteral("America"));
}

void TestMainDialogResult::returnButtonDuringUpload()
{
    MainDialogFixture f;
    ScreeningServer server({ QStringLiteral("200 slow Pass,0,0,0,0,0,0") }, false);
    QVERIFY(server.isValid());
    writeScreeningDeployment(f.workDir(), server);
    connectWifiStandIn(f.deviceRoot());
    MainDialog *w = f.create();
    // The link is up once a status check has found it.
    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::wifiManager(w).isConnected(), 30000);
    // Starting from InfoInput gives the return button a page to go back to.
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::InfoInput);
    MainDialogTestAccess::openCameraPage(w);
    QTemporaryDir dir;
    MainDialogTestAccess::screeningPage(w)->onRecordingFinished(
        makeFile(dir, QStringLiteral("big.avi"), 20 * 1024 * 1024));
    QVERIFY(VisionScreeningUploader::instance()->isUploading());

    // "Continue" leaves the page and the upload as they were.
    {
        // buttonRight answers the question raised by the return button with "Continue", keeping
        // both the page and the upload.
        ModalAnswerer answer(ModalAnswerer::clickButton(QStringLiteral("buttonRight")), 20000);
        QTest::mouseClick(f.ui()->buttonCameraReturn, Qt::LeftButton);
        QVERIFY(answer.answered());
    }
    QCOMPARE(w->currentPage(), PageID::Camera);
    QVERIFY(VisionScreeningUploader::instance()->isUploading());

    // buttonLeft cancels the upload, and the return then goes through.
    ModalAnswerer answer(ModalAnswerer::clickButton(QStringLiteral("buttonLeft")), 20000);
    QTest::mouseClick(f.ui()->buttonCameraReturn, Qt::LeftButton);
    QVERIFY(answer.answered());
    QVERIFY(!VisionScreeningUploader::instance()->isUploading());
    QVERIFY(!MainDialogTestAccess::uploadDlg(w));
    // The window is back on the page it came from, with no running job left.
    QCOMPARE(w->currentPage(), PageID::InfoInput);
    QCOMPARE(w->runningJobs(), 0);
}

OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialogResult)
#include "tst_maindialog_result.moc"
