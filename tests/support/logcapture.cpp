/*
 * Routes Qt log messages into the newest living capture: construction makes it active, keeps the
 * outer capture and the previous handler, and destruction restores both. The handler, on whichever
 * thread logs, appends to the active capture under its mutex and forwards warnings and worse, or
 * all lines when echoing, to the previous handler; queries search a copy taken under that lock.
 */
#include "logcapture.h"

#include <QCoreApplication>
#include <QThread>
#include <mutex>

namespace {

LogCapture *activeCapture = nullptr;

// Held while a handler uses the active capture, on whichever thread logs, so that a capture is never
// destroyed under a line another thread is adding. Recursive: the previous handler may log too.
std::recursive_mutex &handlerMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

} // namespace

LogCapture::LogCapture(bool echo)
    : m_echo(echo)
{
    std::lock_guard<std::recursive_mutex> lock(handlerMutex());
    m_outer = activeCapture;
    activeCapture = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    std::lock_guard<std::recursive_mutex> lock(handlerMutex());
    // Restoring assumes captures end in reverse order of creation; otherwise the active capture
    // and handler would return to one already gone.
    qInstallMessageHandler(m_previous);
    activeCapture = m_outer;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    std::lock_guard<std::recursive_mutex> handlerLock(handlerMutex());
    LogCapture *self = activeCapture;
    if (!self)
        return;
    {
        const std::lock_guard<std::mutex> lock(self->m_mutex);
        const QCoreApplication *app = QCoreApplication::instance();
        // guiThread is false before a QCoreApplication exists.
        self->m_lines.push_back({ type, msg,
                                  QString::fromLatin1(context.category ? context.category : "default"),
                                  app && QThread::currentThread() == app->thread() });
    }
    // Forwarding comes after m_mutex is released, so a previous handler that logs back into this
    // handler can lock it again.
    if ((self->m_echo || type >= QtWarningMsg) && self->m_previous)
        self->m_previous(type, context, msg);
}

QList<LogCapture::Line> LogCapture::lines() const
{
    QList<Line> out;
    const std::lock_guard<std::mutex> lock(m_mutex);
    out.reserve(int(m_lines.size()));
    for (const Line &l : m_lines)
        out.append(l);
    return out;
}

QStringList LogCapture::texts() const
{
    QStringList out;
    for (const Line &l : lines())
        out << l.text;
    return out;
}

bool LogCapture::contains(const QString &fragment) const
{
    return indexOf(fragment) >= 0;
}

bool LogCapture::contains(QtMsgType type, const QString &fragment) const
{
    for (const Line &l : lines())
        if (l.type == type && l.text.contains(fragment))
            return true;
    return false;
}

int LogCapture::count(const QString &fragment) const
{
    int n = 0;
    for (const Line &l : lines())
        if (l.text.contains(fragment))
            ++n;
    return n;
}

int LogCapture::indexOf(const QString &fragment, int from) const
{
    const QList<Line> all = lines();
    // A negative from counts as 0; lines logged after the copy was taken are not searched.
    for (int i = qMax(0, from); i < all.size(); ++i)
        if (all.at(i).text.contains(fragment))
            return i;
    return -1;
}

void LogCapture::clear()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}
