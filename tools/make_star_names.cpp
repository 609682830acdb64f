// Joins the proper star names of d3-celestial (keyed by Hipparcos number) to
// Tycho-2 identifiers through the catalogue's Hipparcos column (or, where
// Tycho-2 lacks the number, by position), and writes the program's star-name
// list: [{"tychoId": n, "name": "…"}, …].

#include "tools/star_matcher.h"
#include "tools/tool_support.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>
#include <map>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the star-name list from d3-celestial and Tycho-2."));
    parser.addHelpOption();
    const QCommandLineOption tychoOption = tycho2DirectoryOption();
    const QCommandLineOption namesOption(
        QStringLiteral("names"), QStringLiteral("d3-celestial's data/starnames.json."), QStringLiteral("file"));
    const QCommandLineOption starsOption = hipparcosPositionsOption();
    parser.addOptions({ tychoOption, namesOption, starsOption });
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The star-name list to write."));
    parser.process(application);
    // showHelp ends the process with status 1, so the code below can rely on one output path and
    // on the three options being set.
    if (parser.positionalArguments().size() != 1 || !parser.isSet(tychoOption) || !parser.isSet(namesOption)
        || !parser.isSet(starsOption))
        parser.showHelp(1);
    const QString outputPath = parser.positionalArguments().first();

    StarMatcher matcher;
    // The catalogue, the positions and then the names are read before the output is opened, so an
    // unreadable input leaves an existing list untouched.
    if (!matcher.read(parser.value(tychoOption), parser.value(starsOption)))
        return reportFailure(matcher.error());

    QString error;
    QJsonObject stars;
    if (!readJsonObject(parser.value(namesOption), stars, error))
        return reportFailure(error);

    // Ordered by Hipparcos number so that the output does not depend on hashing.
    std::map<int, QString> named;
    // Keys that are not positive integers and entries without a name are skipped silently. Two
    // keys that parse to one number, such as "7" and "07", share one map entry, and the one
    // visited later wins.
    for (auto it = stars.begin(); it != stars.end(); ++it) {
        bool ok = false;
        const int hipparcos = it.key().toInt(&ok);
        const QString name = it.value().toObject().value(QStringLiteral("name")).toString().trimmed();
        if (ok && hipparcos > 0 && !name.isEmpty())
            named[hipparcos] = name;
    }

    QJsonArray list;
    QStringList missing;
    for (const auto& [hipparcos, name] : named) {
        // A star without a match is reported at the end and does not stop the run.
        const Tycho2Star* star = matcher.match(hipparcos);
        if (!star) {
            missing << QStringLiteral("%1 (HIP %2)").arg(name, QString::number(hipparcos));
            continue;
        }
        // JSON numbers are stored as doubles here, which hold integers exactly up to 2^53. The
        // list follows the Hipparcos numbers, not the tychoId values.
        list.append(
            QJsonObject { { QStringLiteral("tychoId"), double(star->identifier) }, { QStringLiteral("name"), name } });
    }

    // QSaveFile writes to a temporary file and replaces the target only in commit(). A return
    // before that point discards the partial list and keeps the old one.
    QSaveFile file(outputPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(list).toJson(QJsonDocument::Indented)) < 0
        || !file.commit())
        return reportFailure(QStringLiteral("cannot write %1: %2").arg(outputPath, file.errorString()));

    // The second number counts the usable names, not the entries of the input. Unmatched stars
    // still give exit status 0, so a caller has to read this output to notice them.
    std::printf("%d of %zu named stars written to %s\n", int(list.size()), named.size(), qPrintable(outputPath));
    if (!missing.isEmpty())
        std::printf("not in Tycho-2: %s\n", qPrintable(missing.join(QStringLiteral(", "))));
    return 0;
}
