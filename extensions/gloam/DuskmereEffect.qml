// DuskmereEffect: applies the froxel fog of a DuskmereExtension to the picture. For each pixel
// it reads the in-scattered light and the transmittance integrated from the camera to the
// pixel's scene depth and composites them over the colour: out = colour * T + L.
import QtQuick
import QtQuick3D

Effect {
    id: root

    // The extension's froxelTexture.
    property Texture froxelTexture
    // Camera position and forward direction in the scene; invViewMatrix is the camera's
    // scene transform. Together they give each pixel's depth along the camera's forward axis.
    property vector3d cameraPosition
    property vector3d cameraForward: Qt.vector3d(0, 0, -1)
    property matrix4x4 invViewMatrix
    // Steps through the grid's depth: how many of the grid's depth slices the effect reads,
    // from the near plane on (the extension's froxelDepth: all of them).
    property int marchSteps: 96
    // The grid's depth range, scene units: accepted for programs that bind the extension's
    // nearPlane and farPlane here, and not needed, since the effect reads the range (with the
    // grid's size and depth mapping) from the froxelTexture it applies.
    property real nearPlane: 1.0
    property real farPlane: 4000.0
    // Jitter switch (0.0 or 1.0) and amplitude as a fraction of the grid's depth: the look-up
    // moves in depth only (fog_apply_main.frag says why).
    property real frameBaseJitter: 0.0
    property real jitterIntensity: 0.015

    // The shader's view of froxelTexture, and the frame counter that seeds the jitter.
    readonly property TextureInput froxelAtlas: TextureInput { texture: root.froxelTexture }
    property int frameIndex: 0

    FrameAnimation {
        running: root.frameBaseJitter > 0.0
        onTriggered: root.frameIndex = (root.frameIndex + 1) % 4096
    }

    passes: Pass {
        shaders: Shader {
            stage: Shader.Fragment
            shader: Qt.resolvedUrl("shaders/fog_apply.frag")
        }
    }
}
