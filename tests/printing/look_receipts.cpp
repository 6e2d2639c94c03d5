// Prints a receipt and the test page on a pseudo-terminal in each language, as the Bluetooth
// printer receives them, and the cloud printer's report text, then saves a picture of the paper.
// Not a test; see scripts/look receipts.
#include "bluetoothprinter.h"
#include "escposrender.h"
#include "ptypair.h"
#include "tempdeviceroot.h"
#include "testrecord.h"
#include "wifiprinterservice.h"

#include <QDir>
#include <QGuiApplication>
#include <QTranslator>
#include <cstdio>

namespace {

BluetoothPrinter::ScreeningPayload payload(const QString &name, bool male)
{
    // Every value is fixed except the test time, so pictures from two runs differ only in the
    // printed time.
    BluetoothPrinter::ScreeningPayload p;
    p.personName = name;
    p.isMale = male;
    p.birthday = QDate(2018, 6, 1);
    p.testTime = QDateTime::currentDateTime();
    p.odSph = QStringLiteral("+1.25");
    p.odCyl = QStringLiteral("-0.50");
    p.odAxis = QStringLiteral("90");
    p.osSph = QStringLiteral("-0.75");
    p.osCyl = QStringLiteral("-1.00");
    p.osAxis = QStringLiteral("180");
    p.pd = QStringLiteral("52");
    p.screeningResult = QStringLiteral("Refer");
    p.deviceId = QStringLiteral("02:0C:43:5A:7E:19");
    return p;
}

bool save(const EscPosPaper &paper, const QString &file)
{
    // Unknown commands are only reported. Only a failed image write makes save return false.
    if (!paper.unknown.isEmpty())
        std::fprintf(stderr, "%s: unknown commands %s\n", qPrintable(file),
                     qPrintable(paper.unknown.join(',')));
    if (!renderPaper(paper).save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The first argument names the output directory, else "receipts" under the current directory.
    // A directory that cannot be made shows up as failed saves.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("receipts");
    QDir().mkpath(out);
    TempDeviceRoot root;
    if (!root.isValid())
        return 1;

    const struct
    {
        const char *locale;
        const char *name;
        bool male;
    } people[]
        = { { "en_US", "Ana Li", false }, { "zh_CN", "王小明", true }, { "es_ES", "José Peña", true } };

    bool ok = true;
    for (const auto &person : people) {
        QTranslator translator;
        // Installed before the printers print so their texts come out in this language. Removed at
        // the end of the pass so the next language cannot fall back to this one's texts.
        translator.load(QStringLiteral(":/translations/app_%1.qm").arg(QLatin1String(person.locale)));
        QCoreApplication::installTranslator(&translator);

        // A fresh link for each language. If one cannot be made, the whole run ends with 1 and the
        // remaining languages are skipped.
        PtyPair pty;
        if (!pty.isValid() || !pty.linkAs(root, QStringLiteral("/dev/rfcomm0")))
            return 1;
        const BluetoothPrinter printer(QStringLiteral("/dev/rfcomm0"), 9600);
        const QString name = QString::fromUtf8(person.name);

        QString error = printer.printScreeningResult(payload(name, person.male));
        // Once ok is false, the && skips every later save and readAll, though each job still
        // prints. readAll ends at the first quiet spell, so each picture holds a single job.
        ok = ok && error.isEmpty()
            && save(parseEscPos(pty.readAll()), QStringLiteral("%1/receipt_%2.png").arg(out, person.locale));
        error = printer.printTestPage();
        ok = ok && error.isEmpty()
            && save(parseEscPos(pty.readAll()), QStringLiteral("%1/testpage_%2.png").arg(out, person.locale));

        TestRecord record;
        record.userName = name;
        record.gender = person.male ? QStringLiteral("Male") : QStringLiteral("Female");
        record.birthDate = QStringLiteral("2018-06-01");
        record.testTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        record.rightSphere = QStringLiteral("+1.25");
        record.rightCylinder = QStringLiteral("-0.50");
        record.rightAxis = QStringLiteral("90");
        record.leftSphere = QStringLiteral("-0.75");
        record.leftCylinder = QStringLiteral("-1.00");
        record.leftAxis = QStringLiteral("180");
        record.ipd = QStringLiteral("52");
        record.judgement = QStringLiteral("Refer");
        QStringList lines = WiFiPrinterService().buildReportText(record).split(WiFiPrinterService::TAG_ENTER);
        lines.removeLast(); // after the last tag
        // The report's lines are drawn as plain text, not parsed as ESC/POS.
        ok = ok && save(paperFromLines(lines), QStringLiteral("%1/cloud_%2.png").arg(out, person.locale));

        // The error texts of a failed job, in this language.
        BluetoothPrinter::Timing quick;
        // This program links nothing at /dev/rfcomm9, and there is no pause between attempts, so
        // the job fails at once and prints its error text in this language.
        quick.retryPauseMs = 0;
        std::printf(
            "%s: %s\n", person.locale,
            qPrintable(BluetoothPrinter(QStringLiteral("/dev/rfcomm9"), 9600, quick).printKeepAliveLine()));
        QCoreApplication::removeTranslator(&translator);
    }
    // The exit code is 1 when any job reported an error or any picture could not be written.
    return ok ? 0 : 1;
}
