/*
 * Answers requests for help with HTML, taken from loaded pages or built from the catalog's data.
 * getHelpText is the entry point: a name ending in "?data" goes to bodyDataPage, others try the
 * stored pages, then the body's information source, then a page generated for the body's class.
 * loadHelpFiles and setHelpText fill m_pages, which the lookups read. Data pages are put together
 * from table rows, with physicalRows and orbitRows leaving out what the body's data cannot
 * support.
 */
#include "app/shell/help_catalog.h"

#include "app/catalog/body_info.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/data_file.h"
#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/tle_trajectory.h"
#include "app/observations/stored_sensor_observations.h"
#include "app/shell/help_formatting.h"
#include "app/units/measurement_units.h"
#include "common/constants.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/calendar_date.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/rotation_model.h"
#include "tavril/scene/trajectory.h"
#include "tavril/visualizers/frustum_shape.h"
#include "tavril/visualizers/mesh_instance_geometry.h"
#include "tavril/visualizers/sensor_frustum_geometry.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <cmath>

namespace {

const QString kDataPlaceholder = QStringLiteral("<!-- DATA -->");
const QString kHelpScheme = QStringLiteral("help:");
// loadHelpFiles writes this ending into the links it makes and getHelpText recognises it, so both
// sides depend on the same text.
const QString kDataSuffix = QStringLiteral("?data");

// Information-source files are help pages: anything larger is no page, and
// reading it whole would stall the panels.
constexpr qint64 kMaxInfoSourceBytes = 4 * 1024 * 1024;
// Help pages are some kilobytes of HTML each.
constexpr qint64 kMaxHelpPageBytes = 4 * 1024 * 1024;

constexpr double kGravitationalConstant = 6.67384e-20; // km³ kg⁻¹ s⁻²
constexpr double kStandardGravity = 9.80665; // m/s²
// Satellite periapsis and apoapsis are shown as altitudes above this radius.
constexpr double kEarthEquatorialRadius = 6378.1; // km

QString nameOf(const tavril::Entity* body)
{
    return QString::fromStdString(body->name());
}

// Body names and requested names pass through here before they enter a page, so that a "<" or "&"
// in them shows as text.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The name of the centre of the body's first arc, empty without one.
QString firstCenterName(const tavril::Entity* body)
{
    const tavril::Arc* arc = body->chronology()->firstArc();
    return arc && arc->center() ? nameOf(arc->center()) : QString();
}

// The current clock time as TDB seconds since J2000.0.
double currentTdbSeconds()
{
    return toGregorianDate(QDateTime::currentDateTimeUtc()).toTdbSeconds();
}

QString emptyRow()
{
    return helpTableRow(QString(), QString());
}

// Takes kilograms; the imperial figure is converted to thousands of pounds and labelled tons.
QString massText(double mass)
{
    if (measurementSystem() == MeasurementSystem::Imperial) {
        return QStringLiteral("%1 tons")
            .arg(formatHelpScientific(convertMass(mass, MassUnit::Kilogram, MassUnit::ThousandPounds), 4, 4));
    }
    return QStringLiteral("%1 kg").arg(formatHelpScientific(mass, 4, 4));
}

// Builds the size, mass, density and gravity rows. The axes stay zero unless the geometry is an
// ellipsoid, and the later steps test for that before they divide by a volume or a radius.
QString physicalRows(const tavril::Entity* body, const BodyInfo& info)
{
    QString rows = helpTableRow(QStringLiteral("<b>Physical</b>"), QString()) + emptyRow();
    const tavril::Geometry* geometry = body->geometry();
    const bool ellipsoidal = geometry && geometry->isEllipsoidal();
    Eigen::Vector3d axes = Eigen::Vector3d::Zero();
    if (ellipsoidal) {
        axes = geometry->ellipsoid().semiAxes();
        // Only three exactly equal axes count as a sphere. Otherwise the two equatorial axes are
        // averaged: 10, 8 and 6 km give an equatorial radius of 9 and a polar radius of 6.
        if (axes.x() == axes.y() && axes.y() == axes.z()) {
            rows += helpTableRow(QStringLiteral("Radius"), readableDistance(axes.x(), 4));
        } else {
            rows += helpTableRow(QStringLiteral("Equatorial radius"), readableDistance((axes.x() + axes.y()) / 2.0, 4));
            rows += helpTableRow(QStringLiteral("Polar radius"), readableDistance(axes.z(), 4));
        }
    } else if (const auto* instance = dynamic_cast<const tavril::MeshInstanceGeometry*>(geometry)) {
        const Eigen::Vector3f size = instance->boundingBox().sizes();
        rows += helpTableRow(QStringLiteral("Dimensions"),
            QStringLiteral("%1 &times; %2 &times; %3 km")
                .arg(formatHelpNumber(roundToSignificantDigits(size.x(), 3)), formatHelpNumber(roundToSignificantDigits(size.y(), 3)),
                    formatHelpNumber(roundToSignificantDigits(size.z(), 3))));
    }

    const double mass = info.mass;
    // A mass of zero stands for an unknown one and gives no row.
    if (mass > 0.0) {
        const double earthMasses = convertMass(mass, MassUnit::Kilogram, MassUnit::EarthMass);
        // Bodies up to a thousandth of the Earth's mass show no comparison. Above that, a ratio
        // below 1 is a percentage and others are a multiple: 0.0123 reads as 1.2% Earth, while 318
        // is shown as a factor.
        if (earthMasses > 0.001) {
            const QString earthText = earthMasses < 1.0
                ? QStringLiteral("%1% Earth").arg(formatHelpNumber(roundToSignificantDigits(earthMasses * 100.0, 2)))
                : QStringLiteral("%1&times; Earth").arg(formatHelpNumber(earthMasses));
            rows += helpTableRow(QStringLiteral("Mass"), QStringLiteral("%1 (%2)").arg(earthText, massText(mass)));
        } else {
            rows += helpTableRow(QStringLiteral("Mass"), massText(mass));
        }
    }

    // Zero axes have no volume or surface to divide by.
    const double volume = axes.x() * axes.y() * axes.z() * 4.0 / 3.0 * kPi * 1e15; // cm³
    double density = info.density;
    // A density given in the catalog wins; zero means none was given, and it is then worked out
    // from mass and volume.
    if (density == 0.0 && ellipsoidal && mass > 0.0 && volume > 0.0) {
        // Grams over cubic centimetres: a sphere of radius 1 km has 4.19e15 cm³, so 1e13 kg, or
        // 1e16 g, gives 2.39 g/cm³.
        density = mass * 1000.0 / volume;
    }
    if (density > 0.0) {
        rows += helpTableRow(
            QStringLiteral("Density"), QStringLiteral("%1 g/cm<sup>3</sup>").arg(QString::number(density, 'g', 3)));
    }
    const double equatorialRadius = (axes.x() + axes.y()) / 2.0;
    if (ellipsoidal && mass > 0.0 && equatorialRadius > 0.0) {
        // The constant is in kilometres, so the factor 1000 turns km/s² into m/s². For Mars,
        // 6.417e23 kg and 3396.2 km give about 3.71 m/s², shown as 37.9% Earth.
        const double gravity = mass * kGravitationalConstant / (equatorialRadius * equatorialRadius) * 1000.0;
        const bool isEarth = body->name() == "Earth";
        // The Earth shows the standard value in place of the computed one, and no percentage of
        // itself.
        double value = isEarth ? kStandardGravity : gravity;
        QString unit = QStringLiteral("m/s");
        if (measurementSystem() == MeasurementSystem::Imperial) {
            // Only the displayed value is converted; the percentage below uses the metric gravity
            // and so is the same in both systems.
            value = convertLength(value, LengthUnit::Meter, LengthUnit::Foot);
            unit = QStringLiteral("ft/s");
        }
        const QString shown = formatHelpNumber(roundToSignificantDigits(value, 3));
        rows += helpTableRow(QStringLiteral("Surface gravity"),
            isEarth ? QStringLiteral("%1 %2<sup>2</sup>").arg(shown, unit)
                    : QStringLiteral("%1% Earth (%2 %3<sup>2</sup>)")
                          .arg(formatHelpNumber(roundToSignificantDigits(gravity / kStandardGravity * 100.0, 3)), shown, unit));
    }
    return rows;
}

// Derives the orbit's shape from a single position and velocity at t, not from stored elements. It
// gives no rows unless the trajectory is periodic, the centre has a known mass and the state is
// bound.
QString orbitRows(const tavril::Arc& arc, double t, double orbitalPeriod, const BodyInfo& info,
    const UniverseCatalog& catalog, bool satelliteSheet)
{
    const tavril::Entity* center = arc.center();
    const BodyInfo* centerInfo = center ? catalog.findInfoForBody(center) : nullptr;
    // Info is looked up only for an existing centre, so passing this test also guarantees the
    // centre that the name checks below use. The negated comparison turns away a NaN mass as well.
    if (!arc.trajectory()->isPeriodic() || !centerInfo || !(centerInfo->mass > 0.0)) {
        return QString();
    }
    const tavril::StateVector state = arc.trajectory()->state(t);
    const Eigen::Vector3d r = state.position;
    const Eigen::Vector3d v = state.velocity;
    // Both masses count, which matters when the body is not small beside its centre.
    const double mu = (centerInfo->mass + info.mass) * kGravitationalConstant;
    // The vis-viva equation solved for the axis. Around the Earth (mu about 398600 km³/s²), r =
    // 7000 km and v = 8 km/s give 1 / (2.8571e-4 - 1.6056e-4), about 7990 km.
    const double semiMajorAxis = 1.0 / (2.0 / r.norm() - v.squaredNorm() / mu);
    // An unbound state (negative or infinite axis, a parabola) has no
    // periapsis and apoapsis of a closed orbit.
    if (!(semiMajorAxis > 0.0) || !std::isfinite(semiMajorAxis)) {
        return QString();
    }
    // The two terms are the eccentricity times the cosine and the sine of the eccentric anomaly,
    // so the root of their squares is the eccentricity itself. In the example above, with velocity
    // at right angles to position, they are 0.124 and 0, which puts the periapsis at 7000 km.
    const double radial = 1.0 - r.norm() / semiMajorAxis;
    const double tangential = r.dot(v) / std::sqrt(semiMajorAxis * mu);
    const double eccentricity = std::sqrt(radial * radial + tangential * tangential);
    // The angle between the orbit's normal and the z axis of the frame the state is given in.
    const double inclination = std::acos(r.cross(v).normalized().z());
    double periapsis = (1.0 - eccentricity) * semiMajorAxis;
    double apoapsis = (1.0 + eccentricity) * semiMajorAxis;
    // The semi-major axis is still measured from the centre: a periapsis of 6778.1 km is shown as
    // 400 km, but the axis row keeps its full length.
    if (satelliteSheet) {
        periapsis -= kEarthEquatorialRadius;
        apoapsis -= kEarthEquatorialRadius;
    }
    QString periapsisLabel = QStringLiteral("Periapsis");
    QString apoapsisLabel = QStringLiteral("Apoapsis");
    if (center->name() == "Sun") {
        periapsisLabel = QStringLiteral("Perihelion");
        apoapsisLabel = QStringLiteral("Aphelion");
    } else if (center->name() == "Earth") {
        periapsisLabel = QStringLiteral("Perigee");
        apoapsisLabel = QStringLiteral("Apogee");
    }
    QString rows = helpTableRow(QStringLiteral("<b>Orbit</b>"), QString()) + emptyRow();
    rows += helpTableRow(QStringLiteral("Period"), formatHelpDuration(orbitalPeriod));
    rows += helpTableRow(periapsisLabel, formatHelpDistance(periapsis));
    rows += helpTableRow(apoapsisLabel, formatHelpDistance(apoapsis));
    rows += helpTableRow(QStringLiteral("Semi-major axis"), formatHelpDistance(semiMajorAxis));
    rows += helpTableRow(QStringLiteral("Eccentricity"), QString::number(eccentricity, 'g', 2));
    if (satelliteSheet) {
        rows += helpTableRow(QStringLiteral("Inclination"), formatHelpAngle(inclination));
    }
    return rows;
}

} // namespace

