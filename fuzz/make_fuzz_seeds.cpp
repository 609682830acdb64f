// Writes the fuzz targets' seed corpora: small valid inputs of every format,
// made with the project's own writers or from the formats' layouts, and a few
// broken ones. Usage: make_fuzz_seeds <corpus directory>

#include "app/view/state_url.h"
#include "tests/support/bmp_file.h"
#include "tests/support/chunk_3ds_writer.h"
#include "tests/support/ck_segment_words.h"
#include "tests/support/dmod_writer.h"
#include "tests/support/jpeg_file.h"
#include "tools/atmosphere_table.h"
#include "tools/de406_writer.h"
#include "tools/texture_font_builder.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <iterator>
#include <utility>
#include <limits>
#include <vector>

namespace {

// The corpus directory. main sets it from the command line before the first seed is written, and
// writeSeed builds its paths from it.
QString g_root;

// Writes one seed to <root>/<target>/<name>, making the directory when needed. An existing file is
// replaced, so names must differ within a target. A failed open or short write ends the program
// with status 1, which is why callers check nothing.
void writeSeed(const char* target, const char* name, const QByteArray& bytes)
{
    const QString directory = g_root + '/' + target;
    QDir().mkpath(directory);
    QFile file(directory + '/' + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "Cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// Little-endian on every host, so the corpus comes out the same wherever the tool runs.
void appendLittle32(QByteArray& bytes, std::uint32_t value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

// The bits are copied into an integer first, because the byte order conversion is done on
// integers; a swapped pattern held as a double could be altered on the way.
void appendDouble(QByteArray& bytes, double value, bool bigEndian = false)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char raw[8];
    if (bigEndian) {
        qToBigEndian(bits, raw);
    } else {
        qToLittleEndian(bits, raw);
    }
    bytes.append(raw, 8);
}

void writeChebyshevSeeds()
{
    // Builds a 32-byte header (8 of magic, two 32-bit counts, two doubles) and then the
    // coefficients. Two segments of degree 3 need 2 * 3 * 4 = 24 doubles, so that file has 32 +
    // 192 = 224 bytes.
    auto file = [](const char* magic, std::uint32_t segments, std::uint32_t degree, double start, double length) {
        QByteArray bytes(magic);
        appendLittle32(bytes, segments);
        appendLittle32(bytes, degree);
        appendDouble(bytes, start);
        appendDouble(bytes, length);
        for (std::uint32_t i = 0; i < segments * 3 * (degree + 1); ++i) {
            // The first coefficient of each component is its constant term and gets a large value,
            // the others shrink. For degree 3 the constants of the first segment are at i = 0, 4
            // and 8: 7000, 7004 and 7008.
            appendDouble(bytes, i % (degree + 1) == 0 ? 7000.0 + i : 1.0 / (i + 1));
        }
        return bytes;
    };
    const char* target = "chebyshev_trajectory_file";
    writeSeed(target, "two_segments_degree_3", file("CHEBPOLY", 2, 3, 0.0, 86400.0));
    writeSeed(target, "one_segment_degree_0", file("CHEBPOLY", 1, 0, -1e9, 3600.0));
    writeSeed(target, "bad_magic", file("CHEBPOLZ", 1, 1, 0.0, 60.0));
    // The whole file would have 32 + 54 * 8 = 464 bytes. The first 200 hold the header and 21 of
    // the 54 coefficients it promises.
    writeSeed(target, "cut_coefficients", file("CHEBPOLY", 3, 5, 0.0, 600.0).left(200));
    // All 123 coefficients of this file are present, so its degree is the one unusual thing about
    // it.
    writeSeed(target, "degree_too_high", file("CHEBPOLY", 1, 40, 0.0, 60.0));
}

void writeDe406Seeds(const QString& scratch)
{
    auto file = [&scratch](int records, double span) {
        // Makes a file of the given number of records. The writer puts out files by path, so the
        // result takes a detour through the scratch directory, which main must have created, and
        // is read back as bytes.
        De406Writer writer(2451545.0, span, records, 149597870.7, 81.30056);
        writer.setTitle({ "Fuzz seed ephemeris" });
        for (int r = 0; r < records; ++r) {
            for (int b = 0; b < De406Writer::bodyCount; ++b) {
                const int n = De406Writer::layout[b].coefficients;
                // One block for all three components: n coefficients of x, then n of y, then n of
                // z, zero unless set below. Writing index c * n + 1 relies on n being at least 2.
                std::vector<double> xyz(3 * n, 0.0);
                for (int c = 0; c < 3; ++c) {
                    // Constant terms keep bodies and axes apart: body 0 gets 1e7, 2e7 and 3e7,
                    // body 1 gets 2e7, 4e7 and 6e7. A single linear term makes each of them move.
                    xyz[c * n] = 1e7 * (b + 1) * (c + 1);
                    xyz[c * n + 1] = 1e5;
                }
                // Each subinterval of a body's record gets the same coefficients, so the positions
                // jump back where one subinterval ends and the next begins.
                for (int s = 0; s < De406Writer::layout[b].subintervals; ++s) {
                    writer.setCoefficients(r, b, s, xyz.data());
                }
            }
        }
        QString error;
        const QString path = scratch + "/de406.dat";
        if (!writer.write(path, error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::exit(1);
        }
        QFile written(path);
        written.open(QIODevice::ReadOnly);
        return written.readAll();
    };
    const char* target = "de406_ephemeris";
    const QByteArray one = file(1, 64.0);
    writeSeed(target, "one_record", one);
    writeSeed(target, "two_records", file(2, 32.0));
    writeSeed(target, "cut_inside_record", one.left(one.size() - 100));
    writeSeed(target, "cut_inside_header", one.left(2700));
}

// One dynamic frame of each family: two-vector (constant vectors in all
// three forms, a position, a velocity in a rotating frame, a near point),
// true equator of date, mean ecliptic of date frozen, mean equator of date
// inertial, and Euler on a two-vector base.
const char kDynamicFramesSeed[] = "KPL/FK\n\\begindata\n"
    "FRAME_F_DATE = 1500001\nFRAME_1500001_NAME = 'F_DATE'\nFRAME_1500001_CLASS = 5\nFRAME_1500001_CLASS_ID = 1500001\n"
    "FRAME_1500001_RELATIVE = 'J2000'\nFRAME_1500001_DEF_STYLE = 'PARAMETERIZED'\nFRAME_1500001_FAMILY = 'TRUE_EQUATOR_AND_EQUINOX_OF_DATE'\n"
    "FRAME_1500001_PREC_MODEL = 'EARTH_IAU_1976'\n"
    "FRAME_1500001_NUT_MODEL = 'EARTH_IAU_1980'\n"
    "FRAME_1500001_ROTATION_STATE = 'ROTATING'\n"
    "FRAME_F_ECL = 1500002\nFRAME_1500002_NAME = 'F_ECL'\nFRAME_1500002_CLASS = 5\nFRAME_1500002_CLASS_ID = 1500002\n"
    "FRAME_1500002_RELATIVE = 'J2000'\nFRAME_1500002_DEF_STYLE = 'PARAMETERIZED'\nFRAME_1500002_FAMILY = 'MEAN_ECLIPTIC_AND_EQUINOX_OF_DATE'\n"
    "FRAME_1500002_PREC_MODEL = 'EARTH_IAU_1976'\n"
    "FRAME_1500002_OBLIQ_MODEL = 'EARTH_IAU_1980'\n"
    "FRAME_1500002_FREEZE_EPOCH = @1990-JAN-01\n"
    "FRAME_F_MEAN = 1500003\nFRAME_1500003_NAME = 'F_MEAN'\nFRAME_1500003_CLASS = 5\nFRAME_1500003_CLASS_ID = 1500003\n"
    "FRAME_1500003_RELATIVE = 'J2000'\nFRAME_1500003_DEF_STYLE = 'PARAMETERIZED'\nFRAME_1500003_FAMILY = 'MEAN_EQUATOR_AND_EQUINOX_OF_DATE'\n"
    "FRAME_1500003_PREC_MODEL = 'EARTH_IAU_1976'\n"
    "FRAME_1500003_ROTATION_STATE = 'INERTIAL'\n"
    "FRAME_F_TWO = 1500004\nFRAME_1500004_NAME = 'F_TWO'\nFRAME_1500004_CLASS = 5\nFRAME_1500004_CLASS_ID = 1500004\n"
    "FRAME_1500004_RELATIVE = 'F_DATE'\nFRAME_1500004_DEF_STYLE = 'PARAMETERIZED'\nFRAME_1500004_FAMILY = 'TWO-VECTOR'\n"
    "FRAME_1500004_ANGLE_SEP_TOL = 0.01\n"
    "FRAME_1500004_PRI_AXIS = '-Z'\n"
    "FRAME_1500004_PRI_VECTOR_DEF = 'CONSTANT'\n"
    "FRAME_1500004_PRI_FRAME = 'F_ECL'\n"
    "FRAME_1500004_PRI_SPEC = 'LATITUDINAL'\n"
    "FRAME_1500004_PRI_UNITS = 'DEGREES'\n"
    "FRAME_1500004_PRI_LONGITUDE = 10\n"
    "FRAME_1500004_PRI_LATITUDE = 80\n"
    "FRAME_1500004_SEC_AXIS = 'Y'\n"
    "FRAME_1500004_SEC_VECTOR_DEF = 'CONSTANT'\n"
    "FRAME_1500004_SEC_FRAME = 'J2000'\n"
    "FRAME_1500004_SEC_SPEC = 'RA/DEC'\n"
    "FRAME_1500004_SEC_UNITS = 'HOURANGLE'\n"
    "FRAME_1500004_SEC_RA = 6\n"
    "FRAME_1500004_SEC_DEC = 0.5\n"
    "FRAME_F_MOTION = 1500005\nFRAME_1500005_NAME = 'F_MOTION'\nFRAME_1500005_CLASS = 5\nFRAME_1500005_CLASS_ID = 1500005\n"
    "FRAME_1500005_RELATIVE = 'J2000'\nFRAME_1500005_DEF_STYLE = 'PARAMETERIZED'\nFRAME_1500005_FAMILY = 'TWO-VECTOR'\n"
    "FRAME_1500005_PRI_AXIS = 'X'\n"
    "FRAME_1500005_PRI_VECTOR_DEF = 'OBSERVER_TARGET_POSITION'\n"
    "FRAME_1500005_PRI_OBSERVER = 399\n"
    "FRAME_1500005_PRI_TARGET = 301\n"
    "FRAME_1500005_PRI_ABCORR = 'NONE'\n"
    "FRAME_1500005_SEC_AXIS = '-Y'\n"
    "FRAME_1500005_SEC_VECTOR_DEF = 'OBSERVER_TARGET_VELOCITY'\n"
    "FRAME_1500005_SEC_OBSERVER = 'EARTH'\n"
    "FRAME_1500005_SEC_TARGET = 'MOON'\n"
    "FRAME_1500005_SEC_FRAME = 'IAU_EARTH'\n"
    "FRAME_1500005_SEC_ABCORR = 'NONE'\n"
    "FRAME_F_NEAR = 1500006\nFRAME_1500006_NAME = 'F_NEAR'\nFRAME_1500006_CLASS = 5\nFRAME_1500006_CLASS_ID = 1500006\n"
    "FRAME_1500006_RELATIVE = 'J2000'\nFRAME_1500006_DEF_STYLE = 'PARAMETERIZED'\nFRAME_1500006_FAMILY = 'TWO-VECTOR'\n"
    "FRAME_1500006_PRI_AXIS = 'Z'\n"
    "FRAME_1500006_PRI_VECTOR_DEF = 'TARGET_NEAR_POINT'\n"
    "FRAME_1500006_PRI_OBSERVER = 'MOON'\n"
    "FRAME_1500006_PRI_TARGET = 'EARTH'\n"
    "FRAME_1500006_PRI_ABCORR = 'NONE'\n"
    "FRAME_1500006_SEC_AXIS = 'X'\n"
    "FRAME_1500006_SEC_VECTOR_DEF = 'CONSTANT'\n"
    "FRAME_1500006_SEC_FRAME = 'IAU_EARTH'\n"
    "FRAME_1500006_SEC_SPEC = 'RECTANGULAR'\n"
    "FRAME_1500006_SEC_VECTOR = ( 0 0 1 )\n"
    "FRAME_F_EULER = 1500007\nFRAME_1500007_NAME = 'F_EULER'\nFRAME_1500007_CLASS = 5\nFRAME_1500007_CLASS_ID = 1500007\n"
    "FRAME_1500007_RELATIVE = 'F_TWO'\nFRAME_1500007_DEF_STYLE = 'PARAMETERIZED'\nFRAME_1500007_FAMILY = 'EULER'\n"
    "FRAME_1500007_EPOCH = @2000-JAN-01/12:00\n"
    "FRAME_1500007_AXES = ( 3 1 3 )\n"
    "FRAME_1500007_UNITS = 'DEGREES'\n"
    "FRAME_1500007_ANGLE_1_COEFFS = ( 10 1e-3 1e-9 )\n"
    "FRAME_1500007_ANGLE_2_COEFFS = ( 20 )\n"
    "FRAME_1500007_ANGLE_3_COEFFS = ( 0 -24 )\n"
    "BODY399_RADII = ( 6378.1366 6378.1366 6356.7519 )\n\\begintext\n";

// The text inputs: tables, catalogs, element sets and kernels.
struct TextSeed {
    // The subdirectory of the corpus that the seed goes into.
    const char* target;
    const char* name;
    // Measured up to its first zero byte when it becomes a QByteArray, so a seed that contains
    // zero bytes cannot be listed here and has to be built in code with an explicit length.
    const char* text;
};

// Valid inputs stand beside ones with a single defect. Several numbers sit just past an integer
// limit: the index 4294967297 is 2^32 + 1 and would wrap to a valid 1 in 32 bits, illum 4294967298
// would wrap to 2, 2147483648 is one above the largest 32-bit int, and -9223372036854775809 one
// below the smallest 64-bit one. Adding a row is enough to add a seed; main writes them all.
const TextSeed kTextSeeds[] = {
    { "sampled_tables", "positions.xyz",
        "# JD x y z\n2451545.0 7000.0 0.0 0.0\n2451545.5 0.0 7000.0 0.0\n2451546 -7000 0 1.5e-3\n" },
    { "sampled_tables", "states.xyzv",
        "2451545.0 7000 0 0 0 7.5 0\n2451545.01 6990.5 648.0 0 -0.7 7.46 0 # comment\n"
        "2451545.01 6990.5 648.0 0 -0.7 7.46 0\n" },
    { "sampled_tables", "orientations.q", "2451545.0 1 0 0 0\n2451546.0 0.7071 0.7071 0 0\n2451547.0 0 0 1 0\n" },
    { "sampled_tables", "decreasing_time.xyz", "2451546.0 1 2 3\n2451545.0 1 2 3\n" },
    { "sampled_tables", "zero_quaternion.q", "2451545.0 0 0 0 0\n" },
    { "sampled_tables", "word_in_record.xyzv", "2451545.0 1 2 three 4 5 6\n" },
    { "obj_mesh", "formats_and_materials",
        "# two formats, three materials\nmtllib ship.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0.5\nvn 0 0 1\n"
        "vt 0 0\nvt 1 1\ng hull\nusemtl A\nf 1//1 2//1 3//1\nusemtl B\nf -1//1 -2//1 -3//1\ns 1\n"
        "usemtl A\nf 1/1/1 2/2/1 4/2/1\no panel\nf 1/1 2/2 3/1\nf 1 2 4\n" },
    { "obj_mesh", "negative_corners", "v 1 0 0\nv 0 2 0\nv 0 0 3\nf -3 -2 -1\nf 1 2 3\n" },
    { "obj_mesh", "bad_index", "v 1 0 0\nv 0 2 0\nv 0 0 3\nf 4294967297 2 3\n" },
    { "obj_mesh", "quad", "v 1 0 0\nv 0 2 0\nv 0 0 3\nv 1 1 1\nf 1 2 3 4\n" },
    { "obj_mesh", "empty", "" },
    { "obj_mesh", "comments_only", "# nothing\n\n \t# at all" },
    { "mtl_library", "materials",
        "# library\nnewmtl hull\nKd 0.5 0.5 0.5\nKs 1 1 1\nNs 20\nillum 2\nmap_Kd hull.png\n"
        "map_Ks hull-spec.png\nnewmtl glass\nNi 1.5\nillum 5\nTr 0.3\nd 0.4\nnewmtl glow\nKd 1 0 0\nillum 0\n" },
    { "mtl_library", "bad_values", "newmtl a\nillum 12\nillum 4294967298\nKd 1 2\nNs x\nnewmtl\n" },
    { "mtl_library", "repeated_names", "newmtl a\nKd 1 0 0\nnewmtl a\nKd 0 1 0\nnewmtl b\nd 0.5" },
    { "text_tokenizer", "catalog",
        "# a catalog\n\"Probe\" \"Sol/Earth\"\n{\n  Class \"spacecraft\"\n  Radius 0.005\n"
        "  Trajectory { Type \"Keplerian\" Epoch 2451545.0 SemiMajorAxis 7.0e3 Eccentricity 1E-3 }\n"
        "  Colors [ 1 0.5 -.25 +2 ]\n  Label \"tab\\there \\\"quoted\\\" \\\\ end\\n\"\n}\n" },
    { "utf8_text", "scripts",
        u8"\u0141\u00f3d\u017a Probe \u041b\u0443\u043d\u0430-25 Chang\u2019e \u201c5\u201d \u2013 "
        u8"\u03a6\u03ac\u03c3\u03b7 \u5ae6\u5a25 \u0642\u0645\u0631 Rocket \U0001F680" },
    { "utf8_text", "marks", u8"Cafe\u0301 e\u0323\u0302 \u00e9\u0323 \u212b \u03c9\u0342\u0345 x\u0304 \u0301a" },
    { "utf8_text", "invisible", u8"A\u200eB\u200dC\u2066D\ufeffE\ufe0fF\u00adG\U000E0100H\t\n" },
    { "utf8_text", "long_run_of_marks",
        u8"e\u0301\u0302\u0303\u0304\u0306\u0307\u0308\u030a\u030b\u030c\u0323\u0327\u0328\u0331"
        u8"\u0301\u0302\u0303\u0304\u0306\u0307\u0308\u030a\u030b\u030c\u0323\u0327\u0328\u0331"
        u8"\u0301\u0302\u0303\u0304\u0306\u0307\u0308\u030a\u030b\u030c\u0323\u0327\u0328\u0331 end" },
    { "utf8_text", "malformed", "a\xf8\x88\x80\x80\x80\xf0\x80\x81\x81\xed\xa0\x80 \xe2\x80" },
    { "text_tokenizer", "bad_escape", "Name \"bad \\q escape\"" },
    { "text_tokenizer", "unterminated_string", "Name \"no end" },
    { "text_tokenizer", "bad_number", "Value 12x4" },
    { "tle_elements", "near_earth",
        "1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87\n"
        "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518   103\n" },
    { "tle_elements", "geosynchronous",
        "1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600\n"
        "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119\n" },
    { "tle_elements", "molniya",
        "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813\n"
        "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656\n" },
    { "tle_elements", "decaying",
        "1 29141U 85108AA  06170.26783845  .99999999  00000-0  13519-0 0   718\n"
        "2 29141  82.4288 273.4882 0015848 277.2124  83.9133 15.93343074  6828\n" },
    { "tle_elements", "bad_checksum",
        "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1835\n"
        "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550\n" },
    { "tle_elements", "short_line", "1 28057U 03049A   06177.78615833\n2 28057  98.4283\n" },
    { "tle_elements", "nan_fields",
        "1 88888U          nan            nan        nan      nan      0    89\n"
        "2 88888 nan      nan      nan     nan      nan      nan           103\n" },
    { "tle_elements", "huge_mean_motion",
        "1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87\n"
        "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 99999999.99   103\n" },
    { "text_kernel", "frames.tf",
        "KPL/FK\n\nA frame kernel.\n\n\\begindata\n\n   FRAME_PROBE_TOPO     = 1399001\n"
        "   FRAME_1399001_NAME   = 'PROBE_TOPO'\n   FRAME_1399001_CLASS  = 4\n"
        "   TKFRAME_1399001_ANGLES = ( -90.0D0, -45.5, 1.2E+1 )\n"
        "   TKFRAME_1399001_AXES   = ( 3, 2, 3 )\n   TKFRAME_1399001_UNITS  = 'DEGREES'\n\n\\begintext\n" },
    { "text_kernel", "constants.tpc",
        "KPL/PCK\r\n\\begindata\r\nBODY399_RADII = ( 6378.1366 6378.1366 6356.7519 )\r\n"
        "BODY399_POLE_RA = ( 0. -0.641 0. )\r\nBODY399_PM += ( 190.147 360.9856235 PI )\r\n"
        "EPOCHS = @2000-JAN-01/12:00\r\nNAMES = 'it''s' 'two'\r\n   'three'\r\n\\begintext\r\n" },
    { "text_kernel", "meta.tm",
        "KPL/MK\n\\begindata\nPATH_VALUES = ( 'kernels' )\nPATH_SYMBOLS = ( 'K' )\n"
        "KERNELS_TO_LOAD = ( '$K/one.bsp', '$K/two+'\n'.tpc' )\n\\begintext\n" },
    { "text_kernel", "unterminated_string.tk", "\\begindata\nNAME = 'no end\n" },
    { "text_kernel", "mixed_types.tk", "\\begindata\nA = 1\nA += 'text'\n" },
    { "text_kernel", "dynamic_frames.tf", kDynamicFramesSeed },
    { "json_reader", "catalog.json",
        "\xEF\xBB\xBF{\"version\": \"1.0\", \"name\": \"Probe catalog\", \"require\": [\"planets.json\"],\n"
        " \"spiceKernels\": [\"probe.bsp\"],\n \"items\": [{\"name\": \"Probe\", \"class\": \"spacecraft\",\n"
        "   \"mass\": \"1200 kg\", \"startTime\": \"2021-03-28 02:30 UTC\", \"endTime\": 2459307.5,\n"
        "   \"label\": {\"color\": [1, 0.5, -2.5e-3], \"showText\": false}, \"visible\": null,\n"
        "   \"description\": \"caf\\u00e9 \\\"quoted\\\" \\ud83d\\ude80\", \"n\": -9223372036854775809}]}\n" },
    { "json_reader", "nested.json", "[[[[{\"a\": [[[{}]]]}]]]]" },
    { "json_reader", "comments_and_repeats.json",
        "// \"quoted\" comment\r{\"a\": \"http://x//y\", \"a\": [{\"k\": 1, \"k\": 2}],\r\n \"s\": \"\\\"k\\\": // \"\n"
        " // \"a\": 3,\n \"a\": 4} // last line" },
    { "json_reader", "broken_escape.json", "{\"a\": \"\\x\"}" },
    { "json_reader", "unclosed.json", "{\"items\": [1, 2,\n" },
    { "json_reader", "bad_utf8.json", "[\"\xC3\x28\"]" },
    { "star_names", "starnames.json",
        "[\n {\"name\": \"Sirius\", \"tychoId\": 1027775949},\n {\"name\": \"B\xC3\xA9l\xC3\xA9nos\", "
        "\"tychoId\": 3000000001},\n {\"name\": \"Nobody\", \"tychoId\": 42}\n]\n" },
    { "star_names", "bad_records.json",
        "[7, {\"tychoId\": -1, \"name\": \"A\"}, {\"tychoId\": 4294967296}, {\"tychoId\": \"1027775949\", "
        "\"name\": [1]}, {\"tychoId\": 1.5e9, \"name\": \"B\"}]" },
    { "star_names", "not_a_list.json", "{\"tychoId\": 1027775949, \"name\": \"Sirius\"}" },
    { "star_names", "unclosed.json", "[{\"tychoId\": 1027775949,\n" },
    { "ssc_parser", "bodies.ssc",
        "# two bodies\n\"Moon2\" \"Sol/Earth\" { EllipticalOrbit { SemiMajorAxis 384000 Period 27.5 } Radius 1737 "
        "Texture \"moon.jpg\" }\nModify Body \"Probe\" \"Sol\" { FixedPosition [ 1 2 3 ] Mesh \"probe.obj\" "
        "MeshCenter [ 1 2 3 ] FixedQuaternion [ 0 0 0 0 ] BodyFrame { TwoVector { Center \"Sol/Earth\" Primary { "
        "Axis \"x\" RelativePosition { Target \"Sol\" } } Secondary { Axis \"y\" ConstantVector { Vector [ 0 0 1 ] "
        "Frame { EquatorJ2000 { } } } } } } Sensor { HorizontalFOV 5 Target \"Sol/Earth\" } }\n"
        "Location \"Crater\" \"Sol/Earth/Moon\" { Size 10 }\n" },
    { "ssc_parser", "errors.ssc",
        "\"X\" \"Sol\" { Radius 1 }\n\"Y\" \"Sol\" { Big 2147483648 List [ 1 2.5 [ 3 ] ] "
        "Name \"unterminated }\n" },
    { "ssc_parser", "nested.ssc", "\"X\" \"Sol\" { A [[[[{ B [ ] }]]]] }" },
    { "radiation_exposure_file", "dose.rad",
        "# JD instant total\n2451545.0 1 0\n2451545.5 1.5 43200 # noon\n"
        "2451546 2 1e5\n" },
    { "radiation_exposure_file", "short.rad", "2451545.0 1 0\n2451546.0 1 5\n2451547.0 1\n" },
    { "radiation_exposure_file", "repeated.rad", "2451545.0 1 0\n2451545.0 2 3\n2451546 1 1e999\n" },
    { "daf_kernel", "frames.tf", "KPL/FK\n\\begindata\nFRAME_X = 1\n\\begintext\n" },
    { "daf_kernel", "frames_instruments_clock.tk",
        "KPL/FK\n\\begindata\n"
        "FRAME_PROBE_TOPO = 1399001\nFRAME_1399001_NAME = 'PROBE_TOPO'\nFRAME_1399001_CLASS = 4\n"
        "FRAME_1399001_CLASS_ID = 1399001\nTKFRAME_1399001_RELATIVE = 'IAU_EARTH'\nTKFRAME_1399001_SPEC = 'ANGLES'\n"
        "TKFRAME_1399001_ANGLES = ( -90.0, -45.5, 12.0 )\nTKFRAME_1399001_AXES = ( 3, 2, 3 )\n"
        "TKFRAME_1399001_UNITS = 'DEGREES'\n"
        "BODY399_POLE_RA = ( 0. -0.641 0. )\nBODY399_POLE_DEC = ( 90. -0.557 0. )\n"
        "BODY399_PM = ( 190.147 360.9856235 0. )\n"
        "INS-82001_FOV_SHAPE = 'RECTANGLE'\nINS-82001_FOV_FRAME = 'FUZZ_CK'\nINS-82001_BORESIGHT = ( 0 0 1 )\n"
        "INS-82001_FOV_CLASS_SPEC = 'ANGLES'\nINS-82001_FOV_REF_VECTOR = ( 1 0 0 )\nINS-82001_FOV_REF_ANGLE = 2.5\n"
        "INS-82001_FOV_CROSS_ANGLE = 1.5\nINS-82001_FOV_ANGLE_UNITS = 'DEGREES'\n"
        "SCLK_DATA_TYPE_99 = 1\nSCLK01_N_FIELDS_99 = 2\nSCLK01_MODULI_99 = ( 4294967296 50000 )\n"
        "SCLK01_COEFFICIENTS_99 = ( 0 -1e8 1 1e12 -8e7 1.0000001 )\n"
        "\\begintext\n" },
    { "daf_kernel", "transfer.xsp", "DAFETF NAIF DAF ENCODED TRANSFER FILE\n" },
    { "daf_kernel", "dynamic_frames.tf", kDynamicFramesSeed },
};

// A DAF file of one array: the file record, one summary record, its name
// record, then the array's doubles.
QByteArray dafFile(const char* idWord, int nd, int ni, const std::vector<double>& doubleSummary,
    const std::vector<std::int32_t>& integerSummary, const std::vector<double>& data, bool bigEndian, bool withFormat)
{
    // A DAF is made of records of 1024 bytes, which is 128 doubles. Array addresses count doubles
    // from 1 over the whole file.
    constexpr int kRecordBytes = 1024;
    constexpr int kDoublesPerRecord = 128;
    const int firstAddress = 3 * kDoublesPerRecord + 1; // after file, summary and name records
    // Both addresses are inclusive. An array of 38 doubles that starts at 385 ends at 422.
    const int lastAddress = firstAddress + int(data.size()) - 1;

    // Overwrites four bytes in place, so the buffer must already reach past the offset. The
    // conversion works from the host's order to the one asked for.
    auto put32 = [bigEndian](QByteArray& bytes, int offset, std::int32_t value) {
        if (bigEndian) {
            qToBigEndian(value, bytes.data() + offset);
        } else {
            qToLittleEndian(value, bytes.data() + offset);
        }
    };

    // Starts out as zeros, so that what is not set below, such as the format fields of an older
    // file, reads as zero.
    QByteArray fileRecord(kRecordBytes, '\0');
    // Copies exactly 8 bytes, hence the blanks that pad the shorter ID words to that length:
    // "DAF/CK  ".
    std::memcpy(fileRecord.data(), idWord, 8);
    put32(fileRecord, 8, nd);
    put32(fileRecord, 12, ni);
    const QByteArray internalName = QByteArray("Fuzz seed").leftJustified(60, ' ');
    std::memcpy(fileRecord.data() + 16, internalName.data(), 60);
    // The first and the last summary record are both record 2, as there is just one. The address
    // after them is the first free one, directly behind the data.
    put32(fileRecord, 76, 2);
    put32(fileRecord, 80, 2);
    put32(fileRecord, 84, lastAddress + 1);
    // Without the format, the reader gets neither the byte order's name nor the transfer check
    // string and has to find the order from the numbers.
    if (withFormat) {
        std::memcpy(fileRecord.data() + 88, bigEndian ? "BIG-IEEE" : "LTL-IEEE", 8);
        static const char kFtpString[] = "FTPSTR:\r:\n:\r\n:\r\0:\x81:\x10\xce:ENDFTP";
        // The length is given as 28 because the string contains a zero byte, at which a string
        // function would stop. Its line ends and high bytes are there to show whether a text-mode
        // transfer has changed the file.
        std::memcpy(fileRecord.data() + 699, kFtpString, 28);
    }

    QByteArray summaryRecord;
    appendDouble(summaryRecord, 0.0, bigEndian); // next summary record
    appendDouble(summaryRecord, 0.0, bigEndian); // previous
    appendDouble(summaryRecord, 1.0, bigEndian); // summaries in this record
    for (double value : doubleSummary) {
        appendDouble(summaryRecord, value, bigEndian);
    }
    // Callers leave out the two addresses, which depend on the data. So ni is the number of
    // integers passed plus 2: an SPK passes 4 for an ni of 6, a PCK passes 3 for an ni of 5.
    std::vector<std::int32_t> integers = integerSummary;
    integers.push_back(firstAddress);
    integers.push_back(lastAddress);
    // Two integers share one double, so an odd number gets a filler: the PCK's 5 become 6 and take
    // up three doubles.
    if (integers.size() % 2 != 0) {
        integers.push_back(0);
    }
    // Each integer is converted by itself. Swapping the pair as one 8-byte value would exchange
    // the two integers in a big-endian file.
    for (std::int32_t value : integers) {
        char raw[4];
        if (bigEndian) {
            qToBigEndian(value, raw);
        } else {
            qToLittleEndian(value, raw);
        }
        summaryRecord.append(raw, 4);
    }
    // Filling the record up keeps the name record at record 3. The single summary needs 24 + 40 =
    // 64 of the 1024 bytes.
    summaryRecord = summaryRecord.leftJustified(kRecordBytes, '\0');

    // The size of a summary in doubles also sets the length of a name, at 8 characters a double.
    // With nd = 2 both an ni of 6 and an ni of 5 give 2 + 3 = 5 doubles, so 40 characters.
    const int summaryDoubles = nd + (ni + 1) / 2;
    QByteArray nameRecord = QByteArray("FUZZ SEED SEGMENT").leftJustified(8 * summaryDoubles, ' ');
    nameRecord = nameRecord.leftJustified(kRecordBytes, ' ');

    // The three records take 3072 bytes, which puts the data at address 385 as promised above. The
    // last data record is not padded; the file ends with the array.
    QByteArray bytes = fileRecord + summaryRecord + nameRecord;
    for (double value : data) {
        appendDouble(bytes, value, bigEndian);
    }
    return bytes;
}

// Chebyshev records of types 2 and 3 (SPK and binary PCK): midpoint, radius,
// then degree + 1 coefficients of each of three components (type 2) or six
// (type 3: the three and their rates); then the directory.
std::vector<double> chebyshevData(double start, double length, int records, int degree, int components = 3)
{
    std::vector<double> data;
    for (int r = 0; r < records; ++r) {
        // Two records of 43200 from 0 have their midpoints at 21600 and 64800 and a radius of
        // 21600 each, so they meet at 43200 without a gap.
        data.push_back(start + (r + 0.5) * length);
        data.push_back(0.5 * length);
        for (int i = 0; i < components * (degree + 1); ++i) {
            // Constant terms dominate, as they would in a real orbit. For degree 4 they are at i =
            // 0, 5 and 10, with the values 1e5, 6e5 and 1.1e6.
            data.push_back(i % (degree + 1) == 0 ? 1e5 * (i + 1) : 10.0 / (i + 1));
        }
    }
    // The directory closes the array: start, interval length, doubles per record and number of
    // records. The record size includes midpoint and radius, so three components of degree 4 give
    // 2 + 15 = 17.
    data.insert(data.end(), { start, length, double(2 + components * (degree + 1)), double(records) });
    return data;
}

// Writes a segment of each SPK, binary PCK and C-kernel type named below. Each array has to agree
// with its summary in type and time range, since a reader would otherwise turn it away before it
// reaches the type's own code. The integers of an SPK summary are target, center, frame and type.
void writeDafSeeds()
{
    const char* target = "daf_kernel";
    const std::vector<double> spkData = chebyshevData(0.0, 43200.0, 2, 4);
    // The Moon (301) relative to the Earth (399) in J2000 (frame 1), type 2, over one day, which
    // the two records of 43200 s cover exactly.
    const QByteArray spk = dafFile("DAF/SPK ", 2, 6, { 0.0, 86400.0 }, { 301, 399, 1, 2 }, spkData, false, true);
    writeSeed(target, "type2.bsp", spk);
    writeSeed(target, "type2_big_endian.bsp",
        dafFile("DAF/SPK ", 2, 6, { 0.0, 86400.0 }, { 301, 399, 1, 2 }, spkData, true, true));
    writeSeed(target, "type2_old_id_word.bsp",
        dafFile("NAIF/DAF", 2, 6, { 0.0, 86400.0 }, { 301, 399, 1, 2 }, spkData, false, false));
    // The 40 bytes are the last five doubles: the directory of four and one coefficient. The
    // summary still gives the full range of addresses, so the array reaches past the end of the
    // file.
    writeSeed(target, "type2_cut.bsp", spk.left(spk.size() - 40));

    // A record whose radius is the smallest subnormal: above zero, yet every scaled value overflows.
    std::vector<double> subnormalData = spkData;
    // Element 1 is the radius of the first record; the second record keeps its valid one.
    subnormalData[1] = std::numeric_limits<double>::denorm_min();
    writeSeed(target, "type2_subnormal_radius.bsp",
        dafFile("DAF/SPK ", 2, 6, { 0.0, 86400.0 }, { 301, 399, 1, 2 }, subnormalData, false, true));

    // Type 18 of both subtypes and type 21 with 17 terms a line, so that
    // mutations reach their readers.
    std::vector<double> epochs;
    // A subtype 0 packet has 12 numbers, a subtype 1 packet the 6 of a state. Both lists are
    // filled from the same states, so they share the epochs.
    std::vector<double> hermitePackets;
    std::vector<double> lagrangePackets;
    for (int k = 0; k < 8; ++k) {
        // Eight epochs three hours apart, from 0 to 75600, which is also the range in the type 18
        // summary.
        const double et = 10800.0 * k;
        epochs.push_back(et);
        // A circle of radius 7000 at 1e-3 radians per second, 10 above the xy plane. The velocity
        // is the derivative of the position: 7000 * 1e-3 = 7.
        const double state[6] = { 7000.0 * std::cos(1e-3 * et), 7000.0 * std::sin(1e-3 * et), 10.0,
            -7.0 * std::sin(1e-3 * et), 7.0 * std::cos(1e-3 * et), 0.0 };
        lagrangePackets.insert(lagrangePackets.end(), state, state + 6);
        hermitePackets.insert(hermitePackets.end(), state, state + 6);
        hermitePackets.insert(hermitePackets.end(), state + 3, state + 6);
        hermitePackets.insert(hermitePackets.end(), { -7e-3 * state[0], -7e-3 * state[1], 0.0 });
    }
    for (int subtype : { 0, 1 }) {
        std::vector<double> words = subtype == 0 ? hermitePackets : lagrangePackets;
        // Packets come first, then the epochs, then subtype, window size and packet count. With
        // eight epochs there is no epoch directory, which starts at 100. Subtype 0 comes to 96 + 8
        // + 3 = 107 doubles, subtype 1 to 48 + 8 + 3 = 59.
        words.insert(words.end(), epochs.begin(), epochs.end());
        words.insert(words.end(), { double(subtype), 4.0, double(epochs.size()) });
        writeSeed(target, subtype == 0 ? "type18_subtype0.bsp" : "type18_subtype1.bsp",
            dafFile("DAF/SPK ", 2, 6, { 0.0, 75600.0 }, { -77, 399, 1, 18 }, words, false, true));
    }
    constexpr int kTerms = 17;
    // One line of 4 * 17 + 11 = 79 doubles: the final epoch at 0, step sizes at 1 to 17, the
    // reference state at 18 to 23, three columns of 17 differences from 24, and the integration
    // orders at 75 to 78. The index sums below follow from this.
    std::vector<double> differenceLine(4 * kTerms + 11, 0.0);
    differenceLine[0] = 86400.0; // final epoch
    differenceLine[1] = 1000.0; // first step size
    // Position and velocity alternate by axis: the position is (7000, 0, 100) and the velocity
    // (0.1, 7.5, 0).
    const double reference[6] = { 7000.0, 0.1, 0.0, 7.5, 100.0, 0.0 };
    std::copy(reference, reference + 6, differenceLine.begin() + 1 + kTerms);
    differenceLine[7 + kTerms] = -1e-3; // first difference of x
    differenceLine[7 + 4 * kTerms] = 3.0; // maximum integration order plus 1
    // Fills the last three places, 76 to 78, with the order of each axis. They are one less than
    // the maximum plus 1 stored just before them.
    std::fill(differenceLine.begin() + 8 + 4 * kTerms, differenceLine.end(), 2.0);
    differenceLine.insert(differenceLine.end(), { 86400.0, double(4 * kTerms + 11), 1.0 });
    writeSeed(target, "type21.bsp",
        dafFile("DAF/SPK ", 2, 6, { 0.0, 86400.0 }, { -77, 399, 1, 21 }, differenceLine, false, true));

    // Type 19: the packets above as mini-segments of subtypes 0, 1 and 2 over
    // three intervals, each padded by a packet on both sides.
    std::vector<double> piecewise;
    // Where each mini-segment starts, counted from 1, with one more entry just past the last.
    // Sizes of 107, 59 and 59 give 1, 108, 167 and 226.
    std::vector<double> pointers;
    for (int subtype : { 0, 1, 2 }) {
        pointers.push_back(double(piecewise.size() + 1));
        // Subtype 2 has 6 numbers a packet like subtype 1, so the same packets serve both.
        const std::vector<double>& packets = subtype == 0 ? hermitePackets : lagrangePackets;
        piecewise.insert(piecewise.end(), packets.begin(), packets.end());
        piecewise.insert(piecewise.end(), epochs.begin(), epochs.end());
        piecewise.insert(piecewise.end(), { double(subtype), 2.0, double(epochs.size()) });
    }
    pointers.push_back(double(piecewise.size() + 1));
    // Four bounds for three intervals. The first is the second epoch and the last is the seventh
    // of eight, which leaves the padding packets outside. The order matters: bounds, pointers,
    // then the closing pair, whose 3.0 is the number of intervals.
    piecewise.insert(piecewise.end(), { 10800.0, 32400.0, 54000.0, 64800.0 });
    piecewise.insert(piecewise.end(), pointers.begin(), pointers.end());
    piecewise.insert(piecewise.end(), { 1.0, 3.0 });
    writeSeed(target, "type19.bsp",
        dafFile("DAF/SPK ", 2, 6, { 10800.0, 64800.0 }, { -77, 399, 1, 19 }, piecewise, false, true));

    // Type 20: two records of degree-3 velocity coefficients in AU per day,
    // each axis followed by its midpoint position in AU.
    std::vector<double> velocityRecords;
    for (int r = 0; r < 2; ++r) {
        for (int axis = 0; axis < 3; ++axis) {
            // Four coefficients and a position make five numbers an axis and 15 a record. The
            // second record differs in its third coefficient and lies 1 AU further on: x goes from
            // 0 to 1, y from 0.3 to 1.3.
            velocityRecords.insert(velocityRecords.end(), { 4e-3 * (axis + 1), -1e-4, 2e-5 * r, 1e-6, 0.3 * axis + r });
        }
    }
    // The closing seven: km per AU, seconds per day, the start as a Julian date and a fraction,
    // interval length in days, record size and record count. Two records of 0.5 days make the
    // 86400 s of the summary, and 15 is the size built above.
    velocityRecords.insert(velocityRecords.end(), { 149597870.7, 86400.0, 2451545.0, 0.0, 0.5, 15.0, 2.0 });
    writeSeed(target, "type20.bsp",
        dafFile("DAF/SPK ", 2, 6, { 0.0, 86400.0 }, { 499, 0, 1, 20 }, velocityRecords, false, true));

    // Type 10: the WGS-72 constants, two element sets of a low orbit a day
    // apart (each after its epoch word, with nutation angles and rates), the
    // epochs and the 17 words that locate them.
    std::vector<double> elementSets { 1.082616e-3, -2.53881e-6, -1.65597e-6, 0.0743669161, 120.0, 78.0, 6378.135, 1.0 };
    const double setEpochs[] = { 0.0, 86400.0 };
    for (double epoch : setEpochs) {
        // Each set is 15 numbers: the epoch that refers to it and a packet of 14, which has the
        // epoch again as its tenth element.
        elementSets.insert(elementSets.end(), { epoch, 2e-9, 0.0, 1.8e-3, 0.785, 5.68 + epoch * 1e-7, 1.37e-3, 3.8,
                                                  2.49, 0.0671, epoch, 3.9e-5, -5.1e-5, -2.6e-12, -5.8e-12 });
    }
    elementSets.insert(elementSets.end(), std::begin(setEpochs), std::end(setEpochs));
    // Offsets count from 0 and must be changed with the data. Eight constants put the packets at
    // 8, two sets of 15 end at 38, where the epochs are, and those end at 40, where a directory
    // would be. The 14 is the packet size, the 1 skips the epoch word before a packet, and the 17
    // counts these words.
    elementSets.insert(elementSets.end(),
        { 0.0, 8.0, 40.0, 0.0, 4.0, 38.0, 2.0, 0.0, 0.0, 0.0, 8.0, 2.0, 0.0, 0.0, 14.0, 1.0, 17.0 });
    // The range reaches an hour beyond both epochs, so that times before the first set and after
    // the last one are asked for too.
    writeSeed(target, "type10.bsp",
        dafFile("DAF/SPK ", 2, 6, { -3600.0, 90000.0 }, { -77, 399, 1, 10 }, elementSets, false, true));

    // A PCK summary has one integer less than an SPK one: frame class ID, base frame and type. The
    // odd count makes dafFile pad the integers.
    writeSeed(target, "type2.bpc",
        dafFile("DAF/PCK ", 2, 5, { -43200.0, 43200.0 }, { 3000, 1, 2 }, chebyshevData(-43200.0, 86400.0, 1, 3),
            false, true));
    writeSeed(target, "type3.bpc",
        dafFile("DAF/PCK ", 2, 5, { -43200.0, 43200.0 }, { 3000, 1, 3 }, chebyshevData(-43200.0, 86400.0, 2, 3, 6),
            false, true));

    // Type 3 pointing: four quaternions with angular velocity, their clock
    // times, no directories (under 100 entries), one interval.
    std::vector<double> ckData;
    const double ticks[] = { 1000.0, 2000.0, 3000.0, 4000.0 };
    // A record is a quaternion, scalar first, and an angular velocity, 7 numbers in all. The half
    // angle of 0.05 * i makes each attitude a turn of 0.1 * i radians about z.
    for (int i = 0; i < 4; ++i) {
        const double half = 0.05 * i;
        ckData.insert(ckData.end(), { std::cos(half), 0.0, 0.0, std::sin(half), 0.0, 0.0, 1e-4 });
    }
    ckData.insert(ckData.end(), std::begin(ticks), std::end(ticks));
    // The start of the single interval, then the number of intervals and the number of records.
    // The array is 28 + 4 + 3 = 35 doubles long.
    ckData.insert(ckData.end(), { 1000.0, 1.0, 4.0 });
    // The integers are structure, base frame, type and the flag for angular velocity. The
    // structure -82000 is the one that the fuzz target's context kernel defines a frame and a
    // clock for.
    writeSeed(
        target, "type3.bc", dafFile("DAF/CK  ", 2, 6, { 1000.0, 4000.0 }, { -82000, 1, 3, 1 }, ckData, false, true));

    // Pointing of types 1, 5 (each subtype) and 6 for the same structure: a
    // slow turn about z sampled every 500 ticks (1/256 s each).
    std::vector<testsupport::PointingInstance> instances;
    std::vector<testsupport::PointingPacket> packets;
    for (int i = 0; i < 8; ++i) {
        // Runs from 1000 to 4500 in eight steps, the range given in the summaries below.
        const double tick = 1000.0 + 500.0 * i;
        const Eigen::Quaterniond q(Eigen::AngleAxisd(0.02 * i, Eigen::Vector3d::UnitZ()));
        // 0.02 radians in 500 ticks, which at 256 ticks a second are 1.953 s, so 0.01024 radians
        // per second. The rate agrees with the attitudes, so interpolation with or without rates
        // gives the same motion.
        const Eigen::Vector3d omega(0.0, 0.0, 0.02 / (500.0 / 256.0));
        instances.push_back({ tick, q, omega });
        testsupport::PointingPacket packet;
        packet.ticks = tick;
        packet.attitude = q;
        // The derivative of the quaternion, half the product of the quaternion and the angular
        // velocity. For a turn about z just the scalar and the z part are left, stored in the
        // order w, x, y, z.
        packet.attitudeRate = 0.5 * Eigen::Vector4d(-q.z() * omega.z(), 0.0, 0.0, q.w() * omega.z());
        packet.angularVelocity = omega;
        packets.push_back(packet);
    }
    writeSeed(target, "ck_type1.bc",
        dafFile("DAF/CK  ", 2, 6, { 1000.0, 4500.0 }, { -82000, 1, 1, 1 },
            testsupport::discretePointingWords(instances, true), false, true));
    // The four subtypes differ in what a packet holds, so each takes its own path in the reader.
    // The attitudes, two interval starts and window of 4 stay the same.
    for (int subtype = 0; subtype < 4; ++subtype) {
        const std::string name = "ck_type5_subtype" + std::to_string(subtype) + ".bc";
        writeSeed(target, name.c_str(),
            dafFile("DAF/CK  ", 2, 6, { 1000.0, 4500.0 }, { -82000, 1, 5, 1 },
                testsupport::slidingWindowPointingWords(packets, { 1000.0, 3000.0 }, subtype, 4, 1.0 / 256.0), false,
                true));
    }
    // The first part has the packets at ticks 1000 to 3000, the second those at 2500 to 4500. Both
    // contain the bound at 2500, where the intervals meet, so neither has to be extrapolated
    // there.
    const std::vector<testsupport::PointingMiniSegment> miniSegments {
        { std::vector<testsupport::PointingPacket>(packets.begin(), packets.begin() + 5), 0, 4, 1.0 / 256.0 },
        { std::vector<testsupport::PointingPacket>(packets.begin() + 3, packets.end()), 1, 3, 1.0 / 256.0 },
    };
    writeSeed(target, "ck_type6.bc",
        dafFile("DAF/CK  ", 2, 6, { 1000.0, 4500.0 }, { -82000, 1, 6, 1 },
            testsupport::piecewisePointingWords(miniSegments, { 1000.0, 2500.0, 4500.0 }, 1), false, true));

    // Binary PCK type 20: the type 20 records above as angle rates of the Earth (ITRF93).
    std::vector<double> angleRates = velocityRecords;
    // The seventh number from the end is the first of the closing seven, the scale. Radians per
    // degree take the place of km per AU, so that the coefficients count as degrees.
    angleRates[angleRates.size() - 7] = 0.0174532925199433;
    writeSeed(target, "type20.bpc",
        dafFile("DAF/PCK ", 2, 5, { 0.0, 86400.0 }, { 3000, 1, 20 }, angleRates, false, true));
}

// Makes a DDS file of 4 + 31 * 4 = 128 header bytes and dataBytes of pixel data. The size is the
// caller's to choose and is not checked against the dimensions, which lets a seed be too short on
// purpose. fourCc must point to four bytes, which may be zeros.
QByteArray ddsFile(std::uint32_t width, std::uint32_t height, std::uint32_t levels, const char* fourCc, int dataBytes)
{
    QByteArray bytes("DDS ");
    std::uint32_t header[31] = {};
    header[0] = 124; // header size
    header[1] = 0x000A1007; // caps, height, width, pixel format, mipmap count, linear size
    header[2] = height;
    header[3] = width;
    header[6] = levels;
    header[18] = 32; // pixel format size
    header[19] = 0x4; // four-character code present, written at word 20
    for (int i = 0; i < 31; ++i) {
        // The code is text and is copied as it stands, while the other words go through the byte
        // order conversion.
        if (i == 20) {
            bytes.append(fourCc, 4);
        } else {
            appendLittle32(bytes, header[i]);
        }
    }
    for (int i = 0; i < dataBytes; ++i) {
        // A pattern that changes from byte to byte; the cast keeps the low 8 bits, so 7 * 37 = 259
        // becomes 3.
        bytes.append(char(i * 37));
    }
    return bytes;
}

void writeDdsSeeds()
{
    const char* target = "dds_loader";
    writeSeed(target, "dxt1_4x4", ddsFile(4, 4, 1, "DXT1", 8));
    // DXT5 takes 16 bytes for each block of 4 x 4 pixels. 8 x 8 is four blocks, and the levels 4 x
    // 4, 2 x 2 and 1 x 1 still take a whole block each.
    writeSeed(target, "dxt5_8x8_chain", ddsFile(8, 8, 4, "DXT5", 16 * 4 + 16 + 16 + 16));
    // 16 x 4 is four blocks and 8 x 2 is two, as a height of 2 still fills a row of blocks. A full
    // chain would have five levels; this one stops at two.
    writeSeed(target, "dxt3_16x4_partial_chain", ddsFile(16, 4, 2, "DXT3", 16 * 4 + 16 * 2));
    // DXT1 takes 8 bytes a block. The six levels from 32 x 32 down to 1 x 1 have 64 + 16 + 4 + 1 +
    // 1 + 1 = 87 blocks, so 696 bytes.
    writeSeed(target, "dxt1_32x32_chain", ddsFile(32, 32, 6, "DXT1", 8 * (64 + 16 + 4 + 1 + 1 + 1)));
    // 64 x 64 needs 256 blocks, or 2048 bytes, of which the file has 100.
    writeSeed(target, "dxt1_cut", ddsFile(64, 64, 1, "DXT1", 100));
    QByteArray swapped = ddsFile(4, 4, 1, "DXT1", 8);
    char* header = swapped.data();
    // Reverses every 4-byte word of the header, the magic and the four-character code included.
    // The pixel data after byte 128 stays as it was.
    for (int i = 0; i < 128; i += 4) {
        std::swap(header[i], header[i + 3]);
        std::swap(header[i + 1], header[i + 2]);
    }
    writeSeed(target, "dxt1_4x4_swapped", swapped);
    writeSeed(target, "uncompressed", ddsFile(4, 4, 1, "\0\0\0\0", 64));
}

// Texture image files behind the byte that tells the fuzz target how to read
// them: the suffix hinted (0 none, 1 bmp, 2 jpg, 3 png, 4 ppm, 5 pgm, 6 pbm,
// 7 tga), 0x40 a side limit, 0x80 a pixel limit.
void writeTextureImageSeeds()
{
    // Puts the choice byte in front of the file, which therefore starts at offset 1 of the seed.
    // The parts of the byte combine: 0x41 is a bmp hint with a side limit, 0x82 a jpg hint with a
    // pixel limit.
    const auto seed = [](const char* name, std::uint8_t choice, const QByteArray& file) {
        writeSeed("texture_image", name, QByteArray(1, char(choice)) + file);
    };
    QImage indexed(16, 12, QImage::Format_Indexed8);
    indexed.setColorTable({ qRgb(248, 0, 0), qRgb(0, 248, 8), qRgb(16, 32, 248), qRgb(0, 0, 0) });
    QImage colour(16, 12, QImage::Format_ARGB32);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The first six pixels of a row change from one to the next and the other ten are
            // equal, so the run-length forms meet both changing pixels and a long run.
            indexed.setPixel(x, y, uint(x < 6 ? (x + y) % 4 : y % 4));
            // The factors keep each channel within 0 to 255 for this size: at most 240, 220 and
            // 120, with alpha from 255 down to 135. A larger image would need smaller ones.
            colour.setPixel(x, y, qRgba(16 * x, 20 * y, 8 * (x ^ y), 255 - 8 * x));
        }
    }
    QImage twoColours = indexed;
    // The copy still has indices up to 3, beyond a table of two colours, so all pixels are set
    // again below.
    twoColours.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            twoColours.setPixel(x, y, uint((x + y) % 2));
        }
    }
    using testsupport::bmpFile;
    // The options are bits per pixel, BMP compression code, top row first, and size of the info
    // header. Codes 1 and 2 are 8-bit and 4-bit runs, 3 is bit fields; a header of 12 is the OS/2
    // form and one of 108 has an alpha mask.
    const QByteArray bmp24 = bmpFile(colour, { 24, 0, false, 40 });
    seed("bmp_24", 1, bmp24);
    seed("bmp_24_top_first", 0, bmpFile(colour, { 24, 0, true, 40 }));
    seed("bmp_1", 1, bmpFile(twoColours, { 1, 0, false, 40 }));
    seed("bmp_4_runs", 0, bmpFile(indexed, { 4, 2, false, 40 }));
    seed("bmp_8_runs_scaled", 0x41, bmpFile(indexed, { 8, 1, false, 40 }));
    seed("bmp_16_fields", 1, bmpFile(colour, { 16, 3, false, 40 }));
    seed("bmp_32_alpha", 0x81, bmpFile(colour, { 32, 3, false, 108 }));
    seed("bmp_os2_8", 1, bmpFile(indexed, { 8, 0, false, 12 }));
    seed("bmp_cut", 1, bmp24.left(bmp24.size() / 2));

