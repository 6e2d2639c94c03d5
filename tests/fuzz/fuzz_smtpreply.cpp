// Feeds arbitrary server text to the SMTP reply framing, whole and cut into pieces at places
// the input chooses: both must give the same replies, each ending at a line whose fourth
// character is not a hyphen, with the code of its first line only when every line carries it,
// and nothing may grow without bound.
#include "smtpreplyparser.h"

#include <cstddef>
#include <cstdint>

namespace {

int digitsOf(const QByteArray &line)
{
    if (line.size() < 3)
        return 0;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        if (line.at(i) < '0' || line.at(i) > '9')
            return 0;
        code = code * 10 + (line.at(i) - '0');
    }
    return code;
}

struct Outcome
{
    QList<SmtpReply> replies;
    bool overflow = false;
};

Outcome frame(const QByteArray &text, const QList<int> &cuts)
{
    SmtpReplyParser parser;
    Outcome outcome;
    int from = 0;
    auto drain = [&] {
        SmtpReply reply;
        while (parser.next(&reply))
            outcome.replies.append(reply);
    };
    for (int cut : cuts) {
        parser.feed(text.mid(from, cut - from));
        drain();
        from = cut;
    }
    parser.feed(text.mid(from));
    drain();
    outcome.overflow = parser.overflowed();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the piece length.
    const int step = 1 + data[0] % 64;
    const QByteArray text(reinterpret_cast<const char *>(data + 1), int(size - 1));
    QList<int> cuts;
    for (int at = step; at < text.size(); at += step)
        cuts.append(at);

    const Outcome whole = frame(text, {});
    const Outcome pieces = frame(text, cuts);
    if (!whole.overflow && !pieces.overflow) {
        if (whole.replies.size() != pieces.replies.size())
            __builtin_trap();
        for (int i = 0; i < whole.replies.size(); ++i) {
            if (whole.replies.at(i).code != pieces.replies.at(i).code
                || whole.replies.at(i).lines != pieces.replies.at(i).lines)
                __builtin_trap();
        }
    }
    for (const SmtpReply &reply : whole.replies) {
        if (reply.lines.isEmpty() || reply.code < 0 || reply.code > 999
            || reply.lines.size() > SmtpReplyParser::maxLines + 1)
            __builtin_trap();
        const QByteArray &last = reply.lines.last();
        if (last.size() >= 4 && last.at(3) == '-')
            __builtin_trap();
        for (int i = 0; i + 1 < reply.lines.size(); ++i) {
            if (reply.lines.at(i).size() < 4 || reply.lines.at(i).at(3) != '-')
                __builtin_trap();
        }
        bool agree = true;
        for (const QByteArray &line : reply.lines)
            agree = agree && digitsOf(line) == digitsOf(reply.lines.first());
        if (reply.code != (agree ? digitsOf(reply.lines.first()) : 0))
            __builtin_trap();
    }
    return 0;
}
