/*
 * Defines the camera tools' logging category declared in the header.
 */
#include "cameratoolslog.h"

Q_LOGGING_CATEGORY(lcCameraTools, "oculane.cameratools")
