// The panel's section of the file's figures (SceneStatistics), closed at first: a click on
// its title opens or closes it. Its controls carry their ids as object names, for the tests.
pragma ComponentBehavior: Bound

import QtQuick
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

    FigureGrid {
        id: statisticsGrid
        objectName: "statisticsGrid"
        Layout.fillWidth: true
        visible: section.open
        entries: section.statistics.entries
    }
}
