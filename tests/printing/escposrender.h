#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// What a 58 mm ESC/POS receipt printer makes of a byte stream: the printed lines (text decoded as
// GB18030, alignment, emphasis), paper feeds and cuts; and a picture of the paper.
struct EscPosLine
{
    enum Kind { Text, Cut };
    Kind kind = Text;
    QString text;
    int align = 0; // 0 left, 1 centre, 2 right
    bool bold = false;
};

struct EscPosPaper
{
    QList<EscPosLine> lines;
    QStringList unknown; // commands the renderer does not know, as hex

    QStringList texts() const; // the text lines, a cut as "<cut>"
};

EscPosPaper parseEscPos(const QByteArray &bytes);
// Lines of plain text, for print texts that are not ESC/POS.
EscPosPaper paperFromLines(const QStringList &lines);

// 384 dots across (32 characters of 12 x 24 dots; CJK characters take two cells), lines wrap at
// the paper edge as on the printer. scale enlarges the dots for viewing.
QImage renderPaper(const EscPosPaper &paper, int scale = 2);
