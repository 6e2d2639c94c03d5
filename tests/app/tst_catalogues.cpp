// Every text the program's sources hand to tr() (or QT_TR_NOOP, QT_TRANSLATE_NOOP,
// QCoreApplication::translate and the like, or put in a form) has a finished translation in the
// Chinese and the Spanish catalogues under the context it is looked up in. lupdate reads the
// sources into a scratch catalogue; the project's catalogues of one language, taken together as
// lrelease merges them, must answer each of its entries. A translation that reads as its English
// source is no translation: it counts only for a text without letters or for one listed below,
// with the reason it stays so.
//
// lupdate sees literal texts only. A text the code translates through a variable (a table, a stored
// value, a configuration's answer) reaches the catalogues only when it is marked with
// QT_TRANSLATE_NOOP. Every call that translates a variable is listed below with where its values
// come from, and each value found there must be marked in the context it is looked up in (where it
// is written, or in the file that translates it) and be translated; a call whose values cannot be
// followed is listed with the reason.
//
// A text that never goes through tr() reaches no catalogue: a literal with letters handed straight
// to what shows it (a widget's text, a window's title, an item, a table's heading, a message box, a
// painter) or a form text marked as not to be translated is listed below with the reason it stays
// as written, or it is an error. And a finished translation, in every catalogue, keeps each place
// marker of its source (%1 to %99, %L1, %n; each plural form), and is written in its language as
// far as its script tells: a Chinese one holds a Chinese character unless its source has no letters
// or it is listed, a Spanish one none.
#include "shownliterals.h"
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

// The configuration whose answers the colour-vision dialog shows translated in its context; a
// number answer is shown as written.
const char *const colourVisionConfig = "visiontests/config/cvt/cvt_config.json";
// The context the colour-vision configuration's answers must be marked in:
// colourVisionAnswersAreMarked() looks each word answer up among the scratch catalogue's marked
// texts of this context, in any file.
const char *const colourVisionContext = "ColorVisionDlg";

// Where the values of an expression that reaches a translating call come from. An origin stands
// for one expression, as the code writes it (white space aside) at the call or at an origin before,
// and yields the expressions whose values it holds, each followed in turn: a literal or a
// QT_TRANSLATE_NOOP mark is a text, a conditional its branches, QStringLiteral() or QLatin1String()
// what it holds, a `const char *const` of the same file its value, an empty text none; anything
// else needs an origin of its own.
struct Origin
{
    // Tracer::yields() turns each kind into the expressions it finds. TableRows reads a braced
    // table through tableMembers(). ReturnedMembers runs rowMembers() on each return of a
    // function. Assigned and Returned scan the statements of a function or file. Passed scans
    // calls in one file or in all of them. ColourVisionAnswers reads the JSON configuration.
    enum Kind {
        TableRows, // the elements of the table `scope` (their member `argument`; -1: the element)
        Assigned, // what the function `scope` (empty: the whole file) assigns to `name`
        Returned, // what the function `scope` returns
        // member `argument` of what the function `scope` returns: each return followed to the rows
        // it can be (a table's, a constant's, one written there), the fallback's too
        ReturnedMembers,
        Passed, // argument `argument` of the calls of `name` (a pattern) in `file` (empty: any file)
        ColourVisionAnswers, // the colour-vision configuration's answers that are no number
    };
    // A default constructor lets Origin live in a QVector and travel through QTest's data columns,
    // which Q_DECLARE_METATYPE at the end of the namespace requires.
    Origin() = default;
    // Every field after the kind defaults to empty or -1, so each helper below fills only the
    // fields its kind reads.
    Origin(const QString &expression, Kind kind, const QString &file, const QString &scope = QString(),
           const QString &name = QString(), int argument = -1, int contextArgument = -1)
        : expression(expression)
        , kind(kind)
        , file(file)
        , scope(scope)
        , name(name)
        , argument(argument)
        , contextArgument(contextArgument)
    {
    }

    // Compared with an expression met by Tracer::follow() after both are simplified(). Spacing
    // inside it does not matter, but any other difference in spelling makes follow() pass this
    // origin by.
    QString expression;
    Kind kind = TableRows;
    // Relative to the source tree. For Passed an empty file means every program file the Tracer
    // was given.
    QString file;
    // For TableRows the table's name. For the other kinds a function, written Class::name for a
    // member, because Tracer::function() compares the qualified form. For Assigned an empty scope
    // searches the whole file.
    QString scope;
    // For Assigned the variable, escaped before it is searched. For Passed a regular-expression
    // pattern of the callee, inserted unescaped so that a template argument list such as
    // `(?:<[^()]*>)?` can be part of it.
    QString name;
    // Zero-based. For TableRows and ReturnedMembers it is the member of each braced row, for
    // Passed the argument of each call. For TableRows, -1 yields each element whole.
    int argument = -1;
    // Passed: the argument that names the context its text is looked up in (-1: the call's).
    int contextArgument = -1;
    // Passed: only the calls whose argument `onlyArgument` can be `onlyValue` (a scoped name,
    // matched also in a longer scope): its value followed as valuesOf() does, not its spelling.
    int onlyArgument = -1;
    // Compared with sameName(), so "Failure::Refused" also accepts
    // "AsyncSmtpClient::Failure::Refused" but not "Failure::NotRefused".
    QString onlyValue;

    // Returns a copy, so the filter can be chained onto passedTo() inside an initializer list, as
    // the SMTP refusals are in tracedCalls.
    Origin only(int arg, const QString &value) const
    {
        Origin o = *this;
        o.onlyArgument = arg;
        o.onlyValue = value;
        return o;
    }
};

// Example: tableRows("zoneRows[index].displayName", "f.cpp", "zoneRows", 1) yields the second
// member of each braced row of zoneRows, whatever index the call uses.
Origin tableRows(const QString &expression, const QString &file, const QString &table, int member = -1)
{
    return Origin(expression, Origin::TableRows, file, table, QString(), member);
}

// Every statement `variable = ...` inside the function (or the file) is yielded, a declaration's
// initialiser included. A comparison `variable == ...` is not, because the pattern rejects a
// second '='.
Origin assignedIn(const QString &expression, const QString &file, const QString &function,
                  const QString &variable)
{
    return Origin(expression, Origin::Assigned, file, function, variable);
}

// Every return statement of the function is yielded as written. A return of a conditional of two
// literals therefore gives both texts once follow() splits the branches.
Origin returnedBy(const QString &expression, const QString &file, const QString &function)
{
    return Origin(expression, Origin::Returned, file, function);
}

// Unlike returnedBy(), each return is followed to the braced rows it can be, through tables, loop
// variables, pointers, constants and other functions of the file, and then the member is taken
// from each row.
Origin membersReturnedBy(const QString &expression, const QString &file, const QString &function, int member)
{
    return Origin(expression, Origin::ReturnedMembers, file, function, QString(), member);
}

// contextArgument names another argument of the same call. Its literal becomes the context of the
// yielded text and overrides the context of the translating call.
Origin passedTo(const QString &expression, const QString &file, const QString &callee, int argument,
                int contextArgument = -1)
{
    return Origin(expression, Origin::Passed, file, QString(), callee, argument, contextArgument);
}

// The file is fixed to the configuration, so the expression alone selects this origin.
Origin colourVisionAnswers(const QString &expression)
{
    return Origin(expression, Origin::ColourVisionAnswers, QLatin1String(colourVisionConfig));
}

// A call of the sources that translates a variable (as variableSites() writes it), with where the
// values of its context and text come from.
struct TracedCall
{
    // Relative to the source tree, as variableSites() is given it.
    QString file;
    // Must equal VariableSite::call exactly: from the qualifier or function name to the closing
    // bracket, with white space simplified. Any other spelling leaves the call reported as
    // unlisted, and this entry as listed but not found.
    QString call;
    // follow() consults these origins for every expression it meets while tracing this call, not
    // only the text argument. An origin may therefore describe an expression that another origin
    // yielded, as record.gender is here.
    QVector<Origin> origins;
};

// Each entry must match a call found in the sources, and each found call that translates a
// variable must have an entry here or in untracedCalls. textsTranslatedThroughAVariableAreMarked()
// reports a failure in either direction.
const QVector<TracedCall> tracedCalls = {
    // The sleep times: what sleepTimeText() picks.
    { "mainwindow/settingstables.cpp",
      "QCoreApplication::translate(\"TimeDlg\", text)",
      { assignedIn("text", "mainwindow/settingstables.cpp", "sleepTimeText", "text") } },
    // The time zones: the display names of the rows that zoneRow() returns.
    { "mainwindow/settingstables.cpp",
      "QCoreApplication::translate(\"ZoneDlg\", zoneRow(zone).displayName)",
      { membersReturnedBy("zoneRow(zone).displayName", "mainwindow/settingstables.cpp", "zoneRow", 1) } },
    // The reports' record words, as the screening result stores them, and the SMTP client's
    // refusals, the only failures told with their own text.
    { "mail/emailsenderworker.cpp",
      "QCoreApplication::translate(\"EmailSenderWorker\", text.toUtf8().constData())",
      { passedTo("text.toUtf8().constData()", "mail/emailsenderworker.cpp", "translated", 0),
        returnedBy("record.gender", "core/screeningresult.cpp", "ScreeningResult::gender"),
        returnedBy("record.judgement", "core/screeningresult.cpp", "ScreeningResult::judgement"),
        passedTo("outcome.error", "mail/asyncsmtpclient.cpp", "fail", 0).only(1, "Failure::Refused"),
        assignedIn("refusal", "mail/mailcomposition.cpp", "MailMessageStream::open", "*error"),
        returnedBy("refused", "mail/mailcomposition.cpp", "refusal") } },
    // The colour-vision dialog: the plates' answers, and the stored gender (as the window starts
    // the test) and conclusion of its history.
    { "visiontests/colorvisiondlg.cpp",
      "QCoreApplication::translate(\"ColorVisionDlg\", source.toUtf8().constData())",
      { passedTo("source.toUtf8().constData()", "visiontests/colorvisiondlg.cpp", "translated", 0),
        colourVisionAnswers("option"),
        passedTo("record.gender", "mainwindow/maindialog_visiontests.cpp", "runVisionTest<ColorVisionDlg>",
                 2),
        assignedIn("record.conclusion", "visiontests/colorvisiondlg.cpp", QString(), "record.conclusion") } },
    // The history page of the acuity and Mars dialogs: the result column's heading, in the
    // context its dialog names beside it...
    { "visiontests/eyetesthistory.cpp",
      "tr(source.resultHeader)",
      { passedTo("source.resultHeader", QString(), "eyeTestHistorySource(?:<[^()]*>)?", 3, 2) } },
    // ... and the stored gender (as the window starts the tests), in each dialog's context.
    { "visiontests/eyetesthistory.cpp",
      "QCoreApplication::translate(source.context, record.gender.toUtf8().constData())",
      { passedTo("source.context", QString(), "eyeTestHistorySource(?:<[^()]*>)?", 2),
        passedTo("record.gender.toUtf8().constData()", "mainwindow/maindialog_visiontests.cpp",
                 "runVisionTest<(?:AcuityDlg|MarsDlg)>", 2) } },
};

// Calls that translate a variable whose values are not followed here, with the reason.
struct UntracedCall
{
    // Relative to the source tree.
    const char *file;
    // Spelled as variableSites() writes the call.
    const char *call;
    const char *reason;
};
// A call listed here counts as found, but its values are not followed. A listed call that is no
// longer found is reported, like a traced one.
const UntracedCall untracedCalls[] = {
    { "visiontests/eyetesthistory.cpp", "QCoreApplication::translate(source.context, text)",
      "EyeTestHistory::tr() in place of a class's own: lupdate files its callers' literal texts under "
      "EyeTestHistory, which are looked up in the dialogs' contexts (lookedUpIn), and a caller that "
      "passes a variable is a traced call of its own" },
};

// Texts that read as their English source in a language, with the reason. An empty context stands
// for every context.
struct KeptInEnglish
{
    // The locales the listing holds for. A text kept in English in one language still needs a
    // translation in the other.
    QStringList locales;
    // Compared exactly with the context the text is looked up in, after lookedUpIn has moved it.
    QString context;
    // Compared exactly with the English source, with no case folding or trimming.
    QStringList sources;
    const char *reason;
};

// Read by counts(), everyTextIsTranslated(), textsTranslatedThroughAVariableAreMarked() and
// languageSlip(). keptInEnglishIsStillSo() reports a listing that no source text needs any more.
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
    { { "es_ES" },
      "MainDialog",
      { "Wi-Fi" },
      "the same word in Spanish, written with a hyphen that does not break so that the button never splits "
      "it" },
};

