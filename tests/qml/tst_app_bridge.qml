import QtQuick 2.12
import QtTest 1.12

// The application bridge: number formats, the window's switches and the stored settings.
TestCase {
    name: "AppBridge"

    SignalSpy { id: spy; target: orrelApp }

    function cleanup() {
        orrelApp.measurementSystem = "metric"
        spy.clear()
    }

    function test_formats_data() {
        return [
            { tag: "distance", format: "formatDistance", value: 1234.5, precision: 1,
              metric: "1,234.5 km", imperial: "767.1 miles" },
            { tag: "distance asked with three decimals", format: "formatDistance", value: 500, precision: 3,
              metric: "500.00 km", imperial: "310.69 miles" },
            { tag: "time rate", format: "formatTimeRate", value: 1e7, metric: "10,000,000", imperial: "10,000,000" },
            { tag: "speed", format: "formatSpeed", value: 1, precision: 2,
              metric: "1.00 km/s", imperial: "2,236.94 mph" },
            { tag: "number without group separator", format: "formatNumber", value: 1234.5, precision: 1,
              metric: "1234.5", imperial: "1234.5" },
            { tag: "scientific small", format: "formatScientificNumber", value: 0.000123456, precision: 3,
              metric: "0.000123", imperial: "0.000123" },
            { tag: "scientific large", format: "formatScientificNumber", value: 1234567, precision: 3,
              metric: "1.23e+06", imperial: "1.23e+06" },
            { tag: "rounded half up", format: "formatRoundedNumber", value: 2.5,
              metric: "3", imperial: "3" },
            { tag: "rounded half down", format: "formatRoundedNumber", value: -2.5,
              metric: "-3", imperial: "-3" },
            { tag: "rounded to zero without sign", format: "formatRoundedNumber", value: -0.4,
              metric: "0", imperial: "0" },
            { tag: "rounded beyond 32 bits", format: "formatRoundedNumber", value: 5e9,
              metric: "5000000000", imperial: "5000000000" },
            { tag: "significant digits", format: "formatNumberSignificantDigits", value: 0.5, precision: 3,
              metric: "0.50", imperial: "0.50" },
        ]
    }

    function test_formats(data) {
        var format = function() { return orrelApp[data.format](data.value, data.precision) }
        compare(format(), data.metric)
        orrelApp.measurementSystem = "imperial"
        compare(format(), data.imperial)
    }

    // A value that is no number gives every read-out the same dash, with no
    // unit, in either system: never "nan" or "inf".
    function test_formatsOfValuesThatAreNoNumber() {
        var formats = ["formatDistance", "formatSpeed", "formatNumber", "formatNumberSignificantDigits",
            "formatRoundedNumber", "formatScientificNumber", "formatTimeRate"]
        var values = [NaN, Infinity, -Infinity]
        var systems = ["metric", "imperial"]
        for (var s = 0; s < systems.length; ++s) {
            orrelApp.measurementSystem = systems[s]
            for (var f = 0; f < formats.length; ++f) {
                for (var v = 0; v < values.length; ++v)
                    compare(orrelApp[formats[f]](values[v], 3), "-", formats[f] + "(" + values[v] + "), " + systems[s])
            }
        }
        // Finite in km/s, past the double range in mph.
        orrelApp.measurementSystem = "imperial"
        compare(orrelApp.formatSpeed(1e305, 0), "-")
    }

    function test_measurementSystemNamesAreExact() {
        spy.signalName = "measurementSystemChanged"
        orrelApp.measurementSystem = "Imperial"
        compare(orrelApp.measurementSystem, "metric")
        compare(spy.count, 0)
        orrelApp.measurementSystem = "imperial"
        compare(orrelApp.measurementSystem, "imperial")
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], "imperial")
    }

    function test_windowSwitchesEmitOnChangeOnly() {
        spy.signalName = "hideToolBarChanged"
        var hide = orrelApp.hideToolBar
        orrelApp.hideToolBar = hide
        compare(spy.count, 0)
        orrelApp.hideToolBar = !hide
        compare(spy.count, 1)
        orrelApp.hideToolBar = hide

        spy.clear()
        spy.signalName = "videoSizeChanged"
        var size = orrelApp.videoSize
        orrelApp.videoSize = size
        compare(spy.count, 0)
    }

    function test_spiceSwitchEmitsAlsoWhenUnchanged() {
        spy.signalName = "bodiesSpiceDrivenChanged"
        orrelApp.bodiesSpiceDriven = orrelApp.bodiesSpiceDriven
        compare(spy.count, 1)
        verify(orrelApp.bodiesSpiceDriven)
    }

    function test_storedSettings() {
        compare(orrelApp.getSetting("previouslyRun"), undefined)
        verify(orrelApp.getSetting("ui/hideToolBar") === false)
        verify(orrelApp.getSetting("spiceBodies") === true)
    }
}