// The catalog may be null: lookups then find no body, and only stored pages can be returned
// besides the fallback texts.
HelpCatalog::HelpCatalog(UniverseCatalog* catalog, QObject* parent)
    : QObject(parent)
    , m_catalog(catalog)
{
}

HelpCatalog::~HelpCatalog() = default;

void HelpCatalog::loadHelpFiles(const QString& directory)
{
    const QDir dir(directory);
    const QStringList entries = dir.entryList({ QStringLiteral("*.htm"), QStringLiteral("*.html") });
    for (const QString& entry : entries) {
        QByteArray bytes;
        QString reason;
        // A page that cannot be read, or is over the size limit, is logged and skipped; the rest
        // still load.
        if (!readDataFile(dir.filePath(entry), kMaxHelpPageBytes, bytes, reason)) {
            qDebug().noquote() << QStringLiteral("Help page %1 not loaded: %2").arg(dir.filePath(entry), reason);
            continue;
        }
        // The key is the file name up to its first dot, with its case kept. getHelpText looks
        // names up in lower case, so a page file needs a lower-case name to be found by a plain
        // request. Of two files with the same base name the one read last stays.
        const QString name = QFileInfo(entry).baseName();
        QString text = QString::fromUtf8(bytes);
        // Puts a link to the body's data page where the placeholder stands; a page without the
        // placeholder is stored unchanged.
        text.replace(kDataPlaceholder,
            QStringLiteral("<a href=\"help:%1?data\">Properties</a><br>").arg(escaped(name)));
        m_pages.insert(name, text);
    }
}

