#include "wifiprinterservice.h"

#include "resultreply.h"

#include "clock.h"
#include "deployment.h"
#include "inputchecks.h"
#include "printabletext.h"
#include "printinglog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

const QString WiFiPrinterService::TAG_ENTER = QStringLiteral("<gpCut/>");

namespace {

const int maxAttempt = 2; // attempts are numbered 0, 1, 2

// The service answers with a few dozen bytes: a reply longer than this is refused, never held whole.
const qint64 maxReplyBytes = 1024 * 1024;
// What the network layer may hold of a reply before it is read.
const qint64 replyReadBufferBytes = 64 * 1024;

int httpStatus(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

struct CloudAccount
{
    QUrl url;
    QString apiKey;
    QString memberCode;

    static CloudAccount fromDeployment()
    {
        CloudAccount account;
        account.url = QUrl(platform::Deployment::text(QStringLiteral("cloud_printer/url")));
        account.apiKey = platform::Deployment::text(QStringLiteral("cloud_printer/api_key"));
        account.memberCode = platform::Deployment::text(QStringLiteral("cloud_printer/member_code"));
        return account;
    }

    bool isComplete() const
    {
        return url.isValid() && !url.host().isEmpty()
            && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            && !apiKey.isEmpty() && !memberCode.isEmpty();
    }
};

// Every byte outside the unreserved set is percent-encoded, "+" included, so that the service
// reads back exactly what was sent.
QByteArray formBody(const QList<std::pair<QString, QString>> &items)
{
    QByteArray body;
    for (const auto &item : items) {
        if (!body.isEmpty())
            body.append('&');
        body.append(QUrl::toPercentEncoding(item.first));
        body.append('=');
        body.append(QUrl::toPercentEncoding(item.second));
    }
    return body;
}

// The body of one print request, readable once. Qt's HTTP layer sends a request again by itself
// when the connection closes before an answer (so a receipt could come out twice); it rewinds the
// body to do so, and a body that cannot be rewound makes the reply fail instead. Each attempt is
// then exactly one request, and the retry decision stays with the service.
class OneShotBody : public QIODevice
{
public:
    OneShotBody(const QByteArray &data, QObject *parent)
        : QIODevice(parent)
        , data(data)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return data.size() - offset + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *out, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(data.size()) - offset);
        memcpy(out, data.constData() + offset, size_t(n));
        offset += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray data;
    qint64 offset = 0;
};

QString lineOf(const QString &text, int tags)
{
    QString line = text;
    for (int i = 0; i < tags; ++i)
        line += WiFiPrinterService::TAG_ENTER;
    return line;
}

QString nowText()
{
    return platform::Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

// What has arrived of one reply's body.
struct WiFiPrinterService::ReplyBody
{
    QByteArray bytes;
    bool tooLong = false;

    // Takes more of the body; false (and nothing kept) once it would pass maxReplyBytes.
    bool take(const QByteArray &more)
    {
        if (tooLong)
            return false;
        if (bytes.size() + more.size() <= maxReplyBytes) {
            bytes += more;
            return true;
        }
        refuse();
        return false;
    }
    void refuse()
    {
        qCWarning(lcPrinting).noquote()
            << "[WiFiPrinter] Response longer than" << maxReplyBytes << "bytes, refused";
        tooLong = true;
        bytes.clear();
    }
};

// Qt's HTTP layer at times takes the close that ends an answer for a reason to send the request
// again, which the one-shot body refuses (ContentReSendError). An answer of which the status line and
// the headers came is whole all the same when the close is what ends it (no length, not chunked),
// or when every byte its length gave has come.
bool WiFiPrinterService::endedWhole(QNetworkReply *reply, const ReplyBody &received)
{
    if (reply->error() != QNetworkReply::ContentReSendError || httpStatus(reply) == 0
        || httpStatus(reply) >= 400)
        return false;
    if (reply->rawHeader("Transfer-Encoding").toLower().contains("chunked"))
        return false;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return !length.isValid() || length.toLongLong() == received.bytes.size() + reply->bytesAvailable();
}

WiFiPrinterService *WiFiPrinterService::instance()
{
    static WiFiPrinterService service;
    return &service;
}

WiFiPrinterService::WiFiPrinterService(QObject *parent)
    : QObject(parent)
    , networkManager(new QNetworkAccessManager(this))
{
    // Every service's network objects go as the application's loop ends (a request in flight with
    // them), while the application still exists.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &WiFiPrinterService::shutdown);
}

WiFiPrinterService::~WiFiPrinterService() = default;

void WiFiPrinterService::shutdown()
{
    delete networkManager;
    networkManager = nullptr;
}

bool WiFiPrinterService::isValidDeviceId(const QString &deviceId)
{
    return isValidPrinterId(deviceId);
}

void WiFiPrinterService::setTimeouts(int requestTimeout, int retryDelayUnit)
{
    requestTimeoutMs = requestTimeout;
    retryDelayUnitMs = retryDelayUnit;
}

void WiFiPrinterService::printTestPage(const QString &deviceId)
{
    sendPrintRequest(deviceId, buildTestPage(), 0);
}

void WiFiPrinterService::printScreeningResult(const TestRecord &record, const QString &deviceId)
{
    sendPrintRequest(deviceId, buildReportText(record), 0);
}

QString WiFiPrinterService::computeSecurityCode(const QString &memberCode, const QString &deviceId,
                                                const QString &msgNo, const QString &reqTime,
                                                const QString &apiKey)
{
    const QString input = memberCode + deviceId + msgNo + reqTime + apiKey;
    return QString::fromLatin1(QCryptographicHash::hash(input.toUtf8(), QCryptographicHash::Md5).toHex());
}

void WiFiPrinterService::sendPrintRequest(const QString &deviceId, const QString &content, int attempt)
{
    if (!networkManager)
        return; // shut down with the application
    if (attempt > 0)
        qCInfo(lcPrinting).noquote() << "[WiFiPrinter] Retry attempt" << attempt + 1 << "of"
                                     << maxAttempt + 1;

    const CloudAccount account = CloudAccount::fromDeployment();
    if (!account.isComplete()) {
        qCWarning(lcPrinting).noquote() << "[WiFiPrinter] No cloud printer account in the deployment file"
                                        << platform::Deployment::filePath();
        QTimer::singleShot(0, this,
                           [this] { emit printFinished(false, tr("Cloud printer is not configured")); });
        return;
    }

    QNetworkRequest request(account.url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));

    const QString reqTime = QString::number(platform::Clock::now().toSecsSinceEpoch());
    const QString msgNo;
    const QString securityCode
        = computeSecurityCode(account.memberCode, deviceId, msgNo, reqTime, account.apiKey);
    const QByteArray body = formBody({
        { QStringLiteral("charset"), QStringLiteral("1") },
        { QStringLiteral("reqTime"), reqTime },
        { QStringLiteral("memberCode"), account.memberCode },
        { QStringLiteral("deviceID"), deviceId },
        { QStringLiteral("token"), QString() },
        { QStringLiteral("securityCode"), securityCode },
        { QStringLiteral("msgDetail"), content },
        { QStringLiteral("msgNo"), msgNo },
        { QStringLiteral("reprint"), QStringLiteral("0") },
        { QStringLiteral("mode"), QStringLiteral("2") },
    });

    // Sent as it is, never buffered and so never sent again by the network layer.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);

    qCDebug(lcPrinting).noquote() << "[WiFiPrinter] Sending print request to device:" << deviceId;
    auto *bodyDevice = new OneShotBody(body, nullptr);
    QNetworkReply *reply = networkManager->post(request, bodyDevice);
    bodyDevice->setParent(reply);

    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->start(requestTimeoutMs);

    const QPointer<QNetworkReply> replyGuard(reply);
    const QPointer<QTimer> timerGuard(timer);
    auto finishedConnection = std::make_shared<QMetaObject::Connection>();

    // The body is taken as it arrives and counted; past maxReplyBytes the reply is aborted (its
    // finish then reports the refusal). An error reply's body is never read: it is dropped as it comes.
    auto received = std::make_shared<ReplyBody>();
    reply->setReadBufferSize(replyReadBufferBytes);
    connect(
        reply, &QNetworkReply::metaDataChanged, reply,
        [reply, received] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (httpStatus(reply) < 400 && length.isValid() && length.toLongLong() > maxReplyBytes
                && !received->tooLong) {
                received->refuse();
                reply->abort();
            }
        },
        Qt::DirectConnection);
    connect(
        reply, &QNetworkReply::readyRead, reply,
        [reply, received] {
            const QByteArray chunk = reply->readAll();
            if (httpStatus(reply) < 400 && !received->tooLong && !received->take(chunk))
                reply->abort();
        },
        Qt::DirectConnection);

