import QtQuick 2.3
import QtTest 1.1
import "qrc:/"

// The time panel over the program's view: the six UTC fields following the
// simulated time, stepping them, their keys, "Now" and the rate buttons. The
// suite also runs under a time zone with daylight-saving time.
Item {
    id: page
    width: 500
    height: 260

    TimePanel {
        id: panel
        x: 20
        y: 20
    }

    // The clock's text in one piece, in the fields' font.
    Text { id: wholeClock; visible: false }

    TestCase {
        name: "TimePanel"
        when: windowShown

        function utc(y, mo, d, h, mi, s) {
            var date = new Date(Date.UTC(2000, 0, 1, h, mi, s, 0));
            date.setUTCFullYear(y, mo - 1, d);
            return date;
        }

        function fieldsOf(date) {
            return [date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate(),
                    date.getUTCHours(), date.getUTCMinutes(), date.getUTCSeconds()];
        }

        function panelFields() {
            return [panel.year, panel.month, panel.day, panel.hour, panel.minute, panel.second];
        }

        function field(name) {
            return findChild(panel, name);
        }

        function initTestCase() {
            panel.show();
        }

        function init() {
            // Time stands still, so that the fields read what the test wrote.
            universeView.paused = true;
            universeView.timeScale = 1;
        }

        function cleanup() {
            panel.unfocus();
            universeView.timeScale = 1;
            universeView.paused = false;
        }

        function test_stepping_data() {
            return [
                { tag: "day up at the end of January", from: [2001, 1, 31, 12, 0, 0], field: "daySelector",
                  step: 1, to: [2001, 2, 1, 12, 0, 0] },
                { tag: "day down at the start of March in a leap year", from: [2000, 3, 1, 12, 0, 0],
                  field: "daySelector", step: -1, to: [2000, 2, 29, 12, 0, 0] },
                { tag: "month up cuts the day, common year", from: [2001, 1, 31, 12, 0, 0],
                  field: "monthSelector", step: 1, to: [2001, 2, 28, 12, 0, 0] },
                { tag: "month up cuts the day, leap year", from: [2000, 1, 31, 12, 0, 0],
                  field: "monthSelector", step: 1, to: [2000, 2, 29, 12, 0, 0] },
                { tag: "month down from January", from: [2001, 1, 15, 12, 0, 0], field: "monthSelector",
                  step: -1, to: [2000, 12, 15, 12, 0, 0] },
                { tag: "year up stops at 2099", from: [2099, 6, 15, 12, 0, 0], field: "yearSelector",
                  step: 1, to: [2099, 6, 15, 12, 0, 0] },
                { tag: "year down stops at 1800", from: [1800, 6, 15, 12, 0, 0], field: "yearSelector",
                  step: -1, to: [1800, 6, 15, 12, 0, 0] },
                { tag: "year up from a leap day", from: [2000, 2, 29, 12, 0, 0], field: "yearSelector",
                  step: 1, to: [2001, 2, 28, 12, 0, 0] },
                { tag: "month up past 2099", from: [2099, 12, 15, 12, 0, 0], field: "monthSelector",
                  step: 1, to: [2100, 1, 15, 12, 0, 0] },
                { tag: "second up carries into the next year", from: [2001, 12, 31, 23, 59, 59],
                  field: "secondSelector", step: 1, to: [2002, 1, 1, 0, 0, 0] },
                { tag: "second down borrows from the previous year", from: [2001, 1, 1, 0, 0, 0],
                  field: "secondSelector", step: -1, to: [2000, 12, 31, 23, 59, 59] },
                { tag: "minute up at 59", from: [2001, 5, 5, 10, 59, 30], field: "minuteSelector",
                  step: 1, to: [2001, 5, 5, 11, 0, 30] },
                { tag: "hour up through the spring clock change", from: [2021, 3, 28, 1, 30, 0],
                  field: "hourSelector", step: 1, to: [2021, 3, 28, 2, 30, 0] },
                { tag: "hour up through the autumn clock change", from: [2021, 10, 31, 0, 30, 0],
                  field: "hourSelector", step: 1, to: [2021, 10, 31, 1, 30, 0] },
                { tag: "hour up in year 50", from: [50, 6, 1, 10, 0, 0], field: "hourSelector",
                  step: 1, to: [50, 6, 1, 11, 0, 0] },
                { tag: "day down in year 50", from: [50, 6, 1, 10, 0, 0], field: "daySelector",
                  step: -1, to: [50, 5, 31, 10, 0, 0] }
            ];
        }

        // Starts from the fields as the panel wrote them; the time read back is
        // the written instant to the millisecond (a date of the year 50 comes
        // back a few microseconds early, which the bridge truncates).
        function test_stepping(data) {
            var f = data.from;
            panel.year = f[0];
            panel.month = f[1];
            panel.day = f[2];
            panel.hour = f[3];
            panel.minute = f[4];
            panel.second = f[5];
            panel.writeTime();
            compare(panelFields(), f);
            if (data.step > 0)
                field(data.field).up();
            else
                field(data.field).down();
            compare(panelFields(), data.to);
            var t = data.to;
            var expected = utc(t[0], t[1], t[2], t[3], t[4], t[5]).getTime();
            var readBack = universeView.simulationDateTime.getTime();
            verify(Math.abs(readBack - expected) <= 1, "read back " + universeView.simulationDateTime.toISOString());
        }

        function test_fieldsShowTheTime() {
            universeView.simulationDateTime = utc(2021, 3, 28, 2, 30, 7);
            compare(field("yearSelector").text, "2021");
            compare(field("monthSelector").text, Qt.formatDate(new Date(2000, 2, 3), "MMM"));
            compare(field("daySelector").text, "28");
            compare(field("hourSelector").text, "02:");
            compare(field("minuteSelector").text, "30:");
            compare(field("secondSelector").text, "07");
        }

        // The clock's fields sit flush: "hh:mm:ss" as wide as the same text in
        // one piece, with no gap after either colon.
        function test_clockReadsAsOneText_data() {
            return [
                { tag: "late evening", time: [22, 59, 22], text: "22:59:22" },
                { tag: "midnight", time: [0, 0, 0], text: "00:00:00" },
                { tag: "narrow digits", time: [11, 11, 11], text: "11:11:11" },
                { tag: "mixed", time: [2, 30, 7], text: "02:30:07" }
            ];
        }

        function test_clockReadsAsOneText(data) {
            universeView.simulationDateTime = utc(2021, 3, 28, data.time[0], data.time[1], data.time[2]);
            // The row places its fields again before the next frame.
            waitForRendering(panel);
            var first = findChild(field("hourSelector"), "spinBoxText");
            var last = findChild(field("secondSelector"), "spinBoxText");
            compare(first.text + findChild(field("minuteSelector"), "spinBoxText").text + last.text, data.text);
            wholeClock.font = first.font;
            wholeClock.text = data.text;
            var left = first.mapToItem(panel, 0, 0).x;
            var right = last.mapToItem(panel, last.implicitWidth, 0).x;
            verify(Math.abs(right - left - wholeClock.implicitWidth) <= 1,
                   "the clock is " + (right - left) + " wide where its text in one piece is " + wholeClock.implicitWidth);
        }

        function test_fieldsStopFollowingWhileOneHasTheFocus() {
            universeView.simulationDateTime = utc(2010, 4, 5, 6, 7, 8);
            field("daySelector").forceActiveFocus();
            compare(findChild(panel, "dateRow").state, "inputActive");
            universeView.simulationDateTime = utc(2011, 5, 6, 7, 8, 9);
            compare(panelFields(), [2010, 4, 5, 6, 7, 8]);
            panel.unfocus();
            verify(!field("daySelector").activeFocus);
            universeView.simulationDateTime = utc(2012, 6, 7, 8, 9, 10);
            compare(panelFields(), [2012, 6, 7, 8, 9, 10]);
            // Closing the panel ends the input too.
            field("hourSelector").forceActiveFocus();
            panel.hide();
            verify(!field("hourSelector").activeFocus);
            // Opened again as the document opens it.
            panel.show();
            panel.enabled = true;
        }

        function test_dateFieldKeys() {
            universeView.simulationDateTime = utc(2010, 4, 5, 6, 7, 8);
            mouseClick(field("yearSelector"));
            verify(field("yearSelector").activeFocus);
            keyClick(Qt.Key_Up);
            compare(fieldsOf(universeView.simulationDateTime), [2011, 4, 5, 6, 7, 8]);
            keyClick(Qt.Key_Right);
            verify(field("monthSelector").activeFocus);
            keyClick(Qt.Key_Down);
            compare(fieldsOf(universeView.simulationDateTime), [2011, 3, 5, 6, 7, 8]);
            keyClick(Qt.Key_Right);
            keyClick(Qt.Key_Right);
            keyClick(Qt.Key_Right);
            keyClick(Qt.Key_Right);
            verify(field("secondSelector").activeFocus);
            // The last field keeps the focus.
            keyClick(Qt.Key_Right);
            verify(field("secondSelector").activeFocus);
            keyClick(Qt.Key_Left);
            verify(field("minuteSelector").activeFocus);
            keyClick(Qt.Key_Return);
            verify(!field("minuteSelector").activeFocus);
            compare(findChild(panel, "dateRow").state, "");
        }

        function test_nowIsTheUtcClock() {
            universeView.simulationDateTime = utc(1990, 1, 1, 0, 0, 0);
            field("minuteSelector").forceActiveFocus();
            mouseClick(findChild(panel, "nowButton"));
            verify(!field("minuteSelector").activeFocus);
            var difference = Math.abs(universeView.simulationDateTime.getTime() - Date.now());
            verify(difference < 1000, "Now is " + difference + " ms from the clock");
            compare(panel.year, new Date().getUTCFullYear());
        }

        function test_rateButtons_data() {
            return [
                { tag: "faster at -1", button: "fasterButton", from: -1, to: 1 },
                { tag: "faster at 1e9", button: "fasterButton", from: 1e9, to: 1e10 },
                { tag: "faster at 1e10", button: "fasterButton", from: 1e10, to: 1e10 },
                { tag: "faster at -1000", button: "fasterButton", from: -1000, to: -100 },
                { tag: "faster at 0", button: "fasterButton", from: 0, to: 0 },
                { tag: "slower at 1", button: "slowerButton", from: 1, to: -1 },
                { tag: "slower at -1e10", button: "slowerButton", from: -1e10, to: -1e10 },
                { tag: "slower at -10", button: "slowerButton", from: -10, to: -100 },
                { tag: "slower at 1000", button: "slowerButton", from: 1000, to: 100 },
                { tag: "slower at 0", button: "slowerButton", from: 0, to: 0 },
                { tag: "reverse", button: "reverseButton", from: 100, to: -100 }
            ];
        }

        function test_rateButtons(data) {
            universeView.paused = false;
            universeView.timeScale = data.from;
            mouseClick(findChild(panel, data.button));
            fuzzyCompare(universeView.timeScale, data.to, Math.abs(data.to) * 1e-12);
            verify(!universeView.paused);
        }

        function test_rateButtonsUnpauseFirst_data() {
            return [ { tag: "faster", button: "fasterButton" }, { tag: "slower", button: "slowerButton" } ];
        }

        function test_rateButtonsUnpauseFirst(data) {
            universeView.timeScale = 10;
            universeView.paused = true;
            mouseClick(findChild(panel, data.button));
            verify(!universeView.paused);
            compare(universeView.timeScale, 10);
        }

        function test_pauseButton() {
            universeView.paused = false;
            var button = findChild(panel, "pauseButton");
            compare(button.source.toString(), "qrc:/icons/pause.png");
            mouseClick(button);
            verify(universeView.paused);
            compare(button.source.toString(), "qrc:/icons/play.png");
            mouseClick(button);
            verify(!universeView.paused);
        }

        function test_rateText_data() {
            return [
                { tag: "real rate", rate: 1, paused: false, text: "Rate: 1x" },
                { tag: "slow", rate: 0.001, paused: false, text: "Rate: 0.001x" },
                { tag: "backwards and paused", rate: -100, paused: true, text: "Rate: -100x (paused)" },
                // Thousands grouped as the overlay groups them.
                { tag: "fast", rate: 1e7, paused: false, text: "Rate: 10,000,000x" },
                { tag: "an hour a second backwards", rate: -3600, paused: true, text: "Rate: -3,600x (paused)" }
            ];
        }

        function test_rateText(data) {
            universeView.timeScale = data.rate;
            universeView.paused = data.paused;
            compare(findChild(panel, "rateText").text, data.text);
        }

        function test_realRate() {
            universeView.timeScale = -1000;
            universeView.paused = true;
            mouseClick(findChild(panel, "realRateButton"));
            compare(universeView.timeScale, 1);
            verify(!universeView.paused);
        }

        // The brightest of the item's pixels in the grab of the page, 0 to 1.
        function brightest(image, item) {
            var origin = item.mapToItem(page, 0, 0);
            var most = 0;
            for (var y = Math.ceil(origin.y); y < origin.y + item.height; ++y) {
                for (var x = Math.ceil(origin.x); x < origin.x + item.width; ++x) {
                    var p = image.pixel(x, y);
                    most = Math.max(most, (p.r + p.g + p.b) / 3);
                }
            }
            return most;
        }

        // Each field's step arrows read as well as its text, whether or not
        // a field has the focus.
        function test_stepArrowsAreAsBrightAsTheText_data() {
            return [
                { tag: "no field focused", focused: "" },
                { tag: "the day focused", focused: "daySelector" }
            ];
        }

        function test_stepArrowsAreAsBrightAsTheText(data) {
            if (data.focused !== "")
                field(data.focused).forceActiveFocus();
            tryCompare(panel, "opacity", 1, 60000);
            waitForRendering(page);
            var image = grabImage(page);
            image.save(screenshotDirectory + "/time_panel_arrows_" + data.tag.replace(/ /g, "_") + ".png");
            var names = ["yearSelector", "monthSelector", "daySelector", "hourSelector", "minuteSelector", "secondSelector"];
            for (var i = 0; i < names.length; ++i) {
                var column = field(names[i]).children[0];
                var text = brightest(image, column.children[1]);
                verify(text > 0.9, names[i] + " text " + text);
                var arrows = [brightest(image, column.children[0]), brightest(image, column.children[2])];
                for (var j = 0; j < 2; ++j)
                    verify(arrows[j] >= text - 0.02, names[i] + " arrow " + arrows[j] + ", text " + text);
            }
        }

        function test_screenshot() {
            universeView.simulationDateTime = utc(2021, 3, 28, 2, 30, 7);
            universeView.timeScale = 1000;
            wait(400);
            var image = grabImage(page);
            image.save(screenshotDirectory + "/time_panel.png");
        }
    }
}
