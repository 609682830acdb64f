#pragma once

#include "tavril/render/spectrum.h"

#include <QString>
#include <QStringList>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <vector>

struct AnnotationText;

namespace tavril {
class CalendarDate;
class Entity;
class TextureFont;
} // namespace tavril

// The texts and layout numbers of the view's overlay, apart from any drawing.

// "2016-Dec-31 23:59:60 UTC": year, the system locale's short month name,
// day, hours, minutes, whole seconds and the scale's name.
QString formatCalendarDate(const tavril::CalendarDate& date);

// "0.5x time", "1,235x time (paused)": the rate as formatTimeRate writes it.
QString timeRateText(double timeScale, bool paused);

// The time line in UTC, "2016 Dec 31, 23:59:60 UTC". The SPICE toolkit writes
// it; where it cannot (no leapseconds kernel), the program's own UTC fills the
// same picture. No toolkit error is left set or logged.
QString utcTimeText(double tdbSeconds);
// The same in the time zone of the machine at that instant, then the zone's
// abbreviation. Zones beyond the toolkit's ±12 h take the program's UTC.
QString localTimeText(double tdbSeconds);
// UTC and TT calendar dates and the TT Julian date, one per line.
QStringList multipleTimeTexts(double tdbSeconds);

// Opacity of a message shown for `duration` seconds, `elapsed` seconds after
// it was posted: 1 over the first half, falling to 0 at the end; 0 after it
// and for a duration that is not positive.
float messageAlpha(double elapsed, double duration);
// Seconds a status or SPICE message of that many characters stays on the
// screen: the time to read it at 15 characters a second and 1.25 s to fade,
// from 2.5 s for a short one to 30 s at most.
double messageShowTime(int characters);
// Opacity of such a message `elapsed` seconds after it was posted: 1 while
// it is read, falling to 0 over the last 1.25 s of its messageShowTime; 0
// after it and for a time that is not a number.
float readMessageAlpha(double elapsed, int characters);

// The box (pixels, GL rows) that a line of overlay text that wide, drawn
// from start (the left end of its baseline) in the font, dims behind it:
// its glyphs' height and width and a margin of 3 pixels about them.
Eigen::AlignedBox2f textLineBox(const Eigen::Vector2f& start, float width, const tavril::TextureFont& font);

// The overlay line of each active annotation: its own index when it has one,
// else counting up from one past the script's highest index (and from 0).
std::vector<int> annotationLines(const std::vector<const AnnotationText*>& entries, int highestLineIndex);

// Field-of-view reticle: ring sizes in degrees, from the largest.
extern const double ReticleRingSizes[8];
// Opacity of a ring of angular size `ringSize` (radians) in a window of
// that aspect (width / height) whose vertical field of view is fovY: full
// from a tenth of the larger field to the field, fading outside.
double reticleRingOpacity(double ringSize, double fovY, double aspect);
// "90°" for sizes of a degree and more, "20'" (arcminutes) below.
QString reticleRingLabel(double ringDegrees);
// Angle (radians) of the gap at the top of a ring of that radius (pixels)
// in which its label sits; a ring smaller than the label is all gap.
double reticleGapAngle(double radiusPixels);

// The count + 1 points of an arc about centre from angle start to end (radians).
std::vector<Eigen::Vector2f> arcPoints(
    double startAngle, double endAngle, double radius, const Eigen::Vector2f& centre, int segments);

// What the overlay says about the selected body seen from the camera.
struct SelectedBodyFacts {
    QString name;
    // "Distance: …"; for a body whose chronology does not cover the time,
    // "Does not exist at this time", and for one whose position then is not
    // finite, "Has no position at this time", and nothing else.
    QString distance;
    // Within five radii of an ellipsoid, " (lat° N, lon° E)": three decimals,
    // and no letter where a value shows as zero.
    QString coordinates;
    // Where its position stands still at an end of trajectory data, the
    // sentence of bodyHoldText ("Has its position held at the end of its
    // data (…)"); empty otherwise.
    QString hold;
    // "Radius: ", "Radii: " or "Bounding Radius: "; empty for no geometry or one under 10 m.
    QString radius;
    // Name of the arc in effect, quoted (messageQuote); empty when it has none.
    QString arcName;
    // The colour of the arc's trajectory plot, when its centre holds one.
    bool arcColored = false;
    tavril::Spectrum arcColor;
};
// The camera position is absolute (km, inertial), t TDB seconds.
SelectedBodyFacts selectedBodyFacts(const tavril::Entity& body, const Eigen::Vector3d& cameraPosition, double t);
