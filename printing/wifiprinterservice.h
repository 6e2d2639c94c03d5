#pragma once

#include "testrecord.h"

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// Prints on a cloud receipt printer: posts the print text as a form to the cloud printing service,
// which forwards it to the printer named by its device ID. Runs on the GUI thread; each print is a
// chain of up to three attempts that ends with one printFinished.
//
// The account (endpoint URL, API key, member code) comes from the deployment file, section
// "cloud_printer": "url", "api_key", "member_code". The key is never sent or logged; it only signs.
class WiFiPrinterService : public QObject
{
    Q_OBJECT
public:
    static WiFiPrinterService *instance();

    explicit WiFiPrinterService(QObject *parent = nullptr);
    ~WiFiPrinterService() override;

    static bool isValidDeviceId(const QString &deviceId);

    void printTestPage(const QString &deviceId);
    void printScreeningResult(const TestRecord &record, const QString &deviceId);

    // The print texts: lines, each ended by TAG_ENTER.
    QString buildTestPage() const;
    QString buildReportText(const TestRecord &record) const;
    QString sanitizeText(const QString &text) const;

    // Signature of one request: MD5 of member code, device ID, message number, request time and key.
    static QString computeSecurityCode(const QString &memberCode, const QString &deviceId,
                                       const QString &msgNo, const QString &reqTime, const QString &apiKey);

    // Limit of one attempt and the unit of the pause before a retry (the n-th retry waits n units).
    void setTimeouts(int requestTimeoutMs, int retryDelayUnitMs);

    static const QString TAG_ENTER;

signals:
    void printFinished(bool success, const QString &message);
    void errorOccurred(const QString &error);

private:
    void sendPrintRequest(const QString &deviceId, const QString &content, int attempt);
    void scheduleRetry(const QString &deviceId, const QString &content, int attempt);
    struct ReplyBody;
    static bool endedWhole(QNetworkReply *reply, const ReplyBody &received);
    void handleReply(QNetworkReply *reply, ReplyBody &received, const QString &deviceId,
                     const QString &content, int attempt);
    void shutdown();

    QNetworkAccessManager *networkManager;
    int requestTimeoutMs = 30000;
    int retryDelayUnitMs = 2000;
};
