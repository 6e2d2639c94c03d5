#include "msgdialog.h"
#include "roundedshape.h"
#include "ui_msgdialog.h"

#include <QFontMetrics>
#include <QHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextBoundaryFinder>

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
// whatever the text (a server's reply, say); a longer message scrolls.
constexpr int maxDialogHeight = screenHeight - 40;
constexpr int scrollBarWidth = 6;

// A thin bar beside a message that scrolls: it tells that there is more.
const char scrollBarStyle[] = R"(QScrollBar:vertical {
  background: rgb(48,48,48);
  border: none;
  width: 6px;
}
QScrollBar::groove:vertical {
  background: rgb(48,48,48);
  margin: 0px;
}
QScrollBar::handle:vertical {
  background: rgb(136, 138, 133);
  border-radius: 3px;
  min-height: 40px;
}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
  height: 0px;
  width: 0px;
  background: none;
  border: none;
}
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {
  background: rgb(48,48,48);
})";

// The text with a break opportunity (a zero-width space) between the characters of each word that
// is wider than `width` in `font`: a line wraps only between words, and a server's text without
// spaces would otherwise run past the box, cut through a glyph.
QString breakLongWords(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    QString result;
    int start = 0;
    while (start < text.size()) {
        int end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QString word = text.mid(start, end - start);
        if (metrics.horizontalAdvance(word) <= width) {
            result += word;
        } else {
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
            int from = 0;
            for (int to = graphemes.toNextBoundary(); to > 0; to = graphemes.toNextBoundary()) {
                if (from > 0)
                    result += QChar(0x200B);
                result += word.midRef(from, to - from);
                from = to;
            }
        }
        // The spaces up to the next word.
        start = end;
        while (end < text.size() && text.at(end).isSpace())
            ++end;
        result += text.midRef(start, end - start);
        start = end;
    }
    return result;
}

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

    // The message's row: its label scrolls inside it when it is taller than the row.
    messageArea = new QScrollArea(ui->frame);
    messageArea->setObjectName(QStringLiteral("messageArea"));
    messageArea->setGeometry(ui->labelMsg->geometry());
    messageArea->setFrameShape(QFrame::NoFrame);
    messageArea->setFocusPolicy(Qt::NoFocus);
    messageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Set on the bar itself: through the area, the form's style sheets keep its default width.
    messageArea->verticalScrollBar()->setStyleSheet(QLatin1String(scrollBarStyle));
    messageArea->setWidget(ui->labelMsg);
    // Touch scrolling as the lists have it, without rubber-band overshoot at the ends.
    QScroller::grabGesture(messageArea->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(messageArea->viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    const QVariant off = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff);
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, off);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, off);
    scroller->setScrollerProperties(properties);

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
        // The narrowest room a line gets: beside the bar of a message that scrolls.
        const int room = messageArea->width() - 2 * sideMargin - scrollBarWidth;
        ui->labelMsg->setText(breakLongWords(text, ui->labelMsg->font(), room));
        ui->labelTitle->setText(
            breakLongWords(title, ui->labelTitle->font(), ui->labelTitle->width() - 2 * sideMargin));
        ui->labelTitleMsg->hide();
        messageArea->show();
        ui->labelMsg->show();
        ui->labelTitle->show();
        const int titleRow = wrappedHeight(ui->labelTitle, titleHeight,
                                           maxDialogHeight - buttonHeight - gapBelowMessage - messageHeight);
        QLabel *message = ui->labelMsg;
        const int rowWidth = messageArea->width();
        message->resize(rowWidth, message->height());
        const int messageRow = wrappedHeight(message, messageHeight,
                                             maxDialogHeight - buttonHeight - gapBelowMessage - titleRow);
        ui->labelTitle->resize(ui->labelTitle->width(), titleRow);
        messageArea->setGeometry(messageArea->x(), titleRow, rowWidth, messageRow);
        // A message too long for the tallest dialog scrolls from its beginning, beside the bar.
        if (message->heightForWidth(rowWidth) + 2 * verticalPadding > messageRow) {
            const int width = rowWidth - scrollBarWidth;
            message->resize(width, message->heightForWidth(width) + 2 * verticalPadding);
        } else {
            message->resize(rowWidth, messageRow);
        }
        messageArea->verticalScrollBar()->setValue(0);
        buttonTop = titleRow + messageRow + gapBelowMessage;
    } else {
        ui->labelTitleMsg->setText(
            breakLongWords(title, ui->labelTitleMsg->font(), ui->labelTitleMsg->width() - 2 * sideMargin));
        ui->labelTitleMsg->show();
        messageArea->hide();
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
