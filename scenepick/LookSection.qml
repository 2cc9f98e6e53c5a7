// The panel's section of how the view draws the scene: as wireframe or shaded, and over
// the background colour or the environment that lights it (while it does).
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts

ColumnLayout {
    id: section

    property bool wireframe: false
    property bool environmentBackground: false
    // Whether the environment lights the scene: only then can it be the background.
    property bool environmentLit: false

    spacing: 0

    SectionLabel {
        Layout.fillWidth: true
        Layout.bottomMargin: 12
        text: "Look"
    }
    SwitchEntry {
        id: wireframeEntry
        objectName: "wireframeEntry"
        Layout.fillWidth: true
        name: "Wireframe"
        switchedOn: section.wireframe
        onSwitched: switchedOn => section.wireframe = switchedOn
    }
    SwitchEntry {
        id: backgroundEntry
        objectName: "backgroundEntry"
        Layout.fillWidth: true
        enabled: section.environmentLit
        name: "Environment background"
        switchedOn: section.environmentBackground && section.environmentLit
        onSwitched: switchedOn => section.environmentBackground = switchedOn
    }
}
