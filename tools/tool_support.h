#pragma once

#include <QCommandLineOption>
#include <QJsonObject>
#include <QString>

// Pieces shared by the data tools.

// "--tycho2 directory": the Tycho-2 main catalogue and supplement 1.
QCommandLineOption tycho2DirectoryOption();

// "--stars file": d3-celestial's star list, for Hipparcos positions.
QCommandLineOption hipparcosPositionsOption();

// Reads a file holding one JSON object; false with error set otherwise.
bool readJsonObject(const QString& path, QJsonObject& object, QString& error);

// Writes "<program>: message" to standard error and returns the exit code 1.
int reportFailure(const QString& message);
