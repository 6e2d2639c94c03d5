// A muxed recording (MP4 or TS) as the first recording of the process, on the host media kit,
// which makes no encoder channel before the H.264 encoder is registered. The registration is
// once per process, so this executable records nothing else before; CTest runs the TS row on its
// own as well (tst_recorderfirststream_ts).
#include "hostmediakit.h"
#include "mediakit.h"
#include "stderrcapture.h"
#include "videorecorder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestRecorderFirstStream : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        hostkit::reset();
        hostkit::setPaced(false);
        MppSysConf conf {};
        conf.alignment = 32;
        QCOMPARE(AW_MPI_SYS_SetConf(&conf), 0);
        QCOMPARE(AW_MPI_SYS_Init(), 0);
        QCOMPARE(AW_MPI_VI_CreateVipp(0), 0);
        ViAttr attr {};
        attr.width = 1920;
        attr.height = 1080;
        attr.pixelFormat = mppFourcc('N', 'V', '2', '1');
        attr.fps = 60;
        QCOMPARE(AW_MPI_VI_SetVippAttr(0, &attr), 0);
        QCOMPARE(AW_MPI_VI_EnableVipp(0), 0);
    }

    void cleanupTestCase() { hostkit::reset(); }

    void registersTheEncoder_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("mp4") << "mp4";
        QTest::newRow("ts") << "ts";
    }

    void registersTheEncoder()
    {
        QFETCH(QString, format);
        StderrCapture err;
        VideoRecorder rec;
        VideoRecorder::Settings s;
        s.gop = 1;
        s.durationMs = 200;
        s.outputDir = dir.filePath(format);
        rec.setSettings(s);
        QSignalSpy finished(&rec, &VideoRecorder::recordingFinished);
        QVERIFY2(rec.startRecording(format, QString()), qPrintable(err.lines().join(QString())));
        QVERIFY(!err.contains("AW_MPI_VENC_CreateChn failed"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        const QString path = finished.at(0).at(0).toString();
        QVERIFY(path.endsWith("." + format));
        QVERIFY(QFile(path).size() > 0);
    }

private:
    QTemporaryDir dir;
};

QTEST_GUILESS_MAIN(TestRecorderFirstStream)
#include "tst_recorderfirststream.moc"
