// Hidden engineering controls of the camera page: exposure and gain of the ISP, typed on the
// number keypad, written through the media kit, saved and read back.

#include "maindialog.h"

#include "mainwindowlog.h"
#include "mediakit.h"
#include "numkeypaddlg.h"
#include "ui_maindialog.h"

#include <QLineEdit>
#include <QThread>

namespace {

// Exposure is in Q4 units, where 16 is one line, so the range is 1 to 1375 lines.
constexpr int expMin = 16;
constexpr int expMax = 22000;
// Gain is in Q8 units, where 256 is 1x, so the range is 1x to 15.5x.
constexpr int gainMin = 256;
constexpr int gainMax = 3968;

} // namespace

// Negative values are refused before any call is made; the read is only logged on failure, since
// the block is then overwritten whole.
bool MainDialog::applyIspExposureGain(int expQ4, int gainQ8)
{
    if (expQ4 < 0 || gainQ8 < 0) {
        qCWarning(lcMainWindow).nospace() << "[ISP Tuning] Invalid parameters: ispDev=" << 0
                                          << ", expQ4=" << expQ4 << ", gainQ8=" << gainQ8;
        return false;
    }
    IspExposureGainBlock block {};
    const int got = isp_get_cfg(0, 1, 1, &block);
    if (got < 0)
        qCWarning(lcMainWindow) << "[ISP Tuning] isp_get_cfg failed in set:" << got
                                << ", continuing with default values";
    // The aggregate follows IspExposureGainBlock's member order: the value logged as test_mode,
    // then gain before exposure, then two fixed values.
    block = { 4, gainQ8, expQ4, 5500, 0 };
    qCDebug(lcMainWindow) << "[ISP Tuning] Setting: test_mode=4, exp_line=" << expQ4 << "(" << expQ4 / 16
                          << "lines), gain=" << gainQ8 << "(x" << gainQ8 / 256.0 << ")";
    const int set = isp_set_cfg(0, 1, 1, &block);
    if (set < 0) {
        qCWarning(lcMainWindow) << "[ISP Tuning] isp_set_cfg failed:" << set;
        return false;
    }
    // The update is issued only after a successful set.
    isp_update(0);
    return true;
}

// On failure the outputs are left as the caller passed them.
bool MainDialog::readIspExposureGain(int &expQ4, int &gainQ8)
{
    IspExposureGainBlock block {};
    const int got = isp_get_cfg(0, 1, 1, &block);
    if (got < 0) {
        qCWarning(lcMainWindow) << "[ISP Tuning] isp_get_cfg failed:" << got;
        return false;
    }
    expQ4 = block.exposure;
    gainQ8 = block.gain;
    qCDebug(lcMainWindow) << "[ISP Tuning] Read: exp_line=" << expQ4 << "(" << expQ4 / 16
                          << "lines), gain=" << gainQ8 << "(x" << gainQ8 / 256.0 << ")";
    return true;
}

void MainDialog::setupIspHotCorner()
{
    for (QWidget *w :
         { static_cast<QWidget *>(ui->labelIspExp), static_cast<QWidget *>(ui->lineEditIspExp),
           static_cast<QWidget *>(ui->labelIspGain), static_cast<QWidget *>(ui->lineEditIspGain) })
        w->hide();
    ispControlsVisible = false;
    // Without a parent page no hotspot is made; otherwise a transparent 120x80 area covers the
    // page's top-left corner, above its siblings, and is watched by this object's filter.
    if (QWidget *page = ui->labelIspExp->parentWidget()) {
        ispCornerHotspot = new QWidget(page);
        ispCornerHotspot->setObjectName(QStringLiteral("ispCornerHotspot"));
        ispCornerHotspot->setGeometry(0, 0, 120, 80);
        ispCornerHotspot->setStyleSheet(QStringLiteral("background: transparent;"));
        ispCornerHotspot->installEventFilter(this);
        ispCornerHotspot->raise();
        ispCornerHotspot->show();
    }
    for (QLineEdit *edit : { ui->lineEditIspExp, ui->lineEditIspGain }) {
        edit->installEventFilter(this);
        // The fields are read-only except while editIspField's keypad is open.
        edit->setReadOnly(true);
        edit->clear();
    }
    ui->lineEditIspExp->setPlaceholderText(QStringLiteral("Q4"));
    ui->lineEditIspGain->setPlaceholderText(QStringLiteral("Q8"));
    qCDebug(lcMainWindow) << "[ISP Debug] Controls initialized (hidden by default)";
    qCDebug(lcMainWindow) << "[ISP Debug] Exp format: Q4 (16=1line), range:" << expMin << "~" << expMax;
    qCDebug(lcMainWindow) << "[ISP Debug] Gain format: Q8 (256=1x), range:" << gainMin << "~" << gainMax;
}

