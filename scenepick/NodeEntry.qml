// A row of the node tree: indented by the node's depth, an arrow that expands or
// collapses its children, its name and what it holds, and a box that shows or hides it
// in the view. Filled while selected, outlined while its model uses the selected
// material; its name greys while it does not show (it or an ancestor is hidden).
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ItemDelegate {
    id: entry

    required property int index
    required property string name
    required property string contents
    required property int depth
    required property bool hasChildren
    required property bool expanded
    required property bool nodeVisible
    required property bool shown
    required property bool selected
    required property bool usesMaterial

    // Levels beyond this one are not indented further (the panel is narrow); their
    // level is written before the name instead.
    readonly property int indentedLevels: 8
    readonly property real indentPerLevel: 8

    signal expandToggled()
    signal visibilityToggled(bool switchedOn)

    padding: 0
    leftPadding: Math.min(depth, indentedLevels) * indentPerLevel
    background: Rectangle {
        color: entry.selected ? "#4a4a7a" : "transparent"
        border.color: entry.usesMaterial ? "#9a9ad8" : "transparent"
        border.width: 1
        radius: 4
    }
    contentItem: RowLayout {
        spacing: 2

        Label {
            id: arrow
            objectName: "expander"
            Layout.preferredWidth: 12
            text: entry.hasChildren ? (entry.expanded ? "▾" : "▸") : ""
            color: "#aaaacc"
            font.pixelSize: 12

            TapHandler {
                enabled: entry.hasChildren
                onTapped: entry.expandToggled()
            }
        }
        Label {
            visible: entry.depth > entry.indentedLevels
            text: entry.depth
            color: "#666688"
            font.pixelSize: 10
        }
        Label {
            Layout.fillWidth: true
            text: entry.name
            color: entry.shown ? (entry.selected ? "#ffffff" : "#bbbbbb") : "#555577"
            font.pixelSize: 12
            elide: Text.ElideRight
        }
        Label {
            text: entry.contents
            color: "#8888aa"
            font.pixelSize: 10
        }
        CheckBox {
            objectName: "visibilityBox"
            padding: 0
            checked: entry.nodeVisible
            onToggled: entry.visibilityToggled(checked)
        }
    }
}
