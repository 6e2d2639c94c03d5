// Draws the colour-vision plates into a directory:
//   cvtplates DIR            the shipped plates, DIR/plate_NN.png
//   cvtplates DIR --report   also prints, per plate, how far the figure stands out (see below)
#include "plategenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: cvtplates DIR [--report]\n");
        return 2;
    }
    const QDir dir(args.at(1));
    QDir().mkpath(dir.path());
    for (const PlateSpec &spec : shippedPlates()) {
        const Plate plate = generatePlate(spec);
        if (!plate.image.save(dir.filePath(spec.fileName))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(dir.filePath(spec.fileName)));
            return 1;
        }
        if (args.contains(QStringLiteral("--report")))
            std::printf("%s %-8s dots %4d  normal %5.2f  protan %5.2f  deutan %5.2f\n",
                        qPrintable(spec.fileName), qPrintable(spec.figure), int(plate.dots.size()),
                        figureSeparation(plate.dots, Dichromacy::None),
                        figureSeparation(plate.dots, Dichromacy::Protan),
                        figureSeparation(plate.dots, Dichromacy::Deutan));
    }
    return 0;
}
