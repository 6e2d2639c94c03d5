#include "inputevents.h"

#include "devicepath.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

int openInputEventDevice(const QString &absolutePath)
{
    const QByteArray path = QFile::encodeName(devicePath(absolutePath));
    int mode = O_RDONLY;
    if (isHostBuild()) {
        struct stat st;
        // Only a host FIFO is opened read-write. Device nodes and plain host files stay read-only.
        if (::stat(path.constData(), &st) == 0 && S_ISFIFO(st.st_mode))
            mode = O_RDWR;
    }
    return ::open(path.constData(), mode | O_NONBLOCK | O_CLOEXEC);
}

} // namespace platform
