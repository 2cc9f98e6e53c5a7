// The panel's section of the file's animations, shown while the file has any: an entry
// per animation (a click shows it and plays it, looping), a play/pause button and a
// slider over the current animation's time.
// Its controls carry their ids as object names, for the tests.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: section

    required property SceneAnimations animations
    property bool playing: false

    spacing: 12
    visible: animations.names.length > 0

    Connections {
        target: section.animations
        function onAnimationsChanged() { section.playing = false }
    }

    FrameAnimation {
        running: section.playing && section.animations.current >= 0
        onTriggered: section.animations.advance(frameTime)
    }

    SectionLabel { text: "Animations" }

    ListView {
        id: animationList
        objectName: "animationList"
        Layout.fillWidth: true
        Layout.preferredHeight: contentHeight
        interactive: false
        model: section.animations.names
        delegate: SelectableEntry {
            required property string modelData
            required property int index
            width: animationList.width
            text: modelData
            highlighted: index === section.animations.current
            onClicked: {
                section.animations.current = index
                section.playing = true
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 4
        enabled: section.animations.current >= 0

        Button {
            id: playButton
            objectName: "playButton"
            text: section.playing ? qsTr("Pause") : qsTr("Play")
            onClicked: section.playing = !section.playing
        }
        Slider {
            id: timeSlider
            objectName: "timeSlider"
            Layout.fillWidth: true
            from: 0
            to: Math.max(section.animations.durationS, 1e-6)
            value: section.animations.timeS
            onMoved: section.animations.timeS = value
        }
    }

    Label {
        id: timeLabel
        objectName: "timeLabel"
        visible: section.animations.current >= 0
        text: qsTr("%1 s of %2 s").arg(section.animations.timeS.toFixed(2)).arg(section.animations.durationS.toFixed(2))
        color: "#bbbbbb"
        font.pixelSize: 12
    }
}