// Stores the text as given and replaces a page already held under that name. The name is not
// lowered and the data placeholder is not filled in here.
void HelpCatalog::setHelpText(const QString& name, const QString& html)
{
    m_pages.insert(name, html);
}

QString HelpCatalog::getHelpText(const QString& name) const
{
    if (name.endsWith(kDataSuffix)) {
        // Keeps what stands before the first question mark: "Mars?data" asks for Mars.
        return bodyDataPage(name.section(QLatin1Char('?'), 0, 0));
    }
    // Stored pages come before the catalog, so a page with a body's name hides that body's
    // information source and its generated page.
    const auto page = m_pages.constFind(name.toLower());
    if (page != m_pages.constEnd()) {
        return page.value();
    }

    const tavril::Entity* body = m_catalog ? m_catalog->find(name, UniverseCatalog::IgnoreCase) : nullptr;
    const BodyInfo* info = body ? m_catalog->findInfoForBody(body) : nullptr;
    QString text;
    if (info) {
        if (info->infoSource.startsWith(kHelpScheme)) {
            // "help:moon" takes the stored page moon, matched with its case as written. A missing
            // page gives empty text, not an error.
            text = m_pages.value(info->infoSource.mid(kHelpScheme.size()));
        } else if (!info->infoSource.isEmpty()) {
            text = readInfoSourceFile(info->infoSource);
        }
    }
    // A missing page, an unreadable file and an empty source all arrive here as empty text and
    // fall through to the generated pages.
    if (!text.isEmpty()) {
        return text;
    }
    if (!body) {
        return QStringLiteral("<h1>%1</h1>No information available").arg(escaped(name));
    }
    // A body without catalog info counts as Other and gets the general description.
    const BodyClass bodyClass = info ? info->bodyClass : BodyClass::Other;
    if (bodyClass == BodyClass::Sensor) {
        return sensorDataPage(body);
    }
    if (bodyClass == BodyClass::Observation) {
        return observationDataPage(body);
    }
    return QStringLiteral("<h1>%1</h1>%2").arg(escaped(nameOf(body)), m_catalog->describe(body));
}

