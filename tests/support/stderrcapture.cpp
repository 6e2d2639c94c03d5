#include "stderrcapture.h"

#include "stderrlog.h"

#include <QMutexLocker>

StderrCapture::StderrCapture()
{
    platform::setStderrLogObserver([this](const std::string &text) {
        const QString line = QString::fromStdString(text).trimmed();
        QMutexLocker lock(&m_mutex);
        m_lines << line;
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

void StderrCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}
