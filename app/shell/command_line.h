#pragma once

#include <QString>
#include <QStringList>

// The data directory candidates, relative to the program's directory, in the
// order they are tried.
QStringList dataDirectoryCandidates();
// The absolute path of the first candidate that is a directory below the
// program's directory; empty when there is none.
QString findDataDirectory(const QString& programDirectory);

// The catalog files of a command line (the program path first): every
// argument that is not an option or an option's value, in order. An argument
// starting with '-' is an option and takes the next argument as its value.
QStringList commandLineCatalogFiles(const QStringList& arguments);
// The argument after the first "-u" (exact); empty when there is none or
// "-u" is the last argument.
QString commandLineStateUrl(const QStringList& arguments);
// The argument after the first "-p", the same way.
QString commandLineScript(const QStringList& arguments);
