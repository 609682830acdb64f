#include "app/catalog/catalog_values.h"
#include "app/view/state_url.h"
#include "fuzz/fuzz_support.h"

#include <QString>
#include <QUrl>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

bool within(double value, double limit)
{
    return std::isfinite(value) && std::abs(value) <= limit;
}

} // namespace

// Reads the bytes as the text of a state URL, as the command line, a file-open
// event or the clipboard hands one over; an accepted record holds only finite
// values within the reader's caps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = (fuzzsupport::silenceDiagnostics(), true);
    (void)silenced;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QUrl url(text, QUrl::TolerantMode);
    StateUrlRecord record;
    QString error;
    if (!parseStateUrl(url, &record, &error)) {
        if (error.isEmpty()) {
            __builtin_trap();
        }
        return 0;
    }
    bool sound = !record.center.isEmpty() && record.frameMode >= -1 && record.frameMode <= 4
        && record.simulationTime >= minimumSimulationTime() && record.simulationTime <= maximumSimulationTime()
        && std::abs(record.orientation.norm() - 1.0) < 1e-9;
    for (int i = 0; i < 3; ++i) {
        sound = sound && within(record.position[i], kMaxStateUrlNumber);
    }
    sound = sound && (!record.fovDegrees || within(*record.fovDegrees, kMaxStateUrlNumber))
        && (!record.timeScale || within(*record.timeScale, kMaxStateUrlNumber));
    if (!sound) {
        __builtin_trap();
    }
    // The record goes back out as the view would write it.
    (void)writeStateUrl(record).toEncoded(QUrl::FullyEncoded);
    return 0;
}
