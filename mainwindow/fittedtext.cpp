#include "fittedtext.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QVariant>

namespace {

constexpr int smallestFittedPixelSize = 18;
const char ownSheetProperty[] = "fittedTextOwnSheet";

bool fitsWidth(const QFont &font, const QRect &room, Qt::Alignment alignment, const QString &text)
{
    const QRect needed = QFontMetrics(font).boundingRect(room, int(alignment), text);
    return needed.left() >= room.left() && needed.right() <= room.right();
}

} // namespace

void setFittedText(QLabel *label, const QString &text)
{
    // The style sheet's font applies from the polish on.
    label->ensurePolished();
    QVariant own = label->property(ownSheetProperty);
    if (!own.isValid()) {
        own = label->styleSheet();
        label->setProperty(ownSheetProperty, own);
    }
    const QString ownSheet = own.toString();
    if (label->styleSheet() != ownSheet)
        label->setStyleSheet(ownSheet);

    const int m = label->margin();
    const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
    QFont font = label->font();
    const int normalSize = QFontInfo(font).pixelSize();
    int size = normalSize;
    QString shown = text;
    if (room.width() > 0) {
        while (size > smallestFittedPixelSize && !fitsWidth(font, room, label->alignment(), text))
            font.setPixelSize(--size);
        if (!fitsWidth(font, room, label->alignment(), text))
            shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, room.width());
    }
    if (size != normalSize)
        label->setStyleSheet(ownSheet + QStringLiteral("\n;font-size: %1px;").arg(size));
    label->setText(shown);
}
