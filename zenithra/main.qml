// The sky viewer's window: four mirror spheres lit only by a physically based sky whose sun
// sweeps across it on its own, and a settings pane on the left that slides in and out.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick3D
import QtQuick3D.Helpers
import Quick3DCompat

ApplicationWindow {
    id: windowRoot

    property bool settingsVisible: true

    width: 1280
    height: 720
    visible: true
    title: qsTr("Zenithra")

    View3D {
        id: view3D

        // Always right of the pane, so it moves and widens with the pane's slide.
        x: settingsPane.x + settingsPane.width
        y: 0
        width: windowRoot.width - x
        height: windowRoot.height
        camera: cam
        // Background and image-based lighting both come from the sky material.
        environment: SkyEnvironment {
            skyMaterial: advancedSky
            probeExposure: 0.25
            tonemapMode: SceneEnvironment.TonemapModeAces
        }

        AdvancedSky {
            id: advancedSky
            skyLight: sun
        }

        PerspectiveCamera {
            id: cam
            position: Qt.vector3d(400, 600, -800)
            eulerRotation: Qt.vector3d(-5, -180, 0)
            Component.onCompleted: lookAt(Qt.vector3d(400, 550, 0))
        }

        // Carries only the sun's direction: eulerRotation.x -90 is the zenith, 0 and -180
        // the two horizons.
        Node {
            id: sun
            eulerRotation.x: -90
        }

        // Sweeps the sun between the horizons: angle = -90 + 90 sin(t), t never wrapped.
        FrameAnimation {
            id: sunAnimator

            property real t: 0        // phase, radians
            property real lastT: 0    // the phase before the latest step
            property int direction: 1 // sign of the phase's advance

            // Continues the sweep smoothly from a sun angle set by hand.
            function updatePhaseFromSun() {
                const norm = Math.min(Math.max((sun.eulerRotation.x + 180) / 180, 0), 1)
                t = Math.asin(2 * norm - 1)
                direction = lastT < t ? 1 : -1
            }

            running: settingsPane.animateSun
            onTriggered: {
                lastT = t
                t = t + direction * frameTime * settingsPane.sunSweepSpeed
                sun.eulerRotation.x = -180 + (0.5 * Math.sin(t) + 0.5) * (0 - (-180))
            }
        }

        // A click in the view hands the keyboard to the camera controller.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            propagateComposedEvents: true
            onClicked: wasd.forceActiveFocus()
        }

        Repeater3D {
            model: [
                { x: -50, roughness: 0.05 },
                { x: 250, roughness: 0.3 },
                { x: 550, roughness: 0.55 },
                { x: 850, roughness: 0.8 }
            ]
            delegate: Model {
                id: sphere
                required property var modelData
                source: "#Sphere"
                position: Qt.vector3d(sphere.modelData.x, 325, 0)
                scale: Qt.vector3d(2.5, 2.5, 2.5)
                castsShadows: true
                receivesShadows: true
                materials: PrincipledMaterial {
                    baseColor: "lightblue"
                    metalness: 1.0
                    roughness: sphere.modelData.roughness
                }
            }
        }

        WasdController {
            id: wasd
            controlledObject: cam
        }
    }

    DebugView {
        id: debugView
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        source: view3D
        visible: settingsPane.showDebugView
    }

    SettingsPane {
        id: settingsPane
        height: windowRoot.height
        x: windowRoot.settingsVisible ? 0 : -width
        sun: sun
        advancedSky: advancedSky
        sunAnimator: sunAnimator

        Behavior on x {
            SmoothedAnimation { duration: 300 }
        }
    }

    RoundButton {
        id: settingsToggle
        icon.source: "sliders.svg"
        icon.width: 25
        icon.height: 25
        padding: 10
        x: settingsPane.x + settingsPane.width + padding
        y: padding
        onClicked: windowRoot.settingsVisible = !windowRoot.settingsVisible
    }
}
