/*
 * Keeps bodies, viewpoints and annotation scripts in tables by name, and words a short description
 * of a body. A body and its BodyInfo share one entry, so they are replaced and removed together.
 * describe takes the first answer it finds: the info's own text, then the info's class, then a
 * class guessed from the body's geometry and first centre. Objects are held through CountedPtr,
 * while the find methods hand out plain pointers, null for an unknown body.
 */
#include "app/catalog/universe_catalog.h"

#include "app/catalog/annotation_script.h"
#include "app/catalog/viewpoint.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/geometry.h"

#include <QRegExp>

#include <algorithm>

namespace {

// Bounding-sphere radius of the body's geometry in km; 0 without geometry.
double geometryRadius(const tavril::Entity* body)
{
    const tavril::Geometry* geometry = body->geometry();
    return geometry ? geometry->boundingSphereRadius() : 0.0;
}

// The centre of the body's first arc, or null.
const tavril::Entity* firstCenter(const tavril::Entity* body)
{
    // Later arcs are not looked at, so a body that changes its centre is judged by the first one.
    const tavril::Arc* arc = body->chronology()->firstArc();
    return arc ? arc->center() : nullptr;
}

} // namespace

// The order of the tests decides. A radius of 1737 km round "Earth" gives Satellite before the
// planet test is reached; round "Sun", 6378 km gives Planet, 470 km DwarfPlanet and 250 km
// Asteroid. Never returns Other, Sensor or Observation. The body must not be null.
BodyClass guessBodyClass(const tavril::Entity* body)
{
    if (!body->geometry()) {
        return BodyClass::ReferencePoint;
    }
    const double radius = geometryRadius(body);
    if (radius < 1.0) {
        return BodyClass::Spacecraft;
    }
    if (body->name() == "Sun") {
        return BodyClass::Star;
    }
    const tavril::Entity* center = firstCenter(body);
    // Any centre but the Sun makes a satellite, whatever the size. The limits below thus apply to
    // bodies round the Sun or without a centre.
    if (center && center->name() != "Sun") {
        return BodyClass::Satellite;
    }
    if (radius > 1500.0) {
        return BodyClass::Planet;
    }
    if (radius > 400.0) {
        return BodyClass::DwarfPlanet;
    }
    return BodyClass::Asteroid;
}

UniverseCatalog::UniverseCatalog() = default;

UniverseCatalog::~UniverseCatalog() = default;

// A name already in the table has both its body and its info replaced; a null info drops the old
// one.
void UniverseCatalog::addBody(const QString& name, tavril::Entity* body, BodyInfo* info)
{
    Registered& entry = m_bodies[name];
    entry.body = tavril::CountedPtr<tavril::Entity>(body);
    entry.info = tavril::CountedPtr<BodyInfo>(info);
}

// An unknown name is ignored. Using operator[] here would add an entry without a body.
void UniverseCatalog::setBodyInfo(const QString& name, BodyInfo* info)
{
    const auto found = m_bodies.find(name);
    if (found != m_bodies.end()) {
        found->info = tavril::CountedPtr<BodyInfo>(info);
    }
}

void UniverseCatalog::removeBody(const QString& name)
{
    m_bodies.remove(name);
}

// Any mode other than ExactMatch ignores case and walks the whole table.
tavril::Entity* UniverseCatalog::find(const QString& name, int mode) const
{
    if (mode == ExactMatch) {
        const auto found = m_bodies.constFind(name);
        return found == m_bodies.constEnd() ? nullptr : found->body.get();
    }
    // The first match in name order, whatever order the table keeps.
    const QString* first = nullptr;
    tavril::Entity* body = nullptr;
    for (auto it = m_bodies.constBegin(); it != m_bodies.constEnd(); ++it) {
        // Keeps the smallest matching key, so the result does not depend on the order of the walk:
        // for "io", "IO" wins over "Io", as capitals sort first.
        if (it.key().compare(name, Qt::CaseInsensitive) == 0 && (!first || it.key() < *first)) {
            first = &it.key();
            body = it->body.get();
        }
    }
    return body;
}

// Null means either that the name is unknown or that its body has no info. Case matters.
BodyInfo* UniverseCatalog::findInfo(const QString& name) const
{
    const auto found = m_bodies.constFind(name);
    return found == m_bodies.constEnd() ? nullptr : found->info.get();
}

// Goes by the body's own name, not its address, so a body registered under a different name does
// not find its info here.
BodyInfo* UniverseCatalog::findInfoForBody(const tavril::Entity* body) const
{
    return body ? findInfo(QString::fromStdString(body->name())) : nullptr;
}