    connect(
        timer, &QTimer::timeout, timer,
        [this, replyGuard, timerGuard, finishedConnection, deviceId, content, attempt] {
            if (replyGuard) {
                disconnect(*finishedConnection);
                replyGuard->abort();
                replyGuard->deleteLater();
            }
            if (timerGuard)
                timerGuard->deleteLater();
            if (attempt < maxAttempt) {
                qCWarning(lcPrinting).noquote() << "[WiFiPrinter] Request timeout, retrying...";
                scheduleRetry(deviceId, content, attempt);
            } else {
                emit printFinished(false, tr("Print request timeout"));
            }
        },
        Qt::DirectConnection);

    *finishedConnection = connect(
        reply, &QNetworkReply::finished, reply,
        [this, replyGuard, timerGuard, received, deviceId, content, attempt] {
            if (timerGuard) {
                timerGuard->stop();
                timerGuard->deleteLater();
            }
            if (!replyGuard) {
                qCWarning(lcPrinting).noquote() << "[WiFiPrinter] Reply pointer is null";
                return;
            }
            handleReply(replyGuard.data(), *received, deviceId, content, attempt);
            replyGuard->deleteLater();
        },
        Qt::DirectConnection);
}

void WiFiPrinterService::scheduleRetry(const QString &deviceId, const QString &content, int attempt)
{
    QTimer::singleShot(retryDelayUnitMs * (attempt + 1), this, [this, deviceId, content, attempt] {
        sendPrintRequest(deviceId, content, attempt + 1);
    });
}

