#pragma once

#include <QLoggingCategory>

// The log category of printing/ ("oculane.printing"): QT_LOGGING_RULES="oculane.printing.debug=false"
// quiets it.
Q_DECLARE_LOGGING_CATEGORY(lcPrinting)
