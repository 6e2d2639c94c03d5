// The values of an INI file read as the texts they are, where Qt's reader finds them: every value
// that Qt reads as text reads the same here, and every value that Qt's reader would decode as a stored
// object is found, wherever and however the file writes it.
#include "settingstext.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// The entries by path, the last of a key counting, as Qt's reader keeps them.
QHash<QString, IniEntry> byPath(const QVector<IniEntry> &entries)
{
    QHash<QString, IniEntry> paths;
    // A path met twice keeps its later entry because insert replaces:
    // "[a]\nk=1\n[b]\nk=2\n[a]\nk=3\n" maps "a/k" to the entry holding "3".
    for (const IniEntry &entry : entries)
        paths.insert(entry.path, entry);
    return paths;
}

// Text here means a QString, a QStringList, or a QVariantList whose every element is a QString. An
// empty QVariantList counts as text, since all_of holds over no elements. Any other type, such as
// the rectangle Qt makes of "@Rect(1 2 3 4)", is not text.
bool isText(const QVariant &value)
{
    if (value.userType() == QMetaType::QString || value.userType() == QMetaType::QStringList)
        return true;
    if (value.userType() != QMetaType::QVariantList)
        return false;
    const QVariantList list = value.toList();
    return std::all_of(list.cbegin(), list.cend(),
                       [](const QVariant &element) { return element.userType() == QMetaType::QString; });
}

} // namespace

// Each row's bytes go through readIniEntries and, where a row allows, through QSettings, which
// reads the same bytes from a file written into the temporary directory that init makes for the
// row.
class TestSettingsText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void readsWhatQtReads_data();
    void readsWhatQtReads();
    void textsOfValues_data();
    void textsOfValues();
    void findsObjectForms_data();
    void findsObjectForms();

private:
    // The file written under a name of its own: Qt keeps a file it has read in a cache of the
    // process.
    QString writeFile(const QByteArray &bytes)
    {
        // The counter keeps rising across rows, so file-1.ini, file-2.ini and so on never repeat a
        // name within the process.
        const QString path = m_dir->filePath(QStringLiteral("file-%1.ini").arg(++m_files));
        QFile file(path);
        // An empty path comes back if the file cannot be opened or takes fewer bytes than it was
        // given.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
    }
    QScopedPointer<QTemporaryDir> m_dir;
    int m_files = 0;
};

