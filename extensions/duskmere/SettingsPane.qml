// The fog scene's settings drawer: a round button that opens a 300-pixel drawer from the
// left edge, a scrolling column of collapsible sections of restyled controls, and every
// setting exported as a property of the root, which Main reads (settings.fogSpeed).
// Controls show their defaults and are changed only by the user; the exported properties
// follow them through bindings. Colours come from the palette below only.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Item {
    id: root

    width: settingsDrawer.width
    height: parent ? parent.height : 0

    // Palette.
    readonly property color clBg: "#11111b"
    readonly property color clSurface: "#1e1e2e"
    readonly property color clSurface2: "#27273d"
    readonly property color clBorder: "#313244"
    readonly property color clTextPrimary: "#cdd6f4"
    readonly property color clTextMuted: "#6c7086"
    readonly property color clBlue: "#89b4fa"
    readonly property color clGreen: "#a6e3a1"
    readonly property color clYellow: "#f9e2af"
    readonly property color clRed: "#f38ba8"
    readonly property color clPurple: "#cba6f7"
    readonly property color clTeal: "#94e2d5"
    readonly property color clOrange: "#fab387"

    // Drawer state: whether it shows, and the x where the view starts (its right edge).
    property alias drawerVisible: settingsDrawer.visible
    readonly property real viewX: settingsDrawer.visible ? settingsDrawer.x + settingsDrawer.width : 0

    // Exported settings.
    readonly property vector3d eulerRotation: Qt.vector3d(rotationXRow.value, rotationYRow.value, 0)
    readonly property bool spotLightEnabled: spotLightRow.lightOn
    readonly property bool dirLightEnabled: dirLightRow.lightOn
    readonly property bool pointLightEnabled: pointLightRow.lightOn
    readonly property bool iesLights: iesLightsRow.lightOn
    readonly property int iesLightIndex: iesIndexBox.value
    readonly property bool spotLightShadow: spotLightRow.shadowOn
    readonly property bool dirLightShadow: dirLightRow.shadowOn
    readonly property bool pointLightShadow: pointLightRow.shadowOn
    readonly property bool iesLightsShadow: iesLightsRow.shadowOn
    readonly property bool sceneVisible: sceneBox.checked
    readonly property real fogSpeed: fogSpeedRow.value
    readonly property real fogVolumeNoiseScale: noiseScaleRow.value
    readonly property color fogVolumeColor: Qt.rgba(fogRedRow.value, fogGreenRow.value, fogBlueRow.value, 1.0)
    readonly property real fogVolumeDensity: densityRow.value
    readonly property real fogVolumeAnisotropy: anisotropyRow.value
    readonly property real fogAmbientEnergy: ambientEnergyRow.value
    readonly property bool fogVolumeHeightEnabled: heightFalloffBox.checked
    readonly property real fogVolumeHeightLeastY: leastIntenseYRow.value
    readonly property real fogVolumeHeightMostY: mostIntenseYRow.value
    readonly property real fogVolumeHeightCurve: heightCurveRow.value
    readonly property bool enableMotionVectorTAA: motionVectorTaaBox.checked
    readonly property real jitterIntensity: jitterIntensityRow.value
    readonly property real shadowFactor: shadowFactorRow.value
    readonly property real shadowBias: shadowBiasRow.value
    readonly property real shadowMapFar: shadowMapFarRow.value
    // Combo boxes export their index: the integer value of the engine's enumeration.
    readonly property int softShadowQuality: softShadowRow.currentIndex
    readonly property int shadowMapQuality: mapQualityRow.currentIndex
    readonly property bool lockShadowmapTexels: lockTexelsBox.checked
    readonly property int csmNumSplits: numSplitsRow.currentIndex
    readonly property real csmSplit1: split1Row.value
    readonly property real csmSplit2: split2Row.value
    readonly property real csmSplit3: split3Row.value
    readonly property real csmBlendRatio: blendRatioRow.value
    readonly property real pcfFactor: pcfFactorRow.value
    readonly property real clipFar: clipFarRow.value

    RoundButton {
        id: iconOpen
        x: 10 + root.viewX
        y: 10
        padding: 10
        icon.source: "assets/sliders.svg"
        icon.width: 25
        icon.height: 25
        onClicked: settingsDrawer.visible = !settingsDrawer.visible
    }

    Drawer {
        id: settingsDrawer
        edge: Qt.LeftEdge
        interactive: false
        modal: false
        height: parent ? parent.height : 0
        width: 300
        background: Rectangle { color: root.clBg }

        enter: Transition {
            NumberAnimation { property: "position"; to: 1.0; duration: 280; easing.type: Easing.OutCubic }
        }
        exit: Transition {
            NumberAnimation { property: "position"; to: 0.0; duration: 280; easing.type: Easing.InCubic }
        }

        Page {
            anchors.fill: parent
            background: Rectangle { color: root.clBg }

            header: Rectangle {
                width: parent ? parent.width : 0
                height: 46
                color: root.clSurface

                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    color: root.clBorder
                }
                Label {
                    anchors.centerIn: parent
                    text: qsTr("SETTINGS")
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: root.clTextPrimary
                }
            }

            ScrollView {
                id: settingsScroll
                anchors.fill: parent
                contentWidth: availableWidth
                ScrollBar.vertical.policy: ScrollBar.AsNeeded
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                ColumnLayout {
                    id: settingsArea
                    width: settingsScroll.availableWidth
                    spacing: 0

                    // A section's title bar; a click folds its content in or out.
                    component SectionHeader: Rectangle {
                        id: header
                        property string title: ""
                        property color accent: root.clBlue
                        property bool expanded: true

                        Layout.fillWidth: true
                        implicitHeight: 34
                        color: Qt.rgba(accent.r, accent.g, accent.b, 0.09)

                        Rectangle {
                            width: 3
                            height: parent.height
                            radius: 1
                            color: header.accent
                        }
                        Label {
                            anchors.left: parent.left
                            anchors.leftMargin: 14
                            anchors.verticalCenter: parent.verticalCenter
                            text: header.title
                            font.pixelSize: 10
                            font.weight: Font.DemiBold
                            font.capitalization: Font.AllUppercase
                            color: header.accent
                        }
                        Label {
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: header.expanded ? "▴" : "▾"
                            font.pixelSize: 10
                            color: Qt.rgba(header.accent.r, header.accent.g, header.accent.b, 0.55)
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: header.expanded = !header.expanded
                        }
                    }

                    // A labelled slider with its value written out to numDecimals decimals.
                    component SliderRow: ColumnLayout {
                        id: sliderRow
                        property string label: ""
                        property alias value: slider.value
                        property alias from: slider.from
                        property alias to: slider.to
                        property alias stepSize: slider.stepSize
                        property int numDecimals: 0
                        property color accentColor: root.clBlue
                        readonly property int handleSize: 14

                        Layout.fillWidth: true
                        Layout.leftMargin: 14
                        Layout.rightMargin: 14
                        Layout.topMargin: 8
                        spacing: 3

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Label {
                                Layout.fillWidth: true
                                text: sliderRow.label
                                font.pixelSize: 11
                                color: root.clTextMuted
                                elide: Text.ElideRight
                            }
                            Label {
                                Layout.minimumWidth: 44
                                text: slider.value.toFixed(sliderRow.numDecimals)
                                font.pixelSize: 11
                                font.weight: Font.Medium
                                color: root.clTextPrimary
                                horizontalAlignment: Text.AlignRight
                            }
                        }
                        Slider {
                            id: slider
                            Layout.fillWidth: true
                            Layout.preferredHeight: 22
                            stepSize: 0.01

                            background: Rectangle {
                                x: slider.leftPadding
                                y: slider.topPadding + (slider.availableHeight - height) / 2
                                width: slider.availableWidth
                                height: 4
                                radius: 2
                                color: root.clBorder

                                // The fill ends under the handle's centre.
                                Rectangle {
                                    width: sliderRow.handleSize / 2
                                           + slider.visualPosition * (parent.width - sliderRow.handleSize)
                                    height: parent.height
                                    radius: 2
                                    color: sliderRow.accentColor
                                }
                            }
                            handle: Rectangle {
                                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                                y: slider.topPadding + (slider.availableHeight - height) / 2
                                width: sliderRow.handleSize
                                height: sliderRow.handleSize
                                radius: sliderRow.handleSize / 2
                                color: slider.pressed ? Qt.lighter(sliderRow.accentColor, 1.5)
                                     : slider.hovered ? Qt.lighter(sliderRow.accentColor, 1.2)
                                     : sliderRow.accentColor
                                Behavior on color { ColorAnimation { duration: 100 } }
                            }
                        }
                    }

                    // A check box with a square accent indicator and a primary-coloured label, or
                    // with `compact` a smaller indicator and a smaller, muted label.
                    component StyledCheckBox: CheckBox {
                        id: styledBox
                        property color accentColor: root.clBlue
                        property bool compact: false

                        Layout.leftMargin: 14
                        Layout.topMargin: 4

                        indicator: Rectangle {
                            x: styledBox.leftPadding
                            y: (styledBox.height - height) / 2
                            implicitWidth: styledBox.compact ? 13 : 16
                            implicitHeight: implicitWidth
                            radius: styledBox.compact ? 2 : 3
                            color: styledBox.checked ? styledBox.accentColor : "transparent"
                            border.width: 1.5
                            border.color: styledBox.checked ? styledBox.accentColor : root.clBorder
                            Behavior on color { ColorAnimation { duration: 100 } }

                            Label {
                                anchors.centerIn: parent
                                visible: styledBox.checked
                                text: "✓"
                                font.pixelSize: styledBox.compact ? 9 : 10
                                color: root.clBg
                            }
                        }
                        contentItem: Label {
                            text: styledBox.text
                            font.pixelSize: styledBox.compact ? 10 : 12
                            color: styledBox.compact ? root.clTextMuted : root.clTextPrimary
                            verticalAlignment: Text.AlignVCenter
                            leftPadding: styledBox.indicator.width + (styledBox.compact ? 4 : 6)
                            elide: Text.ElideRight
                        }
                    }

                    // The small "shadow" box in front of each light's box.
                    component ShadowCheckBox: StyledCheckBox {
                        compact: true
                        text: qsTr("shadow")
                        Layout.leftMargin: 0
                        Layout.topMargin: 0
                        // The row's margin insets it; the style's padding would crowd the
                        // IES row, which also holds the index box.
                        horizontalPadding: 0
                    }

                    // A labelled combo box whose index is the setting.
                    component ComboRow: RowLayout {
                        id: comboRow
                        property string label: ""
                        property alias model: combo.model
                        property alias currentIndex: combo.currentIndex
                        property color accentColor: root.clBlue
                        property int comboWidth: 100

                        Layout.fillWidth: true
                        Layout.leftMargin: 14
                        Layout.rightMargin: 14
                        Layout.topMargin: 8
                        spacing: 8

                        Label {
                            Layout.fillWidth: true
                            text: comboRow.label
                            font.pixelSize: 11
                            color: root.clTextMuted
                            elide: Text.ElideRight
                        }
                        ComboBox {
                            id: combo
                            Layout.preferredWidth: comboRow.comboWidth
                            Layout.preferredHeight: 26
                            font.pixelSize: 11

                            contentItem: Label {
                                text: combo.displayText
                                font.pixelSize: 11
                                color: root.clTextPrimary
                                verticalAlignment: Text.AlignVCenter
                                leftPadding: 8
                                rightPadding: 24
                                elide: Text.ElideRight
                            }
                            indicator: Label {
                                x: combo.width - width - 6
                                y: (combo.height - height) / 2
                                text: "▾"
                                font.pixelSize: 9
                                color: root.clTextMuted
                            }
                            background: Rectangle {
                                radius: 4
                                color: combo.hovered ? root.clSurface2 : root.clSurface
                                border.width: 1
                                border.color: combo.hovered ? comboRow.accentColor : root.clBorder
                                Behavior on border.color { ColorAnimation { duration: 120 } }
                            }
                            popup: Popup {
                                y: combo.height + 2
                                width: combo.width
                                padding: 4
                                background: Rectangle {
                                    radius: 5
                                    color: root.clSurface2
                                    border.width: 1
                                    border.color: root.clBorder
                                }
                                contentItem: ListView {
                                    clip: true
                                    implicitHeight: Math.min(contentHeight, 180)
                                    model: combo.popup.visible ? combo.delegateModel : null
                                    currentIndex: combo.highlightedIndex
                                    ScrollBar.vertical: ScrollBar {}
                                }
                            }
                            delegate: ItemDelegate {
                                id: entry
                                required property string modelData
                                required property int index

                                width: combo.width - 8
                                height: 26
                                highlighted: combo.highlightedIndex === index
                                contentItem: Label {
                                    text: entry.modelData
                                    font.pixelSize: 11
                                    leftPadding: 4
                                    verticalAlignment: Text.AlignVCenter
                                    color: entry.highlighted ? root.clTextPrimary : root.clTextMuted
                                }
                                background: Rectangle {
                                    radius: 3
                                    color: entry.highlighted ? root.clBorder : "transparent"
                                }
                            }
                        }
                    }

                    component SectionSep: Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: root.clBorder
                    }

                    // A light's row: its "shadow" box, dimmed while the light is off, then the
                    // light's own box; whatever else a row declares follows them.
                    component LightRow: RowLayout {
                        id: lightRow
                        required property string lightName
                        required property color accentColor
                        property alias lightOn: lightBox.checked
                        property alias shadowOn: shadowBox.checked

                        Layout.fillWidth: true
                        Layout.leftMargin: 14
                        Layout.rightMargin: 14
                        Layout.topMargin: 4
                        spacing: 8

                        ShadowCheckBox {
                            id: shadowBox
                            checked: true
                            accentColor: lightRow.accentColor
                            opacity: lightBox.checked ? 1.0 : 0.35
                            Behavior on opacity { NumberAnimation { duration: 120 } }
                        }
                        StyledCheckBox {
                            id: lightBox
                            Layout.fillWidth: true
                            Layout.leftMargin: 0
                            Layout.topMargin: 0
                            rightPadding: 0
                            text: lightRow.lightName
                            checked: true
                            accentColor: lightRow.accentColor
                        }
                    }

                    SectionHeader {
                        id: directionalHeader
                        title: qsTr("Directional Light")
                        accent: root.clYellow
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.bottomMargin: 6
                        spacing: 0
                        visible: directionalHeader.expanded

                        SliderRow {
                            id: rotationXRow
                            label: qsTr("Rotation X")
                            from: -180
                            to: 0
                            value: -160
                            accentColor: directionalHeader.accent
                        }
                        SliderRow {
                            id: rotationYRow
                            label: qsTr("Rotation Y")
                            from: -180
                            to: 180
                            value: 10
                            accentColor: directionalHeader.accent
                        }
                    }
                    SectionSep {}

                    SectionHeader {
                        id: lightsHeader
                        title: qsTr("Lights")
                        accent: root.clOrange
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.bottomMargin: 8
                        spacing: 0
                        visible: lightsHeader.expanded

                        LightRow {
                            id: spotLightRow
                            lightName: qsTr("Spot Light")
                            accentColor: root.clYellow
                        }
                        LightRow {
                            id: dirLightRow
                            lightName: qsTr("Directional Light")
                            accentColor: root.clYellow
                        }
                        LightRow {
                            id: pointLightRow
                            lightName: qsTr("Point Light")
                            accentColor: root.clRed
                        }
                        LightRow {
                            id: iesLightsRow
                            lightName: qsTr("IES Lights")
                            accentColor: root.clOrange
                            lightOn: false
                            // The profiled spot light is meant to be seen alone: switching it on
                            // switches the other lights off (they can be switched on again).
                            onLightOnChanged: {
                                if (lightOn) {
                                    dirLightRow.lightOn = false
                                    spotLightRow.lightOn = false
                                    pointLightRow.lightOn = false
                                }
                            }

                            Label {
                                text: qsTr("Index")
                                font.pixelSize: 11
                                color: root.clTextMuted
                                opacity: iesLightsRow.lightOn ? 1.0 : 0.35
                                Behavior on opacity { NumberAnimation { duration: 120 } }
                            }
                            SpinBox {
                                id: iesIndexBox
                                Layout.preferredWidth: 84
                                Layout.preferredHeight: 24
                                from: 0
                                to: 5
                                value: 0
                                enabled: iesLightsRow.lightOn
                                opacity: enabled ? 1.0 : 0.35
                                Behavior on opacity { NumberAnimation { duration: 120 } }
                                // The style's step buttons, narrower than its own 40 pixels, so that
                                // the value keeps room between them in 84 pixels.
                                up.indicator.implicitWidth: 24
                                down.indicator.implicitWidth: 24

                                background: Rectangle {
                                    radius: 4
                                    color: root.clSurface2
                                    border.width: 1
                                    border.color: iesIndexBox.activeFocus ? root.clOrange : root.clBorder
                                    Behavior on border.color { ColorAnimation { duration: 100 } }
                                }
                                contentItem: TextInput {
                                    text: iesIndexBox.textFromValue(iesIndexBox.value, iesIndexBox.locale)
                                    font.pixelSize: 11
                                    color: root.clTextPrimary
                                    horizontalAlignment: Qt.AlignHCenter
                                    verticalAlignment: Qt.AlignVCenter
                                    readOnly: !iesIndexBox.editable
                                    validator: iesIndexBox.validator
                                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                                }
                            }
                        }
                        StyledCheckBox {
                            id: sceneBox
                            text: qsTr("Scene")
                            checked: true
                            accentColor: root.clTeal
                        }
                    }
                    SectionSep {}

                    SectionHeader {
                        id: fogHeader
                        title: qsTr("Fog")
                        accent: root.clTeal
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.bottomMargin: 6
                        spacing: 0
                        visible: fogHeader.expanded

                        SliderRow {
                            id: fogSpeedRow
                            label: qsTr("Speed")
                            from: 0
                            to: 1
                            value: 0.4
                            numDecimals: 3
                            accentColor: root.clTeal
                        }
                        SliderRow {
                            id: noiseScaleRow
                            label: qsTr("Noise Scale")
                            from: 0.01
                            to: 4.0
                            value: 0.30
                            numDecimals: 2
                            accentColor: root.clTeal
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.leftMargin: 14
                            Layout.rightMargin: 14
                            Layout.topMargin: 8
                            spacing: 4
                            Label {
                                Layout.fillWidth: true
                                text: qsTr("Color")
                                font.pixelSize: 11
                                color: root.clTextMuted
                                elide: Text.ElideRight
                            }
                            Rectangle {
                                objectName: "fogColorSwatch"
                                implicitWidth: 44
                                implicitHeight: 14
                                radius: 2
                                color: root.fogVolumeColor
                                border.width: 1
                                border.color: root.clBorder
                            }
                        }
                        SliderRow {
                            id: fogRedRow
                            Layout.topMargin: 2
                            label: qsTr("R")
                            from: 0
                            to: 1
                            value: 1.0
                            numDecimals: 2
                            accentColor: root.clRed
                        }
                        SliderRow {
                            id: fogGreenRow
                            Layout.topMargin: 2
                            label: qsTr("G")
                            from: 0
                            to: 1
                            value: 1.0
                            numDecimals: 2
                            accentColor: root.clGreen
                        }
                        SliderRow {
                            id: fogBlueRow
                            Layout.topMargin: 2
                            label: qsTr("B")
                            from: 0
                            to: 1
                            value: 1.0
                            numDecimals: 2
                            accentColor: root.clBlue
                        }
                        SliderRow {
                            id: densityRow
                            label: qsTr("Density")
                            from: 0
                            to: 3
                            value: 0.5
                            numDecimals: 2
                            accentColor: root.clTeal
                        }
                        // The Henyey-Greenstein asymmetry: > 0 scatters forward, toward the
                        // camera when it looks into a light.
                        SliderRow {
                            id: anisotropyRow
                            label: qsTr("Anisotropy")
                            from: -0.9
                            to: 0.9
                            value: 0.3
                            numDecimals: 2
                            accentColor: root.clTeal
                        }
                        SliderRow {
                            id: ambientEnergyRow
                            label: qsTr("Ambient Energy")
                            from: 0
                            to: 0.5
                            value: 0.06
                            numDecimals: 2
                            accentColor: root.clTeal
                        }
                        StyledCheckBox {
                            id: heightFalloffBox
                            text: qsTr("Height Falloff")
                            checked: false
                            accentColor: root.clTeal
                        }
                        SliderRow {
                            id: leastIntenseYRow
                            visible: heightFalloffBox.checked
                            label: qsTr("Least Intense Y")
                            from: -2000
                            to: 3000
                            value: 900
                            stepSize: 50
                            accentColor: root.clTeal
                        }
                        SliderRow {
                            id: mostIntenseYRow
                            visible: heightFalloffBox.checked
                            label: qsTr("Most Intense Y")
                            from: -2000
                            to: 3000
                            value: 800
                            stepSize: 50
                            accentColor: root.clTeal
                        }
                        SliderRow {
                            id: heightCurveRow
                            visible: heightFalloffBox.checked
                            label: qsTr("Height Curve")
                            from: 0.1
                            to: 5.0
                            value: 1.0
                            stepSize: 0.1
                            numDecimals: 1
                            accentColor: root.clTeal
                        }
                    }
                    SectionSep {}

                    SectionHeader {
                        id: postProcessHeader
                        title: qsTr("Post-Process")
                        accent: root.clGreen
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.bottomMargin: 10
                        spacing: 0
                        visible: postProcessHeader.expanded

                        StyledCheckBox {
                            id: motionVectorTaaBox
                            text: qsTr("Motion Vector TAA")
                            checked: true
                            accentColor: postProcessHeader.accent
                        }
                        SliderRow {
                            id: jitterIntensityRow
                            label: qsTr("Jitter Intensity")
                            from: 0
                            to: 0.1
                            value: 0.015
                            stepSize: 0.001
                            numDecimals: 3
                            accentColor: postProcessHeader.accent
                        }
                    }

                    SectionHeader {
                        id: shadowsHeader
                        title: qsTr("Shadows")
                        accent: root.clRed
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.bottomMargin: 6
                        spacing: 0
                        visible: shadowsHeader.expanded

                        SliderRow {
                            id: shadowFactorRow
                            label: qsTr("Shadow Factor")
                            from: 0
                            to: 100
                            value: 75
                            stepSize: 1
                            accentColor: shadowsHeader.accent
                        }
                        SliderRow {
                            id: shadowBiasRow
                            label: qsTr("Shadow Bias")
                            from: 0
                            to: 30
                            value: 10
                            stepSize: 1
                            accentColor: shadowsHeader.accent
                        }
                        SliderRow {
                            id: shadowMapFarRow
                            label: qsTr("Shadow Map Far")
                            from: 0
                            to: 30000
                            value: 10000
                            stepSize: 1000
                            accentColor: shadowsHeader.accent
                        }
                        ComboRow {
                            id: softShadowRow
                            label: qsTr("Soft Shadow")
                            model: ["Hard", "PCF4", "PCF8", "PCF16"]
                            currentIndex: 3
                            comboWidth: 90
                            accentColor: shadowsHeader.accent
                        }
                        ComboRow {
                            id: mapQualityRow
                            label: qsTr("Map Quality")
                            model: ["Low", "Medium", "High", "VeryHigh", "Ultra"]
                            currentIndex: 2
                            comboWidth: 90
                            accentColor: shadowsHeader.accent
                        }
                        StyledCheckBox {
                            id: lockTexelsBox
                            text: qsTr("Lock Shadowmap Texels")
                            checked: false
                            accentColor: shadowsHeader.accent
                        }
                    }
                    SectionSep {}

                    SectionHeader {
                        id: cascadeHeader
                        title: qsTr("Cascade Shadows")
                        accent: root.clPurple
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.bottomMargin: 6
                        spacing: 0
                        visible: cascadeHeader.expanded

                        ComboRow {
                            id: numSplitsRow
                            label: qsTr("Num Splits")
                            model: ["0", "1", "2", "3"]
                            currentIndex: 0
                            comboWidth: 60
                            accentColor: cascadeHeader.accent
                        }
                        SliderRow {
                            id: split1Row
                            label: qsTr("Split 1")
                            from: 0.01
                            to: 0.99
                            value: 0.15
                            numDecimals: 2
                            accentColor: cascadeHeader.accent
                        }
                        SliderRow {
                            id: split2Row
                            label: qsTr("Split 2")
                            from: 0.01
                            to: 0.99
                            value: 0.5
                            numDecimals: 2
                            accentColor: cascadeHeader.accent
                        }
                        SliderRow {
                            id: split3Row
                            label: qsTr("Split 3")
                            from: 0.01
                            to: 0.99
                            value: 0.75
                            numDecimals: 2
                            accentColor: cascadeHeader.accent
                        }
                        SliderRow {
                            id: blendRatioRow
                            label: qsTr("Blend Ratio")
                            from: 0
                            to: 1
                            value: 0.05
                            numDecimals: 2
                            accentColor: cascadeHeader.accent
                        }
                        SliderRow {
                            id: pcfFactorRow
                            label: qsTr("PCF Factor")
                            from: 0
                            to: 30
                            value: 3
                            stepSize: 1
                            accentColor: cascadeHeader.accent
                        }
                    }

                    SectionHeader {
                        id: cameraHeader
                        title: qsTr("Camera")
                        accent: root.clBlue
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.bottomMargin: 6
                        spacing: 0
                        visible: cameraHeader.expanded

                        SliderRow {
                            id: clipFarRow
                            label: qsTr("Clip Far")
                            from: 0
                            to: 30000
                            value: 4000
                            stepSize: 1000
                            accentColor: cameraHeader.accent
                        }
                    }
                    SectionSep {}

                    Item { Layout.minimumHeight: 16 }
                }
            }
        }
    }
}
