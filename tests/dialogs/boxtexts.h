#pragma once

// The texts the program shows in its message boxes, kept in a table, and a scan of the sources
// that finds them: every call of a box (MsgDialog::setMessage and the helpers that pass their
// texts on to it), the literal texts of its arguments, and the places a text comes from when an
// argument is a variable. tst_boxtexts holds the two equal and measures every text in its box.

#include <QString>
#include <QStringList>
#include <set>
#include <tuple>
#include <vector>

// Where a text shows in the box: the title above a message, the message, a title without a
// message, or the caption of one of one, two or three buttons.
enum class Role { Title, Text, TitleAlone, Button1, Button2, Button3 };
const char *roleName(Role role);

// A translation context and source text; an empty context is a text the program shows untranslated.
struct BoxText
{
    const char *context;
    const char *source;
    Role role;
};
const std::vector<BoxText> &boxTexts();

using FoundText = std::tuple<QString, QString, Role>; // context, source, role

struct BoxTextScan
{
    std::set<FoundText> texts;
    QStringList problems; // arguments whose texts the scan cannot tell
    int calls = 0;
};
// Scans the tree named by TempDeviceRoot::sourceDir().
BoxTextScan scanBoxTexts();

// A table row for a found text, as the table in boxtexts.cpp writes it.
QString boxTextRow(const FoundText &text);
