#pragma once

#include "app/catalog/body_info.h"
#include "tavril/scene/counted_ptr.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

namespace tavril {
class Entity;
}

class AnnotationScript;
class Viewpoint;

// The class a body's shape and motion suggest, for bodies whose catalog gave
// none: without geometry a reference point; under 1 km a spacecraft; "Sun" a
// star; centred on another body than the Sun a satellite; otherwise by
// radius a planet (above 1500 km), a dwarf planet (above 400 km) or an asteroid.
BodyClass guessBodyClass(const tavril::Entity* body);

// The registry of the bodies the catalogs named, of their information, and
// of the viewpoints and annotation scripts, each keyed by name (case-sensitive order). Results are plain pointers that stay
// valid while the name is registered; callers that keep one hold their own
// reference. GUI thread only.
class UniverseCatalog {
public:
    // Modes of find: 1 is an exact look-up; any other value ignores letter case.
    static constexpr int ExactMatch = 1;
    static constexpr int IgnoreCase = 0;

    UniverseCatalog();
    ~UniverseCatalog();
    UniverseCatalog(const UniverseCatalog&) = delete;
    UniverseCatalog& operator=(const UniverseCatalog&) = delete;

    // Stores the body and its information (which may be null) under the name, replacing both.
    void addBody(const QString& name, tavril::Entity* body, BodyInfo* info);
    // Replaces the information of a registered body; does nothing for other names.
    void setBodyInfo(const QString& name, BodyInfo* info);
    void removeBody(const QString& name);

    // With any mode but ExactMatch, the first name in name order that equals
    // `name` when letter case is ignored.
    tavril::Entity* find(const QString& name, int mode) const;
    BodyInfo* findInfo(const QString& name) const;
    BodyInfo* findInfoForBody(const tavril::Entity* body) const;
    // Drops from every body's information the children that pass the test.
    void removeChildren(const tavril::EntityPredicate& test);

    // In name order (case-sensitive).
    QStringList names() const;
    // The names the pattern (a case-insensitive regular expression) matches in full.
    QStringList matchingNames(const QString& pattern) const;

    // The catalog's description of the body, else that of its class (given or guessed).
    QString describe(const tavril::Entity* body) const;
    QString classDescription(const tavril::Entity* body, BodyClass bodyClass) const;

    // Stores or replaces the viewpoint under the name.
    void addViewpoint(const QString& name, Viewpoint* viewpoint);
    Viewpoint* findViewpoint(const QString& name) const;
    void removeViewpoint(const QString& name);
    QStringList viewpointNames() const;

    // Stores or replaces the script under its own name.
    void addAnnotationScript(AnnotationScript* script);
    AnnotationScript* findAnnotationScript(const QString& name) const;
    void removeAnnotationScript(const QString& name);
    QStringList annotationScriptNames() const;

private:
    struct Registered {
        tavril::CountedPtr<tavril::Entity> body;
        tavril::CountedPtr<BodyInfo> info;
    };
    // Hashed: catalogs of a hundred thousand bodies are looked up body by
    // body; the name order is made when asked.
    QHash<QString, Registered> m_bodies;
    QMap<QString, tavril::CountedPtr<Viewpoint>> m_viewpoints;
    QMap<QString, tavril::CountedPtr<AnnotationScript>> m_annotationScripts;
};