void MainDialog::toggleIspDebugControls()
{
    ispControlsVisible = !ispControlsVisible;
    for (QWidget *w :
         { static_cast<QWidget *>(ui->labelIspExp), static_cast<QWidget *>(ui->lineEditIspExp),
           static_cast<QWidget *>(ui->labelIspGain), static_cast<QWidget *>(ui->lineEditIspGain) }) {
        w->setVisible(ispControlsVisible);
        if (ispControlsVisible)
            w->raise();
    }
    if (ispControlsVisible) {
        ui->lineEditIspExp->setText(QString::number(config.ispExposure));
        // A gain below 1, including -1, is shown as 256, that is 1x.
        ui->lineEditIspGain->setText(config.ispGain < 1 ? QStringLiteral("256")
                                                        : QString::number(config.ispGain));
    }
    qCDebug(lcMainWindow) << "[ISP Debug] controls" << (ispControlsVisible ? "shown" : "hidden");
}

void MainDialog::onIspExposureInputClicked()
{
    editIspField(true);
}

void MainDialog::onIspGainInputClicked()
{
    editIspField(false);
}

// Reads the current ISP pair, takes a value from the keypad, clamps it and applies it with the
// other value unchanged. It saves to config, waits, then shows the value read back.
void MainDialog::editIspField(bool exposure)
{
    QLineEdit *field = exposure ? ui->lineEditIspExp : ui->lineEditIspGain;
    qCDebug(lcMainWindow) << (exposure ? "[ISP Debug] === Exposure input clicked ==="
                                       : "[ISP Debug] === Gain input clicked ===");
    int curExp = 0;
    int curGain = 0;
    const bool readOk = readIspExposureGain(curExp, curGain);
    // A failed read leaves both current values at 0, so the fallbacks below are used.
    if (!readOk) {
        curExp = 0;
        curGain = 0;
    }
    QString old = field->text();
    if (old == QLatin1String("--"))
        old.clear();
    qCDebug(lcMainWindow).nospace() << "[ISP Debug] Old display text: " << old
                                    << (exposure ? ", ISP current exp=" : ", ISP current gain=")
                                    << (exposure ? curExp : curGain);

    field->setReadOnly(false);
    field->clear();
    // At most 8 digits for exposure and 6 for gain.
    NumKeypadDlg keypad(this, field, exposure ? 8 : 6, false);
    keypad.adjustSize();
    // The keypad's right edge lines up with the field's right edge, 5 pixels below it.
    const QPoint below = field->mapTo(this, QPoint(field->width(), field->height() + 5));
    keypad.move(mapToGlobal(QPoint(below.x() - keypad.width(), below.y())));
    const int result = keypad.exec();
    qCDebug(lcMainWindow) << "[ISP Debug] Keypad dialog result:" << result;
    field->setReadOnly(true);
    const QString text = field->text();
    qCDebug(lcMainWindow) << "[ISP Debug] User input text:" << text;

    // Empty text counts as cancel: the old text is restored, else the current ISP value, else
    // "--".
    if (text.isEmpty()) {
        if (!old.isEmpty())
            field->setText(old);
        else
            field->setText(readOk ? QString::number(exposure ? curExp : curGain) : QStringLiteral("--"));
        qCDebug(lcMainWindow) << "[ISP Debug] User cancelled";
        return;
    }

    // toInt gives 0 for non-digits, which then clamps to the minimum; e.g. exposure 50000 becomes
    // 22000, and gain 100 becomes 256.
    int value = text.toInt();
    int expUsed = 0;
    int gainUsed = 0;
    if (exposure) {
        value = qBound(expMin, value, expMax);
        qCDebug(lcMainWindow) << "[ISP Debug] Clamped value:" << value;
        expUsed = value;
        // The other value keeps the ISP's current one, or 256 gain or 1600 exposure when the read
        // failed.
        gainUsed = readOk ? curGain : 256;
    } else {
        value = qBound(gainMin, value, gainMax);
        qCDebug(lcMainWindow) << "[ISP Debug] Clamped Q8 value:" << value << "(x" << value / 256.0 << ")";
        gainUsed = value;
        expUsed = readOk ? curExp : 1600;
    }
    if (!applyIspExposureGain(expUsed, gainUsed)) {
        field->setText(QStringLiteral("--"));
        qCWarning(lcMainWindow) << (exposure ? "[ISP Debug] Set exposure FAILED via tuning interface"
                                             : "[ISP Debug] Set gain FAILED via tuning interface");
        return;
    }
    if (exposure) {
        config.ispExposure = value;
        config.saveIsp();
        // The other value is saved only if it is -1 or within its range; e.g. a gain of 100 read
        // back is not stored.
        if (gainUsed == -1 || (gainUsed >= gainMin && gainUsed <= gainMax)) {
            config.ispGain = gainUsed;
            config.saveIsp();
        }
    } else {
        if (expUsed == -1 || (expUsed >= expMin && expUsed <= expMax)) {
            config.ispExposure = expUsed;
            config.saveIsp();
        }
        config.ispGain = value;
        config.saveIsp();
    }
    // A short pause before the read-back that confirms the value.
    QThread::msleep(50);
    int backExp = 0;
    int backGain = 0;
    if (readIspExposureGain(backExp, backGain)) {
        const int back = exposure ? backExp : backGain;
        field->setText(QString::number(back));
        if (exposure)
            qCDebug(lcMainWindow).nospace() << "[ISP Debug] Set exposure OK: input=" << value
                                            << ", readback=" << back << " (" << back / 16 << " lines)";
        else
            qCDebug(lcMainWindow).nospace() << "[ISP Debug] Set gain OK: input=" << value
                                            << ", readback=" << back << " (x" << back / 256.0 << ")";
        // A mismatch is only logged; the field shows what the ISP reports.
        if (back != value)
            qCWarning(lcMainWindow) << "[ISP Debug] Readback mismatch! Set:" << value << ", Got:" << back;
    } else {
        field->setText(QString::number(value));
        qCWarning(lcMainWindow) << "[ISP Debug] Readback failed, showing set value";
    }
}