    using testsupport::jpegFile;
    const QByteArray baseline = jpegFile(colour, testsupport::JpegOptions());
    seed("jpeg", 2, baseline);
    seed("jpeg_progressive_scaled", 0x40, jpegFile(colour, { 75, true, 0, false }));
    seed("jpeg_grey", 2, jpegFile(colour, { 75, false, 0, true }));
    seed("jpeg_restarts", 0x82, jpegFile(colour, { 75, false, 1, false }));
    seed("jpeg_cut", 2, baseline.left(baseline.size() * 3 / 4));
    // Stray bytes after the APP0 segment, which the decoder skips with a warning.
    const int app0End = 4 + qFromBigEndian<quint16>(baseline.constData() + 4);
    seed("jpeg_stray_bytes", 2, baseline.left(app0End) + QByteArray(4, '\0') + baseline.mid(app0End));

    // Encodes with Qt's own writers in memory; the format has to be named since there is no file
    // name to take it from.
    const auto encoded = [](const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    const QByteArray png = encoded(colour, "PNG");
    seed("png", 3, png);
    // No suffix is hinted here, which leaves the content alone to tell the format.
    seed("png_grey_scaled", 0x40, encoded(colour.convertToFormat(QImage::Format_Grayscale8), "PNG"));
    seed("png_cut", 0, png.left(png.size() / 2));
    seed("ppm", 4, encoded(colour, "PPM"));
    seed("pgm", 0, encoded(colour.convertToFormat(QImage::Format_Grayscale8), "PGM"));
    seed("pbm", 6, encoded(twoColours.convertToFormat(QImage::Format_Mono), "PBM"));
    // The three plain forms have their pixels as decimal text and are written out by hand. The
    // grey one has a maximum of 15 rather than 255, so its values need scaling.
    seed("ppm_plain", 4, "P3\n2 2\n255\n255 0 0 0 255 0\n0 0 255 9 9 9\n");
    seed("pgm_plain", 0, "P2\n3 1\n15\n0 7 15\n");
    seed("pbm_plain", 6, "P1\n4 2\n1 0 1 0\n0 1 0 1\n");
    // An uncompressed true-colour TGA file, which Qt cannot read.
    seed("tga", 7, QByteArray::fromHex("000002000000000000000000020002001800") + QByteArray(12, char(0x40)));
}

void writeBinaryReaderSeeds()
{
    const char* target = "binary_reader";
    // The target reads this as a program, each operation taken modulo 7. 0 reads a 16-bit word (01
    // 02), 3 reads 4 raw bytes (05 06 00 01), 2 reads a float (03 08 and "ab"), "c" is 99 and so
    // 1, a 32-bit word ("defg"), and "h" is 104 and so 6, the status. The length is given because
    // of the zero bytes, and the literal is split so that "abc" does not join the escape before
    // it.
    writeSeed(target, "each_read",
        QByteArray("\x00\x01\x02\x03\x04\x05\x06\x00\x01\x02\x03\x08"
                   "abcdefgh",
            20));
    writeSeed(target, "big_endian_words", QByteArray("\x04\x01\x01\x00\x00\x00\x2a\x02\x3f\x80\x00\x00\x06", 13));
    // Asks for 255 raw bytes, the largest count a byte can give, when two are left.
    writeSeed(target, "read_past_end", QByteArray("\x03\xff\x01\x02", 4));
}

} // namespace

