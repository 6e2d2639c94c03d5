// Start-up of tessaview against an empty Qt Widgets window of the same size, each started in a fresh
// process, in turn, on the same platform plugin (offscreen) and fonts:
// - first paint: from just before the program is started to its first frame painted and handed to
//   the screen, as the program itself reports it from that frame (app/firstpaintprobe.h);
// - memory: the peak resident size (VmHWM) of the program at that frame, and again one second
//   later, once the work that follows the first frame (sensors, updater, printer search) has run.
// - where the time to the first frame goes: each program marks the end of each step of its start
//   (platform/startupphases.h) and reports the marks with its first frame; the bench prints the
//   median time of each step for both programs, side by side.
// tessaview runs on a fresh device tree (the tests' TempDeviceRoot) with the sample history and the
// loopback deployment file, in a working directory of its own; one pair is run first and not
// counted (it writes config.ini and warms the disk cache). Medians over the pairs; the aim is a
// first frame in less than 1.6x the empty window's time, with at most 1.5x its memory. Run it
// pinned to two quiet cores: taskset -c 2,3.
//   startup_bench [PAIRS]    (default 10)
#include "tempdeviceroot.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Sample
{
    double firstPaintMs = -1;
    double peakKb = -1;
    double rssKb = -1;
    double laterPeakKb = -1;
    double laterRssKb = -1;
    // Milliseconds each step of the start took, by the name of its mark, in the order made.
    std::vector<std::pair<std::string, double>> steps;
};

// The end of the first frame's step: the report itself.
const char frameOutStep[] = "frame";

// What each step of the start does, by the name of the mark at its end.
const char *stepText(const std::string &name)
{
    static const std::map<std::string, const char *> texts {
        { "loaded", "process start to the libraries loaded and set up" },
        { "main", "the program's own static set-up" },
        { "application", "application object (platform plugin)" },
        { "pictures", "the first frame's pictures read ahead" },
        { "fonts", "font database read, application font" },
        { "fonts.ahead", "waiting for the fonts read on the other core" },
        { "window", "window made" },
        { "window.settings", "settings (config.ini), members" },
        { "window.translation", "translation loaded" },
        { "window.form", "form: frame and first page" },
        { "window.wiring", "pages wired, texts, clock" },
        { "window.firstpage", "first page shown" },
        { "window.services", "services and timers" },
        { "shown", "window shown (polished)" },
        { "painting", "to the first paint event (layout, expose)" },
        { frameOutStep, "first frame painted and handed over" },
    };
    const auto it = texts.find(name);
    return it == texts.end() ? name.c_str() : it->second;
}

// The steps of a report's marks ("name:ns ..."), each from the end of the one before (a part
// "a.b" from the mark before it, a whole step from the whole step before it), the first from
// started; the frame's own step ends at frameNs.
std::vector<std::pair<std::string, double>> stepsOf(const QList<QByteArray> &marks, qint64 started,
                                                    qint64 frameNs)
{
    std::vector<std::pair<std::string, double>> steps;
    qint64 lastWhole = started, last = started;
    for (const QByteArray &mark : marks) {
        const int colon = mark.lastIndexOf(':');
        if (colon <= 0)
            continue;
        const std::string name = mark.left(colon).toStdString();
        const qint64 ns = mark.mid(colon + 1).toLongLong();
        const bool part = name.find('.') != std::string::npos;
        steps.emplace_back(name, (ns - (part ? last : lastWhole)) / 1e6);
        last = ns;
        if (!part)
            lastWhole = ns;
    }
    steps.emplace_back(frameOutStep, (frameNs - lastWhole) / 1e6);
    return steps;
}

// A field of /proc/PID/status in kB, or -1.
double statusKb(pid_t pid, const char *field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble();
    return -1;
}

qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Ends the child: SIGTERM (tessaview shuts down in order), SIGKILL if it is still there after 10 s.
void endChild(pid_t pid)
{
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 1000; ++i) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// Starts program in workDir with the environment plus extra, and waits up to 30 s for its report
// on descriptor 3.
Sample runOnce(const QByteArray &program, const QByteArray &workDir, const std::vector<QByteArray> &extra)
{
    Sample sample;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return sample;

    std::vector<QByteArray> envStore;
    for (char **e = environ; *e; ++e)
        envStore.emplace_back(*e);
    for (const QByteArray &entry : extra)
        envStore.push_back(entry);
    envStore.push_back("OCULANE_FIRST_PAINT_FD=3");
    std::vector<char *> envp;
    for (QByteArray &entry : envStore)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.constData());
    QByteArray programCopy = program;
    char *argv[] = { programCopy.data(), nullptr };

    pid_t pid = -1;
    const qint64 started = monotonicNs();
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        std::fprintf(stderr, "cannot start %s\n", program.constData());
        return sample;
    }

    QByteArray report;
    const qint64 deadline = started + 30000000000LL;
    while (!report.contains('\n')) {
        const qint64 left = (deadline - monotonicNs()) / 1000000;
        if (left <= 0)
            break;
        pollfd p { fds[0], POLLIN, 0 };
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[256];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        report.append(buffer, int(n));
    }
    ::close(fds[0]);
    if (report.contains('\n')) {
        ::usleep(1000000);
        sample.laterPeakKb = statusKb(pid, "VmHWM");
        sample.laterRssKb = statusKb(pid, "VmRSS");
    }
    endChild(pid);

    const QList<QByteArray> fields = report.trimmed().split(' ');
    if (fields.size() < 3) {
        std::fprintf(stderr, "%s sent no first-paint report\n", program.constData());
        return sample;
    }
    sample.firstPaintMs = (fields[0].toLongLong() - started) / 1e6;
    sample.peakKb = fields[1].toDouble();
    sample.rssKb = fields[2].toDouble();
    sample.steps = stepsOf(fields.mid(3), started, fields[0].toLongLong());
    return sample;
}

// Each step's times over the runs, in the order the steps first came.
struct StepTimes
{
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> times;

