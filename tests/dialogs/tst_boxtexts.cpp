// Every text the program puts into a message box, in each built-in catalogue, laid out in the
// box as the operator sees it: nothing may be cut. The texts are the table of boxtexts.cpp, which
// a scan of the sources holds complete.
#include "boxtexts.h"
#include "msgdialog.h"
#include "textfit.h"

#include <QFontDatabase>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

namespace {

// The text as the box shows it: placeholders filled with a number.
QString shownText(const QString &context, const QString &source,
                  const QString &number = QStringLiteral("100"))
{
    QString text = context.isEmpty()
        ? source
        : QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData());
    text.replace(QRegularExpression(QStringLiteral("%\\d+")), number);
    return text;
}

// The text of `source` in `locale`'s catalogue, as the box shows it.
QString shownText(const QString &locale, const QString &context, const QString &source, const QString &number)
{
    QTranslator translator;
    if (!translator.load(QStringLiteral(":/translations/app_%1.qm").arg(locale))
        || !QCoreApplication::installTranslator(&translator))
        return QString();
    const QString text = shownText(context, source, number);
    QCoreApplication::removeTranslator(&translator);
    return text;
}

// Fills `box` with `text` where `role` puts it; the names of the widgets that show it.
QStringList showIn(MsgDialog &box, Role role, const QString &text)
{
    switch (role) {
    case Role::Title:
        box.setMessage(text, "Info", QString(), "OK", QString());
        return { "labelTitle" };
    case Role::Text:
        box.setMessage("Info", text, QString(), "OK", QString());
        return { "labelMsg" };
    case Role::TitleAlone:
        box.setMessage(text, QString(), QString(), "OK", QString());
        return { "labelTitleMsg" };
    case Role::Button1:
        box.setMessage("Info", QString(), QString(), text, QString());
        return { "buttonMiddle1" };
    case Role::Button2:
        box.setMessage("Info", QString(), text, QString(), text);
        return { "buttonLeft1", "buttonRight1" };
    case Role::Button3:
        box.setMessage("Info", QString(), text, text, text);
        return { "buttonLeft", "buttonMiddle", "buttonRight" };
    }
    return {};
}

// Whether the text of `objectName` is laid out inside the room its widget has, that widget inside
// the box and the box on the screen. Empty when all is well, else what is cut.
QString cut(const MsgDialog &box, const QString &objectName)
{
    auto *widget = box.findChild<QWidget *>(objectName);
    if (!widget || !widget->isVisibleTo(&box))
        return objectName + " is not shown";
    if (!QRect(QPoint(0, 0), box.size()).contains(widget->geometry()))
        return objectName + " reaches out of the box";
    if (!QRect(0, 0, 1024, 600).contains(box.geometry()))
        return QStringLiteral("the box reaches out of the screen");
    return textCut(widget);
}

} // namespace

class TestBoxTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void tableHoldsEveryBoxText();
    void textFitsItsBox_data();
    void textFitsItsBox();
    void linesBreakAsTheirLanguageBreaksThem_data();
    void linesBreakAsTheirLanguageBreaksThem();
};

void TestBoxTexts::initTestCase()
{
    // The application's font (it carries the Chinese glyphs).
    const QString font = QStringLiteral("WenQuanYi Micro Hei");
    QVERIFY2(QFontDatabase().families().contains(font), "scripts/install-deps installs the font");
    QApplication::setFont(QFont(font));
}

void TestBoxTexts::tableHoldsEveryBoxText()
{
    const BoxTextScan scan = scanBoxTexts();
    for (const QString &problem : scan.problems)
        qWarning().noquote() << problem;
    QVERIFY2(scan.problems.isEmpty(), "the scan cannot tell some box texts (above)");
    // Each helper and each box of its own: the scan is not blind.
    QVERIFY2(scan.calls >= 60, qPrintable(QString::number(scan.calls)));
    std::set<FoundText> table;
    for (const BoxText &t : boxTexts())
        table.insert({ QString::fromUtf8(t.context), QString::fromUtf8(t.source), t.role });
    QStringList missing, stale;
    for (const FoundText &f : scan.texts)
        if (!table.count(f))
            missing << boxTextRow(f);
    for (const FoundText &f : table)
        if (!scan.texts.count(f))
            stale << boxTextRow(f);
    if (!missing.isEmpty())
        qWarning().noquote() << "box texts missing from the table:\n" + missing.join('\n');
    if (!stale.isEmpty())
        qWarning().noquote() << "table rows that no box shows:\n" + stale.join('\n');
    QVERIFY2(missing.isEmpty() && stale.isEmpty(), "the table and the sources differ (above)");
}

