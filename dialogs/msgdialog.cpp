#include "msgdialog.h"
#include "roundedshape.h"
#include "ui_msgdialog.h"

#include <QHash>

#include <algorithm>

namespace {
constexpr int screenWidth = 1024;
constexpr int screenHeight = 600;

// The form's rows: the title above a message, the message, a title alone, and the buttons below
// them behind a thin separator. A text that needs more room wraps, and its row grows downwards
// with the buttons and the dialog.
constexpr int titleHeight = 75;
constexpr int messageHeight = 76;
constexpr int titleAloneHeight = 150;
constexpr int gapBelowMessage = 3;
constexpr int gapBelowTitleAlone = 4;
constexpr int buttonHeight = 96;
// Wrapped lines keep clear of the rounded edges and of the separator.
constexpr int sideMargin = 20;
constexpr int verticalPadding = 12;
// The tallest dialog keeps a margin to the screen's edges, so that its buttons can be pressed
// whatever the text (a server's reply, say); a longer text shows from its beginning.
constexpr int maxDialogHeight = screenHeight - 40;

// Wraps `label`'s text and returns the height it needs: at least `minimum`, at most `maximum`.
int wrappedHeight(QLabel *label, int minimum, int maximum)
{
    label->setWordWrap(true);
    label->setContentsMargins(sideMargin, 0, sideMargin, 0);
    const int needed = label->heightForWidth(label->width()) + 2 * verticalPadding;
    return std::clamp(needed, minimum, std::max(minimum, maximum));
}
} // namespace

MsgDialog::MsgDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MsgDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    keepRoundedShape(this, 16);
    // Titles and texts carry outside text (network names, server replies, device names): never
    // read them as markup.
    for (QLabel *label : { ui->labelTitle, ui->labelMsg, ui->labelTitleMsg })
        label->setTextFormat(Qt::PlainText);

    const QHash<QPushButton *, int> codes {
        { ui->buttonLeft, 0 },    { ui->buttonLeft1, 0 }, { ui->buttonMiddle, 1 },
        { ui->buttonMiddle1, 1 }, { ui->buttonRight, 2 }, { ui->buttonRight1, 2 },
    };
    for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
        const int code = it.value();
        connect(it.key(), &QPushButton::clicked, this, [this, code] {
            clickedButton = code;
            accept();
        });
    }
}

MsgDialog::~MsgDialog()
{
    delete ui;
}

void MsgDialog::setMessage(const QString &title, const QString &text, const QString &left,
                           const QString &middle, const QString &right)
{
    // Style-sheet fonts apply on polish: the texts are measured with them.
    ensurePolished();
    int buttonTop = 0;
    if (!text.isEmpty()) {
        ui->labelMsg->setText(text);
        ui->labelTitle->setText(title);
        ui->labelTitleMsg->hide();
        ui->labelMsg->show();
        ui->labelTitle->show();
        const int titleRow = wrappedHeight(ui->labelTitle, titleHeight,
                                           maxDialogHeight - buttonHeight - gapBelowMessage - messageHeight);
        const int messageRow = wrappedHeight(ui->labelMsg, messageHeight,
                                             maxDialogHeight - buttonHeight - gapBelowMessage - titleRow);
        ui->labelTitle->resize(ui->labelTitle->width(), titleRow);
        ui->labelMsg->setGeometry(ui->labelMsg->x(), titleRow, ui->labelMsg->width(), messageRow);
        buttonTop = titleRow + messageRow + gapBelowMessage;
        // A message too long for the tallest dialog shows its beginning.
        const bool clipped
            = ui->labelMsg->heightForWidth(ui->labelMsg->width()) + 2 * verticalPadding > messageRow;
        ui->labelMsg->setAlignment(clipped ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignCenter);
    } else {
        ui->labelTitleMsg->setText(title);
        ui->labelTitleMsg->show();
        ui->labelMsg->hide();
        ui->labelTitle->hide();
        const int row = wrappedHeight(ui->labelTitleMsg, titleAloneHeight,
                                      maxDialogHeight - buttonHeight - gapBelowTitleAlone);
        ui->labelTitleMsg->resize(ui->labelTitleMsg->width(), row);
        buttonTop = row + gapBelowTitleAlone;
    }
    for (QPushButton *button : { ui->buttonLeft, ui->buttonMiddle, ui->buttonRight, ui->buttonLeft1,
                                 ui->buttonRight1, ui->buttonMiddle1 })
        button->move(button->x(), buttonTop);
    resize(width(), buttonTop + buttonHeight);
    ui->frame->resize(ui->frame->width(), height());

    const bool one = left.isEmpty();
    const bool two = !one && middle.isEmpty();
    const bool three = !one && !two;
    if (one) {
        ui->buttonMiddle1->setText(middle);
    } else if (two) {
        ui->buttonLeft1->setText(left);
        ui->buttonRight1->setText(right);
    } else {
        ui->buttonLeft->setText(left);
        ui->buttonMiddle->setText(middle);
        ui->buttonRight->setText(right);
    }
    ui->buttonMiddle1->setVisible(one);
    ui->buttonLeft1->setVisible(two);
    ui->buttonRight1->setVisible(two);
    ui->buttonLeft->setVisible(three);
    ui->buttonMiddle->setVisible(three);
    ui->buttonRight->setVisible(three);

    if (auto *owner = qobject_cast<QWidget *>(parent())) {
        const QRect area = owner->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    } else {
        move((screenWidth - width()) / 2, (screenHeight - height()) / 2);
    }
}
