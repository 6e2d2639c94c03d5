// tessaview-cameratools: the engineering camera pages, each shown on its own.
//
//   tessaview-cameratools [--page NAME] [camera page options]
#include "cameratestwidget.h"
#include "camerawidget.h"
#include "camerawidgetmode.h"
#include "devicepath.h"
#include "shutdownsignals.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

struct Page
{
    const char *name;
    const char *description;
    QWidget *(*make)(const QCommandLineParser &parser);
};

QWidget *makeCameraTestPage(const QCommandLineParser &)
{
    return new CameraTestWidget;
}

// The camera page's own options, taken from the command line before the common ones.
CameraWidgetMode cameraMode;

QWidget *makeCameraPage(const QCommandLineParser &)
{
    auto *page = new CameraWidget;
    // Once the page is up and the event loop runs.
    QTimer::singleShot(0, page, [page] {
        switch (cameraMode.kind) {
        case CameraWidgetMode::E2E:
            // A device directory such as /mnt/UDISK (inside OCULANE_ROOT on a PC).
            page->runE2ETest(cameraMode.format,
                             cameraMode.outputDir.isEmpty() ? QString()
                                                            : platform::devicePath(cameraMode.outputDir),
                             cameraMode.quitWhenDone);
            break;
        case CameraWidgetMode::AutoTest:
            page->startAutoTest(cameraMode.cycles, cameraMode.startDelayMs, cameraMode.stopDelayMs);
            break;
        case CameraWidgetMode::Debug:
            page->startDebugMode();
            break;
        case CameraWidgetMode::Show:
            break;
        }
    });
    return page;
}

// Adding a page: a make function and a row here (and its own options in main()).
const Page pages[] = {
    { "camera-test", "preview, IR LEDs and strobe-synchronised test recordings with their timing analysis",
      makeCameraTestPage },
    { "camera", "preview, IR lamp and a strobe-synchronised test recording uploaded to the screening server",
      makeCameraPage },
};

const Page *findPage(const QString &name)
{
    for (const Page &page : pages)
        if (name == QLatin1String(page.name))
            return &page;
    return nullptr;
}

QString pageList()
{
    QStringList lines;
    for (const Page &page : pages)
        lines << QStringLiteral("  %1  %2").arg(QLatin1String(page.name), QLatin1String(page.description));
    return lines.join(QLatin1Char('\n'));
}

// The common options: the help and the page.
struct Options
{
    QCommandLineOption help;
    QCommandLineOption page;
};

Options addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Engineering camera pages of the screener.\n\nPages:\n")
                                     + pageList() + QStringLiteral("\n\n") + cameraWidgetModeHelp());
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption page(
        QStringLiteral("page"),
        QStringLiteral("The page to show (default: %1).").arg(QLatin1String(pages[0].name)),
        QStringLiteral("name"), QLatin1String(pages[0].name));
    parser.addOption(page);
    return { help, page };
}

// Lists the options and ends the program if the parsed command line asks for that: --help (-h),
// or --help-all, which adds Qt's own options.
void showHelpIfSet(QCommandLineParser &parser, const Options &options, const QString &program)
{
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(QStringList { program, QStringLiteral("--help-all") });
    if (parser.isSet(options.help))
        parser.showHelp(0);
}

// Lists the options and ends the program when the command line asks for that: before the
// application object, which needs a display.
void showHelpIfAsked(int &argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    CameraWidgetMode mode;
    QString modeError;
    if (!takeCameraWidgetMode(arguments, mode, modeError))
        return;
    QCommandLineParser parser;
    const Options options = addOptions(parser);
    // Qt's own options (-platform, ...) are unknown to this parser; the help is told all the same.
    parser.parse(arguments);
    if (parser.isSet(QStringLiteral("help-all"))) {
        // Qt's own options include its window system's (-platform, -display, -style, ...), which
        // only the widgets' application object lists: one on the offscreen platform needs no display.
        int helpArgc = 3;
        char platformOption[] = "-platform";
        char offscreen[] = "offscreen";
        char *helpArgv[] = { argv[0], platformOption, offscreen, nullptr };
        QApplication app(helpArgc, helpArgv);
        showHelpIfSet(parser, options, arguments.first());
    }
    if (parser.isSet(options.help)) {
        QCoreApplication app(argc, argv);
        showHelpIfSet(parser, options, arguments.first());
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Log lines read as the application's do (QT_MESSAGE_PATTERN still overrides this).
    qSetMessagePattern(QStringLiteral("%{message}"));
    showHelpIfAsked(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tessaview-cameratools"));

    QCommandLineParser parser;
    const Options options = addOptions(parser);

    QStringList arguments = QApplication::arguments();
    QString modeError;
    if (!takeCameraWidgetMode(arguments, cameraMode, modeError)) {
        std::fprintf(stderr, "tessaview-cameratools: %s\n", qPrintable(modeError));
        return 2;
    }
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "tessaview-cameratools: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    showHelpIfSet(parser, options, arguments.first());
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "tessaview-cameratools: unexpected argument \"%s\"\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        return 2;
    }
    const QString name = parser.value(options.page);
    const Page *page = findPage(name);
    if (!page) {
        std::fprintf(stderr, "tessaview-cameratools: unknown page \"%s\"; pages:\n%s\n", qPrintable(name),
                     qPrintable(pageList()));
        return 2;
    }
    if (cameraMode.kind != CameraWidgetMode::Show && page->make != makeCameraPage) {
        std::fprintf(stderr, "tessaview-cameratools: --e2e, --auto-test and --debug go with --page camera\n");
        return 2;
    }

    // SIGTERM and SIGINT end the event loop, so that the page releases the camera and switches
    // the LEDs off on its way out.
    installShutdownSignalHandlers();
    QWidget *widget = page->make(parser);
    widget->show();
    const int code = app.exec();
    delete widget;
    return code;
}
