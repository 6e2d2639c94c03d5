// Every text the program's sources hand to tr() (or QT_TR_NOOP, QT_TRANSLATE_NOOP,
// QCoreApplication::translate, or put in a form) has a finished translation in the Chinese and the
// Spanish catalogues under the context it is looked up in. lupdate reads the sources into a scratch
// catalogue; the project's catalogues of one language, taken together as lrelease merges them, must
// answer each of its entries. A translation that reads as its English source is no translation: it
// counts only for a text without letters or for one listed below, with the reason it stays so.
//
// lupdate sees literal texts only. A text the code translates through a variable (a table, a stored
// value, a configuration's answer) reaches the catalogues only when it is marked with
// QT_TRANSLATE_NOOP: a call that translates a variable in a context it names must have its texts
// marked in that context in its own file, one whose context is itself a variable is listed below,
// and the colour-vision configuration's answers must be among the marked texts.
#include "sourcescan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// Calls that translate a variable in a context that is itself a variable: the contexts they look
// their texts up in, each of which must hold texts marked somewhere in the sources.
struct VariableLookup
{
    const char *file;
    QStringList contexts;
};
const VariableLookup variableLookups[] = {
    // The history page of the acuity and Mars dialogs: the result column's heading (marked by each
    // dialog) and the stored genders (marked beside the call).
    { "visiontests/eyetesthistory.cpp", { "AcuityDlg", "MarsDlg" } },
};

// The configuration whose answers the colour-vision dialog shows translated in its context; a
// number answer is shown as written.
const char *const colourVisionConfig = "visiontests/config/cvt/cvt_config.json";
const char *const colourVisionContext = "ColorVisionDlg";

// Texts that read as their English source in a language, with the reason. An empty context stands
// for every context.
struct KeptInEnglish
{
    QStringList locales;
    QString context;
    QStringList sources;
    const char *reason;
};

const QVector<KeptInEnglish> keptInEnglish = {
    { { "es_ES" },
      "AcuityDlg",
      { "Naked-Eye Acuity Test", "Naked-Eye Acuity Result", "Acuity", "Acuity %1 (5-scale %2)",
        "%1 (5-scale %2)", "Acuity Records", "Below 0.1", "Select All" },
      "the acuity test's title, its records' heading, its result formats and its \"Select All\" have always "
      "been translated into Chinese only: in Spanish the acuity dialog shows them as written, like the "
      "acuity pages of the devices in use" },
    { { "es_ES" },
      "MainDialog",
      { "Naked-Eye Acuity" },
      "the extended page's button names the acuity test as the acuity dialog does" },
    { { "es_ES" },
      "MainDialog",
      { "Extended Functions", "Color Vision", "Contrast Sensitivity", "America", "Exp",
        "the \"Matta/Silbert\". It may be beneficial to optimise sensitivity, so that ", "false referrals.",
        "Arnold is best at maximizing sensitivity and specificity for the latest AAPOS " },
      "the Spanish form has always shown the extended page, the region America, the exposure field and "
      "these lines of the referral page as written, like the devices in use; the referral lines are "
      "sentences of the criteria's English description" },
    { { "zh_CN", "es_ES" },
      "KeypadDlg",
      { "q", "w", "e", "r", "t", "y", "u", "i", "o", "p", "a", "s", "d",    "f",
        "g", "h", "j", "k", "l", "z", "x", "c", "v", "b", "n", "m", ".?123" },
      "the on-screen keyboard types Latin letters" },
    { { "zh_CN", "es_ES" }, "BtListDlg", { "MAC" }, "a Bluetooth address is called so in every language" },
    { { "es_ES" },
      "BtListDlg",
      { "RSSI" },
      "the signal strength's technical name, as Spanish screens show it" },
    { { "zh_CN", "es_ES" },
      "MainDialog",
      { "SPHR", "SPH", "CYLR", "CYL", "CYLL", "AXISR", "AXIS", "AXISL", "IPD", "PD", "OD", "OS", "mm" },
      "the refraction's abbreviations and units as optometrists write them in every language (OD and OS are "
      "Latin)" },
    { { "zh_CN", "es_ES" },
      "MainDialog",
      { "Arnold", "Arthur2", "Matta/Silbert", "Matta" },
      "the referral criteria are named after their authors" },
    { { "zh_CN", "es_ES" },
      "MainDialog",
      { "v0.0.4", "V1.0.0" },
      "the form's version numbers, which the program replaces by its own" },
    { { "zh_CN", "es_ES" },
      "MarsDlg",
      { "logCS", "logCS %1" },
      "the unit of contrast sensitivity, written so in every language" },
    { { "es_ES" },
      "EmailSenderWorker",
      { "RS", "RC", "LS", "LC", "IPD" },
      "the batch report's short column heads, as Spanish reports print them" },
    { { "zh_CN", "es_ES" },
      "EmailSenderWorker",
      { "Male", "Female", "Pass", "Refer" },
      "the reports keep the record's stored words in every language" },
    { { "es_ES" }, QString(), { "Error", "No", "Normal", "India", "China" }, "the same word in Spanish" },
};

