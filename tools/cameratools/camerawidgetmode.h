#pragma once

#include <QString>
#include <QStringList>

// What the camera page does once shown, from the command line:
//   --e2e FORMAT DIR [--quit]              one test recording (and its upload); --quit ends the
//                                          program once the upload has ended, with exit code 1
//                                          when the test failed
//   --auto-test CYCLES START_MS STOP_MS    start/stop cycles of the preview, then the program ends
//   --debug                                the preview starts a second after the page
struct CameraWidgetMode
{
    enum Kind { Show, E2E, AutoTest, Debug };
    Kind kind = Show;
    QString format;
    QString outputDir;
    bool quitWhenDone = false;
    int cycles = 0;
    int startDelayMs = 0;
    int stopDelayMs = 0;
};

// Takes the camera page's options (above) out of args and leaves the rest. False, with a message,
// for a missing or bad value, two modes at once, or --quit without --e2e.
bool takeCameraWidgetMode(QStringList &args, CameraWidgetMode &mode, QString &error);

// The options above, for the program's help.
QString cameraWidgetModeHelp();
