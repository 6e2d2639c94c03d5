/*
 * Routes the page buttons, prepares each page before the navigator shows it, and keeps the
 * info-input form (name, birth date, gender) with its reset and error boxes. onPageButtonClicked
 * checks the form when going from info input to the camera. It treats the Home button as a form
 * reset, and otherwise calls preparePage, showing the page only if preparing succeeded.
 * preparePage records the last prepared page in preparedPage, so the next call can tell that the
 * camera page is being left. The two gender slots set isMale and swap both icons together.
 */
#include "maindialog.h"

#include "mainwindowlog.h"
#include "pagenavigator.h"
#include "qutils.h"
#include "screeningpage.h"
#include "ui_maindialog.h"

#include <QDebug>
#include <QIcon>
#include <QPushButton>

void MainDialog::onPageButtonClicked(QPushButton *button, PageID page)
{
    // From the info-input page the camera needs a person and a network; from the result page it
    // opens for the same person without checks.
    if (page == PageID::Camera && navigator->currentPage() == PageID::InfoInput) {
        // The placeholder text that resetInfoInput writes into the name field is passed along with
        // the entered name, together with network readiness and the date text.
        const InfoInputCheck check = validateInfoInput(ui->editName->text(), tr("Please enter your name"),
                                                       isNetworkReady(), ui->editDate->text());
        if (check != InfoInputCheck::Ok) {
            showInfoInputError(check);
            return;
        }
    }

    // Home is handled after the camera check but before any page work: it resets the form and
    // shows info input through resetInfoInput, whatever page the button carries.
    if (button == ui->buttonHome) {
        qCDebug(lcMainWindow) << "InfoInput fields reset to default via Home button";
        resetInfoInput();
        return;
    }

    // The WiFi page starts its scan before it is prepared and shown.
    if (page == PageID::WiFi)
        startWifiScanFromPageButton();

    // Navigation happens only when preparation succeeds; in preparePage only the camera case can
    // return false.
    if (preparePage(page))
        navigator->navigateTo(page);
}

bool MainDialog::preparePage(PageID page)
{
    qCDebug(lcMainWindow, "Populating items for PageID: %d (%s)", static_cast<int>(page),
            qPrintable(PageNavigator::pageName(page)));

    // The camera page makes the window see-through for the video layer; every other page is opaque.
    if (page != PageID::Camera && preparedPage == PageID::Camera)
        screeningPage->leaveCameraPage();
    // This is set before the switch, so a failed camera preparation still counts as prepared, and
    // the next other page calls leaveCameraPage.
    preparedPage = page;

    switch (page) {
    case PageID::SleepTime:
        updateSleepTimePage();
        break;
    case PageID::Timezone:
        updateTimezonePage();
        break;
    case PageID::Param:
        updateParamPage();
        break;
    case PageID::Referral:
        updateReferralPage();
        break;
    case PageID::Country:
        updateCountryPage();
        break;
    case PageID::History:
        reloadHistoryKeepingChecks();
        break;
    case PageID::MachineID:
        updatePrinterPage();
        break;
    case PageID::Camera:
        // This is the only case whose result is passed back; false keeps the navigator on the
        // current page.
        return screeningPage->prepareCameraPage();
    default:
        // The other pages need nothing.
        break;
    }
    return true;
}

void MainDialog::resetInfoInput()
{
    ui->editName->setText(tr("Please enter your name"));
    ui->editDate->setText(tr("Year-Month-Date"));
    // Going through the male slot sets both isMale and the icons, as a button press would.
    onButtonMaleClicked();
    // Going through preparePage keeps preparedPage current and leaves the camera page's
    // see-through mode if that page was last prepared.
    if (preparePage(PageID::InfoInput))
        navigator->navigateTo(PageID::InfoInput);
}

void MainDialog::showInfoInputError(InfoInputCheck check)
{
    QString message;
    // Every InfoInputCheck value is listed, and Ok returns without a box.
    switch (check) {
    case InfoInputCheck::NameMissing:
        message = tr("User Name cannot be empty!");
        break;
    case InfoInputCheck::NetworkNotReady:
        message = tr("Network is not ready!");
        break;
    case InfoInputCheck::DateInvalid:
        message = tr("Date is not valid!");
        break;
    case InfoInputCheck::Ok:
        return;
    }
    windowBox(tr("Error"), message);
}

void MainDialog::onButtonMaleClicked()
{
    isMale = true;
    setGenderIcons(true);
    qCDebug(lcMainWindow) << "Gender selected: Male";
}

void MainDialog::onButtonFemaleClicked()
{
    isMale = false;
    setGenderIcons(false);
    qCDebug(lcMainWindow) << "Gender selected: Female";
}

void MainDialog::setGenderIcons(bool male)
{
    // The picture without "1" marks the selected gender.
    ui->buttonMale->setIcon(QIcon(male ? QStringLiteral(":/png/mainpage/male@2x.png")
                                       : QStringLiteral(":/png/mainpage/male1@2x.png")));
    ui->buttonFemale->setIcon(QIcon(male ? QStringLiteral(":/png/mainpage/female1@2x.png")
                                         : QStringLiteral(":/png/mainpage/female@2x.png")));
}