void WiFiPrinterService::handleReply(QNetworkReply *reply, ReplyBody &received, const QString &deviceId,
                                     const QString &content, int attempt)
{
    const bool whole = reply->error() == QNetworkReply::NoError || endedWhole(reply, received);
    if (whole)
        received.take(reply->readAll());
    // The service did answer (it may have printed): like any answer that cannot be used, it is not
    // tried again.
    if (received.tooLong) {
        emit printFinished(false, tr("Invalid server response format"));
        return;
    }
    if (!whole) {
        // A connection closed before the answer, which the network layer would otherwise have
        // resent, reads as what it is.
        const QString error = reply->error() == QNetworkReply::ContentReSendError
            ? QCoreApplication::translate("QHttpNetworkConnection", "Connection closed")
            : reply->errorString();
        qCWarning(lcPrinting).noquote() << "[WiFiPrinter] Network error:" << error;
        if (attempt < maxAttempt) {
            qCInfo(lcPrinting).noquote() << "[WiFiPrinter] Retrying due to network error...";
            scheduleRetry(deviceId, content, attempt);
        } else {
            emit printFinished(false, error);
        }
        return;
    }

    const QByteArray body = received.bytes;
    qCDebug(lcPrinting).noquote() << "[WiFiPrinter] Response:" << wholeOutputText(body);
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(lcPrinting).noquote() << "[WiFiPrinter] JSON parse error:" << parseError.errorString();
        emit printFinished(false, tr("Invalid server response (JSON parse error)"));
        return;
    }
    if (!document.isObject()) {
        qCWarning(lcPrinting).noquote() << "[WiFiPrinter] Response is not a JSON object";
        emit printFinished(false, tr("Invalid server response format"));
        return;
    }
    const QJsonObject object = document.object();
    if (!object.contains(QStringLiteral("code"))) {
        qCWarning(lcPrinting).noquote() << "[WiFiPrinter] Response missing 'code' field";
        emit printFinished(false, tr("Invalid server response (missing code)"));
        return;
    }
    // A code that is not a whole number is no answer at all, and certainly not a success.
    const QJsonValue codeValue = object.value(QStringLiteral("code"));
    const double number = codeValue.toDouble();
    if (!codeValue.isDouble() || std::floor(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max()) {
        qCWarning(lcPrinting).noquote() << "[WiFiPrinter] Response 'code' is not a number";
        emit printFinished(false, tr("Invalid server response format"));
        return;
    }
    if (static_cast<int>(number) == 0) {
        emit printFinished(true, tr("Print successful"));
        return;
    }
    QString message = printableReplyText(object.value(QStringLiteral("message")).toString());
    if (message.isEmpty())
        message = tr("Print failed with unknown error");
    emit printFinished(false, message);
}

