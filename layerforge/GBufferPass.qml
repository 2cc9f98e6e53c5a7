// The G-buffer pass: draws the opaque renderables of the given layers with their own
// materials plus gbuffer_augment.glsl, which stores per pixel the surface attributes the
// deferred lighting needs instead of a lit colour. Layout of the three RGBA16F targets
// (every pixel no opaque model covers keeps the clear value 0, 0, 0, 0):
//   GBUFFER0  rgb linear base colour,                      a metalness
//   GBUFFER1  rgb world-space unit normal as n * 0.5 + 0.5, a roughness
//   GBUFFER2  rgb world-space position (scene units),      a 1.0
// Depth goes into the depth-stencil texture the user supplies, so later passes can test
// against the opaque geometry without drawing it again.
import QtQuick
import QtQuick3D

RenderPass {
    id: gbufferPass

    // ContentLayer bits of the layers whose opaque renderables are written.
    property alias layerMask: filter.layerMask
    // Depth-stencil target written here and kept by the passes that follow.
    required property RenderPassTexture depthTexture

    clearColor: Qt.rgba(0.0, 0.0, 0.0, 0.0)
    materialMode: RenderPass.AugmentMaterial
    augmentShader: "gbuffer_augment.glsl"

    RenderPassTexture {
        id: gbuffer0
        format: RenderPassTexture.RGBA16F
    }
    RenderPassTexture {
        id: gbuffer1
        format: RenderPassTexture.RGBA16F
    }
    RenderPassTexture {
        id: gbuffer2
        format: RenderPassTexture.RGBA16F
    }

    commands: [
        ColorAttachment {
            target: gbuffer0
            name: "GBUFFER0"
        },
        ColorAttachment {
            target: gbuffer1
            name: "GBUFFER1"
        },
        ColorAttachment {
            target: gbuffer2
            name: "GBUFFER2"
        },
        DepthTextureAttachment {
            target: gbufferPass.depthTexture
        },
        RenderablesFilter {
            id: filter
            renderableTypes: RenderablesFilter.Opaque
        }
    ]
}