    void add(const Sample &sample)
    {
        for (const auto &step : sample.steps) {
            if (!times.count(step.first))
                order.push_back(step.first);
            times[step.first].push_back(step.second);
        }
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return -1;
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    QTemporaryDir top;
    const QString root = top.path() + QStringLiteral("/root");
    const QString run = top.path() + QStringLiteral("/run");
    if (!top.isValid() || !QDir().mkpath(root) || !QDir().mkpath(run) || !TempDeviceRoot::build(root)) {
        std::fprintf(stderr, "cannot make the device tree\n");
        return 1;
    }
    const QString source = TempDeviceRoot::sourceDir();
    QFile::copy(source + QStringLiteral("/sim/sample-history.txt"),
                root + QStringLiteral("/mnt/UDISK/CAMCFG/result.txt"));

    const std::vector<QByteArray> common { "QT_QPA_PLATFORM=offscreen" };
    std::vector<QByteArray> tessaviewEnv = common;
    tessaviewEnv.push_back("OCULANE_ROOT=" + root.toUtf8());
    tessaviewEnv.push_back("OCULANE_DEPLOYMENT=" + (source + QStringLiteral("/sim/deployment.ini")).toUtf8());
    const QByteArray workDir = run.toUtf8();
    const QByteArray tessaview = TESSAVIEW_PATH;
    const QByteArray reference = REFERENCE_PATH;

    // One pair first, not counted: config.ini is written, the files are in the page cache.
    runOnce(tessaview, workDir, tessaviewEnv);
    runOnce(reference, workDir, common);

    StepTimes appSteps, refSteps;
    std::vector<double> appMs, refMs, appPeak, refPeak, appRss, refRss, appLater, refLater, appLaterRss,
        refLaterRss;
    for (int i = 0; i < pairs; ++i) {
        // Alternate which starts first, so that neither always follows the other.
        Sample a, r;
        if (i % 2 == 0) {
            a = runOnce(tessaview, workDir, tessaviewEnv);
            r = runOnce(reference, workDir, common);
        } else {
            r = runOnce(reference, workDir, common);
            a = runOnce(tessaview, workDir, tessaviewEnv);
        }
        if (a.firstPaintMs < 0 || r.firstPaintMs < 0)
            return 1;
        std::printf("pair %2d: tessaview %6.1f ms %6.1f MB (%6.1f MB 1 s later), empty window %6.1f ms "
                    "%6.1f MB (%6.1f MB)\n",
                    i + 1, a.firstPaintMs, a.peakKb / 1024, a.laterPeakKb / 1024, r.firstPaintMs,
                    r.peakKb / 1024, r.laterPeakKb / 1024);
        appLater.push_back(a.laterPeakKb);
        refLater.push_back(r.laterPeakKb);
        appLaterRss.push_back(a.laterRssKb);
        refLaterRss.push_back(r.laterRssKb);
        appSteps.add(a);
        refSteps.add(r);
        appMs.push_back(a.firstPaintMs);
        refMs.push_back(r.firstPaintMs);
        appPeak.push_back(a.peakKb);
        refPeak.push_back(r.peakKb);
        appRss.push_back(a.rssKb);
        refRss.push_back(r.rssKb);
    }

    const double ms = median(appMs), msRef = median(refMs);
    const double peak = median(appPeak) / 1024, peakRef = median(refPeak) / 1024;
    std::printf("medians of %d pairs, pinned as this bench runs:\n", pairs);
    std::printf("first paint: tessaview %.1f ms, empty window %.1f ms\n", ms, msRef);
    std::printf("first paint ratio: %.2f (aim: below 1.6)\n", ms / msRef);
    // Each pair ran close together in time: on a machine whose load changes, the pairs' own ratios
    // vary less than the ratio of the medians.
    std::vector<double> pairRatios;
    for (size_t i = 0; i < appMs.size(); ++i)
        pairRatios.push_back(appMs[i] / refMs[i]);
    std::printf("first paint ratio, median of the pairs' own: %.2f\n", median(pairRatios));
    std::printf("peak memory at first paint: tessaview %.1f MB, empty window %.1f MB (resident: %.1f MB, "
                "%.1f MB)\n",
                peak, peakRef, median(appRss) / 1024, median(refRss) / 1024);
    std::printf("memory ratio: %.2f (aim: at most 1.5)\n", peak / peakRef);
    std::printf("where the time to the first frame goes (medians, ms; a step's parts indented):\n");
    std::printf("  %-58s %9s %12s\n", "step", "tessaview", "empty window");
    // Each whole step, then its parts (which ended before it), in the order they ran.
    std::vector<std::string> marks = appSteps.order;
    for (const std::string &name : refSteps.order) {
        if (!appSteps.times.count(name))
            marks.insert(std::find(marks.begin(), marks.end(), std::string(frameOutStep)), name);
    }
    std::vector<std::string> order, parts;
    for (const std::string &name : marks) {
        if (name.find('.') != std::string::npos) {
            parts.push_back(name);
            continue;
        }
        order.push_back(name);
        for (const std::string &part : parts) {
            if (part.compare(0, name.size() + 1, name + '.') == 0)
                order.push_back(part);
        }
        parts.clear();
    }
    for (const std::string &name : order) {
        const bool part = name.find('.') != std::string::npos;
        char app[32] = "-", ref[32] = "-";
        if (appSteps.times.count(name))
            std::snprintf(app, sizeof app, "%.1f", median(appSteps.times[name]));
        if (refSteps.times.count(name))
            std::snprintf(ref, sizeof ref, "%.1f", median(refSteps.times[name]));
        std::printf("  %s%-*s %9s %12s\n", part ? "  " : "", part ? 56 : 58, stepText(name), app, ref);
    }
    std::printf("  %-58s %9.1f %12.1f\n", "first frame (the medians above need not add up to it)", ms, msRef);
    const double later = median(appLater) / 1024, laterRef = median(refLater) / 1024;
    std::printf("peak memory 1 s after the first paint, start-up work done: tessaview %.1f MB, empty window "
                "%.1f MB (resident: %.1f MB, %.1f MB)\n",
                later, laterRef, median(appLaterRss) / 1024, median(refLaterRss) / 1024);
    std::printf("memory ratio 1 s later: %.2f (aim: at most 1.5)\n", later / laterRef);
    return 0;
}
