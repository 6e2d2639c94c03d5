/*
 * Runs the program as a child process for UI tests. The constructor prepares a scratch directory
 * (working and home directories, rotor driver files, a deployment file) and a private Xvfb
 * display, and sets m_valid only when every step worked. start() launches the program on that
 * display with its environment pointed at those files, then waits for its first page and its
 * window. The merged output is gathered into m_log, which waitForLog and pressUntil search for
 * markers, and clicks go through xdotool at points found by building the same dialog in the test
 * process; /proc supplies liveness, thread waits and descendants, and terminate sends SIGTERM.
 */
#include "hostprogram.h"

#include "pagenavigator.h"
#include "processend.h"
#include "screeningserver.h"
#include "ui_maindialog.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

namespace {

// Reads a process's output until it contains marker or timeoutMs pass.
bool readUntil(QProcess &process, QByteArray &output, const QByteArray &marker, int timeoutMs, int from = 0)
{
    QElapsedTimer timer;
    timer.start();
    // Polls in 100 ms steps, so the deadline can be passed by up to one wait, and processEvents
    // keeps the test's own event loop running meanwhile. The search starts at from, so a marker
    // that was already logged before that offset doesn't count.
    while (output.indexOf(marker, from) < 0 && timer.elapsed() < timeoutMs) {
        process.waitForReadyRead(100);
        output += process.readAll();
        QCoreApplication::processEvents();
    }
    return output.indexOf(marker, from) >= 0;
}

QByteArray procFile(int pid, const char *name)
{
    // Empty when the file can't be opened, as once the process has gone; callers read empty as
    // unknown.
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parent of a process, from /proc/PID/stat ("pid (comm) state ppid ..."; comm may hold blanks).
int parentOf(int pid)
{
    const QByteArray stat = procFile(pid, "stat");
    // The last ')' is used because comm may itself hold ')' or blanks; after it come a space, the
    // state and the parent pid. Example: "42 (a b) S 7 ..." splits into "S", "7", ... and gives 7.
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toInt() : -1;
}

} // namespace

HostProgram::HostProgram()
{
    // Returns before m_valid is set when the root, the scratch directory or either tool is
    // missing.
    if (!m_root.isValid() || !m_dir.isValid() || !hasTools())
        return;
    for (const char *sub : { "work", "home", "rotor" })
        QDir(m_dir.path()).mkpath(QLatin1String(sub));
    // The IR LED rotor's driver: a fresh strobe edge at every look, a finished burst.
    const auto rotor = [this](const char *name, const QByteArray &value) {
        QFile file(m_dir.filePath(QStringLiteral("rotor/") + QLatin1String(name)));
        return file.open(QIODevice::WriteOnly) && file.write(value) == value.size();
    };
    // ok turns false at the first failed write, and the && skips every later write.
    bool ok = rotor("strobe_elapsed_us", "120\n") && rotor("strobe_count", "1000\n") && rotor("done", "1\n")
        && rotor("armed", "0\n");
    for (const char *name : { "enable", "mode", "index", "rot_hz", "arm", "frame_count" })
        ok = ok && rotor(name, "0\n");
    // The link is up, so the camera button lets the screening start.
    connectWifiStandIn(m_root);
    // The recording goes to the device's /tmp.
    ok = ok && QDir().mkpath(m_root.path(QStringLiteral("/tmp")));
    // setDeployment edits this copy, and start() points the program at it through
    // OCULANE_DEPLOYMENT.
    QFile::copy(TempDeviceRoot::sourceDir() + QStringLiteral("/sim/deployment.ini"),
                m_dir.filePath(QStringLiteral("deployment.ini")));

    // An X server of its own; it names the display it took.
    m_xvfb.start(QStringLiteral("Xvfb"),
                 { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1024x600x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp") });
    // A failed rotor write or mkpath also ends here, before m_valid is set.
    if (!ok || !m_xvfb.waitForStarted(10000))
        return;
    QByteArray number;
    // With -displayfd 1, Xvfb writes its display number and a newline on standard output once
    // ready; "99\n" becomes ":99".
    if (!readUntil(m_xvfb, number, "\n", 20000))
        return;
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    m_valid = true;
}

HostProgram::~HostProgram()
{
    // The program is ended before Xvfb, so it never runs on after its display is gone.
    endProcess(m_app, 0);
    endProcess(m_xvfb);
}

bool HostProgram::hasTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

void HostProgram::setConfig(const QString &key, const QVariant &value)
{
    // The file sits in work/, the working directory start() gives the program; sync() writes it to
    // disk at once.
    QSettings settings(m_dir.filePath(QStringLiteral("work/config.ini")), QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
}

void HostProgram::setDeployment(const QString &key, const QVariant &value)
{
    QSettings settings(m_dir.filePath(QStringLiteral("deployment.ini")), QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
}

bool HostProgram::start()
{
    // Starts from the test's own environment and overrides the display, device root, deployment
    // file, rotor directory and test flags, so the program runs on the private X server against
    // the scratch files.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("OCULANE_ROOT"), m_root.root());
    env.insert(QStringLiteral("OCULANE_DEPLOYMENT"), m_dir.filePath(QStringLiteral("deployment.ini")));
    env.insert(QStringLiteral("OCULANE_UITEST"), QStringLiteral("1"));
    env.insert(QStringLiteral("IR_ROTOR_SYSFS"), m_dir.filePath(QStringLiteral("rotor")));
    // The uploader's own settings store.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.*.debug=false"));
    m_app.setProcessEnvironment(env);
    m_app.setWorkingDirectory(m_dir.filePath(QStringLiteral("work")));
    // Merged channels put standard error into the same stream that readUntil scans, so markers
    // from either channel are found.
    m_app.setProcessChannelMode(QProcess::MergedChannels);
    // Ahead of the rest of a busy machine: the program's own limits on the programs it runs (a
    // second for an rfcomm bind) are wall-clock ones, met by the device's programs, and the
    // stand-ins here are scripts (those timed start no interpreter: a test that binds starts the
    // printer end ahead, RfcommPeerGuard::startAhead). nice runs the program in its own process
    // (same pid).
    m_app.start(QStringLiteral("/usr/bin/nice"),
                { QStringLiteral("-n"), QStringLiteral("-10"), QStringLiteral(TESSAVIEW_PATH) });
    if (!m_app.waitForStarted(10000))
        return false;
    // The window is on the screen with the info-input page.
    if (!waitForLog("Navigated to PageID: 110", 60000))
        return false;
    // Succeeds only when xdotool lists exactly one visible tessaview window; a second window keeps
    // this false.
    return QTest::qWaitFor([this] { return windows().size() == 1; }, 20000);
}

bool HostProgram::waitForLog(const QByteArray &marker, int timeoutMs, int from)
{
    if (readUntil(m_app, m_log, marker, timeoutMs, from))
        return true;
    // A failure message shows only the start of a long text: the program's last lines go here.
    qWarning("no \"%s\" in the program's log; its end:\n%s", marker.constData(),
             m_log.right(6000).constData());
    return false;
}

QByteArray HostProgram::log()
{
    // Takes whatever output is pending without waiting, so the result holds all output read so
    // far.
    m_log += m_app.readAll();
    return m_log;
}

QString HostProgram::logLineAfter(const QByteArray &prefix)
{
    const QByteArray text = log();
    // Returns the rest of the line after the first occurrence of prefix, trimmed: prefix "Id:" in
    // "Id: 7\n" gives "7". With no newline after it, the rest of the log is taken; with no prefix,
    // an empty string.
    const int at = text.indexOf(prefix);
    if (at < 0)
        return QString();
    const int end = text.indexOf('\n', at);
    return QString::fromUtf8(text.mid(at + prefix.size(), end < 0 ? -1 : end - at - prefix.size())).trimmed();
}

QString HostProgram::xdotoolOutput(const QStringList &arguments) const
{
    // Runs xdotool on the private display; a run that does not finish within 20 s gives an empty
    // string, which callers read as no result.
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(20000))
        return QString();
    return QString::fromLatin1(tool.readAllStandardOutput());
}

void HostProgram::press(const QPoint &point) const
{
    // buttonCentre's coordinates are relative to the dialog, so these clicks land right when the
    // window fills the 1024x600 screen from its top-left corner.
    xdotoolOutput({ QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                    QStringLiteral("click"), QStringLiteral("1") });
}

bool HostProgram::pressUntil(const QPoint &point, const QByteArray &marker, int timeoutMs)
{
    // Each try notes the log's length, clicks, then waits up to 5 s for the marker after that
    // offset, so only output that comes after the click counts; qWaitFor repeats the try until
    // timeoutMs.
    return QTest::qWaitFor(
        [&] {
            const int from = log().size();
            press(point);
            return waitForLog(marker, 5000, from);
        },
        timeoutMs);
}

QPoint HostProgram::buttonCentre(PageID page, const char *name)
{
    const QRect rect = widgetRect(page, name);
    return rect.isValid() ? rect.center() : QPoint(-1, -1);
}

QRect HostProgram::widgetRect(PageID page, const char *name)
{
    // A throwaway copy of the main dialog, navigated to page and laid out at 1024x600, gives the
    // widget's place inside a window of that size; an unknown name gives an invalid rect.
    QDialog window;
    Ui::MainDialog ui;
    ui.setupUi(&window);
    PageNavigator navigator(&ui);
    navigator.navigateTo(page);
    window.resize(1024, 600);
    window.show();
    QCoreApplication::processEvents();
    auto *widget = window.findChild<QWidget *>(QLatin1String(name));
    if (!widget)
        return QRect();
    return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
}

QList<QRect> HostProgram::windows() const
{
    QList<QRect> found;
    // Each visible tessaview window's geometry is read from xdotool's --shell lines X=, Y=, WIDTH=
    // and HEIGHT=; a window whose rect stays invalid, as with no output, is dropped.
    const QStringList ids = xdotoolOutput({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--class"), QStringLiteral("tessaview") })
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &id : ids) {
        QRect rect;
        for (const QString &line :
             xdotoolOutput({ QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id.trimmed() })
                 .split(QLatin1Char('\n'))) {
            const QString value = line.section(QLatin1Char('='), 1);
            if (line.startsWith(QLatin1String("X=")))
                rect.moveLeft(value.toInt());
            else if (line.startsWith(QLatin1String("Y=")))
                rect.moveTop(value.toInt());
            else if (line.startsWith(QLatin1String("WIDTH=")))
                rect.setWidth(value.toInt());
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                rect.setHeight(value.toInt());
        }
        if (rect.isValid())
            found.append(rect);
    }
    return found;
}

bool HostProgram::pressBoxButton(bool right, int timeoutMs)
{
    QRect box;
    const bool shown = QTest::qWaitFor(
        [&] {
            // Any visible window not 1024x600 is taken as the message box; with several, the last
            // one listed wins.
            for (const QRect &rect : windows()) {
                if (rect.size() != QSize(1024, 600))
                    box = rect;
            }
            return box.isValid();
        },
        timeoutMs);
    // Example: a box at x 300, 400 wide, is clicked at x 400 (left) or 600 (right), 48 pixels
    // above its bottom edge, the middle of the button row.
    if (!shown)
        return false;
    // A message box's buttons are its bottom row, 96 pixels high; with two buttons each is one half.
    press(QPoint(box.left() + box.width() * (right ? 3 : 1) / 4, box.bottom() - 48));
    return true;
}

bool HostProgram::screenUntilUpload()
{
    // The link status comes from the stand-in supplicant every few seconds; until then the camera
    // button says the network is not ready.
    if (!waitForLog("Connected: true", 60000))
        return false;
    // Each press repeats until its marker appears, because a click can come before the page takes
    // it; the order is link up, camera page 300 with its preview started, then a capture that logs
    // the screenshot and starts the upload.
    if (!pressUntil(buttonCentre(PageID::InfoInput, "buttonCamera"), "Navigated to PageID: 300", 60000)
        || !waitForLog("[Preview] Started successfully", 60000))
        return false;
    return pressUntil(buttonCentre(PageID::Camera, "buttonPhoto"),
                      "[Camera] Captured screenshot for PDF:", 60000)
        && waitForLog("[VisionScreening] Starting automatic upload", 60000);
}

bool HostProgram::isRunning() const
{
    if (m_app.state() == QProcess::NotRunning)
        return false;
    const QByteArray stat = procFile(int(m_app.processId()), "stat");
    const int close = stat.lastIndexOf(')');
    // A process QProcess still tracks may already be a zombie or dead: the state letter after the
    // comm field tells, and Z or X counts as not running, as does an unreadable stat.
    return close > 0 && stat.mid(close + 2, 1) != "Z" && stat.mid(close + 2, 1) != "X";
}

QStringList HostProgram::threadNames() const
{
    // The multimap's keys in order, one per thread, so a name shared by several threads appears
    // several times.
    return threadWaits().keys();
}

QMultiMap<QString, QString> HostProgram::threadWaits() const
{
    QMultiMap<QString, QString> waits;
    const int pid = int(m_app.processId());
    // Maps each thread's name (comm) to its wchan, the kernel function it waits in; a multimap
    // because threads can share a name. A thread that ends between listing and reading gives empty
    // strings.
    for (const QString &task :
         QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dir = QStringLiteral("task/") + task;
        waits.insert(QString::fromUtf8(procFile(pid, qPrintable(dir + QStringLiteral("/comm")))).trimmed(),
                     QString::fromUtf8(procFile(pid, qPrintable(dir + QStringLiteral("/wchan")))).trimmed());
    }
    return waits;
}

QList<int> HostProgram::descendants() const
{
    QList<int> found { int(m_app.processId()) };
    // Parents come before their children often, but not always: repeat until nothing is added.
    for (bool added = true; added;) {
        added = false;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const int pid = entry.toInt(&number);
            if (number && !found.contains(pid) && found.contains(parentOf(pid))) {
                found.append(pid);
                added = true;
            }
        }
    }
    // Removes the program's own pid, the seed of the search, so only its children and their
    // descendants remain.
    found.removeFirst();
    return found;
}

qint64 HostProgram::terminate(int timeoutMs, const std::function<void()> &whileEnding)
{
    QElapsedTimer timer;
    timer.start();
    ::kill(pid_t(m_app.processId()), SIGTERM);
    // Polls in 50 ms steps, adding output to m_log each time so the program's last lines are kept;
    // whileEnding runs between polls only while the process is alive. Returns the milliseconds
    // until exit, or -1 if it still runs at timeoutMs.
    while (m_app.state() != QProcess::NotRunning && timer.elapsed() < timeoutMs) {
        m_app.waitForFinished(50);
        m_log += m_app.readAll();
        if (whileEnding && m_app.state() != QProcess::NotRunning)
            whileEnding();
    }
    // One last read picks up output written just before the exit.
    m_log += m_app.readAll();
    return m_app.state() == QProcess::NotRunning ? timer.elapsed() : -1;
}
