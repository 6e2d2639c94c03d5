#pragma once

#include <QObject>
#include <QString>

class QImage;
class QLabel;

// Small stateless helpers: QR code drawing, input checks and a time-zone switch.
class QUtils : public QObject
{
    Q_OBJECT

public:
    explicit QUtils(QObject *parent = nullptr);

    // Draws text as a QR code (level Q, 6 pixels per module, the symbol running to the image's
    // edges) into label, scaled to the label's size. On failure logs a warning and leaves the label.
    static void generateQrCode(QLabel *label, const QString &text);
    // The image generateQrCode puts into the label; a null image when encoding fails.
    static QImage qrCodeImage(const QString &text);

    static QString defaultMac();

    // Links /etc/localtime to the zone file tz (relative to /usr/share/zoneinfo), sets TZ and
    // applies it to this process, through SystemManager::setTimezone. 0 on success; -1 for a null,
    // empty, absolute or ".." zone id, -2 when the zone file does not exist, -3 when
    // /etc/localtime may not be touched (a PC run without a device root), -4 when the switch fails.
    static int setTimezone(const char *tz);

    static bool isValidPort(int port);
    // Year 1000 to 2100, a month 1 to 12 and a day of that month.
    static bool isValidDate(int year, int month, int day);
    // "YYYY-MM-DD": four digits, "-", two digits, "-", two digits, and a valid date.
    static bool isValidDateString(const char *s);
    // 17 characters: hexadecimal digits and exactly five ":".
    static bool isValidMacString(const char *s);
    static bool isValidTime(int hour, int minute, int second);
    // The one e-mail check of the program (isValidEmail) on UTF-8 text.
    static bool isValidEmailString(const char *s);
};
