// Converts the Tycho-2 catalogue (main catalogue and supplement 1) into the
// program's star file: 20-byte big-endian records of identifier, right
// ascension and declination (degrees, J2000), V magnitude and B−V, in
// identifier order (equal identifiers in catalogue order, main catalogue
// first), so that the program's reader finds its index already built.

#include "tools/tool_support.h"
#include "tools/tycho2_catalog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDataStream>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the star file from the Tycho-2 catalogue."));
    parser.addHelpOption();
    const QCommandLineOption tychoOption = tycho2DirectoryOption();
    parser.addOption(tychoOption);
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The star file to write."));
    parser.process(application);
    if (parser.positionalArguments().size() != 1 || !parser.isSet(tychoOption))
        parser.showHelp(1);
    const QString outputPath = parser.positionalArguments().first();

    Tycho2Catalog catalog;
    if (!catalog.readDirectory(parser.value(tychoOption))) {
        return reportFailure(catalog.error());
    }

    // Stable: of equal identifiers the program finds the first, as it would
    // in catalogue order.
    std::vector<const Tycho2Star*> ordered;
    ordered.reserve(catalog.stars().size());
    for (const Tycho2Star& star : catalog.stars())
        ordered.push_back(&star);
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const Tycho2Star* a, const Tycho2Star* b) { return a->identifier < b->identifier; });

    QSaveFile file(outputPath);
    if (!file.open(QIODevice::WriteOnly)) {
        return reportFailure(QStringLiteral("cannot write %1: %2").arg(outputPath, file.errorString()));
    }
    QDataStream out(&file);
    out.setByteOrder(QDataStream::BigEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    std::size_t repeated = 0;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const Tycho2Star& star = *ordered[i];
        out << star.identifier << float(star.rightAscension) << float(star.declination) << star.magnitude
            << star.colorIndex;
        if (i > 0 && ordered[i - 1]->identifier == star.identifier)
            ++repeated;
    }
    if (out.status() != QDataStream::Ok || !file.commit()) {
        return reportFailure(QStringLiteral("cannot write %1: %2").arg(outputPath, file.errorString()));
    }

    std::printf("%zu stars (%d main catalogue, %d supplement 1, %zu repeated identifiers) written to %s\n",
        catalog.stars().size(), catalog.mainCount(), catalog.supplementCount(), repeated, qPrintable(outputPath));
    return 0;
}