// A text without letters (digits, signs, arrows, placeholders) reads the same in every language and
// needs no translation.
bool hasLetters(const QString &source)
{
    // Place markers go first, so that the n of %n and the L of %L1 are not counted as letters.
    // "%n" or "%L1 / %L2" alone has none.
    static const QRegularExpression placeholder(QStringLiteral("%L?\\d+|%n"));
    // A copy, because remove() changes the string it is called on.
    QString text = source;
    text.remove(placeholder);
    // QChar::isLetter() is true for letters of any script, so a Chinese text counts as having
    // letters.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

// Whether a translation reads as its source: the same letters and digits, case, punctuation and
// spacing aside ("Network error!" for "Network error" is no translation).
bool readsAs(const QString &translation, const QString &source)
{
    // Keeps letters and digits only, case-folded. "Network error!" and "network Error" both become
    // "networkerror". A non-breaking hyphen is neither letter nor digit, so "Wi‑Fi" written with
    // one reads as "Wi-Fi".
    const auto wording = [](const QString &text) {
        QString letters;
        for (const QChar c : text) {
            if (c.isLetterOrNumber())
                letters += c.toCaseFolded();
        }
        return letters;
    };
    // An empty translation reads as any source without letters or digits. readCatalogue() counts
    // an empty form as unfilled anyway.
    return wording(translation) == wording(source);
}

// Texts with letters that the sources show without a translation, with the reason: a file, or a
// folder (ending in '/'), and its texts (none listed: every text there).
struct KeptUntranslated
{
    // A path relative to the source tree. A trailing '/' makes it a folder that covers every file
    // below it.
    const char *where;
    // Compared exactly with the literal's text. An empty list covers every text of that file or
    // folder.
    QStringList texts;
    const char *reason;
};

// Consulted through keptUntranslatedAs(). everyShownTextIsTranslated() reports each listing that
// no shown literal used.
const QVector<KeptUntranslated> keptUntranslated = {
    { "tools/cameratools/",
      {},
      "the engineers' camera tool is English only: it loads no catalogue, and the operator's "
      "application never opens its pages" },
    { "mainwindow/maindialog.ui",
      { "English", "中文", "Español" },
      "the language page names each language in itself, whatever the language shown" },
    { "dialogs/keypaddlg.cpp",
      { "abc" },
      "the keypad's key back to the Latin letters it types, labelled with them as the letter keys are" },
    { "mainwindow/maindialog.cpp",
      { "RK52" },
      "the product's model designation, the same in every language" },
    { "mainwindow/maindialog.cpp",
      { "E2E Test" },
      "the name the walk-through (OCULANE_UITEST) enters for its person: an entry, not a text of "
      "the program" },
    { "mainwindow/screeningpage.cpp",
      { "Q4", "Q8" },
      "the fixed-point formats of the hidden ISP fields, written so in every language" },
};

// The listing that keeps `literal` untranslated: "where|text" (the text empty for every text
// there), or nothing.
QString keptUntranslatedAs(const ShownLiteral &literal)
{
    // The first matching listing wins. A folder listing therefore covers a file in it even when a
    // later listing names that file.
    for (const KeptUntranslated &k : keptUntranslated) {
        const QString where = QLatin1String(k.where);
        // A folder matches by prefix of the literal's relative path, a file only exactly. For
        // example, "tools/cameratools/" covers "tools/cameratools/x.cpp", but
        // "mainwindow/maindialog.cpp" does not cover "mainwindow/maindialog.cpp.orig".
        if (where.endsWith(QLatin1Char('/')) ? !literal.file.startsWith(where) : literal.file != where)
            continue;
        // Ends in '|' with no text, which is the key everyShownTextIsTranslated() builds for a
        // listing without texts when it checks that each listing was used.
        if (k.texts.isEmpty())
            return where + QLatin1Char('|');
        // Returned in the same "where|text" form, so that each listed text is marked as used on
        // its own.
        if (k.texts.contains(literal.text))
            return where + QLatin1Char('|') + literal.text;
    }
    return QString();
}

// Chinese translations without a Chinese character that are no English either, with the reason.
struct KeptWithoutChinese
{
    // Compared exactly with the entry's context.
    QString context;
    QStringList sources;
    const char *reason;
};

// languageSlip() lets these pass in the Chinese catalogues. translationsAreInTheirLanguage()
// reports a listed text whose translation has since gained a Chinese character or left the
// catalogues.
const QVector<KeptWithoutChinese> keptWithoutChinese = {
    { "MainDialog",
      { "false referrals." },
      "the Chinese lines above it on the Arthur2 page hold the whole description; its own line stays blank" },
};

// The place markers of a text that QString::arg() and a plural fill: %1 to %99 (%L1 is the same
// marker, written in the locale's digits) and %n.
QStringList placeMarkers(const QString &text)
{
    // %L1 and %1 both capture "1", so they count as one marker. The greedy \d+ reads %10 as marker
    // 10, not %1 followed by 0. A lone percent sign, as in "98% specificity", matches nothing.
    static const QRegularExpression marker(QStringLiteral("%L?(\\d+|n)"));
    QStringList markers;
    // Each match is rewritten as '%' plus its capture, which drops the L of %L1.
    for (auto it = marker.globalMatch(text); it.hasNext();)
        markers << QLatin1Char('%') + it.next().captured(1);
    // A marker that occurs twice counts once, so "%1 %1" for "%1" is no slip.
    markers.removeDuplicates();
    return markers;
}

// Whether a text holds a Chinese (Han) character.
bool hasHan(const QString &text)
{
    // Converted to code points, so that a Han character outside the Basic Multilingual Plane,
    // stored as a surrogate pair, is tested whole rather than as two halves.
    const QVector<uint> points = text.toUcs4();
    return std::any_of(points.cbegin(), points.cend(),
                       [](uint c) { return QChar::script(c) == QChar::Script_Han; });
}

// Where lupdate found a message, as the scratch catalogue records it.
struct Location
{
    // As lupdate writes it. sourcePath() resolves it against the scratch folder and makes it
    // relative to the source tree.
    QString file; // relative to the catalogue
    // 0 when the location has no line attribute.
    int line = 0;
};

// One <message> of a .ts file, with the context it stands in.
struct Entry
{
    // Copied from the enclosing <context>'s <name>.
    QString context;
    QString source;
    // The disambiguating comment, which is part of the key: the same source under two comments is
    // two entries.
    QString comment;
    // True when the message carries numerus="yes". Its translation is then a list of <numerusform>
    // elements.
    bool numerus = false;
    // Where the scratch catalogue found it.
    QVector<Location> locations;
    // In a project catalogue: a translation that lrelease compiles and that is done, and whether it
    // reads as the source (readsAs()).
    bool finished = false;
    // True when any translation form reads as the source. For a plural, one English form is
    // enough.
    bool sameAsSource = false;
    // Its translation (each plural form), and the catalogue's line where that begins.
    QStringList translations;
    // The line reported beside a slip by the catalogue tests.
    int line = 0;

    // QChar(4) is a control character that XML 1.0 does not allow in text. No context, source or
    // comment can contain it, so the three parts never run into one another.
    QString key() const { return context + QChar(4) + source + QChar(4) + comment; }
};

// The messages of one catalogue file.
QVector<Entry> readCatalogue(const QString &path, QString *error)
{
    // Each closing </message> appends one entry, so a catalogue without messages yields an empty
    // vector and no error.
    QVector<Entry> entries;
    QFile file(path);
    // Callers test only `error`, so a file that cannot be opened reports its path and reason there
    // and yields no entries.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return entries;
    }
    QXmlStreamReader xml(&file);
    // Carried across messages: each context's <name> replaces it, and every message after it takes
    // it until the next name.
    QString context;
    Entry entry;
    // A singular message's translation text, kept apart from `forms` until the message ends.
    QString text;
    // The translation's type attribute. "unfinished", "obsolete" and "vanished" all leave it
    // non-empty.
    QString type;
    QStringList forms;
    // Kept across messages and contexts, since a location may leave out the file it shares with
    // the location before it, even in another message.
    QString lastFile;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringRef name = xml.name();
            if (name == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                // A new entry for each message, so no field of the one before leaks into it.
                entry = Entry();
                entry.context = context;
                // Read before the children, because the translation branch below needs it to
                // decide how the text is read.
                entry.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
                text.clear();
                type.clear();
                forms.clear();
            } else if (name == QLatin1String("location")) {
                // A location without a file name is in the file of the one before.
                const QXmlStreamAttributes a = xml.attributes();
                if (a.hasAttribute(QLatin1String("filename")))
                    lastFile = a.value(QLatin1String("filename")).toString();
                // toInt() gives 0 for a missing or malformed line attribute.
                entry.locations << Location { lastFile, a.value(QLatin1String("line")).toInt() };
            } else if (name == QLatin1String("source")) {
                entry.source = xml.readElementText();
            } else if (name == QLatin1String("comment")) {
                entry.comment = xml.readElementText();
            } else if (name == QLatin1String("translation")) {
                // Recorded at the translation's start tag, before readElementText() moves the
                // reader past it.
                entry.line = int(xml.lineNumber());
                type = xml.attributes().value(QLatin1String("type")).toString();
                // For a plural message readElementText() is not called here, so the reader goes on
                // into the <numerusform> children, and the branch below reads each of them.
                if (!entry.numerus)
                    text = xml.readElementText();
            } else if (name == QLatin1String("numerusform")) {
                // Forms are kept in catalogue order, and placeMarkerSlips() numbers them from 1 in
                // that order.
                forms << xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // Unfinished, obsolete and vanished entries are not done; an empty text shows the source.
            if (!entry.numerus)
                forms = QStringList { text };
            // A plural message without forms is unfilled, because `filled` starts false when
            // `forms` is empty.
            bool filled = !forms.isEmpty();
            // Every form must be non-empty, and one form that reads as the source marks the whole
            // entry. For example, "%n registro" and "%n record(s)" for "%n record(s)" make
            // sameAsSource true.
            for (const QString &form : qAsConst(forms)) {
                filled = filled && !form.isEmpty();
                entry.sameAsSource = entry.sameAsSource || readsAs(form, entry.source);
            }
            // Only a translation without a type attribute and with every form filled is finished.
            entry.finished = type.isEmpty() && filled;
            entry.translations = forms;
            entries << entry;
        }
    }
    // An XML error is reported with its line, and the entries read before it are still returned.
    if (xml.hasError())
        *error = QStringLiteral("%1:%2: %3").arg(path).arg(xml.lineNumber()).arg(xml.errorString());
    return entries;
}

// The entries of a catalogue of one message (`message`: its source and translation, as a .ts
// file writes them) in the context and language given.
QVector<Entry> readMessage(const QString &locale, const QString &context, const QString &message,
                           QString *error)
{
    // The folder, and the file in it, are removed when the function returns, which is after
    // readCatalogue() has read them.
    QTemporaryDir dir;
    // The locale in the name follows the *_<locale>.ts pattern of the project catalogues. The
    // reading itself uses only the file's content.
    const QString path = dir.filePath(QStringLiteral("t_%1.ts").arg(locale));
    QFile file(path);
    // Any failure is returned through `error` with no entries, and the calling tests then fail on
    // the error.
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return {};
    }
    // Any message that uses <numerusform> is written as a plural, so readCatalogue() reads its
    // forms rather than one text.
    const bool numerus = message.contains(QLatin1String("numerusform"));
    // `message` is inserted as raw XML, so the test rows write the <source> and <translation>
    // elements themselves, with the type attribute where they need one.
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TS version=\"2.1\" language=\"%1\">"
                              "<context><name>%2</name><message%3>%4</message></context></TS>")
                   .arg(locale, context, numerus ? QStringLiteral(" numerus=\"yes\"") : QString(), message)
                   .toUtf8());
    // Closed to flush the bytes before readCatalogue() opens the same path.
    file.close();
    return readCatalogue(path, error);
}

// A call of the sources that translates a text that is no literal.
struct VariableSite
{
    // The path given to variableSites(), which is the key TracedCall and UntracedCall are matched
    // by.
    QString file; // relative to the source tree
    // 1-based, counted from the start of the code.
    int line = 0;
    // The text of a quoted literal context, with the quotes stripped and escapes left as written.
    QString context; // empty when the context is no literal either
    // Simplified, from the qualifier or function name to past the closing bracket.
    // TracedCall::call is compared with it.
    QString call;
    // The call's arguments as written: its context (translate() only) and its text.
    QString contextArgument;
    QString textArgument;
};

bool isLiteralText(const QString &argument)
{
    // Trimmed because splitTopLevel() may leave the space after a comma.
    const QString a = argument.trimmed();
    // Adjacent literals such as "Two " "parts" still start with a quote. A QT_TR_NOOP or
    // QT_TRANSLATE_NOOP text is filed by lupdate from the mark itself, so it counts as literal
    // too.
    return a.startsWith(QLatin1Char('"')) || a.startsWith(QLatin1String("QT_TR_NOOP"))
        || a.startsWith(QLatin1String("QT_TRANSLATE_NOOP"));
}

// The calls of one source file that translate a variable. Declarations and definitions of a
// function named tr (their parameter is a type) are no calls.
QVector<VariableSite> variableSites(const QString &relative, const QString &code)
{
    // Group 1 is an optional qualifier, either one or more `Name::` parts or `qApp->`, and group 2
    // is the function's name. The word boundary keeps `retranslate(` out, while `p.translate(`
    // matches with no qualifier and is sorted out below.
    static const QRegularExpression call(
        QStringLiteral(R"(((?:\b\w+\s*::\s*)+|\bqApp\s*->\s*)?\b(tr|trUtf8|translate)\s*\()"));
    // A text argument that begins with `char *` or `const char *` is a parameter, as in `QString
    // Cls::tr(const char *text)`, not a call.
    static const QRegularExpression declaration(QStringLiteral("^(?:const\\s+)?char\\s*\\*"));
    // Comments are blanked before matching, so a call inside one is not reported. Lines keep their
    // newlines, as the lines reported by findsTheCallsThatTranslateAVariable show.
    const QString text = blankComments(code);
    QVector<VariableSite> sites;
    auto it = call.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const bool isTranslate = m.captured(2) == QLatin1String("translate");
        // The regex's match ends with the opening bracket, so one less is its position.
        const int open = m.capturedEnd(0) - 1;
        // closingBracket() returns the position just past the matching bracket, or a negative
        // value when there is none. So `close - open - 2` characters from `open + 1` are exactly
        // what lies inside.
        const int close = closingBracket(text, open);
        // An unbalanced call is passed by, not reported.
        if (close < 0)
            continue;
        // Split at commas outside brackets, so `tr(x ? "Yes" : "No")` has one argument and
        // `translate("A", f(a, b))` has two.
        const QStringList args = splitTopLevel(text.mid(open + 1, close - open - 2), QLatin1Char(','));
        // A translate() called through a class (QCoreApplication::, QGuiApplication::, any other) or
        // the application, or given a literal context (a translator's), translates; any other is a
        // painter's or a transform's, which moves by numbers.
        if (isTranslate && m.captured(1).isEmpty() && !args.at(0).startsWith(QLatin1Char('"')))
            continue;
        const int textArg = isTranslate ? 1 : 0;
        // A call with too few arguments, an empty text, or a declared parameter is no call that
        // translates a variable.
        if (args.size() <= textArg || args.at(textArg).isEmpty()
            || declaration.match(args.at(textArg).trimmed()).hasMatch())
            continue;
        // lupdate files a text only when the text, and for translate() its context, are literals.
        const bool literalContext = !isTranslate || args.at(0).startsWith(QLatin1Char('"'));
        // `tr("Literal")` is passed by. So is `translate("TimeDlg", QT_TRANSLATE_NOOP(...))`.
        // `translate(ctx, "Text")` is kept, because lupdate cannot file a text under a variable
        // context.
        if (literalContext && isLiteralText(args.at(textArg)))
            continue;
        VariableSite site;
        site.file = relative;
        site.line = text.left(m.capturedStart(0)).count(QLatin1Char('\n')) + 1;
        // Simplified so that a call wrapped over several lines is listed on one line, as
        // TracedCall writes it.
        site.call = text.mid(m.capturedStart(0), close - m.capturedStart(0)).simplified();
        site.textArgument = args.at(textArg);
        if (isTranslate)
            site.contextArgument = args.at(0);
        // Only a first argument that is a single quoted literal gives a context. Anything else
        // leaves `context` empty and Tracer::trace() follows contextArgument.
        if (isTranslate && args.at(0).startsWith(QLatin1Char('"')) && args.at(0).endsWith(QLatin1Char('"')))
            site.context = args.at(0).mid(1, args.at(0).size() - 2);
        sites << site;
    }
    return sites;
}

// A text that reaches a traced call.
struct TracedText
{
    // The context of the call, or the literal passed beside the text when an origin names one.
    QString context; // the context it is looked up in
    QString text;
    // Compared with `context` by textsTranslatedThroughAVariableAreMarked(): a text marked under
    // one context but looked up in another is reported.
    QString markedIn; // the context of its QT_TRANSLATE_NOOP mark; empty for a plain literal
    QString file;
    // Where the text itself is written, not where the translating call is.
    int line = 0;
};

// Follows the values of a traced call back to the texts that are written in the sources.
class Tracer
{
public:
    // read: a file of the source tree by its path relative to it (empty when missing); files: the
    // program's source files, searched by an origin that names none.
    Tracer(std::function<QString(const QString &)> read, QStringList files)
        : read(std::move(read))
        , files(std::move(files))
    {
    }

    // The texts that reach `site` as `traced` describes it, each with the context it is looked up
    // in; what cannot be followed goes to problems.
    QVector<TracedText> trace(const VariableSite &site, const TracedCall &traced);

    // Gathered across every trace() of one Tracer. The tests report or compare them all together
    // at the end.
    QStringList problems;

private:
    // A text that follow() reached, with the mark and context it carries.
    struct Value
    {
        QString text;
        QString markedIn;
        QString file;
        int line = 0;
        // Set from an origin's context argument. It replaces the contexts of the translating call
        // for this text only.
        QString context; // passed beside it; empty: the call's
    };
    // An expression an origin yields, where it is written.
    struct Yield
    {
        // Handed back to follow() or rowMembers(), which read it as code.
        QString expression;
        QString file;
        int line = 0;
        // Still code here, such as `"AcuityDlg"`. follow() requires it to be a plain literal.
        QString context; // the context passed beside it, as written
    };

    // depth grows by one for each step and stops above 16, so that an origin which leads back to
    // itself ends with one problem.
    QVector<Value> follow(const QString &expression, const QString &file, int line, int depth);
    QVector<Yield> yields(const Origin &origin);
    QVector<Yield> tableMembers(const QString &file, const QString &table, int member);
    QVector<Yield> braceMember(const QString &file, int open, const QString &row, int member);
    QVector<Yield> rowMembers(const QString &expression, const QString &file, int at,
                              const SourceFunction *in, int member, int depth);
    // Returns the values spelled out (scoped names, numbers, literals) rather than texts. Only the
    // onlyArgument filter of Passed uses it.
    QStringList valuesOf(const QString &expression, const QString &file, int at, int depth);
    QStringList defaultsOf(const QString &callee, int argument, const QStringList &inFiles);
    const QVector<SourceFunction> &functionsIn(const QString &file);
    const SourceFunction *function(const QString &file, const QString &name);
    const SourceFunction *functionNamed(const QString &file, const QString &name);
    QString code(const QString &file);

    // Takes a path relative to the source tree. An empty string reads as a file without code.
    std::function<QString(const QString &)> read;
    QStringList files;
    // Each file's code with comments blanked, read once. Every position the Tracer computes refers
    // to this text.
    QHash<QString, QString> blanked;
    // Functions found in the blanked code of each file, built once by functionsIn().
    QHash<QString, QVector<SourceFunction>> functions;
    // Set by trace() before follow() runs. follow() reads its origins and must not run before a
    // trace.
    const TracedCall *traced = nullptr;
    // The expressions valuesOf() has followed for the argument in hand.
    QSet<QString> valued;
};

