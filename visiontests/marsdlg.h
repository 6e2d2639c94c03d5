#pragma once

#include "marsengine.h"

#include <QDialog>
#include <QString>

class DigitView;
class EyeTestHistory;
namespace Ui {
class MarsDlg;
}

// The Mars contrast-sensitivity test: digits of one size and falling contrast, named on a pad of
// ten digit keys and "Can't See"; a result page and the history of saved Mars results. Each run
// leaves one line in "mars_result.txt"; nothing else is handed back.
class MarsDlg : public QDialog
{
    Q_OBJECT

public:
    MarsDlg(const QString &name, const QString &gender, const QString &birthDate, QWidget *parent = nullptr);
    ~MarsDlg() override;

    QString eyeName(int eye) const;
    QString eyeResultText(const EyeResult &r) const;
    QString historyResultText(const EyeResult &r) const;

private slots:
    void on_buttonRecords_clicked();
    void on_buttonTestFinish_clicked();
    void on_buttonRestart_clicked();
    void on_buttonFinish_clicked();
    void on_buttonHistoryFromResult_clicked();
    void on_buttonHistoryReturn_clicked();
    void on_buttonHistorySelectAll_clicked();
    void on_buttonHistoryDelete_clicked();
    void on_editHistorySearch_textChanged(const QString &text);
    void onHistoryCellClicked(int row, int col);

private:
    // A digit 0-9, or -1 for "Can't See".
    void onAnswer(int digit);
    void refreshTest();
    void openHistory();

    Ui::MarsDlg *ui;
    DigitView *optotypeView = nullptr;
    MarsEngine engine;
    bool configLoaded = false;
    bool resultSaved = false;
    QString name;
    QString gender;
    QString birthDate;
    EyeTestHistory *history = nullptr;
};
