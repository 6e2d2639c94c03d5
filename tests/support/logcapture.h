#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>
#include <vector>

// Captures the Qt log lines written while it lives (all threads), and still passes them on to
// the previous handler so that a failing test shows them.
class LogCapture
{
public:
    struct Line
    {
        QtMsgType type;
        QString text;
        // The logging category ("default" for plain qDebug()) and whether the GUI thread wrote it.
        QString category;
        bool guiThread = false;
    };

    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QList<Line> lines() const;
    QStringList texts() const;
    // Whether any line contains fragment (case-sensitive).
    bool contains(const QString &fragment) const;
    bool contains(QtMsgType type, const QString &fragment) const;
    int count(const QString &fragment) const;
    // Index of the first line containing fragment at or after from, or -1.
    int indexOf(const QString &fragment, int from = 0) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg);

    // The standard library's lock and vector, whose hand-over between the logging threads and the
    // test's ThreadSanitizer follows (a QList copied out would share its array across them).
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
    bool m_echo;
    QtMessageHandler m_previous;
    LogCapture *m_outer;
};