void TestSettingsText::init()
{
    // Resetting deletes the previous QTemporaryDir, which removes that directory and the files of
    // the row before.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestSettingsText::readsWhatQtReads_data()
{
    // Each row is a whole INI file holding no object form; the test fails as soon as
    // readIniEntries finds one.
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("plain, quoted and padded values")
        << QByteArray("[g]\na=1\nb=\"x;y, z\"\nc=  padded  \nd=\" kept \"\ne=x\"y\"z\n");
    QTest::newRow("lists") << QByteArray("[g]\na=x,y\nb=x , \"y\" ,z\nc=,\nd=\"a,b\",c\ne=a,\"\" , \n");
    QTest::newRow("texts that start with '@'")
        << QByteArray("[g]\na=@@Variant(x)\nb=@String(a\\0b)\nc=@foo\nd=@Rect(1 2\ne=mail@example.org\nf=@\n"
                      "g=a,@@b\nh=@foo,b\ni=x,@String(y)\nj=@@\n");
    // Hand-written values in the shape of a form, which Qt's reader takes as the texts they are.
    QTest::newRow("texts shaped like an object form")
        << QByteArray("[g]\na=@Lab(2)\nb=@Secret(2024)\nc=@Foo()\nd=@home)\ne=@Rect(1 2)\nf=@Size(1 2 3)\n"
                      "g=@Point()\nh=@Invalid(x)\ni=@invalid()\nj=@bytearray(x)\nk=\\x40Lab(2)\n"
                      "l=\"@Rect(1 2 3)\"\nm=a,@Lab(2)\nn=@Secret(1),@home)\n");
    QTest::newRow("escapes") << QByteArray("[g]\na=\\x41\\102\\t\\?\\q\nb=\\x4142z\nc=oct\\101  \nd=tab\\x\n"
                                           "e=x \\ \nf=\\\"q\\\" \ng=hex at the end \\x41\n");
    QTest::newRow("a backslash joins lines") << QByteArray("[g]\na=one\\\ntwo\nb=three\\\r\nfour\n");
    QTest::newRow("comments") << QByteArray("; c\n  [g]\n; d\n  a=1 ; tail\nb=\"q;r\"\n;e=2\nc=3;\n");
    QTest::newRow("groups") << QByteArray(
        "top=1\n[General]\ng=2\n[%General]\nh=3\n[a]\nk=1\n[b]\nk=2\n[a]\nk=3\n"
        "[A]\nk=4\n[x%41y]\nk=5\n[p\\q]\nk=6\n[ s ]\nk=7\n");
    QTest::newRow("keys") << QByteArray("[g]\nk%41=1\nk%U0042=2\nk%4=3\nsub\\key=5\nKey=6\nkey=7\n k =8\n");
    QTest::newRow("a quoted value over lines") << QByteArray("[g]\na=\"one\ntwo\"\nb=2\n");
    // The quote opening a's value is never closed, so which keys come after it depends on how each
    // reader ends quoted text; the row asks only that both readers agree.
    QTest::newRow("a stray quote swallows the rest") << QByteArray("[g]\na=\"x\nb=2\n[h]\nc=3\n");
    QTest::newRow("byte order marks")
        << QByteArray("\xEF\xBB\xBFtop=1\n[g]\na=\xEF\xBB\xBFv\nb=w,\xEF\xBB\xBFx\n");
    QTest::newRow("line ends") << QByteArray("[g]\r\na=1\r\nb=2\rc=3\n\rd=4");
    QTest::newRow("headers without ']'") << QByteArray("[g\na=1\n[h] x=2\nb=3\n");
    QTest::newRow("UTF-8") << QByteArray("[g]\na=打印机\nb=\"Ñ, é\"\nc=\\x6253\n");
    QTest::newRow("empty values") << QByteArray("[g]\na=\nb=\"\"\nc=,\nd=\"\",\"\"\n");
    // A comma-bearing value in quotes and a doubled '@' are the shapes QSettings itself gives a
    // text holding ',' or starting with '@'.
    QTest::newRow("as Qt writes it") << QByteArray("[printer]\nwifi_id=\"PRN,12\"\nbt_id=@@AA\n"
                                                   "[video_export]\nemail=a@b.co\nenabled=true\n");
}

// The same values as Qt's own reader, key for key, wherever the file holds no object form.
void TestSettingsText::readsWhatQtReads()
{
    QFETCH(QByteArray, file);
    const QVector<IniEntry> entries = readIniEntries(file);
    // This is the comparison's precondition: a row with an object form would hand Qt a value that
    // is not text.
    QVERIFY(!firstObjectEntry(entries));
    const QHash<QString, IniEntry> mine = byPath(entries);

    QSettings qt(writeFile(file), QSettings::IniFormat);
    // The codec is set so that Qt decodes the bytes as UTF-8, the encoding in which the UTF-8
    // row's texts are written.
    qt.setIniCodec("UTF-8");
    QStringList keys = qt.allKeys();
    QStringList paths = mine.keys();
    // Both lists are sorted because QHash gives its keys in no set order. Equal lists then mean
    // that neither reader finds a key the other misses.
    std::sort(keys.begin(), keys.end());
    std::sort(paths.begin(), paths.end());
    QCOMPARE(paths, keys);
    for (const QString &key : keys) {
        const QVariant value = qt.value(key);
        // Every value must be text on Qt's side, and the entry's own value must compare equal to
        // Qt's QVariant for the same key.
        QVERIFY2(isText(value), qPrintable(key));
        QCOMPARE(mine.value(key).value, value);
    }
}

void TestSettingsText::textsOfValues_data()
{
    // Each value is placed after "k=" in group g. The expected text drops quotes, resolves escapes
    // and undoes a doubled '@' for a single value. A list keeps its written form: "PRN , 12" keeps
    // its blanks and "@@a,@b" keeps both '@'.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QByteArray("ops@example.org") << QStringLiteral("ops@example.org");
    QTest::newRow("an escaped '@'") << QByteArray("@@home") << QStringLiteral("@home");
    // The \0 escape inside @String( ) yields a NUL, so the expected text is three characters: 'a',
    // NUL, 'b'.
    QTest::newRow("a text with a NUL, as Qt writes it")
        << QByteArray("@String(a\\0b)") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    QTest::newRow("'@' without ')'") << QByteArray("@home") << QStringLiteral("@home");
    QTest::newRow("a list, as written") << QByteArray("PRN , 12") << QStringLiteral("PRN , 12");
    QTest::newRow("a list with '@'") << QByteArray("@@a,@b") << QStringLiteral("@@a,@b");
    // Shapes that Qt takes as text stay verbatim, '@' included, and must not be flagged as
    // objects.
    QTest::newRow("a text shaped like a form") << QByteArray("@Lab(2)") << QStringLiteral("@Lab(2)");
    QTest::newRow("a password shaped like a form")
        << QByteArray("@Secret(2024)") << QStringLiteral("@Secret(2024)");
    QTest::newRow("'@' and ')' alone") << QByteArray("@home)") << QStringLiteral("@home)");
    QTest::newRow("a form of Qt's with too few numbers")
        << QByteArray("@Rect(1 2)") << QStringLiteral("@Rect(1 2)");
    // The quotes keep the inner blanks and ';', and the \x41 after them becomes 'A', giving "  a;b
    // A".
    QTest::newRow("quotes and escapes") << QByteArray("\"  a;b \"\\x41") << QStringLiteral("  a;b A");
}

void TestSettingsText::textsOfValues()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, text);
    // With the value as the only key of group g, the expected path is fixed at "g/k" and the entry
    // count at one.
    const QVector<IniEntry> entries = readIniEntries("[g]\nk=" + value + "\n");
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).path, QStringLiteral("g/k"));
    QVERIFY(!entries.at(0).object);
    QCOMPARE(entries.at(0).text, text);
}