int lineAt(const QString &code, int position)
{
    return code.leftRef(position).count(QLatin1Char('\n')) + 1;
}

// Whether two scoped names name the same thing (`AsyncSmtpClient::Failure::Refused` and
// `Failure::Refused`), white space aside.
bool sameName(QString a, QString b)
{
    // White space is removed on both sides, so "AsyncSmtpClient :: Failure::Refused" compares as
    // one name.
    a.remove(QRegularExpression(QStringLiteral(R"(\s)")));
    b.remove(QRegularExpression(QStringLiteral(R"(\s)")));
    // A suffix counts only after "::", so "Failure::Refused" names what
    // "AsyncSmtpClient::Failure::Refused" does, but not "Failure::NotRefused".
    return a == b || a.endsWith(QLatin1String("::") + b) || b.endsWith(QLatin1String("::") + a);
}

// The header beside a source file.
QString header(const QString &file)
{
    // Only a .cpp file has a header beside it. A .h file is its own, so a caller that compares
    // header(file) with file skips the second search.
    return file.endsWith(QLatin1String(".cpp")) ? file.chopped(4) + QLatin1String(".h") : file;
}

QString Tracer::code(const QString &file)
{
    // Read and blanked once per file, so repeated searches of the same file cost nothing more.
    if (!blanked.contains(file))
        blanked.insert(file, blankComments(read(file)));
    return blanked.value(file);
}

const QVector<SourceFunction> &Tracer::functionsIn(const QString &file)
{
    // The functions of a file are found once, from its blanked code.
    if (!functions.contains(file))
        functions.insert(file, functionsOf(code(file)));
    return functions[file];
}

const SourceFunction *Tracer::function(const QString &file, const QString &name)
{
    // Compared with the qualified name, so a member function must be named as Class::name and a
    // free function by its name alone.
    for (const SourceFunction &f : functionsIn(file)) {
        if ((f.className.isEmpty() ? f.name : f.className + QLatin1String("::") + f.name) == name)
            return &f;
    }
    // Unlike functionNamed(), a missing function is a problem, because an origin named it.
    problems << QStringLiteral("%1: no function %2").arg(file, name);
    return nullptr;
}

