/*
 * Answers the C interface's questions about reference frames: the transform between two of them,
 * their names and codes, their class data, constant offsets and lists of codes. Each entry point
 * first asks returnOnEntry whether to run, then opens its trace, checks its arguments and passes
 * the work to FrameTable, FrameTransforms or FixedOffsetFrames. Results go out through pointers,
 * so a caller learns of a failure from the error subsystem, or from a zero code, an empty name or
 * a false `found` where not knowing a frame is an ordinary answer.
 */
#include "SpiceUsr.h"

#include "spice/api_arguments.h"
#include "spice/body_name_table.h"
#include "spice/error_subsystem.h"
#include "spice/fixed_offset_frames.h"
#include "spice/frame_table.h"
#include "spice/frame_transforms.h"

#include <vector>

namespace {

// The routine `routine`: the state transform between two named frames, or
// only the rotation, its rate left uncomputed, when the output has 3 columns;
// row by row.
template <int Size>
void writeTransform(const char* routine, const char* from, const char* to, double et, double (*matrix)[Size])
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace(routine);
    if (matrix == nullptr) {
        spice::signalError(
            "SPICE(NULLPOINTER)", std::string("The output matrix of ") + routine + " is a null pointer.");
        return;
    }
    if (!spice::checkInputString(from, "from", routine) || !spice::checkInputString(to, "to", routine)
        || !spice::checkEpoch(et, routine)) {
        return;
    }
    const spice::FrameTransforms& transforms = spice::FrameTransforms::instance();
    int fromCode = 0;
    int toCode = 0;
    constexpr bool withRates = Size == 6;
    spice::FrameRotation rotation;
    // The chain stops at the first failure, so with two unknown names the one in `from` is
    // reported. These calls signal their own errors, so none is added here.
    if (!transforms.requireCode(from, fromCode) || !transforms.requireCode(to, toCode)
        || !transforms.transform(fromCode, toCode, et, withRates, rotation)) {
        return;
    }
    // With v_to = R v_from, velocities follow dR/dt v_from + R (velocity), which gives the blocks
    // R and 0 above, dR/dt and R below. For row 1, column 2 that sets [1][2], [1][5], [4][2] and
    // [4][5]. With 3 columns the inner branch is discarded at compile time, so nothing past the
    // 3x3 matrix is written.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            matrix[row][column] = rotation.rotation(row, column);
            if constexpr (withRates) {
                matrix[row][column + 3] = 0.0;
                matrix[row + 3][column] = rotation.rate(row, column);
                matrix[row + 3][column + 3] = rotation.rotation(row, column);
            }
        }
    }
    spice::checkFiniteResult(&matrix[0][0], Size * Size, "transformation", routine);
}

// Fills an integer cell with a set of frame codes, after checking the cell and the class.
void fillFrameSet(int frameClass, SpiceCell* set, const char* routine, bool builtIn)
{
    if (set == nullptr) {
        spice::signalError("SPICE(NULLPOINTER)", std::string("The cell given to ") + routine + " is a null pointer.");
        return;
    }
    if (set->dtype != SPICE_INT) {
        spice::signalError(
            "SPICE(TYPEMISMATCH)", std::string("The cell given to ") + routine + " must be an integer cell.");
        return;
    }
    // kAllClasses is -1 and outside the range 1 to 5 that isFrameClass accepts, so it has to be
    // let through separately.
    if (frameClass != spice::FrameTable::kAllClasses && !spice::FrameTable::isFrameClass(frameClass)) {
        spice::signalError("SPICE(BADFRAMECLASS)",
            "The frame class " + std::to_string(frameClass)
                + " is not one of SPICE_FRMTYP_INERTL (1), SPICE_FRMTYP_PCK (2), SPICE_FRMTYP_CK (3), "
                  "SPICE_FRMTYP_TK (4), SPICE_FRMTYP_DYN (5) or SPICE_FRMTYP_ALL (-1).");
        return;
    }
    const spice::FrameTable& table = spice::FrameTable::instance();
    const std::vector<int> codes = builtIn ? table.builtInFrames(frameClass) : table.poolFrames(frameClass);
    // The negative size is tested first, because the cast would turn it into a huge unsigned
    // number and the comparison would pass. A cell that is too small gets no codes at all, and its
    // cardinality stays as it was.
    if (set->size < 0 || codes.size() > static_cast<std::size_t>(set->size)) {
        spice::signalError("SPICE(CELLTOOSMALL)",
            std::string("The cell given to ") + routine + " has room for " + std::to_string(set->size)
                + " frame codes, but " + std::to_string(codes.size()) + " are to be returned.");
        return;
    }
    // Both sources give their codes in increasing order, as a set needs, so the cell can be marked
    // as one without sorting here.
    auto* data = static_cast<SpiceInt*>(set->data);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        data[i] = codes[i];
    }
    set->card = static_cast<SpiceInt>(codes.size());
    set->isSet = SPICETRUE;
}

} // namespace

