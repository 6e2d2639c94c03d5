#include "shutdownsignals.h"

#include "applog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int signalPipe[2] = { -1, -1 };
}

void signalHandler(int signum)
{
    // Async-signal-safe: one byte into the pipe, nothing else.
    if (signalPipe[1] >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signum);
        const int saved = errno;
        [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
        errno = saved;
    }
}

bool installShutdownSignalHandlers()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    if (signalPipe[0] < 0) {
        if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, app);
        QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
            unsigned char byte = 0;
            while (::read(signalPipe[0], &byte, 1) == 1) {
                qCDebug(lcApp) << "[Signal] Received signal" << int(byte) << "- initiating graceful shutdown";
                if (QCoreApplication::instance())
                    QCoreApplication::quit();
            }
        });
    }

    struct sigaction action = {};
    action.sa_handler = signalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}
