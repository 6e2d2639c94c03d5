#pragma once

#include <QDialog>

class QScrollArea;

namespace Ui {
class MsgDialog;
}

// The message box of the device: a title, an optional message line and one to three buttons.
// Button codes: 0 left, 1 middle, 2 right. A message that needs more room wraps and the box grows
// downwards, up to a margin to the screen's edges; a longer one scrolls (by a drag, with a thin
// scroll bar telling that there is more).
class MsgDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MsgDialog(QWidget *parent = nullptr);
    ~MsgDialog() override;

    // Fills the texts, picks the button layout and centres the dialog on its parent (or on the
    // 1024 x 600 screen). An empty text shows the title alone; an empty left caption gives one
    // button (middle, code 1); an empty middle caption gives two (codes 0 and 2).
    void setMessage(const QString &title, const QString &text, const QString &left, const QString &middle,
                    const QString &right);

    // Code of the button that closed the dialog; -1 while none was pressed (Escape leaves it so).
    int clickedButton = -1;

private:
    Ui::MsgDialog *ui;
    // Holds the message label.
    QScrollArea *messageArea;
};