extern "C" {

void pxform_c(ConstSpiceChar* from, ConstSpiceChar* to, SpiceDouble et, SpiceDouble rotate[3][3])
{
    // The template's Size is deduced as 3 from the type of `rotate`, which leaves the rates
    // uncomputed; sxform_c gets 6 and the rates in the same way.
    writeTransform("pxform_c", from, to, et, rotate);
}

void sxform_c(ConstSpiceChar* from, ConstSpiceChar* to, SpiceDouble et, SpiceDouble xform[6][6])
{
    writeTransform("sxform_c", from, to, et, xform);
}

void namfrm_c(ConstSpiceChar* frname, SpiceInt* frcode)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("namfrm_c");
    if (!spice::checkInputString(frname, "frname", "namfrm_c")) {
        return;
    }
    if (frcode == nullptr) {
        spice::signalError("SPICE(NULLPOINTER)", "The output code of namfrm_c is a null pointer.");
        return;
    }
    // An unknown name is answered with 0 and is not signalled as an error here.
    int code = 0;
    *frcode = spice::FrameTable::instance().codeForName(frname, code) ? code : 0;
}

void frmnam_c(SpiceInt frcode, SpiceInt lenout, SpiceChar* frname)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("frmnam_c");
    if (!spice::checkOutputString(frname, lenout, "frname", "frmnam_c")) {
        return;
    }
    spice::copyToOutput(spice::FrameTable::instance().nameForCode(frcode), lenout, frname);
}

void frinfo_c(SpiceInt frcode, SpiceInt* cent, SpiceInt* frclss, SpiceInt* clssid, SpiceBoolean* found)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("frinfo_c");
    if (cent == nullptr || frclss == nullptr || clssid == nullptr || found == nullptr) {
        spice::signalError("SPICE(NULLPOINTER)", "An output argument of frinfo_c is a null pointer.");
        return;
    }
    *found = SPICEFALSE;
    const spice::FrameTable& table = spice::FrameTable::instance();
    spice::MissingLink missing;
    const spice::FrameInfo* frame = table.lookUp(frcode, missing);
    // An unknown or incomplete frame is not an error here: the reason is dropped, `found` stays
    // false and the other outputs are left untouched.
    if (frame == nullptr) {
        return;
    }
    int center = 0;
    std::string centerName;
    // A centre given as a name is turned into a body code here, and a name without a known code
    // gives 0. If the lookup itself fails, the call ends with `found` still false, but a frame
    // without a centre is still reported as found.
    if (table.centerOf(*frame, center, centerName) && !centerName.empty()) {
        bool known = false;
        if (!spice::BodyNameTable::instance().codeForName(centerName, center, known)) {
            return;
        }
        if (!known) {
            center = 0;
        }
    }
    *cent = center;
    *frclss = frame->frameClass;
    *clssid = frame->classId;
    *found = SPICETRUE;
}

void tkfram_c(SpiceInt frcode, SpiceDouble rot[3][3], SpiceInt* frame, SpiceBoolean* found)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("tkfram_c");
    if (rot == nullptr || frame == nullptr || found == nullptr) {
        spice::signalError("SPICE(NULLPOINTER)", "An output argument of tkfram_c is a null pointer.");
        return;
    }
    *found = SPICEFALSE;
    // The definition is read under the code, or the name the pool gives it: no class is needed.
    spice::FrameInfo info;
    info.code = frcode;
    info.name = spice::FrameTable::instance().nameForCode(frcode);
    int relative = 0;
    Eigen::Matrix3d rotation;
    spice::MissingLink missing;
    // offset signals nothing itself, so its message is signalled here. Unlike frinfo_c, this
    // routine treats a missing definition as an error.
    if (!spice::FixedOffsetFrames::instance().offset(info, relative, rotation, missing.shortMessage, missing.reason)) {
        spice::signalError(missing.shortMessage, missing.reason);
        return;
    }
    // Elements are copied by row and column rather than as a block, because Eigen stores a
    // Matrix3d column by column and a C array is row by row.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            rot[row][column] = rotation(row, column);
        }
    }
    *frame = relative;
    *found = SPICETRUE;
}

void bltfrm_c(SpiceInt frmcls, SpiceCell* idset)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("bltfrm_c");
    // fillFrameSet checks the cell and the class. Its last argument picks the source: true for the
    // built-in table, false, as in kplfrm_c, for the kernel pool.
    fillFrameSet(frmcls, idset, "bltfrm_c", true);
}

void kplfrm_c(SpiceInt frmcls, SpiceCell* idset)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("kplfrm_c");
    fillFrameSet(frmcls, idset, "kplfrm_c", false);
}

} // extern "C"
