#include "maindialog.h"

#include "colorvisiondlg.h"
#include "ui_maindialog.h"

#include <QPushButton>

void MainDialog::onButtonColorVisionClicked()
{
    // The tests need no network; only the person's name and birth date are checked.
    const InfoInputCheck check
        = validateInfoInput(ui->editName->text(), tr("Please enter your name"), true, ui->editDate->text());
    if (check == InfoInputCheck::NameMissing || check == InfoInputCheck::DateInvalid) {
        showInfoInputError(check);
        return;
    }
    ColorVisionDlg dialog(ui->editName->text().trimmed(),
                          isMale ? QStringLiteral("Male") : QStringLiteral("Female"),
                          ui->editDate->text().trimmed(), this);
    dialog.move(mapToGlobal(QPoint(0, 0)));
    dialog.exec();
}
