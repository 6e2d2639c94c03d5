#pragma once

#include <QLoggingCategory>

// The log category of the camera tools' pages ("oculane.cameratools"):
// QT_LOGGING_RULES="oculane.cameratools.debug=false" quiets it.
Q_DECLARE_LOGGING_CATEGORY(lcCameraTools)
