#include "application.h"
#include "fontreadahead.h"
#include "logcapture.h"

#include <QFontDatabase>
#include <QLocale>
#include <QPointer>
#include <QResource>
#include <QTranslator>
#include <QtTest>

class TestApplication : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void catalogueForEveryLanguage_data();
    void catalogueForEveryLanguage();
    void reloadReplacesTranslator();
    void missingCatalogueLeavesNoTranslator();
    void fontReadAhead_data();
    void fontReadAhead();

private:
    static Application *app() { return static_cast<Application *>(QCoreApplication::instance()); }
    static QList<QTranslator *> translators()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return app()->findChildren<QTranslator *>(QString(), Qt::FindDirectChildrenOnly);
    }
};

void TestApplication::catalogueForEveryLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("English") << "en_US";
    QTest::newRow("Chinese") << "zh_CN";
    QTest::newRow("Spanish") << "es_ES";
}

void TestApplication::catalogueForEveryLanguage()
{
    QFETCH(QString, locale);
    LogCapture log;
    QVERIFY(app()->loadLanguage(locale));
    QCOMPARE(QLocale().name(), locale);
    QVERIFY(
        log.contains(QStringLiteral("Loading translation file: \":/translations/app_%1.qm\"").arg(locale)));
    QVERIFY(log.contains(QStringLiteral("Switched language to locale: \"%1\"").arg(locale)));
    QCOMPARE(translators().size(), 1);
    // Stored as it is, the catalogue is read where it lies: a compressed one is inflated into a
    // copy at every load, the one at start-up included.
    const QResource catalogue(QStringLiteral(":/translations/app_%1.qm").arg(locale));
    QVERIFY(catalogue.isValid());
    QCOMPARE(catalogue.compressionAlgorithm(), QResource::NoCompression);
}

void TestApplication::reloadReplacesTranslator()
{
    QVERIFY(app()->loadLanguage(QStringLiteral("zh_CN")));
    const QList<QTranslator *> before = translators();
    QCOMPARE(before.size(), 1);
    QPointer<QTranslator> first = before.first();

    QVERIFY(app()->loadLanguage(QStringLiteral("zh_CN")));
    const QList<QTranslator *> after = translators();
    QVERIFY(first.isNull());
    QCOMPARE(after.size(), 1);
}

void TestApplication::missingCatalogueLeavesNoTranslator()
{
    QVERIFY(app()->loadLanguage(QStringLiteral("es_ES")));
    LogCapture log;
    QVERIFY(!app()->loadLanguage(QStringLiteral("fr_FR")));
    QVERIFY(log.contains(QStringLiteral("Failed to load translation file: \":/translations/app_fr_FR.qm\"")));
    QVERIFY(!log.contains(QStringLiteral("Switched language")));
    QVERIFY(translators().isEmpty());
    // The default locale is changed all the same.
    QCOMPARE(QLocale().name(), QStringLiteral("fr_FR"));
}

void TestApplication::fontReadAhead_data()
{
    QTest::addColumn<bool>("applicationReady");
    // A start that never gets as far as its application object leaves a thread that reads no more.
    QTest::newRow("abandoned") << false;
    QTest::newRow("application ready") << true;
}

void TestApplication::fontReadAhead()
{
    QFETCH(bool, applicationReady);
    {
        FontReadAhead fonts;
        if (applicationReady)
            fonts.applicationReady();
        // Its end waits for the thread, whatever it has got to.
    }
    // This thread reads the fonts' database now or finds it read.
    QVERIFY(QFontDatabase().families().contains(QStringLiteral("Sans Serif")));
}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
