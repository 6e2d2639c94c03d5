/*
 * Maps a Wi-Fi result code to a fixed English text for logging, one case per enumerator, so the
 * text never carries a command's own failure message.
 */
#include "wificommandresult.h"

QString wifiResultText(int code)
{
    switch (code) {
    case Success:
        return QStringLiteral("Success");
    case CommandFailed:
        return QStringLiteral("Command execution failed");
    case ProcessError:
        return QStringLiteral("Process error");
    case InvalidParameter:
        return QStringLiteral("Invalid parameter");
    case NotConnected:
        return QStringLiteral("Not connected to network");
    case Timeout:
        return QStringLiteral("Operation timeout");
    // Any int outside the six enumerators, such as 6 or -1, lands here rather than failing.
    default:
        return QStringLiteral("Unknown error");
    }
}
