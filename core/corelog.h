#pragma once

#include <QLoggingCategory>

// The log category of core/ ("oculane.core"): QT_LOGGING_RULES="oculane.core.debug=false" quiets it.
Q_DECLARE_LOGGING_CATEGORY(lcCore)
