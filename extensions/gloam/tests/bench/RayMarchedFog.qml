// The benchmark's baseline effect: per-pixel ray-marched fog (shader built from the fog's own
// medium and light functions, see raymarch_main.glsl).
import QtQuick
import QtQuick3D

Effect {
    id: root

    required property url shaderUrl
    property vector3d cameraPosition
    property vector3d cameraForward
    property matrix4x4 invViewMatrix
    property int marchSteps: 96
    property real nearPlane: 1
    property real farPlane: 4000
    property int volumeCount: 0
    property int lightCount: 0
    property TextureData sceneTextureData
    readonly property TextureInput sceneData: TextureInput {
        texture: Texture {
            textureData: root.sceneTextureData
            minFilter: Texture.Nearest
            magFilter: Texture.Nearest
            generateMipmaps: false
        }
    }
    // No profiles in the benchmark; the light code still names the atlas.
    readonly property TextureInput iesAtlas: TextureInput { texture: Texture { source: "" } }

    passes: Pass {
        shaders: Shader {
            stage: Shader.Fragment
            shader: root.shaderUrl
        }
    }
}
