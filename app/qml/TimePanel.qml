import QtQuick 2.3

// The simulated time in UTC as six fields the user steps with arrows and
// keys, "Now", the rate with its buttons and "Real rate". The fields follow
// the simulated time except while one of them has the keyboard focus.
PanelFrame {
    id: panel
    width: 400
    height: 200
    title: "Time Control"

    property string fontFamily: "Arial"
    property int fontSize: 14
    property color textColor: "white"

    property int year: 2000
    property int month: 1
    property int day: 1
    property int hour: 12
    property int minute: 0
    property int second: 0

    // The stepping limits of the year field.
    readonly property int firstYear: 1800
    readonly property int lastYear: 2099

    // True while the panel writes the time, whose echo it does not read.
    property bool writing: false

    readonly property var fields: [yearField, monthField, dayField, hourField, minuteField, secondField]

    function hide() {
        state = "";
        unfocus();
    }

    function unfocus() {
        for (var i = 0; i < fields.length; ++i)
            fields[i].focus = false;
    }

    function focusField(index) {
        if (index >= 0 && index < fields.length)
            fields[index].forceActiveFocus();
    }

    function twoDigits(n) {
        return n < 10 ? "0" + n : "" + n;
    }

    function isLeapYear(y) {
        return (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
    }

    function daysInMonth(y, m) {
        if (m === 2)
            return isLeapYear(y) ? 29 : 28;
        return (m === 4 || m === 6 || m === 9 || m === 11) ? 30 : 31;
    }

    // A date whose UTC fields are exactly these; Date.UTC reads years 0 to
    // 99 as 1900 to 1999, so the year is set on its own.
    function utcDate(y, mo, d, h, mi, s, ms) {
        var date = new Date(Date.UTC(2000, 0, 1, h, mi, s, ms));
        date.setUTCFullYear(y, mo - 1, d);
        return date;
    }

    function readTime() {
        var date = universeView.simulationDateTime;
        year = date.getUTCFullYear();
        month = date.getUTCMonth() + 1;
        day = date.getUTCDate();
        hour = date.getUTCHours();
        minute = date.getUTCMinutes();
        second = date.getUTCSeconds();
    }

    // The fields keep what was written: read back through the simulation
    // time, a date of the first centuries can come out a few microseconds
    // early, which would show (and step from) the second before. They read
    // the time again when the view moved it, as it does at its range limits.
    function writeTime() {
        var written = utcDate(year, month, day, hour, minute, second, 0);
        writing = true;
        universeView.simulationDateTime = written;
        writing = false;
        if (Math.abs(universeView.simulationDateTime.getTime() - written.getTime()) >= 1000)
            readTime();
    }

    function cutDay() {
        day = Math.min(day, daysInMonth(year, month));
    }

    function stepMonth(step) {
        var m = month + step;
        if (m > 12) {
            m = 1;
            ++year;
        } else if (m < 1) {
            m = 12;
            --year;
        }
        month = m;
    }

    function stepDay(step) {
        if (step > 0 && day >= daysInMonth(year, month)) {
            day = 1;
            stepMonth(1);
        } else if (step < 0 && day <= 1) {
            stepMonth(-1);
            day = daysInMonth(year, month);
        } else {
            day += step;
        }
    }

    // Steps a clock field that wraps at `limit`, carrying into the field above.
    function stepClock(value, limit, step, carry) {
        var next = value + step;
        if (next > limit) {
            carry(1);
            return 0;
        }
        if (next < 0) {
            carry(-1);
            return limit;
        }
        return next;
    }

    function stepHour(step) {
        hour = stepClock(hour, 23, step, stepDay);
    }

    function stepMinute(step) {
        minute = stepClock(minute, 59, step, stepHour);
    }

    function stepSecond(step) {
        second = stepClock(second, 59, step, stepMinute);
    }

    function stepField(name, step) {
        switch (name) {
        case "year":
            year = step > 0 ? Math.min(year + 1, lastYear) : Math.max(year - 1, firstYear);
            cutDay();
            break;
        case "month":
            stepMonth(step);
            cutDay();
            break;
        case "day":
            stepDay(step);
            break;
        case "hour":
            stepHour(step);
            break;
        case "minute":
            stepMinute(step);
            break;
        case "second":
            stepSecond(step);
            break;
        }
        writeTime();
    }

    function setNow() {
        unfocus();
        var now = new Date();
        universeView.simulationDateTime = utcDate(now.getUTCFullYear(), now.getUTCMonth() + 1, now.getUTCDate(),
            now.getUTCHours(), now.getUTCMinutes(), now.getUTCSeconds(), now.getUTCMilliseconds());
    }

    function setRealRate() {
        universeView.timeScale = 1;
        universeView.paused = false;
    }

    // Keys common to the six fields; `index` is the field's place in the row.
    component DateField: SpinBox {
        property int index
        property string field
        color: panel.textColor
        Keys.onRightPressed: panel.focusField(index + 1)
        Keys.onLeftPressed: panel.focusField(index - 1)
        Keys.onReturnPressed: panel.unfocus()
        Keys.onEnterPressed: panel.unfocus()
        onUp: panel.stepField(field, 1)
        onDown: panel.stepField(field, -1)
    }

    Component.onCompleted: readTime()

    Connections {
        target: universeView
        function onSimulationDateTimeChanged() {
            if (!dateRow.inputActive && !panel.writing)
                panel.readTime();
        }
    }

    // Below the title bar; scrolls in a window too short for it.
    ScrollablePane {
        y: 36
        width: panel.width
        height: panel.height - 36
        contentWidth: rows.width
        contentHeight: rows.height

        Column {
            id: rows
            spacing: 12

            Row {
                id: dateRow
                objectName: "dateRow"
                spacing: 2

                readonly property bool inputActive: yearField.activeFocus || monthField.activeFocus
                    || dayField.activeFocus || hourField.activeFocus || minuteField.activeFocus
                    || secondField.activeFocus

                states: State {
                    name: "inputActive"
                    when: dateRow.inputActive
                }

                DateField {
                    id: yearField
                    objectName: "yearSelector"
                    index: 0
                    field: "year"
                    width: 50
                    text: panel.year
                }

                DateField {
                    id: monthField
                    objectName: "monthSelector"
                    index: 1
                    field: "month"
                    width: 40
                    text: Qt.formatDate(new Date(2000, panel.month - 1, 3), "MMM")
                }

                DateField {
                    id: dayField
                    objectName: "daySelector"
                    index: 2
                    field: "day"
                    text: panel.twoDigits(panel.day)
                }

                // The clock's three fields, each as wide as its text, read as one "hh:mm:ss".
                Row {
                    DateField {
                        id: hourField
                        objectName: "hourSelector"
                        index: 3
                        field: "hour"
                        width: textWidth
                        text: panel.twoDigits(panel.hour) + ":"
                    }

                    DateField {
                        id: minuteField
                        objectName: "minuteSelector"
                        index: 4
                        field: "minute"
                        width: textWidth
                        text: panel.twoDigits(panel.minute) + ":"
                    }

                    DateField {
                        id: secondField
                        objectName: "secondSelector"
                        index: 5
                        field: "second"
                        width: textWidth
                        text: panel.twoDigits(panel.second)
                    }
                }

                InfoText {
                    anchors.verticalCenter: parent.verticalCenter
                    color: panel.textColor
                    text: " UTC"
                }

                Item {
                    width: 35
                    height: 1
                }

                Button {
                    objectName: "nowButton"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 80
                    text: "Now"
                    onPressed: panel.setNow()
                }
            }

            Column {
                spacing: 10

                PanelText {
                    objectName: "rateText"
                    font.family: panel.fontFamily
                    font.pixelSize: panel.fontSize
                    color: panel.textColor
                    text: "Rate: " + orrelApp.formatTimeRate(universeView.timeScale) + "x" + (universeView.paused ? " (paused)" : "")
                }

                Row {
                    TimeRateControl {
                        objectName: "rateControl"
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    Item {
                        width: 154
                        height: 1
                    }

                    Button {
                        objectName: "realRateButton"
                        width: 80
                        text: "Real rate"
                        onPressed: panel.setRealRate()
                    }
                }
            }
        }
    }
}
