// FroxelFogRenderer: render side of DuskmereExtension. Each frame it takes the view camera,
// and, when the camera or the fog's inputs changed, dispatches one compute pass that fills
// and integrates the froxel grid into the atlas texture it provides as the extension's
// result. Pipelines and textures are made once (again only when the grid size changes);
// the per-frame step allocates nothing.
#pragma once

#include "fogframedata.h"

#include <QtQuick3DRuntimeRender/ssg/qssgrenderextensions.h>
#include <memory>

class QRhi;
class QRhiBuffer;
class QRhiComputePipeline;
class QRhiSampler;
class QRhiShaderResourceBindings;
class QRhiTexture;

class FroxelFogRenderer : public QSSGRenderTextureProviderExtension
{
public:
    FroxelFogRenderer();
    ~FroxelFogRenderer() override;

    void setFrameData(const FogFrameData &frame);

    bool prepareData(QSSGFrameData &data) override;
    void prepareRender(QSSGFrameData &data) override;
    void render(QSSGFrameData &data) override;
    void resetForFrame() override;

private:
    struct Gpu;
    bool ensureResources(QRhi *rhi);

    FogFrameData m_frame;
    bool m_frameDirty = true;
    std::unique_ptr<Gpu> m_gpu;
};
