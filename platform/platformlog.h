#pragma once

#include <QLoggingCategory>

// The log category of platform/ ("oculane.platform"): QT_LOGGING_RULES="oculane.platform.debug=false" quiets
// it.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
