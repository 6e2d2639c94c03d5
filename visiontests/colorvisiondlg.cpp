/*
 * Runs the colour-vision plate test in one frameless dialog whose stacked widget switches among a
 * test page, a result page, a wrong-plate preview and a history page. The ColorVisionTest member
 * holds plates, answers and the verdict; showItem draws the current plate from it, and an option
 * click records a final answer and arms a single-shot timer that moves to the next plate or to
 * showResult. showResult appends at most one CvtRecord per run through CvtRecordStore, guarded by
 * resultSaved until a restart. The history page reloads the store on every refresh and keeps its
 * selection as positions in the loaded record list, which both the preview and the delete use.
 */
#include "colorvisiondlg.h"
#include "ui_colorvisiondlg.h"

#include "clock.h"
#include "cvtrecordstore.h"
#include "eyetesthistory.h"
#include "keypaddlg.h"
#include "msgdialog.h"
#include "visionrecordqueries.h"
#include "visiontestslog.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QTimer>
#include <QtMath>

namespace {

// Delay in milliseconds between an answer and the move to the next plate; the feedback label stays
// visible during it.
constexpr int autoAdvanceMs = 1200;
// Record count at which each save warns; it also appears as the denominator of the history note.
constexpr int recordWarningLimit = 1000;
// Horizontal distance in pixels between press and release on the preview image that counts as a
// swipe.
constexpr int swipeThreshold = 60;
// Chip height and the gap used both between chips in a row and between rows.
constexpr int chipHeight = 44;
constexpr int chipGap = 12;
// The MsgDialog::clickedButton value that on_buttonHistoryDelete_clicked accepts as confirming the
// delete.
constexpr int confirmButton = 2;

// Colours for a correct or normal result, a wrong or deficient one, and the neutral "Not answered"
// conclusion.
const char *const correctColour = "rgb(50,227,233)";
const char *const wrongColour = "rgb(204,0,0)";
const char *const greyColour = "rgb(136,138,133)";
// The stored conclusions, shown translated in the history.
const char *const deficiencyText = QT_TRANSLATE_NOOP("ColorVisionDlg", "Color Vision Deficiency");
// Records store these source strings rather than their translations, so refreshHistory can compare
// record.conclusion with deficiencyText in any language and translate it only for display.
const char *const normalText = QT_TRANSLATE_NOOP("ColorVisionDlg", "Normal Color Vision");

// The other texts that reach the dialog from outside its code and are shown translated: the
// figure plates' answers of the configuration (a number answer is shown as written) and the
// stored genders.
[[maybe_unused]] const char *const outsideTexts[] = {
    QT_TRANSLATE_NOOP("ColorVisionDlg", "Nothing"),
    QT_TRANSLATE_NOOP("ColorVisionDlg", "Can't tell"),
    QT_TRANSLATE_NOOP("ColorVisionDlg", "Circle"),
    QT_TRANSLATE_NOOP("ColorVisionDlg", "Circle triangle"),
    QT_TRANSLATE_NOOP("ColorVisionDlg", "Scissors circle"),
    QT_TRANSLATE_NOOP("ColorVisionDlg", "Square"),
    QT_TRANSLATE_NOOP("ColorVisionDlg", "Square Triangle"),
    QT_TRANSLATE_NOOP("ColorVisionDlg", "Teapot"),
    QT_TRANSLATE_NOOP("ColorVisionDlg", "Triangle"),
    QT_TRANSLATE_NOOP("ColorVisionDlg", "Male"),
    QT_TRANSLATE_NOOP("ColorVisionDlg", "Female"),
};

// Looks the text up in the ColorVisionDlg context; text with no translation comes back unchanged,
// which is how a number answer shows as written.
QString translated(const QString &source)
{
    return QCoreApplication::translate("ColorVisionDlg", source.toUtf8().constData());
}

// Rounds the local x to the nearest integer, halves upward: 12.5 gives 13 and -12.5 gives -12.
int roundedX(const QMouseEvent *event)
{
    return qFloor(event->localPos().x() + 0.5);
}

} // namespace

