/*
 * Handles input for the main window. An event filter treats each new mouse press as user activity:
 * it re-arms the screen-off and power-off timers, wakes the screen and starts deferred work. It
 * then routes presses on a few fields to handlers that open an on-screen keypad modally. The same
 * filter follows Show and Hide of other frameless dialogs, which are kept in scrimDialogs, so a
 * black scrim covers this window while any of them is shown. After each keypad closes, its handler
 * restores the placeholder, validates or applies the typed text, and drops focus.
 */
#include "maindialog.h"

#include "keypaddlg.h"
#include "keypadplacement.h"
#include "mainwindowlog.h"
#include "numkeypaddlg.h"
#include "qutils.h"
#include "settingsnotwritten.h"
#include "systemmanager.h"
#include "ui_maindialog.h"

#include <QDebug>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

namespace {

// Converts the configured minutes to timer milliseconds, e.g. 5 minutes gives 300000 ms.
constexpr int msPerMinute = 60000;
// Put in place of the date prompt so the number keypad fills a fixed pattern; its length equals
// dateLength.
const char dateTemplate[] = "____-__-__";
constexpr int dateLength = 10;

} // namespace

bool MainDialog::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Show and Hide only update the scrim and are never consumed; every other type except a mouse
    // press passes straight through.
    if (type == QEvent::Show || type == QEvent::Hide) {
        setDialogScrimVisible(watched, type == QEvent::Show);
        return QDialog::eventFilter(watched, event);
    }
    if (type != QEvent::MouseButtonPress)
        return QDialog::eventFilter(watched, event);

    // Any press is activity. It is not swallowed for that: a press on a dark screen also acts on
    // the widget under it. This filter sees one press once for the window and again for every
    // widget it passes on its way up: only the first counts.
    const auto *press = static_cast<QMouseEvent *>(event);
    // A press counts as new when its timestamp or global position differs from the last one
    // counted; a zero timestamp cannot be told apart, so each such delivery counts.
    if (press->timestamp() == 0 || press->timestamp() != lastPressTimestamp
        || press->globalPos() != lastPressGlobalPos) {
        lastPressTimestamp = press->timestamp();
        lastPressGlobalPos = press->globalPos();
        armPowerTimers();
        SystemManager::instance().screenOn();
        startDeferredWork();
    }

    // Presses on these fields run a modal keypad inside this call and return true, so the field
    // itself never receives the press.
    if (watched == ui->editName) {
        editNameClicked();
        return true;
    }
    if (watched == ui->editDate) {
        editDateClicked();
        return true;
    }
    if (watched == ui->editPrinterID) {
        editPrinterIdClicked();
        return true;
    }
    if (watched == ui->labelParamEmailAddressValue) {
        emailLabelClicked();
        return true;
    }
    if (watched == ui->editSearch) {
        editSearchClicked();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void MainDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject the dialog and hide the whole user interface.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Each start() restarts the timer from zero, so every press pushes the deadline back; a setting
// below 1 stops that timer, and a null timer is skipped.
void MainDialog::armPowerTimers()
{
    if (screenOffTimer) {
        const int minutes = config.autoTimeoutMin;
        if (minutes >= 1) {
            screenOffTimer->start(minutes * msPerMinute);
            qCDebug(lcMainWindow) << "Screen Off timer armed for" << minutes << "minutes";
        } else {
            screenOffTimer->stop();
        }
    }
    if (powerOffTimer) {
        const int minutes = config.autoPoweroffMin;
        if (minutes >= 1) {
            powerOffTimer->start(minutes * msPerMinute);
            qCDebug(lcMainWindow) << "Power Off timer armed for" << minutes << "minutes";
        } else {
            powerOffTimer->stop();
        }
    }
}

void MainDialog::ensureDialogScrim()
{
    // Created once, as a hidden child of this window; it is sized only when the first dialog
    // shows.
    if (dialogScrim)
        return;
    dialogScrim = new QWidget(this);
    dialogScrim->setObjectName(QStringLiteral("dialogScrim"));
    dialogScrim->setStyleSheet(QStringLiteral("background-color: rgb(0,0,0);"));
    dialogScrim->hide();
}

void MainDialog::setDialogScrimVisible(QObject *watched, bool show)
{
    if (show) {
        // The program's own frameless dialogs get the scrim; keypads and choosers are popups and
        // do not.
        auto *dialog = qobject_cast<QDialog *>(watched);
        // Only separate top-level QDialogs with FramelessWindowHint count; this window and popups
        // are excluded.
        if (!dialog || dialog == this || !dialog->isWindow()
            || !dialog->windowFlags().testFlag(Qt::FramelessWindowHint) || dialog->windowType() == Qt::Popup)
            return;
        // A repeated Show of a tracked dialog changes nothing, so no second destroyed connection
        // is made.
        if (scrimDialogs.contains(dialog))
            return;
        ensureDialogScrim();
        // Only the first tracked dialog sizes, raises and shows the scrim, at this window's size
        // at that moment; repaint draws it at once instead of on a later paint event.
        if (scrimDialogs.isEmpty()) {
            dialogScrim->setGeometry(0, 0, width(), height());
            dialogScrim->raise();
            dialogScrim->show();
            dialogScrim->repaint();
        }
        scrimDialogs.insert(dialog);
        // A dialog deleted while shown may never be seen hiding as a dialog.
        connect(dialog, &QObject::destroyed, this,
                [this](QObject *gone) { setDialogScrimVisible(gone, false); });
    } else {
        // Looked up by address: a dialog being destroyed is no longer a QDialog here.
        if (!scrimDialogs.remove(watched))
            return;
        // Drops the destroyed connection so a later deletion does not call back for a dialog that
        // is no longer tracked.
        disconnect(watched, &QObject::destroyed, this, nullptr);
        if (scrimDialogs.isEmpty() && dialogScrim)
            dialogScrim->hide();
    }
    // The depth always equals the number of tracked dialogs.
    dialogScrimDepth = scrimDialogs.size();
}

void MainDialog::editNameClicked()
{
    const QString placeholder = tr("Please enter your name");
    // The placeholder is cleared so the keypad starts empty, and text that is blank after trimming
    // brings it back.
    if (ui->editName->text() == placeholder)
        ui->editName->clear();

    KeypadDlg keypad(this, ui->editName);
    placeKeypadAtBottom(&keypad, frameGeometry());
    keypad.exec();

    if (ui->editName->text().trimmed().isEmpty())
        ui->editName->setText(placeholder);
    ui->editName->clearFocus();
}

void MainDialog::editDateClicked()
{
    // The prompt becomes the template before the keypad opens; the date limit is dateLength
    // characters.
    if (ui->editDate->text() == tr("Year-Month-Date"))
        ui->editDate->setText(QLatin1String(dateTemplate));

    NumKeypadDlg keypad(this, ui->editDate, dateLength, true);
    keypad.adjustSize();
    // Centred, just below the date frame.
    const QPoint below = ui->frameDate->mapToGlobal(QPoint(0, ui->frameDate->height()));
    placeKeypadCentred(&keypad, frameGeometry(), below.y());
    keypad.exec();

    const QString text = ui->editDate->text();
    qCDebug(lcMainWindow).noquote() << "Date set to" << text;
    // An invalid date only raises a box; the typed text stays in the field.
    if (!QUtils::isValidDateString(text.toUtf8().constData()))
        windowBox(tr("Error"), tr("Date is not valid!"));
    else
        qCDebug(lcMainWindow) << "Valid date entered";
    ui->editDate->clearFocus();
}

void MainDialog::editPrinterIdClicked()
{
    if (ui->editPrinterID->text() == tr("Select or enter ID"))
        ui->editPrinterID->clear();

    KeypadDlg keypad(this, ui->editPrinterID);
    placeKeypadAtBottom(&keypad, frameGeometry());
    keypad.exec();

    // Whatever was typed, even empty or the untouched prompt, is handed on.
    applyTypedPrinterId(ui->editPrinterID->text());
    ui->editPrinterID->clearFocus();
}

void MainDialog::emailLabelClicked()
{
    QLabel *label = ui->labelParamEmailAddressValue;
    const QString placeholder = tr("Please Input Email");
    // With no stored address, the label shows the placeholder and is cleared so the keypad starts
    // empty.
    if (config.videoExportEmail.isEmpty())
        label->clear();

    KeypadDlg keypad(this, label);
    placeKeypadAtBottom(&keypad, frameGeometry());
    keypad.exec();

    const QString entered = label->text().trimmed();
    bool notSaved = false;
    // A false return keeps the stored address and restores it or the placeholder; notSaved tells a
    // failed settings write apart from a rejected address.
    if (!config.setVideoExportEmail(entered, &notSaved)) {
        label->setText(config.videoExportEmail.isEmpty() ? placeholder : config.videoExportEmail);
        if (notSaved)
            showSettingsNotWritten(outcomeBoxes);
        else
            windowBox(tr("Error"), tr("Email is not valid!"));
        return;
    }
    label->setText(entered.isEmpty() ? placeholder : entered);
    qCDebug(lcMainWindow).noquote() << "Email updated to"
                                    << (entered.isEmpty() ? QStringLiteral("<empty>") : entered);
}

void MainDialog::editSearchClicked()
{
    // Only the entry; the search starts from its button.
    KeypadDlg keypad(this, ui->editSearch);
    placeKeypadAtBottom(&keypad, frameGeometry());
    keypad.exec();
    ui->editSearch->clearFocus();
}
