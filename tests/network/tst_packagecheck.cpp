// The member-list check of update packages, on listings as GNU tar prints them
// ("tar --quoting-style=c -tvPf"), and against listings the real tar makes of real packages.
#include "packagecheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestPackageCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listing_data();
    void listing();
    void decodeCQuoted_data();
    void decodeCQuoted();
    void listingsOfTheRealTar();
};

void TestPackageCheck::listing_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QString>("reason"); // empty: accepted

    // The four prefixes copy the mode, owner, size and time columns of a verbose tar listing for a
    // regular file, a directory, a symbolic link and a hard link. In each row the quoted member
    // name follows one of them directly.
    const QByteArray p = "-rw-r--r-- root/root         3 2026-12-12 20:29 ";
    const QByteArray d = "drwxr-xr-x root/root         0 2026-12-12 20:29 ";
    const QByteArray l = "lrwxrwxrwx root/root         0 2026-12-12 20:29 ";
    const QByteArray h = "hrw-r--r-- root/root         0 2026-12-12 20:29 ";

    // An empty listing holds no member and is accepted, so no reason is written.
    QTest::newRow("empty") << QByteArray() << "";
    // Every member but the last is accepted. The last link is refused even though ../lib/x, taken
    // from bin/, would land on lib/x inside the package: any .. in a link target is refused,
    // wherever it would resolve.
    QTest::newRow("plain package") << QByteArray(
        d + "\"./\"\n" + p + "\"./upgrade.sh\"\n" + d + "\"./lib/\"\n" + p + "\"./lib/libapp.so\"\n" + l
        + "\"./lib/libapp.so.1\" -> \"libapp.so\"\n" + l + "\"./bin/app\" -> \"../lib/x\"\n")
                                   << "link leaving the package: ./bin/app -> ../lib/x";
    // Symbolic links use the " -> " form and hard links the " link to " form. Targets without a
    // leading slash or a .. part, such as ./lib, pass.
    QTest::newRow("links inside") << QByteArray(p + "\"upgrade.sh\"\n" + l + "\"lib/a.so.1\" -> \"a.so\"\n"
                                                + l + "\"cur\" -> \"./lib\"\n" + h
                                                + "\"copy.sh\" link to \"upgrade.sh\"\n")
                                  << "";
    QTest::newRow("names with quotes, arrows and escapes")
        << QByteArray(p + "\"a \\\" -> \\\"b\"\n" + p + "\"new\\nline\"\n" + p + "\"back\\\\\"\n" + l
                      + "\"we ird -> name\" -> \"x -> y\"\n" + p + "\"\\303\\274ber\"\n")
        << "";
    // A trailing CR is dropped and lines holding only blanks are skipped, so neither counts as an
    // unreadable member line.
    QTest::newRow("CR LF and blank lines") << QByteArray(p + "\"a\"\r\n\r\n   \n" + p + "\"b\"\r\n") << "";

    QTest::newRow("absolute name") << QByteArray(p + "\"ok\"\n" + p + "\"/etc/passwd\"\n")
                                   << "absolute member name: /etc/passwd";
    // A .. is refused as a whole path component, whether at the start, between slashes or at the
    // end, as this row and the next two show.
    QTest::newRow("parent at the start")
        << QByteArray(p + "\"../evil\"\n") << "member name with \"..\": ../evil";
    QTest::newRow("parent inside") << QByteArray(d + "\"a/../../b/\"\n")
                                   << "member name with \"..\": a/../../b/";
    QTest::newRow("parent at the end") << QByteArray(d + "\"a/..\"\n") << "member name with \"..\": a/..";
    // Dots that are only part of a component, as in a..b, ... or ..a, make an ordinary name.
    QTest::newRow("dots that are no parent")
        << QByteArray(p + "\"a..b\"\n" + p + "\"...\"\n" + p + "\"..a/b\"\n") << "";
    // Names are decoded before they are checked. The reason shows the decoded a/../b, so the two
    // octal escapes count as a parent component.
    QTest::newRow("escaped slash-dot-dot")
        << QByteArray(p + "\"a/\\056\\056/b\"\n") << "member name with \"..\": a/../b";
    QTest::newRow("symlink to an absolute path")
        << QByteArray(l + "\"etc\" -> \"/etc\"\n") << "link leaving the package: etc -> /etc";
    QTest::newRow("symlink up") << QByteArray(l + "\"sub/up\" -> \"..\"\n")
                                << "link leaving the package: sub/up -> ..";
    QTest::newRow("hard link to an absolute path")
        << QByteArray(h + "\"x\" link to \"/etc/shadow\"\n") << "link leaving the package: x -> /etc/shadow";
    QTest::newRow("hard link up") << QByteArray(h + "\"x\" link to \"../y\"\n")
                                  << "link leaving the package: x -> ../y";
    // A link's own name gets the same absolute-name check as a file's name, and that check is
    // reported rather than anything about the target.
    QTest::newRow("link name absolute")
        << QByteArray(l + "\"/tmp/x\" -> \"a\"\n") << "absolute member name: /tmp/x";
    // A NUL in a name is told as U+FFFD, with what follows it.
    QTest::newRow("absolute name with a NUL") << QByteArray(p + "\"/etc/\\000passwd\"\n")
                                              << QStringLiteral("absolute member name: /etc/\uFFFDpasswd");
    QTest::newRow("symlink with NULs up")
        << QByteArray(l + "\"a\\000b\" -> \"\\0/../x\"\n")
        << QStringLiteral("link leaving the package: a\uFFFDb -> \uFFFD/../x");
    // A name that looks like a link line is only a name.
    QTest::newRow("arrow inside a file name") << QByteArray(p + "\"x\\\" -> \\\"/etc\"\n") << "";

    // A line whose name is not a quoted C string is refused whole. The reason quotes the line as
    // tar printed it, without its line end.
    QTest::newRow("unquoted line") << QByteArray(p + "plain\n")
                                   << "unreadable member line: " + QString::fromLatin1(p) + "plain";
    // Text after the closing quote that is neither a link arrow nor a hard-link marker makes the
    // line unreadable.
    QTest::newRow("volume label")
        << QByteArray("V--------- 0/0 0 2026-12-12 20:29 \"label\"--Volume Header--\n")
        << "unreadable member line: V--------- 0/0 0 2026-12-12 20:29 \"label\"--Volume Header--";
    // A line typed as a symbolic link must carry a target after its name.
    QTest::newRow("link without target")
        << QByteArray(l + "\"a\"\n") << "unreadable member line: " + QString::fromLatin1(l) + "\"a\"";
    QTest::newRow("bad escape") << QByteArray(p + "\"a\\q\"\n")
                                << "unreadable member line: " + QString::fromLatin1(p) + "\"a\\q\"";
    QTest::newRow("unopened quote") << QByteArray("x\"\n") << "unreadable member line: x\"";
    // An empty quoted name is refused as unreadable rather than accepted as a member.
    QTest::newRow("empty name") << QByteArray(p + "\"\"\n")
                                << "unreadable member line: " + QString::fromLatin1(p) + "\"\"";
}

