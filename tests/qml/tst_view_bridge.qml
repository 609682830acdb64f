import QtQuick 2.12
import QtTest 1.12
import Orrelis 1.0

// The view bridge: display settings, the simulation time and the view's answers.
TestCase {
    name: "ViewBridge"

    SignalSpy { id: spy; target: universeView }
    Body { id: emptyBody }

    function cleanup() {
        spy.clear()
    }

    function test_switchesNotifyAlsoWhenUnchanged_data() {
        return [
            { tag: "labelsVisible", signal: "labelsVisibilityChanged" },
            { tag: "latLongLabelsVisible", signal: "latLongLabelsVisibilityChanged" },
            { tag: "surfaceFeatureLabelsVisible", signal: "surfaceLabelsVisibilityChanged" },
            { tag: "centerIndicatorVisible", signal: "centerIndicatorVisibilityChanged" },
            { tag: "infoTextVisible", signal: "infoTextVisibilityChanged" },
            { tag: "statusMessagesVisible", signal: "statusMessagesVisibilityChanged" },
            { tag: "spiceMessagesVisible", signal: "spiceMessagesVisibilityChanged" },
            { tag: "constellationFiguresVisible", signal: "constellationFiguresVisibilityChanged" },
            { tag: "constellationNamesVisible", signal: "constellationNamesVisibilityChanged" },
            { tag: "starNamesVisible", signal: "starNamesVisibilityChanged" },
            { tag: "equatorialGridVisible", signal: "equatorialGridVisibilityChanged" },
            { tag: "observationLabelsVisible", signal: "observationLabelsVisibilityChanged" },
            { tag: "eclipticVisible", signal: "eclipticVisibilityChanged" },
            { tag: "planetOrbitsVisible", signal: "planetOrbitsVisibilityChanged" },
            { tag: "shadows", signal: "shadowsVisibilityChanged" },
            { tag: "eclipseShadows", signal: "eclipseShadowsVisibilityChanged" },
            { tag: "reflections", signal: "reflectionsVisibilityChanged" },
            { tag: "cloudsVisible", signal: "cloudsVisibilityChanged" },
            { tag: "atmospheresVisible", signal: "atmospheresVisibilityChanged" },
            { tag: "sunGlare", signal: "sunGlareVisibilityChanged" },
            { tag: "milkyWayVisible", signal: "milkyWayVisibilityChanged" },
        ]
    }

    function test_switchesNotifyAlsoWhenUnchanged(data) {
        spy.signalName = data.signal
        var before = universeView[data.tag]
        universeView[data.tag] = before
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], before)
        universeView[data.tag] = !before
        compare(universeView[data.tag], !before)
        compare(spy.count, 2)
        universeView[data.tag] = before
        compare(universeView[data.tag], before)
    }

    function test_numbersAndModes() {
        spy.signalName = "timeScaleChanged"
        var scale = universeView.timeScale
        universeView.timeScale = scale
        compare(spy.count, 1)
        universeView.timeScale = 100
        compare(universeView.timeScale, 100)
        compare(spy.count, 2)
        universeView.timeScale = scale

        spy.clear()
        spy.signalName = "starStyleChanged"
        var style = universeView.starStyle
        universeView.starStyle = SimulationSettings.GaussianWithSpikes
        compare(universeView.starStyle, SimulationSettings.GaussianWithSpikes)
        compare(universeView.starStyle, 2)
        compare(spy.count, 1)
        universeView.starStyle = style

        universeView.stereoMode = SimulationSettings.AnaglyphCyanRed
        compare(universeView.stereoMode, 3)
        universeView.stereoMode = SimulationSettings.Mono

        spy.clear()
        spy.signalName = "ambientLightChanged"
        var ambient = universeView.ambientLight
        universeView.ambientLight = 0.25
        compare(universeView.ambientLight, 0.25)
        compare(spy.count, 1)
        universeView.ambientLight = ambient

        spy.clear()
        spy.signalName = "pauseStateChanged"
        universeView.paused = true
        universeView.paused = true
        verify(universeView.paused)
        compare(spy.count, 2)
        universeView.paused = false
    }

    function test_leapSecondReadsAsFiftyNineTruncated() {
        // 2016-12-31 23:59:60.7498 UTC: TAI − UTC is 37 s from the next day
        // and TT − TAI 32.184 s, so TT is 2017-01-01 00:01:08.9338, 6209.5
        // days after J2000; TDB differs from it by 0.07 ms on that day.
        universeView.simulationTime = 6209.5 * 86400 + 68.9338
        var date = universeView.simulationDateTime
        compare(date.getUTCFullYear(), 2016)
        compare(date.getUTCMonth(), 11)
        compare(date.getUTCDate(), 31)
        compare(date.getUTCHours(), 23)
        compare(date.getUTCMinutes(), 59)
        compare(date.getUTCSeconds(), 59)
        compare(date.getUTCMilliseconds(), 749)
    }

    // A date made in the panels is in local time; the bridge takes its UTC
    // fields, so the run under TZ=Europe/Berlin (summer time begins at 01:00
    // UTC that day) reads back the same UTC time as the run under UTC.
    function test_writtenDateReadsBackInUtc() {
        spy.signalName = "simulationDateTimeChanged"
        universeView.simulationDateTime = new Date(Date.UTC(2021, 2, 28, 2, 30))
        compare(spy.count, 1)
        var date = universeView.simulationDateTime
        compare(date.getTime(), Date.UTC(2021, 2, 28, 2, 30))
        compare(date.getUTCHours(), 2)
        compare(date.getUTCMinutes(), 30)

        var time = universeView.simulationTime
        universeView.simulationDateTime = new Date(NaN)
        compare(universeView.simulationTime, time)
    }

    function test_colorSchemesByTypeName() {
        var addOn = testData.dataPath("addon.json")
        orrelApp.loadAddOn(addOn)
        var probe = universeCatalog.lookupBody("Rad Probe")
        verify(universeView.hasColorScheme(probe, "RadiationScheme"))
        verify(!universeView.hasColorScheme(probe, "ResolutionScheme"))
        verify(!universeView.hasColorScheme(probe, "Radiation"))
        verify(!universeView.hasColorScheme(null, "RadiationScheme"))
        compare(universeView.getColorSchemeObject(probe, "Radiation"), null)
        compare(universeView.getColorSchemeObject(probe, "ResolutionScheme"), null)
        var scheme = universeView.getColorSchemeObject(probe, "RadiationScheme")
        compare(scheme.numColors, 12)
        compare(scheme.colorAtIndex(-1), Qt.vector3d(1, 1, 1))
        compare(scheme.startValueAtIndex(scheme.numColors), 0)
        verify(universeView.hasRadiationModel(probe))
        verify(universeView.isSpacecraft(probe))
        verify(!universeView.hasRadiationModel(universeCatalog.getEarth()))
        orrelApp.unloadAddOn(addOn)
    }

    function test_selection() {
        universeView.setSelectedBody(null)
        var none = universeView.getSelectedBody()
        verify(none !== null)
        compare(none.name, "")
        universeView.setSelectedBody(universeCatalog.lookupBody("mars"))
        compare(universeView.getSelectedBody().name, "Mars")
        universeView.setSelectedBody(emptyBody)
        compare(universeView.getSelectedBody().name, "")
        compare(universeView.castToVectorVisualizer(universeView.getSelectedVisualizer()), null)
        compare(universeView.getSelectedVisualizerName(), "")
    }

    function test_rotationQueriesNeedABody() {
        verify(!universeView.hasUniqueRotationModel(null))
        verify(!universeView.hasUniqueRotationModel(emptyBody))
        verify(!universeView.hasUniqueRotationModel(universeView))
        verify(!universeView.hasUniqueRotationModel(universeCatalog.getEarth()))
    }

    function test_fixedAnswers() {
        verify(universeView.isSpiceEnabled())
        verify(!universeView.recordingVideo)
        compare(universeView.recordedVideoLength, 0)
        var gallery = universeView.galleryVisible
        universeView.toggleGallery()
        compare(universeView.galleryVisible, !gallery)
        universeView.galleryVisible = gallery
        compare(universeView.galleryVisible, gallery)
    }
}