// The function of `file` of that name, whatever its class; null when there is none.
const SourceFunction *Tracer::functionNamed(const QString &file, const QString &name)
{
    // Matches the unqualified name, so the first function of that name in the file is taken,
    // whatever its class.
    for (const SourceFunction &f : functionsIn(file)) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

QVector<TracedText> Tracer::trace(const VariableSite &site, const TracedCall &call)
{
    // Kept for follow(), which consults the origins of this call for every expression it meets.
    traced = &call;
    QStringList contexts;
    // A literal context is taken as it is. Otherwise the context argument is followed like a text.
    // For tr() both are empty, so each text must bring its own context from an origin.
    if (!site.context.isEmpty()) {
        contexts << site.context;
    } else if (!site.contextArgument.isEmpty()) {
        for (const Value &v : follow(site.contextArgument, site.file, site.line, 0))
            contexts << v.text;
    }
    // A context reached by two routes is counted once, so its texts are not listed twice.
    contexts.removeDuplicates();
    QVector<TracedText> texts;
    // Example: `tr(source.resultHeader)` has no context of its own, and each header is yielded
    // with the dialog name passed beside it, "AcuityDlg" or "MarsDlg".
    for (const Value &v : follow(site.textArgument, site.file, site.line, 0)) {
        // A context carried by the value overrides those of the call.
        const QStringList in = v.context.isEmpty() ? contexts : QStringList { v.context };
        // A text without a context cannot be looked up, so it is reported and yields nothing.
        if (in.isEmpty())
            problems << QStringLiteral("%1:%2: no context is known for \"%3\"")
                            .arg(v.file)
                            .arg(v.line)
                            .arg(v.text);
        // One text for each context. The gender reached through both histories is checked under
        // "AcuityDlg" and under "MarsDlg", texts outermost and contexts inner.
        for (const QString &context : in)
            texts << TracedText { context, v.text, v.markedIn, v.file, v.line };
    }
    return texts;
}

QVector<Tracer::Value> Tracer::follow(const QString &expression, const QString &file, int line, int depth)
{
    // A QStringLiteral, QLatin1String or fromLatin1/fromUtf8 wrapper holds its text. It is
    // unwrapped only when its bracket closes at the end, so `QStringLiteral("a") + x` stays whole.
    static const QRegularExpression wrapper(
        QStringLiteral(R"(^(?:QStringLiteral|QLatin1String|QString::fromLatin1|QString::fromUtf8)\s*\()"));
    // Captures the mark's context and its text, both literals. The whole expression must be the
    // mark.
    static const QRegularExpression mark(
        QStringLiteral(R"(^QT_TRANSLATE_NOOP\s*\(\s*(%1)\s*,\s*(%1)\s*\)$)").arg(cLiteralPattern()));
    // A plain C literal, possibly made of adjacent parts, as cLiteralPattern() describes it.
    static const QRegularExpression plain(QStringLiteral(R"(^(%1)$)").arg(cLiteralPattern()));
    static const QRegularExpression identifier(QStringLiteral(R"(^[A-Za-z_]\w*$)"));
    const QString e = expression.trimmed();
    // The simplified form is what origins are matched against and what problems quote.
    const QString written = e.simplified();
    // Each step adds one, so a chain that comes back to its own expression stops at depth 17 with
    // one problem.
    if (depth > 16) {
        problems << QStringLiteral("%1:%2: `%3` leads round in a circle").arg(file).arg(line).arg(written);
        return {};
    }
    // An empty text reaches no catalogue. In the unit test, refusal()'s `return QString();`
    // therefore adds neither a text nor a problem.
    if (e.isEmpty() || isEmptyText(e))
        return {};
    // A conditional's branches are followed one by one. `person.male ? QStringLiteral("Male") :
    // QStringLiteral("Female")` gives "Male" and "Female" with the same line.
    const QStringList alternatives = branches(e);
    if (alternatives.size() > 1) {
        QVector<Value> values;
        for (const QString &alternative : alternatives)
            values += follow(alternative, file, line, depth + 1);
        return values;
    }
    if (const auto m = wrapper.match(e); m.hasMatch() && closingBracket(e, m.capturedEnd() - 1) == e.size())
        return follow(e.mid(m.capturedEnd(), e.size() - m.capturedEnd() - 1), file, line, depth + 1);
    // The mark's text is the value, and its context is kept as markedIn for the check that it is
    // marked where it is looked up.
    if (const auto m = mark.match(e); m.hasMatch())
        return { Value { literalString(m.captured(2)), literalString(m.captured(1)), file, line,
                         QString() } };
    // A plain literal carries no mark, so the caller must find it marked in the translating file's
    // context.
    if (const auto m = plain.match(e); m.hasMatch())
        return { Value { literalString(m.captured(1)), QString(), file, line, QString() } };

    // The first origin whose expression matches is used, and the return ends the loop. A second
    // origin with the same expression never applies.
    for (const Origin &origin : traced->origins) {
        if (origin.expression.simplified() != written)
            continue;
        const QVector<Yield> found = yields(origin);
        // The origin matched, but what it searches has nothing. That is reported, along with any
        // problem the search itself found.
        if (found.isEmpty())
            problems << QStringLiteral("%1: the origin of `%2` finds nothing")
                            .arg(origin.file.isEmpty() ? QStringLiteral("the sources") : origin.file,
                                 written);
        QVector<Value> values;
        for (const Yield &y : found) {
            QString context;
            // A context passed beside the text must be a literal, so that it names a context
            // lupdate can file under.
            if (!y.context.isEmpty()) {
                const auto c = plain.match(y.context.trimmed());
                if (!c.hasMatch()) {
                    problems << QStringLiteral("%1:%2: the context `%3` is no literal")
                                    .arg(y.file)
                                    .arg(y.line)
                                    .arg(y.context.simplified());
                    continue;
                }
                context = literalString(c.captured(1));
            }
            // Each yielded expression is followed in its own file and at its own line, so that
            // texts are reported where they are written.
            for (Value v : follow(y.expression, y.file, y.line, depth + 1)) {
                if (!context.isEmpty())
                    v.context = context;
                values << v;
            }
        }
        return values;
    }
    if (identifier.match(written).hasMatch()) {
        const QRegularExpression constant(QStringLiteral(R"(\bconst\s+char\s*\*\s*const\s+%1\s*=)")
                                              .arg(QRegularExpression::escape(written)));
        const QString c = code(file);
        if (const auto m = constant.match(c); m.hasMatch()) {
            // The constant's value runs from after its '=' to the end of the statement.
            const int end = statementEnd(c, m.capturedEnd());
            return follow(c.mid(m.capturedEnd(), end - m.capturedEnd()), file, lineAt(c, m.capturedEnd()),
                          depth + 1);
        }
    }
    // An expression that no rule and no origin explains is reported with the call's file and line.
    // The message asks for its origin to be listed.
    problems << QStringLiteral("%1:%2: cannot follow `%3` to its texts: list where its values come from")
                    .arg(file)
                    .arg(line)
                    .arg(written);
    return {};
}

// The elements of the table `table` of `file` (their member `member`; -1: the element).
QVector<Tracer::Yield> Tracer::tableMembers(const QString &file, const QString &table, int member)
{
    QVector<Yield> found;
    const QString c = code(file);
    // The table's name, an optional array size, an optional '=' and its brace. The first match in
    // the file is taken as the table.
    const QRegularExpression start(
        QStringLiteral(R"(\b%1\s*(?:\[[^\]]*\])?\s*=?\s*\{)").arg(QRegularExpression::escape(table)));
    const auto m = start.match(c);
    // The match ends with the brace. When there is no match, the check below reports the table as
    // missing.
    const int open = m.capturedEnd() - 1;
    const int close = m.hasMatch() ? closingBracket(c, open) : -1;
    if (close < 0) {
        problems << QStringLiteral("%1: no table %2").arg(file, table);
        return found;
    }
    // A search cursor that only moves forward, so two identical elements each get their own line.
    int at = open;
    for (const QString &element : splitTopLevel(c.mid(open + 1, close - open - 2), QLatin1Char(','))) {
        // A trailing comma, as in `{ ..., };`, leaves an empty element, which is skipped.
        if (element.isEmpty())
            continue;
        // Found in the code from the cursor on, for its line.
        at = c.indexOf(element, at);
        if (member < 0)
            found << Yield { element, file, lineAt(c, at), QString() };
        else if (element.startsWith(QLatin1Char('{')))
            found += braceMember(file, at, table, member);
        else
            problems << QStringLiteral("%1:%2: a row of %3 without member %4")
                            .arg(file)
                            .arg(lineAt(c, at))
                            .arg(table)
                            .arg(member);
        // Skips past this element, so the next search begins after it.
        at += element.size();
    }
    return found;
}

// Member `member` of the row written as a braced list at `open` in `file` (`row` names it).
QVector<Tracer::Yield> Tracer::braceMember(const QString &file, int open, const QString &row, int member)
{
    const QString c = code(file);
    // Past the row's closing brace, or negative when it is unmatched, which leaves no members.
    const int close = closingBracket(c, open);
    const QStringList members
        = close < 0 ? QStringList() : splitTopLevel(c.mid(open + 1, close - open - 2), QLatin1Char(','));
    // Too few members, or no braces at all, is a problem that names the row as it was written.
    if (members.size() <= member) {
        problems << QStringLiteral("%1:%2: a row of %3 without member %4")
                        .arg(file)
                        .arg(lineAt(c, open))
                        .arg(row)
                        .arg(member);
        return {};
    }
    const QString value = members.at(member);
    // The member's line is taken from its first occurrence after the row's brace.
    return { Yield { value, file, lineAt(c, c.indexOf(value, open)), QString() } };
}

// Member `member` of each row that `expression`, written at `at` in `file` (in the function `in`),
// can be: a braced list, an element of a table, a range-for's row of a table, a variable or constant
// followed to what it is given, what a function of the file returns; no row for a null pointer.
QVector<Tracer::Yield> Tracer::rowMembers(const QString &expression, const QString &file, int at,
                                          const SourceFunction *in, int member, int depth)
{
    // A braced row, optionally after a type name: `ZoneRow { zone, "Custom zone", "UTC" }` or `{
    // 1000, "Local time", "localtime" }`.
    static const QRegularExpression braced(QStringLiteral(R"(^(?:[\w:<>]+\s*)?\{)"));
    // An element of a table, `zoneRows[index]`. The index is not followed, so every row of the
    // table counts.
    static const QRegularExpression element(QStringLiteral(R"(^(\w+)\s*\[)"));
    static const QRegularExpression identifier(QStringLiteral(R"(^[A-Za-z_]\w*$)"));
    // A call of a function of the same file, optionally through `this->`.
    static const QRegularExpression call(QStringLiteral(R"(^(?:this\s*->\s*)?(\w+)\s*\()"));
    const QString c = code(file);
    QString e = expression.trimmed();
    // A row and a pointer to it are the same row.
    while (e.startsWith(QLatin1Char('*')) || e.startsWith(QLatin1Char('&'))
           || (e.startsWith(QLatin1Char('(')) && closingBracket(e, 0) == e.size())) {
        e = e.startsWith(QLatin1Char('(')) ? e.mid(1, e.size() - 2).trimmed() : e.mid(1).trimmed();
    }
    // Where the expression is written, at or after `at`. When it is not found, `at` itself.
    const int where = qMax(at, c.indexOf(e, at));
    // As in follow(): a row that leads back to itself stops above depth 16 with one problem.
    if (depth > 16) {
        problems << QStringLiteral("%1:%2: `%3` leads round in a circle")
                        .arg(file)
                        .arg(lineAt(c, where))
                        .arg(e.simplified());
        return {};
    }
    // A null pointer is no row. `const ZoneRow *utc = nullptr;` adds nothing, while `utc = &row;`
    // leads to the loop's rows.
    if (e == QLatin1String("nullptr") || e == QLatin1String("NULL"))
        return {};
    // Each branch is a row of its own. `utc ? *utc : unknown` gives the rows utc can point to and
    // the fallback.
    if (const QStringList alternatives = branches(e); alternatives.size() > 1) {
        QVector<Yield> rows;
        for (const QString &alternative : alternatives)
            rows += rowMembers(alternative, file, where, in, member, depth + 1);
        return rows;
    }
    if (const auto m = braced.match(e); m.hasMatch())
        return braceMember(file, c.indexOf(QLatin1Char('{'), where), e.simplified(), member);
    if (const auto m = element.match(e); m.hasMatch())
        return tableMembers(file, m.captured(1), member);
    // A name is searched in its function's body, or in the whole file when there is no function.
    if (identifier.match(e).hasMatch()) {
        const QString name = QRegularExpression::escape(e);
        const int from = in ? in->bodyStart : 0;
        const int to = in ? in->bodyEnd : c.size();
        const QString body = c.mid(from, to - from);
        QVector<Yield> rows;
        bool given = false;
        // A loop's row.
        const QRegularExpression loop(QStringLiteral(R"(\bfor\s*\([^;()]*\b%1\s*:\s*(\w+)\s*\))").arg(name));
        for (auto it = loop.globalMatch(body); it.hasNext();) {
            rows += tableMembers(file, it.next().captured(1), member);
            given = true;
        }
        // What the variable is given, where it is declared and after.
        const QRegularExpression assigned(QStringLiteral(R"((?<![\w.>])%1\s*=(?!=))").arg(name));
        for (auto it = assigned.globalMatch(body); it.hasNext();) {
            const auto m = it.next();
            const int end = statementEnd(c, from + m.capturedEnd());
            // What is assigned is followed from where it is written, inside the same function.
            rows += rowMembers(c.mid(from + m.capturedEnd(), end - from - m.capturedEnd()), file,
                               from + m.capturedEnd(), in, member, depth + 1);
            given = true;
        }
        // `unknown { -1, "Unknown time zone", "UTC" }` counts only where isDeclaredAt() says the
        // name is declared, not where braces merely follow it.
        const QRegularExpression initialised(QStringLiteral(R"((?<![\w.>])%1\s*\{)").arg(name));
        for (auto it = initialised.globalMatch(body); it.hasNext();) {
            const auto m = it.next();
            if (!isDeclaredAt(c, from + m.capturedStart()))
                continue;
            rows += braceMember(file, from + m.capturedEnd() - 1, e, member);
            given = true;
        }
        // A constant of the file: a table, or one row.
        if (!given) {
            const QRegularExpression constant(QStringLiteral(R"(\b%1\s*(\[[^\]]*\])?\s*=?\s*\{)").arg(name));
            for (auto it = constant.globalMatch(c); it.hasNext();) {
                const auto m = it.next();
                if (enclosing(functionsIn(file), m.capturedStart()) || !isDeclaredAt(c, m.capturedStart()))
                    continue;
                rows += m.captured(1).isEmpty() ? braceMember(file, m.capturedEnd() - 1, e, member)
                                                : tableMembers(file, e, member);
                given = true;
                // The first such declaration is the constant, so later uses of the name are not
                // read as definitions.
                break;
            }
        }
        // A name that nothing gives falls through to the problem below.
        if (given)
            return rows;
    } else if (const auto m = call.match(e);
               m.hasMatch() && closingBracket(e, m.capturedEnd() - 1) == e.size()) {
        // Each return of the called function is followed within that function. For example,
        // otherRow() leads to zoneRow(), whose returns give the loop's rows, localRow, and then
        // `*utc` and `unknown`.
        if (const SourceFunction *f = functionNamed(file, m.captured(1))) {
            QVector<Yield> rows;
            static const QRegularExpression ret(QStringLiteral(R"(\breturn\b)"));
            for (auto it = ret.globalMatch(c, f->bodyStart); it.hasNext();) {
                const auto r = it.next();
                // Returns past the function's body belong to later functions, so the scan stops
                // there.
                if (r.capturedStart() >= f->bodyEnd)
                    break;
                const int end = statementEnd(c, r.capturedEnd());
                rows += rowMembers(c.mid(r.capturedEnd(), end - r.capturedEnd()), file, r.capturedEnd(), f,
                                   member, depth + 1);
            }
            return rows;
        }
    }
    // An expression no rule covers is reported at its own line, so that its origin can be listed.
    problems << QStringLiteral(
                    "%1:%2: cannot follow `%3` to the rows it can be: list where its values come from")
                    .arg(file)
                    .arg(lineAt(c, where))
                    .arg(e.simplified());
    return {};
}

// The values `expression`, written at `at` in `file`, can have: a name, literal or number spelled
// there, a conditional's branches, what a variable is given in its function (a member: in its file
// and header), a parameter's argument at each call of its function (or its default), what a
// function of the file returns. What cannot be told goes to problems.
QStringList Tracer::valuesOf(const QString &expression, const QString &file, int at, int depth)
{
    // Returned as spelled: a scoped name such as Failure::Refused, an integer, true, false,
    // nullptr or a literal. A bare name is not here and is followed below.
    static const QRegularExpression spelled(
        QStringLiteral(R"(^(?:(?:[A-Za-z_]\w*\s*::\s*)+\w+|-?\d+|true|false|nullptr|%1)$)")
            .arg(cLiteralPattern()));
    static const QRegularExpression identifier(QStringLiteral(R"(^[A-Za-z_]\w*$)"));
    static const QRegularExpression call(QStringLiteral(R"(^(?:this\s*->\s*)?(\w+)\s*\()"));
    const QString c = code(file);
    // Simplified so that the spelling, and the key below, ignore spacing.
    QString e = expression.simplified();
    // Enclosing brackets are removed, so `(certificateFailure())` is read as the call.
    while (e.startsWith(QLatin1Char('(')) && closingBracket(e, 0) == e.size())
        e = e.mid(1, e.size() - 2).trimmed();
    // Each expression once: a value that comes round again adds nothing.
    const QString key = QStringLiteral("%1:%2:%3").arg(file).arg(at).arg(e);
    if (valued.contains(key))
        return {};
    valued.insert(key);
    // A chain that keeps leading to new places stops above depth 16 with one problem.
    if (depth > 16) {
        problems << QStringLiteral("%1:%2: `%3` leads round in a circle").arg(file).arg(lineAt(c, at)).arg(e);
        return {};
    }
    // Each branch is followed from where it is written. `strict ? lostReplyFailure() :
    // Failure::None` gives the values of both.
    if (const QStringList alternatives = branches(e); alternatives.size() > 1) {
        QStringList values;
        for (const QString &alternative : alternatives)
            values += valuesOf(alternative, file, qMax(at, c.indexOf(alternative, at)), depth + 1);
        return values;
    }
    if (spelled.match(e).hasMatch())
        return { e };
    if (identifier.match(e).hasMatch()) {
        const QString name = QRegularExpression::escape(e);
        const QRegularExpression assigned(QStringLiteral(R"((?<![\w.>])%1\s*=(?!=))").arg(name));
        const QRegularExpression initialised(QStringLiteral(R"((?<![\w.>])%1\s*\{)").arg(name));
        // The function the expression is written in, or null at file scope.
        const SourceFunction *in = enclosing(functionsIn(file), at);
        // What it is given between `from` and `to` of `where`: assigned or initialised in braces.
        const auto given = [&](const QString &where, int from, int to, bool *found) {
            const QString w = code(where);
            QStringList values;
            for (auto it = assigned.globalMatch(w, from); it.hasNext();) {
                const auto m = it.next();
                // Only assignments before `to` count, so a function's search stops at its body's
                // end.
                if (m.capturedStart() >= to)
                    break;
                const int end = statementEnd(w, m.capturedEnd());
                // `Failure later = Failure::Retryable;` and `later =
                // AsyncSmtpClient::Failure::Refused;` both count, so `later` can be either value.
                values += valuesOf(w.mid(m.capturedEnd(), end - m.capturedEnd()), where, m.capturedEnd(),
                                   depth + 1);
                *found = true;
            }
            for (auto it = initialised.globalMatch(w, from); it.hasNext();) {
                const auto m = it.next();
                if (m.capturedStart() >= to)
                    break;
                // A brace after the name counts only where the name is declared, not where a call
                // or block follows it.
                if (!isDeclaredAt(w, m.capturedStart()))
                    continue;
                const int open = m.capturedEnd() - 1;
                const int close = closingBracket(w, open);
                // What the braces hold is followed as the value.
                values += valuesOf(w.mid(open + 1, close - open - 2), where, open + 1, depth + 1);
                *found = true;
            }
            return values;
        };
        // A parameter of the enclosing function, such as `kind` in `reject(Failure kind)`.
        const bool parameter = in && in->params.contains(e);
        bool found = false;
        QStringList values;
        // A value given in the function's own body comes first, as `const Failure kind =
        // Failure::Refused;` does in start().
        if (in)
            values = given(file, in->bodyStart, in->bodyEnd, &found);
        // A parameter that the body does not give takes its values from every call of its function
        // in the program's files.
        if (!found && parameter) {
            // A parameter: what each call of its function passes.
            const int index = in->params.indexOf(e);
            const QString callee = QRegularExpression::escape(in->name);
            // Qualified calls, member calls and destructors are excluded by the lookbehind.
            // `reject(Failure::Refused)` is found, but `other.reject(...)` is not.
            const QRegularExpression callOf(QStringLiteral(R"((?<![\w:.>~])%1\s*\()").arg(callee));
            for (const QString &caller : files) {
                const QString w = code(caller);
                for (auto it = callOf.globalMatch(w); it.hasNext();) {
                    const auto m = it.next();
                    const int open = m.capturedEnd() - 1;
                    const int close = closingBracket(w, open);
                    // The function's own declaration and definition match the pattern too, and are
                    // skipped.
                    if (close < 0 || isDeclaredAt(w, m.capturedStart()))
                        continue;
                    const QStringList args
                        = splitTopLevel(w.mid(open + 1, close - open - 2), QLatin1Char(','));
                    // A call that leaves the argument out takes the default declared in the
                    // caller's file, in the function's file, or in their headers.
                    values += args.size() > index
                        ? valuesOf(args.at(index), caller, w.indexOf(args.at(index), open), depth + 1)
                        : defaultsOf(callee, index, { caller, header(caller), file, header(file) });
                    found = true;
                }
            }
        }
        // A member or file constant takes what its file and the header beside it give it.
        // `queueFailure` takes both branches assigned in onQueue().
        if (!found && !parameter) {
            // A member or a constant: what its file, and the header beside it, give it.
            values += given(file, 0, c.size(), &found);
            if (header(file) != file)
                values += given(header(file), 0, code(header(file)).size(), &found);
        }
        // A name that nothing gives, such as `lastKind` in the unit test, falls through to the
        // problem below.
        if (found)
            return values;
    } else if (const auto m = call.match(e);
               m.hasMatch() && closingBracket(e, m.capturedEnd() - 1) == e.size()) {
        // A call of the file's own function takes the value of each of its returns.
        // lostReplyFailure() gives Retryable and Unconfirmed, never Refused.
        if (const SourceFunction *f = functionNamed(file, m.captured(1))) {
            static const QRegularExpression ret(QStringLiteral(R"(\breturn\b)"));
            QStringList values;
            for (auto it = ret.globalMatch(c, f->bodyStart); it.hasNext();) {
                const auto r = it.next();
                if (r.capturedStart() >= f->bodyEnd)
                    break;
                const int end = statementEnd(c, r.capturedEnd());
                values += valuesOf(c.mid(r.capturedEnd(), end - r.capturedEnd()), file, r.capturedEnd(),
                                   depth + 1);
            }
            return values;
        }
    }
    // An expression that cannot be told is reported at its line. The Passed filter then finds no
    // value that matches, and the call is left out.
    problems << QStringLiteral(
                    "%1:%2: cannot tell which values `%3` has: spell it out or give it a value the check "
                    "follows")
                    .arg(file)
                    .arg(lineAt(c, at))
                    .arg(e);
    return {};
}

// The default of argument `argument` of the function `callee` (a pattern) where `inFiles` declare it.
QStringList Tracer::defaultsOf(const QString &callee, int argument, const QStringList &inFiles)
{
    // The callee arrives already in pattern form: Passed hands its pattern over unescaped, and
    // valuesOf() escapes the name first.
    const QRegularExpression declared(QStringLiteral(R"((?<![\w:.>~])(?:%1)\s*\()").arg(callee));
    QStringList values;
    for (const QString &file : inFiles) {
        const QString c = code(file);
        for (auto it = declared.globalMatch(c); it.hasNext();) {
            const auto m = it.next();
            const int open = m.capturedEnd() - 1;
            const int close = closingBracket(c, open);
            // Only a declaration or definition holds a default. Calls of the function are skipped.
            if (close < 0 || !isDeclaredAt(c, m.capturedStart()))
                continue;
            // The parameter at the argument's position, or empty when the declaration has fewer.
            const QString parameter
                = splitTopLevel(c.mid(open + 1, close - open - 2), QLatin1Char(',')).value(argument);
            // `Failure kind = Failure::Retryable` gives "Failure::Retryable". A call that leaves
            // the argument out therefore fails a filter on Failure::Refused.
            const int equals = parameter.indexOf(QLatin1Char('='));
            if (equals >= 0)
                values
                    += valuesOf(parameter.mid(equals + 1), file, c.indexOf(parameter, open) + equals + 1, 0);
        }
    }
    // No default anywhere is reported, naming the first file searched.
    if (values.isEmpty())
        problems << QStringLiteral("%1: no call of %2 without argument %3 has a default")
                        .arg(inFiles.value(0), callee)
                        .arg(argument);
    return values;
}

QVector<Tracer::Yield> Tracer::yields(const Origin &origin)
{
    QVector<Yield> found;
    switch (origin.kind) {
    case Origin::TableRows: {
        // A table origin stands for the table read directly; what a function returns may be
        // another row too.
        static const QRegularExpression callMember(QStringLiteral(R"(^(\w+)\s*\(.*\)\s*(?:\.|->)\s*\w+$)"));
        // An origin that names a table for a function's returned member is refused. In the unit
        // test, `otherRow(zone).displayName` with table zoneRows gives this problem and then
        // "finds nothing".
        if (const auto m = callMember.match(origin.expression.simplified()); m.hasMatch()) {
            problems << QStringLiteral("%1: `%2` is what %3() returns, not a row of %4: list it as that")
                            .arg(origin.file, origin.expression.simplified(), m.captured(1), origin.scope);
            break;
        }
        found = tableMembers(origin.file, origin.scope, origin.argument);
        break;
    }
    case Origin::ReturnedMembers: {
        // function() reports a missing function itself, and the origin then finds nothing.
        const SourceFunction *f = function(origin.file, origin.scope);
        if (!f)
            break;
        const QString c = code(origin.file);
        static const QRegularExpression ret(QStringLiteral(R"(\breturn\b)"));
        // Each return inside the function's body, in the order written.
        for (auto it = ret.globalMatch(c, f->bodyStart); it.hasNext();) {
            const auto m = it.next();
            if (m.capturedStart() >= f->bodyEnd)
                break;
            const int end = statementEnd(c, m.capturedEnd());
            // Followed with the function as scope, so its local names, its loops and its file's
            // constants are found.
            for (const Yield &y : rowMembers(c.mid(m.capturedEnd(), end - m.capturedEnd()), origin.file,
                                             m.capturedEnd(), f, origin.argument, 0)) {
                // A row reached twice (a loop's row and a pointer to it) is one.
                if (std::none_of(found.cbegin(), found.cend(), [&y](const Yield &o) {
                        return o.file == y.file && o.line == y.line && o.expression == y.expression;
                    }))
                    found << y;
            }
        }
        break;
    }
    case Origin::Assigned:
    case Origin::Returned: {
        const QString c = code(origin.file);
        int from = 0;
        int to = c.size();
        // An empty scope searches the whole file. A named one searches its body only, so a `text
        // =` in another function is not yielded.
        if (!origin.scope.isEmpty()) {
            const SourceFunction *f = function(origin.file, origin.scope);
            if (!f)
                break;
            from = f->bodyStart;
            to = f->bodyEnd;
        }
        // Returned takes every return. Assigned takes every `name =` that is neither a member
        // access nor a comparison, a declaration's initialiser included.
        const QRegularExpression statement(
            origin.kind == Origin::Returned
                ? QStringLiteral(R"(\breturn\b)")
                : QStringLiteral(R"((?<![\w.>])%1\s*=(?!=))").arg(QRegularExpression::escape(origin.name)));
        for (auto it = statement.globalMatch(c, from); it.hasNext();) {
            const auto m = it.next();
            if (m.capturedStart() >= to)
                break;
            const int end = statementEnd(c, m.capturedEnd());
            found << Yield { c.mid(m.capturedEnd(), end - m.capturedEnd()), origin.file,
                             lineAt(c, m.capturedStart()), QString() };
        }
        break;
    }
    case Origin::Passed: {
        // The callee pattern goes in unescaped. Qualified and member calls are excluded by the
        // lookbehind.
        const QRegularExpression call(QStringLiteral(R"((?<![\w:.>])(?:%1)\s*\()").arg(origin.name));
        // An empty file searches every program file the Tracer was given.
        for (const QString &file : origin.file.isEmpty() ? files : QStringList { origin.file }) {
            const QString c = code(file);
            for (auto it = call.globalMatch(c); it.hasNext();) {
                const auto m = it.next();
                const int open = m.capturedEnd() - 1;
                const int close = closingBracket(c, open);
                // The callee's declaration, as `void fail(QString message, Failure kind = ...)` in
                // the class, is skipped.
                if (close < 0 || isDeclaredAt(c, m.capturedStart()))
                    continue;
                const QStringList args = splitTopLevel(c.mid(open + 1, close - open - 2), QLatin1Char(','));
                if (origin.onlyArgument >= 0) {
                    QStringList values;
                    // Cleared so that an expression already followed for an earlier call is
                    // followed again for this one, instead of counting as seen and giving nothing.
                    valued.clear();
                    if (args.size() > origin.onlyArgument) {
                        const QString argument = args.at(origin.onlyArgument);
                        // The filtering argument is followed from where this call writes it, so a
                        // local constant, an assignment, a parameter or a function's return all
                        // count.
                        values = valuesOf(argument, file, c.indexOf(argument, open), 0);
                    } else {
                        // A call without the filtering argument takes its default. In the unit
                        // test, `fail(QStringLiteral("Malformed server reply"))` gets
                        // Failure::Retryable and is left out.
                        values
                            = defaultsOf(origin.name, origin.onlyArgument,
                                         origin.file.isEmpty() ? files : QStringList { file, header(file) });
                    }
                    // A call is kept when any of the argument's values names the filter's value.
                    // `later`, which can be Retryable or Refused, keeps "Server not trusted".
                    if (std::none_of(values.cbegin(), values.cend(),
                                     [&origin](const QString &v) { return sameName(v, origin.onlyValue); }))
                        continue;
                }
                // A kept call that lacks the text's argument is reported and skipped.
                if (args.size() <= origin.argument) {
                    problems << QStringLiteral("%1:%2: a call without argument %3")
                                    .arg(file)
                                    .arg(lineAt(c, open))
                                    .arg(origin.argument);
                    continue;
                }
                const QString value = args.at(origin.argument);
                // The context argument is read with value(), so a call that lacks it gives an
                // empty context, and the translating call's context then applies.
                found << Yield { value, file, lineAt(c, c.indexOf(value, open)),
                                 origin.contextArgument >= 0 ? args.value(origin.contextArgument)
                                                             : QString() };
            }
        }
        break;
    }
    case Origin::ColourVisionAnswers: {
        // The JSON is read raw, so that each answer's line can be found in its text.
        const QString raw = read(origin.file);
        // Plates sit under "test_items", each with an "options" array. A configuration that does
        // not parse gives no plates and so nothing.
        const QJsonArray plates
            = QJsonDocument::fromJson(raw.toUtf8()).object().value(QLatin1String("test_items")).toArray();
        int at = 0;
        for (const QJsonValue &plate : plates) {
            for (const QJsonValue &option : plate.toObject().value(QLatin1String("options")).toArray()) {
                bool number = false;
                // An answer that reads as an integer is shown as written and is not followed.
                option.toString().toInt(&number);
                if (number)
                    continue;
                // Written as a C literal, with backslashes and quotes escaped, so that follow()
                // takes it as a plain literal. JSON escapes these two the same way, so the quoted
                // form is also found in the raw text.
                QString quoted = option.toString();
                quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                    .replace(QLatin1Char('"'), QLatin1String("\\\""));
                quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
                // The search moves forward from the last answer. When the literal is not found,
                // `at` stays where it was and the line is that of the answer before.
                at = qMax(at, raw.indexOf(quoted, at));
                found << Yield { quoted, origin.file, lineAt(raw, at), QString() };
                at += quoted.size();
            }
        }
        break;
    }
    }
    return found;
}

} // namespace cataloguestest

