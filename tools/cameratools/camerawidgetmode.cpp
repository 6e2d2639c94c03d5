/*
 * Pulls the camera page's mode options out of an argument list, leaving every other argument in
 * place for the common parser, and supplies their help text. takeCameraWidgetMode walks the list
 * once. It erases each recognised option together with its values through takeValues and checks
 * numbers with toCount. The checks that involve several options (more than one mode, --quit
 * without --e2e) run after the walk, so the order of options on the command line does not matter
 * to them.
 */
#include "camerawidgetmode.h"

namespace {

// The count values after args[at] (none of them an option), removed with the option itself.
bool takeValues(QStringList &args, int at, int count, QStringList &values)
{
    // With at 1 and count 2, args needs at least 4 entries so that indices 2 and 3 exist. A value
    // beginning with -- is taken as the next option, so the call fails rather than swallow it, and
    // on any failure args is left as it was.
    if (at + count >= args.size())
        return false;
    values = args.mid(at + 1, count);
    for (const QString &value : values)
        if (value.startsWith(QLatin1String("--")))
            return false;
    args.erase(args.begin() + at, args.begin() + at + count + 1);
    return true;
}

// Only text that toInt reads as a whole number of 0 or more passes: "5" does, "-1" and "2.5" do
// not. value is written even when the check fails.
bool toCount(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value >= 0;
}

} // namespace

bool takeCameraWidgetMode(QStringList &args, CameraWidgetMode &mode, QString &error)
{
    mode = CameraWidgetMode();
    bool quit = false;
    int modes = 0;
    // The program name stays first.
    for (int i = 1; i < args.size();) {
        const QString arg = args.at(i);
        QStringList values;
        if (arg == QLatin1String("--e2e")) {
            if (!takeValues(args, i, 2, values)) {
                error = QStringLiteral("--e2e needs FORMAT and DIR");
                return false;
            }
            mode.kind = CameraWidgetMode::E2E;
            mode.format = values.at(0);
            mode.outputDir = values.at(1);
            ++modes;
        } else if (arg == QLatin1String("--auto-test")) {
            if (!takeValues(args, i, 3, values)) {
                error = QStringLiteral("--auto-test needs CYCLES START_MS STOP_MS");
                return false;
            }
            // Pointers to the three fields, in command-line order, so one loop both checks and
            // stores every value.
            int *targets[3] = { &mode.cycles, &mode.startDelayMs, &mode.stopDelayMs };
            for (int k = 0; k < 3; ++k) {
                if (!toCount(values.at(k), *targets[k])) {
                    error = QStringLiteral("--auto-test: \"%1\" is not a whole number of 0 or more")
                                .arg(values.at(k));
                    return false;
                }
            }
            mode.kind = CameraWidgetMode::AutoTest;
            ++modes;
        } else if (arg == QLatin1String("--debug")) {
            args.removeAt(i);
            mode.kind = CameraWidgetMode::Debug;
            ++modes;
        } else if (arg == QLatin1String("--quit")) {
            args.removeAt(i);
            quit = true;
        } else {
            // Only an argument left in place moves i on; each removal above shifts the next
            // argument into position i.
            ++i;
        }
    }
    if (modes > 1) {
        error = QStringLiteral("--e2e, --auto-test and --debug exclude one another");
        return false;
    }
    // Checked only after the loop, so --quit may come before or after --e2e.
    if (quit && mode.kind != CameraWidgetMode::E2E) {
        error = QStringLiteral("--quit goes with --e2e");
        return false;
    }
    mode.quitWhenDone = quit;
    return true;
}

QString cameraWidgetModeHelp()
{
    return QStringLiteral(
        "Camera page (--page camera):\n"
        "  --e2e FORMAT DIR [--quit]            one test recording to DIR (avi, mp4 or ts), uploaded\n"
        "                                       to the screening server; --quit ends the program\n"
        "                                       once the upload has ended, with exit code 1 when\n"
        "                                       the test failed\n"
        "  --auto-test CYCLES START_MS STOP_MS  start/stop cycles of the preview, then the program\n"
        "                                       ends 30 s later\n"
        "  --debug                              the preview starts a second after the page");
}
