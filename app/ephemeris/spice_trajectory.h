#pragma once

#include "tavril/scene/trajectory.h"

#include <QString>

#include <string>
#include <unordered_set>
#include <vector>

// A trajectory read from the loaded SPICE kernels at each time: the
// geometric state of a target relative to a centre in a SPICE frame. Times
// outside the valid range are clamped to it. A failing query is logged
// through SpiceError, the target's name is recorded (the catalog body's name
// where one was given, else the toolkit's name or, without one, the code),
// the toolkit is reset and the state is NaN: the body has no position then.
class SpiceTrajectory : public tavril::Trajectory {
public:
    SpiceTrajectory(int targetId, int centerId, const std::string& frameName);

    tavril::StateVector state(double t) const override;
    // No useful bound is known.
    double boundingSphereRadius() const override;
    bool isPeriodic() const override;
    double period() const override;

    void setPeriod(double seconds) { m_period = seconds; }
    int targetId() const { return m_targetId; }
    int centerId() const { return m_centerId; }
    const std::string& frameName() const { return m_frameName; }
    // The name of the catalog body this trajectory moves, which stands for
    // the target's code where a query fails: the name the user knows it by.
    // Empty for none.
    const QString& bodyName() const { return m_bodyName; }
    void setBodyName(const QString& name) { m_bodyName = name; }

    // Narrows the valid range where one of its ends lies outside the loaded
    // SPK segments of the target by no more than `rounding` seconds, to the
    // nearest end of their data: a date written to its precision (a Julian
    // date in a double carries some tens of microseconds, a text the
    // millisecond) may land that far beyond the instant it names. An end
    // further out is kept, so that queries past the data still fail and are
    // logged. A failed search of the kernels changes nothing.
    void fitValidRangeToData(double rounding);

private:
    int m_targetId;
    int m_centerId;
    std::string m_frameName;
    QString m_bodyName;
    double m_period = 0.0;
};

// The toolkit's name of the body code, or the code itself as text where the
// toolkit has none or its name table fails (unsound pool pairs; reset).
QString spiceBodyName(int code);

// The SPICE ids that appear as target or centre of a segment of a loaded SPK
// file: the bodies whose positions the loaded kernels give, chained through
// centres, at some time. A toolkit failure is reset and ends the search with
// the ids found so far. The files' segments are searched again only when the
// loaded SPK files change; toolkit calls belong to one thread.
std::unordered_set<int> loadedSpkBodies();

// The centres about which the loaded SPK segments give the target, ascending;
// empty where none gives it. As loadedSpkBodies for failures and threads.
std::vector<int> loadedSpkCenters(int target);

// Whether chains of the loaded SPK segments can join the target and the
// centre: each walked up through the centres of its segments, whatever their
// times, until the two meet (the toolkit joins them so at each time). False
// where they never meet: the kernels give the target about the centre at no
// time. As loadedSpkBodies for failures and threads.
bool loadedSpkChainsJoin(int target, int center);
