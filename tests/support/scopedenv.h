#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets (or unsets) one environment variable for the scope and puts back what was there before,
// also when a check fails half-way.
class ScopedEnv
{
public:
    explicit ScopedEnv(const char *name)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_value(qgetenv(name))
    {
    }
    ScopedEnv(const char *name, const QByteArray &value)
        : ScopedEnv(name)
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

    void unset() const { qunsetenv(m_name); }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_value;
};
