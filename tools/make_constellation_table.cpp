// Generates the built-in constellation figure table (a C++ source file) from
// d3-celestial's constellation lines, matching each vertex to its Hipparcos
// star by position and the Hipparcos star to Tycho-2.

#include "tools/star_matcher.h"
#include "tools/tool_support.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

#include <cstdio>

namespace {

// The text as comment lines of at most 100 characters.
QString commentBlock(const QString& text)
{
    QString block;
    // Each line of the text is wrapped by itself. An empty one still yields a bare "//", which
    // keeps the gaps between the licence's paragraphs; runs of spaces shrink to one, so
    // indentation is lost.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line = QStringLiteral("//");
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The 1 is the space before the word. With 95 characters in the line, a word of 4
            // brings it to 100 and stays, while a word of 5 would make 101 and starts a new line.
            if (line.size() + 1 + word.size() > 100) {
                block += line + QLatin1Char('\n');
                line = QStringLiteral("//");
            }
            line += QLatin1Char(' ') + word;
        }
        block += line + QLatin1Char('\n');
    }
    return block;
}

} // namespace

// Reads the star data, the lines and the licence first, then collects the pairs in memory, and
// opens the output only once there is something to write. A failure in any of these steps leaves
// an existing table alone.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Generates the constellation figure table."));
    parser.addHelpOption();
    const QCommandLineOption tychoOption = tycho2DirectoryOption();
    const QCommandLineOption linesOption(QStringLiteral("lines"),
        QStringLiteral("d3-celestial's data/constellations.lines.json."), QStringLiteral("file"));
    const QCommandLineOption starsOption = hipparcosPositionsOption();
    const QCommandLineOption sourceOption(QStringLiteral("source"),
        QStringLiteral("How the generated file names its data source."), QStringLiteral("text"),
        QStringLiteral("d3-celestial"));
    const QCommandLineOption licenseOption(QStringLiteral("license"),
        QStringLiteral("The licence of the lines, copied into the generated file."), QStringLiteral("file"));
    parser.addOptions({ tychoOption, linesOption, starsOption, sourceOption, licenseOption });
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The C++ source file to write."));
    parser.process(application);
    // The source name is not required here because it has a default. showHelp ends the program.
    if (parser.positionalArguments().size() != 1 || !parser.isSet(tychoOption) || !parser.isSet(linesOption)
        || !parser.isSet(starsOption) || !parser.isSet(licenseOption))
        parser.showHelp(1);
    const QString outputPath = parser.positionalArguments().first();

    StarMatcher matcher;
    if (!matcher.read(parser.value(tychoOption), parser.value(starsOption)))
        return reportFailure(matcher.error());
    QString error;
    QJsonObject lines;
    if (!readJsonObject(parser.value(linesOption), lines, error))
        return reportFailure(error);
    QFile licenseFile(parser.value(licenseOption));
    // Text mode turns Windows line ends into plain newlines, so commentBlock leaves no carriage
    // returns in the generated source.
    if (!licenseFile.open(QIODevice::ReadOnly | QIODevice::Text))
        return reportFailure(
            QStringLiteral("cannot open %1: %2").arg(licenseFile.fileName(), licenseFile.errorString()));
    const QString license = commentBlock(QString::fromUtf8(licenseFile.readAll()));

    // The rows are gathered apart from the file because the counts, known only after the loop,
    // stand in the header above them.
    QString table;
    QTextStream rows(&table);
    int figureCount = 0, pairCount = 0;
    QSet<uint32_t> distinct;
    QStringList unmatched;
    // A missing or mistyped key reads as an empty array, not as an error. A file of the wrong
    // shape therefore ends at the check for zero pairs.
    for (const QJsonValue& feature : lines.value(QStringLiteral("features")).toArray()) {
        const QJsonObject object = feature.toObject();
        const QString figure = object.value(QStringLiteral("id")).toString();
        // The heading waits for the figure's first pair, so a figure without pairs gets neither a
        // heading nor a place in the count.
        bool figureStarted = false;
        for (const QJsonValue& polyline :
            object.value(QStringLiteral("geometry")).toObject().value(QStringLiteral("coordinates")).toArray()) {
            // Zero means that there is no star to connect from. Starting again for each polyline
            // keeps separate strokes of a figure from being joined.
            uint32_t previous = 0;
            for (const QJsonValue& point : polyline.toArray()) {
                const QJsonArray coordinates = point.toArray();
                const double longitude = coordinates.at(0).toDouble(), latitude = coordinates.at(1).toDouble();
                const Tycho2Star* star = matcher.match(matcher.hipparcosAt(longitude, latitude));
                if (!star) {
                    unmatched << QStringLiteral("%1 at (%2, %3)")
                                     .arg(figure, QString::number(longitude), QString::number(latitude));
                    // The gap is not bridged: for vertices A, B, an unmatched one, C and D, the
                    // pairs are A-B and C-D, and B-C is not drawn.
                    previous = 0;
                    continue;
                }
                // Neighbouring vertices can match the same star, which would make a segment of no
                // length, so such a pair is left out.
                if (previous != 0 && previous != star->identifier) {
                    if (!figureStarted) {
                        rows << "    // " << figure << '\n';
                        figureStarted = true;
                        ++figureCount;
                    }
                    rows << "    { " << previous << "u, " << star->identifier << "u },\n";
                    // A set, because stars are shared between segments: A-B and B-C are two pairs
                    // but three distinct stars.
                    distinct << previous << star->identifier;
                    ++pairCount;
                }
                previous = star->identifier;
            }
        }
    }
    // Stops before the output is opened. An array of unknown size with an empty initialiser is not
    // valid C++, so an empty table would not compile.
    if (pairCount == 0)
        return reportFailure(QStringLiteral("no figure segment could be matched to Tycho-2 stars"));

    QSaveFile file(outputPath);
    if (!file.open(QIODevice::WriteOnly))
        return reportFailure(QStringLiteral("cannot write %1: %2").arg(outputPath, file.errorString()));
    // The text written here has to fit the declarations in the included header. The licence block
    // already ends with a newline, so the extra one makes the blank line before the include.
    QTextStream out(&file);
    out << "// Generated by tools/make_constellation_table from the constellation lines of\n"
        << "// " << parser.value(sourceOption) << ", their stars matched to Tycho-2 by Hipparcos number (by\n"
        << "// position where Tycho-2 lacks the number). Regenerate with\n"
        << "// scripts/prepare-data.sh --constellation-table.\n"
        << "// " << figureCount << " figures, " << pairCount << " pairs, " << distinct.size() << " distinct stars.\n"
        << "//\n"
        << "// The constellation lines are used under this licence:\n"
        << "//\n"
        << license << '\n'
        << "#include \"tavril/geometry/constellation_figure_table.h\"\n\n"
        << "namespace tavril {\n\n"
        << "const ConstellationFigurePair constellationFigurePairs[] = {\n"
        << table << "};\n\n"
        << "const std::size_t constellationFigurePairCount = sizeof(constellationFigurePairs) / "
           "sizeof(constellationFigurePairs[0]);\n\n"
        << "} // namespace tavril\n";
    // The text stream has a buffer of its own that the file's commit knows nothing about. Without
    // this flush the end of the table could be missing, and the status check could miss a late
    // write error.
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit())
        return reportFailure(QStringLiteral("cannot write %1: %2").arg(outputPath, file.errorString()));

    std::printf("%d figures, %d pairs, %d distinct stars written to %s\n", figureCount, pairCount, int(distinct.size()),
        qPrintable(outputPath));
    // Unmatched vertices are reported but do not change the exit code. The list is the place to
    // look when a figure in the table has gaps.
    if (!unmatched.isEmpty())
        std::printf("%d vertices without a Tycho-2 star: %s\n", int(unmatched.size()),
            qPrintable(unmatched.join(QStringLiteral("; "))));
    return 0;
}
