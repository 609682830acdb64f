#pragma once

#include "tavril/render/spectrum.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/visualizer.h"

#include <QString>

class BodyInfo;

namespace tavril {
class Arc;
class Entity;
class LabelGeometry;
class TextureFont;
class TextureMap;
} // namespace tavril

// Gives a body its name label, stored on it under the tag "label": a single
// label, or one label per arc when the body changes centre (a spacecraft
// going from the Earth to the Moon). Each label (icon size 6 pixels, the icon
// drawn in the label colour) fades in as an object of the fade size looks
// larger than 40 pixels and out as the body itself grows large on screen.
// fadeSize 0 takes the size from the arc's orbit. Returns the visualizer,
// shown or hidden by visible and drawn in front of the body; null, storing
// nothing, for a null or invisible entity or one named "_...".
tavril::CountedPtr<tavril::Visualizer> attachBodyLabel(tavril::Entity* entity, const BodyInfo* info,
    const QString& text, tavril::TextureFont* font, tavril::TextureMap* icon, const tavril::Spectrum& labelColor,
    double fadeSize, bool visible);

// The fade of one body label for the given arc. The body's radius is its
// geometry's bounding radius, 1 km without geometry (or when that radius is
// not finite and positive); fade size s is fadeSize when non-zero, else the
// arc's orbit radius (a third of it for asteroids). The label gets fade size
// s and the range (40, 20 s / radius, 40, 20 s / radius). The Sun, and a fade
// size that is not finite and positive (an open orbit's radius), get no fade.
void setUpBodyLabelFade(tavril::LabelGeometry* label, const tavril::Entity& entity, const BodyInfo* info,
    const tavril::Arc* arc, double fadeSize);
