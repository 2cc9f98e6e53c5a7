// The sky viewer's settings pane: the sun sweep, the sun angle, the clouds and their wind,
// the statistics overlay and how the sky material draws the background and the lighting.
// Every control shows what it drives through a binding and writes only from its user
// handler, so changes made elsewhere (the sweep, the wind) show up without being written back.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quick3DCompat

Page {
    id: root

    required property var sun          // the sun node; eulerRotation.x in degrees, -90 = zenith
    required property var advancedSky  // the sky material
    required property var sunAnimator  // the sun sweep, re-synced after a manual sun angle

    property bool animateSun: true
    property real sunSweepSpeed: 0.4   // phase speed of the sun sweep, radians per second
    property bool showDebugView: false

    // A slider with its value printed on the right, to a fixed number of decimals.
    component SliderWithValue: RowLayout {
        id: sliderWithValue

        property alias value: slider.value
        property alias from: slider.from
        property alias to: slider.to
        property alias stepSize: slider.stepSize
        property alias snapMode: slider.snapMode
        property int numDecimals: 0

        signal moved(real v)

        Slider {
            id: slider
            onMoved: sliderWithValue.moved(slider.value)
        }
        Label {
            text: slider.value.toFixed(sliderWithValue.numDecimals)
            horizontalAlignment: Text.AlignRight
            Layout.minimumWidth: 40
        }
    }

    header: ToolBar {
        Label {
            anchors.centerIn: parent
            text: qsTr("Settings")
            font.pointSize: 17
        }
    }

    ScrollView {
        id: scrollView
        anchors.fill: parent
        padding: 20
        ScrollBar.vertical.policy: ScrollBar.AsNeeded
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        contentHeight: settingsColumn.implicitHeight
        contentWidth: skyGroup.implicitWidth

        ColumnLayout {
            id: settingsColumn
            width: scrollView.availableWidth
            spacing: 8

            GroupBox {
                id: skyGroup
                title: qsTr("Sky")
                Layout.fillWidth: true

                ColumnLayout {
                    width: parent.width
                    spacing: 5

                    Switch {
                        id: animateSunSwitch
                        text: qsTr("Animate sun")
                        checked: root.animateSun
                        onToggled: root.animateSun = checked
                        Layout.fillWidth: true
                    }
                    Label { text: qsTr("Cycle speed") }
                    SliderWithValue {
                        id: cycleSpeedSlider
                        from: 0.01
                        to: 1.0
                        stepSize: 0.01
                        snapMode: Slider.SnapAlways
                        numDecimals: 2
                        value: root.sunSweepSpeed
                        onMoved: v => root.sunSweepSpeed = v
                    }
                    Label { text: qsTr("Sun elevation") }
                    SliderWithValue {
                        id: sunElevationSlider
                        from: 0
                        to: 180
                        stepSize: 1
                        snapMode: Slider.SnapAlways
                        value: -root.sun.eulerRotation.x
                        onMoved: v => {
                            root.sun.eulerRotation.x = -v
                            root.sunAnimator.updatePhaseFromSun()
                        }
                    }
                    Switch {
                        id: cloudsSwitch
                        text: qsTr("Enable clouds")
                        checked: root.advancedSky.cloudsEnabled
                        onToggled: root.advancedSky.cloudsEnabled = checked
                        Layout.fillWidth: true
                    }
                    Label {
                        text: qsTr("Cloud coverage")
                        enabled: root.advancedSky.cloudsEnabled
                    }
                    SliderWithValue {
                        id: cloudCoverageSlider
                        enabled: root.advancedSky.cloudsEnabled
                        from: 0.0
                        to: 1.0
                        stepSize: 0.01
                        snapMode: Slider.NoSnap
                        numDecimals: 2
                        value: root.advancedSky.cloudCoverage
                        onMoved: v => root.advancedSky.cloudCoverage = v
                    }
                    Switch {
                        id: animateWindSwitch
                        text: qsTr("Animate wind")
                        checked: true
                        enabled: root.advancedSky.cloudsEnabled
                        Layout.fillWidth: true
                    }
                }
            }

            // Wind: the clouds drift 0.1 km/s along world x and 0.03 km/s along world z and
            // evolve by 0.005 noise tiles per second; both offsets keep growing, never reset.
            FrameAnimation {
                id: windAnimation
                readonly property real speed: 0.1 // km per second along x
                running: animateWindSwitch.checked && root.advancedSky.cloudsEnabled
                onTriggered: {
                    const o = root.advancedSky.cloudWindOffset
                    root.advancedSky.cloudWindOffset = Qt.vector2d(o.x + speed * frameTime,
                                                                   o.y + speed * frameTime * 0.3)
                    root.advancedSky.cloudTimeOffset += speed * frameTime * 0.05
                }
            }

            GroupBox {
                id: renderingGroup
                title: qsTr("Rendering")
                Layout.fillWidth: true

                ColumnLayout {
                    width: parent.width
                    spacing: 5

                    Switch {
                        id: debugViewSwitch
                        text: qsTr("Show debug view (FPS)")
                        checked: root.showDebugView
                        onToggled: root.showDebugView = checked
                        Layout.fillWidth: true
                    }
                    Label { text: qsTr("Skybox mode") }
                    ComboBox {
                        id: skyboxModeCombo
                        textRole: "text"
                        valueRole: "value"
                        model: [
                            { text: qsTr("Cubemap (IBL size)"), value: CompatSkyMaterial.Cubemap },
                            { text: qsTr("Screen space — Full"), value: CompatSkyMaterial.ScreenSpaceFull },
                            { text: qsTr("Screen space — Half"), value: CompatSkyMaterial.ScreenSpaceHalf },
                            { text: qsTr("Screen space — Quarter"), value: CompatSkyMaterial.ScreenSpaceQuarter }
                        ]
                        // Entry i stands for the mode whose value is i.
                        currentIndex: root.advancedSky.skyboxMode
                        onActivated: root.advancedSky.skyboxMode = currentValue
                        Layout.fillWidth: true
                    }
                    Label {
                        text: qsTr("IBL render frames")
                        enabled: root.advancedSky.enableIBL
                    }
                    SliderWithValue {
                        id: iblRenderFramesSlider
                        enabled: root.advancedSky.enableIBL
                        from: 0
                        to: 6
                        stepSize: 1
                        snapMode: Slider.SnapAlways
                        value: root.advancedSky.iblRenderFrames
                        onMoved: v => root.advancedSky.iblRenderFrames = Math.round(v)
                    }
                    Switch {
                        id: enableIblSwitch
                        text: qsTr("Enable IBL")
                        checked: root.advancedSky.enableIBL
                        onToggled: root.advancedSky.enableIBL = checked
                        Layout.fillWidth: true
                    }
                    Label {
                        text: qsTr("IBL sample count")
                        enabled: root.advancedSky.enableIBL
                    }
                    SliderWithValue {
                        id: iblSampleCountSlider
                        enabled: root.advancedSky.enableIBL
                        from: 1
                        to: 256
                        stepSize: 1
                        snapMode: Slider.SnapAlways
                        value: root.advancedSky.iblSampleCount
                        onMoved: v => root.advancedSky.iblSampleCount = Math.round(v)
                    }
                    Label {
                        text: qsTr("Radiance map size (IBL)")
                        enabled: root.advancedSky.enableIBL
                    }
                    // Starts on "512" and does not read the material's size, which keeps the
                    // engine's default until an entry is picked.
                    ComboBox {
                        id: radianceMapSizeCombo
                        enabled: root.advancedSky.enableIBL
                        textRole: "text"
                        valueRole: "value"
                        model: [16, 32, 64, 128, 256, 512, 1024].map(size => ({ text: String(size), value: size }))
                        currentIndex: 5
                        onActivated: root.advancedSky.radianceMapSize = currentValue
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
}
