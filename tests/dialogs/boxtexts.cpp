/*
 * Holds a fixed table of every text shown in a message box, recorded as translation context,
 * source text and role, together with a scan that collects the same triples from the sources.
 * scanBoxTexts reads each source file under the listed folders and finds the calls to the entry
 * points. It splits each call's arguments and chooses roles by which button slots are filled.
 * Literal arguments are recorded at the call; a helper passing on its own parameter is skipped;
 * other expressions are resolved through flows to the literals in the files that produce them.
 * Anything unresolved is reported as a problem, and boxTextRow writes a found triple in the
 * table's row syntax.
 */
#include "boxtexts.h"
#include "sourcescan.h"

#include <QRegularExpression>
#include <QVector>

// Gives the enumerator's own name, used when writing a row; "?" appears only for a value outside
// the enum.
const char *roleName(Role role)
{
    switch (role) {
    case Role::Title:
        return "Title";
    case Role::Text:
        return "Text";
    case Role::TitleAlone:
        return "TitleAlone";
    case Role::Button1:
        return "Button1";
    case Role::Button2:
        return "Button2";
    case Role::Button3:
        return "Button3";
    }
    return "?";
}

namespace {

// clang-format off
const std::vector<BoxText> table = {
    { "BoxQueue", "OK", Role::Button1 },
    { "BtPrinterManager", "Bluetooth scan failed", Role::Text },
    { "BtPrinterManager", "Connection failed", Role::Text },
    { "BtPrinterManager", "Invalid device", Role::Text },
    { "BtPrinterManager", "Pairing failed", Role::Text },
    { "BtPrinterManager", "Please wait...", Role::Text },
    { "BluetoothPrinterService", "The printer could not be saved in the settings. The previous printer stays in effect.", Role::Text },
    { "ColorVisionDlg", "Delete Records", Role::Title },
    { "ColorVisionDlg", "Error", Role::Title },
    { "ColorVisionDlg", "Storage Full", Role::Title },
    { "ColorVisionDlg", "Color vision config not available", Role::Text },
    { "ColorVisionDlg", "Delete the selected %1 record(s)?", Role::Text },
    { "ColorVisionDlg", "Failed to update records.", Role::Text },
    { "ColorVisionDlg", "Please select records to delete.", Role::Text },
    { "ColorVisionDlg", "Records reached the limit of %1.\nPlease clear old records in History.", Role::Text },
    { "ColorVisionDlg", "OK", Role::Button1 },
    { "ColorVisionDlg", "Cancel", Role::Button2 },
    { "ColorVisionDlg", "Delete", Role::Button2 },
    { "EyeTestHistory", "Delete Records", Role::Title },
    { "EyeTestHistory", "Delete the selected %1 record(s)?", Role::Text },
    { "EyeTestHistory", "Please select records to delete.", Role::Text },
    { "EyeTestHistory", "OK", Role::Button1 },
    { "EyeTestHistory", "Cancel", Role::Button2 },
    { "EyeTestHistory", "Delete", Role::Button2 },
    { "HistoryPage", "Delete Records", Role::Title },
    { "HistoryPage", "Error", Role::Title },
    { "HistoryPage", "No Record Selected", Role::TitleAlone },
    { "HistoryPage", "Please select ONE record", Role::TitleAlone },
    { "HistoryPage", "Birth date is empty", Role::Text },
    { "HistoryPage", "Cannot open invalid record", Role::Text },
    { "HistoryPage", "Delete %1 user(s) and all records?", Role::Text },
    { "HistoryPage", "Invalid record selection", Role::Text },
    { "HistoryPage", "Selected record is invalid", Role::Text },
    { "HistoryPage", "User name is empty", Role::Text },
    { "HistoryPage", "No", Role::Button2 },
    { "HistoryPage", "Yes", Role::Button2 },
    { "MainDialog", "Error", Role::Title },
    { "MainDialog", "Failed", Role::Title },
    { "MainDialog", "Info", Role::Title },
    { "MainDialog", "Invalid Email", Role::Title },
    { "MainDialog", "Low Battery", Role::Title },
    { "MainDialog", "Not confirmed", Role::Title },
    { "MainDialog", "Partial failure", Role::Title },
    { "MainDialog", "Success", Role::Title },
    { "MainDialog", "System Update", Role::Title },
    { "MainDialog", "Power Off", Role::TitleAlone },
    { "MainDialog", "Restore", Role::TitleAlone },
    { "MainDialog", "20% battery remaining", Role::Text },
    { "MainDialog", "Checking for updates...", Role::Text },
    { "MainDialog", "Current version is up to date", Role::Text },
    { "MainDialog", "Date is not valid!", Role::Text },
    { "MainDialog", "Email is being sent, please wait", Role::Text },
    { "MainDialog", "Email is not valid!", Role::Text },
    { "MainDialog", "Email not sent:\n%1", Role::Text },
    { "MainDialog", "Email sending failed: %1", Role::Text },
    { "MainDialog", "Emails not sent:\n%1", Role::Text },
    { "MainDialog", "Email sending feature is not enabled, please enable it in settings", Role::Text },
    { "MainDialog", "Network error", Role::Text },
    { "MainDialog", "Network is not ready!", Role::Text },
    { "MainDialog", "New version: %1\nUpdate now?", Role::Text },
    { "MainDialog", "No test records found for the following users:\n%1", Role::Text },
    { "MainDialog", "Please enter a valid email address", Role::Text },
    { "MainDialog", "Please enter a valid email address in settings", Role::Text },
    { "MainDialog", "Please enter recipient email address", Role::Text },
    { "MainDialog", "Please select records to send", Role::Text },
    { "MainDialog", "Recipient email address is not set, please configure it in settings", Role::Text },
    { "MainDialog", "Sent %1 records successfully, %2 failed\nFailed records: %3\n%4", Role::Text },
    { "MainDialog", "Successfully sent %1 records", Role::Text },
    { "MainDialog", "The mail server did not confirm the mail of %1 records; it may still arrive. Check the mailbox before sending them again.\nRecords: %2", Role::Text },
    { "MainDialog", "Test results have been sent to your email", Role::Text },
    { "MainDialog", "The settings could not be written. The previous settings stay in effect.", Role::Text },
    { "MainDialog", "Update complete, restarting...", Role::Text },
    { "MainDialog", "Update failed, please try again later", Role::Text },
    { "MainDialog", "User Name cannot be empty!", Role::Text },
    { "MainDialog", "Confirm", Role::Button2 },
    { "MainDialog", "Continue", Role::Button2 },
    { "MainDialog", "No", Role::Button2 },
    { "MainDialog", "Yes", Role::Button2 },
    { "QObject", "Error", Role::Title },
    { "QObject", "Search Error", Role::Title },
    { "QObject", "Success", Role::Title },
    { "QObject", "Connection test failed", Role::Text },
    { "QObject", "Deleted %1 record(s) successfully", Role::Text },
    { "QObject", "Failed to delete records", Role::Text },
    { "QObject", "Failed to load user records. Please try again.", Role::Text },
    { "QObject", "Failed to load user records: %1", Role::Text },
    { "QObject", "Failed to search records. Please try again.", Role::Text },
    { "QObject", "Failed to search records: %1", Role::Text },
    { "QObject", "No test records found for this user", Role::Text },
    { "QObject", "Print failed, please retry", Role::Text },
    { "QObject", "Sent to the printer; it may still be printing", Role::Text },
    { "QObject", "Printing stopped part-way; the printout may be incomplete", Role::Text },
    { "QObject", "Printer not connected", Role::Text },
    { "QObject", "Printer not ready", Role::Text },
    { "WiFiPrinterService", "Cloud printer is not configured", Role::Text },
    { "WiFiPrinterService", "Invalid server response (JSON parse error)", Role::Text },
    { "WiFiPrinterService", "Invalid server response (missing code)", Role::Text },
    { "WiFiPrinterService", "Invalid server response format", Role::Text },
    { "WiFiPrinterService", "Print failed with unknown error", Role::Text },
    { "WiFiPrinterService", "Print request timeout", Role::Text },
    { "WiFiPrinterService", "Print successful", Role::Text },
    { "WifiPage", "Connect Failed!", Role::Title },
    { "WifiPage", "Connect to Network", Role::Title },
    { "WifiPage", "Connect to the unsafe network?", Role::Title },
    { "WifiPage", "Wrong Password!", Role::Title },
    { "WifiPage", "Delete Failed!", Role::TitleAlone },
    { "WifiPage", "Cancel", Role::Button2 },
    { "WifiPage", "Connect", Role::Button2 },
    { "WifiPage", "Cancel", Role::Button3 },
    { "WifiPage", "Connect", Role::Button3 },
    { "WifiPage", "Delete", Role::Button3 },
    // Shown as they come: the recorder's and the upload's own failures.
    { "", "Encoder error during recording", Role::Text },
    { "", "Failed to activate recording pipeline", Role::Text },
    { "", "Failed to connect: %1", Role::Text },
    { "", "Failed to create output directory: %1", Role::Text },
    { "", "Failed to create socket: %1", Role::Text },
    { "", "Failed to open file", Role::Text },
    { "", "Failed to prepare recording pipeline", Role::Text },
    { "", "Failed to read file", Role::Text },
    { "", "Failed to resolve hostname", Role::Text },
    { "", "Failed to send HTTP header", Role::Text },
    { "", "Failed to send body end", Role::Text },
    { "", "Failed to send body start", Role::Text },
    { "", "Failed to send file data", Role::Text },
    { "", "Failed to start recording pipeline", Role::Text },
    { "", "File not found", Role::Text },
    { "", "Incomplete response from server", Role::Text },
    { "", "Invalid URL", Role::Text },
    { "", "Invalid response from server", Role::Text },
    { "", "No response from server", Role::Text },
    { "", "Recorder is already running", Role::Text },
    { "", "Recorder is already running or prepared", Role::Text },
    { "", "Recording already active", Role::Text },
    { "", "Recording not prepared, call prepareRecording first", Role::Text },
    { "", "Recording wrote no frames", Role::Text },
    { "", "Two-phase recording only supports AVI format", Role::Text },
    { "", "Upload already in progress", Role::Text },
    { "", "Upload cancelled", Role::Text },
    { "", "Video file is empty", Role::Text },
    { "", "Video file not found", Role::Text },
    { "", "Video file too large (%1 MB, limit 50 MB)", Role::Text },
    { "MainDialog", "Cancel Download?", Role::TitleAlone },
    { "MainDialog", "Download cancelled", Role::Text },
    { "PrinterPage", "Error", Role::Title },
    { "PrinterPage", "Info", Role::Title },
    { "PrinterPage", "Success", Role::Title },
    { "PrinterPage", "Cancel Printing?", Role::TitleAlone },
    { "PrinterPage", "Binding in progress, please wait", Role::Text },
    { "PrinterPage", "Bluetooth printer binding failed", Role::Text },
    { "PrinterPage", "Invalid Bluetooth address", Role::Text },
    { "PrinterPage", "Invalid Bluetooth printer address. Please reselect.", Role::Text },
    { "PrinterPage", "Invalid device ID (6-20 alphanumeric characters)", Role::Text },
    { "PrinterPage", "No screening result available for printing", Role::Text },
    { "PrinterPage", "Please enter WiFi printer device ID", Role::Text },
    { "PrinterPage", "Please select a Bluetooth printer first", Role::Text },
    { "PrinterPage", "Please select a printer first", Role::Text },
    { "PrinterPage", "Scanning, please wait", Role::Text },
    { "PrinterPage", "Confirm", Role::Button2 },
    { "PrinterPage", "Continue", Role::Button2 },
    { "ScreeningPage", "Camera Error", Role::Title },
    { "ScreeningPage", "Cancel Upload?", Role::Title },
    { "ScreeningPage", "Error", Role::Title },
    { "ScreeningPage", "Preview Error", Role::Title },
    { "ScreeningPage", "Recording Error", Role::Title },
    { "ScreeningPage", "Upload Failed", Role::Title },
    { "ScreeningPage", "Cancel Upload?", Role::TitleAlone },
    { "ScreeningPage", "Failed to initialize camera system", Role::Text },
    { "ScreeningPage", "Failed to start camera preview", Role::Text },
    { "ScreeningPage", "Upload in progress", Role::Text },
    { "ScreeningPage", "WiFi disconnected", Role::Text },
    { "ScreeningPage", "Cancel", Role::Button2 },
    { "ScreeningPage", "Confirm", Role::Button2 },
    { "ScreeningPage", "Continue", Role::Button2 },
};
// clang-format on

} // namespace

