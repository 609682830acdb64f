/*
 * Times CSPICE lookups on kernels made on the spot. A builder such as type18File or ck5File
 * returns a whole DAF file as bytes, computed from a closed-form motion or, in type21File, from
 * the segments of a shared kernel. The drivers spkgeo and frame hand those bytes to
 * WrittenKernels, which writes and loads them, and then make one CSPICE call per iteration.
 * Building and loading come before the timed loop. CSPICE's error state and loaded kernels are
 * global to the process, so the files are unloaded when the driver returns, before another
 * benchmark runs.
 */
#include "bench/spice_kernels.h"

#include "common/constants.h"
#include "tests/support/ck_segment_words.h"
#include "tests/support/daf_writer.h"
#include "tests/spice/daf_test_files.h"
#include "tests/support/spk_segment_words.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

// The segment types no shared kernel holds, written as the tests write them
// and read through spkgeo_c, pxform_c and sxform_c: SPK types 18, 19, 20 and
// 21 (the latter Cassini's type 1 segments re-packed), C-kernel types 1, 5 and
// 6, and binary PCK type 20. The SPK and C-kernel files span ten days at a
// minute's spacing, as a mission's own kernels do; the PCK a year in days.

namespace {

constexpr int kTarget = -77;
constexpr int kCenter = 399;
constexpr double kStart = 0.0;
constexpr double kStep = 60.0;
constexpr int kSamples = 14400;
// The time of the last sample, not the end of the tenth day: 60 * 14399 = 863940 s, one step short
// of 864000. Requests past it would fall outside the sampled segments.
constexpr double kStop = kStart + kStep * (kSamples - 1);

// A low orbit about the Earth, drifting out of its plane: 7000 km, 97 minutes.
struct Orbit {
    // Radians per second. Lengths are in kilometres and times in seconds past J2000, the units
    // spkgeo_c works in.
    double rate = kTwoPi / 5830.0;
    double inclination = 0.9;
    // Kilometres per second along z. By kStop it has added 0.003 * 863940, about 2592 km.
    double drift = 0.003;
    double position(int axis, double et) const
    {
        const double angle = rate * et;
        const double along[3]
            = { std::cos(angle), std::sin(angle) * std::cos(inclination), std::sin(angle) * std::sin(inclination) };
        return 7000.0 * along[axis] + (axis == 2 ? drift * et : 0.0);
    }
    // The exact derivative of position, drift included. Hermite packets carry both, so a change to
    // one formula must be made in the other.
    double velocity(int axis, double et) const
    {
        const double angle = rate * et;
        const double across[3]
            = { -std::sin(angle), std::cos(angle) * std::cos(inclination), std::cos(angle) * std::sin(inclination) };
        return 7000.0 * rate * across[axis] + (axis == 2 ? drift : 0.0);
    }
    double acceleration(int axis, double et) const
    {
        // Circular motion gives -rate² times the position, but the steady drift has no
        // acceleration, so it is taken off the z component first.
        return -rate * rate * (position(axis, et) - drift * et * (axis == 2));
    }
};

// The Earth's right ascension and declination of the pole and prime meridian, radians.
struct EarthAngles {
    // Takes the same arguments as Orbit's position and velocity, which lets type20Words accept
    // either motion.
    double position(int axis, double et) const
    {
        const double values[3] = { -1e-9 * et, kHalfPi - 1e-10 * et, 4.89 + 7.292115e-5 * et };
        return values[axis];
    }
    double velocity(int axis, double /*et*/) const
    {
        const double rates[3] = { -1e-9, -1e-10, 7.292115e-5 };
        return rates[axis];
    }
};

// A spacecraft bus turning at 0.1°/s about a tilted axis: its C-matrix's
// quaternion, that quaternion's rate and the angular velocity.
const Eigen::Vector3d kSpinAxis = Eigen::Vector3d(0.3, -0.5, 0.8).normalized();
constexpr double kSpinRate = 0.1 * kRadiansPerDegree;
// Has to agree with the second modulus, 256, in kClockAndFrame, where a major count lasts one
// second. Otherwise segment times in ticks would no longer match the ET asked for.
constexpr double kTicksPerSecond = 256.0;

testsupport::PointingPacket busPacket(double et)
{
    // q(t) = (cos ½ωt, −sin ½ωt axis) and its derivative.
    const double half = 0.5 * kSpinRate * et;
    testsupport::PointingPacket packet;
    packet.ticks = et * kTicksPerSecond;
    // The angle is negative because a C-matrix takes vectors from the reference frame into the
    // bus's, the inverse of the bus's own turn. Eigen takes the cosine and sine of half the angle
    // without wrapping it, so the quaternion keeps a continuous sign from packet to packet. At 60
    // s the half angle is 3 degrees, giving (cos 3°, -sin 3° axis).
    packet.attitude = Eigen::Quaterniond(Eigen::AngleAxisd(-2.0 * half, kSpinAxis));
    // Scalar part first, then the vector part, as in the formula above, whereas Eigen stores a
    // quaternion's own coefficients with the scalar last.
    packet.attitudeRate << -0.5 * kSpinRate * std::sin(half), -0.5 * kSpinRate * std::cos(half) * kSpinAxis;
    packet.angularVelocity = kSpinAxis * kSpinRate;
    return packet;
}

// The bus's frame on the C-kernel of structure -77000, read with a clock of 256 ticks a second from ET 0.
const char* const kClockAndFrame = "KPL/SCLK\n\\begindata\n"
                                   "SCLK_DATA_TYPE_77 = 1\nSCLK01_N_FIELDS_77 = 2\n"
                                   "SCLK01_MODULI_77 = ( 4294967296 256 )\nSCLK01_OFFSETS_77 = ( 0 0 )\n"
                                   "SCLK01_COEFFICIENTS_77 = ( 0 @2000-JAN-01/12:00 1 )\n"
                                   "FRAME_BENCH_BUS = -77000\nFRAME_-77000_NAME = 'BENCH_BUS'\n"
                                   "FRAME_-77000_CLASS = 3\nFRAME_-77000_CLASS_ID = -77000\n"
                                   "CK_-77000_SCLK = -77\n\\begintext\n";

// Files written for one benchmark, loaded, and unloaded and removed after it.
class WrittenKernels {
public:
    // A load failure marks the benchmark as skipped and returns rather than throws, so the object
    // is complete and its destructor still cleans up. Callers must test loaded() before timing
    // anything.
    WrittenKernels(benchmark::State& state, const std::vector<std::pair<std::string, std::string>>& files)
    {
        char returnAction[] = "RETURN";
        char noMessages[] = "NONE";
        // With RETURN an error comes back to the caller instead of ending the program, which is
        // what makes the failed_c test below possible. The setting stays in force for the process.
        erract_c("SET", 0, returnAction);
        errprt_c("SET", 0, noMessages);
        const std::filesystem::path directory = std::filesystem::temp_directory_path();
        for (const auto& [name, bytes] : files) {
            const std::string path
                = (directory / ("orrelis_bench_" + std::to_string(::getpid()) + "_" + name)).string();
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before furnsh_c opens the file.
            std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // Recorded before loading, so that a file that fails to load is removed too.
            m_paths.push_back(path);
            furnsh_c(path.c_str());
            if (failed_c()) {
                SpiceChar message[1841];
                // The message has to be fetched before reset_c, which clears it along with the
                // error status.
                getmsg_c("LONG", sizeof message, message);
                state.SkipWithError(("the written kernel " + name + " could not be loaded: " + message).c_str());
                reset_c();
                return;
            }
        }
        m_loaded = true;
    }
    ~WrittenKernels()
    {
        for (auto path = m_paths.rbegin(); path != m_paths.rend(); ++path) {
            // Unloading comes first because CSPICE may still hold the file open. The reverse order
            // undoes the loads last to first.
            unload_c(path->c_str());
            std::remove(path->c_str());
        }
    }
    // A copy would unload and delete the same files a second time, or while the first object still
    // needs them.
    WrittenKernels(const WrittenKernels&) = delete;
    WrittenKernels& operator=(const WrittenKernels&) = delete;

