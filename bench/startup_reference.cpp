// The start-up bench's reference: an empty Qt Widgets window of the screen's size, shown full
// screen, reporting its first frame the way tessaview does (app/firstpaintprobe.h).
#include "firstpaintprobe.h"
#include "startupphases.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    platform::markStartupPhase("main");
    QApplication app(argc, argv);
    platform::markStartupPhase("application");
    // The first widget reads the font database for the application's font; read here, it is a
    // step of its own, as in tessaview.
    QApplication::font();
    platform::markStartupPhase("fonts");
    QWidget window;
    window.resize(1024, 600);
    platform::markStartupPhase("window");
    watchFirstPaint(&window);
    window.showFullScreen();
    platform::markStartupPhase("shown");
    return app.exec();
}
