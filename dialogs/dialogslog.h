#pragma once

#include <QLoggingCategory>

// The log category of dialogs/ ("oculane.dialogs"): QT_LOGGING_RULES="oculane.dialogs.debug=false" quiets it.
Q_DECLARE_LOGGING_CATEGORY(lcDialogs)