// A text without letters (digits, signs, arrows, placeholders) reads the same in every language and
// needs no translation.
bool hasLetters(const QString &source)
{
    static const QRegularExpression placeholder(QStringLiteral("%L?\\d+|%n"));
    QString text = source;
    text.remove(placeholder);
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

struct Location
{
    QString file; // relative to the catalogue
    int line = 0;
};

struct Entry
{
    QString context;
    QString source;
    QString comment;
    bool numerus = false;
    // Where the scratch catalogue found it.
    QVector<Location> locations;
    // In a project catalogue: a translation that lrelease compiles and that is done, and whether it
    // reads as the source (white space aside).
    bool finished = false;
    bool sameAsSource = false;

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
    QString lastFile;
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
            } else if (name == QLatin1String("location")) {
                // A location without a file name is in the file of the one before.
                const QXmlStreamAttributes a = xml.attributes();
                if (a.hasAttribute(QLatin1String("filename")))
                    lastFile = a.value(QLatin1String("filename")).toString();
                entry.locations << Location { lastFile, a.value(QLatin1String("line")).toInt() };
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
            if (!entry.numerus)
                forms = QStringList { text };
            bool filled = !forms.isEmpty();
            for (const QString &form : qAsConst(forms)) {
                filled = filled && !form.isEmpty();
                entry.sameAsSource = entry.sameAsSource || form.trimmed() == entry.source.trimmed();
            }
            entry.finished = type.isEmpty() && filled;
            entries << entry;
        }
    }
    if (xml.hasError())
        *error = QStringLiteral("%1:%2: %3").arg(path).arg(xml.lineNumber()).arg(xml.errorString());
    return entries;
}

// A call of the sources that translates a text that is no literal.
struct VariableSite
{
    QString file; // relative to the source tree
    int line = 0;
    QString context; // empty when the context is no literal either
    QString call;
};

// The code with its comments and raw strings blanked out; line breaks and positions stay.
QString blankComments(const QString &code)
{
    QString out = code;
    const auto blank = [&out](int from, int to) {
        for (int i = from; i < to && i < out.size(); ++i) {
            if (out[i] != QLatin1Char('\n'))
                out[i] = QLatin1Char(' ');
        }
    };
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (c == QLatin1Char('/') && i + 1 < out.size() && out[i + 1] == QLatin1Char('/')) {
            const int end = out.indexOf(QLatin1Char('\n'), i);
            blank(i, end < 0 ? out.size() : end);
            i = end < 0 ? out.size() : end;
        } else if (c == QLatin1Char('/') && i + 1 < out.size() && out[i + 1] == QLatin1Char('*')) {
            const int end = out.indexOf(QLatin1String("*/"), i + 2);
            blank(i, end < 0 ? out.size() : end + 2);
            i = end < 0 ? out.size() : end + 1;
        } else if (c == QLatin1Char('R') && i + 1 < out.size() && out[i + 1] == QLatin1Char('"')
                   && (i == 0 || !(out[i - 1].isLetterOrNumber() || out[i - 1] == QLatin1Char('_')))) {
            const int open = out.indexOf(QLatin1Char('('), i);
            if (open < 0)
                break;
            const QString delimiter = out.mid(i + 2, open - i - 2);
            const int end = out.indexOf(QLatin1Char(')') + delimiter + QLatin1Char('"'), open);
            const int stop = end < 0 ? out.size() : end + delimiter.size() + 2;
            blank(i, stop);
            i = stop - 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            for (++i; i < out.size() && out[i] != c; ++i) {
                if (out[i] == QLatin1Char('\\'))
                    ++i;
            }
        }
    }
    return out;
}

