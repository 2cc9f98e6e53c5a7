// The sky's background pass (main pass, before the colour content): the screen-space sky
// or the published cube's level 0 over the whole view, tone-mapped like the models (or
// left linear when post effects tone-map later).
#pragma once

#include "skymaterial.h"

#include <Quick3DExtKit/diagnostics.h>
#include <Quick3DExtKit/uniformblock.h>

#include <atomic>
#include <memory>
#include <rhi/qrhi.h>
#include <ssg/qssgrenderextensions.h>
#include <vector>

namespace compat {

class SkyCubeNode;

class SkyBackgroundNode : public QSSGRenderExtension
{
public:
    SkyBackgroundNode();
    ~SkyBackgroundNode() override;

    // Set during sync.
    void setSky(SkyCubeNode *sky) { m_sky = sky; }
    void setMode(CompatSkyMaterial::SkyboxMode mode) { m_mode = mode; }
    void setTonemap(int tonemapMode) { m_tonemapMode = tonemapMode; }
    // The material's name (Diagnostics::describeObject), for warnings.
    void setName(const QString &name) { m_diagnostics.setObjectName(name); }
    void setConvergingFlag(std::shared_ptr<std::atomic<bool>> flag) { m_converging = std::move(flag); }

    bool prepareData(QSSGFrameData &data) override;
    void prepareRender(QSSGFrameData &data) override;
    void render(QSSGFrameData &data) override;
    void resetForFrame() override;
    RenderMode mode() const override { return RenderMode::Main; }
    RenderStage stage() const override { return RenderStage::PreColor; }

private:
    // The binding set of one pair of inputs. The screen-space sky alternates between two
    // textures when reprojected, so a few sets are kept rather than one made per frame.
    struct Bindings
    {
        quint64 screenId = 0;   // globalResourceId() of the bound textures
        quint64 cubeId = 0;
        std::unique_ptr<QRhiShaderResourceBindings> srb;
    };

    // The shader, buffer and sampler, made once; false while they cannot be.
    bool prepareResources(QRhi *rhi);
    QRhiShaderResourceBindings *bindingsFor(QRhi *rhi, QRhiTexture *screen, QRhiTexture *cube);

    // Its own warnings (the pass is no provider node), under the material's name.
    extkit::Diagnostics m_diagnostics;
    std::shared_ptr<std::atomic<bool>> m_converging;
    SkyCubeNode *m_sky = nullptr;
    CompatSkyMaterial::SkyboxMode m_mode = CompatSkyMaterial::ScreenSpaceFull;
    int m_tonemapMode = 0;
    bool m_resourcesFailed = false;

    QShader m_fs;
    extkit::UniformBlock m_block;   // skycomposite.frag's Composite
    std::unique_ptr<QRhiSampler> m_sampler;
    std::vector<Bindings> m_bindings;   // most recently used last
    QRhiShaderResourceBindings *m_srb = nullptr;   // of this frame
    std::unique_ptr<QRhiGraphicsPipeline> m_pipeline;
    QVector<quint32> m_rpFormat;
    int m_samples = 0;
};

} // namespace compat