    bool loaded() const { return m_loaded; }

private:
    std::vector<std::string> m_paths;
    bool m_loaded = false;
};

std::string spkFile(int type, const std::vector<double>& words, double start = kStart, double stop = kStop)
{
    testsupport::DafWriter writer("DAF/SPK", 2, 6);
    // The integers are target, centre, frame (1 is J2000) and segment type. An SPK summary has
    // six; the remaining two are the array's first and last addresses, which depend on where the
    // writer places it.
    writer.addArray({ start, stop }, { kTarget, kCenter, 1, type }, "BENCH", words);
    return writer.bytes();
}

// The first index may be negative: type19File starts at -4, which gives -240 s.
std::vector<double> epochs(int first, int count)
{
    std::vector<double> times;
    for (int k = first; k < first + count; ++k) {
        times.push_back(kStart + kStep * k);
    }
    return times;
}

// Packets of the orbit at the given epochs: position and velocity, and for subtype 0 velocity and acceleration too.
std::vector<double> orbitPackets(int subtype, const std::vector<double>& times)
{
    const Orbit orbit;
    std::vector<double> packets;
    for (double et : times) {
        for (int i = 0; i < 3; ++i) {
            packets.push_back(orbit.position(i, et));
        }
        for (int i = 0; i < 3; ++i) {
            packets.push_back(orbit.velocity(i, et));
        }
        // Subtype 0 packets hold twelve numbers, the others six. The velocity appears twice
        // because it serves first as the derivative of position and then as a quantity of its own,
        // with the acceleration as its derivative.
        if (subtype == 0) {
            for (int i = 0; i < 3; ++i) {
                packets.push_back(orbit.velocity(i, et));
            }
            for (int i = 0; i < 3; ++i) {
                packets.push_back(orbit.acceleration(i, et));
            }
        }
    }
    return packets;
}

std::string type18File(int subtype)
{
    const std::vector<double> times = epochs(0, kSamples);
    return spkFile(18, testsupport::type18Words(subtype, 8, times, orbitPackets(subtype, times)));
}

// 144 mini-segments of 100 packets, subtypes 0, 1 and 2 in turn, each padded by four packets on either side.
std::string type19File()
{
    std::vector<std::vector<double>> miniSegments;
    std::vector<double> boundaries;
    const int perMiniSegment = kSamples / 144;
    for (int m = 0; m < 144; ++m) {
        const int subtype = m % 3;
        const int first = m * perMiniSegment - 4;
        // A span of 100 steps needs 101 packets to include both ends, and four more on either side
        // make 109. For m = 1 the epochs run from index 96 to 204 around the boundaries 100 and
        // 200.
        const std::vector<double> times = epochs(first, perMiniSegment + 9);
        // Subtypes 1 and 2 share the six-number packet, so both ask orbitPackets for layout 1.
        miniSegments.push_back(testsupport::type18Words(subtype, 8, times, orbitPackets(subtype == 0 ? 0 : 1, times)));
        boundaries.push_back(kStart + kStep * m * perMiniSegment);
    }
    // One more boundary than mini-segments, 145 in all. The last is kStop rather than a full 100
    // steps on, so the last mini-segment is one minute shorter than the rest.
    boundaries.push_back(kStop);
    return spkFile(19, testsupport::type19Words(miniSegments, boundaries, 1));
}

// Ten days in records of 0.02 days (about the orbit's period over three), degree 12.
testsupport::ChebyshevCoverage tenDays(double intervalDays)
{
    testsupport::ChebyshevCoverage coverage;
    coverage.initialDay = kJ2000JulianDate;
    coverage.initialFraction = 0.0;
    coverage.intervalDays = intervalDays;
    // Rounded, not truncated, since 0.02 has no exact binary form and a quotient just under 500
    // would lose a record. 500 records of 1728 s make 864000 s, enough for requests up to kStop.
    coverage.count = static_cast<int>(std::lround(10.0 / intervalDays));
    return coverage;
}

std::string type20File()
{
    const testsupport::ChebyshevCoverage coverage = tenDays(0.02);
    // The two scales give the coefficients' units, here au and days expressed in kilometres and
    // seconds. pck20File passes degrees and days in the same places.
    return spkFile(20, testsupport::type20Words(Orbit(), coverage, 12, kKilometersPerAu, kSecondsPerDay),
        coverage.start(), coverage.stop());
}

// Cassini's type 1 segments (shared data) re-packed with `terms` terms a difference line.
std::string type21File(int terms, std::string& error)
{
    const std::string path
        = std::string(ORRELIS_SHARED_DATA_DIR) + "/spice/spiceypytestkernels/130212AP_SK_13043_13058.bsp";
    if (!std::filesystem::exists(path)) {
        error = "the shared kernel " + path + " is absent";
        return {};
    }
    std::unique_ptr<spice::DafFile> daf = testsupport::openDafFile(path);
    if (!daf) {
        error = "the shared kernel " + path + " could not be read";
        reset_c();
        return {};
    }
    testsupport::DafWriter writer("DAF/SPK", 2, 6);
    for (const spice::DafSummary& summary : daf->summaries()) {
        // DAF addresses count doubles and both ends belong to the array, hence the + 1.
        const std::int64_t size = summary.lastAddress() - summary.firstAddress() + 1;
        std::vector<double> type1(static_cast<std::size_t>(size));
        daf->readDoubles(summary.firstAddress(), size, type1.data());
        // Time bounds, target, centre and frame carry over from the source segment, and only the
        // type changes, to 21. Keeping the segments in file order matters, because CSPICE prefers
        // the later one where two overlap.
        writer.addArray({ summary.doubles[0], summary.doubles[1] },
            { summary.integers[0], summary.integers[1], summary.integers[2], 21 }, "BENCH",
            testsupport::type21FromType1(type1, terms));
    }
    return writer.bytes();
}

std::string ckFile(int type, const std::vector<double>& words)
{
    testsupport::DafWriter writer("DAF/CK", 2, 6);
    // C-kernel bounds are in clock ticks, not seconds: kStop becomes 863940 * 256 = 221168640. The
    // final 1 declares that the segment has angular velocity, which sxform_c needs.
    writer.addArray({ kStart * kTicksPerSecond, kStop * kTicksPerSecond }, { -77000, 1, type, 1 }, "BENCH", words);
    return writer.bytes();
}

std::vector<testsupport::PointingPacket> busPackets(int first, int count)
{
    std::vector<testsupport::PointingPacket> packets;
    for (double et : epochs(first, count)) {
        packets.push_back(busPacket(et));
    }
    return packets;
}

std::string ck1File()
{
    std::vector<testsupport::PointingInstance> instances;
    for (const testsupport::PointingPacket& packet : busPackets(0, kSamples)) {
        instances.push_back({ packet.ticks, packet.attitude, packet.angularVelocity });
    }
    return ckFile(1, testsupport::discretePointingWords(instances, true));
}

// Ten interpolation intervals of a day each.
constexpr double kIntervalSeconds = kStep * (kSamples / 10);

std::string ck5File(int subtype)
{
    std::vector<double> starts;
    for (int k = 0; k < 10; ++k) {
        // Interval starts must coincide with packet times. They do, as a day is 1440 whole steps:
        // 0, 86400, 172800 s and so on, each times 256.
        starts.push_back((kStart + k * kIntervalSeconds) * kTicksPerSecond);
    }
    return ckFile(
        5, testsupport::slidingWindowPointingWords(busPackets(0, kSamples), starts, subtype, 8, 1.0 / kTicksPerSecond));
}

// 144 mini-segments as type 19's above.
std::string ck6File()
{
    std::vector<testsupport::PointingMiniSegment> miniSegments;
    std::vector<double> boundaries;
    const int perMiniSegment = kSamples / 144;
    for (int m = 0; m < 144; ++m) {
        miniSegments.push_back(
            { busPackets(m * perMiniSegment - 4, perMiniSegment + 9), m % 4, 8, 1.0 / kTicksPerSecond });
        boundaries.push_back((kStart + kStep * m * perMiniSegment) * kTicksPerSecond);
    }
    boundaries.push_back(kStop * kTicksPerSecond);
    return ckFile(6, testsupport::piecewisePointingWords(miniSegments, boundaries, 1));
}

// A year of the Earth's orientation (ITRF93) in records of a day, degree 10.
std::string pck20File()
{
    const testsupport::ChebyshevCoverage coverage = tenDays(1.0);
    testsupport::ChebyshevCoverage year = coverage;
    // Only the record count differs from the ten-day coverage, so the start stays the same, and
    // pck20 relies on that when it takes its first request time from tenDays.
    year.count = 365;
    testsupport::DafWriter writer("DAF/PCK", 2, 5);
    writer.addArray({ year.start(), year.stop() }, { 3000, 17, 20 }, "BENCH",
        testsupport::type20Words(EarthAngles(), year, 10, kRadiansPerDegree, kSecondsPerDay));
    return writer.bytes();
}

void spkgeo(benchmark::State& state, const std::function<std::string(std::string&)>& make, bench::TimeOrder order,
    int target, int center, double start, double stop)
{
    std::string error;
    const std::string bytes = make(error);
    if (bytes.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Lives to the end of the function, so the kernels stay loaded through the loop and the
    // failure report.
    WrittenKernels kernels(state, { { "segment.bsp", bytes } });
    if (!kernels.loaded()) {
        return;
    }
    bench::TimeSequence times(order, start, stop);
    double values[6];
    double lightTime = 0.0;
    for (auto _ : state) {
        spkgeo_c(target, times.next(), "J2000", center, values, &lightTime);
        benchmark::DoNotOptimize(values);
    }
    // Asked once after the loop to keep the check out of the timing. Under the RETURN action an
    // error stays set until it is reset, so one raised at any iteration is still visible here.
    bench::reportFailure(state, "spkgeo_c");
    state.SetItemsProcessed(state.iterations());
}

void written(benchmark::State& state, std::string (*make)(), bench::TimeOrder order)
{
    spkgeo(
        state, [make](std::string&) { return make(); }, order, kTarget, kCenter, kStart, kStop);
}

void type18(benchmark::State& state, int subtype, bench::TimeOrder order)
{
    spkgeo(
        state, [subtype](std::string&) { return type18File(subtype); }, order, kTarget, kCenter, kStart, kStop);
}

void type21(benchmark::State& state, int terms, bench::TimeOrder order)
{
    // Cassini relative to the Saturn barycentre, as the type 1 benchmark asks.
    spkgeo(
        state, [terms](std::string& error) { return type21File(terms, error); }, order, -82, 6, 413899200.0,
        415195200.0);
}

// Request times as bench::TimeSequence gives them, each moved by `place`
// (onto a pointing instance, out of a gap between intervals).
class PlacedTimes {
public:
    // Computes the times in advance, so the call through place is not part of what is timed.
    PlacedTimes(bench::TimeOrder order, double start, double stop, const std::function<double(double)>& place)
    {
        bench::TimeSequence sequence(order, start, stop);
        // One time for each 37 s of the span when in order: 863940 / 37 gives 23349, plus 1. The +
        // 1 keeps the list from being empty, which next() needs for its modulo, provided stop is
        // not before start.
        const std::size_t count = order == bench::TimeOrder::Random ? 8192 : std::size_t((stop - start) / 37.0) + 1;
        for (std::size_t k = 0; k < count; ++k) {
            m_times.push_back(place(sequence.next()));
        }
    }
    double next()
    {
        // Steps before reading, so the first call returns the second time and the first one comes
        // up at the wrap.
        m_next = (m_next + 1) % m_times.size();
        return m_times[m_next];
    }

private:
    std::vector<double> m_times;
    std::size_t m_next = 0;
};

double asIs(double et)
{
    return et;
}

// pxform_c or sxform_c of a frame the written kernel (and the clock and frame kernel) brings.
void frame(benchmark::State& state, const std::string& bytes, const char* name, const char* frameName, bool withRates,
    bench::TimeOrder order, double start, double stop, const std::function<double(double)>& place = asIs)
{
    // The text kernel is loaded for the Earth's frame as well, though only the bus's frame depends
    // on it.
    WrittenKernels kernels(state, { { "clock.tsc", kClockAndFrame }, { name, bytes } });
    if (!kernels.loaded()) {
        return;
    }
    PlacedTimes times(order, start, stop, place);
    double rotation[3][3];
    double transform[6][6];
    for (auto _ : state) {
        if (withRates) {
            sxform_c(frameName, "J2000", times.next(), transform);
            benchmark::DoNotOptimize(transform);
        } else {
            pxform_c(frameName, "J2000", times.next(), rotation);
            benchmark::DoNotOptimize(rotation);
        }
    }
    bench::reportFailure(state, withRates ? "sxform_c" : "pxform_c");
    state.SetItemsProcessed(state.iterations());
}

// Discrete pointing is given at its instances only.
void ck1(benchmark::State& state, bool withRates, bench::TimeOrder order)
{
    frame(state, ck1File(), "bus.bc", "BENCH_BUS", withRates, order, kStart, kStop,
        [](double et) { return kStart + kStep * std::round((et - kStart) / kStep); });
}

// Between one interval's last packet and the next one's first there is no pointing.
void ck5(benchmark::State& state, int subtype, bool withRates, bench::TimeOrder order)
{
    frame(state, ck5File(subtype), "bus.bc", "BENCH_BUS", withRates, order, kStart, kStop, [](double et) {
        const double intoInterval = std::fmod(et - kStart, kIntervalSeconds);
        // Pulls a time in the gap back to the interval's last packet and leaves others alone. At
        // 86370 s the excess over 86340 is 30, so the request becomes 86340; at 86400 the next
        // interval has begun and nothing is taken off.
        return et - std::max(0.0, intoInterval - (kIntervalSeconds - kStep));
    });
}

void ck6(benchmark::State& state, bool withRates, bench::TimeOrder order)
{
    frame(state, ck6File(), "bus.bc", "BENCH_BUS", withRates, order, kStart, kStop);
}

void pck20(benchmark::State& state, bool withRates, bench::TimeOrder order)
{
    const testsupport::ChebyshevCoverage day = tenDays(1.0);
    // 364 days of the 365 covered, so requests stay clear of the coverage's end.
    frame(
        state, pck20File(), "earth.bpc", "ITRF93", withRates, order, day.start(), day.start() + 364.0 * kSecondsPerDay);
}

constexpr auto kInOrder = bench::TimeOrder::InOrder;
constexpr auto kRandom = bench::TimeOrder::Random;

} // namespace

// The arguments after the name are passed on behind state. The library may call a function several
// times while it settles the iteration count, and the file is built, written and loaded anew on
// each call.
BENCHMARK_CAPTURE(type18, subtype0_in_order, 0, kInOrder);
BENCHMARK_CAPTURE(type18, subtype0_random, 0, kRandom);
BENCHMARK_CAPTURE(type18, subtype1_in_order, 1, kInOrder);
BENCHMARK_CAPTURE(type18, subtype1_random, 1, kRandom);
BENCHMARK_CAPTURE(written, type19_in_order, type19File, kInOrder);
BENCHMARK_CAPTURE(written, type19_random, type19File, kRandom);
BENCHMARK_CAPTURE(written, type20_in_order, type20File, kInOrder);
BENCHMARK_CAPTURE(written, type20_random, type20File, kRandom);
BENCHMARK_CAPTURE(type21, terms15_in_order, 15, kInOrder);
BENCHMARK_CAPTURE(type21, terms15_random, 15, kRandom);
BENCHMARK_CAPTURE(type21, terms25_in_order, 25, kInOrder);
BENCHMARK_CAPTURE(type21, terms25_random, 25, kRandom);
BENCHMARK_CAPTURE(ck1, pxform_in_order, false, kInOrder);
BENCHMARK_CAPTURE(ck1, pxform_random, false, kRandom);
BENCHMARK_CAPTURE(ck1, sxform_random, true, kRandom);
BENCHMARK_CAPTURE(ck5, subtype0_pxform_in_order, 0, false, kInOrder);
BENCHMARK_CAPTURE(ck5, subtype0_pxform_random, 0, false, kRandom);
BENCHMARK_CAPTURE(ck5, subtype1_pxform_random, 1, false, kRandom);
BENCHMARK_CAPTURE(ck5, subtype2_pxform_random, 2, false, kRandom);
BENCHMARK_CAPTURE(ck5, subtype3_pxform_random, 3, false, kRandom);
BENCHMARK_CAPTURE(ck5, subtype0_sxform_random, 0, true, kRandom);
BENCHMARK_CAPTURE(ck5, subtype3_sxform_random, 3, true, kRandom);
BENCHMARK_CAPTURE(ck6, pxform_in_order, false, kInOrder);
BENCHMARK_CAPTURE(ck6, pxform_random, false, kRandom);
BENCHMARK_CAPTURE(ck6, sxform_random, true, kRandom);
BENCHMARK_CAPTURE(pck20, pxform_in_order, false, kInOrder);
BENCHMARK_CAPTURE(pck20, pxform_random, false, kRandom);
BENCHMARK_CAPTURE(pck20, sxform_random, true, kRandom);

BENCHMARK_MAIN();
