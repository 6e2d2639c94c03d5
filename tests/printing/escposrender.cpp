/*
 * Turns an ESC/POS byte stream into lines of text with their alignment and emphasis, and draws
 * those lines as a picture of the paper. parseEscPos walks the bytes once, keeping alignment and
 * bold as running state that each line break stamps onto the bytes pending since the last one.
 * paperFromLines builds the same EscPosPaper from plain text. renderPaper first wraps every text
 * line into rows of at most 32 cells, using the same width rule as isWide, then sizes the image
 * from the row count and draws each character centred in its own cell.
 */
#include "escposrender.h"

#include <QFont>
#include <QPainter>
#include <QTextCodec>

namespace {

// 384 dots at 12 dots a cell gives 32 columns.
const int dotsAcross = 384;
const int cellWidth = 12;
const int lineHeight = 30; // 24-dot font and 6 dots of line spacing
const int columns = dotsAcross / cellWidth;

bool isWide(QChar c)
{
    // A UTF-16 code unit in one of these ranges takes two cells; surrogate halves and everything
    // else take one.
    const ushort u = c.unicode();
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3)
        || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60)
        || (u >= 0xFFE0 && u <= 0xFFE6);
}

// A printed line split where the paper ends.
QStringList wrapped(const QString &text)
{
    // A row breaks before the character that would pass 32 cells, so 33 narrow characters give
    // rows of 32 and 1. A wide character arriving at cell 31 starts a new row and leaves the old
    // one a cell short. Empty text still gives one empty row, so a blank line keeps its height.
    QStringList rows;
    QString row;
    int cells = 0;
    for (const QChar c : text) {
        const int width = isWide(c) ? 2 : 1;
        if (cells + width > columns) {
            rows << row;
            row.clear();
            cells = 0;
        }
        row += c;
        cells += width;
    }
    rows << row;
    return rows;
}

} // namespace

QStringList EscPosPaper::texts() const
{
    QStringList out;
    for (const EscPosLine &line : lines)
        out << (line.kind == EscPosLine::Cut ? QStringLiteral("<cut>") : line.text);
    return out;
}

EscPosPaper parseEscPos(const QByteArray &bytes)
{
    EscPosPaper paper;
    // Without a GB18030 codec, the bytes are read as Latin-1 instead.
    QTextCodec *codec = QTextCodec::codecForName("GB18030");
    QByteArray pending;
    int align = 0;
    bool bold = false;
    // Each call emits a line even when nothing is pending, which is how feeds and bare newlines
    // become empty lines. The line takes the alignment and bold in force at its break, not those
    // in force when its bytes arrived.
    const auto printLine = [&] {
        EscPosLine line;
        line.text = codec ? codec->toUnicode(pending) : QString::fromLatin1(pending);
        line.align = align;
        line.bold = bold;
        paper.lines << line;
        pending.clear();
    };

    for (int i = 0; i < bytes.size(); ++i) {
        const char b = bytes.at(i);
        const auto arg
            = [&](int k) { return i + k < bytes.size() ? static_cast<unsigned char>(bytes.at(i + k)) : -1; };
        if (b == '\n') {
            printLine();
        } else if (b == 0x1B && arg(1) == '@') {
            align = 0;
            bold = false;
            i += 1;
        } else if (b == 0x1B && arg(1) == 't' && arg(2) >= 0) {
            i += 2; // code table: text is decoded as GB18030 either way
        } else if (b == 0x1B && arg(1) == 'a' && arg(2) >= 0) {
            // Takes n as either 0–2 or '0'–'2': '1' (49) % 48 gives 1, and any value above 2 is
            // clamped to 2 (3 gives 2).
            align = qBound(0, arg(2) % 48, 2);
            i += 2;
        } else if (b == 0x1B && arg(1) == 'E' && arg(2) >= 0) {
            // Only the lowest bit of n counts.
            bold = (arg(2) & 1) != 0;
            i += 2;
        } else if (b == 0x1B && arg(1) == 'd' && arg(2) >= 0) {
            const int n = arg(2);
            printLine(); // prints what is pending, then feeds n - 1 more lines
            // With n = 4 after a newline, this gives four empty lines; n = 0 still prints the
            // pending line.
            for (int k = 1; k < n; ++k)
                printLine();
            i += 2;
        } else if (b == 0x1D && arg(1) == 'V' && arg(2) >= 0) {
            // Unlike a feed, a cut adds a line only when text is pending, so a cut right after a
            // newline adds no empty line.
            if (!pending.isEmpty())
                printLine();
            EscPosLine cut;
            cut.kind = EscPosLine::Cut;
            paper.lines << cut;
            i += 2;
        } else if (static_cast<unsigned char>(b) < 0x20) {
            // The byte is recorded with up to two following bytes, but only this byte is skipped,
            // so any arguments are then read as text or as further commands.
            paper.unknown << bytes.mid(i, 3).toHex(' ');
        } else {
            pending.append(b);
        }
    }
    // Text without a final newline still becomes a line.
    if (!pending.isEmpty())
        printLine();
    return paper;
}

EscPosPaper paperFromLines(const QStringList &lines)
{
    EscPosPaper paper;
    for (const QString &text : lines) {
        EscPosLine line;
        line.text = text;
        paper.lines << line;
    }
    return paper;
}

QImage renderPaper(const EscPosPaper &paper, int scale)
{
    // One entry per printed row, each keeping its source line for alignment and bold. A cut is one
    // row with no text.
    QList<QPair<EscPosLine, QString>> rows;
    for (const EscPosLine &line : paper.lines) {
        if (line.kind == EscPosLine::Cut) {
            rows.append({ line, QString() });
            continue;
        }
        for (const QString &row : wrapped(line.text))
            rows.append({ line, row });
    }

    const int margin = 16;
    // At scale 1, 34 rows give 416 × (34·30 + 32) = 416 × 1052.
    QImage image((dotsAcross + 2 * margin) * scale, (rows.size() * lineHeight + 2 * margin) * scale,
                 QImage::Format_RGB32);
    image.fill(QColor(250, 250, 244));
    QPainter painter(&image);
    // From here on, coordinates are in dots.
    painter.scale(scale, scale);
    QFont font(QStringLiteral("WenQuanYi Micro Hei Mono"));
    font.setPixelSize(22);
    font.setStyleHint(QFont::TypeWriter);
    painter.setPen(Qt::black);

    int y = margin;
    for (const auto &row : rows) {
        const EscPosLine &line = row.first;
        if (line.kind == EscPosLine::Cut) {
            painter.setPen(QPen(QColor(160, 40, 40), 1, Qt::DashLine));
            painter.drawLine(0, y + lineHeight / 2, dotsAcross + 2 * margin, y + lineHeight / 2);
            painter.setPen(Qt::black);
            y += lineHeight;
            continue;
        }
        font.setBold(line.bold);
        painter.setFont(font);
        int cells = 0;
        for (const QChar c : row.second)
            cells += isWide(c) ? 2 : 1;
        int x = margin;
        if (line.align == 1)
            x += (columns - cells) * cellWidth / 2;
        else if (line.align == 2)
            x += (columns - cells) * cellWidth;
        for (const QChar c : row.second) {
            const int width = (isWide(c) ? 2 : 1) * cellWidth;
            // Each character gets its own cell box, so a wide one spans 24 dots whatever the
            // font's own advance.
            painter.drawText(QRect(x, y, width, lineHeight), Qt::AlignCenter, QString(c));
            x += width;
        }
        y += lineHeight;
    }
    return image;
}
