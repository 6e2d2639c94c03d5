// The start-up bench's reference: an empty Qt Widgets window of the screen's size, shown full
// screen, reporting its first frame the way tessaview does (app/firstpaintprobe.h).
#include "firstpaintprobe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1024, 600);
    watchFirstPaint(&window);
    window.showFullScreen();
    return app.exec();
}
