import QtQuick 2.12
import QtTest 1.12
import Orrelis 1.0

// Body handles and the catalog's name look-ups, as the panels use them.
TestCase {
    name: "BodyHandles"

    Body { id: emptyBody }
    VectorVisualizer { id: emptyArrow }
    ColorScheme { id: emptyScheme }

    function test_programPanelsSeeTheSameBridges() {
        compare(testData.panelsProperty("universeView"), universeView)
        compare(testData.panelsProperty("universeCatalog"), universeCatalog)
        compare(testData.panelsProperty("orrelApp"), orrelApp)
        compare(testData.panelsProperty("helpCatalog"), helpCatalog)
    }

    function test_lookupIgnoresCaseAndEarthIsExact() {
        var earth = universeCatalog.lookupBody("earth")
        verify(earth !== null)
        compare(earth.name, "Earth")
        compare(universeCatalog.lookupBody("nowhere"), null)
        compare(universeCatalog.getEarth().name, "Earth")
        compare(universeCatalog.getSun().name, "Sun")
        compare(universeCatalog.getMatchingNames("EARTH"), ["Earth"])
    }

    function test_completion_data() {
        return [
            { tag: "six of eight, catalog order", partial: "Ma", max: 6,
              expected: "Mab, Maia, Makemake, Mars, Mathilde, Mayall" },
            { tag: "all, lower case after upper", partial: "ma", max: 100,
              expected: "Mab, Maia, Makemake, Mars, Mathilde, Mayall, magellan, mallard" },
            { tag: "none asked", partial: "Ma", max: 0, expected: "" },
            { tag: "negative count", partial: "Ma", max: -3, expected: "" },
            { tag: "no match", partial: "Zz", max: 6, expected: "" },
        ]
    }

    function test_completion(data) {
        compare(universeCatalog.getCompletionString(data.partial, data.max), data.expected)
    }

    function test_frameAndArrowFlagsFollowTheTags_data() {
        return [
            { tag: "ICRF: Y", flag: "icrfFrame",
              make: function(body) { return universeView.createInertialFrameVisualizer(body, "ICRF", "Y") } },
            { tag: "Intermediate: Z", flag: "intermediateFrame",
              make: function(body) { return universeView.createIntermediateFrameVisualizer(body, "Z") } },
            { tag: "Body Fixed: X", flag: "bodyFixedFrame",
              make: function(body) { return universeView.createBodyFixedFrameVisualizer(body, "X") } },
            { tag: "Velocity direction", flag: "velocityArrow",
              make: function(body) { return universeView.createVelocityArrowVisualizer(body) } },
        ]
    }

    function test_frameAndArrowFlagsFollowTheTags(data) {
        var earth = universeCatalog.getEarth()
        var arrow = data.make(earth)
        verify(arrow !== null)
        // The view's creators hand out plain visualizer handles.
        compare(universeView.castToVectorVisualizer(arrow), null)
        verify(!earth[data.flag])
        earth.setVisualizer(data.tag, arrow)
        verify(earth[data.flag])
        verify(earth.hasVisualizer(data.tag))
        earth.setVisualizer(data.tag, null)
        verify(!earth[data.flag])
        earth.setVisualizer(data.tag, arrow)
        earth.removeVisualizer(data.tag)
        verify(!earth.hasVisualizer(data.tag))
    }

    function test_ellipsoidOnlyForGlobes() {
        verify(universeCatalog.getEarth().isEllipsoid)
        verify(!universeCatalog.lookupBody("Probe").isEllipsoid)
        verify(!universeCatalog.lookupBody("Mars").isEllipsoid)
    }

    function test_longLatGridOnGlobeOnly() {
        var earth = universeCatalog.getEarth()
        verify(!earth.longLatGrid)
        earth.longLatGrid = true
        verify(earth.longLatGrid)
        verify(testData.hasVisibleLayer(earth, "long lat grid"))
        earth.longLatGrid = false
        verify(!earth.longLatGrid)
        verify(!testData.hasVisibleLayer(earth, "long lat grid"))

        var probe = universeCatalog.lookupBody("Probe")
        probe.longLatGrid = true
        verify(!probe.longLatGrid)
    }

    function test_description() {
        compare(universeCatalog.getDescription(null), "")
        compare(universeCatalog.getDescription(emptyBody), "")
        verify(universeCatalog.getDescription(universeCatalog.getEarth()) !== "")
    }

    // Handles made in QML hold nothing; with them, and with null or
    // undefined arguments, every call answers without a warning.
    function test_emptyHandlesAnswerEveryCall() {
        var earth = universeCatalog.getEarth()
        compare(emptyBody.name, "")
        verify(!emptyBody.isEllipsoid)
        verify(!emptyBody.icrfFrame)
        verify(!emptyBody.intermediateFrame)
        verify(!emptyBody.bodyFixedFrame)
        verify(!emptyBody.velocityArrow)
        emptyBody.longLatGrid = true
        verify(!emptyBody.longLatGrid)
        verify(!emptyBody.hasVisualizer("label"))
        emptyBody.removeVisualizer("label")
        emptyBody.setVisualizer("label", null)
        emptyBody.setVisualizer("label", emptyArrow)
        compare(emptyBody.distanceTo(earth, 0), 0)
        compare(emptyBody.altitudeAbove(earth, 0), 0)
        compare(emptyBody.relativeSpeed(earth, 0), 0)
        compare(earth.distanceTo(emptyBody, 0), 0)
        compare(earth.distanceTo(null, 0), 0)
        compare(earth.altitudeAbove(undefined, 0), 0)
        compare(earth.relativeSpeed(null, 0), 0)

        verify(!emptyArrow.isAntiVector)
        compare(emptyArrow.direction(earth, 0).length, 0)
        compare(emptyArrow.direction(null, 0).length, 0)

        compare(emptyScheme.numColors, 0)
        compare(emptyScheme.colorAtIndex(0), Qt.vector3d(1, 1, 1))
        compare(emptyScheme.startValueAtIndex(0), 0)

        universeView.pointAtObject(null)
        universeView.pointAtObject(undefined)
        universeView.pointAtObject(emptyBody)
        universeView.setCentralBody(null)
        universeView.setCentralBodyFixed(emptyBody)
        universeView.trackBody(undefined)
        universeView.plotTrajectory(null)
        universeView.clearTrajectoryPlots(emptyBody)
        verify(!universeView.hasTrajectoryPlots(null))
        verify(!universeView.hasTrajectoryPlots(emptyBody))
        compare(universeView.castToVectorVisualizer(null), null)
        compare(universeView.castToVectorVisualizer(emptyArrow), emptyArrow)
    }

    function test_distanceAndSpeedBetweenCatalogBodies() {
        var earth = universeCatalog.getEarth()
        var sun = universeCatalog.getSun()
        fuzzyCompare(earth.distanceTo(sun, 0), 149597870.7, 1e-3)
        compare(earth.relativeSpeed(sun, 0), 0)
        // The probe stands 42164 km above the Earth's centre on its z axis.
        fuzzyCompare(universeCatalog.lookupBody("Probe").altitudeAbove(earth, 0), 42164 - 6356.8, 1e-6)
    }
}
