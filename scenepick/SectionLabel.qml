// The title of a section of the panel, in small spaced capitals.
import QtQuick
import QtQuick.Controls

Label {
    color: "#aaaacc"
    font.pixelSize: 11
    font.capitalization: Font.AllUppercase
    font.letterSpacing: 1.2
}
