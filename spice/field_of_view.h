#pragma once

#include <array>
#include <string>
#include <vector>

namespace spice {

// An instrument's field of view as its kernel defines it.
struct FieldOfView {
    std::string shape; // "CIRCLE", "ELLIPSE", "RECTANGLE" or "POLYGON"
    std::string frame;
    std::array<double, 3> boresight {};
    std::vector<std::array<double, 3>> bounds;
};

// Reads the field of view of an instrument from the kernel pool variables
// INS<code>_FOV_..., in the CORNERS class (boundary vectors as given) or the
// ANGLES class (boundary vectors built from a reference vector and half
// angles). False after signalling the toolkit's error; more than `room`
// boundary vectors is one.
bool readFieldOfView(int instrument, int room, FieldOfView& fieldOfView);

} // namespace spice
