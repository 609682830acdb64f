// Joins the proper star names of d3-celestial (keyed by Hipparcos number) to
// Tycho-2 identifiers through the catalogue's Hipparcos column (or, where
// Tycho-2 lacks the number, by position), and writes the program's star-name
// list: [{"tychoId": n, "name": "…"}, …].

#include "tools/star_matcher.h"
#include "tools/tycho2_catalog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>
#include <map>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "make_star_names: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the star-name list from d3-celestial and Tycho-2."));
    parser.addHelpOption();
    const QCommandLineOption tychoOption(QStringLiteral("tycho2"),
        QStringLiteral("Directory with tyc2.dat (or its parts) and suppl_1.dat."), QStringLiteral("directory"));
    const QCommandLineOption namesOption(
        QStringLiteral("names"), QStringLiteral("d3-celestial's data/starnames.json."), QStringLiteral("file"));
    const QCommandLineOption starsOption(QStringLiteral("stars"),
        QStringLiteral("d3-celestial's data/stars.8.json (Hipparcos positions)."), QStringLiteral("file"));
    parser.addOptions({ tychoOption, namesOption, starsOption });
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The star-name list to write."));
    parser.process(application);
    if (parser.positionalArguments().size() != 1 || !parser.isSet(tychoOption) || !parser.isSet(namesOption)
        || !parser.isSet(starsOption))
        parser.showHelp(1);
    const QString outputPath = parser.positionalArguments().first();

    Tycho2Catalog catalog;
    if (!catalog.readDirectory(parser.value(tychoOption)))
        return fail(catalog.error());
    StarMatcher matcher(catalog);
    if (!matcher.readHipparcosPositions(parser.value(starsOption)))
        return fail(matcher.error());

    QFile namesFile(parser.value(namesOption));
    if (!namesFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open %1: %2").arg(namesFile.fileName(), namesFile.errorString()));
    QJsonParseError parseError;
    const QJsonDocument names = QJsonDocument::fromJson(namesFile.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !names.isObject())
        return fail(
            QStringLiteral("%1 is not a JSON object of stars: %2").arg(namesFile.fileName(), parseError.errorString()));

    // Ordered by Hipparcos number so that the output does not depend on hashing.
    std::map<int, QString> named;
    const QJsonObject stars = names.object();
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
        const Tycho2Star* star = matcher.match(hipparcos);
        if (!star) {
            missing << QStringLiteral("%1 (HIP %2)").arg(name).arg(hipparcos);
            continue;
        }
        list.append(
            QJsonObject { { QStringLiteral("tychoId"), double(star->identifier) }, { QStringLiteral("name"), name } });
    }

    QSaveFile file(outputPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(list).toJson(QJsonDocument::Indented)) < 0
        || !file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(outputPath, file.errorString()));

    std::printf("%d of %zu named stars written to %s\n", int(list.size()), named.size(), qPrintable(outputPath));
    if (!missing.isEmpty())
        std::printf("not in Tycho-2: %s\n", qPrintable(missing.join(QStringLiteral(", "))));
    return 0;
}
