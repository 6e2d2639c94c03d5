/*
 * Implements the wpa_ctrl client calls over a Unix datagram socket. wpa_ctrl_open binds a
 * per-connection local path under /tmp and connects it to the supplicant's socket path;
 * wpa_ctrl_close unlinks that path again. Requests send one datagram and wait with poll for the
 * reply, skipping event messages. An optional wake descriptor lets another thread end any wait
 * early. Results are 0 on success, -1 on error, -2 on time-out and -3 when woken.
 */
#include "wpactrl.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Gives each connection in this process its own local socket path.
std::atomic<unsigned> connectionCounter { 0 };
// This is the reply wait used when a caller passes a negative time-out.
// wpactrl_testing::setReplyTimeoutMs changes it for every later request.
std::atomic<int> replyTimeoutMs { 10000 };

// One byte of sun_path is kept for the terminating zero.
constexpr size_t maxPathLength = sizeof(sockaddr_un::sun_path) - 1; // 107 on Linux
constexpr int sendRetries = 50;

bool copyPath(sockaddr_un &address, const char *path)
{
    const size_t length = std::strlen(path);
    // A path that is too long fails rather than being cut short.
    if (length > maxPathLength)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path, length + 1);
    return true;
}

void setNonBlocking(int fd)
{
    // A failure here is only logged. The socket then stays blocking and wpa_ctrl_open still
    // succeeds.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
        std::fprintf(stderr, "wpa_ctrl: failed to get socket flags: %s\n", std::strerror(errno));
        return;
    }
    if (fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        std::fprintf(stderr, "wpa_ctrl: failed to set non-blocking mode: %s\n", std::strerror(errno));
}

