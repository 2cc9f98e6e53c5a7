// The panel's section of the file's figures (SceneStatistics), closed at first: a click on
// its title opens or closes it. Its controls carry their ids as object names, for the tests.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: section

    required property SceneStatistics statistics
    property bool open: false

    spacing: 12
    visible: statistics.entries.length > 0

    SectionLabel {
        id: statisticsTitle
        objectName: "statisticsTitle"
        Layout.fillWidth: true
        text: (section.open ? "▾ " : "▸ ") + "Statistics"

        TapHandler {
            onTapped: section.open = !section.open
        }
    }

    GridLayout {
        id: statisticsGrid
        objectName: "statisticsGrid"
        Layout.fillWidth: true
        visible: section.open
        columns: 2
        columnSpacing: 8
        rowSpacing: 2

        // A name and its value per figure, a row each.
        Repeater {
            model: section.statistics.entries.length * 2
            delegate: Label {
                required property int index
                readonly property var figure: section.statistics.entries[Math.floor(index / 2)]
                readonly property bool isValue: index % 2 === 1
                // A label may outlive its figure for a moment when another file replaces them.
                text: (isValue ? figure?.value : figure?.name) ?? ""
                Layout.fillWidth: isValue
                color: isValue ? "#bbbbbb" : "#aaaacc"
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }
    }
}
