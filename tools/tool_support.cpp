/*
 * Builds command-line options for the data tools, loads JSON files and prints failures. No state
 * is kept between calls: the JSON reader hands its message back through a parameter, and the
 * failure printer returns an exit code, so a tool can end by returning its result.
 */
#include "tools/tool_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

#include <cstdio>

QCommandLineOption tycho2DirectoryOption()
{
    return QCommandLineOption(QStringLiteral("tycho2"),
        QStringLiteral("Directory with tyc2.dat (or its parts) and suppl_1.dat."), QStringLiteral("directory"));
}

QCommandLineOption hipparcosPositionsOption()
{
    return QCommandLineOption(QStringLiteral("stars"),
        QStringLiteral("d3-celestial's data/stars.8.json (Hipparcos positions)."), QStringLiteral("file"));
}

// On failure object keeps what it held before, since it is assigned after both checks.
bool readJsonObject(const QString& path, QJsonObject& object, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // A top-level array parses without error, so it needs its own test and its own wording.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        error = QStringLiteral("%1 is not a JSON object: %2")
                    .arg(path,
                        parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                     : QStringLiteral("other top level"));
        return false;
    }
    object = document.object();
    return true;
}

int reportFailure(const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(message));
    return 1;
}
