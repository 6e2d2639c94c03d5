/*
 * Starts the update-server script with python3 on a site directory inside a temporary directory,
 * optionally with a self-signed certificate made by openssl, and builds the base URL from the port
 * it prints. The constructor sets m_valid only once every step has worked. The other methods
 * write, remove or pack files under the region directory, or set control files in the site root
 * (.hold, .rate, .content-length) while the server runs. Packages are packed by the system tar
 * from a staging directory, and their MD5 is taken from the packed file as read back.
 */
#include "updateserver.h"

#include "processend.h"
#include "tempdeviceroot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Python and its TLS modules can take many seconds to start on a busy machine.
constexpr int startMs = 60000;

// True only when the program ends normally with exit code 0 within 30 s; a timeout also counts as
// failure, and its standard error is logged.
bool run(const QString &program, const QStringList &args, const QString &workDir = QString())
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("UpdateServer: %s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

bool writeTo(const QString &path, const QByteArray &data)
{
    // Parent directories are made first, so names such as "sub/file" work; a short write returns
    // false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

} // namespace

UpdateServer::UpdateServer(bool tls)
{
    // Any early return leaves m_valid false and baseUrl empty.
    if (!m_dir.isValid() || !QDir().mkpath(regionDir()))
        return;
    QStringList args { TempDeviceRoot::sourceDir() + QStringLiteral("/sim/update-server") };
    if (tls) {
        const QString key = m_dir.path() + QStringLiteral("/key.pem");
        if (!run(QStringLiteral("openssl"),
                 { "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-keyout", key, "-out", certificatePath(), "-days", "2", "-subj", "/CN=127.0.0.1",
                   "-addext", "subjectAltName=IP:127.0.0.1" }))
            return;
        args << QStringLiteral("--tls") << certificatePath() << key;
    }
    args << m_dir.path() + QStringLiteral("/site");
    // Standard error passes through to the test's, so standard output carries only what is read
    // below.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_server.waitForStarted(startMs))
        return;

    QElapsedTimer timer;
    timer.start();
    // Polls in 100 ms steps until a whole line is ready or startMs has passed.
    while (!m_server.canReadLine() && timer.elapsed() < startMs)
        m_server.waitForReadyRead(100);
    const QByteArray line = m_server.readLine().trimmed();
    if (!line.startsWith("port ")) {
        qWarning("UpdateServer: no port from sim/update-server");
        return;
    }
    m_baseUrl
        = QStringLiteral("%1://127.0.0.1:%2/")
              .arg(tls ? QStringLiteral("https") : QStringLiteral("http"), QString::fromLatin1(line.mid(5)));
    m_valid = true;
}

UpdateServer::~UpdateServer()
{
    endProcess(m_server, 0);
}

QString UpdateServer::regionDir() const
{
    return m_dir.path() + QStringLiteral("/site/rk52/us");
}

bool UpdateServer::writeVersionFile(const QByteArray &text) const
{
    return writeFile(QStringLiteral("versionMulti.txt"), text);
}

bool UpdateServer::writeFile(const QString &name, const QByteArray &data) const
{
    return writeTo(regionDir() + QLatin1Char('/') + name, data);
}

bool UpdateServer::removeFile(const QString &name) const
{
    return QFile::remove(regionDir() + QLatin1Char('/') + name);
}

QString UpdateServer::addPackage(const QString &name, const Package &package) const
{
    // The staging directory is deleted when this returns, after tar has read it.
    QTemporaryDir staging;
    if (!staging.isValid())
        return QString();
    for (auto it = package.files.cbegin(); it != package.files.cend(); ++it) {
        if (!writeTo(staging.path() + QLatin1Char('/') + it.key(), it.value()))
            return QString();
    }
    for (auto it = package.symlinks.cbegin(); it != package.symlinks.cend(); ++it) {
        const QString link = staging.path() + QLatin1Char('/') + it.key();
        QDir().mkpath(QFileInfo(link).absolutePath());
        // The target is stored as given, so it may be relative or point at nothing.
        if (!QFile::link(it.value(), link))
            return QString();
    }
    const QString path = regionDir() + QLatin1Char('/') + name;
    QStringList args = package.tarOptions;
    args << QStringLiteral("-cf") << path << QStringLiteral("-C") << staging.path();
    // With no members given, "." packs the whole staging directory.
    args << (package.members.isEmpty() ? QStringList { QStringLiteral(".") } : package.members);
    if (!run(QStringLiteral("tar"), args))
        return QString();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // Lower-case hex of the archive's bytes, 32 characters.
    return md5(f.readAll());
}

QString UpdateServer::addPackage(const QString &name, const QMap<QString, QByteArray> &files) const
{
    Package package;
    package.files = files;
    return addPackage(name, package);
}

bool UpdateServer::hold(bool on) const
{
    const QString flag = m_dir.path() + QStringLiteral("/site/.hold");
    // Turning the hold off succeeds when the flag is already absent; turning it on writes an empty
    // file.
    return on ? writeTo(flag, QByteArray()) : (QFile::remove(flag) || !QFile::exists(flag));
}

QString UpdateServer::md5(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

bool UpdateServer::setPackageRate(int bytesPerSecond) const
{
    const QString file = m_dir.path() + QStringLiteral("/site/.rate");
    // Zero or a negative rate removes the file, and an already absent file counts as success.
    if (bytesPerSecond <= 0)
        return QFile::remove(file) || !QFile::exists(file);
    return writeTo(file, QByteArray::number(bytesPerSecond));
}

bool UpdateServer::setPackageLength(qint64 length) const
{
    const QString file = m_dir.path() + QStringLiteral("/site/.content-length");
    // -1 removes the file, noLength (-2) writes "none", and any other value is written as a
    // number, e.g. 1000 as "1000".
    if (length == -1)
        return QFile::remove(file) || !QFile::exists(file);
    return writeTo(file, length == noLength ? QByteArray("none") : QByteArray::number(length));
}

qint64 UpdateServer::fileSize(const QString &name) const
{
    const QFileInfo info(regionDir() + QLatin1Char('/') + name);
    return info.exists() ? info.size() : -1;
}
