#pragma once

#include <QString>

namespace tavril {
class Entity;
}

// Whether a body is anywhere at a simulation time: the one rule of the
// camera commands that go to, face, track or centre on a body, of the
// overlay's facts and of the panels' read-outs. Outside its lifetime (its
// chronology does not cover the time) a body does not exist, and where its
// data fail within it (a SPICE kernel's end or gap, a centre that has no
// position) it has no position; either way it is drawn nowhere.
enum class BodyPresence {
    Present,
    NotExisting,
    WithoutPosition,
};

// t in TDB seconds; NaN is outside every lifetime.
BodyPresence bodyPresenceAt(const tavril::Entity& body, double t);

// What is said of an absent body after its name: "does not exist at this
// time" or "has no position at this time"; empty for a present one.
QString bodyAbsenceText(BodyPresence presence);

// The same for the body at t, naming the cause where the body's own
// trajectory has a position but a centre up its chain does not exist, or
// has none of its own: "has no position at this time (it moves about Lunar
// Probe, which does not exist at this time)"; or where the axes its
// trajectory is given in turn with such a body: "... (it moves in axes that
// turn with Lunar Probe, which does not exist at this time)", or with a body
// whose orientation fails: "..., which has no orientation at this time)".
QString bodyAbsenceText(const tavril::Entity& body, double t);

// What is said after its name of a body whose position stands still at t
// because trajectory data end (tavril::Entity::heldState): "has its position
// held at the end of its data (<date>)", or, where a centre up its chain is
// held, "follows <centre>, whose position is held at the end of its data
// (<date>)"; "start" for a time before the data. The date is written as the
// overlay writes its UTC time. Empty where nothing holds.
QString bodyHoldText(const tavril::Entity& body, double t);
