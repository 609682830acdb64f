#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/entity_predicate.h"
#include "tavril/scene/object.h"

#include <QString>

#include <Eigen/Core>

#include <cstdint>
#include <map>
#include <vector>

namespace tavril {
class Body;
}
class RadiationExposureTable;

enum class BodyClass : std::int32_t {
    ReferencePoint = 0,
    Planet = 1,
    Satellite = 2,
    Asteroid = 3,
    DwarfPlanet = 4,
    Spacecraft = 5,
    Star = 6,
    Sensor = 7,
    Observation = 8,
    // Also stands for a class that was not given.
    Other = 9,
};

// "planet", "dwarf planet", "satellite", "spacecraft", "asteroid",
// "reference point", "star", "sensor", "observation" (exact letter case);
// any other text is Other.
BodyClass parseBodyClass(const QString& text);

// What a catalog says about a body beyond its motion and shape: its class,
// texts for the panels and help pages, physical values, the styles of its
// label and trajectory plot, and the bodies listed as its children.
class BodyInfo : public tavril::Object {
public:
    BodyInfo();
    ~BodyInfo() override;

    BodyClass bodyClass = BodyClass::Other;

    // Red, green, blue and a fourth component 0.
    Eigen::Vector4f labelColor { 1.0f, 1.0f, 1.0f, 0.0f };
    bool labelTextShown = true;
    double labelFadeSize = 0.0;

    double plotDuration = 0.0; // s
    int plotSampleCount = 100;
    Eigen::Vector4f plotColor { 1.0f, 1.0f, 1.0f, 0.0f };
    float plotOpacity = 1.0f;
    float plotLineWidth = 1.0f;
    double plotLead = 0.0; // s
    double plotFade = 0.0; // 0 to 1

    QString description;
    // "help:" followed by a page, or a file path.
    QString infoSource;
    double mass = 0.0; // kg
    float density = 0.0f; // g/cm³
    // Null when the body has none. Counted: the body's trajectory plots hold it too.
    tavril::CountedPtr<RadiationExposureTable> radiationTable;

    // Records the child (a counted reference) after the children of its
    // class. A child recorded already (its catalog loaded again) keeps its
    // place, unless it comes with another class.
    void addChild(tavril::Body* child, BodyClass childClass);
    // Drops the children that pass the test.
    void removeChildren(const tavril::EntityPredicate& test);
    // The children of that class, in the order they were added.
    void childrenOfClass(BodyClass childClass, std::vector<tavril::Body*>* children) const;

private:
    // std::multimap inserts after the entries of an equal key, which keeps item order within a class.
    std::multimap<BodyClass, tavril::CountedPtr<tavril::Body>> m_children;
};
