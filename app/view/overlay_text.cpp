#include "app/view/overlay_text.h"

#include "app/catalog/annotation_script.h"
#include "app/catalog/arc_plots.h"
#include "app/catalog/catalog_values.h"
#include "app/units/measurement_units.h"
#include "app/view/body_names.h"
#include "app/view/body_presence.h"
#include "app/view/planetographic_coordinates.h"
#include "common/constants.h"
#include "tavril/render/texture_font.h"
#include "tavril/scene/aligned_ellipsoid.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/calendar_date.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/visualizer.h"
#include "tavril/visualizers/trajectory_geometry.h"

#include "SpiceUsr.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>

using tavril::CalendarDate;

namespace {

const char kTimePicture[] = "YYYY Mon DD, HR:MN:SC";
// Room for the picture's text with any zone.
constexpr int kTimeTextLength = 64;
// Room for the toolkit's error action names ("RETURN", "DEFAULT", ...).
constexpr int kActionLength = 16;
constexpr int kMinutesPerDay = 1440;
// Geometry smaller than this (km) has no radius worth a line.
constexpr double kSmallestShownRadius = 0.01;
// The camera's place on a body is given within this many of its largest radii.
constexpr double kCoordinateRange = 5.0;
// Reticle: rings fade in from 5 % to 10 % of the field and out from 100 % to 110 %.
constexpr double kRingFadeInStart = 0.05;
constexpr double kRingFadeWidth = 0.05;
constexpr double kRingFadeOutEnd = 1.1;
// Half the width (pixels) of a ring's label, kept clear of the ring.
constexpr double kRingLabelHalfWidth = 12.0;
// A status or SPICE message is read at 15 characters a second, about 160
// words a minute: the slow end of what subtitles for the public are timed
// for (160 to 180 words a minute), as these lines hold paths, names and
// figures, read while watching the view. It shows at full strength that
// long, then fades; never less than the 2.5 s of a short message (full for
// half of it), never more than 30 s: longer texts are a few pasted paths or
// names, cut on the screen and whole on the terminal, and the reader has
// had them in view for half a minute.
constexpr double kMessageReadingRate = 15.0;
constexpr double kMessageFadeTime = 1.25;
constexpr double kMessageShowTimeLeast = 2.5;
constexpr double kMessageShowTimeMost = 30.0;
// Margin (pixels) of the dimmed box around a line's glyphs.
constexpr float kTextBackingMargin = 3.0f;

QString translated(const char* text)
{
    return QCoreApplication::translate("UniverseView", text);
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

const char* timeScaleName(tavril::TimeScale scale)
{
    switch (scale) {
    case tavril::TimeScale::TDB:
        return "TDB";
    case tavril::TimeScale::TT:
        return "TT";
    case tavril::TimeScale::TAI:
        return "TAI";
    case tavril::TimeScale::UTC:
        return "UTC";
    }
    return "";
}

// The time picture filled from the program's own UTC moved by the zone's
// minutes; the seconds stay as they are, 60 in a leap second.
QString programTimeText(double tdbSeconds, int zoneMinutes)
{
    const CalendarDate utc = displayedUtcDate(tdbSeconds);
    const int minutes = utc.hour() * 60 + utc.minute() + zoneMinutes;
    const int dayShift = minutes >= 0 ? minutes / kMinutesPerDay : -((kMinutesPerDay - 1 - minutes) / kMinutesPerDay);
    const int minuteOfDay = minutes - dayShift * kMinutesPerDay;
    const QDate date = QDate(utc.year(), utc.month(), utc.day()).addDays(dayShift);
    return QStringLiteral("%1 %2 %3, %4:%5:%6")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(QLocale::c().monthName(date.month(), QLocale::ShortFormat), twoDigits(date.day()),
            twoDigits(minuteOfDay / 60), twoDigits(minuteOfDay % 60), twoDigits(utc.second()));
}

// The toolkit stops the process on an error unless it is set to return
// (as the main window sets it at start).
bool toolkitReturnsOnError()
{
    char action[kActionLength] = "";
    erract_c("GET", kActionLength, action);
    return std::strcmp(action, "RETURN") == 0;
}

// The toolkit's text of the picture with the zone marker appended. A failure
// is reset and not logged: the overlay would report it again every frame.
QString spiceTimeText(double tdbSeconds, const QString& zoneMarker, int zoneMinutes)
{
    if (!toolkitReturnsOnError()) {
        return programTimeText(tdbSeconds, zoneMinutes);
    }
    const QByteArray picture = QByteArray(kTimePicture) + zoneMarker.toLatin1();
    char text[kTimeTextLength] = "";
    timout_c(tdbSeconds, picture.constData(), kTimeTextLength, text);
    if (failed_c()) {
        reset_c();
        return programTimeText(tdbSeconds, zoneMinutes);
    }
    return QString::fromLatin1(text).trimmed();
}

// A latitude or longitude in degrees (0 to 360, never negative) with three
// decimals and its hemisphere letter. One that shows as zero, or as a full
// turn (a west longitude just short of the prime meridian), is the equator or
// the prime meridian: "0.000°", in no hemisphere.
QString angleText(double degrees, QChar hemisphere)
{
    const QString text = QString::number(degrees, 'f', 3);
    if (text == QLatin1String("0.000") || text == QLatin1String("-0.000") || text == QLatin1String("360.000")) {
        return QStringLiteral("0.000\u00b0");
    }
    return QStringLiteral("%1\u00b0 %2").arg(text, hemisphere);
}

// The body's name stands on the line above: what is said after it starts a sentence.
QString sentence(const QString& predicate)
{
    return predicate.left(1).toUpper() + predicate.mid(1);
}

} // namespace

QString formatCalendarDate(const CalendarDate& date)
{
    return QStringLiteral("%1-%2-%3 %4:%5:%6 %7")
        .arg(QString::number(date.year()), QLocale::system().monthName(date.month(), QLocale::ShortFormat),
            twoDigits(date.day()), twoDigits(date.hour()), twoDigits(date.minute()), twoDigits(date.second()),
            QLatin1String(timeScaleName(date.timeScale())));
}

QString timeRateText(double timeScale, bool paused)
{
    return (paused ? translated("%1x time (paused)") : translated("%1x time")).arg(formatTimeRate(timeScale));
}

QString utcTimeText(double tdbSeconds)
{
    return spiceTimeText(tdbSeconds, QString(), 0) + QStringLiteral(" UTC");
}

QString localTimeText(double tdbSeconds)
{
    const CalendarDate utc = displayedUtcDate(tdbSeconds);
    const QDateTime local = QDateTime(
        QDate(utc.year(), utc.month(), utc.day()), QTime(utc.hour(), utc.minute(), std::min(utc.second(), 59)), Qt::UTC)
                                .toLocalTime();
    const int offset = local.offsetFromUtc() / 60;
    const int size = std::abs(offset);
    const QString zone = QStringLiteral(" ::UTC%1%2:%3")
                             .arg(QLatin1Char(offset < 0 ? '-' : '+'))
                             .arg(twoDigits(size / 60), twoDigits(size % 60));
    return spiceTimeText(tdbSeconds, zone, offset) + QLatin1Char(' ') + local.timeZoneAbbreviation();
}

QStringList multipleTimeTexts(double tdbSeconds)
{
    const CalendarDate utc = displayedUtcDate(tdbSeconds);
    // TDB's calendar shown as TT: the two differ by under 2 ms.
    const CalendarDate tdb = CalendarDate::fromTdbSeconds(tdbSeconds);
    const CalendarDate tt(tdb.year(), tdb.month(), tdb.day(), tdb.hour(), tdb.minute(), tdb.second(), tdb.microsecond(),
        tavril::TimeScale::TT);
    return { formatCalendarDate(utc), formatCalendarDate(tt),
        QStringLiteral("JD %1 TT").arg(tt.toTtJulianDay(), 0, 'f', 6) };
}

float messageAlpha(double elapsed, double duration)
{
    const double remaining = 1.0 - elapsed / duration;
    if (!(duration > 0.0) || !(remaining > 0.0)) {
        return 0.0f;
    }
    return float(std::min(2.0 * remaining, 1.0));
}

double messageShowTime(int characters)
{
    const double reading = std::max(characters, 0) / kMessageReadingRate;
    return std::clamp(reading + kMessageFadeTime, kMessageShowTimeLeast, kMessageShowTimeMost);
}

float readMessageAlpha(double elapsed, int characters)
{
    const double left = messageShowTime(characters) - elapsed;
    if (!(left > 0.0)) {
        return 0.0f;
    }
    return float(std::min(left / kMessageFadeTime, 1.0));
}

Eigen::AlignedBox2f textLineBox(const Eigen::Vector2f& start, float width, const tavril::TextureFont& font)
{
    const float bottom = std::floor(start.y() - font.maxDescent()) - kTextBackingMargin;
    const float height = std::ceil(font.maxAscent() + font.maxDescent()) + 2.0f * kTextBackingMargin;
    return Eigen::AlignedBox2f(Eigen::Vector2f(start.x() - kTextBackingMargin, bottom),
        Eigen::Vector2f(start.x() + width + kTextBackingMargin, bottom + height));
}

std::vector<int> annotationLines(const std::vector<const AnnotationText*>& entries, int highestLineIndex)
{
    std::vector<int> lines;
    lines.reserve(entries.size());
    int next = std::max(highestLineIndex + 1, 0);
    for (const AnnotationText* entry : entries) {
        lines.push_back(entry->lineIndex >= 0 ? entry->lineIndex : next++);
    }
    return lines;
}

const double ReticleRingSizes[8] = { 90.0, 30.0, 10.0, 3.0, 1.0, 1.0 / 3.0, 1.0 / 12.0, 1.0 / 60.0 };

double reticleRingOpacity(double ringSize, double fovY, double aspect)
{
    const double horizontal = 2.0 * std::atan(std::tan(fovY / 2.0) * aspect);
    const double q = ringSize / std::max(fovY, horizontal);
    if (q < 2.0 * kRingFadeInStart) {
        return std::max(0.0, (q - kRingFadeInStart) / kRingFadeWidth);
    }
    if (q > 1.0) {
        return std::max(0.0, (kRingFadeOutEnd - q) * 10.0);
    }
    return 1.0;
}

QString reticleRingLabel(double ringDegrees)
{
    if (ringDegrees >= 1.0) {
        return QStringLiteral("%1\u00b0").arg(ringDegrees, 0, 'g', 6);
    }
    return QStringLiteral("%1'").arg(double(float(ringDegrees * 60.0)), 0, 'g', 6);
}

double reticleGapAngle(double radiusPixels)
{
    // A ring narrower than its label would ask asin for more than 1: all gap then.
    return 2.0 * std::asin(std::clamp(kRingLabelHalfWidth / radiusPixels, -1.0, 1.0));
}

std::vector<Eigen::Vector2f> arcPoints(
    double startAngle, double endAngle, double radius, const Eigen::Vector2f& centre, int segments)
{
    std::vector<Eigen::Vector2f> points;
    const int count = std::max(segments, 1);
    points.reserve(std::size_t(count) + 1);
    for (int i = 0; i <= count; ++i) {
        const double angle = startAngle + (endAngle - startAngle) * i / count;
        points.emplace_back(centre.x() + float(radius * std::cos(angle)), centre.y() + float(radius * std::sin(angle)));
    }
    return points;
}

SelectedBodyFacts selectedBodyFacts(const tavril::Entity& body, const Eigen::Vector3d& cameraPosition, double t)
{
    SelectedBodyFacts facts;
    facts.name = entityDisplayName(body);
    // A body drawn nowhere has no figure that would mean anything.
    const BodyPresence presence = bodyPresenceAt(body, t);
    if (presence != BodyPresence::Present) {
        facts.distance = sentence(bodyAbsenceText(body, t));
        return facts;
    }
    const Eigen::Vector3d position = body.position(t);
    facts.hold = sentence(bodyHoldText(body, t));

    const Eigen::Vector3d offset = cameraPosition - position;
    double distance = offset.norm();
    const tavril::Geometry* geometry = body.geometry();
    if (geometry && geometry->isEllipsoidal()) {
        const tavril::AlignedEllipsoid ellipsoid = geometry->ellipsoid();
        const Eigen::Vector3d semiAxes = ellipsoid.semiAxes();
        const Eigen::Vector3d bodyFixed = body.orientation(t).conjugate() * offset;
        // A height below the surface reads as on it: no camera belongs inside a
        // globe. A height that is not finite stays so, and reads as a dash.
        const double height = ellipsoid.planetographicCoordinates(bodyFixed).z();
        distance = height < 0.0 ? 0.0 : height;
        if (distance < kCoordinateRange * semiAxes.maxCoeff()) {
            const PlanetographicCoordinates place = planetographicCoordinates(bodyFixed, body);
            facts.coordinates = QStringLiteral(" (%1, %2)")
                                    .arg(angleText(place.latitude, place.northSouth),
                                        angleText(place.longitude, place.eastWest));
        }
        if (semiAxes.x() == semiAxes.y() && semiAxes.y() == semiAxes.z()) {
            facts.radius = translated("Radius: ") + readableDistance(semiAxes.x(), 4);
        } else {
            facts.radius = translated("Radii: ") + readableVector(semiAxes, 4);
        }
    } else if (geometry && geometry->boundingSphereRadius() >= kSmallestShownRadius) {
        facts.radius = translated("Bounding Radius: ") + readableDistance(geometry->boundingSphereRadius(), 4);
    }
    facts.distance = translated("Distance: ") + readableDistance(distance, 6);

    const tavril::Arc* arc = body.chronology()->activeArc(t);
    if (arc && !arc->name().empty()) {
        facts.arcName = messageQuote(QString::fromStdString(arc->name()));
        if (const tavril::Entity* center = arc->center()) {
            const tavril::Visualizer* plot = center->visualizer(arcPlotTag(body.name(), *arc));
            if (auto* trajectory = plot ? dynamic_cast<const tavril::TrajectoryGeometry*>(plot->geometry()) : nullptr) {
                facts.arcColored = true;
                facts.arcColor = trajectory->color();
            }
        }
    }
    return facts;
}
