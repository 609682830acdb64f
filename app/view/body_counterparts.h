#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/entity_predicate.h"

#include <vector>

namespace tavril {
class Entity;
class Frame;
class Visualizer;
} // namespace tavril

// The body that takes an old body's place once the catalogs that defined it
// are read again (the body of the same name); null where none does.
using BodyCounterpart = tavril::EntityReplacement;

// The frame turning with the counterparts of the bodies it turns with
// (Frame::withBodiesReplaced): the frame itself where it turns with no body
// (inertial and SPICE frames), a new frame of the same kind where it does.
// Null where one of its bodies has no counterpart, and for a null frame.
tavril::CountedPtr<tavril::Frame> frameForCounterparts(tavril::Frame* frame, const BodyCounterpart& counterpart);

// The bodies the frame follows, in the order Frame::visitBodies visits them;
// none for a null frame.
std::vector<tavril::Entity*> frameBodies(const tavril::Frame* frame);

// A decoration of the kinds the user puts on bodies (arrows and view
// ellipses) for the counterpart of the body that holds it: the visualizer
// itself where it refers to no other body, a copy with every setting of the
// old one where it does (an arrow toward a body, a terminator). Null where a
// body it refers to has no counterpart, and for any other kind.
tavril::CountedPtr<tavril::Visualizer> decorationForCounterparts(
    tavril::Visualizer& decoration, const BodyCounterpart& counterpart);
