#include "application.h"
#include "applog.h"
#include "backgroundwork.h"
#include "firstpaintprobe.h"
#include "fontreadahead.h"
#include "formiconsahead.h"
#include "formpictures.h"
#include "maindialog.h"
#include "shutdownsignals.h"
#include "startupphases.h"
#include "testrecord.h"
#include "ui_maindialog.h"

#include <QDebug>
#include <QFont>
#include <QFontDatabase>
#include <QTextCodec>

#include <cstdio>
#include <unistd.h>

namespace {
// How long the work off the GUI thread has to end once the window has gone.
constexpr int backgroundWorkWaitMs = 5000;
} // namespace

int main(int argc, char **argv)
{
    platform::markStartupPhase("main");
    // The fonts are read on another core meanwhile.
    FontReadAhead fonts;
    // Log lines read as they always have, without the component's category in front
    // (QT_MESSAGE_PATTERN still overrides this).
    qSetMessagePattern(QStringLiteral("%{message}"));
    // Only read while the application object is made.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    Application app(argc, argv);
    platform::markStartupPhase("application");
    fonts.applicationReady();

    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    // Records and lists of records travel in queued signals and futures between threads.
    qRegisterMetaType<TestRecord>("TestRecord");
    qRegisterMetaType<QList<TestRecord>>("QList<TestRecord>");
    qCDebug(lcApp) << "[MetaType] Registered TestRecord types for cross-thread signals";

    installShutdownSignalHandlers();
    qCDebug(lcApp) << "[Signal] Registered handlers for SIGTERM and SIGINT";

    qCDebug(lcApp) << "ARM platform detected, hiding cursor.";
    QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));

    // Meanwhile this thread reads the first frame's pictures, which need no fonts.
    preloadFormPictures(Ui::MainDialog::framePictures());
    platform::markStartupPhase("pictures");

    fonts.wait();
    platform::markStartupPhase("fonts.ahead");
    QFontDatabase fontDatabase;
    const QStringList families = fontDatabase.families();
    qCDebug(lcApp) << families;
    const QString preferred = QStringLiteral("WenQuanYi Micro Hei");
    const QString preferredChinese = QStringLiteral("文泉驿微米黑");
    if (families.contains(preferred)) {
        QApplication::setFont(QFont(preferred));
        qCDebug(lcApp) << "Set font to WenQuanYi Micro Hei";
    } else if (families.contains(preferredChinese)) {
        QApplication::setFont(QFont(preferredChinese));
        qCDebug(lcApp) << "Set font to 文泉驿微米黑";
    }

    platform::markStartupPhase("fonts");
    // The frame's SVG icons are drawn on the other core while the window is made.
    FormIconsAhead icons;

    qCDebug(lcApp) << "Launching MainDialog (with integrated camera functionality)...";
    auto *window = new MainDialog;
    platform::markStartupPhase("window");
    watchFirstPaint(window);
    window->showFullScreen();
    platform::markStartupPhase("shown");
    const int code = app.exec();
    qCDebug(lcApp) << "[Cleanup] Application exiting with code" << code;
    // Every transfer was cancelled as the loop ended (aboutToQuit); the window stops its own threads.
    delete window;
    const QStringList running = waitForBackgroundWork(backgroundWorkWaitMs);
    if (!running.isEmpty()) {
        // The destructors from here on would run under these threads. Everything to be kept is
        // written already, so the process ends without them.
        qCWarning(lcApp).noquote() << "[Cleanup] Still running:" << running.join(QStringLiteral(", "))
                                   << "- ending without clean-up";
        std::fflush(nullptr);
        ::_exit(code);
    }
    return code;
}
