// The deferred-pass program's window: a small scene drawn with the engine's own passes
// switched off, entirely through the passes declared here. Per frame:
//   1. gbufferPass writes the opaque models of layers 0 and 1 into three G-buffer targets
//      and their depth into mainDepthStencilTexture;
//   2. mainColorPass clears mainColorTexture, keeps that depth and runs four sub-passes:
//      deferred lighting (the layer-13 quad), sky box, 2D items, transparent models;
//   3. the SimpleQuadRenderer shows attachment 0 of mainColorPass in the window.
// Every model that is to appear must be on layer 0 or 1; the lighting quad is the only
// renderable on layer 13. Anything on another layer is drawn by no pass.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick3D
import QtQuick3D.Helpers

ApplicationWindow {
    id: window
    width: 1280
    height: 720
    visible: true
    title: qsTr("Layerforge")

    // Frames begun so far, up to 2. In the first frame the G-buffer pass has not made its
    // targets yet when the lighting quad's material is prepared: the engine then builds the
    // material's pipeline without their sampler bindings, which OpenGL forgives and Vulkan
    // does not (a software driver reads a null descriptor and crashes). So the quad joins
    // the scene in the second frame, when the targets exist.
    property int framesBegun: 0
    onAfterAnimating: if (framesBegun < 2) ++framesBegun

    View3D {
        id: view3D
        anchors.fill: parent
        renderOverrides: View3D.DisableInternalPasses

        environment: ExtendedSceneEnvironment {
            backgroundMode: SceneEnvironment.SkyBox
            lightProbe: Texture {
                textureData: ProceduralSkyTextureData {}
            }
        }

        // The only picture that reaches the window: the main colour pass's output.
        SimpleQuadRenderer {
            texture: Texture {
                textureProvider: mainColorPassProvider
            }
        }

        RenderPassTexture {
            id: mainColorTexture
            format: RenderPassTexture.RGBA16F
        }

        RenderOutputProvider {
            id: mainColorPassProvider
            textureSource: RenderOutputProvider.UserPassTexture
            renderPass: mainColorPass
            attachmentSelector: RenderOutputProvider.Attachment0
        }

        // Written by the G-buffer pass, then kept and tested by the main colour pass.
        RenderPassTexture {
            id: mainDepthStencilTexture
            format: RenderPassTexture.Depth24Stencil8
        }

        Node {
            id: originNode
            y: 180
            PerspectiveCamera {
                id: cameraNode
                z: 300
            }
        }

        DirectionalLight {
            eulerRotation.x: -45
            castsShadow: true
        }

        // Lights every pixel from the G-buffer; its shaders ignore the transform.
        Model {
            id: deferredLightingQuad
            visible: window.framesBegun >= 2
            layers: ContentLayer.Layer13
            castsShadows: false
            receivesShadows: false
            geometry: PlaneGeometry {
                plane: PlaneGeometry.XY
            }
            materials: CustomMaterial {
                id: lightingPassMaterial
                property TextureInput gbuffer0: TextureInput {
                    enabled: true
                    texture: Texture {
                        textureProvider: gbuffer0Provider
                    }
                }
                property TextureInput gbuffer1: TextureInput {
                    enabled: true
                    texture: Texture {
                        textureProvider: gbuffer1Provider
                    }
                }
                property TextureInput gbuffer2: TextureInput {
                    enabled: true
                    texture: Texture {
                        textureProvider: gbuffer2Provider
                    }
                }
                shadingMode: CustomMaterial.Unshaded
                vertexShader: "lighting.vert"
                fragmentShader: "lighting.frag"
            }
        }

        // Declared before mainColorPass: the engine runs the passes in declaration order,
        // and the lighting must read this frame's G-buffer and depth, not the last one's.
        GBufferPass {
            id: gbufferPass
            layerMask: ContentLayer.Layer0 | ContentLayer.Layer1
            depthTexture: mainDepthStencilTexture
        }

        // Clears the colour, keeps the G-buffer pass's depth; draws nothing itself.
        RenderPass {
            id: mainColorPass
            clearColor: "black"
            renderTargetFlags: RenderPass.RenderTargetFlags.PreserveDepthStencilContents
            commands: [
                ColorAttachment {
                    target: mainColorTexture
                },
                DepthTextureAttachment {
                    target: mainDepthStencilTexture
                },
                RenderablesFilter {
                    renderableTypes: RenderablesFilter.None
                },
                SubRenderPass {
                    renderPass: RenderPass {
                        id: deferredLightingPass
                        materialMode: RenderPass.OriginalMaterial
                        commands: [
                            PipelineStateOverride {
                                depthWriteEnabled: false
                                depthTestEnabled: false
                            },
                            RenderablesFilter {
                                layerMask: ContentLayer.Layer13
                            }
                        ]
                    }
                },
                // Depth-tested at infinity: shows only where no opaque model wrote depth.
                SubRenderPass {
                    renderPass: RenderPass {
                        id: skyboxPass
                        passMode: RenderPass.SkyboxPass
                        commands: [
                            PipelineStateOverride {
                                depthTestEnabled: true
                                depthWriteEnabled: false
                            }
                        ]
                    }
                },
                SubRenderPass {
                    renderPass: RenderPass {
                        id: item2DPass
                        passMode: RenderPass.Item2DPass
                    }
                },
                // Transparent models with their own materials, blended over the lit
                // picture: rgb = src * srcAlpha + dst * (1 - srcAlpha),
                // alpha = srcAlpha + dstAlpha * (1 - srcAlpha).
                SubRenderPass {
                    renderPass: RenderPass {
                        id: transparentItemPass
                        materialMode: RenderPass.OriginalMaterial
                        commands: [
                            RenderablesFilter {
                                renderableTypes: RenderablesFilter.Transparent
                                layerMask: ContentLayer.Layer0 | ContentLayer.Layer1
                            },
                            PipelineStateOverride {
                                blendEnabled: true
                                depthTestEnabled: true
                                targetBlend0.enable: true
                                targetBlend0.srcColor: RenderTargetBlend.SrcAlpha
                                targetBlend0.dstColor: RenderTargetBlend.OneMinusSrcAlpha
                                targetBlend0.srcAlpha: RenderTargetBlend.One
                                targetBlend0.dstAlpha: RenderTargetBlend.OneMinusSrcAlpha
                            }
                        ]
                    }
                }
            ]
        }

        RenderOutputProvider {
            id: gbuffer0Provider
            textureSource: RenderOutputProvider.UserPassTexture
            renderPass: gbufferPass
            attachmentSelector: RenderOutputProvider.Attachment0
        }
        RenderOutputProvider {
            id: gbuffer1Provider
            textureSource: RenderOutputProvider.UserPassTexture
            renderPass: gbufferPass
            attachmentSelector: RenderOutputProvider.Attachment1
        }
        RenderOutputProvider {
            id: gbuffer2Provider
            textureSource: RenderOutputProvider.UserPassTexture
            renderPass: gbufferPass
            attachmentSelector: RenderOutputProvider.Attachment2
        }

        Model {
            id: donut
            layers: ContentLayer.Layer1
            y: 100
            z: 4
            geometry: TorusGeometry {
                radius: 100
                tubeRadius: 30
                segments: 64
                rings: 32
            }
            materials: PrincipledMaterial {
                baseColor: "#ffcc00"
                metalness: 0.0
                roughness: 0.5
            }

            NumberAnimation {
                id: donutSpin
                target: donut
                property: "eulerRotation.y"
                from: 0
                to: 360
                duration: 8000 // ms: 45 degrees per second
                loops: Animation.Infinite
                running: true
            }
        }

        Model {
            id: ground
            layers: ContentLayer.Layer0
            geometry: PlaneGeometry {
                width: 1000
                height: 1000
                plane: PlaneGeometry.XZ
            }
            materials: PrincipledMaterial {
                baseColor: "brown"
                metalness: 0.0
                roughness: 0.5
            }
        }

        // Transparent because its material blends: skipped by the G-buffer, drawn and
        // blended by the last sub-pass.
        Model {
            id: cone
            layers: ContentLayer.Layer1
            y: 100
            source: "#Cone"
            materials: PrincipledMaterial {
                baseColor: Qt.rgba(0.0, 1.0, 0.0, 0.5)
                alphaMode: PrincipledMaterial.Blend
                metalness: 0.0
                roughness: 0.5
            }
        }

        // Qt Quick items placed in the scene, drawn by the 2D item sub-pass.
        Node {
            x: -200
            y: 100

            Item {
                anchors.centerIn: parent

                ColumnLayout {
                    Button {
                        text: qsTr("Click Me!")
                    }
                    Rectangle {
                        id: spinningRectangle
                        color: "blue"
                        implicitWidth: 50
                        implicitHeight: 50

                        NumberAnimation {
                            id: rectangleSpin
                            target: spinningRectangle
                            property: "rotation"
                            from: 0
                            to: 360
                            duration: 4000 // ms: 90 degrees per second
                            loops: Animation.Infinite
                            running: true
                        }
                    }
                }
            }

            NumberAnimation on eulerRotation.y {
                id: itemNodeSwing
                from: 0
                to: 360
                duration: 6000 // ms: 60 degrees per second
                loops: Animation.Infinite
                running: true
            }
        }

        OrbitCameraController {
            origin: originNode
            camera: cameraNode
        }
    }
}
