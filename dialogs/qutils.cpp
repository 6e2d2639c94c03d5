#include "qutils.h"

#include "devicepath.h"
#include "dialogslog.h"
#include "inputchecks.h"
#include "systemmanager.h"

#include <QDebug>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <qrencode.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int pixelsPerModule = 6;

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int digitsValue(const char *s, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i)
        value = value * 10 + (s[i] - '0');
    return value;
}
} // namespace

QUtils::QUtils(QObject *parent)
    : QObject(parent)
{
}

QImage QUtils::qrCodeImage(const QString &text)
{
    const QByteArray data = text.toUtf8();
    QRcode *code = QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_Q, QR_MODE_8, 1);
    if (!code)
        return QImage();

    const int modules = qMax(1, code->width);
    const int side = modules * pixelsPerModule;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QColor dark = QColor::fromRgba(0xFF000000);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            if (code->data[x + y * code->width] & 1)
                painter.fillRect(x * pixelsPerModule, y * pixelsPerModule, pixelsPerModule, pixelsPerModule,
                                 dark);
        }
    }
    painter.end();
    QRcode_free(code);
    return image;
}

void QUtils::generateQrCode(QLabel *label, const QString &text)
{
    const QImage image = qrCodeImage(text);
    if (image.isNull()) {
        qCWarning(lcDialogs) << "Failed to generate QR code";
        return;
    }
    if (!label)
        return;
    label->setPixmap(QPixmap::fromImage(image));
    label->setScaledContents(true);
}

QString QUtils::defaultMac()
{
    return QStringLiteral("11:22:33:44:55:66");
}

int QUtils::setTimezone(const char *tz)
{
    if (!tz || !*tz)
        return -1;
    const QString zone = QString::fromUtf8(tz);
    // Only a name inside the zone database; never a path that leads out of it.
    if (zone.startsWith(QLatin1Char('/')) || zone.contains(QLatin1String("..")))
        return -1;

    const QByteArray zoneFile
        = QFile::encodeName(platform::devicePath(QStringLiteral("/usr/share/zoneinfo/") + zone));
    struct stat info;
    if (::stat(zoneFile.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return -ENOENT;

    if (platform::guardedDevicePath(QStringLiteral("/etc/localtime")).isEmpty())
        return -ESRCH;
    // One switch for the whole program: the link is replaced in one step, and TZ is set under
    // Qt's environment lock because other threads read the clock.
    if (!SystemManager::instance().setTimezone(std::string(tz)))
        return -EINTR;
    return 0;
}

bool QUtils::isValidPort(int port)
{
    return port >= 1 && port <= 65535;
}

bool QUtils::isValidDate(int year, int month, int day)
{
    if (year < 1000 || year > 2100 || month < 1 || month > 12 || day < 1)
        return false;
    static const int monthDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int length = (month == 2 && leap) ? 29 : monthDays[month - 1];
    return day <= length;
}

bool QUtils::isValidDateString(const char *s)
{
    if (!s || qstrlen(s) != 10)
        return false;
    for (int i = 0; i < 10; ++i) {
        const bool ok = (i == 4 || i == 7) ? s[i] == '-' : isAsciiDigit(s[i]);
        if (!ok)
            return false;
    }
    return isValidDate(digitsValue(s, 4), digitsValue(s + 5, 2), digitsValue(s + 8, 2));
}

bool QUtils::isValidMacString(const char *s)
{
    if (!s || !*s)
        return false;
    int length = 0;
    int separators = 0;
    for (const char *p = s; *p; ++p, ++length) {
        if (*p == ':')
            ++separators;
        else if (!isHexDigit(*p))
            return false;
    }
    return length == 17 && separators == 5;
}

bool QUtils::isValidTime(int hour, int minute, int second)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

bool QUtils::isValidEmailString(const char *s)
{
    return s && isValidEmail(QString::fromUtf8(s));
}
