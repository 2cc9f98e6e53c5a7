// The panel's section of the file's validation report (SceneFileCheck.report), closed at
// first with the counts in its title: a click on the title opens or closes the list of
// findings, each its severity, where in the file's JSON (a JSON pointer) and what. Its
// controls carry their ids as object names, for the tests.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: section

    // Maps of "severity" ("error", "warning", "info"), "path" and "message".
    required property var report
    property bool open: false

    readonly property int errors: report.filter(finding => finding.severity === "error").length
    readonly property int warnings: report.filter(finding => finding.severity === "warning").length
    readonly property int infos: report.filter(finding => finding.severity === "info").length

    function counted(count, singular, plural) {
        return count + " " + (count === 1 ? singular : plural)
    }

    spacing: 12

    SectionLabel {
        id: validationTitle
        objectName: "validationTitle"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: (section.open ? "▾ " : "▸ ") + "Validation: "
              + section.counted(section.errors, "error", "errors") + ", "
              + section.counted(section.warnings, "warning", "warnings")
              + (section.infos > 0 ? ", " + section.counted(section.infos, "info", "infos") : "")

        TapHandler {
            onTapped: section.open = !section.open
        }
    }

    ColumnLayout {
        id: validationList
        objectName: "validationList"
        Layout.fillWidth: true
        visible: section.open
        spacing: 6

        Label {
            visible: section.report.length === 0
            text: "Nothing to report"
            color: "#666688"
            font.pixelSize: 12
        }

        Repeater {
            model: section.report
            delegate: ColumnLayout {
                id: finding
                required property var modelData
                objectName: "validationFinding"
                Layout.fillWidth: true
                spacing: 1

                Label {
                    objectName: "findingPlace"
                    Layout.fillWidth: true
                    text: finding.modelData.severity.toUpperCase() + "  " + (finding.modelData.path || "(the whole file)")
                    color: finding.modelData.severity === "error" ? "#ff7a6e"
                         : finding.modelData.severity === "warning" ? "#ffd58a" : "#8ab4ff"
                    font.pixelSize: 11
                    elide: Text.ElideMiddle
                }
                Label {
                    objectName: "findingMessage"
                    Layout.fillWidth: true
                    text: finding.modelData.message
                    color: "#bbbbbb"
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
