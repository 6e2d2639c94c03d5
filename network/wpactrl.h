#pragma once

// A client of wpa_supplicant's control interface: one Unix datagram socket bound to a local file
// and connected to the supplicant's control socket. Text commands go out as one datagram each and
// the reply comes back as one datagram; a connection registered with "ATTACH" also receives the
// supplicant's event messages, which begin with "<" and a priority digit.
//
// None of the functions is thread-safe for one connection: the caller serialises.

#include <cstddef>
#include <sys/un.h>

struct wpa_ctrl
{
    int s;
    struct sockaddr_un local;
    struct sockaddr_un dest;
};

// Opens a connection to the control socket at ctrl_path; null on failure. The local end is bound
// to "/tmp/wpa_ctrl_<pid>-<n>", removed again by wpa_ctrl_close.
struct wpa_ctrl *wpa_ctrl_open(const char *ctrl_path);
void wpa_ctrl_close(struct wpa_ctrl *ctrl);

// Sends cmd and waits (10 s, re-armed after every event message) for the reply. *reply_len holds
// the buffer's capacity on entry and the reply's length on return. Event messages that arrive
// first go to msg_cb when given. The reply is not terminated.
// 0 on success, -1 on a failure, -2 when no reply came in time. After -1 errno tells why: the
// send's error (ECONNREFUSED or ENOTCONN when the supplicant's socket has gone, so the command
// never reached it), the receive's error, or EBADMSG for an empty datagram.
int wpa_ctrl_request(struct wpa_ctrl *ctrl, const char *cmd, size_t cmd_len, char *reply, size_t *reply_len,
                     void (*msg_cb)(char *msg, size_t len));
// The same with a wait of timeoutMs for each datagram instead of the 10 s (a negative timeoutMs
// waits as wpa_ctrl_request does), and every wait (for the reply, and for room to send) ends as
// soon as wake_fd (when not -1) is readable: -3 then (the command may have been sent; its reply
// must not be read as another's).
int wpa_ctrl_request_waking(struct wpa_ctrl *ctrl, const char *cmd, size_t cmd_len, char *reply,
                            size_t *reply_len, void (*msg_cb)(char *msg, size_t len), int timeoutMs,
                            int wake_fd);

// Register (ATTACH) and unregister (DETACH) for event messages: 0 when the supplicant answered
// "OK", else negative as wpa_ctrl_request (-1 for any other answer).
int wpa_ctrl_attach(struct wpa_ctrl *ctrl);
// The same, ended as wpa_ctrl_request_waking (-3) once wake_fd is readable.
int wpa_ctrl_attach_waking(struct wpa_ctrl *ctrl, int wake_fd);
int wpa_ctrl_detach(struct wpa_ctrl *ctrl);

// One waiting message into reply (not terminated); 0, or the negative recv() result.
int wpa_ctrl_recv(struct wpa_ctrl *ctrl, char *reply, size_t *reply_len);
// 1 when a message is waiting, else 0.
int wpa_ctrl_pending(struct wpa_ctrl *ctrl);
int wpa_ctrl_get_fd(struct wpa_ctrl *ctrl);

// Writes all length bytes to fd; their count, or the first negative write() result.
long writeAll(int fd, const char *data, size_t length);

namespace wpactrl_testing {
// How long wpa_ctrl_request waits for each datagram; 10 s unless a test shortens it.
void setReplyTimeoutMs(int ms);
} // namespace wpactrl_testing
