// Feeds arbitrary bytes to the screening upload's reply reader as a server would send them, cut
// into pieces whose sizes the input chooses, perhaps closing after the last one, under a reply cap
// the input may choose too. Nothing may crash, and:
// - after every piece the reader reads the reply exactly as a parse of all the bytes so far, made
//   again from the first byte (the reference below: the reader's framing rules as a whole-reply
//   parse), reads it: framing, status and body; the same after the close;
// - once the framing has decided, later bytes and a close change nothing;
// - more bytes than the cap are refused and never read; a body is never longer than what came;
// - a whole reply handed over at once (parseReply) reads as the reference reads it.
//
// Input: one byte of flags (bit 0: the peer closes after the last byte; bit 1: a cap follows in the
// next two bytes, little-endian; bits 2 to 5: how many piece sizes follow, each one byte, size
// byte + 1, used in turn), then the reply's bytes.
#include "nativehttpuploader.h"

#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Reply = NativeHttpUploader::Reply;
using Framing = Reply::Framing;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool same(const Reply &a, const Reply &b)
{
    return a.framing == b.framing && a.status == b.status && a.body == b.body;
}

std::string_view trimmed(std::string_view text)
{
    const char *blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return std::string_view();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The reference: every byte so far parsed again from the first one.
Framing referenceChunked(const std::string &bytes, size_t pos, bool closed, std::string &body)
{
    for (;;) {
        const size_t lineEnd = bytes.find("\r\n", pos);
        if (lineEnd == std::string::npos)
            return Framing::Partial;
        std::uint64_t size = 0;
        size_t i = pos;
        for (; i < lineEnd && std::isxdigit(static_cast<unsigned char>(bytes[i])); ++i) {
            if (i - pos >= 15)
                return Framing::Invalid; // larger than any reply we take
            const char c = char(std::tolower(static_cast<unsigned char>(bytes[i])));
            size = size * 16 + std::uint64_t(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        if (i == pos)
            return Framing::Invalid;
        while (i < lineEnd && (bytes[i] == ' ' || bytes[i] == '\t'))
            ++i;
        if (i < lineEnd && bytes[i] != ';')
            return Framing::Invalid;
        if (bytes.find_first_of("\r\n", i) < lineEnd)
            return Framing::Invalid; // a bare CR or LF in the extension
        pos = lineEnd + 2;
        if (size == 0) {
            for (;;) {
                const size_t end = bytes.find("\r\n", pos);
                if (end == std::string::npos)
                    return closed ? Framing::Complete : Framing::Partial;
                if (end == pos)
                    return Framing::Complete;
                pos = end + 2;
            }
        }
        if (bytes.size() - pos < size + 2)
            return Framing::Partial;
        if (bytes.compare(size_t(pos + size), 2, "\r\n") != 0)
            return Framing::Invalid;
        body.append(bytes, pos, size_t(size));
        pos += size_t(size) + 2;
    }
}

Reply referenceParse(const std::string &bytes, bool closed)
{
    Reply reply;
    const std::string_view http("HTTP/");
    size_t start = 0;
    for (;;) {
        const std::string_view rest = std::string_view(bytes).substr(start);
        if (rest.substr(0, http.size()) != http) {
            // Not (yet) a status line. What is no HTTP at all is taken whole once the peer has closed.
            if (!closed || rest.empty())
                return reply;
            const size_t split = rest.find("\r\n\r\n");
            reply.body = std::string(split == std::string_view::npos ? rest : rest.substr(split + 4));
            reply.framing = Reply::Complete;
            return reply;
        }
        const size_t headerEnd = rest.find("\r\n\r\n");
        if (headerEnd == std::string_view::npos) {
            if (!closed)
                return reply;
            // A header that ended before its blank line, with nothing but header fields after the
            // status line (the last one perhaps cut inside its value), is a reply cut short. Only a
            // line that is no header field, a body sent without the blank line, makes the header
            // its own body.
            const auto isField = [](std::string_view text) {
                const size_t colon = text.find(':');
                if (colon == 0 || colon == std::string_view::npos)
                    return false;
                for (const char c : text.substr(0, colon))
                    if (!std::isalnum(static_cast<unsigned char>(c))
                        && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos)
                        return false;
                return true;
            };
            bool cutShort = true;
            size_t line = rest.find("\r\n");
            while (cutShort && line != std::string_view::npos) {
                const size_t lineEnd = rest.find("\r\n", line + 2);
                const std::string_view field = lineEnd == std::string_view::npos
                    ? rest.substr(line + 2)
                    : rest.substr(line + 2, lineEnd - line - 2);
                cutShort = field.empty() || isField(field);
                line = lineEnd;
            }
            if (cutShort)
                return reply;
            reply.status = NativeHttpUploader::parseStatusCode(std::string(rest));
            reply.body = std::string(rest);
            reply.framing = Reply::Complete;
            return reply;
        }
        const std::string_view head = rest.substr(0, headerEnd + 2); // each line with its CR LF
        const int status = NativeHttpUploader::parseStatusCode(std::string(head));
        const size_t bodyStart = start + headerEnd + 4;
        if (status >= 100 && status < 200) {
            start = bodyStart; // an interim reply: the final one follows
            continue;
        }
        reply.status = status;

        bool hasLength = false;
        std::uint64_t length = 0;
        std::string codings;
        for (size_t line = head.find("\r\n") + 2; line < head.size();) {
            const size_t lineEnd = head.find("\r\n", line);
            const std::string_view field = head.substr(line, lineEnd - line);
            line = lineEnd + 2;
            const size_t colon = field.find(':');
            if (colon == std::string_view::npos)
                continue;
            const std::string name = lowered(trimmed(field.substr(0, colon)));
            const std::string_view value = trimmed(field.substr(colon + 1));
            if (name == "content-length") {
                if (value.empty() || value.size() > 18
                    || value.find_first_not_of("0123456789") != std::string_view::npos)
                    return { Reply::Invalid, status, std::string() };
                const std::uint64_t v = std::stoull(std::string(value));
                if (hasLength && v != length)
                    return { Reply::Invalid, status, std::string() };
                hasLength = true;
                length = v;
            } else if (name == "transfer-encoding") {
                codings += (codings.empty() ? "" : ",") + lowered(value);
            }
        }
        if (status == 204 || status == 304) {
            reply.framing = Reply::Complete; // no body, whatever the header says
            return reply;
        }
        if (!codings.empty()) {
            // Only chunked is understood: any other coding would be left in the body.
            std::string only;
            for (size_t i = 0; i <= codings.size();) {
                const size_t comma = std::min(codings.find(',', i), codings.size());
                const std::string_view coding = trimmed(std::string_view(codings).substr(i, comma - i));
                if (!coding.empty()) {
                    if (!only.empty())
                        return { Reply::Invalid, status, std::string() };
                    only = std::string(coding);
                }
                i = comma + 1;
            }
            if (only != "chunked")
                return { Reply::Invalid, status, std::string() };
            reply.framing = referenceChunked(bytes, bodyStart, closed, reply.body);
            if (reply.framing != Reply::Complete)
                reply.body.clear();
            return reply;
        }
        if (hasLength) {
            if (bytes.size() - bodyStart < length)
                return reply;
            reply.body = bytes.substr(bodyStart, size_t(length));
            reply.framing = Reply::Complete;
            return reply;
        }
        if (!closed)
            return reply;
        reply.body = bytes.substr(bodyStart); // the body ends with the connection
        reply.framing = Reply::Complete;
        return reply;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    size_t at = 1;
    const bool closes = flags & 1;
    size_t cap = size_t(NativeHttpUploader::MaxReplyBytes);
    if ((flags & 2) && size >= at + 2) {
        cap = size_t(data[at]) | size_t(data[at + 1]) << 8;
        at += 2;
    }
    std::vector<size_t> pieces;
    for (int n = (flags >> 2) & 15; n > 0 && at < size; --n)
        pieces.push_back(size_t(data[at++]) + 1);
    const std::string bytes(reinterpret_cast<const char *>(data) + at, size - at);

    NativeHttpUploader::ReplyReader reader(cap);
    size_t fed = 0;
    bool decided = false;
    for (size_t piece = 0; fed < bytes.size(); ++piece) {
        const size_t n
            = pieces.empty() ? bytes.size() : std::min(pieces[piece % pieces.size()], bytes.size() - fed);
        reader.feed(bytes.data() + fed, n);
        fed += n;
        check(reader.received() == fed);
        check(reader.tooLong() == (fed > cap));
        if (reader.tooLong()) {
            check(reader.reply().framing == Reply::Partial && reader.reply().body.empty());
            break;
        }
        const Reply expected = referenceParse(bytes.substr(0, fed), false);
        check(same(reader.reply(), expected));
        if (expected.framing != Reply::Partial) {
            decided = true;
            break;
        }
    }
    if (!decided && !reader.tooLong() && closes) {
        reader.close();
        check(same(reader.reply(), referenceParse(bytes.substr(0, fed), true)));
    }
    const Reply read = reader.reply();
    check(read.body.size() <= std::min(fed, cap));
    check(read.framing == Reply::Complete || read.body.empty());
    if (read.framing != Reply::Partial || (closes && !reader.tooLong())) {
        reader.feed("\r\n\r\n", 4);
        reader.close();
        check(same(reader.reply(), read));
        check(reader.received() == fed);
    }

    check(same(NativeHttpUploader::parseReply(bytes, closes), referenceParse(bytes, closes)));
    return 0;
}
