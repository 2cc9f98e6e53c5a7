// FroxelFogRenderer: render side of DuskmereExtension. When the view camera or the fog's
// inputs changed it runs two compute passes: the injection (shaders/froxel_inject.comp, one
// invocation per froxel) evaluates every froxel's medium and light into a half-float value
// atlas, blended with history as FroxelHistory plans it; the integration
// (shaders/froxel_integrate.comp, one invocation per column) accumulates them front to back
// into the atlas texture (FroxelAtlasLayout) it provides as the extension's result. The lights
// whose castsShadow is on are shadowed in the fog through the engine's own shadow maps
// (FogShadowMaps), read by the injection. Shaders, pipelines and buffers are made once; the
// atlas textures again only when the grid or the IES atlas changes size; a frame without
// changes does nothing but register the last result, or let the blend settle.
#pragma once

#include "fogframedata.h"
#include "fogshadowmaps.h"
#include "froxelhistory.h"

#include <Quick3DExtKit/providernode.h>
#include <Quick3DExtKit/uniformblock.h>
#include <QElapsedTimer>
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

    static constexpr const char *injectShaderUrl = "qrc:/qt/qml/GloamExtension/shaders/froxel_inject.comp";
    static constexpr const char *integrateShaderUrl = "qrc:/qt/qml/GloamExtension/shaders/froxel_integrate.comp";
    // The compute shader at `url`, loaded with its includes and baked after the version line
    // and the shared constants (fogshaderdefines.h); invalid, with the reasons reported through
    // `diagnostics`, when it cannot be.
    static QShader bakeComputeShader(const char *url, extkit::Diagnostics &diagnostics);

    // Called at synchronisation with the GUI side's state.
    void setFrameData(const FogFrameData &frame);
    // The scene's clock (seconds; NaN: none given), by which the temporal blend measures the
    // time between updates (FroxelHistory::Clock); set at every synchronisation.
    void setSceneTime(double seconds) { m_sceneTime = seconds; }

    // While the temporal blend converges, the grid is filled again in frames without changes;
    // an update not yet run starts such a settling, so it counts as pending work too (without
    // it the frame of that update asked for no next one, and a scene that requested no other
    // frames kept the first update's grid: in a still view a quarter of its slices new).
    bool hasPendingWork() const override { return m_history.settling() || isDirty(); }

protected:
    bool inputsChanged(QSSGFrameData &data) override;
    QRhiTexture *renderContent(QSSGFrameData &data, QRhiCommandBuffer *cb) override;
    bool continueWork(QSSGFrameData &data, QRhiCommandBuffer *cb) override;

private:
    // The shaders and the buffers (once), then the textures with the bindings and the
    // pipelines (again when a texture changes size).
    bool ensurePipeline(QRhi *rhi);
    bool ensureTextures(QRhi *rhi, QRhiResourceUpdateBatch *updates);
    void ensureDensityTextures(QRhi *rhi, QRhiResourceUpdateBatch *updates);
    bool ensureBindings(QRhi *rhi);
    // Runs the update that `trigger` asks for; returns the result, or the last one when
    // nothing could run.
    QRhiTexture *update(QSSGFrameData &data, QRhiCommandBuffer *cb, FroxelHistory::Trigger trigger);
    void writeParams(const FroxelHistory::Update &update);
    void releaseResources();

    FogFrameData m_frame;
    bool m_atlasDirty = true;
    QMatrix4x4 m_viewProjection; // of the camera the last render used
    bool m_failed = false; // a shader or the backend failed; reported once

    QShader m_injectShader, m_integrateShader;
    QRhi *m_rhi = nullptr;
    extkit::UniformBlock m_params; // froxel_params.glsl, shared by both passes
    std::unique_ptr<QRhiBuffer> m_scene;
    std::unique_ptr<QRhiSampler> m_iesSampler;
    std::unique_ptr<QRhiSampler> m_historySampler;
    std::unique_ptr<QRhiTexture> m_iesAtlas;
    std::unique_ptr<QRhiTexture> m_froxelAtlas; // the result: integrated, RGBA32F
    // The volumes' density textures (R32F, 3D) in their slots, the frame's textures they
    // hold, and a 1 x 1 x 1 texture of density factor 1 bound in the slots without one.
    std::unique_ptr<QRhiTexture> m_densityTextures[fogMaxDensityTextures];
    QList<FogDensityTextureData> m_uploadedDensityTextures;
    bool m_densityTexturesUploaded = false;
    std::unique_ptr<QRhiTexture> m_noDensityTexture;
    std::unique_ptr<QRhiSampler> m_densitySampler;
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
    int m_current = 0; // the values the next update that is not in place writes
    FroxelHistory m_history;
    double m_sceneTime = std::numeric_limits<double>::quiet_NaN();
    QElapsedTimer m_wallClock; // started with the renderer
};

} // namespace gloam
