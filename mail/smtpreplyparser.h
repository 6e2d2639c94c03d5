#pragma once

#include <QByteArray>
#include <QList>

struct SmtpReply
{
    // The three digits of the last line, or 0 when they are not three digits.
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
    void clear();

private:
    QByteArray m_buffer;
    int m_pos = 0;
    QList<QByteArray> m_lines;
    int m_pendingLineBytes = 0;
    bool m_overflow = false;
};