QString HelpCatalog::readInfoSourceFile(const QString& path)
{
    // A device ("/dev/zero") never ends and a FIFO blocks at open: only
    // regular files are read, and only up to the cap.
    QByteArray bytes;
    QString reason;
    if (!readDataFile(path, kMaxInfoSourceBytes, bytes, reason)) {
        qDebug().noquote() << QStringLiteral("Information page %1 not read: %2").arg(path, reason);
        return QString();
    }
    // These files are decoded as Latin-1, unlike the UTF-8 pages of loadHelpFiles, so accented
    // letters in them must be in that encoding.
    return QString::fromLatin1(bytes);
}

QString HelpCatalog::bodyDataPage(const QString& name) const
{
    QString page = QStringLiteral("<html><head>\n<style type=\"text/css\"> a { color: #72c0ff }</style>\n</head><body>");
    const tavril::Entity* body = m_catalog ? m_catalog->find(name, UniverseCatalog::IgnoreCase) : nullptr;
    const BodyInfo* info = body ? m_catalog->findInfoForBody(body) : nullptr;
    // The rows need both the body and its info, so a body without info gets the same short page as
    // an unknown name.
    if (!body || !info) {
        return page + QStringLiteral("<h1>%1</h1>No data available now.").arg(escaped(name))
            + QStringLiteral("</body></html>");
    }

    const tavril::Chronology* chronology = body->chronology();
    // Rotation and orbit are evaluated at a single time, by default the middle of the body's time
    // span.
    double t = chronology->beginning() + chronology->duration() * 0.5;
    bool satelliteSheet = false;
    if (const tavril::Arc* first = chronology->firstArc()) {
        if (dynamic_cast<const TleTrajectory*>(first->trajectory())) {
            // Two-line elements describe an orbit well only near their epoch, so such a satellite
            // is shown as of now. The first arc alone decides this and also switches the sheet to
            // altitudes and inclination.
            t = currentTdbSeconds();
            satelliteSheet = true;
        }
    }

    page += QStringLiteral("<h1>%1</h1>").arg(escaped(nameOf(body)));
    page += QStringLiteral("<br><table>\n");
    page += physicalRows(body, *info);

    // With no arc active at t the page ends after the physical rows.
    if (const tavril::Arc* arc = chronology->activeArc(t)) {
        const tavril::Trajectory* trajectory = arc->trajectory();
        // Zero for a trajectory without a period; the ratio below is then 0, which is far from 1,
        // so such a body is not called synchronous.
        const double orbitalPeriod = trajectory->isPeriodic() ? trajectory->period() : 0.0;
        const double spin = arc->rotationModel()->angularVelocity(t).norm();
        if (spin > 0.0) {
            // The spin is in radians per second. The Earth's 7.2921e-5 is 0.0041781 degrees per
            // second, which gives 86,164 s, the sidereal day.
            const double rotationPeriod = 360.0 / (spin * kDegreesPerRadian);
            // The periods may differ by less than 0.1%: 100 h against 100.05 h counts as
            // synchronous, 100 h against 101 h does not.
            const QString suffix = std::fabs(orbitalPeriod / rotationPeriod - 1.0) < 0.001
                ? QStringLiteral(" (synchronous)")
                : QString();
            page += emptyRow();
            page += helpTableRow(QStringLiteral("Rotation period"),
                QStringLiteral("%1 %2").arg(formatHelpDuration(rotationPeriod), suffix));
        }
        page += emptyRow() + emptyRow();
        page += orbitRows(*arc, t, orbitalPeriod, *info, *m_catalog, satelliteSheet);
    }

    page += QStringLiteral("</table>\n<br><br><br><a href=\"help:properties\">Explain this data...</a></body></html>");
    return page;
}

