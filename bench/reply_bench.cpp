// The screening upload's reply reader on replies of the reply cap's size that arrive 64 bytes at a
// time, as a slow or hostile server sends them: each piece is given to the reader as the receive
// loop gives it, and the reply's framing is known after every piece. The reference is one read of
// the same reply handed over whole. Both are timed in CPU time of this thread; the figure is the
// ratio, best of the runs (aim: the cost grows with the reply, so the ratio stays near 1, far
// from the reply's size in pieces).
//
//     reply_bench [KB] [RUNS] [PIECE]      (default 1024 KB, the cap; 5 runs; 64-byte pieces)
#include "nativehttpuploader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Reader = NativeHttpUploader::ReplyReader;
using Reply = NativeHttpUploader::Reply;

const std::string line = "Pass,0.50,0.25,-0.75,-0.50,62,90,180";

struct Case
{
    const char *name;
    std::string bytes;
    bool closes; // the body ends with the connection
};

// Replies of about `size` bytes, each within the cap.
std::vector<Case> cases(size_t size)
{
    std::vector<Case> all;

    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    const std::string last = "0\r\n\r\n";
    for (size_t i = 0; chunked.size() + 6 + last.size() <= size; ++i)
        chunked += std::string("1\r\n") + line[i % line.size()] + "\r\n";
    all.push_back({ "chunked, 1-byte chunks", chunked + last, false });

    const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 36\r\nConnection: close\r\n\r\n" + line;
    std::string continues;
    while (continues.size() + interim.size() + answer.size() <= size)
        continues += interim;
    all.push_back({ "interim 100 Continue replies", continues + answer, false });

    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: ";
    std::string body(size - 100, ' ');
    std::copy(line.begin(), line.end(), body.begin());
    all.push_back({ "Content-Length body",
                    head + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body, false });
    all.push_back({ "body until the close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body, true });

    std::string header = "HTTP/1.1 200 OK\r\n";
    const std::string field = "X-Filler: ffffffffffffffffffffffffffff\r\n";
    const std::string end = "Content-Length: 36\r\n\r\n" + line;
    while (header.size() + field.size() + end.size() <= size)
        header += field;
    all.push_back({ "many header fields", header + end, false });
    return all;
}

double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The receive loop: a piece, then a look at the framing; the close, when the reply waits for it.
Reply inPieces(const Case &c, size_t piece, size_t &looks)
{
    Reader reader;
    looks = 0;
    for (size_t at = 0; at < c.bytes.size(); at += piece) {
        reader.feed(c.bytes.data() + at, std::min(piece, c.bytes.size() - at));
        ++looks;
        if (reader.reply().framing != Reply::Partial)
            return reader.reply();
    }
    if (c.closes)
        reader.close();
    return reader.reply();
}

Reply whole(const Case &c)
{
    return NativeHttpUploader::parseReply(c.bytes, c.closes);
}

} // namespace

int main(int argc, char **argv)
{
    const size_t kilobytes = argc > 1 ? size_t(std::max(1, std::atoi(argv[1]))) : 1024;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const size_t piece = argc > 3 ? size_t(std::max(1, std::atoi(argv[3]))) : 64;
    const size_t size = std::min<size_t>(kilobytes * 1024, NativeHttpUploader::MaxReplyBytes);

    std::printf("reply reader: replies of %zu bytes in pieces of %zu bytes, against one read of the whole "
                "reply (CPU time, best of %d)\n",
                size, piece, runs);
    bool ok = true;
    for (const Case &c : cases(size)) {
        double bestPieces = 1e9, bestWhole = 1e9;
        size_t looks = 0;
        for (int r = 0; r < runs; ++r) {
            double t0 = cpuSeconds();
            const Reply a = inPieces(c, piece, looks);
            const double pieces = cpuSeconds() - t0;
            t0 = cpuSeconds();
            const Reply b = whole(c);
            const double once = cpuSeconds() - t0;
            if (a.framing != Reply::Complete || b.framing != Reply::Complete || a.status != 200
                || a.body != b.body) {
                std::fprintf(stderr, "%s: not read whole (%d/%d)\n", c.name, int(a.framing), int(b.framing));
                ok = false;
                break;
            }
            bestPieces = std::min(bestPieces, pieces);
            bestWhole = std::min(bestWhole, once);
        }
        std::printf("%-30s %7zu pieces: %9.3f ms   whole: %8.3f ms   ratio %6.2f\n", c.name, looks,
                    bestPieces * 1e3, bestWhole * 1e3, bestPieces / std::max(bestWhole, 1e-9));
    }
    return ok ? 0 : 1;
}