// Waits until fd is readable: 1, 0 on a time-out, -3 once wakeFd (when not -1) is readable, or
// -1 on an error.
int waitReadable(int fd, int timeoutMs, int wakeFd = -1)
{
    for (;;) {
        // With wakeFd at -1 only the first entry is passed to poll.
        pollfd p[2] = { { fd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
        const int r = poll(p, wakeFd >= 0 ? 2 : 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        // The wake is checked before data, so a wake wins even when a reply is already waiting.
        if (r > 0 && wakeFd >= 0 && (p[1].revents & POLLIN))
            return -3;
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
}

int requestExact(wpa_ctrl *ctrl, const char *cmd, int wakeFd = -1)
{
    // Only the exact three bytes "OK\n" count as success. A longer reply is cut to 10 bytes by
    // recv and fails the comparison.
    char reply[10];
    size_t length = sizeof(reply);
    const int r = wpa_ctrl_request_waking(ctrl, cmd, std::strlen(cmd), reply, &length, nullptr, -1, wakeFd);
    if (r < 0)
        return r;
    return length == 3 && std::memcmp(reply, "OK\n", 3) == 0 ? 0 : -1;
}

} // namespace

wpa_ctrl *wpa_ctrl_open(const char *ctrl_path)
{
    if (!ctrl_path)
        return nullptr;
    // calloc zeroes the whole structure before its fields are set.
    auto *ctrl = static_cast<wpa_ctrl *>(std::calloc(1, sizeof(wpa_ctrl)));
    if (!ctrl)
        return nullptr;
    ctrl->s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (ctrl->s < 0) {
        std::free(ctrl);
        return nullptr;
    }

    const unsigned counter = ++connectionCounter;
    char local[sizeof(sockaddr_un::sun_path) + 32];
    // For example, process 1234 on its third connection binds "/tmp/wpa_ctrl_1234-3".
    std::snprintf(local, sizeof(local), "/tmp/wpa_ctrl_%d-%u", static_cast<int>(getpid()), counter);
    if (!copyPath(ctrl->local, local)) {
        close(ctrl->s);
        std::free(ctrl);
        return nullptr;
    }

    const auto bindLocal
        = [ctrl] { return bind(ctrl->s, reinterpret_cast<sockaddr *>(&ctrl->local), sizeof(ctrl->local)); };
    if (bindLocal() < 0) {
        // A file left behind by an earlier process with the same id: take its place once.
        const bool stale = errno == EADDRINUSE;
        if (stale)
            unlink(ctrl->local.sun_path);
        if (!stale || bindLocal() < 0) {
            close(ctrl->s);
            std::free(ctrl);
            return nullptr;
        }
    }

    if (!copyPath(ctrl->dest, ctrl_path)
        || connect(ctrl->s, reinterpret_cast<sockaddr *>(&ctrl->dest), sizeof(ctrl->dest)) < 0) {
        close(ctrl->s);
        // Once bind has succeeded its socket file exists, so a failed connect removes it too.
        unlink(ctrl->local.sun_path);
        std::free(ctrl);
        return nullptr;
    }

    // Non-blocking mode makes send report EAGAIN when the supplicant's queue is full, instead of
    // blocking, and keeps recv from blocking after poll.
    setNonBlocking(ctrl->s);
    return ctrl;
}

void wpa_ctrl_close(wpa_ctrl *ctrl)
{
    if (!ctrl)
        return;
    unlink(ctrl->local.sun_path);
    if (ctrl->s >= 0)
        close(ctrl->s);
    std::free(ctrl);
}

int wpa_ctrl_request(wpa_ctrl *ctrl, const char *cmd, size_t cmd_len, char *reply, size_t *reply_len,
                     void (*msg_cb)(char *msg, size_t len))
{
    return wpa_ctrl_request_waking(ctrl, cmd, cmd_len, reply, reply_len, msg_cb, -1, -1);
}

int wpa_ctrl_request_waking(wpa_ctrl *ctrl, const char *cmd, size_t cmd_len, char *reply, size_t *reply_len,
                            void (*msg_cb)(char *msg, size_t len), int timeoutMs, int wake_fd)
{
    // A negative time-out means the shared default from replyTimeoutMs.
    if (timeoutMs < 0)
        timeoutMs = replyTimeoutMs.load();
    int retries = 0;
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, so a send error is returned as -1
    // instead.
    while (send(ctrl->s, cmd, cmd_len, MSG_NOSIGNAL) < 0) {
        // Up to 50 retries 100 ms apart, about 5 s in all, are made before -1 is returned.
        if ((errno == EAGAIN || errno == EBUSY || errno == EWOULDBLOCK) && retries < sendRetries) {
            ++retries;
            // The supplicant's queue is full: a pause before the next try, which a wake ends.
            if (wake_fd >= 0) {
                pollfd p { wake_fd, POLLIN, 0 };
                if (poll(&p, 1, 100) > 0)
                    return -3;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            continue;
        }
        return -1;
    }

    for (;;) {
        // Each pass waits the full time-out again, so events arriving before the reply lengthen
        // the total wait.
        const int ready = waitReadable(ctrl->s, timeoutMs, wake_fd);
        if (ready < 0)
            return ready;
        if (ready == 0)
            return -2;
        const ssize_t received = recv(ctrl->s, reply, *reply_len, 0);
        if (received < 0)
            return -1;
        // An empty datagram counts as an error, with errno set to EBADMSG.
        if (received == 0) {
            errno = EBADMSG;
            return -1;
        }
        // A reply is stored in reply without a terminating zero, and *reply_len is set to its
        // length.
        const size_t length = static_cast<size_t>(received);
        if (reply[0] == '<') {
            // An event message that came before the reply.
            if (msg_cb) {
                // When the message fills the buffer, its last byte is overwritten by the
                // terminator.
                if (length == *reply_len)
                    reply[length - 1] = '\0';
                else
                    reply[length] = '\0';
                msg_cb(reply, length);
            }
            continue;
        }
        *reply_len = length;
        return 0;
    }
}

int wpa_ctrl_attach(wpa_ctrl *ctrl)
{
    return requestExact(ctrl, "ATTACH");
}

int wpa_ctrl_attach_waking(wpa_ctrl *ctrl, int wake_fd)
{
    return requestExact(ctrl, "ATTACH", wake_fd);
}

int wpa_ctrl_detach(wpa_ctrl *ctrl)
{
    return requestExact(ctrl, "DETACH");
}

int wpa_ctrl_recv(wpa_ctrl *ctrl, char *reply, size_t *reply_len)
{
    // Nothing waits here. On the non-blocking socket an empty queue gives -1 with EAGAIN.
    const ssize_t received = recv(ctrl->s, reply, *reply_len, 0);
    if (received < 0)
        return -1;
    *reply_len = static_cast<size_t>(received);
    return 0;
}

int wpa_ctrl_pending(wpa_ctrl *ctrl)
{
    // A zero time-out makes this a check without waiting. Both an error and no data give 0.
    return waitReadable(ctrl->s, 0) > 0 ? 1 : 0;
}

int wpa_ctrl_get_fd(wpa_ctrl *ctrl)
{
    return ctrl->s;
}

// Loops over partial writes and retries after EINTR. It returns the full length written, or the
// negative result of the failing write.
long writeAll(int fd, const char *data, size_t length)
{
    size_t written = 0;
    while (written < length) {
        const ssize_t n = write(fd, data + written, length - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return n;
        }
        written += static_cast<size_t>(n);
    }
    return static_cast<long>(written);
}

namespace wpactrl_testing {
void setReplyTimeoutMs(int ms)
{
    // This is an atomic store, seen by requests on any thread that start afterwards.
    replyTimeoutMs = ms;
}
} // namespace wpactrl_testing