void TestPackageCheck::listing()
{
    QFETCH(QByteArray, listing);
    QFETCH(QString, reason);
    // why starts as a marker value. An accepted listing must leave it untouched, and a refused one
    // must replace it with the reason.
    QString why = QStringLiteral("unchanged");
    const bool safe = isSafePackageListing(listing, &why);
    QCOMPARE(safe, reason.isEmpty());
    QCOMPARE(why, reason.isEmpty() ? QStringLiteral("unchanged") : reason);
}

void TestPackageCheck::decodeCQuoted_data()
{
    QTest::addColumn<QByteArray>("quoted");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("decoded");
    QTest::newRow("plain") << QByteArray("abc") << true << QByteArray("abc");
    QTest::newRow("simple escapes") << QByteArray("\\\\\\\"\\a\\b\\f\\n\\r\\t\\v\\?") << true
                                    << QByteArray("\\\"\a\b\f\n\r\t\v?");
    // \\0x gives one NUL byte and a literal x, because octal reading stops at a non-octal digit.
    // \\12 is octal 12, decimal 10, the line feed. The expected array is built with size 5 so that
    // its NUL is kept.
    QTest::newRow("octal") << QByteArray("\\303\\274\\0x\\12") << true << QByteArray("\303\274\0x\n", 5);
    // Octal reads three digits at most: \\123 is 1*64+2*8+3 = 83, the letter S, and the fourth
    // digit 4 stays a literal character.
    QTest::newRow("octal of three digits at most") << QByteArray("\\1234") << true << QByteArray("S4");
    // \\777 is 511, more than one byte holds, so decoding fails.
    QTest::newRow("octal above a byte") << QByteArray("\\777") << false << QByteArray();
    QTest::newRow("unknown escape") << QByteArray("\\x41") << false << QByteArray();
    QTest::newRow("lone backslash at the end") << QByteArray("a\\") << false << QByteArray();
}

