#pragma once

// The texts that the program's sources hand straight to what shows them to the operator, without
// a translation: a literal (or a constant of its file that holds one) set on a widget, an item, a
// window's title or a table's heading, put in a message box or drawn by a painter, and the form
// texts marked as not to be translated.

#include <QString>
#include <QVector>

struct ShownLiteral
{
    QString file; // relative to the source tree
    int line = 0;
    // Where it is written: the function (Class::function; empty outside one) or the form's widget.
    QString context;
    // What shows it: the call ("setText", "QTableWidgetItem", "tell"), a model's "headerData", or
    // the form's property ("text").
    QString shownBy;
    QString text;
};

// In one C++ source (`relative` names it in the findings): every literal in an argument of a call
// that shows its text, in what a model's data() or headerData() returns, each as it reaches the
// call: a conditional's branches, the parts of a sum, the elements of a braced list and the
// arguments of .arg() are looked at one by one; one inside tr() or translate() is translated and
// none of them, one only marked (QT_TR_NOOP, QT_TRANSLATE_NOOP) is shown as written.
QVector<ShownLiteral> shownLiterals(const QString &relative, const QString &code);

// In one form: the texts of its text properties (text, title, window title, tool tip, ...) that
// are marked notr="true", which uic sets as written. A form that is no XML sets `error`.
QVector<ShownLiteral> formLiterals(const QString &relative, const QString &form, QString *error);
