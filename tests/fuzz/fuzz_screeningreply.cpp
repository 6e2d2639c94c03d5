// Feeds arbitrary bytes to the parsers of the screening server's reply: the HTTP status line and
// body split, and the result line. They must never crash, and:
// - a status is 0 unless the reply starts with "HTTP/";
// - a body never starts or ends with blanks, tabs, CRs or LFs;
// - a result line is accepted only with a known judgement and at least seven fields, and a line
//   with fewer fields leaves the record as it was;
// - an accepted result has every display text filled for the sphere and cylinder values.
#include "nativehttpuploader.h"
#include "visionscreeninguploader.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;

    const std::string reply(reinterpret_cast<const char *>(data), size);
    const int status = NativeHttpUploader::parseStatusCode(reply);
    check(status >= 0);
    if (reply.compare(0, 5, "HTTP/") != 0)
        check(status == 0);
    const std::string body = NativeHttpUploader::extractBody(reply);
    check(body.size() <= reply.size());
    if (!body.empty()) {
        check(!isBlank(body.front()));
        check(!isBlank(body.back()));
    }

    const QString line = QString::fromUtf8(body.data(), int(body.size()));
    VisionScreeningUploader::VisionResult result;
    result.ipd = QStringLiteral("marker");
    const bool ok = VisionScreeningUploader::parseResponse(line, result);
    const int fields = line.isEmpty() ? 0 : line.count(QLatin1Char(',')) + 1;
    if (fields < 7) {
        check(!ok);
        check(result.ipd == QLatin1String("marker"));
        check(result.judgement.isEmpty());
    }
    if (ok) {
        check(result.success);
        check(result.judgement == QLatin1String("Pass") || result.judgement == QLatin1String("Refer")
              || result.judgement == QLatin1String("success"));
        check(result.ipd != QLatin1String("marker"));
        for (const QString *text : { &result.displayLeftSphere, &result.displayRightSphere,
                                     &result.displayLeftCylinder, &result.displayRightCylinder })
            check(!text->isEmpty());
        check(!VisionScreeningUploader::buildResultText(result).isEmpty());
    } else {
        check(!result.success);
    }
    return 0;
}
