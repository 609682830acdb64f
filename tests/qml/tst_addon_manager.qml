import QtQuick 2.3
import QtTest 1.1
import "qrc:/"

// The add-on list: its rows, word for word, and the switches that load and
// unload the catalogs (stand-ins in the test data directory).
Item {
    id: page
    width: 320
    height: 520

    Component {
        id: managerComponent
        AddonManager { }
    }

    TestCase {
        name: "AddonManager"
        when: windowShown

        readonly property var expectedRows: [
            { source: "earthorbiting.json", body: "Orbiter Stand-in",
              text: "<b>ISS and Hubble</b><br>View the International Space Station and the Hubble Space Telescope" },
            { source: "addons/aurora.json", body: "Aurora Stand-in",
              text: "<b>Aurora Borealis</b><br>A curtain of aurora above the Earth's arctic region" },
            { source: "addons/sciencesat.json", body: "Science Stand-in",
              text: "<b>Science Satellites</b><br>The SORCE solar monitoring satellite" },
            { source: "addons/asteroids.json", body: "Asteroid Stand-in",
              text: "<b>First Asteroids</b><br>The 2,192 asteroids numbered 1 to 5,000 whose orbits the asteroid table holds" },
            { source: "addons/hildas.json", body: "Hilda Stand-in",
              text: "<b>Hilda Asteroids</b><br>The 92 asteroids of the Hilda family, in a 3:2 orbital resonance with Jupiter. These asteroids maintain a curious triangular formation as they orbit the Sun." },
            { source: "addons/tvashtar.json", body: "Volcano Stand-in",
              text: "<b>Tvashtar Paterae</b><br>Active volcanic craters on Jupiter's moon Io." },
            { source: "addons/enceladus-jets.json", body: "Geyser Stand-in",
              text: "<b>Enceladus' Geysers</b><br>Active geysers in the south polar region of Enceladus (as observed by the Cassini spacecraft)." },
            { source: "addons/gps.json", body: "Navigation Stand-in",
              text: "<b>GPS Satellites</b><br>The 31 operational satellites of the Global Positioning System" }
        ]

        // Every test starts with no add-on loaded.
        function cleanup() {
            for (var i = 0; i < expectedRows.length; ++i)
                orrelApp.unloadAddOn(expectedRows[i].source);
        }

        // The rows in the order they are laid out, top to bottom.
        function rowsOf(manager) {
            var column = findChild(manager, "addonRows");
            var rows = [];
            for (var i = 0; i < column.children.length; ++i) {
                if (column.children[i].objectName.indexOf("addon:") === 0)
                    rows.push(column.children[i]);
            }
            rows.sort(function(a, b) { return a.y - b.y; });
            return rows;
        }

        function test_rowsInOrderWordForWord() {
            var manager = createTemporaryObject(managerComponent, page);
            var rows = rowsOf(manager);
            compare(rows.length, expectedRows.length);
            for (var i = 0; i < rows.length; ++i) {
                compare(rows[i].objectName, "addon:" + expectedRows[i].source);
                compare(findChild(rows[i], "addonText").text, expectedRows[i].text);
                compare(findChild(rows[i], "addonToggle").text, "Off");
                if (i > 0)
                    compare(rows[i].y - rows[i - 1].y - rows[i - 1].height, 10);
            }
        }

        function test_togglesLoadAndUnloadTheirCatalog() {
            var manager = createTemporaryObject(managerComponent, page);
            var rows = rowsOf(manager);
            for (var i = 0; i < rows.length; ++i) {
                var toggle = findChild(rows[i], "addonToggle");
                var body = expectedRows[i].body;
                compare(testData.useCount(body), -1, body + " before");
                // The pane scrolls the lower rows out of sight; the switch is what a click drives.
                toggle.enabled = true;
                toggle.toggled(true);
                verify(testData.useCount(body) > 0, body + " loaded");
                compare(universeCatalog.lookupBody(body).name, body);
            }
            // A list made while they are loaded shows them on.
            var next = createTemporaryObject(managerComponent, page);
            var nextRows = rowsOf(next);
            for (i = 0; i < nextRows.length; ++i)
                compare(findChild(nextRows[i], "addonToggle").text, "On", expectedRows[i].source);
            for (i = 0; i < rows.length; ++i) {
                toggle = findChild(rows[i], "addonToggle");
                toggle.enabled = false;
                toggle.toggled(false);
                compare(testData.useCount(expectedRows[i].body), -1, expectedRows[i].body + " unloaded");
            }
        }

        // A switch shows whether its catalog is loaded, whatever loaded or
        // unloaded it: the menus, another list's switch, or its own.
        function test_switchesFollowWhatLoadsAndUnloadsTheirCatalog() {
            var manager = createTemporaryObject(managerComponent, page);
            var toggle = findChild(rowsOf(manager)[1], "addonToggle");
            var other = createTemporaryObject(managerComponent, page);
            var otherToggle = findChild(rowsOf(other)[1], "addonToggle");
            var source = expectedRows[1].source;
            var body = expectedRows[1].body;
            compare(toggle.text, "Off");

            testData.openCatalog(testData.dataPath(source));
            compare(toggle.text, "On", "after File > Open Catalog");
            verify(testData.triggerMenuEntry("Unload Catalog aurora.json"));
            compare(testData.useCount(body), -1);
            compare(toggle.text, "Off", "after File > Unload Catalog");

            mouseClick(otherToggle);
            compare(toggle.text, "On", "after the switch of another list");
            orrelApp.unloadAddOn(source);
            compare(otherToggle.text, "Off", "after an unload of the add-on");
            compare(testData.useCount(body), -1);
        }

        function test_clickOnTheFirstToggle() {
            var manager = createTemporaryObject(managerComponent, page);
            var toggle = findChild(rowsOf(manager)[0], "addonToggle");
            mouseClick(toggle);
            compare(toggle.text, "On");
            verify(testData.useCount("Orbiter Stand-in") > 0);
            mouseClick(toggle);
            compare(toggle.text, "Off");
            compare(testData.useCount("Orbiter Stand-in"), -1);
        }
    }
}
