#pragma once

/* The subset of the SPICE toolkit's C interface that Orrelis calls, with the
   toolkit's names, types and behaviour. Strings handed in are NUL-terminated;
   strings handed back are cut to the given length, terminator included. */

#ifdef __cplusplus
extern "C" {
#endif

typedef int SpiceInt;
typedef const int ConstSpiceInt;
typedef double SpiceDouble;
typedef const double ConstSpiceDouble;
typedef int SpiceBoolean;
typedef const int ConstSpiceBoolean;
typedef char SpiceChar;
typedef const char ConstSpiceChar;

#define SPICETRUE 1
#define SPICEFALSE 0

/* Cells: an array descriptor in front of a data array whose first
   SPICE_CELL_CTRLSZ slots are the control area kept for compatibility with the
   toolkit's Fortran cells. */
typedef enum _SpiceCellDataType { SPICE_CHR = 0, SPICE_DP = 1, SPICE_INT = 2 } SpiceCellDataType;

typedef struct _SpiceCell {
    SpiceCellDataType dtype;
    SpiceInt length;
    SpiceInt size;
    SpiceInt card;
    SpiceBoolean isSet;
    SpiceBoolean adjust;
    SpiceBoolean init;
    void* base;
    void* data;
} SpiceCell;

#define SPICE_CELL_CTRLSZ 6

/* Declares an integer cell `name` able to hold `size` elements, with static storage. */
#define SPICEINT_CELL(name, size)                                                                                      \
    static SpiceInt SPICE_CELL_##name[SPICE_CELL_CTRLSZ + (size)];                                                     \
    static SpiceCell name = { SPICE_INT, 0, (size), 0, SPICETRUE, SPICEFALSE, SPICEFALSE, (void*)SPICE_CELL_##name,    \
        (void*)(SPICE_CELL_##name + SPICE_CELL_CTRLSZ) }

#define SPICE_CELL_ELEM_I(cell, i) (((SpiceInt*)(cell)->data)[(i)])

SpiceInt card_c(SpiceCell* cell);

/* Error subsystem. */
void erract_c(ConstSpiceChar* op, SpiceInt lenout, SpiceChar* action);
void errprt_c(ConstSpiceChar* op, SpiceInt lenout, SpiceChar* list);
void errdev_c(ConstSpiceChar* op, SpiceInt lenout, SpiceChar* device);
SpiceBoolean failed_c(void);
void reset_c(void);
void getmsg_c(ConstSpiceChar* option, SpiceInt lenout, SpiceChar* msg);
void qcktrc_c(SpiceInt tracelen, SpiceChar* trace);

/* Kernels and the kernel pool. */
void furnsh_c(ConstSpiceChar* file);
void unload_c(ConstSpiceChar* file);
void gdpool_c(
    ConstSpiceChar* name, SpiceInt start, SpiceInt room, SpiceInt* n, SpiceDouble* values, SpiceBoolean* found);
/* The values of a character kernel variable from index `start`: at most `room`
   strings of `lenout` characters (terminator included) each, written one after
   the other into `cvals`; `found` is false for an absent or numeric variable. */
void gcpool_c(ConstSpiceChar* name, SpiceInt start, SpiceInt room, SpiceInt lenout, SpiceInt* n, void* cvals,
    SpiceBoolean* found);
/* The loaded kernels of the kinds named in `kind` (words among SPK, CK, PCK,
   DSK, EK, TEXT, META and ALL): how many, and the one at index `which` (from
   0, in load order) with its type word, its meta-kernel (blank for none) and
   its handle (0 for a text kernel). */
void ktotal_c(ConstSpiceChar* kind, SpiceInt* count);
void kdata_c(SpiceInt which, ConstSpiceChar* kind, SpiceInt fillen, SpiceInt typlen, SpiceInt srclen, SpiceChar* file,
    SpiceChar* filtyp, SpiceChar* srcfil, SpiceInt* handle, SpiceBoolean* found);

/* The arrays of a loaded DAF: a forward search over the file of a handle, the
   packed summary of the array found last, and its double and integer
   components. */
void dafbfs_c(SpiceInt handle);
void daffna_c(SpiceBoolean* found);
void dafgs_c(SpiceDouble sum[]);
void dafus_c(ConstSpiceDouble sum[], SpiceInt nd, SpiceInt ni, SpiceDouble dc[], SpiceInt ic[]);

/* Body names and codes. */
void bodn2c_c(ConstSpiceChar* name, SpiceInt* code, SpiceBoolean* found);
void bodc2s_c(SpiceInt code, SpiceInt lenout, SpiceChar* name);

/* Instrument fields of view. */
void getfov_c(SpiceInt instid, SpiceInt room, SpiceInt shapelen, SpiceInt framelen, SpiceChar* shape, SpiceChar* frame,
    SpiceDouble bsight[3], SpiceInt* n, SpiceDouble bounds[][3]);

/* Ephemerides: the geometric state (km, km/s) of a target relative to an
   observer in a reference frame, and the one-way light time (s). */
void spkgeo_c(SpiceInt targ, SpiceDouble et, ConstSpiceChar* ref, SpiceInt obs, SpiceDouble state[6], SpiceDouble* lt);

/* Reference frames: classes for bltfrm_c and kplfrm_c, names and codes, and
   the rotation (pxform_c) or state transformation (sxform_c) from one frame
   into another at an ephemeris time. */
#define SPICE_FRMTYP_INERTL 1
#define SPICE_FRMTYP_PCK 2
#define SPICE_FRMTYP_CK 3
#define SPICE_FRMTYP_TK 4
#define SPICE_FRMTYP_DYN 5
#define SPICE_FRMTYP_ALL (-1)

void namfrm_c(ConstSpiceChar* frname, SpiceInt* frcode);
void frmnam_c(SpiceInt frcode, SpiceInt lenout, SpiceChar* frname);
/* What the frame subsystem knows of a frame code: the body the frame is
   centred on, its class (SPICE_FRMTYP_...) and the ID by which its class's
   data refer to it. `found` is false, with nothing signalled, for a code that
   no built-in frame or loaded frame kernel defines.
   Where the toolkit signals an error, for a frame kernel's definition that
   lacks the frame's class, class ID or centre, the subset signals nothing:
   without a class or a class ID `found` is false; without a centre, or with
   a FRAME_<code>_CENTER that names no known body, the centre is 0 and the
   rest is given, since pxform_c turns such a frame all the same. */
void frinfo_c(SpiceInt frcode, SpiceInt* cent, SpiceInt* frclss, SpiceInt* clssid, SpiceBoolean* found);
/* A fixed-offset (TK) frame's definition: the code of the frame it is fixed
   in (`frame`) and the rotation from the TK frame into it (v_frame = rot
   v_tk, row by row), as the kernel pool gives them in TKFRAME_<code>_... or
   TKFRAME_<name>_... variables. On a definition that is missing or not
   sound it signals the error pxform_c gives for that frame and leaves
   `found` false. */
void tkfram_c(SpiceInt frcode, SpiceDouble rot[3][3], SpiceInt* frame, SpiceBoolean* found);
void bltfrm_c(SpiceInt frmcls, SpiceCell* idset);
void kplfrm_c(SpiceInt frmcls, SpiceCell* idset);
void pxform_c(ConstSpiceChar* from, ConstSpiceChar* to, SpiceDouble et, SpiceDouble rotate[3][3]);
void sxform_c(ConstSpiceChar* from, ConstSpiceChar* to, SpiceDouble et, SpiceDouble xform[6][6]);

/* Time output. */
void timout_c(SpiceDouble et, ConstSpiceChar* pictur, SpiceInt lenout, SpiceChar* output);

#ifdef __cplusplus
}
#endif