void TestBoxTexts::textFitsItsBox_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("role");
    for (const char *locale : { "en_US", "zh_CN", "es_ES" }) {
        for (const BoxText &t : boxTexts()) {
            const QString source = QString::fromUtf8(t.source);
            const QString tag = QStringLiteral("%1 %2 %3: %4")
                                    .arg(QLatin1String(locale), QLatin1String(roleName(t.role)),
                                         QLatin1String(t.context), QString(source).replace('\n', "\\n"));
            QTest::newRow(qPrintable(tag))
                << QString::fromLatin1(locale) << QString::fromUtf8(t.context) << source << int(t.role);
        }
    }
}

void TestBoxTexts::textFitsItsBox()
{
    QFETCH(QString, locale);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(int, role);
    const QString text = shownText(locale, context, source, QStringLiteral("100"));
    QVERIFY2(!text.isEmpty(), qPrintable(locale));

    MsgDialog box;
    for (const QString &object : showIn(box, Role(role), text)) {
        const QString problem = cut(box, object);
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("\"%1\": %2").arg(text, problem)));
    }
}

void TestBoxTexts::linesBreakAsTheirLanguageBreaksThem_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("number");
    for (const char *locale : { "zh_CN", "en_US", "es_ES" }) {
        for (const BoxText &t : boxTexts()) {
            // Captions do not wrap.
            if (t.role != Role::Title && t.role != Role::Text && t.role != Role::TitleAlone)
                continue;
            const QString source = QString::fromUtf8(t.source);
            // A count of one, of a few and of many: each moves the text after it along its line.
            for (const char *number : { "1", "100", "999" }) {
                if (number != QLatin1String("1")
                    && !source.contains(QRegularExpression(QStringLiteral("%\\d"))))
                    continue;
                const QString tag
                    = QStringLiteral("%1 %N=%2 %3 %4: %5")
                          .arg(QLatin1String(locale), QLatin1String(number), QLatin1String(roleName(t.role)),
                               QLatin1String(t.context), QString(source).replace('\n', "\\n"));
                QTest::newRow(qPrintable(tag)) << QString::fromLatin1(locale) << QString::fromUtf8(t.context)
                                               << source << int(t.role) << QString::fromLatin1(number);
            }
        }
    }
}

// Every text of a box is broken into lines as its language breaks it: a long Chinese sentence,
// which has no spaces, never puts a closing bracket or a mark that ends a clause at the start of
// a line, nor an opening bracket at its end.
void TestBoxTexts::linesBreakAsTheirLanguageBreaksThem()
{
    QFETCH(QString, locale);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(int, role);
    QFETCH(QString, number);
    const QString text = shownText(locale, context, source, number);
    QVERIFY2(!text.isEmpty(), qPrintable(locale));

    MsgDialog box;
    const QStringList shownIn = showIn(box, Role(role), text);
    QCOMPARE(shownIn.size(), 1);
    auto *label = box.findChild<QLabel *>(shownIn.first());
    QVERIFY(label);
    const QStringList lines = wrappedLines(label);
    // The lines are those the label draws: as many as its own measure holds.
    const QFontMetrics metrics(label->font());
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                      -label->margin());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    QCOMPARE(lines.size() * metrics.lineSpacing() - metrics.leading(),
             metrics.boundingRect(room, flags, label->text()).height());
    QCOMPARE(lines.join(QString()).remove(QChar(0x200B)), QString(text).remove('\n'));
    const QStringList wrong = linesBrokenBesideAMark(label);
    QVERIFY2(
        wrong.isEmpty(),
        qPrintable(QStringLiteral("lines of \"%1\" broken beside a mark:\n%2").arg(text, wrong.join('\n'))));
}

QTEST_MAIN(TestBoxTexts)
#include "tst_boxtexts.moc"
