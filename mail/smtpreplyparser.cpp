#include "smtpreplyparser.h"

namespace {

int codeOf(const QByteArray &line)
{
    if (line.size() < 3)
        return 0;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        const char c = line.at(i);
        if (c < '0' || c > '9')
            return 0;
        code = code * 10 + (c - '0');
    }
    return code;
}

} // namespace

void SmtpReplyParser::feed(const QByteArray &bytes)
{
    if (m_overflow)
        return;
    if (m_pos > 0 && m_pos >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(bytes);
}

bool SmtpReplyParser::next(SmtpReply *reply)
{
    while (!m_overflow) {
        const int end = m_buffer.indexOf('\n', m_pos);
        if (end < 0) {
            if (m_pendingLineBytes + (m_buffer.size() - m_pos) > maxPendingBytes)
                m_overflow = true;
            return false;
        }
        int length = end - m_pos;
        if (length > 0 && m_buffer.at(end - 1) == '\r')
            --length;
        const QByteArray line = m_buffer.mid(m_pos, length);
        m_pos = end + 1;
        m_lines.append(line);
        m_pendingLineBytes += line.size();
        if (line.size() >= 4 && line.at(3) == '-') {
            if (m_lines.size() > maxLines || m_pendingLineBytes > maxPendingBytes)
                m_overflow = true;
            continue;
        }
        int code = codeOf(m_lines.first());
        for (const QByteArray &other : qAsConst(m_lines)) {
            if (codeOf(other) != code)
                code = 0;
        }
        reply->code = code;
        reply->lines = m_lines;
        m_lines.clear();
        m_pendingLineBytes = 0;
        return true;
    }
    return false;
}

void SmtpReplyParser::clear()
{
    m_buffer.clear();
    m_pos = 0;
    m_lines.clear();
    m_pendingLineBytes = 0;
    m_overflow = false;
}