// Nothing is applied when both saved values are -1; if only one is -1, the default 1600 or 256
// stands in. Either way the fields then show the ISP's values.
void MainDialog::applySavedIspValues()
{
    const int exp = config.ispExposure;
    const int gain = config.ispGain;
    if (!(exp == -1 && gain == -1)) {
        const int expUsed = exp == -1 ? 1600 : exp;
        const int gainUsed = gain == -1 ? 256 : gain;
        if (applyIspExposureGain(expUsed, gainUsed)) {
            qCDebug(lcMainWindow).nospace()
                << "[Preview] Applied saved ISP settings: exp=" << expUsed << (exp == -1 ? " (default)" : "")
                << ", gain=" << gainUsed << (gain == -1 ? " (default)" : "");
            QThread::msleep(20);
        }
    }
    int readExp = 0;
    int readGain = 0;
    if (readIspExposureGain(readExp, readGain)) {
        ui->lineEditIspExp->setText(QString::number(readExp));
        ui->lineEditIspGain->setText(QString::number(readGain));
        qCDebug(lcMainWindow) << "[Preview] ISP values: exp=" << readExp << "(" << readExp / 16
                              << "lines), gain=" << readGain << "(x" << readGain / 256.0 << ")";
    } else {
        qCDebug(lcMainWindow) << "[Preview] Failed to read ISP values via tuning interface";
    }
}
