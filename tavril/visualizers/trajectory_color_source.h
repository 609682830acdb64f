#pragma once

#include "tavril/render/spectrum.h"
#include "tavril/scene/object.h"

namespace tavril {

// A time-dependent colour for the samples of trajectory plots (a body's
// radiation exposure table). Plots hold it counted: a plot may outlive the
// body record that made it.
class TrajectoryColorSource : public Object {
public:
    // Whether plots should take their sample colours from colorAt.
    virtual bool colorsTrajectories() const = 0;
    // RGB at TDB time t; never fails.
    virtual Spectrum colorAt(double t) const = 0;
};

} // namespace tavril
