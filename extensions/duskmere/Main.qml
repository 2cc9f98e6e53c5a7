// The fog scene: a slowly turning set of spot, point and directional lights, and one spot
// light profiled by an IES file, over the room, seen through a froxel fog volume computed by
// the GloamExtension library. The settings drawer on the left (SettingsPane) tunes
// everything live; this document only binds its exported settings.
//
// Units: scene units, degrees, milliseconds for baseNode.time, seconds for frameTime.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick3D
import QtQuick3D.Helpers
import GloamExtension

ApplicationWindow {
    id: window
    width: 1200
    height: 720
    visible: true
    title: qsTr("Duskmere")

    DuskmereExtension {
        id: froxelExtension
        froxelWidth: 160
        froxelHeight: 96
        froxelDepth: 96
        nearPlane: 1.0
        farPlane: 4000.0
        // The blend's time constant runs on the animation's clock, so the fog lags the turning
        // lights by the same scene time at any frame rate.
        sceneTime: baseNode.time / 1000
        // How strongly each kind of light shows in the fog, the lights themselves unchanged:
        // the sun lights every froxel alike and would veil the picture, while the spots and
        // point lights fall off with the square of the distance in hundreds of units and would
        // vanish in the 1,000 to 3,000 units between them and the camera.
        directionalLightFogEnergy: 0.06
        pointLightFogEnergy: 1.0
        spotLightFogEnergy: 120.0
        // The sky and the floor's bounce reach the fog from every side, so that fog outside
        // the beams reads as a cool haze rather than black; faint enough at the drawer's start
        // value (Ambient Energy 0.06) that the beams still stand out of it.
        ambientColor: "#8c9bb0"
        ambientEnergy: settings.fogAmbientEnergy
        fogVolumes: [fogSphere]
        iesTexture: settings.iesLights ? iesAtlasTexture : null
        iesCount: iesTextureData.sources.length
        iesLightProfiles: [
            IESLightProfileIndex {
                light: pinkSpot
                index: settings.iesLightIndex
                intensity: 0.5
            }
        ]
    }

    View3D {
        id: view
        x: settings.viewX
        y: 0
        width: window.width - settings.viewX
        height: window.height
        camera: camera
        extensions: [froxelExtension]

        environment: ExtendedSceneEnvironment {
            id: se
            clearColor: "black"
            backgroundMode: SceneEnvironment.Color
            // Temporal antialiasing stays on; the setting only picks whether multisampling
            // runs under it.
            antialiasingMode: settings.enableMotionVectorTAA ? SceneEnvironment.NoAA : SceneEnvironment.MSAA
            antialiasingQuality: SceneEnvironment.High
            temporalAAEnabled: true
            temporalAAMode: SceneEnvironment.TAAMotionVector
            tonemapMode: SceneEnvironment.TonemapModeAces
            effects: [
                DuskmereEffect {
                    id: fogEffect
                    froxelTexture: froxelExtension.froxelTexture
                    cameraPosition: camera.scenePosition
                    cameraForward: camera.forward
                    invViewMatrix: camera.sceneTransform
                    marchSteps: froxelExtension.froxelDepth
                    nearPlane: froxelExtension.nearPlane
                    farPlane: froxelExtension.farPlane
                    // Jitter only where temporal antialiasing resolves it: motion-vector mode
                    // without multisampling.
                    frameBaseJitter: se.temporalAAEnabled && se.temporalAAMode === SceneEnvironment.TAAMotionVector
                                     && se.antialiasingMode !== SceneEnvironment.MSAA ? 1.0 : 0.0
                    jitterIntensity: settings.jitterIntensity
                }
            ]
        }

        // The six profiles in one atlas; iesLightIndex counts in this order.
        Texture {
            id: iesAtlasTexture
            textureData: IESTextureData {
                id: iesTextureData
                sources: ["qrc:/assets/l0.ies", "qrc:/assets/l1.ies", "qrc:/assets/l2.ies",
                    "qrc:/assets/l3.ies", "qrc:/assets/l4.ies", "qrc:/assets/l5.ies"]
            }
            tilingModeHorizontal: Texture.ClampToEdge
            tilingModeVertical: Texture.ClampToEdge
            minFilter: Texture.Linear
            magFilter: Texture.Linear
            generateMipmaps: false
        }

        FrameAnimation {
            id: frameAnimation
            running: true

            // One frame of the turning and of the fog drift. Both reset to 0 rather than
            // wrap, so the noise offset returns to the origin every 100 s.
            function advance(frameTimeSec: real) {
                baseNode.eulerRotationY += 12 * frameTimeSec
                if (baseNode.eulerRotationY >= 360)
                    baseNode.eulerRotationY = 0
                baseNode.time += 1000 * frameTimeSec
                if (baseNode.time >= 100000)
                    baseNode.time = 0
            }

            onTriggered: advance(frameTime)
        }

        Node {
            id: camOrigin

            PerspectiveCamera {
                id: camera
                position: Qt.vector3d(0, 900, 1800)
                clipFar: settings.clipFar
                Component.onCompleted: lookAt(Qt.vector3d(0, 500, 0))
            }
        }

        // The profiled light: it does not turn with baseNode.
        SpotLight {
            id: pinkSpot
            position: Qt.vector3d(0, 1500, 0)
            color: "white"
            brightness: 20 * baseNode.lightsBrightnessMultiplier
            eulerRotation: Qt.vector3d(settings.eulerRotation.x + 80, settings.eulerRotation.y,
                                       settings.eulerRotation.z)
            innerConeAngle: 160
            coneAngle: 170
            visible: settings.iesLights
            castsShadow: settings.iesLightsShadow
        }

        Node {
            id: baseNode
            // Every light's brightness is a multiple of this.
            property real lightsBrightnessMultiplier: 1.0
            // Animation clock, in milliseconds.
            property real time: 0.0
            // Animated yaw, in degrees, on top of the settings' rotation.
            property real eulerRotationY: 0

            eulerRotation: Qt.vector3d(0, eulerRotationY + settings.eulerRotation.y, 0)

            SpotLight {
                id: yellowSpot
                position: Qt.vector3d(200, 1200, 0)
                color: "yellow"
                brightness: 10 * baseNode.lightsBrightnessMultiplier
                eulerRotation: Qt.vector3d(settings.eulerRotation.x + 30, settings.eulerRotation.y + 90,
                                           settings.eulerRotation.z)
                innerConeAngle: 40
                coneAngle: 45
                visible: settings.spotLightEnabled
                castsShadow: settings.spotLightShadow
            }
            SpotLight {
                id: lightBlueSpot
                position: Qt.vector3d(200, 1200, 0)
                color: "lightblue"
                brightness: 20 * baseNode.lightsBrightnessMultiplier
                eulerRotation: Qt.vector3d(settings.eulerRotation.x + 20, settings.eulerRotation.y - 90,
                                           settings.eulerRotation.z)
                innerConeAngle: 30
                coneAngle: 50
                visible: settings.spotLightEnabled
                castsShadow: settings.spotLightShadow
            }
            DirectionalLight {
                id: directionalLight
                objectName: "directionalLight"
                brightness: 4 * baseNode.lightsBrightnessMultiplier
                eulerRotation: Qt.vector3d(settings.eulerRotation.x - 5, settings.eulerRotation.y - 90,
                                           settings.eulerRotation.z)
                visible: settings.dirLightEnabled
                castsShadow: settings.dirLightShadow
                csmSplit1: settings.csmSplit1
                csmSplit2: settings.csmSplit2
                csmSplit3: settings.csmSplit3
                csmNumSplits: settings.csmNumSplits
                csmBlendRatio: settings.csmBlendRatio
                pcfFactor: settings.pcfFactor
                softShadowQuality: settings.softShadowQuality
                shadowMapFar: settings.shadowMapFar
                lockShadowmapTexels: settings.lockShadowmapTexels
            }
            PointLight {
                id: redPoint
                position: Qt.vector3d(200, 200, -200)
                color: "red"
                brightness: 50 * baseNode.lightsBrightnessMultiplier
                visible: settings.pointLightEnabled
                castsShadow: settings.pointLightShadow
            }
            PointLight {
                id: limePoint
                position: Qt.vector3d(-300, 300, 300)
                color: "lime"
                brightness: 50 * baseNode.lightsBrightnessMultiplier
                visible: settings.pointLightEnabled
                castsShadow: settings.pointLightShadow
            }
            PointLight {
                id: bluePoint
                position: Qt.vector3d(-300, 600, -300)
                color: "blue"
                brightness: 50 * baseNode.lightsBrightnessMultiplier
                visible: settings.pointLightEnabled
                castsShadow: settings.pointLightShadow
            }
        }

        // The drawer's shadow settings hold for every light alike: bound here, once per light
        // and setting, rather than written out on each of them.
        Instantiator {
            model: [pinkSpot, yellowSpot, lightBlueSpot, directionalLight, redPoint, limePoint, bluePoint]
            delegate: QtObject {
                id: shadowSettings
                required property Light modelData
                readonly property list<Binding> bindings: [
                    Binding { target: shadowSettings.modelData; property: "shadowFactor"; value: settings.shadowFactor },
                    Binding { target: shadowSettings.modelData; property: "shadowBias"; value: settings.shadowBias },
                    Binding { target: shadowSettings.modelData; property: "shadowMapQuality"; value: settings.shadowMapQuality }
                ]
            }
        }

        Fog3DVolume {
            id: fogSphere
            type: Fog3DVolume.Sphere
            extents: Qt.vector3d(5000, 5000, 5000)
            color: settings.fogVolumeColor
            density: settings.fogVolumeDensity
            anisotropy: settings.fogVolumeAnisotropy
            // Drifts at (100, 20, 10) x fogSpeed scene units per second.
            noiseOffset: Qt.vector3d(0.1 * baseNode.time * settings.fogSpeed,
                                     0.02 * baseNode.time * settings.fogSpeed,
                                     0.01 * baseNode.time * settings.fogSpeed)
            noiseScale: settings.fogVolumeNoiseScale
            heightEnabled: settings.fogVolumeHeightEnabled
            leastIntenseY: settings.fogVolumeHeightLeastY
            mostIntenseY: settings.fogVolumeHeightMostY
            heightCurve: settings.fogVolumeHeightCurve
        }

        Room {
            id: room
            visible: settings.sceneVisible
        }

        // A left click anywhere on the view closes the drawer. A pointer handler rather than
        // a mouse area: the orbit controller lies above the view and takes the press, which
        // a mouse area would then never see; handlers share it, and a drag stays an orbit.
        TapHandler {
            acceptedButtons: Qt.LeftButton
            onTapped: settings.drawerVisible = false
        }
    }

    // Covers the window (its default size is its parent's).
    OrbitCameraController {
        origin: camOrigin
        camera: camera
        ySpeed: 0.05
        // Its automatic clipping would overwrite the camera's far clip on the first zoom,
        // and with it the "Clip Far" setting's binding.
        automaticClipping: false
    }

    SettingsPane {
        id: settings
    }
}