void TestSettingsText::findsObjectForms_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("line");
    // Whether Qt's reader may be shown the file, to see it decode the value: not those whose counts
    // it believes.
    QTest::addColumn<bool>("qtMayRead");

    // Rows marked false are checked only by the code under test.
    QTest::newRow("@Variant with a count") << QByteArray("[printer]\ntype=@Variant(\\0\\0\\0GGGGG)\n")
                                           << QStringLiteral("printer/type") << 2 << false;
    QTest::newRow("@Variant of a list with a count")
        << QByteArray("[global]\nlanguage=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n")
        << QStringLiteral("global/language") << 2 << false;
    QTest::newRow("@DateTime") << QByteArray("[g]\nk=@DateTime(\\0\\0\\0\\x10GGGG)\n")
                               << QStringLiteral("g/k") << 2 << false;
    QTest::newRow("@ByteArray") << QByteArray("[g]\nk=@ByteArray(abc)\n") << QStringLiteral("g/k") << 2
                                << true;
    QTest::newRow("@Rect") << QByteArray("[g]\nk=@Rect(1 2 3 4)\n") << QStringLiteral("g/k") << 2 << true;
    QTest::newRow("@Size") << QByteArray("[g]\nk=@Size(1 2)\n") << QStringLiteral("g/k") << 2 << true;
    QTest::newRow("@Point") << QByteArray("[g]\nk=@Point(1 2)\n") << QStringLiteral("g/k") << 2 << true;
    QTest::newRow("@Invalid") << QByteArray("[g]\nk=@Invalid()\n") << QStringLiteral("g/k") << 2 << true;
    // Qt counts a form's numbers by its blanks and closing parentheses.
    QTest::newRow("@Rect with a ')' inside")
        << QByteArray("[g]\nk=@Rect(1)2 3 4)\n") << QStringLiteral("g/k") << 2 << true;
    QTest::newRow("@Size of blanks") << QByteArray("[g]\nk=@Size( )\n") << QStringLiteral("g/k") << 2 << true;
    QTest::newRow("@Variant empty") << QByteArray("[g]\nk=@Variant()\n") << QStringLiteral("g/k") << 2
                                    << true;
    QTest::newRow("in quotes") << QByteArray("[g]\nk=\"@Rect(1 2 3 4)\"\n") << QStringLiteral("g/k") << 2
                               << true;
    QTest::newRow("'@' as a hex escape")
        << QByteArray("[g]\nk=\\x40Size(1 2)\n") << QStringLiteral("g/k") << 2 << true;
    QTest::newRow("'@' as an octal escape")
        << QByteArray("[g]\nk=\\100Point(1 2)\n") << QStringLiteral("g/k") << 2 << true;
    QTest::newRow("an element of a list")
        << QByteArray("[g]\nk=a, @Size(1 2)\n") << QStringLiteral("g/k") << 2 << true;
    QTest::newRow("in quotes over two lines")
        << QByteArray("[g]\na=1\nk=\"@ByteArray(a\nb)\"\n") << QStringLiteral("g/k") << 3 << true;
    QTest::newRow("at the top level")
        << QByteArray("k=@Invalid()\n[g]\na=1\n") << QStringLiteral("k") << 1 << true;
    QTest::newRow("in [General]") << QByteArray("[General]\nk=@ByteArray(x)\n") << QStringLiteral("k") << 2
                                  << true;
    QTest::newRow("in a group with an escaped name")
        << QByteArray("[no%74es]\ntext=@Point(1 2)\n") << QStringLiteral("notes/text") << 2 << true;
    QTest::newRow("indented after a comment, with a comment after it")
        << QByteArray("[g]\n; c\n   k = @Size(3 4) ; tail\n") << QStringLiteral("g/k") << 3 << true;
    QTest::newRow("the second entry of a key")
        << QByteArray("[g]\nk=1\r\nk=@Rect(1 2 3 4)\r\n") << QStringLiteral("g/k") << 3 << true;
    // Qt reads [a] before [z]; the log names what comes first in the file.
    QTest::newRow("the first in the file")
        << QByteArray("[z]\na=@Size(1 2)\n[a]\nb=@Point(1 2)\n") << QStringLiteral("z/a") << 2 << true;
    QTest::newRow("a key without a name")
        << QByteArray("=@Variant(\\0\\0\\0GGGGG)\n[g]\na=1\n") << QString() << 1 << false;
    QTest::newRow("in a file that is not UTF-8")
        << QByteArray("[g]\nname=\xD1\nk=@Size(1 2)\n") << QStringLiteral("g/k") << 3 << true;
}

void TestSettingsText::findsObjectForms()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, path);
    QFETCH(int, line);
    QFETCH(bool, qtMayRead);
    const QVector<IniEntry> entries = readIniEntries(file);
    const IniEntry *object = firstObjectEntry(entries);
    QVERIFY(object);
    QCOMPARE(object->path, path);
    QCOMPARE(object->line, line);
    // An object form is reported, not decoded, so its entry holds an invalid QVariant rather than
    // a value.
    QVERIFY(!object->value.isValid());
    // The settings text says the same.
    const SettingsText text = readSettingsText(file, { path });
    QVERIFY(text.object.object);
    QCOMPARE(text.object.path, path);
    // And Qt's reader indeed decodes it as no text.
    if (qtMayRead) {
        // Qt reads its own freshly named copy from writeFile, and on failure the message names the
        // type Qt decoded.
        QSettings qt(writeFile(file), QSettings::IniFormat);
        qt.setIniCodec("UTF-8");
        QVERIFY(qt.contains(path));
        QVERIFY2(!isText(qt.value(path)), qPrintable(qt.value(path).typeName()));
    }
}

QTEST_MAIN(TestSettingsText)
#include "tst_settingstext.moc"
