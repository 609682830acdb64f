#pragma once

#include "tavril/scene/arc.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <string>
#include <vector>

namespace tavril {

// Arcs laid end to end from a beginning time (TDB seconds since J2000.0).
// Arc i starts at the beginning plus the durations of the arcs before it.
class Chronology : public Object {
public:
    Chronology();
    ~Chronology() override;

    virtual std::string className() const;

    // Appends the arc and adds its current duration to the total; later
    // changes of the arc's duration leave the total as it is.
    void addArc(const CountedPtr<Arc>& arc);

    int arcCount() const { return static_cast<int>(m_arcs.size()); }
    Arc* arc(int index) const;
    Arc* firstArc() const { return arc(0); }
    void clearArcs();

    double beginning() const { return m_beginning; }
    void setBeginning(double t);
    double duration() const { return m_duration; }

    // Whether an arc is in effect at t: the entity of the chronology exists
    // then. Both ends of the span are included; NaN is outside.
    bool covers(double t) const;
    // The arc in effect at t: an instant on a boundary belongs to the later
    // arc, the end belongs to the last arc, and outside the span there is none.
    Arc* activeArc(double t) const;
    // The same, with the times from..to about t over which that arc is in
    // effect, narrowed at a boundary between arcs by the rounding of the sums
    // of durations.
    Arc* activeArc(double t, double& from, double& to) const;
    // The arc in effect at t, else the one nearest in time: the first before
    // the span, the last after it. Null without arcs or for NaN.
    Arc* nearestArc(double t) const;

private:
    std::vector<CountedPtr<Arc>> m_arcs;
    double m_beginning = 0.0;
    double m_duration = 0.0;
};

} // namespace tavril
