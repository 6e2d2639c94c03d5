#pragma once

#include <QByteArray>
#include <QList>

struct SmtpReply
{
    // The three digits that begin the first line, when every line begins with them; else 0, so
    // that a reply whose lines disagree matches no expected code and is never taken for success.
    int code = 0;
    // The lines without their line ends.
    QList<QByteArray> lines;
};

// Frames server text into replies: a reply is complete at the line whose fourth character is
// not a hyphen. Bytes may arrive split anywhere.
class SmtpReplyParser
{
public:
    // Longest text kept while no reply is complete; more is a broken or hostile server.
    static constexpr int maxPendingBytes = 64 * 1024;
    static constexpr int maxLines = 512;

    void feed(const QByteArray &bytes);
    // Takes the next complete reply; false when none is complete yet or after an overflow.
    bool next(SmtpReply *reply);
    bool overflowed() const { return m_overflow; }
    // Text has arrived beyond the replies taken: a complete reply or the start of one.
    bool hasPending() const { return m_pos < m_buffer.size() || !m_lines.isEmpty(); }
    void clear();

private:
    QByteArray m_buffer;
    int m_pos = 0;
    QList<QByteArray> m_lines;
    int m_pendingLineBytes = 0;
    bool m_overflow = false;
};