// Lets QFETCH read the QVector<Origin> column of followsEachTextToWhereItIsWritten.
Q_DECLARE_METATYPE(cataloguestest::Origin)

using namespace cataloguestest;

// initTestCase() runs lupdate once over the program's sources into a scratch catalogue. The
// catalogue tests check the project catalogues against it, and the *_data tests pin down the
// helpers' rules on small, written examples.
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
    void followsEachTextToWhereItIsWritten_data();
    void followsEachTextToWhereItIsWritten();
    void everyShownTextIsTranslated();
    void findsTheTextsShownUntranslated_data();
    void findsTheTextsShownUntranslated();
    void translationsKeepThePlaceMarkers_data();
    void translationsKeepThePlaceMarkers();
    void aTranslationKeepsItsPlaceMarkers_data();
    void aTranslationKeepsItsPlaceMarkers();
    void translationsAreInTheirLanguage_data();
    void translationsAreInTheirLanguage();
    void aTranslationIsInItsLanguage_data();
    void aTranslationIsInItsLanguage();

private:
    // Set from the source-directory environment variable. Every path the tests report is relative
    // to it.
    QDir sourceDir;
    // Holds the scratch catalogue and the list of source files for the whole run, and is removed
    // with the test object.
    QTemporaryDir scratchDir;
    // Absolute and sorted, so that the files, and the findings reported, come in a stable order.
    QStringList sourceFiles;
    // The scratch catalogue's messages: each text lupdate found, with its context and locations.
    QVector<Entry> sourceTexts;
    // lupdate's warnings, which everyClassHasItsContext() reads.
    QString lupdateErrors;

    // The finished translations of one language, by key.
    QHash<QString, Entry> finishedIn(const QString &locale);
    // Matches the locale, the context (an empty one matches any) and the exact source.
    static bool isKeptInEnglish(const QString &locale, const Entry &entry);
    // Finished, and either not reading as its source, or with a source without letters, or listed
    // as kept in English.
    static bool counts(const QString &locale, const Entry &translation);
    // What a finished translation loses or adds of its source's place markers, each plural form
    // for itself ("lacks %1"); empty when it keeps them all.
    static QStringList placeMarkerSlips(const Entry &translation);
    // Why a finished translation is not in its catalogue's language as far as its script tells (a
    // Chinese one without a Chinese character, a Spanish one with one); empty when it is, or when
    // it is listed.
    static QString languageSlip(const QString &locale, const Entry &translation);
    // The entries of each catalogue of a language, by its path relative to the source tree.
    QVector<QPair<QString, QVector<Entry>>> cataloguesOf(const QString &locale, QString *error) const;
    // Resolves a scratch catalogue location to a path relative to the source tree.
    QString sourcePath(const Location &location) const;
    // The entries of `context` marked (QT_TRANSLATE_NOOP, QT_TR_NOOP) in the source file
    // `relative`, or in any file when it is empty.
    QStringList markedTexts(const QString &context, const QString &relative);
    // The lines of each source file markedTexts() has read, read once.
    QHash<QString, QStringList> sourceLines;
    // finishedIn()'s results per locale, built on first use.
    QHash<QString, QHash<QString, Entry>> catalogues;
};

