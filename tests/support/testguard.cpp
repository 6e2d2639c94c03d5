// Runs a test program and, when it ends, ends every process it left behind:
//
//     testguard PROGRAM [ARGUMENT...]
//
// The guard is the test's parent and a child subreaper, so everything the test starts stays below
// it, at any depth, also what detaches itself (setsid, a double fork) or outlives the process that
// started it. Once the test program has ended, normally or not (an abort, a crash, a kill), the
// guard gives what is still below it a few seconds to end by itself, then kills every process
// still there with SIGKILL, names each on standard error, and then
// ends as the test did: with its exit code, or by the same signal. A test that ended with 0 but
// left something running fails: the guard then ends with 1 and says so. What is already ending
// when the test ends (exiting, or with a signal on its way that ends it) is waited for but is no
// leftover. SIGTERM, SIGINT,
// SIGHUP and SIGQUIT are passed on to the test, and the test dies with the guard
// (PR_SET_PDEATHSIG).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

volatile sig_atomic_t testPid = 0;

void passOn(int signal)
{
    if (testPid > 0)
        ::kill(testPid, signal);
}

struct Process
{
    pid_t pid;
    std::string name;
    bool ending; // exiting, or a signal that ends it is on its way to it
};

// Whether a signal that ends it is on its way to the process: a SIGKILL, or another signal that
// ends a process by default and that it neither blocks, ignores nor handles (from
// /proc/PID/status).
bool fatalSignalPending(long pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/status", pid);
    FILE *file = std::fopen(path, "re");
    if (!file)
        return false;
    unsigned long long pending = 0, blocked = 0, ignored = 0, caught = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        unsigned long long mask = 0;
        if (std::sscanf(line, "SigPnd: %llx", &mask) == 1 || std::sscanf(line, "ShdPnd: %llx", &mask) == 1)
            pending |= mask;
        else if (std::sscanf(line, "SigBlk: %llx", &mask) == 1)
            blocked = mask;
        else if (std::sscanf(line, "SigIgn: %llx", &mask) == 1)
            ignored = mask;
        else if (std::sscanf(line, "SigCgt: %llx", &mask) == 1)
            caught = mask;
    }
    std::fclose(file);
    const auto bit = [](int signal) { return 1ULL << (signal - 1); };
    if (pending & bit(SIGKILL))
        return true;
    unsigned long long endsByDefault = ~0ULL;
    for (const int harmless : { SIGCHLD, SIGCONT, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGURG, SIGWINCH })
        endsByDefault &= ~bit(harmless);
    return (pending & endsByDefault & ~blocked & ~ignored & ~caught) != 0;
}

// The live processes whose parent is this one (zombies aside).
std::vector<Process> children()
{
    std::vector<Process> found;
    const pid_t self = ::getpid();
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return found;
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        FILE *file = std::fopen(path, "re");
        if (!file)
            continue;
        char line[1024];
        const bool read = std::fgets(line, sizeof line, file) != nullptr;
        std::fclose(file);
        // "PID (NAME) STATE PPID ...": the name may hold spaces and parentheses.
        const char *open = read ? std::strchr(line, '(') : nullptr;
        const char *close = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        long parent = 0;
        unsigned long flags = 0;
        if (!open || !close || close < open
            || std::sscanf(close + 1, " %c %ld %*d %*d %*d %*d %lu", &state, &parent, &flags) != 3)
            continue;
        // PF_EXITING: the process is on its way out (the flag is the kernel's own, 0x4).
        constexpr unsigned long exiting = 0x4;
        if (parent == self && state != 'Z' && state != 'X')
            found.push_back({ pid_t(pid), std::string(open + 1, close),
                              (flags & exiting) != 0 || fatalSignalPending(pid) });
    }
    ::closedir(proc);
    return found;
}

// Gives what is below the guard a few seconds to end by itself once the test has ended: a helper
// that ends when the test's end closes its pipe (the sanitizers' symbolizer, a peer reading the
// test's output) is not left running. Returns at once when nothing is left.
// TESTGUARD_GRACE_MS sets another time (the guard's own test shortens it where the peers are
// meant to be left).
void awaitOwnEnds()
{
    const char *setting = std::getenv("TESTGUARD_GRACE_MS");
    const long graceMs = setting ? std::strtol(setting, nullptr, 10) : 10000;
    timespec start {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int status = 0;
        while (::waitpid(-1, &status, WNOHANG) > 0) { }
        if (children().empty())
            return;
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 >= graceMs)
            return;
        ::usleep(10000);
    }
}

// Kills what is left below the guard, also what the killed ones leave to it, and reaps them all;
// how many of them were still running, neither exiting nor being killed.
int endLeftovers()
{
    std::set<pid_t> seen;
    int leftovers = 0;
    for (;;) {
        const std::vector<Process> found = children();
        for (const Process &process : found) {
            if (seen.insert(process.pid).second && !process.ending) {
                ++leftovers;
                std::fprintf(stderr,
                             "testguard: killing process %d (%s), still running when the test ended\n",
                             int(process.pid), process.name.c_str());
            }
            ::kill(process.pid, SIGKILL);
        }
        // Wait for one of them to die; with none listed, look again shortly (one may have been
        // orphaned to the guard just after the look).
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, found.empty() ? WNOHANG : 0);
        if (ended < 0 && errno == ECHILD)
            return leftovers;
        if (ended == 0)
            ::usleep(10000);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: testguard PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::fprintf(stderr, "testguard: cannot become a subreaper: %s\n", std::strerror(errno));
        return 2;
    }
    struct sigaction action
    {
    };
    action.sa_handler = passOn;
    sigemptyset(&action.sa_mask);
    for (const int signal : { SIGTERM, SIGINT, SIGHUP, SIGQUIT })
        ::sigaction(signal, &action, nullptr);

    const pid_t guard = ::getpid();
    const pid_t test = ::fork();
    if (test < 0) {
        std::fprintf(stderr, "testguard: cannot fork: %s\n", std::strerror(errno));
        return 2;
    }
    if (test == 0) {
        // The guard is single-threaded: its death, not a thread's, sends the signal.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != guard)
            ::_exit(127);
        ::execvp(argv[1], argv + 1);
        std::fprintf(stderr, "testguard: cannot run %s: %s\n", argv[1], std::strerror(errno));
        ::_exit(127);
    }
    testPid = test;

    int status = 0;
    for (;;) {
        int s = 0;
        const pid_t ended = ::waitpid(-1, &s, 0);
        if (ended == test) {
            status = s;
            break;
        }
        if (ended < 0 && errno != EINTR) {
            status = 127 << 8;
            break;
        }
        // Else an orphan the guard had adopted ended, or a signal was passed on.
    }
    testPid = 0;
    awaitOwnEnds();
    const int leftovers = endLeftovers();

    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        std::signal(signal, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(signal);
        return 128 + signal;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    if (code == 0 && leftovers > 0) {
        std::fprintf(stderr,
                     "testguard: FAIL: the test passed but left %d process%s running; a test ends "
                     "what it started\n",
                     leftovers, leftovers == 1 ? "" : "es");
        return 1;
    }
    return code;
}