// Returns the namespace-scope table, which lives for the whole program, so the reference never
// dangles.
const std::vector<BoxText> &boxTexts()
{
    return table;
}

namespace {

// The functions that show a box, with what each argument is: "title", "text", "left", "middle" or
// "right" as MsgDialog::setMessage takes them, "-" for anything else. A helper's own texts (its
// button, a fixed title) are found in its body.
struct EntryPoint
{
    // Matched in the source as this name followed directly by an opening bracket.
    const char *name;
    // One entry per positional argument. The count also tells apart overloads and helpers of the
    // same name, as isEntryPoint matches on name and count together.
    QStringList arguments;
};

// A name may appear with several argument lists. A call is checked against each of them, and only
// lists that fit its argument count are used.
const EntryPoint entryPoints[] = {
    { "setMessage", { "title", "text", "left", "middle", "right" } },
    { "showBox", { "title", "text", "left", "middle", "right" } },
    { "showBox", { "title", "text" } },
    { "showOkBox", { "title", "text", "middle" } },
    { "windowBox", { "title", "text" } },
    { "showOutcome", { "title", "text" } },
    { "ask", { "title", "text", "left", "right" } },
    { "ask", { "title", "text", "left", "middle", "right" } },
    { "tell", { "title", "text" } },
    { "tell", { "title", "text", "-", "text" } },
    { "showCameraBox", { "title", "text" } },
    { "showRecordBox", { "title", "text" } },
    { "showPlainBox", { "title", "text", "middle" } },
    { "showMessage", { "title", "text" } },
    { "showMessage", { "title", "text", "left", "middle", "right", "-" } },
    { "setBoxMessage", { "-", "title", "text", "left", "middle", "right" } },
};

// Where the texts of a variable argument come from: the literals that `pattern` finds in
// `files` (folders or files of the tree), in front of a tr() call, or of a QStringLiteral for
// a text that is shown untranslated. Without files the texts are outside text (network names, a
// server's reply), which no table can hold.
struct Flow
{
    const char *file; // the file of the box call
    const char *expression; // the argument, without spaces
    // Folders or files under the tree. An empty list means the texts are outside ones and are
    // accepted without a search.
    QStringList files;
    // A regular expression placed before the literal call. It may use only non-capturing groups,
    // because flowTexts reads the call from capture 1. An empty pattern matches every such call in
    // the files.
    const char *pattern;
    // Selects whether a tr() literal or a QStringLiteral literal is searched for.
    bool translated;
};

// A box argument that is neither a literal nor a forwarded parameter is looked up here by its file
// and its spaceless expression. If nothing matches, the scan reports a problem.
const Flow flows[] = {
    // The info-input check's complaints.
    { "mainwindow/maindialog_pages.cpp",
      "message",
      { "mainwindow/maindialog_pages.cpp" },
      R"(\bmessage\s*=\s*)",
      true },
    // The printing services' results and errors.
    { "mainwindow/printerpage.cpp", "message", { "printing" }, "", true },
    // The recorder's reasons for a failed recording.
    { "mainwindow/screeningpage.cpp",
      "reason",
      { "capture/videorecorder.cpp" },
      R"(queue\(Pending::Failed,\s*)",
      false },
    // The upload's own failures; a server's reply is shown as it came.
    { "mainwindow/screeningpage.cpp",
      "errorMsg",
      { "network/nativehttpuploader.cpp", "network/visionscreeninguploader.cpp" },
      R"((?:\b(?:error|failure)\s*=\s*|uploadFailed\(\s*))",
      false },
    // The window's queue shows the texts of its tell() calls, found at those calls.
    { "mainwindow/boxqueue.cpp", "entry->title", {}, "", false },
    { "mainwindow/boxqueue.cpp", "text", {}, "", false },
    { "mainwindow/wifipage.cpp", "n.ssid", {}, "", false },
    { "mainwindow/wifipage.cpp", "ssid", {}, "", false },
    { "mainwindow/wifipage.cpp", "pendingWifiSsid", {}, "", false },
};

// The top-level folders whose files are scanned for box calls.
const QStringList productFolders { "app",     "core",     "dialogs", "mainwindow", "visiontests",
                                   "network", "printing", "mail",    "capture",    "tools" };

// ---- The scan -----------------------------------------------------------------------------------

bool isEntryPoint(const QString &name, int arity)
{
    // Both the name and the argument count must match, so a function is recognised as a helper
    // only when its parameter count equals one of that name's argument lists.
    for (const EntryPoint &e : entryPoints)
        if (name == e.name && e.arguments.size() == arity)
            return true;
    return false;
}

// The texts of a flow, found in its files.
QVector<QPair<QString, QString>> flowTexts(const Flow &flow)
{
    QVector<QPair<QString, QString>> out;
    // The call allows an optional Class:: qualifier before tr and exactly one literal inside the
    // brackets, with optional spaces around it.
    const QString call = flow.translated
        ? QStringLiteral(R"((?:\w+::)?tr\(\s*%1\s*\))").arg(cLiteralPattern())
        : QStringLiteral(R"(QStringLiteral\(\s*%1\s*\))").arg(cLiteralPattern());
    // Capture 1 wraps the whole call, which literalText then reads.
    const QRegularExpression re(QString::fromLatin1(flow.pattern) + '(' + call + ')');
    for (const QString &file : sourceFiles(flow.files)) {
        const QString s = readSource(file);
        const QVector<SourceFunction> functions = functionsOf(s);
        for (auto it = re.globalMatch(s); it.hasNext();) {
            const auto m = it.next();
            QString context, source;
            // The enclosing function is passed along with the call, and only matches that
            // literalText accepts are kept.
            if (literalText(m.captured(1), enclosing(functions, m.capturedStart()), context, source))
                out << qMakePair(context, source);
        }
    }
    return out;
}

} // namespace