void TestPackageCheck::decodeCQuoted()
{
    QFETCH(QByteArray, quoted);
    QFETCH(bool, ok);
    QFETCH(QByteArray, decoded);
    QByteArray out;
    // out is compared only when decoding succeeds; the test sets no rule for what it holds after a
    // failure.
    QCOMPARE(::decodeCQuoted(quoted, &out), ok);
    if (ok)
        QCOMPARE(out, decoded);
}

void TestPackageCheck::listingsOfTheRealTar()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString stage = dir.filePath(QStringLiteral("stage"));
    QVERIFY(QDir().mkpath(stage + QStringLiteral("/lib")));
    // Opening each path for writing creates an empty file. The third name holds blanks, an arrow,
    // quotes and a newline, so the real tar must escape it.
    for (const char *name : { "upgrade.sh", "lib/libapp.so", "we ird -> \"name\"\n" }) {
        QFile f(stage + QLatin1Char('/') + QString::fromUtf8(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A relative symbolic link inside lib, which the listing must show as "./lib/libapp.so.1" ->
    // "libapp.so".
    QVERIFY(QFile::link(QStringLiteral("libapp.so"), stage + QStringLiteral("/lib/libapp.so.1")));

    // Creates p.tar from stage with the given arguments, then lists it with C-style quoting. -P
    // keeps leading slashes in the listing so names appear as stored. A failed or over-long run of
    // either step gives an empty listing.
    const auto listingOf = [&](const QStringList &createArgs) {
        const QString tarPath = dir.filePath(QStringLiteral("p.tar"));
        QFile::remove(tarPath);
        QProcess tar;
        tar.start(QStringLiteral("tar"), QStringList { "-cf", tarPath, "-C", stage } + createArgs);
        if (!tar.waitForFinished(30000) || tar.exitCode() != 0)
            return QByteArray();
        tar.start(QStringLiteral("tar"), { "--quoting-style=c", "-tvPf", tarPath });
        if (!tar.waitForFinished(30000) || tar.exitCode() != 0)
            return QByteArray();
        return tar.readAllStandardOutput();
    };

    // Archiving "." gives names that start with ./, as in the plain package rows of the table.
    const QByteArray plain = listingOf({ "." });
    QVERIFY(plain.contains("\"./lib/libapp.so.1\" -> \"libapp.so\""));
    QVERIFY(isSafePackageListing(plain));

    QString why;
    // --transform renames the stored member, and -P keeps the result as written, one with a
    // leading .. and one absolute.
    QVERIFY(!isSafePackageListing(
        listingOf({ "-P", "--transform=s,^upgrade.sh$,../upgrade.sh,", "upgrade.sh" }), &why));
    QCOMPARE(why, QStringLiteral("member name with \"..\": ../upgrade.sh"));
    QVERIFY(!isSafePackageListing(listingOf({ "-P", "--transform=s,^lib,/lib,", "lib" }), &why));
    // The directory lib is listed with a trailing slash, and the reason keeps it.
    QCOMPARE(why, QStringLiteral("absolute member name: /lib/"));
}

QTEST_GUILESS_MAIN(TestPackageCheck)
#include "tst_packagecheck.moc"
