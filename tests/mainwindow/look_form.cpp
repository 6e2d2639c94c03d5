// Saves a picture of every page of the main window's form, and of every referral sub-page, in each
// language, for a person to look at, and lists every text that does not fit its widget. Run under a real
// display (Xvfb) so that fonts and style sheets render as on the device:
//   look_form OUTPUT_DIR
#include "pagenavigator.h"
#include "textfit.h"
#include "ui_maindialog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTextStream>
#include <QTranslator>

namespace {

// Saves the picture and lists the texts in it that do not fit their widgets.
bool save(QDialog &dialog, const QString &path)
{
    // Pending layout and paint events run first, so the sizes checked for cut text and the grabbed
    // picture reflect the latest page change or retranslation.
    QApplication::processEvents();
    for (const QString &cut : cutTexts(&dialog))
        QTextStream(stdout) << "cut text in " << QFileInfo(path).fileName() << ": " << cut << "\n";
    // The image format follows the path's suffix. A failed write returns false, and the caller
    // treats that as fatal.
    return dialog.grab().save(path);
}

} // namespace

// Exit codes: 2 for wrong arguments, 1 for an output directory, catalogue or picture that fails,
// and 0 once every picture is written.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: look_form OUTPUT_DIR\n";
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the directory already exists, so an earlier run's directory is
    // reused.
    if (!QDir().mkpath(dir.absolutePath())) {
        err << "cannot create " << dir.absolutePath() << "\n";
        return 1;
    }

    const QString font = QStringLiteral("WenQuanYi Micro Hei");
    if (QFontDatabase().families().contains(font))
        QApplication::setFont(QFont(font));
    else
        err << "font " << font << " is not installed; CJK texts may not show\n";

    QDialog dialog;
    Ui::MainDialog ui;
    ui.setupUi(&dialog);
    PageNavigator navigator(&ui);
    // The dialog is shown before any grab, so its layouts have real geometry.
    dialog.show();

    // For each locale, every page gives one picture, except Referral, which gives one per sub-page
    // of stackedWidgetReferral.
    const QVector<PageID> pages { PageID::Start,    PageID::InfoInput, PageID::Result,    PageID::Setup,
                                  PageID::History,  PageID::Param,     PageID::Referral,  PageID::UserDetail,
                                  PageID::Timezone, PageID::SleepTime, PageID::MachineID, PageID::Country,
                                  PageID::Extended, PageID::WiFi,      PageID::Camera };
    int saved = 0;
    for (const QString &locale :
         { QStringLiteral("en_US"), QStringLiteral("zh_CN"), QStringLiteral("es_ES") }) {
        QTranslator translator;
        // A missing catalogue ends the run before anything is installed, so no stale translator
        // stays behind.
        if (!translator.load(QStringLiteral(":/translations/app_%1.qm").arg(locale))) {
            err << "no catalogue for " << locale << "\n";
            return 1;
        }
        QCoreApplication::installTranslator(&translator);
        // The texts that setupUi set stay in the previous language until retranslateUi runs again
        // under the new translator.
        ui.retranslateUi(&dialog);

        for (PageID page : pages) {
            navigator.navigateTo(page);
            // For example, locale zh_CN and a page whose value is 7 give "zh_CN_007_" followed by
            // the page's name.
            const QString stem = QStringLiteral("%1_%2_%3")
                                     .arg(locale)
                                     .arg(static_cast<int>(page), 3, 10, QLatin1Char('0'))
                                     .arg(PageNavigator::pageName(page));
            if (page == PageID::Referral) {
                for (int i = 0; i < ui.stackedWidgetReferral->count(); ++i) {
                    ui.stackedWidgetReferral->setCurrentIndex(i);
                    const QString path
                        = dir.filePath(stem + QLatin1Char('_')
                                       + ui.stackedWidgetReferral->currentWidget()->objectName() + ".png");
                    if (!save(dialog, path)) {
                        err << "cannot write " << path << "\n";
                        return 1;
                    }
                    out << path << "\n";
                    ++saved;
                }
                // The referral stack is put back on its first sub-page, so it does not stay on the
                // last one.
                ui.stackedWidgetReferral->setCurrentIndex(0);
                continue;
            }
            const QString path = dir.filePath(stem + ".png");
            if (!save(dialog, path)) {
                err << "cannot write " << path << "\n";
                return 1;
            }
            out << path << "\n";
            ++saved;
        }
        // The translator is removed before it goes out of scope, so the next locale's catalogue is
        // the only one installed.
        QCoreApplication::removeTranslator(&translator);
    }
    out << saved << " pictures in " << dir.absolutePath() << "\n";
    return 0;
}