BoxTextScan scanBoxTexts()
{
    BoxTextScan scan;
    for (const QString &file : sourceFiles(productFolders)) {
        const QString s = readSource(file);
        const QVector<SourceFunction> functions = functionsOf(s);
        for (const EntryPoint &entry : entryPoints) {
            // The word boundary keeps longer names ending in the same letters from matching, and
            // the regex ends at the bracket.
            const QRegularExpression callRe(QStringLiteral(R"(\b%1\()").arg(entry.name));
            for (auto it = callRe.globalMatch(s); it.hasNext();) {
                const auto m = it.next();
                const SourceFunction *in = enclosing(functions, m.capturedStart());
                // A match outside any function body cannot be a call, so it is skipped.
                if (!in)
                    continue; // a definition or a declaration
                // The regex ends at the bracket, so open is the index of the opening bracket. The
                // arguments are taken from the text between it and its matching bracket, split
                // only at top-level commas.
                const int open = m.capturedEnd() - 1;
                const QStringList args
                    = splitTopLevel(s.mid(open + 1, closingBracket(s, open) - open - 2), ',');
                // Another function of that name; trailing arguments other than texts may be left
                // to their defaults.
                const QStringList defaulted = entry.arguments.mid(args.size());
                // For example, showMessage with five arguments fits the six-slot list, because
                // only the trailing "-" is left to its default. It does not fit the two-slot list,
                // because it has more arguments than that list holds.
                if (args.size() > entry.arguments.size() || defaulted.count("-") != defaulted.size())
                    continue;
                ++scan.calls;
                // True when the function containing the call is itself an entry point, so that its
                // parameters are texts supplied by its own callers.
                const bool forwarding = isEntryPoint(in->name, in->params.size());
                // Collects the branches of every argument in this slot. The four-argument tell has
                // two text slots, so both are gathered.
                auto slotBranches = [&](const QString &slot) {
                    QStringList out;
                    for (int i = 0; i < entry.arguments.size() && i < args.size(); ++i)
                        if (entry.arguments[i] == slot)
                            out << branches(args[i]);
                    return out;
                };
                // A slot the entry does not have gives no branches and so counts as empty. A
                // two-argument entry therefore has one button.
                auto allEmpty = [&](const QString &slot) {
                    for (const QString &b : slotBranches(slot))
                        if (!isEmptyText(b))
                            return false;
                    return true;
                };
                // A helper without a text argument sets one of its own.
                const bool noText = entry.arguments.contains("text") && allEmpty("text");
                // With the left caption empty or absent the box has one button. With the left
                // caption set but the middle one empty it has two. Otherwise it has three.
                const bool oneButton = allEmpty("left");
                const bool twoButtons = !oneButton && allEmpty("middle");
                // Each slot gets its role from the button count worked out above, and from whether
                // the call gives a text.
                for (const QString slot : { "title", "text", "left", "middle", "right" }) {
                    Role role;
                    if (slot == "title")
                        role = noText ? Role::TitleAlone : Role::Title;
                    else if (slot == "text")
                        role = Role::Text;
                    else if (oneButton)
                        role = Role::Button1;
                    else
                        role = twoButtons ? Role::Button2 : Role::Button3;
                    // One button shows only the middle caption, two only the outer ones.
                    if ((oneButton && slot != "middle" && role == Role::Button1)
                        || (twoButtons && slot == "middle"))
                        continue;
                    // Taken by copy, because the whitespace removal below must not change the
                    // branch list.
                    for (QString b : slotBranches(slot)) {
                        QString context, source;
                        if (isEmptyText(b))
                            continue;
                        // A literal is recorded with the context that literalText finds for it in
                        // the enclosing function.
                        if (literalText(b, in, context, source)) {
                            scan.texts.insert({ context, source, role });
                            continue;
                        }
                        // All whitespace is removed, so the expression can be compared with the
                        // spaceless flow expressions and with parameter names.
                        b.remove(QRegularExpression(QStringLiteral("\\s")));
                        if (forwarding && in->params.contains(b))
                            continue; // a helper passing its own argument on
                        const Flow *flow = nullptr;
                        // Flows are matched on both the file and the expression. The listed pairs
                        // are all distinct, so at most one flow fits.
                        for (const Flow &f : flows)
                            if (file == f.file && b == f.expression)
                                flow = &f;
                        if (!flow) {
                            scan.problems
                                << QStringLiteral("%1: %2(...) shows \"%3\": say where its texts come "
                                                  "from (flows) or add the function to the entry points")
                                       .arg(file, entry.name, b);
                            continue;
                        }
                        // The flow's files are searched again for each branch that reaches it. The
                        // role comes from this call, and the context and source come from where
                        // each literal is written.
                        const auto texts = flowTexts(*flow);
                        // A flow that names files but yields no texts is reported. A flow without
                        // files adds nothing and raises no problem.
                        if (!flow->files.isEmpty() && texts.isEmpty())
                            scan.problems << QStringLiteral("%1: no texts found for \"%2\"").arg(file, b);
                        for (const auto &t : texts)
                            scan.texts.insert({ t.first, t.second, role });
                    }
                }
            }
        }
    }
    return scan;
}

// Backslashes are escaped first, so the backslashes added for quotes and line feeds are not
// doubled. A text with a line break is written as backslash-n inside the quotes.
QString boxTextRow(const FoundText &f)
{
    QString source = std::get<1>(f);
    source.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    // The context goes in as it is, and the role is written as its enumerator name after Role::.
    return QStringLiteral("    { \"%1\", \"%2\", Role::%3 },")
        .arg(std::get<0>(f), source, QLatin1String(roleName(std::get<2>(f))));
}
