// FroxelFogRenderer: render side of DuskmereExtension. When the view camera or the fog's
// inputs changed it runs two compute passes: the injection (shaders/froxel_inject.comp, one
// invocation per froxel) evaluates every froxel's medium and light into a half-float value
// atlas, blended with the previous update's; the integration (shaders/froxel_integrate.comp,
// one invocation per column) accumulates them front to back into the atlas texture it
// provides as the extension's result. While the view stands still, the history serves and the
// fog keeps changing (turning lights, drifting noise), an update injects only every
// stillSliceStride-th slice, in place, a different set each update (the others keep their
// blended values); the integration always covers the whole grid. The lights whose castsShadow is on are shadowed in the
// fog through the engine's own shadow maps (FogShadowMaps), read by the injection. Shaders, pipelines and buffers are made once; the atlas
// textures again only when the grid or the IES atlas changes size; a frame without changes
// does nothing but register the last result.
#pragma once

#include "fogframedata.h"
#include "fogshadowmaps.h"

#include <Quick3DExtKit/providernode.h>
#include <Quick3DExtKit/uniformblock.h>
#include <QMatrix4x4>
#include <rhi/qshader.h>
#include <memory>

class QRhi;
class QRhiBuffer;
class QRhiComputePipeline;
class QRhiSampler;
class QRhiShaderResourceBindings;
class QRhiTexture;

namespace gloam {

class FroxelFogRenderer : public extkit::ProviderNode
{
public:
    FroxelFogRenderer();
    ~FroxelFogRenderer() override;

    // Called at synchronisation with the GUI side's state.
    void setFrameData(const FogFrameData &frame);

    // The volumes and lights of `frame` as the vec4 arrays of the injection's scene block
    // (volumeData then lightData; layouts in froxel_medium.glsl and froxel_lights.glsl).
    static QByteArray packScene(const FogFrameData &frame);

    // The sample point inside a froxel at its `sample`-th evaluation (cell units, 0..1 per
    // axis): the Halton sequence in bases 2, 3 and 5, so that any run of samples covers the
    // cell evenly.
    static QVector3D jitter(quint64 sample);

    // While the view stands still and the fog changes, an update evaluates one slice in this
    // many (a quarter of the injection's work) and each slice's blend weight is
    // temporalBlend^stillSliceStride, so that the history still fades by temporalBlend per
    // frame. Once the fog stops changing, the updates that let the blend settle evaluate every
    // slice again, so that the still picture averages as many samples as without the stride.
    static constexpr int stillSliceStride = 4;

    // The atlas layout of a grid of `depth` slices: tiles per row, and rows of tiles.
    static int tileColumns(int depth);
    static int tileRows(int depth);
    // Texels across the atlas of a grid `width` cells wide with `depth` slices.
    static int atlasWidth(int width, int depth);
    // The exponent a of the depth mapping (froxel_grid.glsl): depthDistribution * ln(far / near).
    static double depthMappingExponent(const FogFrameData &frame);

    // While the temporal blend converges, the grid is filled again in frames without changes.
    bool hasPendingWork() const override { return m_settleFrames > 0; }

protected:
    bool inputsChanged(QSSGFrameData &data) override;
    QRhiTexture *renderContent(QSSGFrameData &data, QRhiCommandBuffer *cb) override;
    bool continueWork(QSSGFrameData &data, QRhiCommandBuffer *cb) override;

private:
    // The shaders and the buffers (once), then the textures with the bindings and the
    // pipelines (again when a texture changes size).
    bool ensurePipeline(QRhi *rhi);
    bool ensureTextures(QRhi *rhi, QRhiResourceUpdateBatch *updates);
    bool ensureBindings(QRhi *rhi);
    // inPlace: the update blends with the froxels' own values (a still view), evaluating
    // every `sliceStride`-th slice from m_firstSlice.
    void writeParams(bool inPlace, int sliceStride);
    void releaseResources();

    FogFrameData m_frame;
    bool m_atlasDirty = true;
    QMatrix4x4 m_viewProjection; // of the camera the last render used
    bool m_failed = false; // a shader or the backend failed; reported once
    bool m_warnedProjection = false;

    QShader m_injectShader, m_integrateShader;
    QRhi *m_rhi = nullptr;
    extkit::UniformBlock m_params; // froxel_params.glsl, shared by both passes
    std::unique_ptr<QRhiBuffer> m_scene;
    std::unique_ptr<QRhiSampler> m_iesSampler;
    std::unique_ptr<QRhiSampler> m_historySampler;
    std::unique_ptr<QRhiTexture> m_iesAtlas;
    std::unique_ptr<QRhiTexture> m_froxelAtlas; // the result: integrated, RGBA32F
    std::unique_ptr<QRhiComputePipeline> m_injectPipeline, m_integratePipeline;

    // The engine's shadow maps of this frame, their block, and a one-texel array bound in
    // their place while no light casts shadows.
    FogShadowMaps m_shadows;
    std::unique_ptr<QRhiBuffer> m_shadowBlock;
    std::unique_ptr<QRhiTexture> m_noShadowAtlas;
    quint64 m_boundShadowAtlas = 0; // resource id of the atlas the bindings hold

    // The froxel values (source, extinction; RGBA16F) of this update and of the previous one,
    // swapped every update, each with the injection's bindings that write it and read the
    // other as history, and the integration's that read it.
    std::unique_ptr<QRhiTexture> m_values[2];
    std::unique_ptr<QRhiShaderResourceBindings> m_injectBindings[2], m_integrateBindings[2];
    bool m_bindingsStale = true;
    int m_current = 0; // the values this update writes
    bool m_hasHistory = false; // the other values hold an update of the same grid
    QMatrix4x4 m_previousViewProjection;
    quint64 m_sampleIndex = 0; // of the jitter: advances once every froxel was evaluated
    int m_firstSlice = 0; // the slices the next in-place update evaluates
    int m_settleFrames = 0; // updates still to come while the blend converges
    bool m_settling = false; // the update under way is one of those
};

} // namespace gloam
