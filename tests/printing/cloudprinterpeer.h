#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The loopback cloud printer (sim/cloud-printer) on a port of its own, and a deployment file that
// points the cloud printer account at it, set in OCULANE_DEPLOYMENT while the peer lives.
class CloudPrinterPeer
{
public:
    // replies: answers the peer gives, in order, before it checks requests itself.
    CloudPrinterPeer(const QString &apiKey, const QString &memberCode,
                     const QJsonArray &replies = QJsonArray());
    ~CloudPrinterPeer();
    CloudPrinterPeer(const CloudPrinterPeer &) = delete;
    CloudPrinterPeer &operator=(const CloudPrinterPeer &) = delete;

    bool isValid() const { return m_port > 0; }
    quint16 port() const { return m_port; }
    qint64 processId() const { return m_process.processId(); }
    QString url() const;

    // Rewrites the deployment file with these account values.
    bool writeDeployment(const QString &url, const QString &apiKey, const QString &memberCode);

    // The requests the peer has read: "path", "content_type", "body" (raw) and "fields" (decoded).
    QList<QJsonObject> requests() const;
    // The print texts the peer accepted, their tags turned into line breaks.
    QStringList printed() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_previous;
    bool m_hadPrevious;
};
