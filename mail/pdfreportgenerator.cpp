/*
 * Builds the report as HTML from a fixed template, then paints it page by page onto an A4 PDF held
 * in memory. generatePdfData runs under one lock: it registers a report font once per process,
 * turns the screenshot into an inline image and fills the template's sixteen numbered markers in
 * one pass. It then lays the text out on the printable page and paints each page, calling the step
 * hook and checking the stop request between steps. The font search result lives in two static
 * fields shared by all calls; writePdfFile stores the bytes to disk, and reportFilePath only
 * builds a name.
 */
#include "pdfreportgenerator.h"

#include "devicepath.h"
#include "maillog.h"
#include "reportname.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

// Set before the search starts, so a failed search is not repeated; cachedFontFamily then stays
// empty and the CSS fallback list is used.
bool PdfReportGenerator::fontSearchDone = false;
QString PdfReportGenerator::cachedFontFamily;

namespace {

// Markers %1 to %16 are filled in order: font list, generation time, the four personal fields, the
// picture element, right then left eye values, PD, conclusion and remarks. Literal percent signs
// in the CSS are followed by a non-digit, so they pass through unchanged.
const char reportTemplate[] = R"(
<!DOCTYPE html>
<html>
<head>
<meta charset="UTF-8" />
<style>
@page { size: A4; margin: 12mm; }
body { font-family: %1; font-size: 11pt; margin: 0; padding: 0; line-height: 1.45; color: #000; }
.page { padding: 10mm 12mm; }
.top-bar { text-align: right; font-size: 9pt; color: #666; }
h1 { text-align: center; font-size: 20pt; font-weight: bold; margin: 6px 0 14px 0; }
.info-layout { width: 100%; border-spacing: 0; margin-bottom: 16px; table-layout: fixed; }
.info-cell { width: 50%; vertical-align: top; padding-right: 10mm; }
.shot-cell { width: 50%; vertical-align: top; text-align: center; padding-left: 10mm; }
.info-table { width: 100%; border-spacing: 0; margin-bottom: 0; }
.info-table th { text-align: left; font-weight: normal; width: 24mm; padding: 6px 0; font-size: 11pt; }
.info-table td { border-bottom: 1px solid #333; padding: 6px 0 6px 12px; font-size: 13pt; }
.screenshot-img { max-width: 85mm; max-height: 95mm; border: 1px solid #444; border-radius: 6px; box-shadow: 0 2px 4px rgba(0, 0, 0, 0.15); }
.screenshot-placeholder { width: 85mm; height: 95mm; border: 1px dashed #bbb; border-radius: 6px; display: inline-block; }
h2 { font-size: 14pt; font-weight: bold; margin: 18px 0 10px 0; }
table.results { width: 96%; border-collapse: collapse; margin: 18px auto 20px; }
table.results th, table.results td { border: 1px solid #333; text-align: center; padding: 10px; font-size: 11pt; }
table.results thead th { background-color: #d0e8f0; font-weight: bold; }
.conclusion-box { background-color: #17a2b8; color: #fff; padding: 14px 18px; border-radius: 6px; margin: 18px auto 16px; width: 90%; text-align: center; }
.conclusion-title { font-size: 16pt; font-weight: 700; margin: 0; }
.conclusion-hint { font-size: 10pt; margin-top: 6px; line-height: 1.4; }
.disclaimer { display: none; }
.remarks { font-size: 10pt; margin-bottom: 16px; }
.remarks .line { display: inline-block; min-width: 280px; border-bottom: 1px solid #333; padding-bottom: 4px; }
</style>
</head>
<body>
<div class="page">
<div class="top-bar">生成时间：%2</div>
<h1>视力筛查摘要</h1>
<table class="info-layout" width="100%" cellspacing="0" cellpadding="0"><tr>
<td class="info-cell" width="50%" valign="top">
<table class="info-table" width="100%" cellspacing="0">
<tr><th width="91" nowrap>姓名</th><td>%3</td></tr>
<tr><th width="91" nowrap>性别</th><td>%4</td></tr>
<tr><th width="91" nowrap>出生日期</th><td>%5</td></tr>
<tr><th width="91" nowrap>测试时间</th><td>%6</td></tr>
</table>
</td>
<td class="shot-cell" width="50%" valign="top" align="center" style="line-height: 100%">%7</td>
</tr></table>
<h2>屈光结果</h2>
<table class="results" width="96%" align="center" cellspacing="0">
<thead><tr><th>眼别</th><th>SPH(D)</th><th>CYL(D)</th><th>AXIS(°)</th></tr></thead>
<tbody>
<tr><td>OD</td><td>%8</td><td>%9</td><td>%10</td></tr>
<tr><td>OS</td><td>%11</td><td>%12</td><td>%13</td></tr>
<tr><td colspan="2">瞳距 PD (mm)</td><td colspan="2">%14</td></tr>
</tbody>
</table>
<table class="conclusion-box" width="90%" align="center" cellspacing="0" cellpadding="12" bgcolor="#17a2b8"><tr><td align="center">
<div class="conclusion-title">结论：%15</div>
<div class="conclusion-hint">提示：本报告仅用于视力筛查，不作为诊断依据；如有异常请及时就医。</div>
</td></tr></table>
<div class="remarks">备注：<span class="line">%16</span></div>
</div>
</body>
</html>
)";

// The picture's frame on the page, in the layout's pixels (96 per inch): 95 mm high, and as wide
// as the picture cell leaves beside its padding (about 82 mm). The text layout draws neither a
// frame's size nor its border from the style sheet, so both are given here.
constexpr int frameWidthPx = 312;
constexpr int frameHeightPx = 359;

// The dashed frame of a report without a picture, drawn at twice its size for sharp lines.
QString placeholderElement()
{
    // Built once on first use and shared by every later report; C++ initialises a function-local
    // static only once, even with concurrent callers.
    static const QString element = [] {
        QImage frame(frameWidthPx * 2, frameHeightPx * 2, QImage::Format_RGB32);
        frame.fill(Qt::white);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xbb, 0xbb, 0xbb), 2, Qt::DashLine));
        // Inset by one pixel so the 2-pixel pen is not cut at the image edge; the width and height
        // attributes then show the 624 by 718 picture at 312 by 359 layout pixels.
        painter.drawRoundedRect(QRectF(1, 1, frame.width() - 2, frame.height() - 2), 12, 12);
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        frame.save(&buffer, "PNG");
        return QStringLiteral("<img class=\"screenshot-placeholder\" src=\"data:image/png;base64,%1\" "
                              "width=\"%2\" height=\"%3\" />")
            .arg(QString::fromLatin1(png.toBase64()))
            .arg(frameWidthPx)
            .arg(frameHeightPx);
    }();
    return element;
}

QString screenshotElement(const QString &path)
{
    // A missing or empty path gives the placeholder quietly; only an existing file that fails to
    // load is logged.
    if (path.isEmpty() || !QFile::exists(path))
        return placeholderElement();
    const QImage image(path);
    if (image.isNull()) {
        qCWarning(lcMail) << "[PdfReportGenerator] Failed to load screenshot:" << path;
        return placeholderElement();
    }
    // Fits inside 450 by 300 keeping the aspect ratio, enlarging small pictures too: a 1920 by
    // 1080 shot becomes 450 by 253. JPEG at quality 85 keeps the inline base64 data small.
    const QImage scaled = image.scaled(450, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    scaled.save(&buffer, "JPEG", 85);
    buffer.close();
    qCDebug(lcMail) << "[PdfReportGenerator] Embedded screenshot:" << path << "->" << scaled.size();
    // The shown size fits the frame: 450 by 253 becomes 312 by 175 layout pixels, so the image
    // carries more pixels than the space it is shown in.
    const QSize shown = scaled.size().scaled(frameWidthPx, frameHeightPx, Qt::KeepAspectRatio);
    return QStringLiteral(
               "<img class=\"screenshot-img\" src=\"data:image/jpeg;base64,%1\" alt=\"Screenshot\" "
               "width=\"%2\" height=\"%3\" />")
        .arg(QString::fromLatin1(jpeg.toBase64()))
        .arg(shown.width())
        .arg(shown.height());
}

// Fills %1..%N in one pass, so that a value holding a marker is not filled again.
QString fillMarkers(const QString &text, const QStringList &values)
{
    QString out;
    out.reserve(text.size() * 2);
    for (int i = 0; i < text.size(); ++i) {
        // A second digit is taken only if the two-digit number is a filled marker: with 16 values,
        // %16 takes value 16, but %17 reads as %1 followed by a literal 7, and %20 as %2 then 0. A
        // % not followed by a digit, or a number outside 1 to the count, is copied as text.
        if (text.at(i) == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            int number = text.at(i + 1).digitValue();
            int end = i + 2;
            if (end < text.size() && text.at(end).isDigit()
                && number * 10 + text.at(end).digitValue() <= values.size()) {
                number = number * 10 + text.at(end).digitValue();
                ++end;
            }
            if (number >= 1 && number <= values.size()) {
                out += values.at(number - 1);
                // Moves to the marker's last digit; the loop's ++i then steps past it.
                i = end - 1;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

std::function<void(PdfReportGenerator::Step)> &stepHook()
{
    // One hook for the whole process, replaced by setStepHook; an empty function means no hook is
    // called.
    static std::function<void(PdfReportGenerator::Step)> hook;
    return hook;
}

QString judgementText(const QString &judgement)
{
    // Case does not matter: "PASS" and "pass" both get the report's wording; any other judgement
    // is shown as stored.
    if (judgement.compare(QLatin1String("Pass"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("通过");
    if (judgement.compare(QLatin1String("Refer"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("复查");
    return judgement;
}

} // namespace

QStringList PdfReportGenerator::fontCandidates(const QString &appDir)
{
    // Both writable locations are cleaned after platform::devicePath, so they compare directly
    // with the cleaned candidates below.
    const QStringList writable { QDir::cleanPath(platform::devicePath(QStringLiteral("/tmp"))),
                                 QDir::cleanPath(platform::devicePath(QStringLiteral("/mnt/UDISK"))) };
    const auto isWritable = [&writable](const QString &path) {
        const QString clean = QDir::cleanPath(path);
        for (const QString &dir : writable) {
            // The added slash keeps a sibling such as /tmpfonts from counting as inside /tmp.
            if (clean == dir || clean.startsWith(dir + QLatin1Char('/')))
                return true;
        }
        return false;
    };
    QStringList candidates;
    for (const QString &path :
         { appDir + QStringLiteral("/resources/wenquanyi.ttc"), appDir + QStringLiteral("/wenquanyi.ttc"),
           appDir + QStringLiteral("/../app/qt/wenquanyi.ttc"),
           QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"),
           QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc") }) {
        // Cleaning resolves "..": with appDir /opt/x, the third candidate becomes
        // /opt/app/qt/wenquanyi.ttc. When appDir lies inside one of the writable folders, the
        // three application candidates are dropped and only the system paths remain.
        if (!isWritable(path))
            candidates << QDir::cleanPath(path);
    }
    return candidates;
}

void PdfReportGenerator::setStepHook(std::function<void(Step)> hook)
{
    stepHook() = std::move(hook);
}

QByteArray PdfReportGenerator::generatePdfData(const TestRecord &record,
                                               const std::function<bool()> &stopRequested)
{
    // The mail thread renders reports; the font search state is shared with any other caller.
    static QMutex rendering;
    // Held for the whole render, so a second caller waits until the first has produced its bytes
    // or given up.
    QMutexLocker lock(&rendering);
    // True when the render is to end before the step it is about to take.
    const auto stopBefore = [&stopRequested](Step step) {
        if (const auto &hook = stepHook())
            hook(step);
        // With an empty stopRequested the check is always false, so such a render runs to the end
        // or to a failure.
        if (!stopRequested || !stopRequested())
            return false;
        qCDebug(lcMail) << "[PdfReportGenerator] Rendering stopped";
        return true;
    };

    const QString generated = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    // A stop returns the same empty bytes as a failure, so the result alone does not tell the two
    // apart.
    if (stopBefore(Step::Fonts))
        return QByteArray();
    if (!fontSearchDone) {
        fontSearchDone = true;
        // Candidates are tried in order; the first file that registers and reports at least one
        // family wins, and its first family is used even if the file holds more.
        for (const QString &path : fontCandidates(QCoreApplication::applicationDirPath())) {
            if (!QFile::exists(path))
                continue;
            const int id = QFontDatabase::addApplicationFont(path);
            if (id < 0) {
                qCWarning(lcMail) << "[PdfReportGenerator] Failed to register font:" << path;
                continue;
            }
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (families.isEmpty())
                continue;
            cachedFontFamily = families.first();
            qCDebug(lcMail) << "[PdfReportGenerator] Loaded font family:" << cachedFontFamily
                            << "from:" << path;
            break;
        }
        if (cachedFontFamily.isEmpty())
            qCWarning(lcMail) << "[PdfReportGenerator] Failed to load custom font, using system fonts";
    }
    // This list becomes the template's font-family: the loaded family first, then fallbacks the
    // system may have.
    const QString fonts = cachedFontFamily.isEmpty()
        ? QStringLiteral("'SimSun', 'Microsoft YaHei', sans-serif")
        : QStringLiteral("'%1', 'SimSun', sans-serif").arg(cachedFontFamily);

    if (stopBefore(Step::Screenshot))
        return QByteArray();
    // Always an img element, either the picture or the placeholder frame, never empty text.
    const QString screenshot = screenshotElement(record.screenshotPath);

    // Record values are outside text and go in escaped.
    auto esc = [](const QString &text) { return text.toHtmlEscaped(); };
    // The font list, the time and the picture element are built here and go in unescaped, since
    // they are CSS or markup.
    const QString html = fillMarkers(
        QString::fromUtf8(reportTemplate),
        { fonts, generated, esc(record.userName), esc(record.gender), esc(record.birthDate),
          esc(record.testTime), screenshot, esc(record.rightSphere), esc(record.rightCylinder),
          esc(record.rightAxis), esc(record.leftSphere), esc(record.leftCylinder), esc(record.leftAxis),
          esc(record.ipd), esc(judgementText(record.judgement)), esc(record.remarks.trimmed()) });
    if (html.isEmpty()) {
        qCWarning(lcMail) << "[PdfReportGenerator] Failed to generate HTML content";
        return QByteArray();
    }

    if (stopBefore(Step::Html))
        return QByteArray();
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setHtml(html);
    // Makes the loaded family the document's base font at 11 points, matching the body size in the
    // CSS.
    if (!cachedFontFamily.isEmpty())
        document.setDefaultFont(QFont(cachedFontFamily, 11));

    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        qCWarning(lcMail) << "[PdfReportGenerator] Failed to open in-memory buffer";
        return QByteArray();
    }
    {
        // Scoped so that the painter and writer are gone, and the PDF output finished, before the
        // buffer is closed and its bytes checked.
        QPdfWriter writer(&buffer);
        // 1200 dots per inch: the painter scale below is then 1200/96 = 12.5 device units per
        // layout pixel.
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        // Laid out on the page inside its margins (in the layout's 96 pixels per inch), not on the
        // printer's default of 2 cm more margin and a page number.
        const QSizeF page = writer.pageLayout().paintRect(QPageLayout::Point).size() * (96.0 / 72.0);
        document.setPageSize(page);
        if (stopBefore(Step::Layout))
            return QByteArray();
        // pageCount lays the document out at the page size just set, which is why the Layout step
        // check comes right before it.
        const int pages = document.pageCount();

        // Page by page, as QTextDocument::print draws a paginated document, so that a stop
        // request is looked at between pages.
        QPainter painter(&writer);
        // A painter that does not begin on the writer cannot produce a PDF, so the render ends
        // here.
        if (!painter.isActive()) {
            qCWarning(lcMail) << "[PdfReportGenerator] Failed to start painting the PDF";
            return QByteArray();
        }
        // Maps layout pixels onto device units: each axis scales by device size over page size,
        // about 12.5 at 1200 dpi.
        painter.scale(writer.width() / page.width(), writer.height() / page.height());
        QAbstractTextDocumentLayout::PaintContext context;
        // Black text whatever the system palette says.
        context.palette.setColor(QPalette::Text, Qt::black);
        // Each page shows one page-height slice of the single long layout; page n covers y from n
        // times the page height.
        for (int number = 0; number < pages; ++number) {
            if (stopBefore(Step::Page))
                return QByteArray();
            // The writer starts on its first page, so only later pages need newPage.
            if (number > 0 && !writer.newPage()) {
                qCWarning(lcMail) << "[PdfReportGenerator] Failed to start a new page";
                return QByteArray();
            }
            // For page 1 with a height of about 1032, the view covers y 1032 to 2064; translating
            // by its top moves that slice to the page origin, and the clip hides the neighbouring
            // pages' lines.
            const QRectF view(0, number * page.height(), page.width(), page.height());
            // Saved and restored for each page, so translations and clips do not add up across
            // pages.
            painter.save();
            painter.translate(0, -view.top());
            painter.setClipRect(view);
            // The paint context's clip also tells the layout which area to draw.
            context.clip = view;
            document.documentLayout()->draw(&painter, context);
            painter.restore();
        }
        painter.end();
    }
    buffer.close();
    if (bytes.isEmpty()) {
        qCWarning(lcMail) << "[PdfReportGenerator] PDF rendering produced no data";
        return QByteArray();
    }
    // Output that does not open with the PDF signature is refused, as is empty output above.
    if (!bytes.startsWith("%PDF")) {
        qCWarning(lcMail) << "[PdfReportGenerator] Rendered data is not a valid PDF";
        return QByteArray();
    }
    qCDebug(lcMail) << "[PdfReportGenerator] PDF generated in memory:" << bytes.size() << "bytes";
    return bytes;
}

QString PdfReportGenerator::reportFilePath(const TestRecord &record)
{
    // A fixed folder on the device's storage; the name comes from reportFileName with the pdf
    // suffix.
    return QStringLiteral("/mnt/UDISK/CAMCFG/reports/") + reportFileName(record, QStringLiteral("pdf"));
}

QString PdfReportGenerator::writePdfFile(const TestRecord &record, const QString &outputPath)
{
    qCDebug(lcMail) << "[PdfReportGenerator] Generating PDF report:" << outputPath;
    // Called without a stop request, so this render always runs to the end or to a failure.
    const QByteArray pdf = generatePdfData(record);
    if (pdf.isEmpty()) {
        qCWarning(lcMail) << "[PdfReportGenerator] Failed to generate PDF data";
        return QString();
    }
    // mkpath(".") on the parent directory creates every missing level of it.
    QDir dir = QFileInfo(outputPath).dir();
    if (!dir.exists()) {
        qCDebug(lcMail) << "[PdfReportGenerator] Output directory does not exist, creating:" << dir.path();
        if (!dir.mkpath(QStringLiteral("."))) {
            qCWarning(lcMail) << "[PdfReportGenerator] Failed to create directory:" << dir.path();
            return QString();
        }
    }
    QFile file(outputPath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcMail) << "[PdfReportGenerator] Failed to open output file:" << outputPath;
        return QString();
    }
    const qint64 written = file.write(pdf);
    file.close();
    // A short write counts as failure: the partial file is removed so no truncated report is left
    // behind.
    if (written == pdf.size()) {
        qCDebug(lcMail) << "[PdfReportGenerator] PDF written:" << outputPath << "(" << pdf.size() << "bytes)";
        return outputPath;
    }
    qCWarning(lcMail) << "[PdfReportGenerator] Failed to write PDF completely:" << written << "/"
                      << pdf.size() << "bytes";
    file.remove();
    return QString();
}
