#include "app/ephemeris/tle_trajectory.h"
#include "fuzz/fuzz_support.h"

#include <string>

// The input's first two lines are the element set. Sets whose checksums do
// not match are propagated too, when the models can follow them: their
// fields are read all the same, and the fuzzer reaches the propagators sooner
// without having to fix the checksums.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = (fuzzsupport::silenceDiagnostics(), true);
    static_cast<void>(silenced);

    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t firstEnd = text.find('\n');
    const std::string line1 = text.substr(0, firstEnd);
    std::string line2;
    if (firstEnd != std::string::npos) {
        line2 = text.substr(firstEnd + 1);
        line2 = line2.substr(0, line2.find('\n'));
    }

    tavril::CountedPtr<TleTrajectory> trajectory = TleTrajectory::create(
        QString::fromLatin1(line1.c_str(), int(line1.size())), QString::fromLatin1(line2.c_str(), int(line2.size())));
    TleElements elements;
    if (!trajectory && parseTwoLineElements(line1, line2, elements) > 0
        && unsupportedTleElementsReason(elements).empty()) {
        trajectory = tavril::makeCounted<TleTrajectory>(elements);
    }
    if (trajectory) {
        const double epoch = trajectory->epoch();
        const double window = trajectory->fallbackWindow();
        fuzzsupport::exerciseTrajectory(
            *trajectory, { epoch, epoch + 5400.0, epoch - 86400.0, epoch + 2.0 * window, epoch - 2.0 * window });
        volatile double period = trajectory->period();
        static_cast<void>(period);
    }
    return 0;
}