bool isLiteralText(const QString &argument)
{
    const QString a = argument.trimmed();
    return a.startsWith(QLatin1Char('"')) || a.startsWith(QLatin1String("QT_TR_NOOP"))
        || a.startsWith(QLatin1String("QT_TRANSLATE_NOOP"));
}

// The calls of one source file that translate a variable. Declarations and definitions of a
// function named tr (their parameter is a type) are no calls.
QVector<VariableSite> variableSites(const QString &relative, const QString &code)
{
    static const QRegularExpression call(
        QStringLiteral("(\\b(?:QCoreApplication|QApplication)::|\\bqApp->)?\\b(tr|translate)\\s*\\("));
    static const QRegularExpression declaration(QStringLiteral("^(?:const\\s+)?char\\s*\\*"));
    const QString text = blankComments(code);
    QVector<VariableSite> sites;
    auto it = call.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const bool isTranslate = m.captured(2) == QLatin1String("translate");
        // translate() of anything but the application is a painter's or a transform's.
        if (isTranslate && m.captured(1).isEmpty())
            continue;
        const int open = m.capturedEnd(0) - 1;
        const int close = closingBracket(text, open);
        if (close < 0)
            continue;
        const QStringList args = splitTopLevel(text.mid(open + 1, close - open - 2), QLatin1Char(','));
        const int textArg = isTranslate ? 1 : 0;
        if (args.size() <= textArg || args.at(textArg).isEmpty()
            || declaration.match(args.at(textArg).trimmed()).hasMatch())
            continue;
        // lupdate files a text only when the text, and for translate() its context, are literals.
        const bool literalContext = !isTranslate || args.at(0).startsWith(QLatin1Char('"'));
        if (literalContext && isLiteralText(args.at(textArg)))
            continue;
        VariableSite site;
        site.file = relative;
        site.line = text.left(m.capturedStart(0)).count(QLatin1Char('\n')) + 1;
        site.call = text.mid(m.capturedStart(0), close - m.capturedStart(0)).simplified();
        if (isTranslate && args.at(0).startsWith(QLatin1Char('"')) && args.at(0).endsWith(QLatin1Char('"')))
            site.context = args.at(0).mid(1, args.at(0).size() - 2);
        sites << site;
    }
    return sites;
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
    void textsTranslatedThroughAVariableAreMarked();
    void colourVisionAnswersAreMarked();
    void aTranslationThatReadsAsItsSourceIsNone_data();
    void aTranslationThatReadsAsItsSourceIsNone();
    void findsTheCallsThatTranslateAVariable();

private:
    QDir sourceDir;
    QTemporaryDir scratchDir;
    QStringList sourceFiles;
    QVector<Entry> sourceTexts;
    QString lupdateErrors;

    // The finished translations of one language, by key.
    QHash<QString, Entry> finishedIn(const QString &locale);
    static bool isKeptInEnglish(const QString &locale, const Entry &entry);
    static bool counts(const QString &locale, const Entry &translation);
    QString sourcePath(const Location &location) const;
    // The entries of `context` marked (QT_TRANSLATE_NOOP, QT_TR_NOOP) in the source file
    // `relative`, or in any file when it is empty.
    QStringList markedTexts(const QString &context, const QString &relative);
    QHash<QString, QStringList> sourceLines;
    QHash<QString, QHash<QString, Entry>> catalogues;
};

