// A list entry with a switch: a name, grey while switched off and cut at the right with
// an ellipsis when too long, beside the switch. The entry shows `switchedOn` and reports the
// user's toggling through switched(); who owns the state sets it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ItemDelegate {
    id: entry

    property string name
    property bool switchedOn

    signal switched(bool switchedOn)

    padding: 0
    leftPadding: 4
    background: Item {}
    contentItem: RowLayout {
        spacing: 4

        Label {
            Layout.fillWidth: true
            text: entry.name
            color: entry.switchedOn ? "#bbbbbb" : "#555577"
            font.pixelSize: 13
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        Switch {
            checked: entry.switchedOn
            onToggled: entry.switched(checked)
        }
    }
}
