#include "uploaddlg.h"
#include "dialogslog.h"
#include "roundedshape.h"
#include "ui_uploaddlg.h"

#include <QDebug>
#include <QTimer>

namespace {
constexpr int tickMs = 1000;
constexpr int holdAt = 90;
} // namespace

UploadDlg::UploadDlg(QWidget *parent)
    : QDialog(parent)
    , timer(nullptr)
    , ui(new Ui::UploadDlg)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    keepRoundedShape(this, 16);
    progress = 0;
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &UploadDlg::on_timer);
    qCDebug(lcDialogs) << "[UploadDlg] Created (timer will start on show)";
}

UploadDlg::~UploadDlg()
{
    if (timer->isActive())
        timer->stop();
    delete ui;
    qCDebug(lcDialogs) << "[UploadDlg] Destroyed";
}

void UploadDlg::showProgress()
{
    ui->labelTimer->setText(QString::number(progress) + QLatin1Char('%'));
    ui->progressBar->setValue(progress);
}

void UploadDlg::on_timer()
{
    if (progress < holdAt)
        ++progress;
    showProgress();
    if (progress % 10 == 0)
        qCDebug(lcDialogs).noquote() << QStringLiteral("[UploadDlg] Progress: %1%").arg(progress);
}

void UploadDlg::mousePressEvent(QMouseEvent *)
{
    qCDebug(lcDialogs) << "[UploadDlg] User clicked, emitting cancelRequested";
    emit cancelRequested();
}

void UploadDlg::setAside(bool aside)
{
    if (aside) {
        if (setAsideNow || !isVisible())
            return;
        setAsideNow = true;
        qCDebug(lcDialogs) << "[UploadDlg] Set aside under a question";
        hide();
        return;
    }
    if (!setAsideNow)
        return;
    setAsideNow = false;
    comingBack = true;
    show();
    comingBack = false;
    raise();
    activateWindow();
    qCDebug(lcDialogs).noquote() << QStringLiteral("[UploadDlg] Shown again at %1%").arg(progress);
}

void UploadDlg::done(int result)
{
    // A job that ends while its dialog is set aside ends the dialog too.
    if (setAsideNow) {
        setAsideNow = false;
        stopTimer();
    }
    QDialog::done(result);
}

void UploadDlg::closeEvent(QCloseEvent *event)
{
    if (setAsideNow) {
        setAsideNow = false;
        stopTimer();
    }
    QDialog::closeEvent(event);
}

void UploadDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Back from under a question: the job's clock has run on, and the text is the job's.
    if (comingBack) {
        showProgress();
        return;
    }
    progress = 0;
    showProgress();

    switch (type) {
    case VisionScreeningUpload:
        ui->label->setText(tr("Data is processing, Please wait..."));
        qCDebug(lcDialogs) << "[UploadDlg] Type: Vision screening upload";
        break;
    case VersionDownload:
        ui->label->setText(tr("File is downloading, Please wait..."));
        qCDebug(lcDialogs) << "[UploadDlg] Type: Version download";
        break;
    case PrintTestPage:
        ui->label->setText(tr("It is printing, Please wait..."));
        qCDebug(lcDialogs) << "[UploadDlg] Type: Print test page";
        break;
    case PrintResult:
        ui->label->setText(tr("It is printing, Please wait..."));
        qCDebug(lcDialogs) << "[UploadDlg] Type: Print result";
        break;
    case VersionCheck:
        ui->label->setText(tr("Version checking, Please wait..."));
        qCDebug(lcDialogs) << "[UploadDlg] Type: Version check";
        break;
    case EmailReport:
        ui->label->setText(tr("Sending Result, Please wait..."));
        qCDebug(lcDialogs) << "[UploadDlg] Type: Email report";
        break;
    case SendMailResult:
        ui->label->setText(tr("Mail is Sending, Please wait..."));
        qCDebug(lcDialogs) << "[UploadDlg] Type: Send mail result";
        break;
    default:
        ui->label->setText(tr("Processing, Please wait..."));
        qCWarning(lcDialogs) << "[UploadDlg] Unknown type:" << type;
        break;
    }

    if (!timer->isActive()) {
        timer->start(tickMs);
        qCDebug(lcDialogs) << "[UploadDlg] Timer started, progress reset to 0%";
    }
}

void UploadDlg::hideEvent(QHideEvent *event)
{
    if (!setAsideNow)
        stopTimer();
    QWidget::hideEvent(event);
}

void UploadDlg::stopTimer()
{
    if (timer->isActive()) {
        timer->stop();
        qCDebug(lcDialogs).noquote() << QStringLiteral("[UploadDlg] Timer stopped at %1%").arg(progress);
    }
}
