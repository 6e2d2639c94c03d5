/*
 * Declares the colour-vision dialog, whose on_<object>_<signal> slots follow Qt's auto-connect
 * naming for the designer form. Its private state falls into four groups: the run (test, answer
 * buttons, advance timer, resultSaved), the history table (selected and visible record positions,
 * filter flag), the preview (entries, index, return page, swipe start) and the person whose name,
 * gender and birth date go into each saved record.
 */
#pragma once

#include "colorvisiontest.h"
#include "cvtrecord.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;

namespace Ui {
class ColorVisionDlg;
}

// The colour-vision plate test: one plate at a time with up to four answers, the result with a
// chip per wrong plate, a preview of wrong plates and the history of saved results. Each finished
// run with at least one answer appends one record to "cvt_result.txt".
class ColorVisionDlg : public QDialog
{
    Q_OBJECT

public:
    ColorVisionDlg(const QString &name, const QString &gender, const QString &birthDate, QWidget *parent);
    ~ColorVisionDlg() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void onOptionClicked();
    void onAutoAdvance();
    void on_buttonPrev_clicked();
    void on_buttonNext_clicked();
    void on_buttonFinish_clicked();
    void on_buttonRestart_clicked();
    void on_buttonExit_clicked();
    void on_buttonHistory_clicked();
    void on_buttonHistoryEntry_clicked();
    void on_buttonHistoryReturn_clicked();
    void on_buttonHistorySelectAll_clicked();
    void on_buttonHistoryDelete_clicked();
    void on_buttonHistoryAbnormalOnly_clicked();
    void on_editHistorySearch_textChanged(const QString &text);
    void onHistoryCellClicked(int row, int col);
    void onWrongChipClicked();
    void on_buttonPreviewPrev_clicked();
    void on_buttonPreviewNext_clicked();
    void on_buttonPreviewReturn_clicked();

private:
    void showItem();
    void showResult();
    void buildWrongChips(const QList<WrongPlateEntry> &entries);
    void openPreview(const QList<WrongPlateEntry> &entries, int startIndex, QWidget *returnPage);
    void showPreviewItem();
    void stepPreview(int delta);
    void centreOn(QWidget *child);
    void showFeedback(bool correct);
    void showImage(QLabel *label, const QString &path);

    void openHistory();
    void layoutHistoryToolbar();
    void refreshHistory();
    void updateSelectAllIcon();
    QList<WrongPlateEntry> wrongPlatesOfRecord(const CvtRecord &record) const;
    // Returns the box's exec() result; when clicked is given it receives the button pressed.
    int showMessage(const QString &title, const QString &text, const QString &left, const QString &middle,
                    const QString &right, int *clicked = nullptr);

    // Owned and deleted in the destructor.
    Ui::ColorVisionDlg *ui;
    ColorVisionTest test;
    // False when the configuration failed to load; showItem then does nothing.
    bool configLoaded = false;
    QList<QPushButton *> optionButtons;
    QTimer *autoAdvanceTimer = nullptr;
    // Set once the current run's record is saved; cleared by a restart.
    bool resultSaved = false;
    QWidget *historyReturnPage = nullptr;
    // Positions in the list CvtRecordStore::loadAll returns, not table rows.
    QSet<int> selectedRecords;
    // Table row r shows the record at position visibleRows[r].
    QList<int> visibleRows;
    bool abnormalOnly = false;
    // Children of the chip area, rebuilt on each result.
    QList<QPushButton *> wrongChips;
    QList<WrongPlateEntry> previewEntries;
    int previewIndex = 0;
    // The page the preview's Return goes back to.
    QWidget *previewReturnPage = nullptr;
    int swipeStartX = 0;
    // True between a press on the preview image and its release.
    bool swipeActive = false;
    QString userName;
    QString gender;
    QString birthDate;
};
