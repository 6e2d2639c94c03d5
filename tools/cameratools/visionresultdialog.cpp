/*
 * Dialog that follows one upload of a screening video. showUploading resets it and shows the
 * progress bar; updateProgress and showRetrying change the status line while bytes go out;
 * showResult or showFailure end the run by hiding the bar and enabling the close button again.
 * Each of these show calls also raises and activates the window, so the dialog comes forward over
 * other windows. The response box and results table stay hidden until a result arrives, and
 * clearResults empties them before a new upload. Closing emits closed before the dialog accepts.
 */
#include "visionresultdialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Status line styles: green for a successful result, orange for a retry or an unsuccessful reply,
// red for a failure.
const char *const GreenBold = "QLabel { color: green; font-weight: bold; }";
const char *const OrangeBold = "QLabel { color: orange; font-weight: bold; }";
const char *const RedBold = "QLabel { color: red; font-weight: bold; }";

// Only the size and, when asked, the weight of the widget's current font change, so its family and
// other settings stay.
void applyFont(QWidget *w, int points, bool bold = false)
{
    QFont f = w->font();
    f.setPointSize(points);
    if (bold)
        f.setWeight(QFont::Bold);
    w->setFont(f);
}

} // namespace

VisionResultDialog::VisionResultDialog(QWidget *parent)
    : QDialog(parent)
{
    buildUi();
    setWindowTitle(QStringLiteral("Vision Screening Result"));
    resize(680, 500);
    // CustomizeWindowHint with only WindowTitleHint keeps the title bar without the usual window
    // buttons, so the dialog is closed through buttonClose, which is disabled while an upload
    // runs.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

VisionResultDialog::~VisionResultDialog() = default;

void VisionResultDialog::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->setContentsMargins(10, 10, 10, 10);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    labelTitle = new QLabel(QStringLiteral("Vision Screening"), this);
    applyFont(labelTitle, 16, true);
    labelTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->addWidget(labelTitle);
    header->addStretch();
    buttonClose = new QPushButton(QStringLiteral("\u00D7"), this);
    buttonClose->setFixedSize(32, 32);
    applyFont(buttonClose, 18, true);
    buttonClose->setStyleSheet(
        QStringLiteral("QPushButton {  background-color: #f0f0f0;  border: 1px solid #ccc;  "
                       "border-radius: 16px;}QPushButton:hover {  background-color: #ff4444;  "
                       "color: white;}QPushButton:pressed {  background-color: #cc0000;}"));
    connect(buttonClose, &QPushButton::clicked, this, &VisionResultDialog::onCloseClicked);
    header->addWidget(buttonClose);
    layout->addLayout(header);

    labelStatus = new QLabel(QStringLiteral("Preparing to upload..."), this);
    // Carries the file path and the server's status word: always plain text.
    labelStatus->setTextFormat(Qt::PlainText);
    labelStatus->setAlignment(Qt::AlignCenter);
    labelStatus->setWordWrap(true);
    applyFont(labelStatus, 11);
    labelStatus->setMinimumHeight(30);
    layout->addWidget(labelStatus);

    progressBar = new QProgressBar(this);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(true);
    progressBar->setMaximumHeight(20);
    layout->addWidget(progressBar);

    groupResponse = new QGroupBox(QStringLiteral("Server Response"), this);
    auto *responseLayout = new QVBoxLayout(groupResponse);
    responseLayout->setSpacing(5);
    responseLayout->setContentsMargins(10, 10, 10, 10);
    labelResponse = new QLabel(groupResponse);
    // The server's reply is shown as it came, never as rich text.
    labelResponse->setTextFormat(Qt::PlainText);
    labelResponse->setWordWrap(true);
    labelResponse->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono(QStringLiteral("Monospace"), 10);
    labelResponse->setFont(mono);
    labelResponse->setStyleSheet(QStringLiteral(
        "QLabel { padding: 6px; background-color: #f5f5f5; border: 1px solid #ddd; border-radius: 4px; }"));
    labelResponse->setMaximumHeight(60);
    responseLayout->addWidget(labelResponse);
    // Both groups start hidden; only showResult brings them up.
    groupResponse->hide();
    layout->addWidget(groupResponse);

    groupResults = new QGroupBox(QStringLiteral("Detection Results"), this);
    auto *resultsLayout = new QVBoxLayout(groupResults);
    resultsLayout->setSpacing(5);
    resultsLayout->setContentsMargins(10, 10, 10, 10);
    tableResults = new QTableWidget(0, 2, groupResults);
    tableResults->setHorizontalHeaderLabels({ QStringLiteral("Item"), QStringLiteral("Value") });
    tableResults->setAlternatingRowColors(true);
    tableResults->setSelectionMode(QAbstractItemView::NoSelection);
    tableResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableResults->horizontalHeader()->setStretchLastSection(true);
    tableResults->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tableResults->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    tableResults->verticalHeader()->hide();
    applyFont(tableResults, 10);
    tableResults->verticalHeader()->setDefaultSectionSize(30);
    resultsLayout->addWidget(tableResults);
    groupResults->hide();
    layout->addWidget(groupResults);

    // Object names make each child reachable by name, for example through findChild or a style
    // sheet selector.
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    buttonClose->setObjectName(QStringLiteral("buttonClose"));
    labelStatus->setObjectName(QStringLiteral("labelStatus"));
    progressBar->setObjectName(QStringLiteral("progressBar"));
    groupResponse->setObjectName(QStringLiteral("groupResponse"));
    labelResponse->setObjectName(QStringLiteral("labelResponse"));
    groupResults->setObjectName(QStringLiteral("groupResults"));
    tableResults->setObjectName(QStringLiteral("tableResults"));
}

