#include "backgroundwork.h"

#include "emailsender.h"
#include "printjobpool.h"

#include <QDeadlineTimer>
#include <QThreadPool>

QStringList waitForBackgroundWork(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    const auto left = [&deadline] { return int(qMax<qint64>(0, deadline.remainingTime())); };
    QStringList running;
    if (!QThreadPool::globalInstance()->waitForDone(left()))
        running << QStringLiteral("thread pool");
    if (!printJobPool()->waitForDone(left()))
        running << QStringLiteral("print job");
    // The mail thread had its own time as the event loop ended; it gets what is left here.
    if (EmailSender *sender = EmailSender::existingInstance()) {
        if (!sender->shutdown(left()))
            running << QStringLiteral("mail thread");
    }
    return running;
}
