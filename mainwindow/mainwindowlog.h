#pragma once

#include <QLoggingCategory>

// The log category of mainwindow/ ("oculane.mainwindow"): QT_LOGGING_RULES="oculane.mainwindow.debug=false"
// quiets it.
Q_DECLARE_LOGGING_CATEGORY(lcMainWindow)
