#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A loopback update server for one test: sim/update-server run by Debian's /usr/bin/python3 on an
// ephemeral port, serving a site directory of its own. With tls it speaks HTTPS with a certificate
// for 127.0.0.1 made by openssl for this server alone; the test decides whether to trust it.
//
//     UpdateServer server;
//     const QString md5 = server.addPackage("fw-1.0.8.tar", { { "upgrade.sh", "exit 0\n" } });
//     server.writeVersionFile("1.0.8;fw-1.0.8.tar;1;" + md5 + "\n");
//     upgrader.setBaseUrl(server.baseUrl());   // product "RK52", region "us"
class UpdateServer
{
public:
    // A package: its files (path -> contents) and symbolic links (path -> target), packed with the
    // real tar from a staging directory; tarOptions go before "-cf", members default to ".".
    struct Package
    {
        QMap<QString, QByteArray> files;
        QMap<QString, QString> symlinks;
        QStringList tarOptions;
        QStringList members;
    };

    explicit UpdateServer(bool tls = false);
    ~UpdateServer();
    UpdateServer(const UpdateServer &) = delete;
    UpdateServer &operator=(const UpdateServer &) = delete;

    bool isValid() const { return m_valid; }
    qint64 processId() const { return m_server.processId(); }
    QString baseUrl() const { return m_baseUrl; }
    // Where the files of product "rk52" in region "us" live.
    QString regionDir() const;
    QString certificatePath() const { return m_dir.path() + QStringLiteral("/cert.pem"); }

    bool writeVersionFile(const QByteArray &text) const;
    bool writeFile(const QString &name, const QByteArray &data) const;
    bool removeFile(const QString &name) const;
    // Makes a package in the region directory with the real tar; answers its MD5 digest in lower-case
    // hexadecimal (empty on failure).
    QString addPackage(const QString &name, const Package &package) const;
    QString addPackage(const QString &name, const QMap<QString, QByteArray> &files) const;

    // While held, every request waits in the server (two minutes at most).
    bool hold(bool on) const;
    // How packages (not the version file) are sent: at most bytesPerSecond (0: at once), and with
    // the Content-Length given (-1: the true one; noLength: none, the body ends with the connection).
    bool setPackageRate(int bytesPerSecond) const;
    static constexpr qint64 noLength = -2;
    bool setPackageLength(qint64 length) const;
    // Size in bytes of a file of the region directory (-1 when there is none).
    qint64 fileSize(const QString &name) const;

    static QString md5(const QByteArray &data);

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_baseUrl;
    bool m_valid = false;
};