QString WiFiPrinterService::buildTestPage() const
{
    QString text;
    text += lineOf(QStringLiteral("========== Test Page =========="), 1);
    text += lineOf(QStringLiteral("This is a WiFi printer test page"), 2);
    text += lineOf(QStringLiteral("Device: Oculane Vision Screener"), 1);
    text += lineOf(QStringLiteral("Time: ") + nowText(), 2);
    text += lineOf(QStringLiteral("If you can see this page,"), 1);
    text += lineOf(QStringLiteral("the printer is working properly."), 1);
    text += lineOf(QString(32, QLatin1Char('=')), 4);
    return text;
}

QString WiFiPrinterService::sanitizeText(const QString &text) const
{
    QString clean = withoutControlCharacters(text);
    clean.replace(TAG_ENTER, QStringLiteral(" "));
    clean.remove(QLatin1Char('<'));
    clean.remove(QLatin1Char('>'));
    if (clean.size() > 200)
        clean.truncate(200);
    return clean.trimmed();
}

QString WiFiPrinterService::buildReportText(const TestRecord &record) const
{
    // Values from the screening server keep their text but lose control characters. Padding is
    // done before one pass of arg(), so a value that looks like "%2" is printed as it is.
    const auto row = [](const QString &sphere, const QString &cylinder, const QString &axis) {
        return QStringLiteral("%1      %2      %3")
            .arg(withoutControlCharacters(sphere).rightJustified(6, QLatin1Char(' ')),
                 withoutControlCharacters(cylinder).rightJustified(6, QLatin1Char(' ')),
                 withoutControlCharacters(axis).rightJustified(4, QLatin1Char(' ')));
    };
    const QString rule(32, QLatin1Char('-'));
    const QString heads = QStringLiteral("SPH        CYL       AXIS");

    QString text;
    text += lineOf(QStringLiteral("===== Vision Screening Report ====="), 2);
    text += lineOf(QStringLiteral("Patient Information:"), 1);
    text += lineOf(QStringLiteral("Name: ") + sanitizeText(record.userName), 1);
    text += lineOf(
        QStringLiteral("Gender: ")
            + (record.gender == QLatin1String("Male") ? QStringLiteral("Male") : QStringLiteral("Female")),
        1);
    text += lineOf(QStringLiteral("Birthday: ") + sanitizeText(record.birthDate), 1);
    text += lineOf(QStringLiteral("Test Time: ") + sanitizeText(record.testTime), 2);
    text += lineOf(QStringLiteral("REF.DATA"), 1);
    text += lineOf(QStringLiteral("VD: 12.00"), 2);
    text += lineOf(rule, 1);
    text += lineOf(QStringLiteral("<OD> Right Eye"), 1);
    text += lineOf(heads, 1);
    text += lineOf(row(record.rightSphere, record.rightCylinder, record.rightAxis), 1);
    text += lineOf(rule, 2);
    text += lineOf(rule, 1);
    text += lineOf(QStringLiteral("<OS> Left Eye"), 1);
    text += lineOf(heads, 1);
    text += lineOf(row(record.leftSphere, record.leftCylinder, record.leftAxis), 1);
    text += lineOf(rule, 2);
    text += lineOf(QStringLiteral("PD: ") + withoutControlCharacters(record.ipd), 1);
    text += lineOf(QStringLiteral("Screening Result: ") + withoutControlCharacters(record.judgement), 2);
    text += lineOf(QStringLiteral("Note: "), 2);
    text += lineOf(QStringLiteral("           ") + nowText(), 4);
    return text;
}