void UniverseCatalog::removeChildren(const tavril::EntityPredicate& test)
{
    // The bodies in the table stay; the test is applied to the children their infos hold. qAsConst
    // keeps the loop from detaching a shared table.
    for (const Registered& registered : qAsConst(m_bodies)) {
        if (registered.info) {
            registered.info->removeChildren(test);
        }
    }
}

QStringList UniverseCatalog::names() const
{
    QStringList keys = m_bodies.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The pattern must fit the whole name: "Mar" does not find "Mars", "mar.*" does. An invalid
// pattern matches nothing. The result keeps the sorted order of names().
QStringList UniverseCatalog::matchingNames(const QString& pattern) const
{
    QRegExp expression(pattern, Qt::CaseInsensitive, QRegExp::RegExp);
    QStringList matches;
    for (const QString& name : names()) {
        if (expression.exactMatch(name)) {
            matches << name;
        }
    }
    return matches;
}

QString UniverseCatalog::describe(const tavril::Entity* body) const
{
    const BodyInfo* info = findInfoForBody(body);
    if (info && !info->description.isEmpty()) {
        return info->description;
    }
    BodyClass bodyClass = info ? info->bodyClass : BodyClass::Other;
    // Other stands for "not decided", whether there is no info or the info leaves the class open.
    if (bodyClass == BodyClass::Other) {
        bodyClass = guessBodyClass(body);
    }
    return classDescription(body, bodyClass);
}

QString UniverseCatalog::classDescription(const tavril::Entity* body, BodyClass bodyClass) const
{
    const tavril::Entity* center = firstCenter(body);
    const QString centerName = center ? QString::fromStdString(center->name()) : QString();
    switch (bodyClass) {
    case BodyClass::ReferencePoint:
        return QStringLiteral("Reference Point");
    case BodyClass::Planet: {
        const double radius = geometryRadius(body);
        if (radius > 10000.0) {
            return QStringLiteral("Planet (gas giant)");
        }
        if (radius > 1500.0) {
            return QStringLiteral("Planet (terrestrial)");
        }
        // Reached when a body's info calls it a planet but its radius is 1500 km or less, or it
        // has no geometry; describe then returns an empty string.
        return QString();
    }
    case BodyClass::Satellite:
        return center ? QStringLiteral("Moon of %1").arg(centerName) : QStringLiteral("Moon");
    case BodyClass::Asteroid:
        return QStringLiteral("Asteroid");
    case BodyClass::DwarfPlanet:
        return QStringLiteral("Dwarf Planet");
    case BodyClass::Spacecraft:
        return QStringLiteral("Spacecraft");
    case BodyClass::Star:
        return QStringLiteral("Star");
    case BodyClass::Sensor:
        return center ? QStringLiteral("Sensor of %1").arg(centerName) : QStringLiteral("Sensor");
    case BodyClass::Observation:
        return center ? QStringLiteral("Observation of %1").arg(centerName) : QStringLiteral("Observation");
    case BodyClass::Other:
        break;
    }
    return QStringLiteral("Unknown object type");
}

void UniverseCatalog::addViewpoint(const QString& name, Viewpoint* viewpoint)
{
    m_viewpoints.insert(name, tavril::CountedPtr<Viewpoint>(viewpoint));
}

// An unknown name gives a default-constructed pointer. The catalog keeps its own hold on a
// viewpoint it returns.
Viewpoint* UniverseCatalog::findViewpoint(const QString& name) const
{
    return m_viewpoints.value(name).get();
}

void UniverseCatalog::removeViewpoint(const QString& name)
{
    m_viewpoints.remove(name);
}

// In the table's own order, without the sort that names() makes.
QStringList UniverseCatalog::viewpointNames() const
{
    return m_viewpoints.keys();
}

// Filed under the name the script has now; a later change of that name would not move the entry.
// The script must not be null.
void UniverseCatalog::addAnnotationScript(AnnotationScript* script)
{
    m_annotationScripts.insert(script->name(), tavril::CountedPtr<AnnotationScript>(script));
}

AnnotationScript* UniverseCatalog::findAnnotationScript(const QString& name) const
{
    return m_annotationScripts.value(name).get();
}

void UniverseCatalog::removeAnnotationScript(const QString& name)
{
    m_annotationScripts.remove(name);
}

QStringList UniverseCatalog::annotationScriptNames() const
{
    return m_annotationScripts.keys();
}
