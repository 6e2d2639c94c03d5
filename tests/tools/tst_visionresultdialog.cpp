// The upload result dialog: sizes, and every state the uploader's signals lead it through.

#include "visionresultdialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using Result = VisionScreeningUploader::VisionResult;

class TestVisionResultDialog : public QObject
{
    Q_OBJECT

private:
    // Flattens the results table into one "item | value" string per row, so a whole table can be
    // checked with a single QCOMPARE. Every row must have items in both columns, because both
    // cells are read without a check.
    static QStringList rows(const VisionResultDialog &d)
    {
        QStringList out;
        for (int r = 0; r < d.tableResults->rowCount(); ++r)
            out << d.tableResults->item(r, 0)->text() + QStringLiteral(" | ")
                    + d.tableResults->item(r, 1)->text();
        return out;
    }
    // Builds a successful result with fixed display values for both eyes, so that only the IPD and
    // the raw reply change between rows. The display strings are used exactly as given, signs
    // included, and the expected rows in success_data repeat them that way.
    static Result success(const QString &ipd, const QString &raw)
    {
        Result r;
        r.success = true;
        r.displayLeftSphere = QStringLiteral("-1.25");
        r.displayLeftCylinder = QStringLiteral("-0.50");
        r.displayLeftAxis = QStringLiteral("90");
        r.displayRightSphere = QStringLiteral("+0.25");
        r.displayRightCylinder = QStringLiteral("-0.00");
        r.displayRightAxis = QStringLiteral("180");
        r.ipd = ipd;
        r.rawResponse = raw;
        return r;
    }

private slots:
    // The rows walk each unit boundary. Below 1024 the value is printed in bytes as it is,
    // negative values too. From 1024 to just under 1048576 it is KB with two decimals. From
    // 1048576 on it is MB, and there is no larger unit.
    void formatSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << qint64(-5) << QStringLiteral("-5 字节");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0 字节");
        QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 字节");
        QTest::newRow("1024") << qint64(1024) << QStringLiteral("1.00 KB");
        QTest::newRow("1536") << qint64(1536) << QStringLiteral("1.50 KB");
        // 1048575 / 1024 is 1023.999..., which prints with two decimals as 1024.00 KB and does not
        // move up to MB.
        QTest::newRow("1048575 rounds up") << qint64(1048575) << QStringLiteral("1024.00 KB");
        QTest::newRow("1048576") << qint64(1048576) << QStringLiteral("1.00 MB");
        QTest::newRow("50 MB") << qint64(52428800) << QStringLiteral("50.00 MB");
        // 5368709120 does not fit in 32 bits, so this row checks that the whole 64-bit value
        // reaches the formatter; 5368709120 / 1048576 = 5120.
        QTest::newRow("5 GB, 64-bit") << qint64(5368709120LL) << QStringLiteral("5120.00 MB");
    }
    // Each row gets a fresh dialog, so no state carries over from earlier rows.
    void formatSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        VisionResultDialog d;
        QCOMPARE(d.formatSize(bytes), text);
    }

    // A dialog that has just been built and has had no upload calls: hidden, not modal, a fixed
    // 680 x 500 size, the progress bar at 0 and showing, and both result groups hidden.
    void idle()
    {
        VisionResultDialog d;
        QVERIFY(!d.isVisible());
        QVERIFY(!d.isModal());
        QCOMPARE(d.windowTitle(), QStringLiteral("Vision Screening Result"));
        QCOMPARE(d.size(), QSize(680, 500));
        // CustomizeWindowHint together with only WindowTitleHint leaves the frame without its own
        // close button, so buttonClose is the only way to close the dialog.
        QCOMPARE(d.windowFlags(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        QCOMPARE(d.labelTitle->text(), QStringLiteral("Vision Screening"));
        QCOMPARE(d.labelStatus->text(), QStringLiteral("Preparing to upload..."));
        QCOMPARE(d.progressBar->value(), 0);
        QVERIFY(!d.progressBar->isHidden());
        QVERIFY(d.groupResponse->isHidden());
        QVERIFY(d.groupResults->isHidden());
        QVERIFY(d.buttonClose->isEnabled());
        QCOMPARE(d.buttonClose->text(), QStringLiteral("×"));
        QCOMPARE(d.tableResults->columnCount(), 2);
        QCOMPARE(d.tableResults->horizontalHeaderItem(0)->text(), QStringLiteral("Item"));
        QCOMPARE(d.tableResults->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
    }

    void uploadingThenProgress()
    {
        VisionResultDialog d;
        // showUploading shows the dialog itself, with no separate show() call, and disables the
        // close button for as long as the upload runs.
        d.showUploading(QStringLiteral("/mnt/UDISK/camera_20260101_120000.avi"));
        QVERIFY(d.isVisible());
        QCOMPARE(d.labelTitle->text(), QStringLiteral("Vision Screening - Uploading"));
        QCOMPARE(d.labelStatus->text(),
                 QStringLiteral("Uploading video: /mnt/UDISK/camera_20260101_120000.avi"));
        QVERIFY(!d.buttonClose->isEnabled());
        // The close button cannot be pressed while uploading.
        QSignalSpy closed(&d, &VisionResultDialog::closed);
        // A click on a disabled button emits nothing, so closed stays at 0 and the dialog stays
        // open.
        QTest::mouseClick(d.buttonClose, Qt::LeftButton);
        QCOMPARE(closed.count(), 0);
        QVERIFY(d.isVisible());

        // 512 of 2048 is 25%; the status line formats both sizes through formatSize, so 512 stays
        // in bytes and 2048 becomes 2.00 KB.
        d.updateProgress(512, 2048);
        QCOMPARE(d.progressBar->value(), 25);
        QCOMPARE(d.labelStatus->text(), QStringLiteral("Uploaded: 512 字节 / 2.00 KB (25%)"));
        // Truncated, in 64-bit arithmetic.
        d.updateProgress(5368709119LL, 5368709120LL);
        // 5368709119 * 100 / 5368709120 is 99.99..., which is truncated to 99 and never rounded up
        // to 100; the product itself needs more than 32 bits.
        QCOMPARE(d.progressBar->value(), 99);
        QCOMPARE(d.labelStatus->text(), QStringLiteral("Uploaded: 5120.00 MB / 5120.00 MB (99%)"));
        // No total: nothing changes.
        d.updateProgress(5, 0);
        d.updateProgress(5, -1);
        QCOMPARE(d.progressBar->value(), 99);
        QCOMPARE(d.labelStatus->text(), QStringLiteral("Uploaded: 5120.00 MB / 5120.00 MB (99%)"));
        // A plain upload leaves the status label with no style sheet at all.
        QCOMPARE(d.labelStatus->styleSheet(), QString());
    }

    // showRetrying resets the bar and turns the status orange. Later progress updates change only
    // the text, so the orange stays until showUploading starts a new upload.
    void retryingStyleOutlivesProgress()
    {
        VisionResultDialog d;
        d.showUploading(QStringLiteral("/tmp/a.avi"));
        d.updateProgress(1024, 2048);
        // Attempt 2 of 3. The text has two lines, and the title and the disabled close button stay
        // as they were for the upload.
        d.showRetrying(2, 3);
        QCOMPARE(d.labelStatus->text(), QStringLiteral("Upload failed, retrying 2/3...\nPlease wait"));
        QCOMPARE(d.labelStatus->styleSheet(), QStringLiteral("QLabel { color: orange; font-weight: bold; }"));
        // The 50% reached before the retry goes back to 0.
        QCOMPARE(d.progressBar->value(), 0);
        QCOMPARE(d.labelTitle->text(), QStringLiteral("Vision Screening - Uploading"));
        QVERIFY(!d.buttonClose->isEnabled());
        d.updateProgress(2048, 4096);
        // 2048 of 4096 gives 50%. The text is replaced, but the retry style set before is kept.
        QCOMPARE(d.labelStatus->text(), QStringLiteral("Uploaded: 2.00 KB / 4.00 KB (50%)"));
        QCOMPARE(d.labelStatus->styleSheet(), QStringLiteral("QLabel { color: orange; font-weight: bold; }"));
        // A new upload starts plain again.
        d.showUploading(QStringLiteral("/tmp/b.avi"));
        QCOMPARE(d.labelStatus->styleSheet(), QString());
    }

    // The status is "✓ " followed by the first comma-separated field of the raw reply, trimmed. An
    // IPD row is added unless the IPD text is empty or exactly "0".
    void success_data()
    {
        QTest::addColumn<QString>("ipd");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("rows");
        // Both eye rows are always present. They are built from the display fields with "D" after
        // each power and "°" after the axis.
        const QStringList two { QStringLiteral("Left Eye | Sphere: -1.25D, Cylinder: -0.50D, Axis: 90°"),
                                QStringLiteral("Right Eye | Sphere: +0.25D, Cylinder: -0.00D, Axis: 180°") };
        QTest::newRow("ipd 62") << "62"
                                << "Pass,-1.25,0.25,-0.50,0,62,90,180"
                                << "✓ Pass" << (two + QStringList { QStringLiteral("IPD | 62 mm") });
        // " Refer ,-1.25" gives "✓ Refer" because the first field is trimmed. An IPD of "0" adds
        // no row.
        QTest::newRow("ipd 0") << "0"
                               << " Refer ,-1.25"
                               << "✓ Refer" << two;
        QTest::newRow("ipd empty") << ""
                                   << "Pass"
                                   << "✓ Pass" << two;
        // "0.0" still gets a row, so only the exact text "0" counts as having no IPD.
        QTest::newRow("ipd 0.0 is a value")
            << "0.0"
            << "Pass,1"
            << "✓ Pass" << (two + QStringList { QStringLiteral("IPD | 0.0 mm") });
        // An empty reply has an empty first field, which leaves just "✓ " with its trailing space.
        QTest::newRow("empty reply") << "61"
                                     << ""
                                     << "✓ " << (two + QStringList { QStringLiteral("IPD | 61 mm") });
    }
    // The rows pass through uploading and a retry first, so the result has to replace the orange
    // retry style with green and enable the close button again.
    void success()
    {
        QFETCH(QString, ipd);
        QFETCH(QString, raw);
        QFETCH(QString, status);
        QFETCH(QStringList, rows);
        VisionResultDialog d;
        d.showUploading(QStringLiteral("/tmp/a.avi"));
        d.showRetrying(1, 3);
        d.showResult(success(ipd, raw));
        QVERIFY(d.isVisible());
        QCOMPARE(d.labelTitle->text(), QStringLiteral("Vision Screening - Success"));
        QCOMPARE(d.labelStatus->text(), status);
        QCOMPARE(d.labelStatus->styleSheet(), QStringLiteral("QLabel { color: green; font-weight: bold; }"));
        // On success the progress bar is hidden and both the response group and the results group
        // are shown.
        QVERIFY(d.progressBar->isHidden());
        QVERIFY(!d.groupResponse->isHidden());
        QVERIFY(!d.groupResults->isHidden());
        // The whole raw reply is shown unchanged, not just its first field.
        QCOMPARE(d.labelResponse->text(), raw);
        QCOMPARE(TestVisionResultDialog::rows(d), rows);
        QVERIFY(d.buttonClose->isEnabled());
    }

    // A result with success false, arriving after an earlier success, becomes a response-format
    // error rather than a failure.
    void responseFormatError()
    {
        VisionResultDialog d;
        d.showUploading(QStringLiteral("/tmp/a.avi"));
        d.showResult(success(QStringLiteral("64"), QStringLiteral("Pass,1,2,3,4,64,90,90")));
        Result bad;
        bad.success = false;
        // The reply contains markup and a comma, to check both the cut at the first comma and how
        // the text is rendered.
        bad.rawResponse = QStringLiteral("<b>Server busy</b>, try later");
        d.showResult(bad);
        QCOMPARE(d.labelTitle->text(), QStringLiteral("Vision Screening - Response Format Error"));
        // The status keeps only the text before the first comma. Both labels use plain text, so
        // the tags appear as written instead of being rendered.
        QCOMPARE(d.labelStatus->text(), QStringLiteral("✗ <b>Server busy</b>"));
        QCOMPARE(d.labelStatus->textFormat(), Qt::PlainText);
        QCOMPARE(d.labelResponse->textFormat(), Qt::PlainText);
        QCOMPARE(d.labelStatus->styleSheet(), QStringLiteral("QLabel { color: orange; font-weight: bold; }"));
        QCOMPARE(d.labelResponse->text(), QStringLiteral("<b>Server busy</b>, try later"));
        QVERIFY(!d.groupResponse->isHidden());
        QVERIFY(d.groupResults->isHidden());
        // The three rows from the earlier success are still in the table; only their group is
        // hidden.
        QCOMPARE(d.tableResults->rowCount(), 3); // hidden, not emptied
        QVERIFY(d.progressBar->isHidden());
        QVERIFY(d.buttonClose->isEnabled());
    }

    // Whatever error text is passed, including an empty one, the status reads "✗ Timeout".
    void failureAlwaysTimeout_data()
    {
        QTest::addColumn<QString>("error");
        QTest::newRow("HTTP 500") << "HTTP 500";
        QTest::newRow("empty") << "";
        QTest::newRow("file missing") << "Video file not found";
    }
    // A success followed by a new upload shows that showUploading empties the table, hides the
    // results and shows the progress bar again, all before the failure arrives.
    void failureAlwaysTimeout()
    {
        QFETCH(QString, error);
        VisionResultDialog d;
        d.showUploading(QStringLiteral("/tmp/a.avi"));
        d.showResult(success(QStringLiteral("64"), QStringLiteral("Pass")));
        d.showUploading(QStringLiteral("/tmp/b.avi"));
        QVERIFY(!d.progressBar->isHidden());
        QVERIFY(d.groupResults->isHidden());
        QCOMPARE(d.tableResults->rowCount(), 0);
        d.showFailure(error);
        QCOMPARE(d.labelTitle->text(), QStringLiteral("Vision Screening - Failed"));
        QCOMPARE(d.labelStatus->text(), QStringLiteral("✗ Timeout"));
        QCOMPARE(d.labelStatus->styleSheet(), QStringLiteral("QLabel { color: red; font-weight: bold; }"));
        QVERIFY(d.progressBar->isHidden());
        QVERIFY(d.groupResponse->isHidden());
        QVERIFY(d.groupResults->isHidden());
        // The raw reply from the earlier success no longer shows in the response label.
        QCOMPARE(d.labelResponse->text(), QString());
        QVERIFY(d.buttonClose->isEnabled());
        QVERIFY(d.isVisible());
    }

    // Clicking the enabled close button emits closed and also accepts the dialog, and accepting it
    // hides it.
    void closeEmitsAndHides()
    {
        VisionResultDialog d;
        d.showUploading(QStringLiteral("/tmp/a.avi"));
        d.showFailure(QStringLiteral("x"));
        QSignalSpy closed(&d, &VisionResultDialog::closed);
        QSignalSpy accepted(&d, &QDialog::accepted);
        QTest::mouseClick(d.buttonClose, Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(accepted.count(), 1);
        QVERIFY(!d.isVisible());
        // Nothing else is reset; the next upload shows it again.
        QCOMPARE(d.labelTitle->text(), QStringLiteral("Vision Screening - Failed"));
        // Nothing else was reset on close, so the next showUploading is what shows the dialog
        // again, with the progress bar visible and close disabled.
        d.showUploading(QStringLiteral("/tmp/c.avi"));
        QVERIFY(d.isVisible());
        QVERIFY(!d.progressBar->isHidden());
        QVERIFY(!d.buttonClose->isEnabled());
    }
};

// Creates the application object and runs each test slot in turn. The moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestVisionResultDialog)
#include "tst_visionresultdialog.moc"
