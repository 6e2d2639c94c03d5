#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A fresh OCULANE_ROOT tree for one test (the tree sim/make-root makes, built in this process), set
// in the environment while the object lives; the previous value is restored afterwards.
class TempDeviceRoot
{
public:
    explicit TempDeviceRoot(const QString &mac = QString());
    ~TempDeviceRoot();
    TempDeviceRoot(const TempDeviceRoot &) = delete;
    TempDeviceRoot &operator=(const TempDeviceRoot &) = delete;

    bool isValid() const { return m_valid; }
    QString root() const { return m_dir.path(); }
    // Host path of a device path such as "/sys/kernel/debug/dispdbg/param".
    QString path(const QString &devicePath) const;

    QByteArray read(const QString &devicePath) const;
    bool write(const QString &devicePath, const QByteArray &data) const;

    // Command lines recorded by a stand-in program, one entry per call.
    QStringList calls(const QString &program) const;

    static QString sourceDir();
    // Builds the tree of sim/make-root DIR [MAC] in dir (which exists); false on failure.
    static bool build(const QString &dir, const QString &mac = QString());

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
    bool m_valid = false;
};
