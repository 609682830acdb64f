/*
 * Probes a fixed list of relative paths for the data directory and sorts arguments into files and
 * option values by position alone, without a table of known options.
 */
#include "app/shell/command_line.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString optionValue(const QStringList& arguments, const QString& option)
{
    // Stops one short of the end, so an option in last place finds no value.
    for (int i = 0; i < arguments.size() - 1; ++i) {
        if (arguments[i] == option) {
            return arguments[i + 1];
        }
    }
    return QString();
}

} // namespace

QStringList dataDirectoryCandidates()
{
    return { QStringLiteral("../data"), QStringLiteral("../../data"), QStringLiteral("../../orrelis/data"),
        QStringLiteral("../../trunk/data"), QStringLiteral("./data") };
}

QString findDataDirectory(const QString& programDirectory)
{
    const QDir program(programDirectory);
    for (const QString& candidate : dataDirectoryCandidates()) {
        const QFileInfo info(program.filePath(candidate));
        if (info.isDir()) {
            // Resolves the dots: /opt/app/bin/../data becomes /opt/app/data.
            return QDir::cleanPath(info.absoluteFilePath());
        }
    }
    return QString();
}

QStringList commandLineCatalogFiles(const QStringList& arguments)
{
    QStringList files;
    int i = 1;
    while (i < arguments.size()) {
        if (arguments[i].startsWith(QLatin1Char('-'))) {
            // Steps over the option and its value: after the program path, "-u x a" moves the
            // index from 1 to 3 and collects only a.
            i += 2;
        } else {
            files.append(arguments[i]);
            ++i;
        }
    }
    return files;
}

QString commandLineStateUrl(const QStringList& arguments)
{
    return optionValue(arguments, QStringLiteral("-u"));
}

QString commandLineScript(const QStringList& arguments)
{
    return optionValue(arguments, QStringLiteral("-p"));
}
