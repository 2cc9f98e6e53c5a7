// An entry of a list of which one is in use (a material, a camera, an animation): its
// text, highlighted while it is the one in use.
import QtQuick
import QtQuick.Controls

ItemDelegate {
    id: entry

    contentItem: Label {
        text: entry.text
        color: entry.highlighted ? "#ffffff" : "#bbbbbb"
        font.pixelSize: 13
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        color: entry.highlighted ? "#4a4a7a" : "transparent"
        radius: 4
    }
}