void TestCatalogues::initTestCase()
{
    sourceDir = QDir(qEnvironmentVariable("OCULANE_SOURCE_DIR"));
    QVERIFY2(sourceDir.exists(QStringLiteral("resources/translations")), "OCULANE_SOURCE_DIR is not set");
    const QString lupdate = qEnvironmentVariable("LUPDATE", QStringLiteral("lupdate"));

    for (const QString &folder : sourceFolders) {
        QDirIterator it(sourceDir.filePath(folder), { "*.cpp", "*.h", "*.ui" }, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            sourceFiles << it.next();
    }
    QVERIFY(sourceFiles.size() > 100);
    sourceFiles.sort();

    QVERIFY(scratchDir.isValid());
    const QString scratch = scratchDir.filePath(QStringLiteral("scratch.ts"));
    QFile list(scratchDir.filePath(QStringLiteral("sources.lst")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(sourceFiles.join(QLatin1Char('\n')).toUtf8() + '\n');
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

bool TestCatalogues::counts(const QString &locale, const Entry &translation)
{
    return translation.finished
        && (!translation.sameAsSource || !hasLetters(translation.source)
            || isKeptInEnglish(locale, translation));
}

QHash<QString, Entry> TestCatalogues::finishedIn(const QString &locale)
{
    if (catalogues.contains(locale))
        return catalogues.value(locale);
    QHash<QString, Entry> &finished = catalogues[locale];
    const QDir translations(sourceDir.filePath(QStringLiteral("resources/translations")));
    const QStringList files = translations.entryList({ QStringLiteral("*_%1.ts").arg(locale) }, QDir::Files);
    if (files.isEmpty())
        qWarning() << "no catalogue for" << locale;
    for (const QString &name : files) {
        QString error;
        for (const Entry &entry : readCatalogue(translations.filePath(name), &error)) {
            if (entry.finished)
                finished.insert(entry.key(), entry);
        }
        if (!error.isEmpty())
            qWarning().noquote() << error;
    }
    return finished;
}

bool TestCatalogues::isKeptInEnglish(const QString &locale, const Entry &entry)
{
    for (const KeptInEnglish &kept : keptInEnglish) {
        if (kept.locales.contains(locale) && (kept.context.isEmpty() || entry.context == kept.context)
            && kept.sources.contains(entry.source))
            return true;
    }
    return false;
}

QString TestCatalogues::sourcePath(const Location &location) const
{
    return sourceDir.relativeFilePath(
        QDir::cleanPath(QDir(scratchDir.path()).absoluteFilePath(location.file)));
}

QStringList TestCatalogues::markedTexts(const QString &context, const QString &relative)
{
    static const QRegularExpression mark(QStringLiteral("\\bQT_(?:TR|TRANSLATE)_NOOP\\b"));
    QStringList texts;
    for (const Entry &entry : qAsConst(sourceTexts)) {
        if (entry.context != context)
            continue;
        for (const Location &location : entry.locations) {
            const QString file = sourcePath(location);
            if (!relative.isEmpty() && file != relative)
                continue;
            if (!sourceLines.contains(file)) {
                QFile source(sourceDir.filePath(file));
                if (source.open(QIODevice::ReadOnly))
                    sourceLines.insert(file, QString::fromUtf8(source.readAll()).split(QLatin1Char('\n')));
            }
            // The mark is on the text's line or, when the call is wrapped, on the line before.
            const QStringList &lines = sourceLines[file];
            const int at = location.line - 1;
            if ((at >= 0 && at < lines.size() && lines.at(at).contains(mark))
                || (at >= 1 && at - 1 < lines.size() && lines.at(at - 1).contains(mark))) {
                texts << entry.source;
                break;
            }
        }
    }
    return texts;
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
    const QHash<QString, Entry> finished = finishedIn(locale);
    QVERIFY(!finished.isEmpty());
    QStringList missing;
    QStringList english;
    for (const Entry &text : qAsConst(sourceTexts)) {
        if (!hasLetters(text.source))
            continue; // the same in every language, translated or not
        const QStringList contexts = lookedUpIn.value(text.context, { text.context });
        for (const QString &context : contexts) {
            Entry asLookedUp = text;
            asLookedUp.context = context;
            const auto found = finished.constFind(asLookedUp.key());
            if ((found != finished.cend() && counts(locale, *found)) || isKeptInEnglish(locale, asLookedUp))
                continue;
            const QString where = text.locations.isEmpty() ? QString()
                                                           : QStringLiteral(" (%1:%2)")
                                                                 .arg(sourcePath(text.locations.first()))
                                                                 .arg(text.locations.first().line);
            (found != finished.cend() ? english : missing)
                << QStringLiteral("%1 \"%2\"%3").arg(context, text.source, where);
        }
    }
    QVERIFY2(missing.isEmpty() && english.isEmpty(),
             qPrintable(QStringLiteral("no finished %1 translation for %2 text(s):\n  %3\n"
                                       "a %1 translation that reads as its English source for %4 text(s) "
                                       "(translate it, or list it with the reason it stays so):\n  %5")
                            .arg(locale)
                            .arg(missing.size())
                            .arg(missing.join(QStringLiteral("\n  ")))
                            .arg(english.size())
                            .arg(english.join(QStringLiteral("\n  ")))));
}

void TestCatalogues::keptInEnglishIsStillSo()
{
    // A text that has left the sources, or has meanwhile been translated, leaves the list.
    QStringList stale;
    for (const KeptInEnglish &kept : keptInEnglish) {
        for (const QString &locale : kept.locales) {
            const QHash<QString, Entry> finished = finishedIn(locale);
            for (const QString &source : kept.sources) {
                bool needed = false;
                for (const Entry &text : qAsConst(sourceTexts)) {
                    if (text.source != source)
                        continue;
                    for (const QString &context : lookedUpIn.value(text.context, { text.context })) {
                        if (!kept.context.isEmpty() && context != kept.context)
                            continue;
                        Entry asLookedUp = text;
                        asLookedUp.context = context;
                        const auto found = finished.constFind(asLookedUp.key());
                        needed = needed || found == finished.cend() || found->sameAsSource;
                    }
                }
                if (!needed)
                    stale << QStringLiteral("%1 %2 \"%3\"").arg(locale, kept.context, source);
            }
        }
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

void TestCatalogues::textsTranslatedThroughAVariableAreMarked()
{
    QStringList wrong;
    QSet<QString> listedAndFound;
    int sites = 0;
    for (const QString &path : qAsConst(sourceFiles)) {
        if (path.endsWith(QLatin1String(".ui")))
            continue;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString relative = sourceDir.relativeFilePath(path);
        for (const VariableSite &site : variableSites(relative, QString::fromUtf8(file.readAll()))) {
            ++sites;
            const QString where = QStringLiteral("%1:%2: %3").arg(site.file).arg(site.line).arg(site.call);
            if (!site.context.isEmpty()) {
                if (markedTexts(site.context, site.file).isEmpty())
                    wrong << where
                            + QStringLiteral(" marks none of its texts (QT_TRANSLATE_NOOP(\"%1\", ...))")
                                  .arg(site.context);
                continue;
            }
            const auto listed
                = std::find_if(std::begin(variableLookups), std::end(variableLookups),
                               [&site](const VariableLookup &v) { return site.file == v.file; });
            if (listed == std::end(variableLookups)) {
                wrong << where
                        + QStringLiteral(" translates in a context that is no literal: mark its texts and "
                                         "list the call with its contexts");
                continue;
            }
            listedAndFound.insert(site.file);
            for (const QString &context : listed->contexts) {
                if (markedTexts(context, QString()).isEmpty())
                    wrong << where
                            + QStringLiteral(" looks up in \"%1\", where no text is marked").arg(context);
            }
        }
    }
    for (const VariableLookup &v : variableLookups) {
        if (!listedAndFound.contains(QLatin1String(v.file)))
            wrong << QStringLiteral("%1 is listed but translates no variable").arg(QLatin1String(v.file));
    }
    // The sleep-time and zone tables, the colour-vision dialog, the mail's record words and the
    // acuity and Mars history at least.
    QVERIFY2(sites >= 5, qPrintable(QString::number(sites)));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void TestCatalogues::colourVisionAnswersAreMarked()
{
    QFile file(sourceDir.filePath(QLatin1String(colourVisionConfig)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray plates
        = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("test_items")).toArray();
    QVERIFY(!plates.isEmpty());
    const QStringList marked = markedTexts(QLatin1String(colourVisionContext), QString());
    QStringList unmarked;
    int words = 0;
    for (const QJsonValue &plate : plates) {
        for (const QJsonValue &option : plate.toObject().value(QLatin1String("options")).toArray()) {
            bool number = false;
            option.toString().toInt(&number);
            if (number)
                continue;
            ++words;
            if (!marked.contains(option.toString()))
                unmarked << option.toString();
        }
    }
    QVERIFY(words > 0);
    unmarked.removeDuplicates();
    QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(QLatin1String(", "))));
}

void TestCatalogues::aTranslationThatReadsAsItsSourceIsNone_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("done");
    const QString plain = QStringLiteral("<source>Restart</source><translation>%1</translation>");
    QTest::newRow("translated") << "es_ES"
                                << "ColorVisionDlg" << plain.arg(QStringLiteral("Reiniciar")) << true;
    QTest::newRow("the English text") << "es_ES"
                                      << "ColorVisionDlg" << plain.arg(QStringLiteral("Restart")) << false;
    QTest::newRow("the English text with a space")
        << "zh_CN"
        << "ColorVisionDlg" << plain.arg(QStringLiteral(" Restart ")) << false;
    QTest::newRow("unfinished")
        << "es_ES"
        << "ColorVisionDlg"
        << "<source>Restart</source><translation type=\"unfinished\">Reiniciar</translation>" << false;
    QTest::newRow("empty") << "es_ES"
                           << "ColorVisionDlg"
                           << "<source>Restart</source><translation></translation>" << false;
    QTest::newRow("no letters") << "zh_CN"
                                << "MarsDlg"
                                << "<source>%1 - %2</source><translation>%1 - %2</translation>" << true;
    QTest::newRow("listed") << "es_ES"
                            << "MainDialog"
                            << "<source>Error</source><translation>Error</translation>" << true;
    QTest::newRow("listed for the other language")
        << "zh_CN"
        << "MainDialog"
        << "<source>Error</source><translation>Error</translation>" << false;
    QTest::newRow("plural forms") << "es_ES"
                                  << "HistoryPage"
                                  << "<source>%n record(s)</source><translation><numerusform>%n registro</"
                                     "numerusform><numerusform>%n record(s)</numerusform></translation>"
                                  << false;
}

void TestCatalogues::aTranslationThatReadsAsItsSourceIsNone()
{
    QFETCH(QString, locale);
    QFETCH(QString, context);
    QFETCH(QString, message);
    QFETCH(bool, done);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t_%1.ts").arg(locale));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const bool numerus = message.contains(QLatin1String("numerusform"));
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TS version=\"2.1\" language=\"%1\">"
                              "<context><name>%2</name><message%3>%4</message></context></TS>")
                   .arg(locale, context, numerus ? QStringLiteral(" numerus=\"yes\"") : QString(), message)
                   .toUtf8());
    file.close();
    QString error;
    const QVector<Entry> entries = readCatalogue(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(counts(locale, entries.first()), done);
}

void TestCatalogues::findsTheCallsThatTranslateAVariable()
{
    const QString code = QStringLiteral(
        "QString a() { return tr(\"Literal\") + tr(\"Two \" \"parts\"); }\n"
        "QString b(const char *t) { return QCoreApplication::translate(\"TimeDlg\", t); }\n"
        "// tr(commented)\n"
        "QString c(const QString &s) { return tr(s.toUtf8()); } /* translate(\"X\", y) */\n"
        "QString d() { return QCoreApplication::translate(ctx, \"Text\"); }\n"
        "QString e(bool x) { return tr(x ? \"Yes\" : \"No\"); }\n"
        "QString Cls::tr(const char *text) const { return QCoreApplication::translate(ctx, text); }\n"
        "void f(QPainter &p) { p.translate(width() / 2.0, 0); const char *s = R\"(tr(raw))\"; }\n"
        "const char *g = QT_TRANSLATE_NOOP(\"ZoneDlg\", \"UTC\"); QString h() { return "
        "tr(QT_TR_NOOP(\"x\")); }\n");
    QStringList found;
    for (const VariableSite &site : variableSites(QStringLiteral("f.cpp"), code))
        found << QStringLiteral("%1 %2 %3").arg(site.line).arg(site.context, site.call);
    QCOMPARE(found,
             (QStringList { "2 TimeDlg QCoreApplication::translate(\"TimeDlg\", t)", "4  tr(s.toUtf8())",
                            "5  QCoreApplication::translate(ctx, \"Text\")", "6  tr(x ? \"Yes\" : \"No\")",
                            "7  QCoreApplication::translate(ctx, text)" }));
}

QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
