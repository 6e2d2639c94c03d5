#include "boxqueue.h"

#include "msgdialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

struct BoxQueue::Entry
{
    // A told box is made by the queue from its texts; any other is the caller's.
    bool told = false;
    QString title;
    QString text;
    QString line;
    QString summary;
    QPointer<MsgDialog> box;
    bool done = false;
    int result = -1;
    // The caller's wait for its turn, while it waits.
    QEventLoop *wake = nullptr;
};

BoxQueue::BoxQueue(QWidget *window)
    : window(window)
    , alive(std::make_shared<bool>(true))
{
}

BoxQueue::~BoxQueue()
{
    *alive = false;
    for (const EntryPtr &entry : qAsConst(waiting))
        if (entry->wake)
            entry->wake->quit();
}

void BoxQueue::tell(const QString &title, const QString &text, const QString &line, const QString &summary)
{
    auto entry = std::make_shared<Entry>();
    entry->told = true;
    entry->title = title;
    entry->text = text;
    entry->line = line;
    entry->summary = summary;
    waiting.append(entry);
    drive(nullptr);
}

int BoxQueue::ask(const QString &title, const QString &text, const QString &left, const QString &middle,
                  const QString &right)
{
    const QPointer<MsgDialog> box = new MsgDialog(window);
    box->setMessage(title, text, left, middle, right);
    const int result = exec(box);
    const int pressed = box && result == QDialog::Accepted ? box->clickedButton : -1;
    delete box;
    return pressed;
}

int BoxQueue::exec(MsgDialog *box)
{
    auto entry = std::make_shared<Entry>();
    entry->box = box;
    waiting.append(entry);
    QObject::connect(box, &QDialog::finished, &context, [this, entry] { withdraw(entry); });
    QObject::connect(box, &QObject::destroyed, &context, [this, entry] { withdraw(entry); });
    const std::shared_ptr<bool> stillHere = alive;
    drive(entry.get());
    if (*stillHere && !entry->done) {
        QEventLoop turn;
        entry->wake = &turn;
        turn.exec();
        entry->wake = nullptr;
        if (*stillHere && !entry->done)
            waiting.removeOne(entry);
    }
    return entry->done ? entry->result : -1;
}

void BoxQueue::showWhileIdle(MsgDialog *box)
{
    idleBox = box;
    drive(nullptr);
}

void BoxQueue::withdraw(const EntryPtr &entry)
{
    // Only a box that still waits: one that showed has its result.
    if (!waiting.removeOne(entry))
        return;
    entry->done = true;
    entry->result = QDialog::Rejected;
    if (entry->wake)
        entry->wake->quit();
}

void BoxQueue::drive(const Entry *until)
{
    const std::shared_ptr<bool> stillHere = alive;
    for (;;) {
        if (QWidget *up = boxUp()) {
            // The queue's own box goes on from its loop; another's is waited for.
            if (up != shown && up != watched) {
                watched = up;
                QObject::connect(up, &QObject::destroyed, &context, [this] { driveLater(); });
                if (auto *dialog = qobject_cast<QDialog *>(up))
                    QObject::connect(dialog, &QDialog::finished, &context, [this] { driveLater(); });
            }
            return;
        }
        if (waiting.isEmpty())
            break;
        const EntryPtr next = waiting.takeFirst();
        QStringList lines { next->line };
        while (next->told && !next->summary.isEmpty() && !waiting.isEmpty() && waiting.first()->told
               && waiting.first()->summary == next->summary)
            lines << waiting.takeFirst()->line;
        if (!show(next, lines) || !*stillHere)
            return;
        if (next.get() == until || next->wake) {
            // Its caller goes on first; the boxes after it follow from the event loop.
            if (!waiting.isEmpty()) {
                driveLater();
                return;
            }
            break;
        }
    }
    if (idleBox)
        idleBox->show();
}

void BoxQueue::driveLater()
{
    if (driveQueued)
        return;
    driveQueued = true;
    QTimer::singleShot(0, &context, [this] {
        driveQueued = false;
        drive(nullptr);
    });
}

bool BoxQueue::show(const EntryPtr &entry, const QStringList &lines)
{
    QPointer<MsgDialog> made;
    MsgDialog *box = entry->box;
    if (entry->told) {
        made = new MsgDialog(window);
        const QString text
            = lines.size() > 1 ? entry->summary.arg(lines.join(QLatin1Char('\n'))) : entry->text;
        made->setMessage(entry->title, text, QString(), tr("OK"), QString());
        box = made;
    }
    if (idleBox)
        idleBox->hide();
    shown = box;
    // A caller waiting for its turn deeper in the stack than this box's loop goes on from there.
    QObject::connect(box, &QDialog::finished, &context, [this] {
        if (!waiting.isEmpty())
            driveLater();
    });
    const QPointer<MsgDialog> running(box);
    const std::shared_ptr<bool> stillHere = alive;
    entry->result = box->exec();
    entry->done = true;
    if (entry->wake)
        entry->wake->quit();
    // The loops ended with it on the screen: the program is ending, nothing more is shown.
    const bool ended = running && running->isVisible();
    delete made;
    if (!*stillHere)
        return false;
    shown = nullptr;
    return !ended;
}

QWidget *BoxQueue::boxUp() const
{
    if (shown && shown->isVisible())
        return shown;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *top : windows)
        if (top != idleBox && top->isVisible() && qobject_cast<MsgDialog *>(top))
            return top;
    return nullptr;
}