ColorVisionDlg::ColorVisionDlg(const QString &name, const QString &gender, const QString &birthDate,
                               QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ColorVisionDlg)
    , userName(name)
    , gender(gender)
    , birthDate(birthDate)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);

    // The list order is the option order: button i shows plate.options[i] in showItem.
    optionButtons = { ui->buttonOption1, ui->buttonOption2, ui->buttonOption3, ui->buttonOption4 };
    for (QPushButton *button : qAsConst(optionButtons)) {
        button->setCheckable(true);
        // The buttons are checkable so the chosen answer stays marked when a plate is shown again.
        connect(button, &QPushButton::clicked, this, &ColorVisionDlg::onOptionClicked);
    }

    // The preview label is filtered for swipes and the search field for presses that open the
    // keypad.
    ui->labelPreviewImage->installEventFilter(this);
    ui->editHistorySearch->installEventFilter(this);

    autoAdvanceTimer = new QTimer(this);
    autoAdvanceTimer->setObjectName(QStringLiteral("autoAdvanceTimer"));
    // Single-shot, so each answer schedules exactly one advance; start() on a running timer
    // restarts it.
    autoAdvanceTimer->setSingleShot(true);
    connect(autoAdvanceTimer, &QTimer::timeout, this, &ColorVisionDlg::onAutoAdvance);

    QTableWidget *table = ui->tableHistory;
    table->setIconSize(QSize(28, 28));
    ui->buttonHistorySelectAll->setIcon(checkIcon(false));
    ui->buttonHistoryAbnormalOnly->setIcon(checkIcon(false));
    connect(table, &QTableWidget::cellClicked, this, &ColorVisionDlg::onHistoryCellClicked);
    // The text buttons beside the icons run the same slots, so a click on the label acts like a
    // click on its icon.
    connect(ui->buttonHistorySelectAllText, &QPushButton::clicked, this,
            &ColorVisionDlg::on_buttonHistorySelectAll_clicked);
    connect(ui->buttonHistoryAbnormalOnlyText, &QPushButton::clicked, this,
            &ColorVisionDlg::on_buttonHistoryAbnormalOnly_clicked);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Dragging the viewport with the left button scrolls the table kinetically; overshoot is
    // switched off so the list does not bounce past its ends.
    QScroller::grabGesture(table->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(table->viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(properties);

    // The configuration is read from the cvt folder beside the executable; configLoaded gates
    // showItem and the centring of message boxes.
    configLoaded = test.loadConfig(
        QCoreApplication::applicationDirPath() + QStringLiteral("/cvt/cvt_config.json"), nullptr, true);
    if (configLoaded) {
        ui->stackedWidget->setCurrentWidget(ui->pageTest);
        showItem();
    } else {
        // The dialog is still being constructed here, so the box is modal on its own and the
        // reject is queued to take effect once the caller's event loop runs.
        showMessage(tr("Error"), tr("Color vision config not available"), QString(), tr("OK"), QString());
        // Closes the dialog at the first turn of the caller's exec().
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}

ColorVisionDlg::~ColorVisionDlg()
{
    delete ui;
}

// Returns the box's exec() result and, when clicked is given, the button the user pressed, so
// callers can tell a confirming button from any other close.
int ColorVisionDlg::showMessage(const QString &title, const QString &text, const QString &left,
                                const QString &middle, const QString &right, int *clicked)
{
    MsgDialog box;
    box.setMessage(title, text, left, middle, right);
    // The configuration error shows before the dialog is placed; the box centres on the screen.
    if (configLoaded)
        centreOn(&box);
    const int result = box.exec();
    if (clicked)
        *clicked = box.clickedButton;
    return result;
}

void ColorVisionDlg::showImage(QLabel *label, const QString &path)
{
    // A missing or unreadable file gives a null pixmap; the label then shows text instead of the
    // previous image. The image is scaled to the label's size at the time of the call.
    const QPixmap pixmap(path);
    if (pixmap.isNull()) {
        label->setPixmap(QPixmap());
        label->setText(tr("Image load failed"));
        return;
    }
    label->setPixmap(pixmap.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void ColorVisionDlg::showFeedback(bool correct)
{
    // Colour and text say only whether this plate's answer was right.
    ui->labelFeedback->setText(correct ? tr("Normal Color Vision") : tr("Color Vision Deficiency"));
    ui->labelFeedback->setStyleSheet(QStringLiteral("font-size: 32px; color: %1;")
                                         .arg(QLatin1String(correct ? correctColour : wrongColour)));
}

// Draws the current plate and restores its saved answer: an answered plate shows its choice
// checked, its buttons disabled and its feedback recomputed; an unanswered one has enabled buttons
// and no feedback.
void ColorVisionDlg::showItem()
{
    if (!configLoaded)
        return;
    // Stops any pending advance so it cannot skip the plate being drawn.
    autoAdvanceTimer->stop();

    const CvtItem &plate = test.currentItem();
    // Only a plate type of exactly "figure" asks for a figure; every other type asks for a number.
    ui->labelQuestion->setText(plate.type == QLatin1String("figure") ? tr("What figure do you see?")
                                                                     : tr("What number do you see?"));
    showImage(ui->labelImage, plate.imagePath);

    const QString answer = test.answerFor(plate.id);
    // Buttons past the plate's option count are unchecked and hidden; a plate with three options
    // hides the fourth button.
    for (int i = 0; i < optionButtons.size(); ++i) {
        QPushButton *button = optionButtons.at(i);
        if (i < plate.options.size()) {
            const QString option = plate.options.at(i);
            button->setText(translated(option));
            // The untranslated option is kept on the button because setAnswer and isCorrect need
            // the configuration's text, not the shown one.
            button->setProperty("cvtOption", option);
            button->setChecked(option == answer);
            button->show();
            button->setEnabled(answer.isEmpty());
        } else {
            button->setChecked(false);
            button->hide();
        }
    }

    if (answer.isEmpty())
        ui->labelFeedback->clear();
    else
        showFeedback(test.isCorrect(plate.id, answer));

    // Progress is one-based: index 0 of 12 plates shows "1 / 12".
    ui->labelProgress->setText(QStringLiteral("%1 / %2").arg(test.currentIndex() + 1).arg(test.itemCount()));
    // On the first plate the button reads "Return" and closes the dialog.
    ui->buttonPrev->setText(test.currentIndex() != 0 ? tr("Previous") : tr("Return"));
    ui->buttonPrev->setEnabled(true);
    ui->buttonNext->setVisible(true);
    ui->buttonNext->setEnabled(true);
    ui->buttonFinish->setVisible(true);
    ui->buttonFinish->setEnabled(true);
}

// Records the clicked option as the answer for the current plate, shows right or wrong, locks the
// buttons and starts the advance timer.
void ColorVisionDlg::onOptionClicked()
{
    auto *sender = qobject_cast<QPushButton *>(QObject::sender());
    if (!sender)
        return;
    // The stored property, not the translated button text, is the answer.
    const QString option = sender->property("cvtOption").toString();
    const int id = test.currentItem().id;
    test.setAnswer(id, option);
    showFeedback(test.isCorrect(id, option));
    // An answer is final for the run.
    for (QPushButton *button : qAsConst(optionButtons)) {
        // Clicking a checkable button toggles it, so each button's checked state is set again
        // explicitly; only the sender stays checked.
        button->setChecked(button == sender);
        button->setEnabled(false);
    }
    autoAdvanceTimer->start(autoAdvanceMs);
}

// Shared by the timer and the Next button: moves to the next plate, or shows the result from the
// last plate, answered or not.
void ColorVisionDlg::onAutoAdvance()
{
    if (test.currentIndex() < test.itemCount() - 1) {
        test.next();
        showItem();
    } else {
        showResult();
    }
}

// Steps back one plate; from the first plate it closes the dialog instead.
void ColorVisionDlg::on_buttonPrev_clicked()
{
    autoAdvanceTimer->stop();
    if (test.currentIndex() == 0) {
        close();
        return;
    }
    test.prev();
    showItem();
}

// Next does not need an answer; unanswered plates simply stay unanswered.
void ColorVisionDlg::on_buttonNext_clicked()
{
    autoAdvanceTimer->stop();
    onAutoAdvance();
}

// Ends the run at once; any plates not reached stay unanswered and the verdict comes from
// ColorVisionTest.
void ColorVisionDlg::on_buttonFinish_clicked()
{
    autoAdvanceTimer->stop();
    showResult();
}

// Clears the answers and resultSaved, so the new run saves its own record.
void ColorVisionDlg::on_buttonRestart_clicked()
{
    autoAdvanceTimer->stop();
    test.reset();
    resultSaved = false;
    ui->stackedWidget->setCurrentWidget(ui->pageTest);
    showItem();
}

void ColorVisionDlg::on_buttonExit_clicked()
{
    autoAdvanceTimer->stop();
    close();
}

// Stops the timer so no advance runs after the dialog is hidden or closed.
void ColorVisionDlg::hideEvent(QHideEvent *event)
{
    autoAdvanceTimer->stop();
    QDialog::hideEvent(event);
}

// Shows the verdict, counts and wrong-plate chips, and saves the run once. Reaching the result
// again after returning from another page saves nothing new while resultSaved is true.
void ColorVisionDlg::showResult()
{
    const CvtVerdict verdict = test.verdict();
    QString conclusion;
    // Grey stays the colour for NotAnswered, the only verdict not matched in the switch below.
    const char *colour = greyColour;
    switch (verdict) {
    case Normal:
        conclusion = tr("Normal Color Vision");
        colour = correctColour;
        break;
    case Deficiency:
        conclusion = tr("Color Vision Deficiency");
        colour = wrongColour;
        break;
    case NotAnswered:
        conclusion = tr("Not answered");
        break;
    }
    ui->labelConclusion->setText(conclusion);
    ui->labelConclusion->setStyleSheet(
        QStringLiteral("font-size: 40px; color: %1;").arg(QLatin1String(colour)));
    ui->labelStats->setText(tr("Total %1  Correct %2  Wrong %3")
                                .arg(test.itemCount())
                                .arg(test.correctCount())
                                .arg(test.wrongCount()));

    const QList<WrongPlateEntry> entries = test.wrongEntries();
    if (entries.isEmpty())
        ui->labelWrong->clear();
    else
        ui->labelWrong->setText(tr("Wrong items:"));
    buildWrongChips(entries);

    // A run with no answer is never saved; a failed append leaves resultSaved false, so the next
    // showResult tries again.
    if (verdict != NotAnswered && !resultSaved) {
        CvtRecord record;
        record.name = userName;
        record.gender = gender;
        record.birthDate = birthDate;
        record.testTime = platform::Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        // The source string is saved, not the translation, so records match deficiencyText
        // whatever the language.
        record.conclusion = QLatin1String(verdict == Deficiency ? deficiencyText : normalText);
        record.total = test.itemCount();
        record.correct = test.correctCount();
        record.wrong = test.wrongCount();
        QStringList ids;
        const QList<int> wrongIds = test.wrongItemIds();
        for (const int id : wrongIds)
            ids << QString::number(id);
        // Ids are joined with single spaces, e.g. 3 and 7 become "3 7"; wrongPlatesOfRecord splits
        // them back.
        record.wrongIds = ids.join(QLatin1Char(' '));
        if (CvtRecordStore::append(record)) {
            resultSaved = true;
            // A warning, not a limit: every later save repeats it until records are deleted.
            if (CvtRecordStore::count() >= recordWarningLimit)
                showMessage(tr("Storage Full"),
                            tr("Records reached the limit of %1.\nPlease clear old records in History.")
                                .arg(recordWarningLimit),
                            QString(), tr("OK"), QString());
        } else {
            qCWarning(lcVisionTests) << "cvt: failed to save color vision record";
        }
    }

    ui->stackedWidget->setCurrentWidget(ui->pageResult);
}

// Lays out one button per wrong plate, centred in the chip area, in rows that wrap by width.
void ColorVisionDlg::buildWrongChips(const QList<WrongPlateEntry> &entries)
{
    // Old chips are deleted later, as they may still be handling the click that led here.
    for (QPushButton *chip : qAsConst(wrongChips))
        chip->deleteLater();
    wrongChips.clear();
    if (entries.isEmpty())
        return;

    const int areaWidth = ui->widgetWrongChips->width();
    const int areaHeight = ui->widgetWrongChips->height();
    const QFontMetrics metrics(font());

    QList<int> widths;
    QList<int> rowOf;
    QList<int> rowWidths;
    int x = 0;
    int row = 0;
    // First pass fills rows greedily: a chip starts a new row only when the row already holds a
    // chip and the chip would pass the right edge, so a chip wider than the area gets a row of its
    // own.
    for (const WrongPlateEntry &entry : entries) {
        // At least 44 pixels wide, else the number's width plus 28 pixels of padding.
        const int w = qMax(44, metrics.horizontalAdvance(QString::number(entry.number)) + 28);
        if (x > 0 && x + w > areaWidth) {
            ++row;
            x = 0;
        }
        widths << w;
        rowOf << row;
        x += w + chipGap;
        if (rowWidths.size() <= row)
            rowWidths << 0;
        // The row width excludes the trailing gap: with a 300-pixel area and 100-pixel chips the
        // second chip ends a row of 212 pixels, and the third (224 + 100 > 300) starts row 1.
        rowWidths[row] = x - chipGap;
    }

    const int rows = rowWidths.size();
    // The block of rows is centred vertically: two rows in a 200-pixel area take 100 pixels, so
    // top is 50; the clamp at zero lets extra rows run off the bottom.
    const int top = qMax(0, (areaHeight - (chipHeight * rows + chipGap * (rows - 1))) / 2);
    QList<int> left;
    // Each row is centred on its own: a 212-pixel row in 300 pixels starts at 44.
    for (const int used : qAsConst(rowWidths))
        left << qMax(0, (areaWidth - used) / 2);

    for (int i = 0; i < entries.size(); ++i) {
        auto *chip = new QPushButton(QString::number(entries.at(i).number), ui->widgetWrongChips);
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setStyleSheet(QStringLiteral(
            "QPushButton { background-color: rgb(36,36,36); color: rgb(50,227,233); border: none; "
            "border-radius: 8px; font-size: 24px; } QPushButton:pressed { background-color: rgb(50,227,233); "
            "color: black; }"));
        const int r = rowOf.at(i);
        chip->setGeometry(left.at(r), top + (chipHeight + chipGap) * r, widths.at(i), chipHeight);
        // The chip's index into entries; onWrongChipClicked looks it up in test.wrongEntries(), so
        // it matches only while that gives the list the chips were built from.
        chip->setProperty("wrongIndex", i);
        connect(chip, &QPushButton::clicked, this, &ColorVisionDlg::onWrongChipClicked);
        chip->show();
        wrongChips << chip;
        // Moves the row's cursor past this chip and its gap for the next chip in the same row.
        left[r] += widths.at(i) + chipGap;
    }
}

void ColorVisionDlg::onWrongChipClicked()
{
    auto *chip = qobject_cast<QPushButton *>(sender());
    if (!chip)
        return;
    openPreview(test.wrongEntries(), chip->property("wrongIndex").toInt(), ui->pageResult);
}

// Shows the given plates on the preview page starting at startIndex, clamped into range (5 with
// three entries opens the third); an empty list leaves the current page as it is.
void ColorVisionDlg::openPreview(const QList<WrongPlateEntry> &entries, int startIndex, QWidget *returnPage)
{
    previewEntries = entries;
    if (entries.isEmpty())
        return;
    previewReturnPage = returnPage;
    previewIndex = qBound(0, startIndex, entries.size() - 1);
    showPreviewItem();
    ui->stackedWidget->setCurrentWidget(ui->pagePreview);
}

void ColorVisionDlg::showPreviewItem()
{
    // Nothing is drawn for an index outside the list.
    if (previewIndex < 0 || previewIndex >= previewEntries.size())
        return;
    const WrongPlateEntry &entry = previewEntries.at(previewIndex);
    // The title shows the plate's number; the counter shows its position in this preview.
    ui->labelPreviewTitle->setText(tr("Item %1").arg(entry.number));
    ui->labelPreviewCount->setText(
        QStringLiteral("%1 / %2").arg(previewIndex + 1).arg(previewEntries.size()));
    showImage(ui->labelPreviewImage, entry.imagePath);
    ui->buttonPreviewPrev->setEnabled(previewIndex >= 1);
    ui->buttonPreviewNext->setEnabled(previewIndex < previewEntries.size() - 1);
}

// Steps past either end are ignored, so a swipe at the first or last plate does nothing.
void ColorVisionDlg::stepPreview(int delta)
{
    const int index = previewIndex + delta;
    if (index < 0 || index >= previewEntries.size())
        return;
    previewIndex = index;
    showPreviewItem();
}

void ColorVisionDlg::on_buttonPreviewPrev_clicked()
{
    stepPreview(-1);
}

void ColorVisionDlg::on_buttonPreviewNext_clicked()
{
    stepPreview(1);
}

void ColorVisionDlg::on_buttonPreviewReturn_clicked()
{
    // Returns to the page that opened the preview, or the result page if none was recorded.
    ui->stackedWidget->setCurrentWidget(previewReturnPage ? previewReturnPage : ui->pageResult);
}

// Centres the child on this dialog's frame; a null child is ignored.
void ColorVisionDlg::centreOn(QWidget *child)
{
    if (!child)
        return;
    const QRect frame = frameGeometry();
    child->move((frame.left() + frame.right()) / 2 - child->width() / 2,
                (frame.top() + frame.bottom()) / 2 - child->height() / 2);
}

bool ColorVisionDlg::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the preview image notes its x; the release compares against it. Leftward swipes
    // go forward: press at 400 and release at 320 gives -80, the next plate. Both return false, so
    // the label still gets its events.
    if (watched == ui->labelPreviewImage) {
        if (event->type() == QEvent::MouseButtonPress) {
            swipeStartX = roundedX(static_cast<QMouseEvent *>(event));
            swipeActive = true;
            return false;
        }
        // swipeActive keeps a release without a matching press on the label from counting as a
        // swipe.
        if (event->type() == QEvent::MouseButtonRelease && swipeActive) {
            const int dx = roundedX(static_cast<QMouseEvent *>(event)) - swipeStartX;
            swipeActive = false;
            if (dx <= -swipeThreshold)
                stepPreview(1);
            else if (dx >= swipeThreshold)
                stepPreview(-1);
            return false;
        }
    }
    if (watched == ui->editHistorySearch && event->type() == QEvent::MouseButtonPress) {
        // The on-screen keyboard types into the field; the field itself never takes the touch.
        KeypadDlg keypad(this, ui->editHistorySearch);
        // The keypad opens modally, centred horizontally on the dialog and resting on its bottom
        // edge.
        const QRect frame = frameGeometry();
        keypad.move((frame.left() + frame.right()) / 2 - keypad.width() / 2,
                    frame.bottom() - keypad.height());
        keypad.exec();
        ui->editHistorySearch->clearFocus();
        // Returning true keeps the press from the field, so it does not take the touch itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- history page ----

void ColorVisionDlg::on_buttonHistory_clicked()
{
    openHistory();
}

void ColorVisionDlg::on_buttonHistoryEntry_clicked()
{
    openHistory();
}

// Opens the history with no filter, no search and no selection, and remembers the current page so
// Return goes back to it.
void ColorVisionDlg::openHistory()
{
    autoAdvanceTimer->stop();
    historyReturnPage = ui->stackedWidget->currentWidget();
    abnormalOnly = false;
    selectedRecords.clear();
    ui->buttonHistoryAbnormalOnly->setIcon(checkIcon(false));
    {
        // The search is cleared with signals blocked, so its textChanged slot does not refresh a
        // second time before the refresh below.
        const QSignalBlocker blocker(ui->editHistorySearch);
        ui->editHistorySearch->clear();
    }
    layoutHistoryToolbar();
    refreshHistory();
    ui->tableHistory->verticalScrollBar()->setValue(0);
    ui->stackedWidget->setCurrentWidget(ui->pageHistory);
}

// Goes back to the result page only if history was opened from there; from any other page it
// returns to the test page, redrawing the current plate.
void ColorVisionDlg::on_buttonHistoryReturn_clicked()
{
    autoAdvanceTimer->stop();
    if (historyReturnPage == ui->pageResult) {
        ui->stackedWidget->setCurrentWidget(ui->pageResult);
    } else {
        ui->stackedWidget->setCurrentWidget(ui->pageTest);
        showItem();
    }
}

// Right-aligns the abnormal-only text with the table's right edge, puts its icon 4 pixels to the
// left, and lets the search field run from x 400 to 16 pixels before the icon, at least 120 wide:
// an icon at x 900 gives a 484-pixel field.
void ColorVisionDlg::layoutHistoryToolbar()
{
    QPushButton *icon = ui->buttonHistoryAbnormalOnly;
    QPushButton *text = ui->buttonHistoryAbnormalOnlyText;
    if (!icon || !text)
        return;
    const int right = ui->tableHistory->x() + ui->tableHistory->width() - 1;
    QFont font = text->font();
    font.setPixelSize(22);
    // Measured at 22 pixels, and given 6 pixels of padding.
    const int tw = QFontMetrics(font).horizontalAdvance(text->text());
    const int y = icon->y();
    text->setGeometry(right + 1 - (tw + 6), y, tw + 6, text->height());
    icon->move(text->x() - 4 - icon->width(), y);
    QLineEdit *search = ui->editHistorySearch;
    search->setGeometry(400, y, qMax(120, icon->x() - 416), search->height());
}

// Reloads the record file, filters it, and rebuilds the table; visibleRows maps each table row to
// a position in the loaded list, and that position is what selection, preview and delete use.
void ColorVisionDlg::refreshHistory()
{
    const QList<CvtRecord> records = CvtRecordStore::loadAll();
    visibleRows = filterCvtRecords(records, abnormalOnly, ui->editHistorySearch->text());
    const int n = visibleRows.size();

    QTableWidget *table = ui->tableHistory;
    table->clearContents();
    table->clearSpans();
    table->setColumnCount(6);
    table->setHorizontalHeaderLabels(
        { QString(), tr("Name"), tr("Sex"), tr("Birth date"), tr("Test time"), tr("Conclusion") });
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 64);
    for (int c = 1; c <= 4; ++c)
        header->setSectionResizeMode(c, QHeaderView::Interactive);
    header->setSectionResizeMode(5, QHeaderView::Stretch);
    table->setWordWrap(false);
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: rgb(36,36,36); color: "
                                         "rgb(50,227,233); border: none; padding: 8px; font-size: 24px; }"));
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(48);

    // With no matching records, one row spanning all six columns says so; visibleRows is empty, so
    // clicks on it are ignored.
    if (n == 0) {
        table->setRowCount(1);
        auto *item = new QTableWidgetItem(tr("No records"));
        item->setTextAlignment(Qt::AlignCenter);
        table->setItem(0, 0, item);
        table->setSpan(0, 0, 1, 6);
    } else {
        // Updates are paused while the rows are filled and columns sized, then resumed once.
        table->setUpdatesEnabled(false);
        table->setRowCount(n);
        for (int r = 0; r < n; ++r) {
            const int p = visibleRows.at(r);
            const CvtRecord &record = records.at(p);
            const QList<WrongPlateEntry> entries = wrongPlatesOfRecord(record);

            auto *check = new QTableWidgetItem;
            // Selection is looked up by record position, so a record keeps its checkmark across
            // searches that keep showing it.
            check->setIcon(checkIcon(selectedRecords.contains(p)));
            check->setTextAlignment(Qt::AlignCenter);
            table->setItem(r, 0, check);

            const QStringList texts
                = { record.name.isEmpty() ? tr("(no name)") : record.name, translated(record.gender),
                    record.birthDate, record.testTime, translated(record.conclusion) };
            for (int c = 0; c < texts.size(); ++c) {
                auto *item = new QTableWidgetItem(texts.at(c));
                item->setTextAlignment(Qt::AlignCenter);
                table->setItem(r, c + 1, item);
            }
            QTableWidgetItem *conclusion = table->item(r, 5);
            // Only the stored deficiencyText conclusion is red; every other value is green.
            conclusion->setForeground(QBrush(record.conclusion == QLatin1String(deficiencyText)
                                                 ? QColor(255, 100, 100)
                                                 : QColor(100, 255, 100)));
            // An underline marks a conclusion whose record has wrong plates, which a click on that
            // cell previews.
            if (!entries.isEmpty()) {
                QFont font = conclusion->font();
                font.setUnderline(true);
                conclusion->setFont(font);
            }
        }
        for (int c = 1; c <= 4; ++c)
            table->resizeColumnToContents(c);
        table->setUpdatesEnabled(true);
    }

    // With a search the note gives the match count; without one it gives the total against the
    // warning limit, e.g. "37 / 1000 records".
    if (!ui->editHistorySearch->text().trimmed().isEmpty())
        ui->labelHistoryNote->setText(tr("%1 matching records").arg(n));
    else
        ui->labelHistoryNote->setText(tr("%1 / %2 records").arg(records.size()).arg(recordWarningLimit));

    // Select-all and delete need at least one visible row.
    const bool any = n > 0;
    ui->buttonHistorySelectAll->setEnabled(any);
    ui->buttonHistorySelectAllText->setEnabled(any);
    ui->buttonHistoryDelete->setEnabled(any);
    updateSelectAllIcon();
}

// Turns the record's space-separated ids into plate entries through the test configuration; parts
// that are not base-10 numbers are skipped, so "3 x 7" gives ids 3 and 7.
QList<WrongPlateEntry> ColorVisionDlg::wrongPlatesOfRecord(const CvtRecord &record) const
{
    QList<int> ids;
    const QStringList parts = record.wrongIds.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        bool ok = false;
        const int id = part.toInt(&ok, 10);
        if (ok)
            ids << id;
    }
    return test.wrongEntriesForIds(ids);
}

// A click on the check column toggles that record's selection; a click on the conclusion opens the
// record's wrong plates in the preview, returning to the history.
void ColorVisionDlg::onHistoryCellClicked(int row, int col)
{
    // Rows outside visibleRows, such as the "No records" row, do nothing.
    if (row < 0 || row >= visibleRows.size())
        return;
    const int p = visibleRows.at(row);
    if (col == 0) {
        if (selectedRecords.contains(p))
            selectedRecords.remove(p);
        else
            selectedRecords.insert(p);
        if (QTableWidgetItem *item = ui->tableHistory->item(row, 0))
            item->setIcon(checkIcon(selectedRecords.contains(p)));
        updateSelectAllIcon();
    } else if (col == 5) {
        // The file is read again, and a position past its end is ignored.
        const QList<CvtRecord> records = CvtRecordStore::loadAll();
        if (p < records.size()) {
            const QList<WrongPlateEntry> entries = wrongPlatesOfRecord(records.at(p));
            if (!entries.isEmpty())
                openPreview(entries, 0, ui->pageHistory);
        }
    }
}

// Checked only when every visible row is selected; an empty table shows it unchecked.
void ColorVisionDlg::updateSelectAllIcon()
{
    bool all = !visibleRows.isEmpty();
    for (const int p : qAsConst(visibleRows)) {
        if (!selectedRecords.contains(p)) {
            all = false;
            break;
        }
    }
    ui->buttonHistorySelectAll->setIcon(checkIcon(all));
}

// If any visible row is unselected, selects all visible rows; otherwise unselects them all. Rows
// hidden by the filter keep their state.
void ColorVisionDlg::on_buttonHistorySelectAll_clicked()
{
    if (visibleRows.isEmpty())
        return;
    bool anyUnselected = false;
    for (const int p : qAsConst(visibleRows))
        anyUnselected = anyUnselected || !selectedRecords.contains(p);
    for (const int p : qAsConst(visibleRows)) {
        if (anyUnselected)
            selectedRecords.insert(p);
        else
            selectedRecords.remove(p);
    }
    const QIcon icon = checkIcon(anyUnselected);
    for (int r = 0; r < visibleRows.size(); ++r) {
        if (QTableWidgetItem *item = ui->tableHistory->item(r, 0))
            item->setIcon(icon);
    }
    ui->buttonHistorySelectAll->setIcon(icon);
}

void ColorVisionDlg::on_buttonHistoryDelete_clicked()
{
    // An empty selection only asks the user to select records.
    if (selectedRecords.isEmpty()) {
        showMessage(tr("Delete Records"), tr("Please select records to delete."), QString(), tr("OK"),
                    QString());
        return;
    }
    int clicked = -1;
    const int result = showMessage(tr("Delete Records"),
                                   tr("Delete the selected %1 record(s)?").arg(selectedRecords.size()),
                                   tr("Cancel"), QString(), tr("Delete"), &clicked);
    // Only the Delete button confirms; a box closed any other way deletes nothing.
    if (result != QDialog::Accepted || clicked != confirmButton)
        return;

    // The selected positions go to the store; on failure the selection and table stay as they are.
    if (CvtRecordStore::removeRecords(selectedRecords.values())) {
        selectedRecords.clear();
        refreshHistory();
    } else {
        showMessage(tr("Delete Records"), tr("Failed to update records."), QString(), tr("OK"), QString());
    }
}

// Toggles the filter; the selection is cleared because the table is about to show a different set
// of records.
void ColorVisionDlg::on_buttonHistoryAbnormalOnly_clicked()
{
    abnormalOnly = !abnormalOnly;
    ui->buttonHistoryAbnormalOnly->setIcon(checkIcon(abnormalOnly));
    selectedRecords.clear();
    refreshHistory();
    ui->tableHistory->verticalScrollBar()->setValue(0);
}

// Every text change refreshes the table from the file, clears the selection and scrolls to the
// top.
void ColorVisionDlg::on_editHistorySearch_textChanged(const QString &text)
{
    Q_UNUSED(text)
    selectedRecords.clear();
    refreshHistory();
    ui->tableHistory->verticalScrollBar()->setValue(0);
}
