// A root document that shows a window and then ends the event loop with code 3.
import QtQuick

Window {
    width: 320
    height: 200
    visible: true
    onFrameSwapped: Qt.exit(3)
}
