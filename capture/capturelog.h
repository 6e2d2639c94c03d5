#pragma once

#include <QLoggingCategory>

// The log category of capture/ ("oculane.capture"): QT_LOGGING_RULES="oculane.capture.debug=false"
// quiets it.
Q_DECLARE_LOGGING_CATEGORY(lcCapture)