// Needs no catalog info: the heading uses the centre of the first arc, if there is one, and the
// rows come from the frustum geometry. Without such a geometry the heading is all there is.
QString HelpCatalog::sensorDataPage(const tavril::Entity* body) const
{
    const QString center = firstCenterName(body);
    QString page = QStringLiteral("<h1>%1</h1>").arg(escaped(nameOf(body)));
    page += center.isEmpty() ? QStringLiteral("Sensor") : QStringLiteral("Sensor of %1").arg(escaped(center));
    if (const auto* frustum = dynamic_cast<const tavril::SensorFrustumGeometry*>(body->geometry())) {
        // Stays in place for a shape that is neither of the two tested below.
        QString shape = QStringLiteral("Unknown Shape");
        if (frustum->frustumShape() == tavril::Elliptical) {
            shape = QStringLiteral("Elliptical");
        } else if (frustum->frustumShape() == tavril::Rectangular) {
            shape = QStringLiteral("Rectangular");
        }
        page += helpTableRow(QStringLiteral("Shape"), shape);
        page += helpTableRow(QStringLiteral("FOV"),
            QStringLiteral("%1 X %2 rads").arg(formatHelpNumber(frustum->horizontalFov()), formatHelpNumber(frustum->verticalFov())));
        page += helpTableRow(QStringLiteral("Range"), QStringLiteral("%1 km").arg(formatHelpNumber(frustum->range())));
    }
    return page;
}

