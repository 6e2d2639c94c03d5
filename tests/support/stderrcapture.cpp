/*
 * Keeps what the stderr log observer receives, both as whole writes and as trimmed lines, behind
 * one mutex shared with the readers.
 */
#include "stderrcapture.h"

#include "stderrlog.h"

#include <QMutexLocker>

StderrCapture::StderrCapture()
{
    platform::setStderrLogObserver([this](const std::string &text) {
        const QString written = QString::fromStdString(text);
        QMutexLocker lock(&m_mutex);
        // The write "a\nb\n" gives the lines a and b, and blank lines inside a write stay as empty
        // entries.
        m_writes << written;
        // A write of one line (or of nothing but a line break) is one entry, as it reads.
        for (const QString &line : written.trimmed().split(QLatin1Char('\n')))
            m_lines << line.trimmed();
    });
}

StderrCapture::~StderrCapture()
{
    platform::setStderrLogObserver(nullptr);
}

QStringList StderrCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

bool StderrCapture::contains(const QString &fragment) const
{
    return indexOf(fragment) >= 0;
}

int StderrCapture::count(const QString &fragment) const
{
    int n = 0;
    // Searches a copy taken through lines(), so the lock is not held during the search.
    for (const QString &l : lines())
        if (l.contains(fragment))
            ++n;
    return n;
}

int StderrCapture::indexOf(const QString &fragment, int from) const
{
    const QStringList all = lines();
    for (int i = qMax(0, from); i < all.size(); ++i)
        if (all.at(i).contains(fragment))
            return i;
    return -1;
}

QStringList StderrCapture::writes() const
{
    QMutexLocker lock(&m_mutex);
    return m_writes;
}

void StderrCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
    m_writes.clear();
}