void TestCatalogues::initTestCase()
{
    // An unset variable gives an empty path, which QDir reads as the current folder. The check
    // below then fails with the message naming the variable.
    sourceDir = QDir(qEnvironmentVariable("OCULANE_SOURCE_DIR"));
    // The translations folder shows that the path is the source tree.
    QVERIFY2(sourceDir.exists(QStringLiteral("resources/translations")), "OCULANE_SOURCE_DIR is not set");
    // The LUPDATE environment variable can name another lupdate, otherwise the one on the path is
    // used.
    const QString lupdate = qEnvironmentVariable("LUPDATE", QStringLiteral("lupdate"));

    for (const QString &folder : sourceFolders) {
        // Sources, headers and forms in every folder below each source folder.
        QDirIterator it(sourceDir.filePath(folder), { "*.cpp", "*.h", "*.ui" }, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            sourceFiles << it.next();
    }
    // A sanity bound: fewer files means the folders were not found where they were expected.
    QVERIFY(sourceFiles.size() > 100);
    sourceFiles.sort();

    QVERIFY(scratchDir.isValid());
    const QString scratch = scratchDir.filePath(QStringLiteral("scratch.ts"));
    // The files are listed in a file, which lupdate reads through its '@' argument, so that the
    // command line stays short.
    QFile list(scratchDir.filePath(QStringLiteral("sources.lst")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(sourceFiles.join(QLatin1Char('\n')).toUtf8() + '\n');
    list.close();
    QProcess run;
    // Locations are written with absolute line numbers. Their file names are relative to the
    // scratch catalogue, which sourcePath() resolves.
    run.start(lupdate,
              { QStringLiteral("-locations"), QStringLiteral("absolute"),
                QStringLiteral("@") + list.fileName(), QStringLiteral("-ts"), scratch });
    // Two minutes at most, and a hang fails the whole run.
    QVERIFY2(run.waitForFinished(120000), qPrintable(lupdate + QStringLiteral(" did not finish")));
    // Kept for everyClassHasItsContext(), which reads the warnings about classes without Q_OBJECT.
    lupdateErrors = QString::fromLocal8Bit(run.readAllStandardError());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(lupdateErrors));

    QString error;
    // Every message of the scratch catalogue counts as a text of the sources, whatever its state
    // there.
    sourceTexts = readCatalogue(scratch, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The forms and the main window's messages alone are several hundred.
    QVERIFY(sourceTexts.size() > 300);
}

bool TestCatalogues::counts(const QString &locale, const Entry &translation)
{
    // Example: "Error" translated as "Error" counts in es_ES, where it is listed, but not in
    // zh_CN, where it is not.
    return translation.finished
        && (!translation.sameAsSource || !hasLetters(translation.source)
            || isKeptInEnglish(locale, translation));
}

QHash<QString, Entry> TestCatalogues::finishedIn(const QString &locale)
{
    // Returns a copy of the cached hash, so the tests that call it cannot change the cache.
    if (catalogues.contains(locale))
        return catalogues.value(locale);
    QHash<QString, Entry> &finished = catalogues[locale];
    const QDir translations(sourceDir.filePath(QStringLiteral("resources/translations")));
    // Every catalogue of the locale (*_<locale>.ts) is merged into one hash, as lrelease merges
    // them. A later file replaces an earlier file's finished entry of the same key.
    const QStringList files = translations.entryList({ QStringLiteral("*_%1.ts").arg(locale) }, QDir::Files);
    // Only a warning here, since everyTextIsTranslated() then fails on the empty hash.
    if (files.isEmpty())
        qWarning() << "no catalogue for" << locale;
    for (const QString &name : files) {
        QString error;
        for (const Entry &entry : readCatalogue(translations.filePath(name), &error)) {
            // Only finished entries are kept, so an unfinished copy in one catalogue never hides a
            // finished one in another.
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
    // The first listing that matches is enough.
    for (const KeptInEnglish &kept : keptInEnglish) {
        if (kept.locales.contains(locale) && (kept.context.isEmpty() || entry.context == kept.context)
            && kept.sources.contains(entry.source))
            return true;
    }
    return false;
}

QString TestCatalogues::sourcePath(const Location &location) const
{
    // The location's file is relative to the scratch catalogue. cleanPath() resolves the ".."
    // steps before the path is made relative to the source tree.
    return sourceDir.relativeFilePath(
        QDir::cleanPath(QDir(scratchDir.path()).absoluteFilePath(location.file)));
}

QStringList TestCatalogues::markedTexts(const QString &context, const QString &relative)
{
    // Either mark counts, since both leave their text to lupdate.
    static const QRegularExpression mark(QStringLiteral("\\bQT_(?:TR|TRANSLATE)_NOOP\\b"));
    QStringList texts;
    for (const Entry &entry : qAsConst(sourceTexts)) {
        if (entry.context != context)
            continue;
        for (const Location &location : entry.locations) {
            const QString file = sourcePath(location);
            // An empty `relative` accepts every file. Otherwise only locations in that file count.
            if (!relative.isEmpty() && file != relative)
                continue;
            // A file that cannot be opened is not cached, so its lines stay empty and give no
            // mark.
            if (!sourceLines.contains(file)) {
                QFile source(sourceDir.filePath(file));
                if (source.open(QIODevice::ReadOnly))
                    sourceLines.insert(file, QString::fromUtf8(source.readAll()).split(QLatin1Char('\n')));
            }
            // The mark is on the text's line or, when the call is wrapped, on the line before.
            const QStringList &lines = sourceLines[file];
            // Location lines count from 1, list indexes from 0.
            const int at = location.line - 1;
            // Bounds checked on both lines, since a location can lie past the end of a changed
            // file.
            if ((at >= 0 && at < lines.size() && lines.at(at).contains(mark))
                || (at >= 1 && at - 1 < lines.size() && lines.at(at - 1).contains(mark))) {
                // An entry is listed once, at the first location that carries a mark.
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
    // A copy of the merged finished translations of this locale.
    const QHash<QString, Entry> finished = finishedIn(locale);
    // No catalogue, or none finished, fails here rather than listing every text as missing.
    QVERIFY(!finished.isEmpty());
    QStringList missing;
    QStringList english;
    for (const Entry &text : qAsConst(sourceTexts)) {
        // A text without letters counts as the same in every language.
        if (!hasLetters(text.source))
            continue; // the same in every language, translated or not
        // A text filed under EyeTestHistory is checked in AcuityDlg and MarsDlg instead. Any other
        // text is checked in its own context.
        const QStringList contexts = lookedUpIn.value(text.context, { text.context });
        for (const QString &context : contexts) {
            Entry asLookedUp = text;
            asLookedUp.context = context;
            const auto found = finished.constFind(asLookedUp.key());
            // Found and counting, or listed as kept in English, is enough.
            if ((found != finished.cend() && counts(locale, *found)) || isKeptInEnglish(locale, asLookedUp))
                continue;
            // The first location only, enough to find the text.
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
    // Each locale of each listing is checked for each of its sources.
    for (const KeptInEnglish &kept : keptInEnglish) {
        for (const QString &locale : kept.locales) {
            const QHash<QString, Entry> finished = finishedIn(locale);
            for (const QString &source : kept.sources) {
                bool needed = false;
                for (const Entry &text : qAsConst(sourceTexts)) {
                    if (text.source != source)
                        continue;
                    // Contexts are moved by lookedUpIn here too, so a listed EyeTestHistory text
                    // is checked in the dialogs' contexts.
                    for (const QString &context : lookedUpIn.value(text.context, { text.context })) {
                        if (!kept.context.isEmpty() && context != kept.context)
                            continue;
                        Entry asLookedUp = text;
                        asLookedUp.context = context;
                        const auto found = finished.constFind(asLookedUp.key());
                        // Needed while some context of the text lacks a finished translation or
                        // has one that reads as its source. A source that left the catalogue gives
                        // no text, stays not needed and is reported.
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
    // Forms are left out: tr() calls and their variables are looked for in code files only.
    QStringList relativeFiles;
    for (const QString &path : qAsConst(sourceFiles)) {
        if (!path.endsWith(QLatin1String(".ui")))
            relativeFiles << sourceDir.relativeFilePath(path);
    }
    // Reads a file by its path relative to the source tree. A file that cannot be opened reads as
    // empty.
    Tracer tracer(
        [this](const QString &relative) {
            QFile file(sourceDir.filePath(relative));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        },
        relativeFiles);
    // The keys of every text lupdate filed, to show that a traced text reached the scratch
    // catalogue under its context.
    QSet<QString> inScratch;
    for (const Entry &entry : qAsConst(sourceTexts))
        inScratch.insert(entry.key());

    QStringList wrong;
    QSet<QString> found;
    for (const QString &relative : qAsConst(relativeFiles)) {
        QFile file(sourceDir.filePath(relative));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Each call that translates a variable is matched by file and call text, first against the
        // untraced list and then against the traced one.
        for (const VariableSite &site : variableSites(relative, QString::fromUtf8(file.readAll()))) {
            const QString where = QStringLiteral("%1:%2: %3").arg(site.file).arg(site.line).arg(site.call);
            // The same key the listings are checked against at the end.
            const QString key = site.file + QLatin1Char(' ') + site.call;
            const auto untraced = std::find_if(
                std::begin(untracedCalls), std::end(untracedCalls), [&site](const UntracedCall &u) {
                    return site.file == QLatin1String(u.file) && site.call == QLatin1String(u.call);
                });
            if (untraced != std::end(untracedCalls)) {
                found.insert(key);
                continue;
            }
            const auto traced
                = std::find_if(tracedCalls.cbegin(), tracedCalls.cend(), [&site](const TracedCall &t) {
                      return site.file == t.file && site.call == t.call;
                  });
            // A call on neither list is reported and not traced.
            if (traced == tracedCalls.cend()) {
                wrong << where
                        + QStringLiteral(" translates a variable: list it with where its values come from");
                continue;
            }
            found.insert(key);
            for (const TracedText &t : tracer.trace(site, *traced)) {
                const QString text = QStringLiteral("\"%1\" (%2:%3)").arg(t.text, t.file).arg(t.line);
                Entry asLookedUp;
                asLookedUp.context = t.context;
                asLookedUp.source = t.text;
                // A marked text must be marked in the context it is looked up in.
                if (!t.markedIn.isEmpty() && t.markedIn != t.context) {
                    wrong << QStringLiteral("%1: %2 is marked in \"%3\" but looked up in \"%4\"")
                                 .arg(where, text, t.markedIn, t.context);
                } else if (t.markedIn.isEmpty() && !markedTexts(t.context, site.file).contains(t.text)) {
                    wrong << QStringLiteral(
                                 "%1: %2 reaches it unmarked: mark it with QT_TRANSLATE_NOOP(\"%3\", "
                                 "...) where it is written or in %4")
                                 .arg(where, text, t.context, site.file);
                } else if (!inScratch.contains(asLookedUp.key())) {
                    wrong << QStringLiteral("%1: lupdate did not file %2 under \"%3\"")
                                 .arg(where, text, t.context);
                } else if (hasLetters(t.text)) {
                    for (const QString &locale : { QStringLiteral("zh_CN"), QStringLiteral("es_ES") }) {
                        const QHash<QString, Entry> finished = finishedIn(locale);
                        const auto translation = finished.constFind(asLookedUp.key());
                        if ((translation == finished.cend() || !counts(locale, *translation))
                            && !isKeptInEnglish(locale, asLookedUp))
                            wrong << QStringLiteral("%1: %2 has no finished %3 translation in \"%4\"")
                                         .arg(where, text, locale, t.context);
                    }
                }
            }
        }
    }
    // Everything the tracer could not follow is a finding too.
    wrong << tracer.problems;
    // A listing whose call is no longer in the sources is reported, so that the lists follow the
    // code.
    for (const TracedCall &t : tracedCalls) {
        if (!found.contains(t.file + QLatin1Char(' ') + t.call))
            wrong << QStringLiteral("%1: %2 is listed but not found").arg(t.file, t.call);
    }
    for (const UntracedCall &u : untracedCalls) {
        if (!found.contains(QLatin1String(u.file) + QLatin1Char(' ') + QLatin1String(u.call)))
            wrong << QStringLiteral("%1: %2 is listed but not found")
                         .arg(QLatin1String(u.file), QLatin1String(u.call));
    }
    // A text reached by two routes gives one line.
    wrong.removeDuplicates();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void TestCatalogues::colourVisionAnswersAreMarked()
{
    QFile file(sourceDir.filePath(QLatin1String(colourVisionConfig)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The same plates and options that the ColourVisionAnswers origin reads.
    const QJsonArray plates
        = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("test_items")).toArray();
    QVERIFY(!plates.isEmpty());
    // Marked in this context in any file, so each answer needs a mark somewhere in the sources.
    const QStringList marked = markedTexts(QLatin1String(colourVisionContext), QString());
    QStringList unmarked;
    int words = 0;
    for (const QJsonValue &plate : plates) {
        for (const QJsonValue &option : plate.toObject().value(QLatin1String("options")).toArray()) {
            bool number = false;
            // Number answers are shown as written.
            option.toString().toInt(&number);
            if (number)
                continue;
            ++words;
            if (!marked.contains(option.toString()))
                unmarked << option.toString();
        }
    }
    // At least one word answer, so that an empty or misread configuration does not pass unnoticed.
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
    // One source, "Restart", with a translation the rows below fill in.
    const QString plain = QStringLiteral("<source>Restart</source><translation>%1</translation>");
    QTest::newRow("translated") << "es_ES"
                                << "ColorVisionDlg" << plain.arg(QStringLiteral("Reiniciar")) << true;
    QTest::newRow("the English text") << "es_ES"
                                      << "ColorVisionDlg" << plain.arg(QStringLiteral("Restart")) << false;
    // Spaces are not letters, so " Restart " reads as "Restart".
    QTest::newRow("the English text with a space")
        << "zh_CN"
        << "ColorVisionDlg" << plain.arg(QStringLiteral(" Restart ")) << false;
    QTest::newRow("the English text but for punctuation")
        << "es_ES"
        << "MainDialog"
        << QStringLiteral("<source>Network error</source><translation>Network error!</translation>") << false;
    // Case folding makes "network Error" read as "Network error".
    QTest::newRow("the English text but for case")
        << "zh_CN"
        << "MainDialog"
        << QStringLiteral("<source>Network error</source><translation>network Error</translation>") << false;
    // The Spanish form writes "Wi-Fi" with a hyphen that does not break (U+2011).
    QTest::newRow("the English text but for a hyphen")
        << "zh_CN"
        << "MainDialog" << QStringLiteral("<source>Wi-Fi</source><translation>Wi\u2011Fi</translation>")
        << false;
    // Reads as its source, but is listed for es_ES in MainDialog, so it counts.
    QTest::newRow("the English text but for a hyphen, listed")
        << "es_ES"
        << "MainDialog" << QStringLiteral("<source>Wi-Fi</source><translation>Wi\u2011Fi</translation>")
        << true;
    // A type attribute, even with a real translation, leaves it unfinished.
    QTest::newRow("unfinished")
        << "es_ES"
        << "ColorVisionDlg"
        << "<source>Restart</source><translation type=\"unfinished\">Reiniciar</translation>" << false;
    // An empty translation is unfilled.
    QTest::newRow("empty") << "es_ES"
                           << "ColorVisionDlg"
                           << "<source>Restart</source><translation></translation>" << false;
    // Reads as its source, but the source has no letters.
    QTest::newRow("no letters") << "zh_CN"
                                << "MarsDlg"
                                << "<source>%1 - %2</source><translation>%1 - %2</translation>" << true;
    QTest::newRow("listed") << "es_ES"
                            << "MainDialog"
                            << "<source>Error</source><translation>Error</translation>" << true;
    // "Error" is listed for es_ES only.
    QTest::newRow("listed for the other language")
        << "zh_CN"
        << "MainDialog"
        << "<source>Error</source><translation>Error</translation>" << false;
    // The second form reads as the source, which is enough to keep the entry from counting.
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
    QString error;
    // Each row is one message of a catalogue of its own.
    const QVector<Entry> entries = readMessage(locale, context, message, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(counts(locale, entries.first()), done);
}

void TestCatalogues::findsTheCallsThatTranslateAVariable()
{
    // Thirteen lines, one case each: literals, a literal context with a variable text, comments, a
    // variable context, a conditional, a declaration of tr, a painter, marks, other application
    // classes, a translator and qApp, transforms, and trUtf8.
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
        "tr(QT_TR_NOOP(\"x\")); }\n"
        "QString i(const char *t) { return QGuiApplication::translate(\"MainDialog\", t); }\n"
        "QString j(const char *t) { return translator->translate(\"MainDialog\", t) + qApp->translate(c, t); "
        "}\n"
        "void k(QTransform &m) { m.translate(dx, dy); m.rotate(90).translate(1, 0); retranslate(t); }\n"
        "QString l(const char *t) { return trUtf8(t); }\n");
    QStringList found;
    for (const VariableSite &site : variableSites(QStringLiteral("f.cpp"), code))
        found << QStringLiteral("%1 %2 %3").arg(site.line).arg(site.context, site.call);
    QCOMPARE(found,
             (QStringList { "2 TimeDlg QCoreApplication::translate(\"TimeDlg\", t)", "4  tr(s.toUtf8())",
                            "5  QCoreApplication::translate(ctx, \"Text\")", "6  tr(x ? \"Yes\" : \"No\")",
                            "7  QCoreApplication::translate(ctx, text)",
                            "10 MainDialog QGuiApplication::translate(\"MainDialog\", t)",
                            "11 MainDialog translate(\"MainDialog\", t)", "11  qApp->translate(c, t)",
                            "13  trUtf8(t)" }));
}

void TestCatalogues::followsEachTextToWhereItIsWritten_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("call");
    // Needs the Q_DECLARE_METATYPE above.
    QTest::addColumn<QVector<Origin>>("origins");
    // "context|text|context of its mark|line"
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("problems");

    QTest::newRow("a table's rows") << QStringLiteral(
        "const ZoneRow zoneRows[] = {\n"
        "    { 10, QT_TRANSLATE_NOOP(\"ZoneDlg\", \"UTC+01: European Central Time\"), \"Europe/Berlin\" },\n"
        "    { 130, \"UTC+13: Tonga Time\", \"Pacific/Tongatapu\" },\n"
        "};\n"
        "QString timezoneDisplayName(int index)\n"
        "{\n"
        "    return QCoreApplication::translate(\"ZoneDlg\", zoneRows[index].displayName);\n"
        "}\n") << "QCoreApplication::translate(\"ZoneDlg\", zoneRows[index].displayName)"
                                    << QVector<Origin> { tableRows("zoneRows[index].displayName", "f.cpp",
                                                                   "zoneRows", 1) }
                                    << QStringList { "ZoneDlg|UTC+01: European Central Time|ZoneDlg|2",
                                                     "ZoneDlg|UTC+13: Tonga Time||3" }
                                    << QStringList();
    // The rows a function returns: a table's (through its loop's row and a pointer to one), a
    // fallback row of its own, a constant of the file, one written at the return; none for null.
    const QString zoneRows = QStringLiteral(
        "const ZoneRow zoneRows[] = {\n"
        "    { 0, QT_TRANSLATE_NOOP(\"ZoneDlg\", \"UTC+00: Universal Coordinated Time\"), \"UTC\" },\n"
        "    { 10, QT_TRANSLATE_NOOP(\"ZoneDlg\", \"UTC+01: European Central Time\"), \"Europe/Berlin\" },\n"
        "};\n"
        "const ZoneRow localRow = { 1000, \"Local time\", \"localtime\" };\n"
        "const ZoneRow &zoneRow(int zone)\n"
        "{\n"
        "    const ZoneRow *utc = nullptr;\n"
        "    for (const ZoneRow &row : zoneRows) {\n"
        "        if (row.zone == zone)\n"
        "            return row;\n"
        "        if (row.zone == 0)\n"
        "            utc = &row;\n"
        "    }\n"
        "    static const ZoneRow unknown { -1, \"Unknown time zone\", \"UTC\" };\n"
        "    if (zone == 1000)\n"
        "        return localRow;\n"
        "    return utc ? *utc : unknown;\n"
        "}\n"
        "ZoneRow otherRow(int zone)\n"
        "{\n"
        "    return zone < 0 ? zoneRow(zone) : ZoneRow { zone, \"Custom zone\", \"UTC\" };\n"
        "}\n"
        "QString timezoneDisplayName(int zone)\n"
        "{\n"
        "    return QCoreApplication::translate(\"ZoneDlg\", otherRow(zone).displayName);\n"
        "}\n");
    // otherRow() returns zoneRow() or a row written at its return. zoneRow()'s returns reach both
    // table rows through the loop, localRow, and the fallback `unknown`. The row that `*utc`
    // reaches again is kept once.
    QTest::newRow("every row a function returns")
        << zoneRows << "QCoreApplication::translate(\"ZoneDlg\", otherRow(zone).displayName)"
        << QVector<Origin> { membersReturnedBy("otherRow(zone).displayName", "f.cpp", "otherRow", 1) }
        << QStringList { "ZoneDlg|UTC+00: Universal Coordinated Time|ZoneDlg|2",
                         "ZoneDlg|UTC+01: European Central Time|ZoneDlg|3", "ZoneDlg|Local time||5",
                         "ZoneDlg|Unknown time zone||15", "ZoneDlg|Custom zone||22" }
        << QStringList();
    // A table origin for a function's returned member is refused, and the origin finds nothing.
    QTest::newRow("a table for the rows a function returns")
        << zoneRows << "QCoreApplication::translate(\"ZoneDlg\", otherRow(zone).displayName)"
        << QVector<Origin> { tableRows("otherRow(zone).displayName", "f.cpp", "zoneRows", 1) }
        << QStringList()
        << QStringList {
               "f.cpp: `otherRow(zone).displayName` is what otherRow() returns, not a row of zoneRows: "
               "list it as that",
               "f.cpp: the origin of `otherRow(zone).displayName` finds nothing"
           };
    // Only sleepTimeText()'s assignments count: elsewhere()'s text is outside the scope, and `text
    // == nullptr` is a comparison.
    QTest::newRow("what a function assigns")
        << QStringLiteral("QString sleepTimeText(int minutes)\n"
                          "{\n"
                          "    const char *text = QT_TRANSLATE_NOOP(\"TimeDlg\", \"Unknown\");\n"
                          "    if (minutes == 60)\n"
                          "        text = QT_TRANSLATE_NOOP(\"TimeDlg\", \"1 Hour\");\n"
                          "    else if (text == nullptr || minutes == 120)\n"
                          "        text = \"2 Hours\";\n"
                          "    return QCoreApplication::translate(\"TimeDlg\", text);\n"
                          "}\n"
                          "void elsewhere()\n"
                          "{\n"
                          "    const char *text = \"Not a sleep time\";\n"
                          "}\n")
        << "QCoreApplication::translate(\"TimeDlg\", text)"
        << QVector<Origin> { assignedIn("text", "f.cpp", "sleepTimeText", "text") }
        << QStringList { "TimeDlg|Unknown|TimeDlg|3", "TimeDlg|1 Hour|TimeDlg|5", "TimeDlg|2 Hours||7" }
        << QStringList();
    // The helper's argument is followed to record.gender, whose returns give both words. It is
    // also followed to `QLatin1String(normalText)`, whose constant holds a mark.
    QTest::newRow("a helper's arguments, what a function returns, a constant")
        << QStringLiteral(
               "const char *const normalText = QT_TRANSLATE_NOOP(\"ColorVisionDlg\", \"Normal Color "
               "Vision\");\n"
               "QString translated(const QString &source)\n"
               "{\n"
               "    return QCoreApplication::translate(\"ColorVisionDlg\", source.toUtf8().constData());\n"
               "}\n"
               "QString ScreeningResult::gender() const\n"
               "{\n"
               "    return person.male ? QStringLiteral(\"Male\") : QStringLiteral(\"Female\");\n"
               "}\n"
               "void show(const Record &record)\n"
               "{\n"
               "    label->setText(translated(record.gender) + translated(QLatin1String(normalText)));\n"
               "}\n")
        << "QCoreApplication::translate(\"ColorVisionDlg\", source.toUtf8().constData())"
        << QVector<Origin> { passedTo("source.toUtf8().constData()", "f.cpp", "translated", 0),
                             returnedBy("record.gender", "f.cpp", "ScreeningResult::gender") }
        << QStringList { "ColorVisionDlg|Male||8", "ColorVisionDlg|Female||8",
                         "ColorVisionDlg|Normal Color Vision|ColorVisionDlg|1" }
        << QStringList();
    // Argument 2 is the text, and argument 1 is the dialog name that becomes its context. tr()
    // itself gives none.
    QTest::newRow("texts with their context beside them")
        << QStringLiteral(
               "AcuityDlg::AcuityDlg()\n"
               "{\n"
               "    history = make(eyeTestHistorySource<AcuityRecord, AcuityRecordStore>(&matches, "
               "\"AcuityDlg\",\n"
               "                                                                      \"Acuity (L / R)\"));\n"
               "}\n"
               "MarsDlg::MarsDlg()\n"
               "{\n"
               "    history = make(eyeTestHistorySource<MarsRecord, MarsRecordStore>(\n"
               "        &matches, \"MarsDlg\", QT_TRANSLATE_NOOP(\"MarsDlg\", \"logCS (L / R)\")));\n"
               "}\n"
               "void EyeTestHistory::refresh()\n"
               "{\n"
               "    header(tr(source.resultHeader));\n"
               "}\n")
        << "tr(source.resultHeader)"
        << QVector<Origin> { passedTo("source.resultHeader", QString(), "eyeTestHistorySource(?:<[^()]*>)?",
                                      2, 1) }
        << QStringList { "AcuityDlg|Acuity (L / R)||4", "MarsDlg|logCS (L / R)|MarsDlg|9" } << QStringList();
    // Two contexts times two texts: each gender is checked in each context, genders outermost.
    QTest::newRow("a context that is a variable too")
        << QStringLiteral(
               "void setUp()\n"
               "{\n"
               "    use(eyeTestHistorySource<AcuityRecord>(&matches, \"AcuityDlg\"));\n"
               "    use(eyeTestHistorySource<MarsRecord>(&matches, \"MarsDlg\"));\n"
               "}\n"
               "void MainDialog::onButtonAcuityClicked()\n"
               "{\n"
               "    runVisionTest<AcuityDlg>(this, name, isMale ? QStringLiteral(\"Male\") : "
               "QStringLiteral(\"Female\"));\n"
               "}\n"
               "void EyeTestHistory::refresh()\n"
               "{\n"
               "    item(QCoreApplication::translate(source.context, record.gender.toUtf8().constData()));\n"
               "}\n")
        << "QCoreApplication::translate(source.context, record.gender.toUtf8().constData())"
        << QVector<Origin> { passedTo("source.context", QString(), "eyeTestHistorySource(?:<[^()]*>)?", 1),
                             passedTo("record.gender.toUtf8().constData()", "f.cpp",
                                      "runVisionTest<AcuityDlg>", 2) }
        << QStringList { "AcuityDlg|Male||8", "MarsDlg|Male||8", "AcuityDlg|Female||8", "MarsDlg|Female||8" }
        << QStringList();
    // The kind of failure as a refusal is told apart: only those texts reach the translation.
    const QString declaration
        = QStringLiteral("class AsyncSmtpClient\n"
                         "{\n"
                         "    void fail(QString message, Failure kind = Failure::Retryable);\n"
                         "};\n");
    // Only the two calls that pass Failure::Refused count. refusal()'s empty return adds nothing,
    // and the second text keeps its MainDialog mark to be compared later.
    QTest::newRow("only the calls with an argument")
        << declaration
            + QStringLiteral(
                "QString refusal(const Mail &mail)\n"
                "{\n"
                "    if (mail.to.isEmpty())\n"
                "        return QStringLiteral(QT_TRANSLATE_NOOP(\"EmailSenderWorker\", \"Invalid "
                "recipient address\"));\n"
                "    return QString();\n"
                "}\n"
                "void AsyncSmtpClient::start()\n"
                "{\n"
                "    fail(refusal(mail), Failure::Refused);\n"
                "    fail(QStringLiteral(QT_TRANSLATE_NOOP(\"MainDialog\", \"SSL socket unavailable\")),\n"
                "         Failure::Refused);\n"
                "    fail(QStringLiteral(\"Malformed server reply\"));\n"
                "    fail(QStringLiteral(\"Unexpected server reply\"), Failure::Retryable);\n"
                "}\n"
                "QString EmailSenderWorker::sendFailureText() const\n"
                "{\n"
                "    return QCoreApplication::translate(\"EmailSenderWorker\", "
                "lastSendError.toUtf8().constData());\n"
                "}\n")
        << "QCoreApplication::translate(\"EmailSenderWorker\", lastSendError.toUtf8().constData())"
        << QVector<Origin> { passedTo("lastSendError.toUtf8().constData()", "f.cpp", "fail", 0)
                                 .only(1, "Failure::Refused"),
                             returnedBy("refusal(mail)", "f.cpp", "refusal") }
        << QStringList { "EmailSenderWorker|Invalid recipient address|EmailSenderWorker|8",
                         "EmailSenderWorker|SSL socket unavailable|MainDialog|14" }
        << QStringList();
    // The translating call, shared by the rows below.
    const QString translation = QStringLiteral(
        "QString EmailSenderWorker::sendFailureText() const\n"
        "{\n"
        "    return QCoreApplication::translate(\"EmailSenderWorker\", lastSendError.toUtf8().constData());\n"
        "}\n");
    const QVector<Origin> refusals {
        passedTo("lastSendError.toUtf8().constData()", "f.cpp", "fail", 0).only(1, "Failure::Refused")
    };
    // The kind is followed wherever it comes from. A local constant and a later assignment keep
    // their texts, and so do a conditional's return, a member assigned elsewhere and a parameter
    // given Refused at its call. A lost-reply kind, a default, and a branch that can never be
    // Refused are left out.
    QTest::newRow("only the calls whose argument has the value, however it is written")
        << declaration
            + QStringLiteral("void AsyncSmtpClient::start()\n"
                             "{\n"
                             "    const Failure kind = Failure::Refused;\n"
                             "    fail(QStringLiteral(\"Password sent without encryption\"), kind);\n"
                             "    Failure later = Failure::Retryable;\n"
                             "    if (strict)\n"
                             "        later = AsyncSmtpClient::Failure::Refused;\n"
                             "    fail(QStringLiteral(\"Server not trusted\"), later);\n"
                             "    fail(QStringLiteral(\"Certificate not pinned\"), (certificateFailure()));\n"
                             "    fail(QStringLiteral(\"Queue full\"), queueFailure);\n"
                             "    fail(QStringLiteral(\"Reply lost\"), lostReplyFailure());\n"
                             "    fail(QStringLiteral(\"Malformed server reply\"));\n"
                             "    fail(QStringLiteral(\"Connection closed\"), strict ? lostReplyFailure() : "
                             "Failure::None);\n"
                             "}\n"
                             "AsyncSmtpClient::Failure AsyncSmtpClient::certificateFailure() const\n"
                             "{\n"
                             "    return pinned ? Failure::Retryable : Failure::Refused;\n"
                             "}\n"
                             "AsyncSmtpClient::Failure AsyncSmtpClient::lostReplyFailure() const\n"
                             "{\n"
                             "    if (state != AwaitDataAck)\n"
                             "        return Failure::Retryable;\n"
                             "    return Failure::Unconfirmed;\n"
                             "}\n"
                             "void AsyncSmtpClient::onQueue(bool full)\n"
                             "{\n"
                             "    queueFailure = full ? Failure::Refused : Failure::Retryable;\n"
                             "}\n"
                             "void AsyncSmtpClient::reject(Failure kind)\n"
                             "{\n"
                             "    fail(QStringLiteral(\"Rejected\"), kind);\n"
                             "}\n"
                             "void AsyncSmtpClient::onReply()\n"
                             "{\n"
                             "    reject(Failure::Refused);\n"
                             "}\n")
            + translation
        << "QCoreApplication::translate(\"EmailSenderWorker\", lastSendError.toUtf8().constData())"
        << refusals
        << QStringList { "EmailSenderWorker|Password sent without encryption||8",
                         "EmailSenderWorker|Server not trusted||12",
                         "EmailSenderWorker|Certificate not pinned||13", "EmailSenderWorker|Queue full||14",
                         "EmailSenderWorker|Rejected||35" }
        << QStringList();
    // Neither kind can be told, so both are reported and no call remains.
    QTest::newRow("an argument whose value cannot be told")
        << declaration
            + QStringLiteral("void AsyncSmtpClient::start()\n"
                             "{\n"
                             "    fail(QStringLiteral(\"Server busy\"), kindOf(reply));\n"
                             "    fail(QStringLiteral(\"Server gone\"), lastKind);\n"
                             "}\n")
            + translation
        << "QCoreApplication::translate(\"EmailSenderWorker\", lastSendError.toUtf8().constData())"
        << refusals << QStringList()
        << QStringList { "f.cpp:7: cannot tell which values `kindOf(reply)` has: spell it out or give it a "
                         "value the check "
                         "follows",
                         "f.cpp:8: cannot tell which values `lastKind` has: spell it out or give it a value "
                         "the check follows",
                         "f.cpp: the origin of `lastSendError.toUtf8().constData()` finds nothing" };

    const QString untraceable
        = QStringLiteral("QString zoneName(const Row &row)\n"
                         "{\n"
                         "    return QCoreApplication::translate(\"ZoneDlg\", row.name);\n"
                         "}\n"
                         "QString sleepName(int i)\n"
                         "{\n"
                         "    return QCoreApplication::translate(\"TimeDlg\", pick(i));\n"
                         "}\n");
    // No origin matches `pick(i)`, so the call's text cannot be followed.
    QTest::newRow("an expression without an origin")
        << untraceable << "QCoreApplication::translate(\"TimeDlg\", pick(i))" << QVector<Origin>()
        << QStringList()
        << QStringList { "f.cpp:7: cannot follow `pick(i)` to its texts: list where its values come from" };
    // The table does not exist. That gives its own problem and then the origin's.
    QTest::newRow("an origin that finds nothing")
        << untraceable << "QCoreApplication::translate(\"ZoneDlg\", row.name)"
        << QVector<Origin> { tableRows("row.name", "f.cpp", "rows", 1) } << QStringList()
        << QStringList { "f.cpp: no table rows", "f.cpp: the origin of `row.name` finds nothing" };
}

void TestCatalogues::followsEachTextToWhereItIsWritten()
{
    QFETCH(QString, code);
    QFETCH(QString, call);
    QFETCH(QVector<Origin>, origins);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, problems);
    const QString file = QStringLiteral("f.cpp");
    // The call is found the way the real test finds it, so the row's call must be written as
    // variableSites() writes it.
    const QVector<VariableSite> sites = variableSites(file, code);
    const auto site = std::find_if(sites.cbegin(), sites.cend(),
                                   [&call](const VariableSite &s) { return s.call == call; });
    QVERIFY2(site != sites.cend(), qPrintable(call));
    // Only f.cpp exists for this Tracer, and it is also the only file searched by an origin that
    // names none.
    Tracer tracer([&](const QString &relative) { return relative == file ? code : QString(); }, { file });
    QStringList found;
    // Each text as "context|text|mark|line", in the order trace() gives them.
    for (const TracedText &t : tracer.trace(*site, TracedCall { file, call, origins }))
        found << QStringLiteral("%1|%2|%3|%4").arg(t.context, t.text, t.markedIn).arg(t.line);
    QCOMPARE(found, texts);
    // Problems are compared in order, so a row fixes the order in which they are found as well as
    // their text.
    QCOMPARE(tracer.problems, problems);
}

// Many findings are one line each, which a failure's message would cut short.
static void failWith(const QStringList &wrong, const char *what)
{
    // Each finding on a line of its own, before the check that fails on them.
    for (const QString &line : wrong)
        qWarning().noquote() << line;
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 %2 (each above)").arg(wrong.size()).arg(what)));
}

void TestCatalogues::everyShownTextIsTranslated()
{
    QStringList wrong;
    QSet<QString> used;
    int shown = 0;
    for (const QString &path : qAsConst(sourceFiles)) {
        const QString relative = sourceDir.relativeFilePath(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QString error;
        // Forms are read for their strings, code files for the literals handed to what shows them.
        const QVector<ShownLiteral> found = relative.endsWith(QLatin1String(".ui"))
            ? formLiterals(relative, text, &error)
            : shownLiterals(relative, text);
        // A form that does not parse fails at once.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        shown += found.size();
        for (const ShownLiteral &l : found) {
            // A literal without letters is shown the same in every language.
            if (!hasLetters(l.text))
                continue;
            // A listed literal is recorded as used, so that a listing no literal uses is reported
            // below.
            if (const QString kept = keptUntranslatedAs(l); !kept.isEmpty()) {
                used.insert(kept);
                continue;
            }
            wrong << QStringLiteral(
                         "%1:%2: %3 %4 \"%5\" is shown untranslated: put it in tr(), or list it as "
                         "kept with the reason")
                         .arg(l.file)
                         .arg(l.line)
                         .arg(l.context.isEmpty() ? QStringLiteral("(file scope)") : l.context, l.shownBy,
                              l.text);
        }
    }
    // The program shows a few such texts of its own, without letters ("--", "%1 / %2").
    QVERIFY(shown > 0);
    // A text that has left the sources, or is translated meanwhile, leaves the list.
    for (const KeptUntranslated &k : keptUntranslated) {
        const QString where = QLatin1String(k.where);
        // A listing without texts is checked as "where|", the key keptUntranslatedAs() gives for
        // it.
        for (const QString &text : k.texts.isEmpty() ? QStringList { QString() } : k.texts) {
            if (!used.contains(where + QLatin1Char('|') + text))
                wrong << QStringLiteral("%1: \"%2\" is listed as kept untranslated but not shown so")
                             .arg(where, text);
        }
    }
    failWith(wrong, "untranslated text(s) shown");
}

void TestCatalogues::findsTheTextsShownUntranslated_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("code");
    // "line context shownBy|text"
    QTest::addColumn<QStringList>("found");

    // tr("Search") is translated and is not listed. A QT_TRANSLATE_NOOP or QT_TR_NOOP handed
    // straight to setText() is listed, because a mark only files a text and does not translate it.
    QTest::newRow("a literal set on a widget or a window, wrapped or not")
        << "f.cpp"
        << QStringLiteral("void HistoryPage::onSearchClicked()\n"
                          "{\n"
                          "    ui->buttonSearch->setText(QStringLiteral(\"Searching...\"));\n"
                          "    ui->buttonSearch->setText(tr(\"Search\"));\n"
                          "    label->setToolTip(QLatin1String(\"Tip\"));\n"
                          "    edit->setPlaceholderText(u\"Name\");\n"
                          "    setWindowTitle(\"Title\");\n"
                          "    combo->setItemText(2, QString::fromUtf8(\"Item\"));\n"
                          "    label->setText(QT_TRANSLATE_NOOP(\"HistoryPage\", \"Marked only\"));\n"
                          "    label->setText(QT_TR_NOOP(\"Marked too\"));\n"
                          "}\n")
        << QStringList { "3 HistoryPage::onSearchClicked setText|Searching...",
                         "5 HistoryPage::onSearchClicked setToolTip|Tip",
                         "6 HistoryPage::onSearchClicked setPlaceholderText|Name",
                         "7 HistoryPage::onSearchClicked setWindowTitle|Title",
                         "8 HistoryPage::onSearchClicked setItemText|Item",
                         "9 HistoryPage::onSearchClicked setText|Marked only",
                         "10 HistoryPage::onSearchClicked setText|Marked too" };
    // A conditional gives its untranslated branch, and .arg() gives what it puts in. A heading
    // list gives its untranslated items, and sums and brackets give their literal parts.
    QTest::newRow("each value an argument can have, and what .arg() puts in")
        << "f.cpp"
        << QStringLiteral(
               "void Page::show(bool on, int n)\n"
               "{\n"
               "    button->setText(on ? tr(\"On\") : QStringLiteral(\"Off\"));\n"
               "    label->setText(tr(\"%1 of %2\").arg(QStringLiteral(\"one\"), tr(\"two\")));\n"
               "    table->setHorizontalHeaderLabels({ tr(\"Name\"), QStringLiteral(\"Sex\") });\n"
               "    label->setText(QString::number(n) + QStringLiteral(\" mm\"));\n"
               "    label->setText(QStringLiteral(\"%1 / %2\").arg(n).arg(QLatin1String(\"all\")));\n"
               "    label->setText((QStringLiteral(\"\\u2713 \") + tr(\"Done\")));\n"
               "}\n")
        << QStringList { "3 Page::show setText|Off",
                         "4 Page::show setText|one",
                         "5 Page::show setHorizontalHeaderLabels|Sex",
                         "6 Page::show setText| mm",
                         "7 Page::show setText|%1 / %2",
                         "7 Page::show setText|all",
                         QStringLiteral("8 Page::show setText|\u2713 ") };
    // The literal arguments of a message box, an item, a widget made with its text, and a painter.
    QTest::newRow("a box, an item, a widget made with its text, a painter")
        << "f.cpp"
        << QStringLiteral(
               "void MainDialog::warn(QPainter &painter)\n"
               "{\n"
               "    boxes.tell(tr(\"Error\"), QStringLiteral(\"Disk full\"));\n"
               "    MsgDialog box(this);\n"
               "    box.setMessage(tr(\"Info\"), text, QStringLiteral(\"Yes\"), QString(), tr(\"No\"));\n"
               "    table->setItem(0, 0, new QTableWidgetItem(QStringLiteral(\"None\")));\n"
               "    QMessageBox::warning(this, QStringLiteral(\"Warning\"), tr(\"Text\"));\n"
               "    auto *button = new QPushButton(QStringLiteral(\"Go\"), this);\n"
               "    QLabel label(QStringLiteral(\"Here\"));\n"
               "    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral(\"E\"));\n"
               "    windowBox(tr(\"Failed\"), QStringLiteral(\"No network\"));\n"
               "}\n")
        << QStringList {
               "3 MainDialog::warn tell|Disk full",        "5 MainDialog::warn setMessage|Yes",
               "6 MainDialog::warn QTableWidgetItem|None", "7 MainDialog::warn QMessageBox::warning|Warning",
               "8 MainDialog::warn QPushButton|Go",        "9 MainDialog::warn QLabel|Here",
               "10 MainDialog::warn drawText|E",           "11 MainDialog::warn windowBox|No network"
           };
    // A file constant is followed to its text, whether wrapped or not, and so is a local constant.
    // A parameter and a name never given a value are not listed.
    QTest::newRow("a constant of the file")
        << "f.cpp"
        << QStringLiteral("const char productModel[] = \"RK52\";\n"
                          "static const char *const unit = \"mm\";\n"
                          "void MainDialog::applyMachineIdTexts()\n"
                          "{\n"
                          "    label->setText(tr(\"Product Model: %1\").arg(QLatin1String(productModel)));\n"
                          "    label->setText(QLatin1String(unit));\n"
                          "    label->setText(unit);\n"
                          "    label->setText(notAConstant);\n"
                          "}\n"
                          "void Page::local()\n"
                          "{\n"
                          "    const QString caption = QStringLiteral(\"Local\");\n"
                          "    label->setText(caption);\n"
                          "}\n"
                          "void Page::elsewhere(const QString &caption)\n"
                          "{\n"
                          "    label->setText(caption);\n"
                          "}\n")
        << QStringList { "5 MainDialog::applyMachineIdTexts setText|RK52",
                         "6 MainDialog::applyMachineIdTexts setText|mm",
                         "7 MainDialog::applyMachineIdTexts setText|mm", "13 Page::local setText|Local" };
    // A model's headings and cells count, while a return from another function is no shown text.
    QTest::newRow("a model's headings and cells")
        << "f.cpp"
        << QStringLiteral(
               "QVariant HistoryTableModel::headerData(int section, Qt::Orientation o, int role) const\n"
               "{\n"
               "    if (section == 0)\n"
               "        return tr(\"Name\");\n"
               "    return QStringLiteral(\"Gender\");\n"
               "}\n"
               "QVariant HistoryTableModel::data(const QModelIndex &index, int role) const\n"
               "{\n"
               "    return index.row() ? QVariant() : QStringLiteral(\"Nobody\");\n"
               "}\n"
               "QString HistoryTableModel::fileName() const\n"
               "{\n"
               "    return QStringLiteral(\"result.txt\");\n"
               "}\n")
        << QStringList { "5 HistoryTableModel::headerData headerData|Gender",
                         "9 HistoryTableModel::data data|Nobody" };
    // Comments, logging, object names, style sheets, translated calls and an empty string show
    // nothing untranslated.
    QTest::newRow("nothing shown untranslated")
        << "f.cpp"
        << QStringLiteral(
               "class FittedLabel : public QLabel\n"
               "{\n"
               "    void setText(const QString &text);\n"
               "};\n"
               "void Page::log(int count)\n"
               "{\n"
               "    // label->setText(QStringLiteral(\"commented\"));\n"
               "    /* label->setText(QStringLiteral(\"commented\")); */\n"
               "    qCDebug(lc) << QStringLiteral(\"Log line\");\n"
               "    label->setText(tr(\"Translated %1\").arg(count));\n"
               "    label->setText(QCoreApplication::translate(\"MainDialog\", \"Also translated\"));\n"
               "    label->setText(QCoreApplication::translate(\"MainDialog\", "
               "QT_TRANSLATE_NOOP(\"MainDialog\", \"x\")));\n"
               "    label->setObjectName(QStringLiteral(\"labelName\"));\n"
               "    label->setStyleSheet(QStringLiteral(\"color: red;\"));\n"
               "    label->setText(QString());\n"
               "}\n")
        << QStringList();
    // Strings marked notr="true" are listed except a style sheet and an empty string. A form
    // without notr translates.
    QTest::newRow("a form's texts marked as not to be translated")
        << "f.ui"
        << QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<ui version=\"4.0\"><class>Dlg</class>\n"
               "<widget class=\"QDialog\" name=\"Dlg\">\n"
               " <property name=\"windowTitle\"><string notr=\"true\">Dialog</string></property>\n"
               " <property name=\"styleSheet\"><string notr=\"true\">color: red;</string></property>\n"
               " <widget class=\"QPushButton\" name=\"buttonA\">\n"
               "  <property name=\"text\"><string>Translated</string></property>\n"
               "  <property name=\"toolTip\"><string notr=\"true\"/></property>\n"
               " </widget>\n"
               " <widget class=\"QLabel\" name=\"labelB\">\n"
               "  <property name=\"text\"><string notr=\"true\">English</string></property>\n"
               " </widget>\n"
               " <widget class=\"QComboBox\" name=\"combo\">\n"
               "  <item><property name=\"text\"><string notr=\"true\">Item</string></property></item>\n"
               " </widget>\n"
               "</widget></ui>\n")
        << QStringList { "4 Dlg windowTitle|Dialog", "11 labelB text|English", "14 combo text|Item" };
}

void TestCatalogues::findsTheTextsShownUntranslated()
{
    QFETCH(QString, file);
    QFETCH(QString, code);
    QFETCH(QStringList, found);
    QString error;
    const QVector<ShownLiteral> literals
        = file.endsWith(QLatin1String(".ui")) ? formLiterals(file, code, &error) : shownLiterals(file, code);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList listed;
    for (const ShownLiteral &l : literals) {
        QCOMPARE(l.file, file);
        listed << QStringLiteral("%1 %2 %3|%4").arg(l.line).arg(l.context, l.shownBy, l.text);
    }
    QCOMPARE(listed, found);
}

QVector<QPair<QString, QVector<Entry>>> TestCatalogues::cataloguesOf(const QString &locale,
                                                                     QString *error) const
{
    QVector<QPair<QString, QVector<Entry>>> catalogues;
    const QDir translations(sourceDir.filePath(QStringLiteral("resources/translations")));
    for (const QString &name :
         translations.entryList({ QStringLiteral("*_%1.ts").arg(locale) }, QDir::Files)) {
        // Each catalogue with its path relative to the source tree, for the findings.
        catalogues << qMakePair(sourceDir.relativeFilePath(translations.filePath(name)),
                                readCatalogue(translations.filePath(name), error));
        // The first catalogue that fails to read stops the listing, and the test fails on its
        // error.
        if (!error->isEmpty())
            break;
    }
    return catalogues;
}

QStringList TestCatalogues::placeMarkerSlips(const Entry &translation)
{
    // The markers of the source, each once.
    const QStringList wanted = placeMarkers(translation.source);
    QStringList slips;
    for (int i = 0; i < translation.translations.size(); ++i) {
        const QStringList markers = placeMarkers(translation.translations.at(i));
        // Only plural forms are numbered, from 1, so a singular slip reads "lacks %1".
        const QString form = translation.numerus ? QStringLiteral("form %1 ").arg(i + 1) : QString();
        // What the source has and the form lacks comes first, then what the form adds. With %2 in
        // place of %1 that gives "lacks %1", "adds %2".
        for (const QString &marker : wanted) {
            if (!markers.contains(marker))
                slips << form + QStringLiteral("lacks ") + marker;
        }
        for (const QString &marker : markers) {
            if (!wanted.contains(marker))
                slips << form + QStringLiteral("adds ") + marker;
        }
    }
    return slips;
}

QString TestCatalogues::languageSlip(const QString &locale, const Entry &translation)
{
    // The number of forms that hold a Chinese character.
    const auto withHan
        = std::count_if(translation.translations.cbegin(), translation.translations.cend(), hasHan);
    // One Chinese character in any Spanish form is a slip.
    if (locale == QLatin1String("es_ES") && withHan > 0)
        return QStringLiteral("holds Chinese characters");
    // A Chinese translation passes when every form holds a Chinese character, or when the source
    // has no letters.
    if (locale != QLatin1String("zh_CN") || withHan == translation.translations.size()
        || !hasLetters(translation.source))
        return QString();
    // The texts that stay in English in Chinese too, and those listed without Chinese characters.
    if (translation.sameAsSource && isKeptInEnglish(locale, translation))
        return QString();
    // Listed without Chinese characters in its context.
    for (const KeptWithoutChinese &kept : keptWithoutChinese) {
        if (translation.context == kept.context && kept.sources.contains(translation.source))
            return QString();
    }
    return QStringLiteral("holds no Chinese character: translate it, or list it with the reason it stays so");
}

void TestCatalogues::translationsKeepThePlaceMarkers_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("Chinese") << "zh_CN";
    QTest::newRow("Spanish") << "es_ES";
    // The English catalogues too: a finished English text must keep its markers as well.
    QTest::newRow("English") << "en_US";
}

void TestCatalogues::translationsKeepThePlaceMarkers()
{
    QFETCH(QString, locale);
    QString error;
    const auto catalogues = cataloguesOf(locale, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList wrong;
    int withMarkers = 0;
    for (const auto &catalogue : catalogues) {
        for (const Entry &entry : catalogue.second) {
            if (!entry.finished)
                continue;
            // Counts finished entries whose source has markers, so that a catalogue read without
            // any of them fails below.
            withMarkers += placeMarkers(entry.source).isEmpty() ? 0 : 1;
            if (const QStringList slips = placeMarkerSlips(entry); !slips.isEmpty())
                wrong << QStringLiteral("%1:%2: %3 \"%4\" → \"%5\": %6")
                             .arg(catalogue.first)
                             .arg(entry.line)
                             .arg(entry.context, entry.source,
                                  entry.translations.join(QStringLiteral("\" | \"")),
                                  slips.join(QStringLiteral(", ")));
        }
    }
    // Several texts of every catalogue have values put in.
    QVERIFY(withMarkers > 10);
    failWith(wrong, "translation(s) without the place markers of their source");
}

void TestCatalogues::aTranslationKeepsItsPlaceMarkers_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("slips");
    // (Put together, not filled with arg(), which would fill the source's marker.)
    const auto remove = [](const QString &translation) {
        return QStringLiteral("<source>Delete %1 user(s) and all records?</source><translation>")
            + translation + QStringLiteral("</translation>");
    };
    QTest::newRow("kept") << remove(QStringLiteral("删除 %1 位用户及其全部记录？")) << QStringList();
    QTest::newRow("dropped") << remove(QStringLiteral("删除用户及其全部记录？"))
                             << QStringList { "lacks %1" };
    QTest::newRow("another") << remove(QStringLiteral("删除 %2 位用户及其全部记录？"))
                             << QStringList { "lacks %1", "adds %2" };
    QTest::newRow("in the locale's digits")
        << QStringLiteral("<source>%L1 MB of %L2 MB</source><translation>%L1 MB / %2 MB</translation>")
        << QStringList();
    QTest::newRow("in another order")
        << QStringLiteral("<source>%1 (5-scale %2)</source><translation>%2（五分制 %1）</translation>")
        << QStringList();
    QTest::newRow("twice") << QStringLiteral("<source>%1</source><translation>%1 %1</translation>")
                           << QStringList();
    QTest::newRow("a percent sign is none")
        << QStringLiteral("<source>sensitivity: 98% specificity: 68%</source>"
                          "<translation>敏感性: 98%  特异性: 68%</translation>")
        << QStringList();
    QTest::newRow("ten is not one") << QStringLiteral(
        "<source>%1 %2 %3 %4 %5 %6 %7 %8 %9 %10</source>"
        "<translation>%10 %2 %3 %4 %5 %6 %7 %8 %9</translation>")
                                    << QStringList { "lacks %1" };
    QTest::newRow("each plural form")
        << QStringLiteral("<source>%n record(s)</source><translation><numerusform>un registro</numerusform>"
                          "<numerusform>%n registros</numerusform></translation>")
        << QStringList { "form 1 lacks %n" };
}

void TestCatalogues::aTranslationKeepsItsPlaceMarkers()
{
    QFETCH(QString, message);
    QFETCH(QStringList, slips);
    QString error;
    const QVector<Entry> entries
        = readMessage(QStringLiteral("es_ES"), QStringLiteral("HistoryPage"), message, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(entries.size(), 1);
    QVERIFY(entries.first().finished);
    QCOMPARE(placeMarkerSlips(entries.first()), slips);
}

void TestCatalogues::translationsAreInTheirLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("Chinese") << "zh_CN";
    QTest::newRow("Spanish") << "es_ES";
}

void TestCatalogues::translationsAreInTheirLanguage()
{
    QFETCH(QString, locale);
    QString error;
    const auto catalogues = cataloguesOf(locale, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList wrong;
    QSet<QString> keptHere;
    int finished = 0;
    for (const auto &catalogue : catalogues) {
        for (const Entry &entry : catalogue.second) {
            if (!entry.finished)
                continue;
            ++finished;
            if (const QString slip = languageSlip(locale, entry); !slip.isEmpty())
                wrong << QStringLiteral("%1:%2: %3 \"%4\" → \"%5\" %6")
                             .arg(catalogue.first)
                             .arg(entry.line)
                             .arg(entry.context, entry.source,
                                  entry.translations.join(QStringLiteral("\" | \"")), slip);
            else if (!entry.translations.isEmpty() && !hasHan(entry.translations.first()))
                keptHere.insert(entry.context + QLatin1Char('|') + entry.source);
        }
    }
    // A sanity bound, so that a misread catalogue does not pass with nothing checked.
    QVERIFY(finished > 300);
    // A text listed without Chinese characters that has left the catalogues, or is translated meanwhile,
    // leaves the list.
    for (const KeptWithoutChinese &kept : keptWithoutChinese) {
        for (const QString &source : kept.sources) {
            // The listing holds for Chinese only, so a Spanish run checks nothing here.
            if (locale == QLatin1String("zh_CN")
                && !keptHere.contains(kept.context + QLatin1Char('|') + source))
                wrong << QStringLiteral("%1 \"%2\" is listed without Chinese characters but is no longer so")
                             .arg(kept.context, source);
        }
    }
    failWith(wrong, "translation(s) not in their language");
}

void TestCatalogues::aTranslationIsInItsLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("inIt");
    // One source, "Failed to delete records", with a translation the rows fill in.
    const QString failed
        = QStringLiteral("<source>Failed to delete records</source><translation>%1</translation>");
    QTest::newRow("Chinese") << "zh_CN"
                             << "HistoryPage" << failed.arg(QStringLiteral("删除记录失败")) << true;
    QTest::newRow("Spanish for Chinese")
        << "zh_CN"
        << "HistoryPage" << failed.arg(QStringLiteral("No se pudieron eliminar los registros")) << false;
    // Latin letters beside Chinese characters are allowed.
    QTest::newRow("Chinese with Latin letters")
        << "zh_CN"
        << "MainDialog"
        << QStringLiteral("<source>Select Wi-Fi</source><translation>选择 Wi-Fi</translation>") << true;
    // Full-width punctuation belongs to the Common script, not Han, so it is no Chinese character.
    QTest::newRow("Chinese punctuation only")
        << "zh_CN"
        << "HistoryPage" << failed.arg(QStringLiteral("，。：")) << false;
    // A source without letters needs no Chinese character.
    QTest::newRow("no letters in the source")
        << "zh_CN"
        << "MarsDlg" << QStringLiteral("<source>%1 - %2</source><translation>%1 - %2</translation>") << true;
    // Listed and reads as its source.
    QTest::newRow("kept in English") << "zh_CN"
                                     << "MainDialog"
                                     << QStringLiteral("<source>SPH</source><translation>SPH</translation>")
                                     << true;
    // Listed, but translated into another language, so the listing does not apply.
    QTest::newRow("kept in English, but not as it reads")
        << "zh_CN"
        << "MainDialog" << QStringLiteral("<source>SPH</source><translation>Esfera</translation>") << false;
    // Listed without Chinese characters in MainDialog.
    QTest::newRow("listed without Chinese characters")
        << "zh_CN"
        << "MainDialog" << QStringLiteral("<source>false referrals.</source><translation> </translation>")
        << true;
    // The same source listed in MainDialog does not pass in HistoryPage.
    QTest::newRow("listed in another context")
        << "zh_CN"
        << "HistoryPage" << QStringLiteral("<source>false referrals.</source><translation> </translation>")
        << false;
    // Every plural form needs a Chinese character, and the second has none.
    QTest::newRow("every plural form")
        << "zh_CN"
        << "HistoryPage"
        << QStringLiteral("<source>%n record(s)</source><translation><numerusform>%n 条记录</numerusform>"
                          "<numerusform>%n records</numerusform></translation>")
        << false;
    // A Spanish text without Chinese characters passes.
    QTest::newRow("Spanish") << "es_ES"
                             << "HistoryPage"
                             << failed.arg(QStringLiteral("No se pudieron eliminar los registros")) << true;
    // Chinese characters in a Spanish catalogue are a slip.
    QTest::newRow("Chinese for Spanish")
        << "es_ES"
        << "HistoryPage" << failed.arg(QStringLiteral("删除记录失败")) << false;
}

void TestCatalogues::aTranslationIsInItsLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, context);
    QFETCH(QString, message);
    QFETCH(bool, inIt);
    QString error;
    const QVector<Entry> entries = readMessage(locale, context, message, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(entries.size(), 1);
    // Only finished entries are checked by languageSlip(), so each row must be finished.
    QVERIFY(entries.first().finished);
    QCOMPARE(languageSlip(locale, entries.first()).isEmpty(), inIt);
}

// A QCoreApplication main: the tests read files, run lupdate and parse XML and JSON, and show
// nothing.
QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
