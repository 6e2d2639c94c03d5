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
#include <QVector>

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

// Whether a line may end with `before` and the next one start with `after`, as Qt's line breaking
// lets lines end and start beside an ideograph (next to which a line may break before and after
// all but a few characters): never before a closing bracket, a comma, a full stop or a combining
// mark, never after an opening bracket.
bool mayBreakBetween(const QString &before, const QString &after)
{
    const QString ideograph(QChar(0x4E00));
    QTextBoundaryFinder end(QTextBoundaryFinder::Line, before + ideograph);
    end.setPosition(before.size());
    QTextBoundaryFinder start(QTextBoundaryFinder::Line, ideograph + after);
    start.setPosition(1);
    return end.isAtBoundary() && start.isAtBoundary();
}

// The width of `text` in a line, without the spaces at its end, which hang past the line's end.
int inkWidth(const QFontMetrics &metrics, const QString &text)
{
    int end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return metrics.horizontalAdvance(text.left(end));
}

// `run` with a zero-width space at each place between its characters where a line may break
// (mayBreakBetween), and, where that leaves a stretch wider than `width` (a run of closing marks),
// between every two characters of that stretch. Never inside a character: a letter keeps its
// accents.
QString breakInside(const QString &run, const QFontMetrics &metrics, int width)
{
    QVector<int> bounds { 0 };
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, run);
    for (int to = graphemes.toNextBoundary(); to > 0; to = graphemes.toNextBoundary())
        bounds << to;
    const auto piece = [&](int i) { return run.mid(bounds[i], bounds[i + 1] - bounds[i]); };
    // breaks[i]: a break before the i-th character.
    QVector<bool> breaks(bounds.size() - 1, false);
    for (int i = 1; i < breaks.size(); ++i)
        breaks[i] = mayBreakBetween(piece(i - 1), piece(i));
    for (int from = 0; from < breaks.size();) {
        int to = from + 1;
        while (to < breaks.size() && !breaks[to])
            ++to;
        if (inkWidth(metrics, run.mid(bounds[from], bounds[to] - bounds[from])) > width)
            std::fill(breaks.begin() + from + 1, breaks.begin() + to, true);
        from = to;
    }
    QString result;
    for (int i = 0; i < breaks.size(); ++i) {
        if (breaks[i] && i > 0)
            result += QChar(0x200B);
        result += piece(i);
    }
    return result;
}

// The text with break opportunities (zero-width spaces) inside each run between two of its own
// opportunities that is wider than `width` in `font` (a server's text without spaces, a long
// address), which would otherwise run past the box, cut through a glyph. Everything else keeps
// the line breaking of its language: Chinese, which has no spaces, breaks between most of its
// characters, but never before a closing mark.
QString breakLongRuns(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    QString result;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    int from = 0;
    for (int to = lines.toNextBoundary(); to > 0; to = lines.toNextBoundary()) {
        const QString run = text.mid(from, to - from);
        result += inkWidth(metrics, run) > width ? breakInside(run, metrics, width) : run;
        from = to;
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
        ui->labelMsg->setText(breakLongRuns(text, ui->labelMsg->font(), room));
        ui->labelTitle->setText(
            breakLongRuns(title, ui->labelTitle->font(), ui->labelTitle->width() - 2 * sideMargin));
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
            breakLongRuns(title, ui->labelTitleMsg->font(), ui->labelTitleMsg->width() - 2 * sideMargin));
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
