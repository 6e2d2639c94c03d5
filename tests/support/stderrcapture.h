#pragma once

#include <QMutex>
#include <QStringList>

// Collects the lines that capture and hardware code writes to standard error (platform::stderrLog)
// while it lives; they still reach standard error. lines() has the lines of each write,
// trimmed, the write's own leading and trailing line breaks left out (a write of only a line break
// is one empty line); writes() has each text as it was written at once.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    QStringList lines() const;
    QStringList writes() const;
    bool contains(const QString &fragment) const;
    int count(const QString &fragment) const;
    // Index of the first line containing fragment at or after from, or -1.
    int indexOf(const QString &fragment, int from = 0) const;
    void clear();

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
    QStringList m_writes;
};