void VisionResultDialog::resetStatusStyle()
{
    // An empty sheet drops the colour a previous retry, result or failure set, so each new state
    // starts from the default look.
    labelStatus->setStyleSheet(QString());
}

void VisionResultDialog::clearResults()
{
    groupResponse->hide();
    groupResults->hide();
    labelResponse->clear();
    // A row count of 0 drops every row while the headers stay.
    tableResults->setRowCount(0);
}

// Picks the largest unit the size reaches, with two decimals: 1536 bytes gives 1.50 KB and 3145728
// gives 3.00 MB, while anything under 1024 is printed as the whole count with its unit.
QString VisionResultDialog::formatSize(qint64 bytes)
{
    if (bytes >= 1048576)
        return QStringLiteral("%1 MB").arg(double(bytes) / 1048576.0, 0, 'f', 2);
    if (bytes >= 1024)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024.0, 0, 'f', 2);
    return QStringLiteral("%1 \u5B57\u8282").arg(bytes);
}

void VisionResultDialog::showAndActivate()
{
    show();
    raise();
    activateWindow();
}

void VisionResultDialog::showUploading(const QString &videoPath)
{
    resetStatusStyle();
    clearResults();
    labelTitle->setText(QStringLiteral("Vision Screening - Uploading"));
    labelStatus->setText(QStringLiteral("Uploading video: %1").arg(videoPath));
    progressBar->setValue(0);
    progressBar->show();
    // Closing stays disabled until showResult or showFailure runs, so the dialog cannot be
    // dismissed mid-upload.
    buttonClose->setEnabled(false);
    showAndActivate();
}

void VisionResultDialog::updateProgress(qint64 bytesSent, qint64 bytesTotal)
{
    // A total under 1 would divide by zero or give a meaningless percentage, so such an update
    // changes nothing.
    if (bytesTotal < 1)
        return;
    // Integer division rounds down: 512 of 2048 bytes gives 25, and 2047 of 2048 gives 99, so 100
    // shows only once every byte is sent.
    const qint64 percent = bytesSent * 100 / bytesTotal;
    progressBar->setValue(int(percent));
    labelStatus->setText(QStringLiteral("Uploaded: %1 / %2 (%3%)")
                             .arg(formatSize(bytesSent), formatSize(bytesTotal))
                             .arg(percent));
}

void VisionResultDialog::showRetrying(int attempt, int maxRetries)
{
    labelStatus->setText(
        QStringLiteral("Upload failed, retrying %1/%2...\nPlease wait").arg(attempt).arg(maxRetries));
    labelStatus->setStyleSheet(QLatin1String(OrangeBold));
    // The bar goes back to 0 for the next attempt; later progress calls move it on again.
    progressBar->setValue(0);
}

void VisionResultDialog::appendRow(const QString &item, const QString &value)
{
    // Each row is appended below the last one, and the table takes ownership of the two new items.
    const int row = tableResults->rowCount();
    tableResults->insertRow(row);
    tableResults->setItem(row, 0, new QTableWidgetItem(item));
    tableResults->setItem(row, 1, new QTableWidgetItem(value));
}

void VisionResultDialog::showResult(const VisionScreeningUploader::VisionResult &result)
{
    progressBar->hide();
    // The status word is the reply's text before its first comma, trimmed: a reply "A , B" gives
    // "A", and a reply without a comma gives the whole trimmed reply.
    const QString statusWord = result.rawResponse.section(QLatin1Char(','), 0, 0).trimmed();
    resetStatusStyle();
    if (result.success) {
        labelTitle->setText(QStringLiteral("Vision Screening - Success"));
        labelStatus->setText(QStringLiteral("\u2713 %1").arg(statusWord));
        labelStatus->setStyleSheet(QLatin1String(GreenBold));
        labelResponse->setText(result.rawResponse);
        groupResponse->show();
        // Rows from an earlier result are dropped so each result fills the table anew.
        tableResults->setRowCount(0);
        const QString eye = QStringLiteral("Sphere: %1D, Cylinder: %2D, Axis: %3\u00B0");
        appendRow(QStringLiteral("Left Eye"),
                  eye.arg(result.displayLeftSphere, result.displayLeftCylinder, result.displayLeftAxis));
        appendRow(QStringLiteral("Right Eye"),
                  eye.arg(result.displayRightSphere, result.displayRightCylinder, result.displayRightAxis));
        // An empty or "0" distance gets no row, rather than a row reading 0 mm.
        if (!result.ipd.isEmpty() && result.ipd != QLatin1String("0"))
            appendRow(QStringLiteral("IPD"), QStringLiteral("%1 mm").arg(result.ipd));
        groupResults->show();
    } else {
        labelTitle->setText(QStringLiteral("Vision Screening - Response Format Error"));
        labelStatus->setText(QStringLiteral("\u2717 %1").arg(statusWord));
        labelStatus->setStyleSheet(QLatin1String(OrangeBold));
        labelResponse->setText(result.rawResponse);
        groupResponse->show();
        groupResults->hide();
    }
    // Both branches end with the dialog closable and brought to the front.
    buttonClose->setEnabled(true);
    showAndActivate();
}

void VisionResultDialog::showFailure(const QString &errorMsg)
{
    Q_UNUSED(errorMsg) // the status line is the same whatever went wrong
    resetStatusStyle();
    clearResults();
    labelTitle->setText(QStringLiteral("Vision Screening - Failed"));
    labelStatus->setText(QStringLiteral("\u2717 Timeout"));
    labelStatus->setStyleSheet(QLatin1String(RedBold));
    progressBar->hide();
    buttonClose->setEnabled(true);
    showAndActivate();
}

void VisionResultDialog::onCloseClicked()
{
    // Listeners of closed hear of it before accept hides the dialog and ends any exec() with
    // Accepted.
    emit closed();
    accept();
}
