/*
 * Runs the cloud-printer simulator from the source tree as a child process on a port the system
 * picks, and points the code under test at it through a deployment INI whose path goes into
 * OCULANE_DEPLOYMENT. The constructor writes the canned replies to a temporary directory, starts
 * the simulator and takes the port from its first output line; any failure returns before the port
 * is assigned. requests() and printed() read back what the simulator logged and wrote in that
 * directory. The destructor stops the process and puts the variable back as it was.
 */
#include "cloudprinterpeer.h"

#include "processend.h"
#include "tempdeviceroot.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>

CloudPrinterPeer::CloudPrinterPeer(const QString &apiKey, const QString &memberCode,
                                   const QJsonArray &replies)
    : m_previous(qgetenv("OCULANE_DEPLOYMENT"))
    , m_hadPrevious(qEnvironmentVariableIsSet("OCULANE_DEPLOYMENT"))
{
    if (!m_dir.isValid())
        return;
    const QString repliesFile = m_dir.filePath(QStringLiteral("replies.json"));
    QFile f(repliesFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(replies).toJson()) < 0)
        return;
    f.close();

    // Debian's own interpreter, whatever python3 comes first on the PATH.
    m_process.setProgram(QStringLiteral("/usr/bin/python3"));
    // Port 0 lets the system choose the simulator's port, which the simulator reports on its first
    // line of standard output.
    m_process.setArguments({ TempDeviceRoot::sourceDir() + QStringLiteral("/sim/cloud-printer"),
                             QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--key"), apiKey,
                             QStringLiteral("--member-code"), memberCode, QStringLiteral("--replies"),
                             repliesFile, QStringLiteral("--log"),
                             m_dir.filePath(QStringLiteral("requests.log")), QStringLiteral("--out"),
                             m_dir.filePath(QStringLiteral("out")) });
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return;
    QByteArray line;
    while (!line.contains('\n') && m_process.waitForReadyRead(20000))
        line += m_process.readAllStandardOutput();
    if (!line.startsWith("port "))
        return;
    // For "port 40123\n", mid(5) leaves "40123\n" and trimming gives 40123; text that is not a
    // number yields 0.
    m_port = static_cast<quint16>(line.mid(5).trimmed().toUInt());
    if (!writeDeployment(url(), apiKey, memberCode))
        m_port = 0;
}

CloudPrinterPeer::~CloudPrinterPeer()
{
    endProcess(m_process, 5000);
    if (m_hadPrevious)
        qputenv("OCULANE_DEPLOYMENT", m_previous);
    else
        qunsetenv("OCULANE_DEPLOYMENT");
}

QString CloudPrinterPeer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/apisc/sendMsg").arg(m_port);
}

bool CloudPrinterPeer::writeDeployment(const QString &url, const QString &apiKey, const QString &memberCode)
{
    const QString path = m_dir.filePath(QStringLiteral("deployment.ini"));
    // Removing the old file keeps keys from an earlier call from surviving, since QSettings starts
    // from what the file holds. A null argument leaves its key out, while an empty one is written.
    QFile::remove(path);
    {
        QSettings ini(path, QSettings::IniFormat);
        if (!url.isNull())
            ini.setValue(QStringLiteral("cloud_printer/url"), url);
        if (!apiKey.isNull())
            ini.setValue(QStringLiteral("cloud_printer/api_key"), apiKey);
        if (!memberCode.isNull())
            ini.setValue(QStringLiteral("cloud_printer/member_code"), memberCode);
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    qputenv("OCULANE_DEPLOYMENT", QFile::encodeName(path));
    return true;
}

QList<QJsonObject> CloudPrinterPeer::requests() const
{
    QList<QJsonObject> out;
    QFile f(m_dir.filePath(QStringLiteral("requests.log")));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Each non-empty line is one request; a line that is not a JSON object becomes an empty
    // QJsonObject.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            out << QJsonDocument::fromJson(line).object();
    return out;
}

QStringList CloudPrinterPeer::printed() const
{
    QStringList out;
    QDir dir(m_dir.filePath(QStringLiteral("out")));
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            out << QString::fromUtf8(f.readAll());
    }
    return out;
}
