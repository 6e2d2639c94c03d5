/*
 * Runs the Mars test dialog. The constructor wires the ten digit keys and the "Can't See" key to
 * onAnswer, hands the history widgets to an EyeTestHistory backed by MarsRecordStore, and loads
 * the engine config from the application's mars directory. Each answer advances the engine, and
 * once it reports finished the result page shows both eyes. The run is appended to the result file
 * once, guarded by resultSaved until Restart clears it. The history slots only forward to the
 * EyeTestHistory object.
 */
#include "marsdlg.h"
#include "ui_marsdlg.h"

#include "digitview.h"
#include "eyetesthistory.h"
#include "eyetestrecordstore.h"
#include "visiontestslog.h"

#include <QDateTime>
#include <QTimer>

MarsDlg::MarsDlg(const QString &name, const QString &gender, const QString &birthDate, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MarsDlg)
    , name(name)
    , gender(gender)
    , birthDate(birthDate)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);

    optotypeView = new DigitView(ui->viewHost);
    optotypeView->setGeometry(ui->viewHost->rect());

    QPushButton *const digitKeys[] = { ui->button0, ui->button1, ui->button2, ui->button3, ui->button4,
                                       ui->button5, ui->button6, ui->button7, ui->button8, ui->button9 };
    for (int i = 0; i < 10; ++i)
        connect(digitKeys[i], &QPushButton::clicked, this, [this, i] { onAnswer(i); });
    connect(ui->buttonUnseen, &QPushButton::clicked, this, [this] { onAnswer(-1); });
    connect(ui->tableHistory, &QTableWidget::cellClicked, this, &MarsDlg::onHistoryCellClicked);
    // The select-all text button runs the same handler as the icon button beside it.
    connect(ui->buttonHistorySelectAllText, &QPushButton::clicked, this,
            &MarsDlg::on_buttonHistorySelectAll_clicked);

    EyeTestHistory::Widgets widgets;
    widgets.stack = ui->stackedMars;
    widgets.page = ui->pageHistory;
    widgets.fallbackReturnPage = ui->pageResult;
    widgets.table = ui->tableHistory;
    widgets.note = ui->labelHistoryNote;
    widgets.search = ui->editHistorySearch;
    widgets.selectAll = ui->buttonHistorySelectAll;
    widgets.selectAllText = ui->buttonHistorySelectAllText;
    widgets.deleteButton = ui->buttonHistoryDelete;
    // Column 5 of the history uses historyResultText, so an eye below the measurable range reads
    // "-" there instead of a logCS value.
    history = new EyeTestHistory(this, widgets,
                                 eyeTestHistorySource<MarsRecord, MarsRecordStore>(
                                     &marsRecordMatches,
                                     [this](const EyeResult &r) { return historyResultText(r); }, "MarsDlg",
                                     QT_TRANSLATE_NOOP("MarsDlg", "logCS (L / R)")));

    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/mars/mars_config.json");
    QString error;
    configLoaded = engine.loadConfig(path, &error);
    // Without a usable config the dialog closes itself. The reject is queued so that it runs after
    // the constructor has returned, and onAnswer ignores keys until then.
    if (configLoaded) {
        engine.reset();
        ui->stackedMars->setCurrentWidget(ui->pageTest);
        refreshTest();
    } else {
        qCWarning(lcVisionTests) << "[Mars] config load failed:" << error;
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}

MarsDlg::~MarsDlg()
{
    delete ui;
}

QString MarsDlg::eyeName(int eye) const
{
    return eye == 0 ? tr("Right Eye") : tr("Left Eye");
}

QString MarsDlg::eyeResultText(const EyeResult &r) const
{
    if (r.below)
        return tr("Below measurable (Reduced)");
    // Example: with normal_min_logcs 1.5, a primary of 1.65 reads "1.65 - Normal" and 1.20 reads
    // "1.20 - Reduced".
    return tr("%1 - %2").arg(QString::number(r.primary, 'f', 2),
                             r.primary >= engine.normal_min_logcs ? tr("Normal") : tr("Reduced"));
}

QString MarsDlg::historyResultText(const EyeResult &r) const
{
    if (r.below)
        return tr("-");
    return QString::number(r.primary, 'f', 2);
}

void MarsDlg::refreshTest()
{
    const MarsLevel &level = engine.levels.at(engine.levelIndex);
    ui->labelEye->setText(eyeName(int(engine.currentEye)));
    ui->labelLevel->setText(tr("logCS %1").arg(QString::number(level.logcs, 'f', 2)));
    // The counter is one-based: with three digits per level and two already shown, it reads "3/3".
    ui->labelRealtime->setText(tr("%1/%2").arg(engine.shownCount + 1).arg(engine.optotypes_per_level));
    optotypeView->setDigit(engine.currentTarget(), engine.digitPx, level.contrast);
}

void MarsDlg::onAnswer(int digit)
{
    // Taps after the run has ended, or when no config is loaded, do nothing, so a late tap cannot
    // advance a finished engine.
    if (!configLoaded || engine.finished)
        return;
    engine.answer(digit);
    if (engine.finished)
        on_buttonTestFinish_clicked();
    else
        refreshTest();
}

void MarsDlg::on_buttonTestFinish_clicked()
{
    ui->labelRightEye->setText(tr("Right Eye: %1").arg(eyeResultText(engine.eyeResult(0))));
    ui->labelLeftEye->setText(tr("Left Eye: %1").arg(eyeResultText(engine.eyeResult(1))));
    ui->labelDistanceNote->setText(tr("Observation distance: 2 m"));
    ui->stackedMars->setCurrentWidget(ui->pageResult);
    // This slot can also run again from its button; resultSaved keeps one run from being appended
    // twice.
    if (resultSaved)
        return;

    MarsRecord record;
    record.testTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    record.name = name;
    record.gender = gender;
    record.birthDate = birthDate;
    record.distance = engine.distance_mm;
    record.right = engine.eyeResult(0);
    record.left = engine.eyeResult(1);
    MarsRecordStore::append(record);
    resultSaved = true;
}

void MarsDlg::on_buttonRestart_clicked()
{
    // Clearing the flag lets the next finished run be appended as a new line.
    resultSaved = false;
    engine.reset();
    ui->stackedMars->setCurrentWidget(ui->pageTest);
    refreshTest();
}

void MarsDlg::on_buttonFinish_clicked()
{
    accept();
}

void MarsDlg::on_buttonRecords_clicked()
{
    openHistory();
}

void MarsDlg::on_buttonHistoryFromResult_clicked()
{
    openHistory();
}

void MarsDlg::on_buttonHistoryReturn_clicked()
{
    history->goBack();
}

void MarsDlg::on_buttonHistorySelectAll_clicked()
{
    history->selectAllClicked();
}

void MarsDlg::on_buttonHistoryDelete_clicked()
{
    history->deleteClicked();
}

void MarsDlg::on_editHistorySearch_textChanged(const QString &)
{
    history->searchChanged();
}

void MarsDlg::onHistoryCellClicked(int row, int col)
{
    history->cellClicked(row, col);
}

void MarsDlg::openHistory()
{
    history->open();
}
