import QtQuick 2.3
import QtTest 1.1
import Orrelis 1.0
import "qrc:/"

// The settings panel over the program's bridges: every control reads its
// property, writes it, and follows it, except the four read only once.
Item {
    id: page
    width: 340
    height: 640

    SettingsPanel {
        id: panel
        x: 20
        y: 20
        textColor: "white"
    }

    Component {
        id: panelComponent
        SettingsPanel { x: 20; y: 20 }
    }

    TestCase {
        id: testCase
        name: "SettingsPanel"
        when: windowShown

        // Controls that follow their property: the control's name, its tab,
        // the bridge and the property; toggles hold the value in `enabled`.
        readonly property var followedToggles: [
            [0, "milkyWayVisible"], [0, "cloudsVisible"], [0, "atmospheresVisible"], [0, "eclipseShadows"],
            [0, "shadows"], [0, "reflections"], [0, "sunGlare"],
            [1, "planetOrbitsVisible"], [1, "equatorialGridVisible"], [1, "eclipticVisible"],
            [1, "centerIndicatorVisible"], [1, "infoTextVisible"], [1, "labelsVisible"],
            [1, "latLongLabelsVisible"], [1, "surfaceFeatureLabelsVisible"], [1, "observationLabelsVisible"],
            [1, "constellationFiguresVisible"], [1, "constellationNamesVisible"], [1, "starNamesVisible"],
            [1, "statusMessagesVisible"], [1, "spiceMessagesVisible"]
        ]

        function control(name, owner) {
            return findChild(owner || panel, name);
        }

        function showTab(index, owner) {
            control("settingsTabs", owner).current = index;
        }

        function initTestCase() {
            panel.show();
            wait(300);
        }

        function cleanup() {
            universeView.starStyle = SimulationSettings.Points;
            universeView.stereoMode = SimulationSettings.Mono;
            orrelApp.measurementSystem = "metric";
        }

        function test_togglesWriteAndFollowTheirProperty_data() {
            var rows = [];
            for (var i = 0; i < followedToggles.length; ++i) {
                rows.push({ tag: followedToggles[i][1], tab: followedToggles[i][0], bridge: universeView,
                            property: followedToggles[i][1] });
            }
            return rows;
        }

        // Switching it swaps the solar-system catalog under every other test;
        // the toggle shows the value of the settings the tests start with.
        function test_spiceDrivenBodiesShowsTheSetting() {
            showTab(2);
            verify(orrelApp.bodiesSpiceDriven);
            verify(control("bodiesSpiceDriven").enabled);
        }

        function test_togglesWriteAndFollowTheirProperty(data) {
            showTab(data.tab);
            var toggle = control(data.property);
            verify(toggle, "no toggle for " + data.property);
            var original = data.bridge[data.property];
            compare(toggle.enabled, original);
            data.bridge[data.property] = !original;
            compare(toggle.enabled, !original);
            mouseClick(toggle);
            compare(data.bridge[data.property], original);
            compare(toggle.enabled, original);
            // A panel made now reads the value.
            data.bridge[data.property] = !original;
            var fresh = createTemporaryObject(panelComponent, page);
            compare(control(data.property, fresh).enabled, !original);
            data.bridge[data.property] = original;
        }

        function test_choiceBoxes_data() {
            return [
                { tag: "star style", name: "starStyle", value: SimulationSettings.Gaussian, text: "Gaussian",
                  next: "Diffraction Spikes", nextValue: SimulationSettings.GaussianWithSpikes },
                { tag: "star style wraps", name: "starStyle", value: SimulationSettings.GaussianWithSpikes,
                  text: "Diffraction Spikes", next: "Points", nextValue: SimulationSettings.Points },
                { tag: "stereo mode", name: "stereoMode", value: SimulationSettings.SideBySide,
                  text: "Side-By-Side", next: "Anaglyph", nextValue: SimulationSettings.AnaglyphRedCyan },
                { tag: "stereo mode not offered", name: "stereoMode", value: SimulationSettings.AnaglyphCyanRed,
                  text: "Unknown", next: "Side-By-Side", nextValue: SimulationSettings.SideBySide }
            ];
        }

        function test_choiceBoxes(data) {
            showTab(0);
            var choice = control(data.name);
            universeView[data.name] = data.value;
            compare(choice.currentIndex, data.value);
            compare(choice.text, data.text);
            choice.up();
            compare(universeView[data.name], data.nextValue);
            compare(choice.text, data.next);
        }

        function test_slidersThatFollow_data() {
            return [
                { tag: "star brightness", name: "limitingMagnitude", value: 8.5, written: 11.0 },
                { tag: "extra light", name: "ambientLight", value: 0.25, written: 0.1 }
            ];
        }

        function test_slidersThatFollow(data) {
            showTab(0);
            var slider = control(data.name);
            var original = universeView[data.name];
            universeView[data.name] = data.value;
            fuzzyCompare(slider.value, data.value, 1e-9);
            slider.value = data.written;
            fuzzyCompare(universeView[data.name], data.written, 1e-9);
            universeView[data.name] = original;
        }

        // Each slider spans the range the program keeps the setting in, which
        // the bridge gives: the panel holds no figures of its own.
        function test_slidersSpanTheProgramsRanges_data() {
            return [
                { tag: "star brightness", name: "limitingMagnitude", minimum: 4, maximum: 13 },
                { tag: "extra light", name: "ambientLight", minimum: 0, maximum: 0.5 },
                { tag: "vector scaling", name: "vectorScaleFactor", minimum: 0, maximum: 1 },
                { tag: "goto time", name: "gotoObjectTime", minimum: 1, maximum: 20 }
            ];
        }

        function test_slidersSpanTheProgramsRanges(data) {
            var range = universeView.sliderRanges ? universeView.sliderRanges[data.name] : undefined;
            verify(range !== undefined, "the bridge gives no range of " + data.name);
            compare(range.minimum, data.minimum);
            compare(range.maximum, data.maximum);
            var slider = control(data.name);
            compare(slider.minValue, range.minimum);
            compare(slider.maxValue, range.maximum);
        }

        // Read when the panel is completed, written on change, not followed.
        function test_readOnceControls_data() {
            return [
                { tag: "goto time", name: "gotoObjectTime", tab: 2, bridge: universeView, first: 7, later: 12,
                  written: 15, text: "gotoTimeText", shown: "7 sec" },
                { tag: "vector scaling", name: "vectorScaleFactor", tab: 1, bridge: universeView, first: 0.25,
                  later: 0.75, written: 0.5, text: "vectorScaleText", shown: "0.25" }
            ];
        }

        function test_readOnceControls(data) {
            var original = data.bridge[data.name];
            data.bridge[data.name] = data.first;
            var fresh = createTemporaryObject(panelComponent, page);
            showTab(data.tab, fresh);
            var slider = control(data.name, fresh);
            fuzzyCompare(slider.value, data.first, 1e-6);
            compare(control(data.text, fresh).text, data.shown);
            data.bridge[data.name] = data.later;
            fuzzyCompare(slider.value, data.first, 1e-6);
            slider.value = data.written;
            fuzzyCompare(data.bridge[data.name], data.written, 1e-6);
            data.bridge[data.name] = original;
        }

        function test_autoHideToolBarIsReadOnce() {
            var original = orrelApp.autoHideToolBar;
            orrelApp.autoHideToolBar = true;
            var fresh = createTemporaryObject(panelComponent, page);
            showTab(2, fresh);
            var toggle = control("autoHideToolBar", fresh);
            verify(toggle.enabled);
            orrelApp.autoHideToolBar = false;
            verify(toggle.enabled);
            mouseClick(toggle);
            verify(!toggle.enabled);
            verify(!orrelApp.autoHideToolBar);
            mouseClick(toggle);
            verify(orrelApp.autoHideToolBar);
            orrelApp.autoHideToolBar = original;
        }

        function test_antialiasingOnWritesFourSamples_data() {
            return [ { tag: "from 1", samples: 1 }, { tag: "from 2", samples: 2 }, { tag: "from 8", samples: 8 } ];
        }

        function test_antialiasingOnWritesFourSamples(data) {
            var original = universeView.antialiasingSamples;
            universeView.antialiasingSamples = 1;
            var fresh = createTemporaryObject(panelComponent, page);
            showTab(0, fresh);
            var toggle = control("antialiasing", fresh);
            verify(!toggle.enabled);
            // Changed elsewhere after the panel read it: the toggle stays off.
            universeView.antialiasingSamples = data.samples;
            verify(!toggle.enabled);
            mouseClick(toggle);
            compare(universeView.antialiasingSamples, 4);
            mouseClick(toggle);
            compare(universeView.antialiasingSamples, 1);
            universeView.antialiasingSamples = 8;
            var onAtStart = createTemporaryObject(panelComponent, page);
            verify(control("antialiasing", onAtStart).enabled);
            universeView.antialiasingSamples = original;
        }

        function test_checkBoxes_data() {
            return [
                { tag: "imperial", name: "units:imperial", property: "measurementSystem", value: "imperial",
                  other: "units:metric" },
                { tag: "metric", name: "units:metric", property: "measurementSystem", value: "metric",
                  other: "units:imperial" },
                { tag: "xga", name: "video:xga", property: "videoSize", value: "xga", other: "video:1080p" },
                { tag: "sxga", name: "video:sxga", property: "videoSize", value: "sxga", other: "video:xga" },
                { tag: "720p", name: "video:720p", property: "videoSize", value: "720p", other: "video:sxga" },
                { tag: "1080p", name: "video:1080p", property: "videoSize", value: "1080p", other: "video:720p" }
            ];
        }

        function test_checkBoxes(data) {
            showTab(2);
            var box = control(data.name);
            mouseClick(box);
            compare(orrelApp[data.property], data.value);
            verify(box.checked);
            verify(!control(data.other).checked);
        }

        function test_screenshots_data() {
            return [ { tag: "graphics", tab: 0 }, { tag: "guides", tab: 1 }, { tag: "interface", tab: 2 },
                     { tag: "add-ons", tab: 3 } ];
        }

        function test_screenshots(data) {
            showTab(data.tab);
            wait(50);
            var image = grabImage(page);
            image.save(screenshotDirectory + "/settings_panel_" + data.tag + ".png");
        }
    }
}
