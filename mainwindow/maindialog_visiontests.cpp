// The vision-test buttons of the extended page: each opens its test for the person entered on the
// info-input page. The tests need no network; their results stay in their own result files.
#include "maindialog.h"

#include "acuitydlg.h"
#include "colorvisiondlg.h"
#include "marsdlg.h"
#include "ui_maindialog.h"

#include <QLineEdit>

namespace {

template<typename Dialog>
void runVisionTest(QWidget *window, const QString &name, const QString &gender, const QString &birthDate)
{
    Dialog dialog(name, gender, birthDate, window);
    dialog.move(window->mapToGlobal(QPoint(0, 0)));
    dialog.exec();
}

} // namespace

bool MainDialog::visionTestEntriesValid()
{
    const InfoInputCheck check
        = validateInfoInput(ui->editName->text(), tr("Please enter your name"), true, ui->editDate->text());
    if (check == InfoInputCheck::NameMissing || check == InfoInputCheck::DateInvalid) {
        showInfoInputError(check);
        return false;
    }
    return true;
}

void MainDialog::onButtonAcuityClicked()
{
    if (visionTestEntriesValid())
        runVisionTest<AcuityDlg>(this, ui->editName->text().trimmed(),
                                 isMale ? QStringLiteral("Male") : QStringLiteral("Female"),
                                 ui->editDate->text().trimmed());
}

void MainDialog::onButtonContrastClicked()
{
    if (visionTestEntriesValid())
        runVisionTest<MarsDlg>(this, ui->editName->text().trimmed(),
                               isMale ? QStringLiteral("Male") : QStringLiteral("Female"),
                               ui->editDate->text().trimmed());
}

void MainDialog::onButtonColorVisionClicked()
{
    if (visionTestEntriesValid())
        runVisionTest<ColorVisionDlg>(this, ui->editName->text().trimmed(),
                                      isMale ? QStringLiteral("Male") : QStringLiteral("Female"),
                                      ui->editDate->text().trimmed());
}
