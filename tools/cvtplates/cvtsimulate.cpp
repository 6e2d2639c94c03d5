// Shows an image as a protanope and a deuteranope would see it:
//   cvtsimulate IN.png PROTAN.png DEUTAN.png
#include "dichromacy.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: cvtsimulate IN.png PROTAN.png DEUTAN.png\n");
        return 2;
    }
    const QImage image(args.at(1));
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    if (!simulate(Dichromacy::Protan, image).save(args.at(2))
        || !simulate(Dichromacy::Deutan, image).save(args.at(3))) {
        std::fprintf(stderr, "cannot write the simulated images\n");
        return 1;
    }
    return 0;
}
