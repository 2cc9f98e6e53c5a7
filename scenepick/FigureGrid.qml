// Names and their values in two columns, a row each (the file's figures, a node's
// transform). `entries` holds maps of "name" and "value" (text).
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

GridLayout {
    id: grid

    required property var entries

    columns: 2
    columnSpacing: 8
    rowSpacing: 2

    Repeater {
        model: grid.entries.length * 2
        delegate: Label {
            required property int index
            readonly property var entry: grid.entries[Math.floor(index / 2)]
            readonly property bool isValue: index % 2 === 1
            // A label may outlive its entry for a moment when the entries are replaced.
            text: (isValue ? entry?.value : entry?.name) ?? ""
            Layout.fillWidth: isValue
            color: isValue ? "#bbbbbb" : "#aaaacc"
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }
}