void writeTextureFontSeeds()
{
    const char* target = "texture_font";
    // Two glyphs in a 4 x 4 bitmap: a 2 x 2 block and a descender.
    const std::vector<TextureFontBuilder::GlyphRecord> glyphs
        = { { 'A', 2, 2, 0, 0, 3, 0, 0 }, { 0x3A9, 1, 2, 1, -1, 2, 3, 1 } };
    // The bitmap is 4 wide, so elements 0, 1, 4 and 5 are the first two pixels of the first two
    // rows, the block of the first glyph.
    std::vector<uint8_t> bitmap(16, 0);
    bitmap[0] = bitmap[1] = bitmap[4] = bitmap[5] = 255;
    const QByteArray big = TextureFontBuilder::encode(4, 4, 2, 1, glyphs, bitmap);
    writeSeed(target, "two_glyphs", big);
    writeSeed(target, "two_glyphs_little_endian", TextureFontBuilder::encode(4, 4, 2, 1, glyphs, bitmap, true));
    // Keeps the 32-byte header, the first 12-byte glyph record and 7 bytes of the second, so the
    // cut falls inside a record and not between two.
    writeSeed(target, "cut_inside_glyph_2", big.left(32 + 12 + 7));
    writeSeed(target, "cut_pixels", big.left(big.size() - 3));
    QByteArray manyGlyphs = big;
    // Byte 28 is the highest byte of the big-endian glyph count, so 2 becomes 0x7F000002, about
    // 2.1 billion glyphs, still positive as a signed number.
    manyGlyphs[28] = char(0x7F);
    writeSeed(target, "glyph_count_beyond_data", manyGlyphs);
    QByteArray wide = big;
    // These are the two low bytes of the big-endian width: 0x1001 = 4097, one more than 4096. The
    // bitmap stays at 16 pixels.
    wide[14] = char(0x10);
    wide[15] = char(0x01);
    writeSeed(target, "texture_4097_wide", wide);
}

