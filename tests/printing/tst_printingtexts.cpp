// The printing texts in the built-in catalogues, and the code asking for them in their contexts.
#include "bluetoothprinter.h"
#include "cloudprinterpeer.h"
#include "tempdeviceroot.h"
#include "wifiprinterservice.h"

#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

class TestPrintingTexts : public QObject
{
    Q_OBJECT
private slots:
    void catalogue_data();
    void catalogue();
    void jobErrorIsTranslated();
    void cloudErrorIsTranslated();
};

// Every source yields three rows, one each for zh_CN, es_ES and en_US: 12 sources make 36 rows.
void TestPrintingTexts::catalogue_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");

    // The context must match the one the code translates under: QObject for texts shared across
    // printers, WiFiPrinterService for that class's own texts.
    const struct
    {
        const char *context;
        const char *source;
        const char *zh;
        const char *es;
    } rows[] = {
        { "QObject", "Printer not connected", "打印机未连接", "Impresora no conectada" },
        { "QObject", "Printer not ready", "打印机未就绪", "Impresora no lista" },
        { "QObject", "Print failed, please retry", "打印失败，请重试", "Error de impresión, reintente" },
        { "QObject", "Sent to the printer; it may still be printing", "已发送到打印机，可能仍在打印",
          "Enviado a la impresora; puede que aún esté imprimiendo" },
        { "QObject", "Printing stopped part-way; the printout may be incomplete",
          "打印中途停止，打印内容可能不完整", "La impresión se detuvo a mitad; puede que esté incompleta" },
        { "WiFiPrinterService", "Print successful", "打印成功", "Impresión exitosa" },
        { "WiFiPrinterService", "Print failed with unknown error", "打印失败，未知错误",
          "Impresión falló con error desconocido" },
        { "WiFiPrinterService", "Print request timeout", "打印请求超时",
          "Tiempo de espera de solicitud de impresión agotado" },
        { "WiFiPrinterService", "Invalid server response (JSON parse error)",
          "无效的服务器响应（JSON解析错误）", "Respuesta del servidor inválida (error de análisis JSON)" },
        { "WiFiPrinterService", "Invalid server response format", "无效的服务器响应格式",
          "Formato de respuesta del servidor inválido" },
        { "WiFiPrinterService", "Invalid server response (missing code)", "无效的服务器响应（缺少代码）",
          "Respuesta del servidor inválida (falta código)" },
        { "WiFiPrinterService", "Cloud printer is not configured", "云打印机未配置",
          "La impresora en la nube no está configurada" },
    };
    for (const auto &row : rows) {
        QTest::addRow("zh_CN %s", row.source)
            << "zh_CN" << row.context << row.source << QString::fromUtf8(row.zh);
        QTest::addRow("es_ES %s", row.source)
            << "es_ES" << row.context << row.source << QString::fromUtf8(row.es);
        // QTranslator::translate returns an empty string for a message it lacks. An en_US row
        // therefore passes only if that catalogue holds the source explicitly, with identical
        // text.
        QTest::addRow("en_US %s", row.source) << "en_US" << row.context << row.source << row.source;
    }
}

void TestPrintingTexts::catalogue()
{
    QFETCH(QString, locale);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, translation);
    QTranslator translator;
    // The locale fills the resource name, for example ":/translations/app_zh_CN.qm".
    QVERIFY(translator.load(QStringLiteral(":/translations/app_%1.qm").arg(locale)));
    // Context and source go in as C strings: the context in Latin-1, the source in UTF-8, as the
    // catalogue's keys are looked up.
    QCOMPARE(translator.translate(context.toLatin1().constData(), source.toUtf8().constData()), translation);
}

void TestPrintingTexts::jobErrorIsTranslated()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/translations/app_zh_CN.qm")));
    // Installed for the whole application before the printer is built, so the printer's translated
    // texts come from this catalogue.
    QCoreApplication::installTranslator(&translator);
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    BluetoothPrinter::Timing timing;
    // No pause between attempts, so the failing print returns quickly.
    timing.retryPauseMs = 0;
    // Nothing in this root links /dev/rfcomm0, so the print cannot connect. Its error is the zh_CN
    // text for "Printer not connected".
    const QString error = BluetoothPrinter(QStringLiteral("/dev/rfcomm0"), 9600, timing).printKeepAliveLine();
    // Removed before the comparison, whose failure returns from the test, while the local
    // translator still exists.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(error, QStringLiteral("打印机未连接"));
}

void TestPrintingTexts::cloudErrorIsTranslated()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/translations/app_es_ES.qm")));
    QCoreApplication::installTranslator(&translator);
    CloudPrinterPeer peer(QStringLiteral("ZX9KEY42"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    QVERIFY(peer.isValid());
    QVERIFY(peer.writeDeployment(peer.url(), QString(), QString()));
    WiFiPrinterService service;
    QSignalSpy finished(&service, &WiFiPrinterService::printFinished);
    // The second argument of printFinished is the message. With the es_ES catalogue installed it
    // must be that catalogue's text for "Cloud printer is not configured", the same pair
    // catalogue() checks.
    service.printTestPage(QStringLiteral("ABC123"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("La impresora en la nube no está configurada"));
}

QTEST_GUILESS_MAIN(TestPrintingTexts)
#include "tst_printingtexts.moc"
