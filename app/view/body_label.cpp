/*
 * Builds a body's name label, gives it a fade and stores it on the entity. attachBodyLabel first
 * turns away entities that get no label, then compares the centres of the arcs to choose between
 * one label and a timed series. Every label comes from the same helper and goes through
 * setUpBodyLabelFade with its own arc, because the fade size may come from that arc's trajectory.
 * Visibility and depth are set last, on the finished visualizer, so they apply to both forms
 * alike.
 */
#include "app/view/body_label.h"

#include "app/catalog/body_info.h"
#include "tavril/geometry/label_geometry.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/trajectory.h"
#include "tavril/visualizers/label_visualizer.h"
#include "tavril/visualizers/multi_label_visualizer.h"

#include <cmath>

using tavril::CountedPtr;
using tavril::LabelVisualizer;
using tavril::makeCounted;

namespace {

constexpr float kLabelIconSize = 6.0f;
// Pixels: the fade size must look this large before the label shows.
constexpr float kFadeInStart = 40.0f;
constexpr float kFadeInWidth = 40.0f;
// Pixels of the body's radius at which the label has faded out, per unit of s / r.
constexpr double kFadeOutPixels = 20.0;

bool isFinitePositive(double value)
{
    // The comparison alone turns away NaN but would let positive infinity through.
    return std::isfinite(value) && value > 0.0;
}

CountedPtr<LabelVisualizer> makeBodyLabel(const std::string& text, tavril::TextureFont* font,
    tavril::TextureMap* icon, const tavril::Spectrum& color)
{
    auto label = makeCounted<LabelVisualizer>(text, font, color, kLabelIconSize);
    label->labelGeometry()->setIcon(icon);
    label->labelGeometry()->setIconColor(color);
    return label;
}

} // namespace

void setUpBodyLabelFade(tavril::LabelGeometry* label, const tavril::Entity& entity, const BodyInfo* info,
    const tavril::Arc* arc, double fadeSize)
{
    if (!label) {
        return;
    }
    double radius = 1.0;
    if (const tavril::Geometry* geometry = entity.geometry()) {
        // A radius-0 globe would make the range infinite and the opacity NaN.
        const double geometryRadius = geometry->boundingSphereRadius();
        if (isFinitePositive(geometryRadius)) {
            radius = geometryRadius;
        }
    }

    // A size given by the caller is used as it is, without the asteroid's division by 3. A
    // negative one does not fall back to the orbit: it fails the test below and the label gets no
    // fade.
    double size = fadeSize;
    if (size == 0.0) {
        const tavril::Trajectory* trajectory = arc ? arc->trajectory() : nullptr;
        // Without an arc or a trajectory the size stays 0, which also means no fade.
        size = trajectory ? trajectory->boundingSphereRadius() : 0.0;
        if (info && info->bodyClass == BodyClass::Asteroid) {
            size /= 3.0;
        }
    }
    // An open orbit's radius is negative or infinite: no range would ever show the label.
    if (entity.name() == "Sun" || !isFinitePositive(size)) {
        // Leaves the label's fade settings as they were.
        return;
    }
    // The apparent size of the fade size, in pixels, at which the body's radius measures 20
    // pixels. With size 300000 km and radius 1500 km this is 20 × 300000 / 1500 = 4000, and at
    // that range the radius looks 4000 × 1500 / 300000 = 20 pixels large. The radius is a divisor,
    // which is why it must be positive.
    const float fadeOut = float(kFadeOutPixels * size / radius);
    label->setFadeSize(float(size));
    label->setFadeRange(makeCounted<tavril::FadeRange>(kFadeInStart, fadeOut, kFadeInWidth, fadeOut).get());
}

CountedPtr<tavril::Visualizer> attachBodyLabel(tavril::Entity* entity, const BodyInfo* info, const QString& text,
    tavril::TextureFont* font, tavril::TextureMap* icon, const tavril::Spectrum& labelColor, double fadeSize,
    bool visible)
{
    if (!entity || !entity->isVisible()) {
        return nullptr;
    }
    const std::string name = entity->name();
    // The test goes by the entity's own name, not by the text the label will show.
    if (!name.empty() && name[0] == '_') {
        return nullptr;
    }

    const std::string labelText = text.toUtf8().toStdString();
    const tavril::Chronology* chronology = entity->chronology();
    const int arcCount = chronology ? chronology->arcCount() : 0;
    bool changesCentre = false;
    // Each later arc is compared with the first, so a body that leaves its centre and returns
    // still counts as changing. With no arc or a single one the loop does not run.
    for (int i = 1; i < arcCount; ++i) {
        changesCentre = changesCentre || chronology->arc(i)->center() != chronology->firstArc()->center();
    }

    CountedPtr<tavril::Visualizer> result;
    if (changesCentre) {
        auto multiLabel = makeCounted<tavril::MultiLabelVisualizer>();
        double startTime = chronology->beginning();
        for (int i = 0; i < arcCount; ++i) {
            const tavril::Arc* arc = chronology->arc(i);
            auto label = makeBodyLabel(labelText, font, icon, labelColor);
            setUpBodyLabelFade(label->labelGeometry(), *entity, info, arc, fadeSize);
            // Each label begins where the previous arc ends, so startTime must be advanced after
            // the label is added. A chronology beginning at 0 with arcs of 100 and 50 gives labels
            // starting at 0 and 100.
            multiLabel->addLabel(startTime, label);
            startTime += arc->duration();
        }
        result = multiLabel;
    } else {
        auto label = makeBodyLabel(labelText, font, icon, labelColor);
        // Arcs about one centre share a label, whose fade follows the first arc. With no arcs, the
        // fade depends on fadeSize alone.
        setUpBodyLabelFade(
            label->labelGeometry(), *entity, info, arcCount > 0 ? chronology->firstArc() : nullptr, fadeSize);
        result = label;
    }

    entity->setVisualizer("label", result);
    // The entity has been given this same visualizer, so settings made after storing it still
    // reach the label on the body.
    result->setVisible(visible);
    result->setDepthAdjustment(1);
    return result;
}
