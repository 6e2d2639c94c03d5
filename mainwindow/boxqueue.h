#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The boxes that tell what work in the background came to (a mail sent or failed, a print's or an
// upload's outcome), one at a time: a box asked for while the queue shows one waits until that one
// has closed, so that no box opens inside another's loop. Boxes that waited side by side with the
// same summary are told in one box: the summary with a line for each.
class BoxQueue
{
public:
    // show runs one box (modal) with its title and text.
    using Show = std::function<void(const QString &title, const QString &text)>;

    explicit BoxQueue(Show show);
    ~BoxQueue();
    BoxQueue(const BoxQueue &) = delete;
    BoxQueue &operator=(const BoxQueue &) = delete;

    // Shows the box now, or after the boxes before it. summary: the text (with %1 for the lines)
    // of a box that tells several such boxes together, line: this one's line in it.
    void tell(const QString &title, const QString &text, const QString &line = QString(),
              const QString &summary = QString());

    bool isShowing() const { return showing; }

private:
    struct Box
    {
        QString title;
        QString text;
        QString line;
        QString summary;
    };

    Show show;
    QList<Box> waiting;
    bool showing = false;
    // Cleared by the destructor: a box's loop may outlive the queue (the window going).
    std::shared_ptr<bool> alive;
};
