#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <optional>

// What a state URL ("orrel:<centre>?<items>") says about a view: the record
// the view writes, and the checked record that reading gives. Names are the
// bodies' catalog names as they stand.
struct StateUrlRecord {
    QString center;
    // SimulationSettings::ObserverFrame 0 to 4; -1 read from a URL whose
    // "frame" names no mode (the view keeps its own).
    int frameMode = 0;
    // The target of the locked modes; empty for none.
    QString frameTarget;
    // The level-locked up direction (inertial axes): written, never read.
    std::optional<Eigen::Vector3d> up;
    // Empty for no selection.
    QString selection;
    // TDB seconds since J2000.0, within the allowed time range once read.
    double simulationTime = 0.0;
    // The camera relative to its frames: km, and a unit quaternion once read.
    Eigen::Vector3d position = Eigen::Vector3d::Zero();
    Eigen::Quaterniond orientation = Eigen::Quaterniond::Identity();
    // 0 for paused.
    std::optional<double> timeScale;
    // Vertical field of view in degrees.
    std::optional<double> fovDegrees;
    // Never written.
    std::optional<int> clouds;
    std::optional<int> atmospheres;
    // Read only: a line for each optional number item left out as unusable.
    QStringList notes;
};

// A reader of outside text refuses URLs longer than this (encoded characters)
// or with more query items; a written URL has at most 16 items.
constexpr int kMaxStateUrlLength = 65536;
constexpr int kMaxStateUrlItems = 64;
// Numbers beyond this magnitude are unusable: the camera's distance stays far
// from where its square overflows.
constexpr double kMaxStateUrlNumber = 1e15;

// The words of the "frame" item by mode; modes other than 1 to 4 are "icrf".
QString stateUrlFrameWord(int mode);

// The URL of the record; names of any text survive the trip through
// QUrl::toEncoded(QUrl::FullyEncoded) and back.
QUrl writeStateUrl(const StateUrlRecord& record);

// Reads a URL into a checked record without touching any view: true on
// success. On failure *error holds the line saying why and the record is
// left as it was. Items other than the known keys are ignored. A number item
// present but unusable (not a number, not finite, beyond kMaxStateUrlNumber)
// refuses the URL, naming the key, for the camera's place and orientation and
// the time, and is left out with a line in record->notes for the rate and the
// field of view; a missing one reads 0 or is left out.
bool parseStateUrl(const QUrl& url, StateUrlRecord* record, QString* error);
