#include "serverurls.h"

#include "deployment.h"

namespace {

QString screeningUrl(const char *hostKey, const char *path)
{
    const QString host = platform::Deployment::text(QLatin1String(hostKey), QStringLiteral("localhost"));
    // The port is a deployment value too, so that a test's loopback server can take any port.
    const int port = platform::Deployment::value(QStringLiteral("screening/port"), 15000).toInt();
    return QStringLiteral("http://%1:%2%3").arg(host).arg(port).arg(QLatin1String(path));
}

} // namespace

QString regionCode(int serverRegion)
{
    switch (serverRegion) {
    case 1:
        return QStringLiteral("in");
    case 2:
        return QStringLiteral("cn");
    default:
        return QStringLiteral("us");
    }
}

QString serverBaseUrl(int uploadRegion)
{
    switch (uploadRegion) {
    case UploadIndia:
        return screeningUrl("screening/india_host", "/production");
    case UploadPhilip:
        return screeningUrl("screening/philippines_host", "/production");
    case UploadUs:
        return screeningUrl("screening/us_host", "/production");
    default:
        return screeningUrl("screening/china_host", "/upload_pupil_images");
    }
}

QString serverEndpointUrl(int uploadRegion, const QString &path)
{
    return QStringLiteral("%1/%2").arg(serverBaseUrl(uploadRegion), path);
}

QString buildUpgradeUrl(const QString &base, const QString &product, const QString &region,
                        const QString &file)
{
    QString trimmed = base;
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed + QLatin1Char('/') + product.toLower() + QLatin1Char('/') + region + QLatin1Char('/')
        + file;
}
