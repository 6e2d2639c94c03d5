/*
 * Runs the tumbling-E acuity test: the constructor loads the engine's configuration, wires the
 * four direction buttons and "cannot see" to onDirection, and hands the history page's widgets to
 * an EyeTestHistory. Each answer goes to the engine, and the dialog redraws the E and its labels
 * until the engine reports finished, then shows the result page and appends one AcuityRecord to
 * the store. The history slots only forward to EyeTestHistory.
 */
#include "acuitydlg.h"
#include "ui_acuitydlg.h"

#include "eview.h"
#include "eyetesthistory.h"
#include "eyetestrecordstore.h"
#include "visiontestslog.h"

#include <QDateTime>
#include <QTimer>

AcuityDlg::AcuityDlg(const QString &name, const QString &gender, const QString &birthDate, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AcuityDlg)
    , name(name)
    , gender(gender)
    , birthDate(birthDate)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);

    optotypeView = new EView(ui->viewHost);
    optotypeView->setGeometry(ui->viewHost->rect());

    const struct
    {
        QPushButton *button;
        AcuityDirection direction;
    } keys[] = {
        { ui->buttonUp, AcuityDirection::Up },
        { ui->buttonDown, AcuityDirection::Down },
        { ui->buttonLeft, AcuityDirection::Left },
        { ui->buttonRight, AcuityDirection::Right },
        { ui->buttonUnseen, AcuityDirection::CannotSee },
    };
    for (const auto &key : keys) {
        const int d = int(key.direction);
        connect(key.button, &QPushButton::clicked, this, [this, d] { onDirection(d); });
    }
    connect(ui->tableHistory, &QTableWidget::cellClicked, this, &AcuityDlg::onHistoryCellClicked);
    // The text button beside the select-all box runs the same handler as the box itself.
    connect(ui->buttonHistorySelectAllText, &QPushButton::clicked, this,
            &AcuityDlg::on_buttonHistorySelectAll_clicked);

    EyeTestHistory::Widgets widgets;
    widgets.stack = ui->stackedAcuity;
    widgets.page = ui->pageHistory;
    widgets.fallbackReturnPage = ui->pageResult;
    widgets.table = ui->tableHistory;
    widgets.note = ui->labelHistoryNote;
    widgets.search = ui->editHistorySearch;
    widgets.selectAll = ui->buttonHistorySelectAll;
    widgets.selectAllText = ui->buttonHistorySelectAllText;
    widgets.deleteButton = ui->buttonHistoryDelete;
    // The history source filters with acuityRecordMatches and shows each eye's result in the short
    // form of historyResultText.
    history = new EyeTestHistory(this, widgets,
                                 eyeTestHistorySource<AcuityRecord, AcuityRecordStore>(
                                     &acuityRecordMatches,
                                     [this](const EyeResult &r) { return historyResultText(r); }, "AcuityDlg",
                                     QT_TRANSLATE_NOOP("AcuityDlg", "Test result")));

    const QString path
        = QCoreApplication::applicationDirPath() + QStringLiteral("/acuity/acuity_config.json");
    QString error;
    // reset and refreshTest run only on success, since refreshTest reads engine.levels, which a
    // failed load may leave empty.
    configLoaded = engine.loadConfig(path, &error);
    if (configLoaded) {
        engine.reset();
        ui->stackedAcuity->setCurrentWidget(ui->pageTest);
        refreshTest();
    } else {
        qCWarning(lcVisionTests) << "[Acuity] config load failed:" << error;
        // reject is queued rather than called here, so it takes effect once the event loop runs
        // after the caller has opened the dialog.
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}

AcuityDlg::~AcuityDlg()
{
    delete ui;
}

QString AcuityDlg::eyeName(int eye) const
{
    // Eye 0 is the right eye; any other value is shown as the left.
    return eye == 0 ? tr("Right Eye") : tr("Left Eye");
}

QString AcuityDlg::eyeResultText(const EyeResult &r) const
{
    if (r.below)
        return tr("Below 0.1");
    // With 'g' and precision 2, 0.4 prints as "0.4" and 1.0 as "1"; the 5-scale value keeps one
    // decimal.
    return tr("%1 (5-scale %2)")
        .arg(QString::number(r.primary, 'g', 2), QString::number(r.secondary, 'f', 1));
}

QString AcuityDlg::historyResultText(const EyeResult &r) const
{
    if (r.below)
        return tr("<0.1");
    return QString::number(r.primary, 'g', 2);
}

void AcuityDlg::refreshTest()
{
    const AcuityLevel &level = engine.levels.at(engine.levelIndex);
    ui->labelEye->setText(eyeName(int(engine.currentEye)));
    ui->labelLevel->setText(
        tr("Acuity %1 (5-scale %2)")
            .arg(QString::number(level.decimal, 'g', 2), QString::number(level.wufen, 'f', 1)));
    // Counts from 1: with shownCount 0 and 3 optotypes per level at 0.4 it reads "0.4 - 1/3".
    ui->labelRealtime->setText(tr("%1 - %2/%3")
                                   .arg(QString::number(level.decimal, 'g', 2))
                                   .arg(engine.shownCount + 1)
                                   .arg(engine.optotypes_per_level));
    showOptotype();
}

void AcuityDlg::showOptotype()
{
    optotypeView->setOptotype(engine.levels.at(engine.levelIndex).heightPx, engine.currentTarget());
}

void AcuityDlg::onDirection(int d)
{
    // Answers are ignored without a configuration or after the last one, so a late click cannot
    // advance a finished engine.
    if (!configLoaded || engine.finished)
        return;
    engine.answer(d);
    if (engine.finished)
        on_buttonTestFinish_clicked();
    else
        refreshTest();
}

void AcuityDlg::on_buttonTestFinish_clicked()
{
    ui->labelRightEye->setText(tr("Right Eye: %1").arg(eyeResultText(engine.eyeResult(0))));
    ui->labelLeftEye->setText(tr("Left Eye: %1").arg(eyeResultText(engine.eyeResult(1))));
    ui->labelDistanceNote->setText(tr("Observation distance: 2 m"));
    ui->stackedAcuity->setCurrentWidget(ui->pageResult);
    // Labels are refreshed every time, but the record is appended once per run; only Restart
    // clears resultSaved.
    if (resultSaved)
        return;

    AcuityRecord record;
    record.testTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    record.name = name;
    record.gender = gender;
    record.birthDate = birthDate;
    record.distance = engine.distance_mm;
    record.right = engine.eyeResult(0);
    record.left = engine.eyeResult(1);
    AcuityRecordStore::append(record);
    resultSaved = true;
}

void AcuityDlg::on_buttonRestart_clicked()
{
    resultSaved = false;
    engine.reset();
    ui->stackedAcuity->setCurrentWidget(ui->pageTest);
    refreshTest();
}

void AcuityDlg::on_buttonFinish_clicked()
{
    accept();
}

void AcuityDlg::on_buttonRecords_clicked()
{
    openHistory();
}

void AcuityDlg::on_buttonHistoryFromResult_clicked()
{
    openHistory();
}

void AcuityDlg::on_buttonHistoryReturn_clicked()
{
    history->goBack();
}

void AcuityDlg::on_buttonHistorySelectAll_clicked()
{
    history->selectAllClicked();
}

void AcuityDlg::on_buttonHistoryDelete_clicked()
{
    history->deleteClicked();
}

void AcuityDlg::on_editHistorySearch_textChanged(const QString &)
{
    history->searchChanged();
}

void AcuityDlg::onHistoryCellClicked(int row, int col)
{
    history->cellClicked(row, col);
}

void AcuityDlg::openHistory()
{
    history->open();
}
