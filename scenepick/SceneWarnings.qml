// What of an opened file does not show as the file asks (an extension the engine does not
// support, a texture that does not decode, primitives that are not drawn), one line each,
// in a bar across the top of the view. It shows nothing while there is nothing to say.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

Rectangle {
    id: bar

    // One sentence each (SceneFileCheck.warnings).
    required property list<string> warnings

    visible: warnings.length > 0
    implicitHeight: lines.implicitHeight + 12
    color: "#d9322a1c"

    Column {
        id: lines
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 8
        spacing: 2

        Repeater {
            model: bar.warnings
            delegate: Label {
                required property string modelData
                width: lines.width
                wrapMode: Text.Wrap
                text: "Warning: " + modelData
                color: "#ffd58a"
                font.pixelSize: 12
            }
        }
    }
}