void writeAtmScatSeeds()
{
    const char* target = "atm_scat";
    AtmosphereTableSize size;
    // The smallest tables with two samples along each axis, which keeps both the computation and
    // the seed short.
    size.transmittanceWidth = 2;
    size.transmittanceHeight = 2;
    size.scatterWidth = 2;
    size.scatterHeight = 2;
    size.scatterDepth = 2;
    AtmosphereParameters parameters;
    parameters.rayleighCoefficients = { 5.8e-6, 1.35e-5, 3.31e-5 };
    const QByteArray table = encodeAtmScat(computeAtmosphereTables(parameters, size));
    writeSeed(target, "tables_2x2_2x2x2", table);
    writeSeed(target, "truncated_in_inscatter", table.left(table.size() - 5));
    QByteArray version2 = table;
    // Byte 8 is the low byte of the little-endian version number; the rest of the file stays
    // valid.
    version2[8] = 2;
    writeSeed(target, "version_2", version2);
    // 1 x 1 transmittance and a 2048^3 inscatter table in 88 bytes.
    QByteArray huge = table.left(56);
    // Puts new dimensions behind the first 56 bytes of the valid file. 2048^3 is 2^33, which is 0
    // in 32 bits, so a size computed in 32 bits would seem to fit the 12 bytes that follow.
    for (std::uint32_t dimension : { 1u, 1u, 2048u, 2048u, 2048u }) {
        appendLittle32(huge, dimension);
    }
    huge.append(QByteArray(12, '\0'));
    writeSeed(target, "huge_inscatter_dimensions", huge);
}

