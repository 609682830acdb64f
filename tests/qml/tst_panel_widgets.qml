import QtQuick 2.3
import QtTest 1.2
import "qrc:/"

// The panels' small widgets, driven by mouse and keys in a real window.
Rectangle {
    id: ground
    width: 700
    height: 640
    color: "black"

    ChoiceBox { id: choiceBox; x: 10; y: 10; maxIndex: 2; text: "choice" }

    Slider { id: slider; x: 10; y: 60; width: 400; minValue: 4; maxValue: 13 }

    TextToggle { id: toggle; x: 10; y: 100 }
    SignalSpy { id: toggleSpy; target: toggle; signalName: "toggled" }

    CheckBox { id: unboundCheckBox; x: 100; y: 100; text: "unbound" }
    SignalSpy { id: checkSpy; target: unboundCheckBox; signalName: "clicked" }

    SpinBox { id: spinBox; x: 10; y: 140; text: "12" }
    SignalSpy { id: spinUpSpy; target: spinBox; signalName: "up" }
    SignalSpy { id: spinDownSpy; target: spinBox; signalName: "down" }

    Button { id: button; x: 100; y: 140; text: "Apply" }
    SignalSpy { id: buttonSpy; target: button; signalName: "pressed" }

    TextButton { id: textButton; x: 200; y: 140; text: "Reset" }
    SignalSpy { id: textButtonSpy; target: textButton; signalName: "pressed" }

    // A click on the swatch must not reach what lies under it.
    MouseArea {
        id: underCell
        property int clicks: 0
        x: 280
        y: 130
        width: 60
        height: 40
        onClicked: clicks += 1
    }
    ColorCell { id: colorCell; x: 295; y: 144; cellColor: "orange" }

    TabWidget {
        id: tabWidget
        x: 450
        y: 10
        width: 200
        height: 120

        Item {
            property string title: "First"
            property int clicks: 0
            MouseArea { anchors.fill: parent; onClicked: parent.clicks += 1 }
        }
        Item {
            property string title: "Second"
            property int clicks: 0
            MouseArea { anchors.fill: parent; onClicked: parent.clicks += 1 }
        }
    }

    ScrollablePane {
        id: pane
        x: 450
        y: 200
        width: 200
        height: 300
        contentWidth: 180
        contentHeight: 1000

        Rectangle { width: 180; height: 1000; color: "#203040" }
    }

    PanelFrame {
        id: frame
        x: 10
        y: 260
        width: 400
        height: 360
        title: "Widgets"

        InfoText { x: 12; y: 44; text: "<b>Info</b> &amp; text" }
        PanelText { x: 240; y: 46; text: "<i>Panel</i> text" }
        ColorCell { x: 12; y: 80; cellColor: "orange" }
        ColorCell { x: 52; y: 80; cellColor: "#40ff40" }
        Button { x: 100; y: 74; text: "Button" }
        TextButton { x: 210; y: 78; text: "Text" }
        TextToggle { x: 290; y: 78; enabled: true }
        CheckBox { x: 12; y: 110; text: "Checked"; checked: true }
        CheckBox { x: 120; y: 110; text: "Unchecked" }
        ChoiceBox { x: 240; y: 106; text: "Choice"; maxIndex: 3 }
        SpinBox { x: 12; y: 140; text: "42" }
        Slider { x: 80; y: 150; width: 300; minValue: 0; maxValue: 10; value: 3 }
        TabWidget {
            x: 80
            y: 190
            width: 300
            height: 60
            Item { property string title: "Current tab" }
            Item { property string title: "Other tab" }
        }
        ScrollablePane {
            x: 12
            y: 260
            width: 376
            height: 90
            contentWidth: 356
            contentHeight: 200
            PanelText { text: "Scrollable content" }
        }
    }

    TestCase {
        name: "PanelWidgets"
        when: windowShown

        function colorText(c) {
            return String(c);
        }

        function test_choiceBoxSteps_data() {
            return [
                { tag: "wrapping up", wrap: true, step: "up", expected: [1, 2, 0] },
                { tag: "wrapping down", wrap: true, step: "down", expected: [2, 1, 0] },
                { tag: "stopping up", wrap: false, step: "up", expected: [1, 2, 2] },
                { tag: "stopping down", wrap: false, step: "down", expected: [0, 0, 0] },
            ];
        }

        function test_choiceBoxSteps(data) {
            choiceBox.wrap = data.wrap;
            choiceBox.currentIndex = 0;
            var seen = [];
            for (var i = 0; i < data.expected.length; ++i) {
                if (data.step === "up")
                    choiceBox.up();
                else
                    choiceBox.down();
                seen.push(choiceBox.currentIndex);
            }
            compare(seen, data.expected);
        }

        function test_choiceBoxArrowsAndKeys() {
            choiceBox.wrap = false;
            choiceBox.currentIndex = 0;
            // The arrows stand right of the 60-pixel text, 10 pixels apart.
            var arrows = choiceBox.children[0].children[1];
            mouseClick(arrows.children[0], 6, 4);
            compare(choiceBox.currentIndex, 1);
            mouseClick(arrows.children[1], 6, 4);
            compare(choiceBox.currentIndex, 0);
            choiceBox.forceActiveFocus();
            keyClick(Qt.Key_Up);
            keyClick(Qt.Key_Up);
            compare(choiceBox.currentIndex, 2);
            keyClick(Qt.Key_Down);
            compare(choiceBox.currentIndex, 1);
        }

        function test_sliderPlacesHandle_data() {
            // Bar 400 - 12 = 388 pixels for 4 .. 13.
            return [
                { tag: "below the range", value: 1, x: -129.333333 },
                { tag: "inside", value: 8.5, x: 194 },
                { tag: "at the top", value: 13, x: 388 },
            ];
        }

        function test_sliderPlacesHandle(data) {
            slider.value = data.value;
            fuzzyCompare(findChild(slider, "handle").x, data.x, 1e-3);
        }

        function test_sliderDragStaysWithinLimits() {
            var handle = findChild(slider, "handle");
            // Drags from the handle's middle, in the slider's own (unmoving) coordinates.
            slider.value = 8.5;
            mouseDrag(slider, handle.x + 6, handle.y + 6, 1000, 0);
            compare(slider.value, 13);
            compare(handle.x, 388);
            mouseDrag(slider, handle.x + 6, handle.y + 6, -1000, 0);
            compare(slider.value, 4);
            compare(handle.x, 0);
            mouseDrag(slider, handle.x + 6, handle.y + 6, 97, 0);
            compare(handle.x, 97);
            fuzzyCompare(slider.value, 4 + 9 * 97 / 388, 1e-9);
        }

        function test_textToggleEmitsNewState() {
            toggle.enabled = false;
            toggleSpy.clear();
            mouseClick(toggle);
            mouseClick(toggle);
            compare(toggleSpy.count, 2);
            compare(toggleSpy.signalArguments[0][0], true);
            compare(toggleSpy.signalArguments[1][0], false);
            compare(toggle.text, "Off");
        }

        function test_checkBoxLeavesCheckedToItsOwner() {
            var mark = unboundCheckBox.children[0].children[0];
            mouseClick(unboundCheckBox);
            mouseClick(unboundCheckBox);
            compare(checkSpy.count, 2);
            compare(unboundCheckBox.checked, false);
            compare(mark.opacity, 0.01);
        }

        function test_onlyTheCurrentTabPageTakesClicks() {
            var first = tabWidget.children[1].children[0];
            var second = tabWidget.children[1].children[1];
            compare(tabWidget.current, 0);
            mouseClick(tabWidget, 100, 80);
            compare([first.clicks, second.clicks], [1, 0]);
            compare([first.opacity, second.opacity], [1, 0]);
            // The second tab's header, then the same place on the page.
            mouseClick(tabWidget, 150, 16);
            compare(tabWidget.current, 1);
            mouseClick(tabWidget, 100, 80);
            compare([first.clicks, second.clicks], [1, 1]);
            compare([first.enabled, second.enabled], [false, true]);
            compare([first.opacity, second.opacity], [0, 1]);
            tabWidget.current = 0;
        }

        // The arrows are as bright with the focus as without; a frame shows the focus.
        function test_spinBoxFrameShowsFocus() {
            var column = spinBox.children[0];
            var upArrow = column.children[0].children[0];
            var downArrow = column.children[2].children[0];
            var frame = findChild(spinBox, "focusFrame");
            button.forceActiveFocus();
            compare([upArrow.opacity, downArrow.opacity, frame.visible], [1, 1, false]);
            mouseClick(column.children[0]);
            verify(spinBox.activeFocus);
            compare([upArrow.opacity, downArrow.opacity, frame.visible], [1, 1, true]);
            compare(spinUpSpy.count, 1);
            mouseClick(column.children[2]);
            compare(spinDownSpy.count, 1);
            keyClick(Qt.Key_Up);
            compare(spinUpSpy.count, 2);
            keyClick(Qt.Key_Down);
            compare(spinDownSpy.count, 2);
        }

        function test_clicksFlashWhite_data() {
            return [
                { tag: "Button", item: button, label: button.children[1], spy: buttonSpy },
                { tag: "TextButton", item: textButton, label: textButton, spy: textButtonSpy },
                { tag: "TextToggle", item: toggle, label: toggle, spy: toggleSpy },
            ];
        }

        function test_clicksFlashWhite(data) {
            var label = data.label;
            data.spy.clear();
            compare(colorText(label.color), "#72c0ff");
            mouseClick(data.item);
            compare(data.spy.count, 1);
            compare(colorText(label.color), "#ffffff");
            // The fade runs 300 ms: it may lag on a busy machine, never lead.
            wait(100);
            verify(colorText(label.color) !== "#72c0ff", "back to its colour within 100 ms");
            tryVerify(function() { return colorText(label.color) === "#72c0ff"; }, 60000);
        }

        function test_colorCellTakesItsClicks() {
            mouseClick(underCell, 5, 5);
            compare(underCell.clicks, 1);
            mouseClick(colorCell);
            compare(underCell.clicks, 1);
        }

        function test_scrollablePaneStopsAtBothEnds() {
            var flickable = pane.children[0];
            var upArrow = pane.children[1];
            var downArrow = pane.children[2];
            // 1000 pixels of content in 300 - 2 x 20 shown: 740 to scroll.
            compare(flickable.contentY, 0);
            compare([upArrow.opacity, downArrow.opacity], [0.1, 1]);
            for (var i = 0; i < 9; ++i)
                mouseClick(downArrow);
            compare(flickable.contentY, 740);
            compare([upArrow.opacity, downArrow.opacity], [1, 0.1]);
            mouseClick(upArrow);
            compare(flickable.contentY, 640);
            compare([upArrow.opacity, downArrow.opacity], [1, 1]);
            for (i = 0; i < 8; ++i)
                mouseClick(upArrow);
            compare(flickable.contentY, 0);
            compare([upArrow.opacity, downArrow.opacity], [0.1, 1]);
        }

        function test_textsShowMarkupAsTyped() {
            var info = frame.children[3];
            var panelText = frame.children[4];
            compare(info.textFormat, Text.PlainText);
            compare(panelText.textFormat, Text.PlainText);
            compare(info.text, "<b>Info</b> &amp; text");
        }

        function test_frameStatesAndPixels() {
            compare(frame.opacity, 0);
            frame.show();
            compare(frame.state, "visible");
            tryCompare(frame, "opacity", 1, 60000);
            wait(50);
            var image = grabImage(ground);
            image.save(screenshotDirectory + "/panel_widgets.png");
            // 0.7 x 0x30 over black inside the frame, below the title bar and clear of the widgets.
            var c = image.pixel(frame.x + 395 - 10, frame.y + 40);
            verify(Math.abs(c.r * 255 - 33.6) <= 2, "frame interior red " + c.r * 255);
            verify(Math.abs(c.g * 255 - 33.6) <= 2, "frame interior green " + c.g * 255);
            verify(Math.abs(c.b * 255 - 33.6) <= 2, "frame interior blue " + c.b * 255);
            // Outside the frame the ground is black.
            c = image.pixel(frame.x + frame.width + 5, frame.y + 40);
            compare([c.r, c.g, c.b], [0, 0, 0]);

            // The close icon hides the frame.
            mouseClick(frame, frame.width - 18, 18);
            compare(frame.state, "");
            tryCompare(frame, "opacity", 0, 60000);
        }
    }
}