// Gives the totals over all observations first, then one block of start and end values for each
// swath.
QString HelpCatalog::observationDataPage(const tavril::Entity* body) const
{
    const QString center = firstCenterName(body);
    QString page = QStringLiteral("<h1>%1</h1>").arg(escaped(nameOf(body)));
    page += center.isEmpty() ? QStringLiteral("Observation") : QStringLiteral("Observation of %1").arg(escaped(center));
    const auto* observations = dynamic_cast<const StoredSensorObservations*>(body->geometry());
    // The cast also yields null for a body without geometry, so both cases end with the heading
    // alone.
    if (!observations) {
        return page;
    }
    const double earliest = observations->earliestTime();
    const double latest = observations->latestTime();
    // The times are printed as plain numbers, not as calendar dates, so the duration is simply
    // their difference.
    page += helpTableRow(QStringLiteral("Earliest Observation Time"), formatHelpNumber(earliest));
    page += helpTableRow(QStringLiteral("Latest Observation Time"), formatHelpNumber(latest));
    page += helpTableRow(QStringLiteral("Duration"), formatHelpNumber(latest - earliest));
    page += helpTableRow(QStringLiteral("Minimum Source Altitude"), formatHelpNumber(observations->minimumSourceAltitude()));
    page += helpTableRow(QStringLiteral("Maximum Source Altitude"), formatHelpNumber(observations->maximumSourceAltitude()));
    page += helpTableRow(QStringLiteral("Observation Count"), QString::number(observations->observationCount()));
    page += emptyRow();
    const auto kilometers = [](double value) { return QStringLiteral("%1 km").arg(formatHelpNumber(value)); };
    // Swath angles are held in radians: 0.5 comes out as about 28.65 degrees.
    const auto degrees = [](double radians) { return QStringLiteral("%1 Degrees").arg(formatHelpNumber(radians * kDegreesPerRadian)); };
    int number = 1;
    // Swaths are numbered from 1 in stored order. The counter advances inside the heading's
    // arguments, so it must be used just once per pass.
    for (const SwathRecord& swath : observations->swaths()) {
        page += helpTableRow(
            QStringLiteral("<b>%1 SWATH %2</b>").arg(escaped(nameOf(body)), QString::number(number++)), QString());
        page += helpTableRow(QStringLiteral("Starting Altitude"), kilometers(swath.startAltitude));
        page += helpTableRow(QStringLiteral("Starting Latitude"), degrees(swath.startLatitude));
        page += helpTableRow(QStringLiteral("Starting Longitude"), degrees(swath.startLongitude));
        page += helpTableRow(QStringLiteral("Starting Radius"), kilometers(swath.startRadius));
        page += helpTableRow(QStringLiteral("Ending Altitude"), kilometers(swath.endAltitude));
        page += helpTableRow(QStringLiteral("Ending Latitude"), degrees(swath.endLatitude));
        page += helpTableRow(QStringLiteral("Ending Longitude"), degrees(swath.endLongitude));
        page += helpTableRow(QStringLiteral("Ending Radius"), kilometers(swath.endRadius));
        page += emptyRow();
    }
    return page;
}