void write3dsSeeds()
{
    const auto seed = [](const char* name, const std::vector<std::uint8_t>& bytes) {
        writeSeed("mesh_3ds", name, QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    };
    const std::vector<std::uint8_t> sample = testsupport::sample3dsFile();
    seed("two_meshes", sample);
    seed("cut", std::vector<std::uint8_t>(sample.begin(), sample.begin() + sample.size() / 2));
    testsupport::Mesh3dsContent bad { "bad" };
    bad.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    // The points are numbered 0 to 2, so corner 3 is the first that does not exist.
    bad.faces = { { 0, 1, 3 } };
    seed("corner_past_points", testsupport::write3dsFile({}, { bad }));
    // A keyframe section with two nodes, their ids, headers and a position track.
    testsupport::Chunk3dsWriter w;
    // Each begin needs its end, and the nesting is the file's structure: the main chunk holds the
    // keyframe section, which holds a header and the two nodes. The bytes may be taken only after
    // the last end.
    w.begin(0x4D4D);
    w.begin(0xB000);
    w.begin(0xB00A);
    w.word(5);
    w.string("MAXSCENE");
    w.dword(100);
    w.end();
    for (std::uint16_t id : { 0, 1 }) {
        w.begin(0xB002);
        w.begin(0xB030);
        w.word(id);
        w.end();
        w.begin(0xB010);
        w.string(id == 0 ? "quad" : "pane");
        w.word(0);
        w.word(0);
        // The last word of a node's header is its parent: 0xFFFF for none, or 0 for the first
        // node, which makes "pane" a child of "quad".
        w.word(id == 0 ? 0xFFFF : 0);
        w.end();
        w.begin(0xB020);
        w.word(0);
        w.dword(0);
        w.dword(0);
        // One key follows: its frame number, a word of flags and the position (1, 2, 3).
        w.dword(1);
        w.dword(0);
        w.word(0);
        w.real(1.0f);
        w.real(2.0f);
        w.real(3.0f);
        w.end();
        // Closes the node; the end before it closed the position track.
        w.end();
    }
    w.end();
    w.end();
    seed("keyframes", w.bytes());
    // The sample animated: a node without a header, which the reader skips
    // with the rest of the keyframer section.
    testsupport::Material3dsContent red { "red" };
    red.textureName = "hull.png";
    testsupport::Mesh3dsContent quad { "quad" };
    quad.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0.5f } };
    quad.faces = { { 0, 1, 2 }, { 0, 2, 3 } };
    // Groups refer to materials by name, and both faces belong to "red". The glass material below
    // carries the same name so that this quad can be reused with it.
    quad.materialGroups = { { "red", { 0, 1 } } };
    quad.smoothing = { 1, 1 };
    seed("animated", testsupport::write3dsFile({ red }, { quad }, {}, testsupport::write3dsKeyframes({ { 0, 0xFFFF, 3 }, { 1, -1 } })));
    // The quad's material with float percentages.
    testsupport::Material3dsContent glass { "red" };
    glass.shininessPercent = 60;
    glass.transparencyPercent = 25;
    glass.selfIlluminated = true;
    glass.selfIlluminationPercent = 10;
    glass.floatPercentages = true;
    seed("float_percentages", testsupport::write3dsFile({ glass }, { quad }));
    // A smoothed cone of 130 faces: more directions at its apex than are
    // averaged.
    seed("cone", testsupport::write3dsFile({}, { testsupport::smoothedCone3ds(130) }));
}

