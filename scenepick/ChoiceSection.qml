// A section of the panel that lists what the file offers to choose from (its scenes, its
// material variants) under its title, highlighting the entry shown; a click on another
// entry asks for it (`chosen`), and the owner shows it.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts

ColumnLayout {
    id: section

    required property string title
    required property list<string> entries
    // The entry shown.
    required property int currentIndex

    signal chosen(int index)

    spacing: 12

    SectionLabel { text: section.title }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0

        Repeater {
            model: section.entries
            delegate: SelectableEntry {
                required property string modelData
                required property int index
                Layout.fillWidth: true
                text: modelData
                highlighted: index === section.currentIndex
                onClicked: {
                    if (index !== section.currentIndex)
                        section.chosen(index)
                }
            }
        }
    }
}
