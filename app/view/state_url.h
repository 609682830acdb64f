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
    // "frame" names no mode (the view keeps its own). A locked mode read
    // without a target is read as 0: its axes are the inertial ones.
    int frameMode = 0;
    // The target of the locked modes; empty for none, and read only with them.
    QString frameTarget;
    // The level-locked up direction (ICRF axes), written and read with
    // "tracklev" only; none read means +y.
    std::optional<Eigen::Vector3d> up;
    // Empty for no selection.
    QString selection;
    // TDB seconds since J2000.0, within the allowed time range once read.
    double simulationTime = 0.0;
    // The camera relative to its frames: km, and a unit quaternion once read.
    Eigen::Vector3d position = Eigen::Vector3d::Zero();
    Eigen::Quaterniond orientation = Eigen::Quaterniond::Identity();
    // 0 for paused; once read, 0 or a rate the view takes.
    std::optional<double> timeScale;
    // Vertical field of view in degrees; once read, within the view's limits.
    std::optional<double> fovDegrees;
    // Never written.
    std::optional<int> clouds;
    std::optional<int> atmospheres;
    // Read only: a line for each item present that is left out, naming its key.
    QStringList notes;
};

// A reader of outside text refuses URLs longer than this (encoded characters)
// or with more query items; a written URL has at most 16 items.
constexpr int kMaxStateUrlLength = 65536;
constexpr int kMaxStateUrlItems = 64;
// Numbers beyond this magnitude are unusable: the camera's distance stays far
// from where its square overflows.
constexpr double kMaxStateUrlNumber = 1e15;
// Time rates a URL may set, in magnitude (0 pauses).
constexpr double kMinimumStateUrlTimeScale = 0.01;
constexpr double kMaximumStateUrlTimeScale = 1e8;
// The field-of-view limits of UniverseView::setFOV, in degrees.
constexpr double kMinimumStateUrlFovDegrees = 0.1;
constexpr double kMaximumStateUrlFovDegrees = 90.0;

// The words of the "frame" item by mode; modes other than 1 to 4 are "icrf".
QString stateUrlFrameWord(int mode);

// The URL of the record; names of any text survive the trip through
// QUrl::toEncoded(QUrl::FullyEncoded) and back.
QUrl writeStateUrl(const StateUrlRecord& record);

// Reads a URL into a checked record without touching any view: true on
// success. On failure *error holds the line saying why and the record is
// left as it was. A number item present but unusable (not a number, not
// finite, beyond kMaxStateUrlNumber) refuses the URL, naming the key, for the
// camera's place and orientation and the time; a missing one reads 0. Every
// other item present that the record leaves out is named in record->notes:
// an unknown key or frame word, a repeated key, an "ftarget" without a locked
// frame, a locked frame without one, an up direction without "tracklev" or
// of length zero, and a rate, field of view or switch that does not read or
// lies outside what the view takes. An up item present with "tracklev" but
// unusable refuses the URL, as the frame it turns would put the camera where
// the URL never said; the view refuses an up along the line to the target
// for the same reason. Names are looked up by the view, which notes a
// selection it does not find.
bool parseStateUrl(const QUrl& url, StateUrlRecord* record, QString* error);
