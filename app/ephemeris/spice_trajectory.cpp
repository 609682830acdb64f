#include "app/ephemeris/spice_trajectory.h"

#include "app/ephemeris/spice_error.h"

#include "SpiceUsr.h"

#include <algorithm>
#include <limits>
#include <vector>

QString spiceBodyName(int code)
{
    char name[SpiceError::BodyNameLength];
    bodc2s_c(code, sizeof name, name);
    if (failed_c()) {
        reset_c();
        return QString::number(code);
    }
    return QString::fromUtf8(name);
}

SpiceTrajectory::SpiceTrajectory(int targetId, int centerId, const std::string& frameName)
    : m_targetId(targetId)
    , m_centerId(centerId)
    , m_frameName(frameName)
{
}

tavril::StateVector SpiceTrajectory::state(double t) const
{
    double et = t;
    if (et > endTime()) {
        et = endTime();
    }
    if (et < startTime()) {
        et = startTime();
    }
    double state[6];
    double lightTime = 0.0;
    spkgeo_c(m_targetId, et, m_frameName.c_str(), m_centerId, state, &lightTime);
    if (!failed_c()) {
        return tavril::StateVector(
            Eigen::Vector3d(state[0], state[1], state[2]), Eigen::Vector3d(state[3], state[4], state[5]));
    }
    SpiceError* error = SpiceError::instance();
    error->checkError();
    reset_c();
    if (!m_bodyName.isEmpty()) {
        error->addFailedBody(m_bodyName);
    } else {
        error->addFailedBody(spiceBodyName(m_targetId));
    }
    // No state is known: a zero one would put the body at its centre as if it were there.
    const double none = std::numeric_limits<double>::quiet_NaN();
    return tavril::StateVector(Eigen::Vector3d::Constant(none), Eigen::Vector3d::Constant(none));
}

double SpiceTrajectory::boundingSphereRadius() const
{
    return 1e12;
}

bool SpiceTrajectory::isPeriodic() const
{
    return m_period > 0.0;
}

double SpiceTrajectory::period() const
{
    return m_period;
}

namespace {

// The span and bodies of a segment of a loaded SPK file.
struct SpkSegmentSummary {
    int target;
    int center;
    double start;
    double end;
};

// The segments of the loaded SPK files, in load order; complete is false
// when a toolkit failure ended the search (what was found is kept). The
// files' segments are searched again only when the loaded SPK files change.
const std::vector<SpkSegmentSummary>& loadedSpkSegments(bool* complete)
{
    // An SPK segment's summary: start and stop times, then target, centre, frame, type and addresses.
    constexpr SpiceInt kSummaryDoubles = 2;
    constexpr SpiceInt kSummaryIntegers = 6;
    // The most words a DAF summary holds, whatever the file says of its shape.
    constexpr int kMaxSummaryWords = 125;
    // A catalog asks once for each of its SPICE bodies, and a mission's
    // kernels hold thousands of segments. A file keeps its handle while it
    // stays loaded and gets a new one when loaded again, so the same handles
    // mean the same segments.
    static std::vector<SpiceInt> searchedHandles;
    static std::vector<SpkSegmentSummary> segments;

    std::vector<SpiceInt> handles;
    SpiceInt count = 0;
    ktotal_c("SPK", &count);
    for (SpiceInt which = 0; which < count && !failed_c(); ++which) {
        char file[8] = "";
        char type[8] = "";
        char source[8] = "";
        SpiceInt handle = 0;
        SpiceBoolean found = SPICEFALSE;
        kdata_c(which, "SPK", sizeof file, sizeof type, sizeof source, file, type, source, &handle, &found);
        if (failed_c() || !found) {
            break;
        }
        handles.push_back(handle);
    }
    if (failed_c()) {
        reset_c();
    }
    *complete = true;
    if (handles == searchedHandles) {
        return segments;
    }
    searchedHandles.clear();
    segments.clear();
    for (const SpiceInt handle : handles) {
        SpiceBoolean found = SPICEFALSE;
        dafbfs_c(handle);
        daffna_c(&found);
        while (found && !failed_c()) {
            SpiceDouble summary[kMaxSummaryWords];
            SpiceDouble times[kSummaryDoubles];
            SpiceInt integers[kSummaryIntegers];
            dafgs_c(summary);
            dafus_c(summary, kSummaryDoubles, kSummaryIntegers, times, integers);
            if (failed_c()) {
                break;
            }
            segments.push_back({ int(integers[0]), int(integers[1]), times[0], times[1] });
            daffna_c(&found);
        }
    }
    if (failed_c()) {
        // What was found is kept, but not as the search of these files.
        reset_c();
        *complete = false;
        return segments;
    }
    searchedHandles = handles;
    return segments;
}

} // namespace

void SpiceTrajectory::fitValidRangeToData(double rounding)
{
    bool complete = false;
    const std::vector<SpkSegmentSummary>& segments = loadedSpkSegments(&complete);
    if (!complete) {
        return;
    }
    double start = startTime();
    double end = endTime();
    bool startCovered = false;
    bool endCovered = false;
    // The nearest ends of the target's data just inside the range's ends.
    double dataStart = std::numeric_limits<double>::infinity();
    double dataEnd = -std::numeric_limits<double>::infinity();
    for (const SpkSegmentSummary& segment : segments) {
        if (segment.target != m_targetId) {
            continue;
        }
        startCovered = startCovered || (segment.start <= start && start <= segment.end);
        endCovered = endCovered || (segment.start <= end && end <= segment.end);
        if (segment.start > start) {
            dataStart = std::min(dataStart, segment.start);
        }
        if (segment.end < end) {
            dataEnd = std::max(dataEnd, segment.end);
        }
    }
    if (!startCovered && dataStart - start <= rounding) {
        start = dataStart;
    }
    if (!endCovered && end - dataEnd <= rounding) {
        end = dataEnd;
    }
    if (start < end && (start != startTime() || end != endTime())) {
        setValidRange(start, end);
    }
}

std::vector<int> loadedSpkCenters(int target)
{
    bool complete = false;
    std::vector<int> centers;
    for (const SpkSegmentSummary& segment : loadedSpkSegments(&complete)) {
        if (segment.target == target) {
            centers.push_back(segment.center);
        }
    }
    std::sort(centers.begin(), centers.end());
    centers.erase(std::unique(centers.begin(), centers.end()), centers.end());
    return centers;
}

bool loadedSpkChainsJoin(int target, int center)
{
    bool complete = false;
    const std::vector<SpkSegmentSummary>& segments = loadedSpkSegments(&complete);
    // Segments left unsearched might join them.
    if (!complete) {
        return true;
    }
    // The bodies a chain from `start` can reach: it and the centres of their segments, in turn.
    const auto reachable = [&segments](int start) {
        std::unordered_set<int> reached { start };
        std::vector<int> pending { start };
        while (!pending.empty()) {
            const int body = pending.back();
            pending.pop_back();
            for (const SpkSegmentSummary& segment : segments) {
                if (segment.target == body && reached.insert(segment.center).second) {
                    pending.push_back(segment.center);
                }
            }
        }
        return reached;
    };
    const std::unordered_set<int> fromTarget = reachable(target);
    for (const int body : reachable(center)) {
        if (fromTarget.count(body) != 0) {
            return true;
        }
    }
    return false;
}

std::unordered_set<int> loadedSpkBodies()
{
    bool complete = false;
    std::unordered_set<int> bodies;
    for (const SpkSegmentSummary& segment : loadedSpkSegments(&complete)) {
        bodies.insert(segment.target);
        bodies.insert(segment.center);
    }
    return bodies;
}
