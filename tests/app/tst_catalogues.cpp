// Every text the program's sources hand to tr() (or QT_TR_NOOP, QT_TRANSLATE_NOOP,
// QCoreApplication::translate, or put in a form) has a finished translation in the Chinese and the
// Spanish catalogues under the context it is looked up in. lupdate reads the sources into a scratch
// catalogue; the project's catalogues of one language, taken together as lrelease merges them, must
// answer each of its entries. The few texts that stay in English are listed below with the reason.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

// Named: the test class, which has linkage, holds some of these types.
namespace cataloguestest {

// The folders whose sources make up the program (tests and benchmarks are not shown to anyone).
const QStringList sourceFolders { "app",     "core",     "platform", "dialogs",     "mainwindow", "capture",
                                  "network", "printing", "mail",     "visiontests", "tools" };

// Classes whose tr() lupdate cannot follow: it files their texts under the class, but they are
// looked up in other contexts.
const QHash<QString, QStringList> lookedUpIn {
    // EyeTestHistory::tr() translates in the context of the dialog that shows the history.
    { "EyeTestHistory", { "AcuityDlg", "MarsDlg" } },
};

struct KeptInEnglish
{
    const char *locale;
    const char *context;
    const char *source;
};

// The acuity test's title, its records' heading, the arrows of its answer buttons, its result
// formats and its "Select All" have always been translated into Chinese only: in Spanish the acuity
// dialog shows them as written, like the acuity pages of the devices in use.
const KeptInEnglish keptInEnglish[] = {
    { "es_ES", "AcuityDlg", "Naked-Eye Acuity Test" },
    { "es_ES", "AcuityDlg", "Naked-Eye Acuity Result" },
    { "es_ES", "AcuityDlg", "Acuity" },
    { "es_ES", "AcuityDlg", "Acuity %1 (5-scale %2)" },
    { "es_ES", "AcuityDlg", "%1 (5-scale %2)" },
    { "es_ES", "AcuityDlg", "Acuity Records" },
    { "es_ES", "AcuityDlg", "Below 0.1" },
    { "es_ES", "AcuityDlg", "↑" },
    { "es_ES", "AcuityDlg", "↓" },
    { "es_ES", "AcuityDlg", "←" },
    { "es_ES", "AcuityDlg", "→" },
    { "es_ES", "AcuityDlg", "Select All" },
};

struct Entry
{
    QString context;
    QString source;
    QString comment;
    bool numerus = false;
    // Where the scratch catalogue found it: the file relative to the catalogue, and the line.
    QString file;
    QString line;
    // In a project catalogue: a translation that lrelease compiles and that is done.
    bool finished = false;

    QString key() const { return context + QChar(4) + source + QChar(4) + comment; }
};

// The messages of one catalogue file.
QVector<Entry> readCatalogue(const QString &path, QString *error)
{
    QVector<Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return entries;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Entry entry;
    QString text;
    QString type;
    QStringList forms;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringRef name = xml.name();
            if (name == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                entry = Entry();
                entry.context = context;
                entry.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
                text.clear();
                type.clear();
                forms.clear();
            } else if (name == QLatin1String("location") && entry.file.isEmpty()) {
                const QXmlStreamAttributes a = xml.attributes();
                entry.file = a.value(QLatin1String("filename")).toString();
                entry.line = a.value(QLatin1String("line")).toString();
            } else if (name == QLatin1String("source")) {
                entry.source = xml.readElementText();
            } else if (name == QLatin1String("comment")) {
                entry.comment = xml.readElementText();
            } else if (name == QLatin1String("translation")) {
                type = xml.attributes().value(QLatin1String("type")).toString();
                if (!entry.numerus)
                    text = xml.readElementText();
            } else if (name == QLatin1String("numerusform")) {
                forms << xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // Unfinished, obsolete and vanished entries are not done; an empty text shows the source.
            bool filled = entry.numerus ? !forms.isEmpty() : !text.isEmpty();
            for (const QString &form : qAsConst(forms))
                filled = filled && !form.isEmpty();
            entry.finished = type.isEmpty() && filled;
            entries << entry;
        }
    }
    if (xml.hasError())
        *error = QStringLiteral("%1:%2: %3").arg(path).arg(xml.lineNumber()).arg(xml.errorString());
    return entries;
}

} // namespace cataloguestest

using namespace cataloguestest;

class TestCatalogues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyTextIsTranslated_data();
    void everyTextIsTranslated();
    void keptInEnglishIsStillSo();
    void everyClassHasItsContext();

private:
    QDir sourceDir;
    QTemporaryDir scratchDir;
    QVector<Entry> sourceTexts;
    QString lupdateErrors;

    // The finished translations of one language, by key.
    QSet<QString> finishedIn(const QString &locale);
    static bool isKeptInEnglish(const QString &locale, const Entry &entry);
};

