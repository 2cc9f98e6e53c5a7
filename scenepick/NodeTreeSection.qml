// The panel's section of the scene's node tree (SceneTree), closed at first: a click on
// its title opens or closes it. A row per node whose ancestors are expanded, in a list of
// its own that scrolls when the tree is taller than `maximumListHeight`; a click on a row
// selects its node, whose transform in the file is shown below the list. Its controls
// carry their ids as object names, for the tests.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: section

    required property SceneTree tree
    property bool open: false
    readonly property real maximumListHeight: 320

    // Opens the section and scrolls the list to the selected row; returns that row's
    // item, or null when none is selected.
    function revealSelected(): Item {
        section.open = true
        if (section.tree.selectedRow < 0)
            return null
        nodeList.forceLayout()
        nodeList.positionViewAtIndex(section.tree.selectedRow, ListView.Contain)
        return nodeList.itemAtIndex(section.tree.selectedRow)
    }

    spacing: 12
    visible: nodeList.count > 0

    SectionLabel {
        id: nodeTreeTitle
        objectName: "nodeTreeTitle"
        Layout.fillWidth: true
        text: (section.open ? "▾ " : "▸ ") + "Nodes"

        TapHandler {
            onTapped: section.open = !section.open
        }
    }

    ListView {
        id: nodeList
        objectName: "nodeList"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, section.maximumListHeight)
        visible: section.open
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: section.tree
        ScrollBar.vertical: ScrollBar {
            id: treeScrollBar
        }
        delegate: NodeEntry {
            id: nodeEntry
            // Clear of the scroll bar, which lies over the list's right edge.
            width: nodeList.width - treeScrollBar.width
            onClicked: section.tree.select(nodeEntry.index)
            onExpandToggled: section.tree.setExpanded(nodeEntry.index, !nodeEntry.expanded)
            onVisibilityToggled: switchedOn => section.tree.setNodeVisible(nodeEntry.index, switchedOn)
        }
    }

    FigureGrid {
        id: transformGrid
        objectName: "transformGrid"
        Layout.fillWidth: true
        visible: section.open && section.tree.selectedTransform.length > 0
        entries: section.tree.selectedTransform
    }
}
