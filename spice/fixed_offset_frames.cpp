/*
 * Finds the constant rotation of a TK frame and the frame it is fixed to, from TKFRAME_ variables
 * in the kernel pool. offset answers from a table keyed by frame code and calls read for a code
 * not yet in it; read accepts a matrix, three axis rotations or a quaternion and checks each
 * before use. Failures are kept in the table like good definitions, and a change in the pool's
 * generation number empties it. Errors are handed back as text, not signalled here.
 */
#include "spice/fixed_offset_frames.h"

#include "spice/angle_units.h"
#include "spice/frame_table.h"
#include "spice/kernel_pool.h"
#include "spice/pool_lookup.h"
#include "spice/rotations.h"
#include "spice/text_utilities.h"

#include <Eigen/Geometry>

#include <cmath>

namespace spice {

namespace {

// How far MATRIX may be from a rotation: kernels print about ten digits.
constexpr double kRotationTolerance = 1e-6;

// The variable TKFRAME_<code>_<item>, or TKFRAME_<name>_<item> when the pool holds only that one.
std::string variableName(const FrameInfo& frame, const char* item)
{
    const std::string byCode = "TKFRAME_" + std::to_string(frame.code) + "_" + item;
    const std::string byName = "TKFRAME_" + toUpper(frame.name) + "_" + item;
    // The choice is made for each item separately, so one definition may mix both spellings. When
    // neither variable exists the name by code is returned, and that is the one error messages
    // quote.
    return !poolHas(byCode) && !frame.name.empty() && poolHas(byName) ? byName : byCode;
}

bool isRotation(const Eigen::Matrix3d& m)
{
    // The product of the transpose and the matrix must match the identity within 1e-6 in each
    // entry: scaling a rotation by 1.00001 puts the diagonal off by 2e-5 and fails. The
    // determinant test refuses mirrorings such as diag(1, 1, -1), which pass the first check.
    return m.allFinite() && (m.transpose() * m - Eigen::Matrix3d::Identity()).cwiseAbs().maxCoeff() < kRotationTolerance
        && m.determinant() > 0.0;
}

} // namespace

FixedOffsetFrames& FixedOffsetFrames::instance()
{
    // Created on first use and never deleted, so the table remains available while static
    // destructors run.
    static FixedOffsetFrames* const frames = new FixedOffsetFrames;
    return *frames;
}

// On success only relative and rotation are written, on failure only shortMessage and problem; the
// other pair keeps its old values.
bool FixedOffsetFrames::offset(
    const FrameInfo& frame, int& relative, Eigen::Matrix3d& rotation, std::string& shortMessage, std::string& problem)
{
    const std::uint64_t generation = KernelPool::instance().generation();
    // Any change to the pool may alter a definition, so the whole table goes and frames are read
    // again as they are asked for.
    if (generation != m_poolGeneration) {
        m_definitions.clear();
        m_poolGeneration = generation;
    }
    auto found = m_definitions.find(frame.code);
    if (found == m_definitions.end()) {
        // A faulty definition is stored as well, so repeated requests return the same error
        // without reading the pool again until its generation changes.
        found = m_definitions.emplace(frame.code, read(frame)).first;
    }
    const Definition& definition = found->second;
    if (!definition.sound) {
        shortMessage = definition.shortMessage;
        problem = definition.problem;
        return false;
    }
    relative = definition.relative;
    rotation = definition.rotation;
    return true;
}

// Checks go in order: relative frame, form of rotation, then the values of that form. The first
// failure returns with its message, and the rotation is stored only after they all pass.
FixedOffsetFrames::Definition FixedOffsetFrames::read(const FrameInfo& frame)
{
    Definition definition;
    const std::string described = frame.name.empty()
        ? "the TK frame with code " + std::to_string(frame.code)
        : "the TK frame " + frame.name + " (code " + std::to_string(frame.code) + ")";
    // Fills in the two error texts and returns a copy of the definition, so a check can leave read
    // in one statement. The reason must continue the sentence "The definition of the TK frame
    // ...".
    auto fail = [&](const char* shortMessage, const std::string& reason) {
        definition.shortMessage = shortMessage;
        definition.problem = "The definition of " + described + " " + reason;
        return definition;
    };
    auto missing = [&](const std::string& variable, const char* what) {
        return fail("SPICE(INCOMPLETEFRAME)", "needs " + variable + " to hold " + what + ".");
    };

    const std::string relativeVariable = variableName(frame, "RELATIVE");
    std::string relativeName;
    if (!poolString(relativeVariable, relativeName)) {
        return missing(relativeVariable, "one string, the name of the frame it is fixed in");
    }
    // This writes the relative frame's code straight into the definition, even though later checks
    // may still fail; offset passes it on only when the definition is sound.
    if (!FrameTable::instance().codeForName(relativeName, definition.relative)) {
        return fail("SPICE(UNKNOWNFRAME)",
            "names '" + relativeName + "' in " + relativeVariable + ", which is not a known frame.");
    }

    const std::string formVariable = variableName(frame, "SPEC");
    std::string form;
    if (!poolString(formVariable, form)) {
        return missing(formVariable, "one string saying how its rotation is given: 'MATRIX', 'ANGLES' or 'QUATERNION'");
    }
    form = toUpper(form);
    Eigen::Matrix3d rotation;
    if (form == "MATRIX") {
        const std::string matrixVariable = variableName(frame, "MATRIX");
        std::vector<double> values;
        if (!poolNumbers(matrixVariable, values) || values.size() != 9) {
            return missing(matrixVariable, "nine numbers, its rotation matrix column by column");
        }
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row) {
                // The list runs down each column in turn, so values[3] goes to row 0 of column 1.
                // Filling by rows would give the transpose, which is the inverse rotation and
                // would still pass isRotation.
                rotation(row, column) = values[static_cast<std::size_t>(3 * column + row)];
            }
        }
        if (!isRotation(rotation)) {
            return fail("SPICE(NOTAROTATION)", "gives in " + matrixVariable + " a matrix that is not a rotation.");
        }
    } else if (form == "ANGLES") {
        const std::string anglesVariable = variableName(frame, "ANGLES");
        const std::string axesVariable = variableName(frame, "AXES");
        const std::string unitsVariable = variableName(frame, "UNITS");
        std::vector<double> angles;
        std::vector<double> axes;
        std::string units;
        if (!poolNumbers(anglesVariable, angles) || angles.size() != 3) {
            return missing(anglesVariable, "its three rotation angles");
        }
        if (!poolNumbers(axesVariable, axes) || axes.size() != 3) {
            return missing(axesVariable, "the three axes (1, 2 or 3) of its rotations");
        }
        if (!poolString(unitsVariable, units)) {
            return missing(unitsVariable, "one string, the unit of its angles");
        }
        double radiansPerUnit = 0.0;
        // The unit is resolved before the loop, since every angle is multiplied by the same
        // factor.
        if (!radiansPerAngleUnit(units, radiansPerUnit)) {
            return fail("SPICE(BADFRAMESPEC)",
                "gives its angles in '" + units + "'; the units are " + kAngleUnitNames + ".");
        }
        rotation.setIdentity();
        for (int i = 0; i < 3; ++i) {
            const double axis = axes[static_cast<std::size_t>(i)];
            // The pool holds axes as doubles, so they are compared exactly before the cast: 2.0 is
            // accepted, while 2.5 and NaN are refused. axisRotation is then given a zero-based
            // index, 2 for axis 3.
            if (axis != 1.0 && axis != 2.0 && axis != 3.0) {
                return fail("SPICE(BADFRAMESPEC)",
                    "names the axis " + formatDouble(axis) + " in " + axesVariable + "; axes are 1, 2 and 3.");
            }
            // M = [angle_1]_axis_1 [angle_2]_axis_2 [angle_3]_axis_3.
            rotation = rotation
                * axisRotation(static_cast<int>(axis) - 1, angles[static_cast<std::size_t>(i)] * radiansPerUnit);
        }
        // An infinite or NaN angle spreads through the products, so one check after the loop
        // covers all three.
        if (!rotation.allFinite()) {
            return fail("SPICE(BADFRAMESPEC)", "gives angles in " + anglesVariable + " that are not finite.");
        }
    } else if (form == "QUATERNION") {
        const std::string quaternionVariable = variableName(frame, "Q");
        std::vector<double> q;
        if (!poolNumbers(quaternionVariable, q) || q.size() != 4) {
            return missing(quaternionVariable, "the four components of its quaternion, the cosine one first");
        }
        // This constructor takes the scalar part first, which is the order the variable uses, so
        // the four numbers pass straight through.
        const Eigen::Quaterniond quaternion(q[0], q[1], q[2], q[3]);
        const double norm = quaternion.norm();
        // A zero quaternion has no direction to normalise, and a norm that is not finite would
        // fill the matrix with NaN. Any other length is accepted: (2, 0, 0, 0) becomes (1, 0, 0,
        // 0), the identity.
        if (!std::isfinite(norm) || norm == 0.0) {
            return fail("SPICE(BADFRAMESPEC)", "gives in " + quaternionVariable + " a quaternion of no rotation.");
        }
        // Kernels print the components to a few digits, so the quaternion is made unit.
        rotation = quaternion.normalized().toRotationMatrix();
    } else {
        return fail("SPICE(BADFRAMESPEC)",
            "gives its rotation as '" + form + "' in " + formVariable
                + "; the forms are 'MATRIX', 'ANGLES' and 'QUATERNION'.");
    }
    // Set last, so no path through fail marks a definition as usable.
    definition.sound = true;
    definition.rotation = rotation;
    return definition;
}

} // namespace spice