// A line one byte past the OBJ and MTL readers' cap, without a line end.
void writeLongLineSeeds()
{
    // "# " and 65535 characters make 65537 bytes, one more than 64 * 1024. As a comment the line
    // would be harmless at any shorter length, so its length alone is being tried.
    const QByteArray line = "# " + QByteArray(64 * 1024 - 1, 'x');
    writeSeed("obj_mesh", "long_line", "v 1 0 0\n" + line);
    writeSeed("mtl_library", "long_line", "newmtl a\n" + line);
}

void writeDmodSeeds()
{
    using testsupport::DmodWriter;
    const char* target = "dmod_mesh";
    const QByteArray sample = testsupport::sampleDmodFile();
    writeSeed(target, "two_materials_two_meshes", sample);
    writeSeed(target, "cut", sample.left(sample.size() / 2));
    writeSeed(target, "unshared_cube", testsupport::unsharedCubeDmodFile(1.0f));
    writeSeed(target, "header_only", DmodWriter().bytes());
    // Gives the largest 32-bit vertex count and then ends without a single vertex, so the count is
    // all that a reader has to go by.
    writeSeed(target, "huge_vertex_count",
        DmodWriter().int16(DmodWriter::MeshBlock).vertexDescription({ { 0, 2 } }).int16(DmodWriter::VertexData)
            .uint32(4294967295u).bytes());
    DmodWriter emptyMaterials;
    // A hundred materials that end as soon as they begin, with no property in between.
    for (int i = 0; i < 100; ++i) {
        emptyMaterials.int16(DmodWriter::MaterialBlock).int16(DmodWriter::EndMaterial);
    }
    writeSeed(target, "empty_materials", emptyMaterials.bytes());
    // Seventeen times the same attribute. The vector's type is spelled out so that 17 is taken as
    // a count and not as an element of a list.
    writeSeed(target, "many_attributes",
        DmodWriter().int16(DmodWriter::MeshBlock).vertexDescription(std::vector<std::pair<std::int16_t, std::int16_t>>(17, { 0, 2 })).bytes());
    // The mesh is complete, with its end marker, and has three positions; the index 3 is one past
    // the last of them.
    writeSeed(target, "index_out_of_range",
        DmodWriter()
            .int16(DmodWriter::MeshBlock)
            .vertexDescription({ { 0, 2 } })
            .positions({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } })
            .primitiveGroup(0, 0, { 0, 1, 3 })
            .int16(DmodWriter::EndMesh)
            .bytes());
}

