// Every text the program puts into a message box, in each built-in catalogue, laid out in the
// box as the operator sees it: nothing may be cut. The texts are the table of boxtexts.cpp, which
// a scan of the sources holds complete.
#include "boxtexts.h"
#include "msgdialog.h"
#include "textfit.h"

#include <QFontDatabase>
#include <QTranslator>
#include <QtTest>

namespace {

// The text as the box shows it: placeholders filled with a number.
QString shownText(const QString &context, const QString &source)
{
    QString text = context.isEmpty()
        ? source
        : QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData());
    for (const char *placeholder : { "%1", "%2", "%3" })
        text.replace(QLatin1String(placeholder), QStringLiteral("100"));
    return text;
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
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/translations/app_%1.qm").arg(locale)));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    const QString text = shownText(context, source);
    QCoreApplication::removeTranslator(&translator);

    MsgDialog box;
    QStringList shownIn;
    switch (Role(role)) {
    case Role::Title:
        box.setMessage(text, "Info", QString(), "OK", QString());
        shownIn << "labelTitle";
        break;
    case Role::Text:
        box.setMessage("Info", text, QString(), "OK", QString());
        shownIn << "labelMsg";
        break;
    case Role::TitleAlone:
        box.setMessage(text, QString(), QString(), "OK", QString());
        shownIn << "labelTitleMsg";
        break;
    case Role::Button1:
        box.setMessage("Info", QString(), QString(), text, QString());
        shownIn << "buttonMiddle1";
        break;
    case Role::Button2:
        box.setMessage("Info", QString(), text, QString(), text);
        shownIn << "buttonLeft1"
                << "buttonRight1";
        break;
    case Role::Button3:
        box.setMessage("Info", QString(), text, text, text);
        shownIn << "buttonLeft"
                << "buttonMiddle"
                << "buttonRight";
        break;
    }
    for (const QString &object : shownIn) {
        const QString problem = cut(box, object);
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("\"%1\": %2").arg(text, problem)));
    }
}

QTEST_MAIN(TestBoxTexts)
#include "tst_boxtexts.moc"
