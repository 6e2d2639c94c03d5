#pragma once

#include "acuityengine.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

class EView;
class EyeTestHistory;
namespace Ui {
class AcuityDlg;
}

// The naked-eye acuity test with the tumbling E: a test page (the E, four arrows and "Can't See"),
// a result page and the history of saved acuity results. Each run leaves one line in
// "acuity_result.txt"; nothing else is handed back.
class AcuityDlg : public QDialog
{
    Q_OBJECT

public:
    AcuityDlg(const QString &name, const QString &gender, const QString &birthDate,
              QWidget *parent = nullptr);
    ~AcuityDlg() override;

    QString eyeName(int eye) const;
    QString eyeResultText(const EyeResult &r) const;
    QString historyResultText(const EyeResult &r) const;

private slots:
    void onDirection(int d);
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
    void refreshTest();
    void showOptotype();
    void openHistory();

    Ui::AcuityDlg *ui;
    EView *optotypeView = nullptr;
    AcuityEngine engine;
    bool configLoaded = false;
    bool resultSaved = false;
    QString name;
    QString gender;
    QString birthDate;
    EyeTestHistory *history = nullptr;
};