void writeStateUrlSeeds()
{
    // Views in every frame mode with names that need encoding, as the view
    // writes them, then a few that the reader refuses.
    const char* target = "state_url";
    // Each name has something that a URL treats specially: a space, & and =, a percent sign, a
    // letter beyond ASCII, leading slashes, a colon. The loop rotates them through the fields:
    // mode 4 has "//Odd" as center, "Sat:1" as selection and, wrapping round, "Mars Express" as
    // frame target.
    const char* names[] = { "Mars Express", "A&B=C", "50% Sat", "\xc3\x89ris", "//Odd", "Sat:1" };
    for (int mode = 0; mode <= 4; ++mode) {
        StateUrlRecord record;
        record.center = QString::fromUtf8(names[mode]);
        record.frameMode = mode;
        record.selection = QString::fromUtf8(names[(mode + 1) % 6]);
        // Modes 3 and 4 have a frame target, and mode 4 also an up vector, of unit length as 0.36
        // + 0.64 = 1. The lower modes leave both at their defaults.
        if (mode >= 3) {
            record.frameTarget = QString::fromUtf8(names[(mode + 2) % 6]);
        }
        if (mode == 4) {
            record.up = Eigen::Vector3d(0.0, 0.6, 0.8);
        }
        // Times run from -2e8 to 2e8 over the five modes, with 0 at mode 2, so both signs get
        // written.
        record.simulationTime = 1e8 * (mode - 2);
        record.position = Eigen::Vector3d(7000.0 * mode, -1.5e8, 42.125);
        // AngleAxis requires a unit axis, hence the normalization. Mode 0 has an angle of 0 and
        // gives the identity.
        record.orientation = Eigen::Quaterniond(Eigen::AngleAxisd(0.3 * mode, Eigen::Vector3d(1, 2, 3).normalized()));
        record.timeScale = mode == 1 ? 0.0 : 3600.0;
        record.fovDegrees = 10.0 * (mode + 1);
        // The temporary that qPrintable points into lives until the end of this statement, long
        // enough for writeSeed to use the name.
        writeSeed(target, qPrintable(QStringLiteral("mode_%1").arg(mode)),
            writeStateUrl(record).toEncoded(QUrl::FullyEncoded));
    }
    writeSeed(target, "switches", "orrel:Earth?jd=2451545.5&qw=1&qx=0&qy=0&qz=0&clouds=0&atm=1&ts=-100&fov=30");
    writeSeed(target, "no_orientation", "orrel:Earth?frame=icrf&jd=2451545&x=1&y=2&z=3");
    writeSeed(target, "nan_time", "orrel:Earth?jd=nan&qw=1");
    writeSeed(target, "other_scheme", "http://example.invalid/Earth?jd=2451545&qw=1");
}

// Takes one argument, the corpus directory, and writes the seeds of all formats below it. Returns
// 2 on wrong usage; a failed write ends the program in writeSeed with 1.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make_fuzz_seeds <corpus directory>\n");
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    // Lies inside the corpus directory, so the tool writes nowhere else. It must exist before
    // writeDe406Seeds runs, which does not create it.
    const QString scratch = g_root + "/.scratch";
    QDir().mkpath(scratch);
    writeChebyshevSeeds();
    writeDe406Seeds(scratch);
    for (const TextSeed& seed : kTextSeeds) {
        writeSeed(seed.target, seed.name, seed.text);
    }
    writeDafSeeds();
    writeDdsSeeds();
    writeTextureImageSeeds();
    writeBinaryReaderSeeds();
    writeTextureFontSeeds();
    writeAtmScatSeeds();
    write3dsSeeds();
    writeLongLineSeeds();
    writeDmodSeeds();
    writeStateUrlSeeds();
    // Done last, so that just the targets' own directories are left in the corpus.
    QDir(scratch).removeRecursively();
    return 0;
}
