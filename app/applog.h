#pragma once

#include <QLoggingCategory>

// The log category of app/ ("oculane.app"): QT_LOGGING_RULES="oculane.app.debug=false" quiets it.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
