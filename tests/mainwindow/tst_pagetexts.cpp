// Every text of the main window's pages fits its widget in each built-in catalogue: the form's own
// texts, and the literal texts the window's code puts on form widgets (found in the sources).
#include "sourcescan.h"
#include "textfit.h"
#include "ui_maindialog.h"

#include <QDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>
#include <map>
#include <memory>

// Named: the test class, which has linkage, holds some of these types.
namespace pagetextstest {

const QStringList locales { "en_US", "zh_CN", "es_ES" };

// The form, translated into `locale`, with its style sheets applied.
struct TranslatedForm
{
    explicit TranslatedForm(const QString &locale)
    {
        ok = translator.load(QStringLiteral(":/translations/app_%1.qm").arg(locale))
            && QCoreApplication::installTranslator(&translator);
        ui.setupUi(&dialog);
        ui.buildAll(); // every page, in this language
        QCoreApplication::removeTranslator(&translator);
        dialog.ensurePolished();
    }

    // A text of the code as this language shows it (placeholders filled in).
    QString shown(const QString &context, const QString &source) const
    {
        QString text = context.isEmpty()
            ? source
            : translator.translate(context.toUtf8().constData(), source.toUtf8().constData());
        if (text.isEmpty())
            text = source;
        return text.replace(QLatin1String("%1"), QLatin1String("RK52"));
    }

    QTranslator translator;
    QDialog dialog;
    Ui::MainDialog ui;
    bool ok = false;
};

struct CodeText
{
    QString widget;
    QString context;
    QString source;
};

// The literal texts that the window's code sets on form widgets: ui->widget->setText(...), and the
// printer page's status line.
QVector<CodeText> codeTexts()
{
    QVector<CodeText> out;
    static const QRegularExpression call(QStringLiteral("\\bui->(\\w+)->setText\\(|\\bsetPrinterStatus\\("));
    for (const QString &file : sourceFiles({ QStringLiteral("mainwindow") })) {
        const QString s = readSource(file);
        const QVector<SourceFunction> functions = functionsOf(s);
        for (auto it = call.globalMatch(s); it.hasNext();) {
            const auto m = it.next();
            const SourceFunction *in = enclosing(functions, m.capturedStart());
            if (!in)
                continue; // the definition of setPrinterStatus
            const QString widget
                = m.captured(1).isEmpty() ? QStringLiteral("labelPrinterIDDesp") : m.captured(1);
            const int open = m.capturedEnd() - 1;
            const QString argument
                = splitTopLevel(s.mid(open + 1, closingBracket(s, open) - open - 2), ',').value(0);
            for (const QString &branch : branches(argument)) {
                QString context, source;
                if (literalText(branch, in, context, source))
                    out << CodeText { widget, context, source };
            }
        }
    }
    return out;
}

} // namespace pagetextstest

using namespace pagetextstest;

class TestPageTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void formTextsFit_data();
    void formTextsFit();
    void codeTextsFit_data();
    void codeTextsFit();
    void cleanupTestCase();

private:
    TranslatedForm &form(const QString &locale);
    std::map<QString, std::unique_ptr<TranslatedForm>> forms;
};

TranslatedForm &TestPageTexts::form(const QString &locale)
{
    std::unique_ptr<TranslatedForm> &f = forms[locale];
    if (!f)
        f = std::make_unique<TranslatedForm>(locale);
    return *f;
}

void TestPageTexts::cleanupTestCase()
{
    forms.clear();
}

void TestPageTexts::initTestCase()
{
    // The application's font (it carries the Chinese glyphs).
    const QString font = QStringLiteral("WenQuanYi Micro Hei");
    QVERIFY2(QFontDatabase().families().contains(font), "scripts/install-deps installs the font");
    QApplication::setFont(QFont(font));
}

void TestPageTexts::formTextsFit_data()
{
    QTest::addColumn<QString>("locale");
    for (const QString &locale : locales)
        QTest::newRow(qPrintable(locale)) << locale;
}

void TestPageTexts::formTextsFit()
{
    QFETCH(QString, locale);
    const TranslatedForm &f = form(locale);
    QVERIFY(f.ok);
    QStringList cut;
    int measured = 0;
    for (QWidget *w : f.dialog.findChildren<QWidget *>()) {
        if (!qobject_cast<QLabel *>(w) && !qobject_cast<QPushButton *>(w) && !qobject_cast<QLineEdit *>(w))
            continue;
        ++measured;
        const QString problem = textCut(w);
        if (!problem.isEmpty())
            cut << problem;
    }
    QVERIFY(measured > 100);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
}

void TestPageTexts::codeTextsFit_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    const QVector<CodeText> texts = codeTexts();
    // The scan sees the printer page's and the history's texts at least.
    QVERIFY(texts.size() >= 15);
    for (const QString &locale : locales)
        for (const CodeText &t : texts)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2: %3").arg(locale, t.widget, t.source)))
                << locale << t.widget << t.context << t.source;
}

void TestPageTexts::codeTextsFit()
{
    QFETCH(QString, locale);
    QFETCH(QString, widget);
    QFETCH(QString, context);
    QFETCH(QString, source);
    const TranslatedForm &f = form(locale);
    QVERIFY(f.ok);
    QWidget *w = f.dialog.findChild<QWidget *>(widget);
    QVERIFY2(w, qPrintable(widget));
    const QString text = f.shown(context, source);
    if (auto *label = qobject_cast<QLabel *>(w))
        label->setText(text);
    else if (auto *button = qobject_cast<QPushButton *>(w))
        button->setText(text);
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setText(text);
    QCOMPARE(textCut(w), QString());
}

QTEST_MAIN(TestPageTexts)
#include "tst_pagetexts.moc"
