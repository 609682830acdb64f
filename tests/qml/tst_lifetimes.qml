import QtQuick 2.12
import QtTest 1.12

// Handles keep what they hold alive until the QML engine collects them,
// also after the scene and the catalog have dropped it.
TestCase {
    name: "Lifetimes"

    function lookUpAndDrop(name, count) {
        for (var i = 0; i < count; ++i) {
            universeCatalog.lookupBody(name)
        }
    }

    function collect() {
        gc()
        // The collector hands the handles over for deferred deletion.
        wait(0)
    }

    function test_collectedHandlesGiveTheirReferencesBack() {
        collect()
        var before = testData.useCount("Earth")
        verify(before > 0)
        lookUpAndDrop("Earth", 5)
        compare(testData.useCount("Earth"), before + 5)
        collect()
        compare(testData.useCount("Earth"), before)
    }

    function test_handleOutlivesItsCatalog() {
        var addOn = testData.dataPath("addon.json")
        orrelApp.loadAddOn(addOn)
        var probe = universeCatalog.lookupBody("Rad Probe")
        verify(probe !== null)
        var scheme = universeView.getColorSchemeObject(probe, "RadiationScheme")
        var first = scheme.colorAtIndex(0)
        orrelApp.unloadAddOn(addOn)
        compare(universeCatalog.lookupBody("Rad Probe"), null)
        compare(testData.useCount("Rad Probe"), -1)
        collect()
        compare(probe.name, "Rad Probe")
        // Alive, but out of the scene: the handle measures nothing more.
        verify(probe.removed)
        compare(probe.distanceTo(universeCatalog.getEarth(), 0), 0)
        compare(scheme.numColors, 12)
        compare(scheme.colorAtIndex(0), first)
    }
}