void TestCatalogues::initTestCase()
{
    sourceDir = QDir(qEnvironmentVariable("OCULANE_SOURCE_DIR"));
    QVERIFY2(sourceDir.exists(QStringLiteral("resources/translations")), "OCULANE_SOURCE_DIR is not set");
    const QString lupdate = qEnvironmentVariable("LUPDATE", QStringLiteral("lupdate"));

    QStringList files;
    for (const QString &folder : sourceFolders) {
        QDirIterator it(sourceDir.filePath(folder), { "*.cpp", "*.h", "*.ui" }, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    QVERIFY(files.size() > 100);
    files.sort();

    QVERIFY(scratchDir.isValid());
    const QString scratch = scratchDir.filePath(QStringLiteral("scratch.ts"));
    QFile list(scratchDir.filePath(QStringLiteral("sources.lst")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(files.join(QLatin1Char('\n')).toUtf8() + '\n');
    list.close();
    QProcess run;
    run.start(lupdate,
              { QStringLiteral("-locations"), QStringLiteral("absolute"),
                QStringLiteral("@") + list.fileName(), QStringLiteral("-ts"), scratch });
    QVERIFY2(run.waitForFinished(120000), qPrintable(lupdate + QStringLiteral(" did not finish")));
    lupdateErrors = QString::fromLocal8Bit(run.readAllStandardError());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(lupdateErrors));

    QString error;
    sourceTexts = readCatalogue(scratch, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The forms and the main window's messages alone are several hundred.
    QVERIFY(sourceTexts.size() > 300);
}

QSet<QString> TestCatalogues::finishedIn(const QString &locale)
{
    QSet<QString> finished;
    const QDir translations(sourceDir.filePath(QStringLiteral("resources/translations")));
    const QStringList files = translations.entryList({ QStringLiteral("*_%1.ts").arg(locale) }, QDir::Files);
    if (files.isEmpty())
        qWarning() << "no catalogue for" << locale;
    for (const QString &name : files) {
        QString error;
        for (const Entry &entry : readCatalogue(translations.filePath(name), &error)) {
            if (entry.finished)
                finished.insert(entry.key());
        }
        if (!error.isEmpty())
            qWarning().noquote() << error;
    }
    return finished;
}

bool TestCatalogues::isKeptInEnglish(const QString &locale, const Entry &entry)
{
    for (const KeptInEnglish &kept : keptInEnglish) {
        if (locale == QLatin1String(kept.locale) && entry.context == QLatin1String(kept.context)
            && entry.source == QString::fromUtf8(kept.source))
            return true;
    }
    return false;
}

void TestCatalogues::everyTextIsTranslated_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("Chinese") << "zh_CN";
    QTest::newRow("Spanish") << "es_ES";
}

void TestCatalogues::everyTextIsTranslated()
{
    QFETCH(QString, locale);
    const QSet<QString> finished = finishedIn(locale);
    QVERIFY(!finished.isEmpty());
    QStringList missing;
    for (const Entry &text : qAsConst(sourceTexts)) {
        const QStringList contexts = lookedUpIn.value(text.context, { text.context });
        for (const QString &context : contexts) {
            Entry asLookedUp = text;
            asLookedUp.context = context;
            if (finished.contains(asLookedUp.key()) || isKeptInEnglish(locale, asLookedUp))
                continue;
            const QString file = QDir::cleanPath(QDir(scratchDir.path()).absoluteFilePath(text.file));
            missing << QStringLiteral("%1 \"%2\" (%3:%4)")
                           .arg(context, text.source, sourceDir.relativeFilePath(file), text.line);
        }
    }
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("no finished %1 translation for %2 text(s):\n  %3")
                            .arg(locale)
                            .arg(missing.size())
                            .arg(missing.join(QStringLiteral("\n  ")))));
}

void TestCatalogues::keptInEnglishIsStillSo()
{
    // A row whose text has left the sources, or has meanwhile been translated, goes.
    QStringList stale;
    for (const KeptInEnglish &kept : keptInEnglish) {
        const QString locale = QLatin1String(kept.locale);
        bool inSources = false;
        for (const Entry &text : qAsConst(sourceTexts)) {
            const QStringList contexts = lookedUpIn.value(text.context, { text.context });
            inSources = inSources
                || (text.source == QString::fromUtf8(kept.source)
                    && contexts.contains(QLatin1String(kept.context)));
        }
        Entry entry;
        entry.context = QLatin1String(kept.context);
        entry.source = QString::fromUtf8(kept.source);
        if (!inSources || finishedIn(locale).contains(entry.key()))
            stale << QStringLiteral("%1 %2 \"%3\"").arg(locale, entry.context, entry.source);
    }
    QVERIFY2(stale.isEmpty(), qPrintable(stale.join(QLatin1Char('\n'))));
}

void TestCatalogues::everyClassHasItsContext()
{
    // A class without Q_OBJECT translates in its base class's context, not in its own, where
    // lupdate files its texts: none may call tr() unless it looks its context up itself.
    static const QRegularExpression lacks(QStringLiteral("Class '([\\w:]+)' lacks Q_OBJECT macro"));
    QStringList wrong;
    auto it = lacks.globalMatch(lupdateErrors);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!lookedUpIn.contains(m.captured(1)))
            wrong << m.captured(0);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
