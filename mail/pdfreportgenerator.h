#pragma once

#include "testrecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Renders one screening record with its screenshot as an A4 PDF report, in memory, on any thread
// (the mail service renders it on its own); calls are serialised. A render can be stopped: it
// looks at its stop request before each of its steps.
class PdfReportGenerator
{
public:
    PdfReportGenerator() = delete;

    // The steps of a render, in order; Page comes once for every page.
    enum class Step { Fonts, Screenshot, Html, Layout, Page };

    // The PDF bytes, or empty on failure (the reason is logged). A render whose stopRequested
    // answers true before one of its steps ends there, with empty bytes.
    static QByteArray generatePdfData(const TestRecord &record,
                                      const std::function<bool()> &stopRequested = {});
    // For tests: called on the rendering thread as each step begins, before its stop check.
    static void setStepHook(std::function<void(Step)> hook);
    // "/mnt/UDISK/CAMCFG/reports/name_gender_birth_time.pdf"; nothing is created.
    static QString reportFilePath(const TestRecord &record);
    // Writes the report to outputPath, creating its directory; outputPath, or empty on failure.
    static QString writePdfFile(const TestRecord &record, const QString &outputPath);

    // Where the report font is looked for, in order: beside the application (appDir), then the
    // system's font directories. A font file is parsed by the font engine, so no candidate lies in
    // a folder that anyone may write on the device (/tmp, /mnt/UDISK, through platform::devicePath),
    // wherever the application itself was installed.
    static QStringList fontCandidates(const QString &appDir);

private:
    static bool fontSearchDone;
    static QString cachedFontFamily;
};
