import QtQuick 2.3
import QtTest 1.2

Item {
    id: page
    width: 800
    height: 700

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    TestCase {
        name: "Readouts"
        when: windowShown

        function init() {
            panelScene.reset()
            orrelApp.measurementSystem = "metric"
        }

        function cleanup() {
            orrelApp.measurementSystem = "metric"
        }

        function make(file) {
            var panel = createTemporaryObject(Qt.createComponent("qrc:/" + file), page, { "x": 20, "y": 20 })
            verify(panel !== null)
            return panel
        }

        function body(name) {
            return universeCatalog.lookupBody(name)
        }

        function lines(panel) {
            return [findChild(panel, "firstLine").text, findChild(panel, "secondLine").text]
        }

        // Within 2 of 255 × the colour's components.
        function compareColor(shot, x, y, r, g, b, what) {
            var c = shot.pixel(x, y)
            verify(Math.abs(c.r * 255 - r * 255) <= 2 && Math.abs(c.g * 255 - g * 255) <= 2
                && Math.abs(c.b * 255 - b * 255) <= 2, what + ": " + c + " at " + x + ", " + y)
        }

        // The body menu's read-outs, connected as the panel document connects them.
        function test_openedFromTheBodyMenu_data() {
            return [
                { tag: "distance", action: "distance", file: "DistancePanel.qml", signal: "showDistancePanel",
                  title: "Probe \u2192 Relay" },
                { tag: "radiation", action: "exposure", file: "GeigerCounter.qml", signal: "showExposure",
                  title: "Geiger" },
                { tag: "sensors", action: "sensors", file: "EquipmentList.qml", signal: "showSensors",
                  title: "Sensors" }
            ]
        }

        function test_openedFromTheBodyMenu(data) {
            var menu = make("ContextMenu.qml")
            var panel = make(data.file)
            panel.x = 300
            menu[data.signal].connect(panel.show)
            universeView.setSelectedBody(body("Relay"))
            menu.show(20, 20, body("Probe"))
            var model = findChild(menu, "entryList").model
            var index = -1
            for (var i = 0; i < model.count; ++i) {
                if (model.get(i).action === data.action)
                    index = i
            }
            verify(index >= 0)
            mouseClick(menu, 100, 5 + 40 + index * menu.rowHeight + (menu.rowHeight - 3) / 2)
            compare(panel.state, "visible")
            compare(panel.title, data.title)
        }

        function test_distance() {
            var panel = make("DistancePanel.qml")
            compare(panel.title, "Distance")
            panel.show(body("Relay"), body("Probe"), false)
            compare(panel.title, "Relay \u2192 Probe")
            compare(lines(panel), ["Distance: 1,234.50 km", "Relative speed: 1.000000 km/s"])
            tryCompare(panel, "opacity", 1, 60000)
            grabImage(panel).save(panelScene.screenshotPath("distance"))

            // The units change with the next time step.
            orrelApp.measurementSystem = "imperial"
            compare(lines(panel), ["Distance: 1,234.50 km", "Relative speed: 1.000000 km/s"])
            universeView.simulationTime = 0
            compare(lines(panel), ["Distance: 767.08 miles", "Relative speed: 2,236.936292 mph"])

            // Past the bodies' lifetimes there is nothing to measure.
            orrelApp.measurementSystem = "metric"
            universeView.simulationTime = 2e9
            compare(lines(panel), ["Relay does not exist at this time", ""])

            // Hidden, it keeps its last values.
            panel.hide()
            verify(!panel.visible)
            universeView.simulationTime = 0
            compare(lines(panel), ["Relay does not exist at this time", ""])

            // Opened again as the document opens it.
            panel.show(body("Probe"), body("Earth"), true)
            panel.enabled = true
            compare(lines(panel), ["Altitude: 621.86 km", "Relative speed: 0.000000 km/s"])
            tryCompare(panel, "opacity", 1, 60000)

            // Dragged by its ground; closed by its close icon.
            mouseDrag(page, panel.x + 200, panel.y + 70, 120, 50)
            fuzzyCompare(panel.x, 20 + 120, 15)
            fuzzyCompare(panel.y, 20 + 50, 15)
            mouseClick(panel, panel.width - 18, 18)
            compare(panel.state, "")
            verify(!panel.visible)
        }

        // Names from catalogs, the bodies' and their arrows', show in the
        // titles and lines on one line, quoted as every text of the program
        // quotes them: a line break and a right-to-left override (which
        // would turn the rest of the title around) as their codes, a name
        // of 100,000 characters cut after 60.
        function test_namesShowOnOneLine_data() {
            var longName = new Array(100001).join("x")
            return [
                { tag: "line break", name: "Lunar\nProbe", shown: "Lunar\\nProbe" },
                { tag: "right-to-left override", name: "Probe \u202eEarth", shown: "Probe \\u202eEarth" },
                { tag: "100,000 characters", name: longName, shown: longName.substring(0, 60) + "..." }
            ]
        }

        function test_namesShowOnOneLine(data) {
            panelScene.addPoint(data.name, "Probe")
            var distance = make("DistancePanel.qml")
            distance.show(body(data.name), body("Probe"), false)
            compare(distance.title, data.shown + " \u2192 Probe")
            distance.show(body("Probe"), body(data.name), false)
            compare(distance.title, "Probe \u2192 " + data.shown)
            compare(lines(distance)[0], "Distance: 1,000.00 km")

            var tag = data.name + " direction"
            panelScene.addFixedArrow(data.name, tag, 1, 0, 0)
            panelScene.addFixedArrow(data.name, "Sun direction", 0, 1, 0)
            var angle = make("AnglePanel.qml")
            angle.y = distance.y + distance.height + 10
            angle.show(body(data.name), panelScene.arrow(data.name, tag), tag, panelScene.arrow(data.name, "Sun direction"),
                "Sun direction")
            compare(angle.title, data.shown)
            var shownTag = data.name.length > 60 ? data.shown : data.shown + " direction"
            compare(lines(angle), [shownTag + " \u2192 Sun direction", "Angle: 90.000\u00b0 (1.570796 rad)"])
            tryCompare(angle, "opacity", 1, 60000)
            grabImage(angle).save(panelScene.screenshotPath("angle-" + data.tag.replace(/[^a-z0-9]/g, "-")))
        }

        // Where a body's data fail, it has no position: the read-outs say so
        // in place of figures, and outside its lifetime that it does not exist.
        function test_distanceToABodyWithoutAPosition() {
            var distance = make("DistancePanel.qml")
            distance.show(body("Lander"), body("Earth"), false)
            compare(lines(distance), ["Distance: 6,400.00 km", "Relative speed: 0.000000 km/s"])
            tryCompare(distance, "opacity", 1, 60000)
            universeView.simulationTime = 5e6
            compare(lines(distance), ["Lander has no position at this time", ""])
            distance.show(body("Relay"), body("Lander"), true)
            compare(lines(distance), ["Lander has no position at this time", ""])
            universeView.simulationTime = 2e9
            compare(lines(distance), ["Relay does not exist at this time", ""])
        }

        // Outside its data a body stands at the end's position: the distance
        // is the model's, and in place of a speed, which would claim a
        // motion, the panel says the position is held, with the date, for
        // each body held (a moon about a held planet, held itself, as well);
        // the panel grows to show all of it. Inside the data it measures as
        // ever.
        function test_distanceToABodyHeldAtTheEndOfItsData_data() {
            return [
                { tag: "inside its data", t: 0, target: "Comet", center: "Sun",
                  lines: ["Distance: 299,195,741.40 km", "Relative speed: 1.000000 km/s"] },
                { tag: "after the end", t: 2e7, target: "Comet", center: "Sun",
                  lines: ["Distance: 289,195,741.40 km",
                          "Comet has its position held at the end of its data (2000 Apr 26, 05:45:35 UTC)"] },
                { tag: "before the start", t: -2e7, target: "Comet", center: "Sun",
                  lines: ["Distance: 309,195,741.40 km",
                          "Comet has its position held at the start of its data (1999 Sep 07, 18:12:15 UTC)"] },
                { tag: "a moon inside both bodies' data", t: 0, target: "Comet", center: "Moonlet",
                  lines: ["Distance: 10,000.00 km", "Relative speed: 0.001000 km/s"] },
                { tag: "a moon past its data", t: 7e6, target: "Comet", center: "Moonlet",
                  lines: ["Distance: 15,000.00 km",
                          "Moonlet has its position held at the end of its data (2000 Feb 28, 08:52:15 UTC)"] },
                { tag: "a moon and its planet past their data", t: 2e7, target: "Comet", center: "Moonlet",
                  lines: ["Distance: 15,000.00 km",
                          "Comet has its position held at the end of its data (2000 Apr 26, 05:45:35 UTC)\n"
                          + "Moonlet has its position held at the end of its data (2000 Feb 28, 08:52:15 UTC)"] },
                { tag: "a planet and its moon before their data", t: -2e7, target: "Moonlet", center: "Comet",
                  lines: ["Distance: 5,000.00 km",
                          "Moonlet has its position held at the start of its data (1999 Nov 04, 15:05:35 UTC)\n"
                          + "Comet has its position held at the start of its data (1999 Sep 07, 18:12:15 UTC)"] }
            ]
        }

        function test_distanceToABodyHeldAtTheEndOfItsData(data) {
            var panel = make("DistancePanel.qml")
            universeView.simulationTime = data.t
            panel.show(body(data.target), body(data.center), false)
            compare(lines(panel), data.lines)
            // Laid out for the frames of its fade.
            tryCompare(panel, "opacity", 1, 60000)
            var last = findChild(panel, "secondLine")
            verify(last.contentWidth <= last.width + 0.5, last.contentWidth + " wide in " + last.width)
            var bottom = last.mapToItem(panel, 0, last.height).y
            verify(bottom <= panel.height - 8, "text to " + bottom + " in a panel " + panel.height + " high")
            grabImage(panel).save(panelScene.screenshotPath("distance-" + data.tag.replace(/ /g, "-")))
        }

        // The angle between arrows of a held body is the one at the end of
        // its data, and the panel says so below it.
        function test_angleOfArrowsOfAHeldBody_data() {
            return [
                { tag: "inside its data", t: 0, note: "" },
                { tag: "after the end", t: 2e7,
                  note: "Comet has its position held at the end of its data (2000 Apr 26, 05:45:35 UTC)" }
            ]
        }

        function test_angleOfArrowsOfAHeldBody(data) {
            var angle = make("AnglePanel.qml")
            panelScene.addFixedArrow("Comet", "source", 1, 0, 0)
            panelScene.addFixedArrow("Comet", "target", 0, 1, 0)
            universeView.simulationTime = data.t
            angle.show(body("Comet"), panelScene.arrow("Comet", "source"), "source",
                panelScene.arrow("Comet", "target"), "target")
            compare(lines(angle), ["source \u2192 target", "Angle: 90.000\u00b0 (1.570796 rad)"])
            var note = findChild(angle, "noteLine")
            compare(note.text, data.note)
            compare(note.visible, data.note !== "")
            tryCompare(angle, "opacity", 1, 60000)
            var bottom = note.mapToItem(angle, 0, note.height).y
            if (data.note !== "")
                verify(bottom <= angle.height - 8, "note to " + bottom + " in a panel " + angle.height + " high")
            else
                compare(angle.height, 90)
            grabImage(angle).save(panelScene.screenshotPath("angle-" + data.tag.replace(/ /g, "-")))
        }

        function test_angleOfArrowsOfAnAbsentBody_data() {
            return [
                { tag: "past its data", t: 5e6, text: "Lander has no position at this time" },
                { tag: "past its lifetime", t: 2e9, text: "Lander does not exist at this time" }
            ]
        }

        function test_angleOfArrowsOfAnAbsentBody(data) {
            var angle = make("AnglePanel.qml")
            panelScene.addFixedArrow("Lander", "source", 1, 0, 0)
            panelScene.addFixedArrow("Lander", "target", 0, 1, 0)
            angle.show(body("Lander"), panelScene.arrow("Lander", "source"), "source",
                panelScene.arrow("Lander", "target"), "target")
            compare(lines(angle), ["source \u2192 target", "Angle: 90.000\u00b0 (1.570796 rad)"])
            tryCompare(angle, "opacity", 1, 60000)
            universeView.simulationTime = data.t
            compare(lines(angle), ["source \u2192 target", data.text])
        }

        // An arrow toward another body needs that body's position too: the
        // panel names whichever body has none, and an arrow that points
        // nowhere by itself, rather than writing an angle of "nan".
        function test_angleTowardABodyWithoutAPosition_data() {
            return [
                { tag: "toward a body past its data", target: "Lander", t: 5e6,
                  text: "Lander has no position at this time" },
                { tag: "an arrow with no direction", target: "", t: 0, text: "nowhere has no direction at this time" }
            ]
        }

        function test_angleTowardABodyWithoutAPosition(data) {
            var angle = make("AnglePanel.qml")
            panelScene.addFixedArrow("Probe", "up", 0, 1, 0)
            var targetName = "nowhere"
            if (data.target !== "") {
                targetName = data.target + " direction"
                body("Probe").setVisualizer(targetName,
                    universeView.createBodyDirectionVisualizer(body("Probe"), body(data.target)))
            } else {
                panelScene.addFixedArrow("Probe", targetName, NaN, 0, 0)
            }
            angle.show(body("Probe"), panelScene.arrow("Probe", "up"), "up", panelScene.arrow("Probe", targetName),
                targetName)
            if (data.target !== "") {
                // Lander lies 600 km sunward of Probe, across the "up" arrow.
                compare(lines(angle), ["up \u2192 " + targetName, "Angle: 90.000\u00b0 (1.570796 rad)"])
            }
            tryCompare(angle, "opacity", 1, 60000)
            universeView.simulationTime = data.t
            compare(lines(angle), ["up \u2192 " + targetName, data.text])
        }

        function test_angle_data() {
            var d = 1 / Math.sqrt(3)
            return [
                { tag: "perpendicular", source: [1, 0, 0, false], target: [0, 1, 0, false],
                  text: "Angle: 90.000\u00b0 (1.570796 rad)" },
                { tag: "an arrow and its reversed copy", source: [d, d, d, false], target: [d, d, d, true],
                  text: "Angle: 180.000\u00b0 (3.141593 rad)" },
                { tag: "the same arrow", source: [d, d, d, false], target: [d, d, d, false],
                  text: "Angle: 0.000\u00b0 (0.000000 rad)" }
            ]
        }

        function test_angle(data) {
            var panel = make("AnglePanel.qml")
            compare(panel.title, "Unknown Body")
            var s = data.source, t = data.target
            panelScene.addFixedArrow("Probe", "source", s[0], s[1], s[2], s[3])
            panelScene.addFixedArrow("Probe", "target", t[0], t[1], t[2], t[3])
            panel.show(body("Probe"), panelScene.arrow("Probe", "source"), "source",
                panelScene.arrow("Probe", "target"), "target")
            compare(panel.title, "Probe")
            compare(lines(panel), ["source \u2192 target", data.text])
            universeView.simulationTime = 100
            compare(lines(panel)[1], data.text)
            if (data.tag === "perpendicular") {
                tryCompare(panel, "opacity", 1, 60000)
                grabImage(panel).save(panelScene.screenshotPath("angle"))
            }
        }

        function test_geigerCounter() {
            var gauge = make("GeigerCounter.qml")
            var instant = findChild(gauge, "instantText")
            var total = findChild(gauge, "totalText")
            var needle = findChild(gauge, "needleRotation")
            gauge.show(body("Probe"))
            compare(gauge.title, "Geiger")
            compare([instant.text, total.text], ["NO DATA", "NO DATA"])
            tryCompare(gauge, "opacity", 1, 60000)

            var cases = [
                { t: 1000, angle: -50, instant: "Instant: 0 rad/s", total: "Total: 0 rad" },
                { t: 3000, angle: 50, instant: "Instant: 0.25 rad/s", total: "Total: 2e+06 rad" },
                { t: 4000, angle: 50, instant: "Instant: 1 rad/s", total: "Total: 3e+06 rad" },
                { t: 2000, angle: 0, instant: "Instant: 0.125 rad/s", total: "Total: 1.5e+06 rad" }
            ]
            for (var i = 0; i < cases.length; ++i) {
                universeView.simulationTime = cases[i].t
                compare(needle.angle, cases[i].angle, "t = " + cases[i].t)
                compare(instant.text, cases[i].instant)
                compare(total.text, cases[i].total)
            }

            // 1.5e6 rad fills half the bar; the needle stands upright above the pivot.
            var shot = grabImage(gauge)
            shot.save(panelScene.screenshotPath("geiger"))
            var bar = findChild(gauge, "bar")
            var y = bar.y + 6
            compareColor(shot, bar.x + 10, y, 1, 0, 0, "filled")
            compareColor(shot, bar.x + 62, y, 1, 0, 0, "filled")
            verify(shot.pixel(bar.x + 68, y).r < 0.5, "empty half")
            verify(shot.pixel(bar.x + 120, y).r < 0.5, "empty half")
            compareColor(shot, gauge.pivotX, gauge.pivotY - 40, 1, 0, 0, "needle")
            verify(shot.pixel(gauge.pivotX - 20, gauge.pivotY - 40).r < 0.5)

            gauge.show(body("Relay"))
            universeView.simulationTime = 2000
            compare([instant.text, total.text], ["NO DATA", "NO DATA"])
            compare(needle.angle, -50)
            compare(findChild(gauge, "barFill").width, 0)
        }

        function test_sensorList() {
            var list = make("EquipmentList.qml")
            list.show(body("Relay"))
            compare(list.state, "")
            compare(list.opacity, 0)

            panelScene.renderFrame()
            verify(panelScene.sensorOn("Probe Camera"))
            verify(!panelScene.sensorOn("Probe Spectrometer"))
            list.show(body("Probe"))
            compare(list.state, "visible")
            compare(list.title, "Sensors")
            compare(list.height, 90)
            compare(list.width, 220)
            var model = findChild(list, "sensorList").model
            compare(model.count, 2)
            compare([model.get(0).name, model.get(0).isVisible, model.get(0).R, model.get(0).G, model.get(0).B],
                ["Probe Camera", true, 1, 0.5, 0])
            compare([model.get(1).name, model.get(1).isVisible], ["Probe Spectrometer", false])

            tryCompare(list, "opacity", 1, 60000)
            var shot = grabImage(list)
            shot.save(panelScene.screenshotPath("sensors"))
            var rows = findChild(list, "sensorList")
            // Swatches in the sensors' colours; the row of the sensor shown is tinted.
            compareColor(shot, rows.x + 25, rows.y + 11, 1, 0.5, 0, "camera swatch")
            compareColor(shot, rows.x + 25, rows.y + 33, 0, 0.5, 1, "spectrometer swatch")
            var tinted = shot.pixel(rows.x + 200, rows.y + 11)
            var plain = shot.pixel(rows.x + 200, rows.y + 33)
            verify(tinted.b > plain.b + 0.1, tinted + " against " + plain)

            // The rows follow the sensors as time moves.
            panelScene.addObservationWindow("Probe Spectrometer", 400, 600)
            universeView.simulationTime = 500
            panelScene.renderFrame()
            verify(panelScene.sensorOn("Probe Spectrometer"))
            compare(model.get(1).isVisible, false)
            universeView.simulationTime = 500
            compare(model.get(1).isVisible, true)
        }

        // A sensor's name is shown quoted, on one line, as the body menu shows names.
        function test_sensorListQuotesNames() {
            panelScene.addProbeSensor("Probe\n\u202eImager")
            var list = make("EquipmentList.qml")
            list.show(body("Probe"))
            var rows = findChild(list, "sensorList")
            compare(rows.model.count, 3)
            compare(rows.model.get(2).name, "Probe\n\u202eImager")
            rows.forceLayout()
            var row = rows.itemAtIndex(2)
            verify(row)
            compare(row.children[1].text, " Probe\\n\\u202eImager")
        }

        function test_legend_data() {
            return [
                { tag: "radiation", body: "Probe", type: "RadiationScheme", title: "Exposure",
                  rows: ["0 rad", "1000 rad", "100000 rad"] },
                { tag: "resolution without resolution data", body: "Camera Map", type: "ResolutionScheme",
                  title: "Altitude", rows: ["0 km", "2 km", "12 km", "250 km"] },
                { tag: "no such scheme", body: "Mars", type: "RadiationScheme", title: "Distance", rows: [] }
            ]
        }

        function test_legend(data) {
            var legend = make("VerticalLegend.qml")
            legend.show(body(data.body), data.type)
            compare(legend.title, data.title)
            var model = findChild(legend, "legendList").model
            var rows = []
            for (var i = 0; i < model.count; ++i)
                rows.push(model.get(i).startValue + " " + model.get(i).units)
            compare(rows, data.rows)
            if (rows.length === 0) {
                compare(legend.state, "")
                return
            }
            compare(legend.height, rows.length * 20 + 60)
            tryCompare(legend, "opacity", 1, 60000)
            var shot = grabImage(legend)
            shot.save(panelScene.screenshotPath("legend-" + data.type))
            var list = findChild(legend, "legendList")
            var scheme = universeView.getColorSchemeObject(body(data.body), data.type)
            for (var j = 0; j < rows.length; ++j) {
                var color = scheme.colorAtIndex(j)
                compareColor(shot, list.x + 15, list.y + j * 20 + 10, color.x, color.y, color.z, rows[j])
            }
        }

        function test_resolutionLegend() {
            var legend = make("ResolutionLegend.qml")
            legend.resolutionScale = [10, 1000]
            legend.show(body("Camera Map"))
            compare(legend.title, "Camera Map Resolution Map ")
            compare([findChild(legend, "leftValue").text, findChild(legend, "middleValue").text,
                     findChild(legend, "rightValue").text], ["1000", "505", "10"])
            tryCompare(legend, "opacity", 1, 60000)
            var shot = grabImage(legend)
            shot.save(panelScene.screenshotPath("resolution-legend"))
            var colors = [[0.4, 0.0, 0.0], [0.3, 0.3, 0.0], [0.65, 0.65, 0.0], [1.0, 1.0, 0.0], [0.5, 1.0, 0.0],
                          [0.0, 1.0, 0.0], [0.0, 1.0, 0.5], [0.0, 1.0, 1.0], [0.0, 0.0, 1.0], [0.5, 0.0, 1.0],
                          [1.0, 0.0, 1.0]]
            var swatches = findChild(legend, "swatches")
            for (var i = 0; i < colors.length; ++i) {
                compareColor(shot, swatches.x + i * 30 + 15, swatches.y + 6, colors[i][0], colors[i][1], colors[i][2],
                    "swatch " + i)
            }
        }
    }
}
