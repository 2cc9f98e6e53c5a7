// The radiance cube of the sky's image-based lighting and the steps that update it.
//
// The sky is drawn at half the cube's edge into a source cube with a full mip chain (each
// level the 2 x 2 box filter of the one above, drawn as face atlases), which is prefiltered with GGX into levels 1..5 (roughness level / 5, the level the engine's
// principled materials read is roughness x 5) and into the last level as cosine-weighted
// irradiance (E / pi). Level 0 is the sky itself at the cube's edge, drawn when the update
// is published (not convolved, and the newest sky); a hurried publish (setMirrorFromSource)
// takes it from the source instead, bilinearly, so that a frame that must light the sky
// within itself draws the sky once, at a quarter of the texels. Each level is drawn into an atlas of
// its six faces (cubeatlas.h), which holds it until the publish copies every level into
// the published cube in one batch, so readers never see a half-updated cube.
#pragma once

#include "skyprogram.h"
#include "skyupdateschedule.h"

#include <Quick3DExtKit/colortarget.h>
#include <Quick3DExtKit/tilespread.h>
#include <Quick3DExtKit/uniformblock.h>

#include <memory>
#include <rhi/qrhi.h>
#include <vector>

namespace compat {

class SkyRadianceCube
{
public:
    explicit SkyRadianceCube(extkit::Diagnostics &diagnostics) : m_diagnostics(diagnostics) {}

    // Creates the cube and its atlases for `edge` (16..1024) when it changed (`recreated`
    // says so: steps of an earlier edge must not run); false when the driver refused
    // something (reported once; tried again when the edge changes).
    bool ensure(QRhi *rhi, int edge, QRhiRenderPassDescriptor *rp, bool *recreated);
    // GGX samples per prefiltered texel asked for (iblSampleCount, 1..256).
    void setSampleCount(int count) { m_sampleCount = qBound(1, count, 256); }
    // The steps of one update; with `lighting` false only the publish of level 0 (the
    // Cubemap background without image-based lighting).
    QList<SkyUpdateSchedule::Step> updateSteps(bool lighting) const;
    void run(const SkyUpdateSchedule::Step &step, SkyProgram &sky, QRhiCommandBuffer *cb, QRhi *rhi);

    // While set, publishes take level 0 from the source cube (the prefilter at roughness 0,
    // one sample: a bilinear upsampling) instead of drawing the sky at the cube's edge.
    void setMirrorFromSource(bool fromSource) { m_mirrorFromSource = fromSource; }
    // Whether the published level 0 is the sky drawn at the cube's edge (what a SkyFromMirror
    // step downsamples; otherwise that step draws the sky after all).
    bool mirrorIsSky() const { return m_published && m_mirrorIsSky; }
    // The published level 0 was upsampled: a publish at full detail is owed.
    bool mirrorUpsampled() const { return m_published && !m_mirrorIsSky; }

    // The published cube, null until the first publish.
    QRhiTexture *published() const { return m_published ? m_front.get() : nullptr; }
    QRhiTexture *texture() const { return m_front.get(); }
    // Forget what was published (a broken shader: show nothing rather than a stale sky).
    void unpublish() { m_published = false; }

private:
    struct FaceAtlas
    {
        int edge = 0;
        extkit::ColorTarget target;
        // Drawn spread over the rasteriser's tiles (the pieces copied in) or as it is.
        extkit::TileLayout layout;
        extkit::SpreadScratch scratch;
    };

    bool create(QRhi *rhi, QRhiRenderPassDescriptor *rp);
    // An atlas of faces of `edge` texels, drawn spread into at least `minPieces` pieces
    // when it covers fewer tiles.
    bool createAtlas(QRhi *rhi, QRhiRenderPassDescriptor *rp, FaceAtlas &atlas, int edge, const char *what,
                     int minPieces);
    // The render target a pass into `atlas` draws into, and the copies after it.
    static QRhiRenderTarget *passTarget(const FaceAtlas &atlas);
    static void copySpread(const FaceAtlas &atlas, QRhiCommandBuffer *cb, QRhi *rhi);
    void release();
    // One prefiltered level's atlas from the source cube.
    void prefilter(int level, QRhiCommandBuffer *cb, QRhi *rhi);
    // Level 0's atlas from the sky as it is, or from the source cube (m_mirrorFromSource).
    void drawMirror(SkyProgram &sky, QRhiCommandBuffer *cb, QRhi *rhi);
    void writePrefilterBlocks(QRhiResourceUpdateBatch *rub);
    int levelCount() const;
    QList<int> prefilterLevels() const;
    int sourceSize() const;
    int levelSampleCount(int level) const;

    extkit::Diagnostics &m_diagnostics; // the sky object's
    int m_edge = 0;
    int m_sampleCount = 64;
    int m_blocksSampleCount = -1; // the prefilter blocks were written for
    bool m_published = false;
    bool m_mirrorFromSource = false;
    bool m_mirrorIsSky = true; // of the last publish
    std::unique_ptr<QRhiTexture> m_sourceCube, m_front;
    // The source's levels from `firstLevel` on, each from the one above (level 0 from the
    // published level 0).
    void drawSourceMips(QRhiCommandBuffer *cb, size_t firstLevel);

    // The source's levels as face atlases, [0] the sky itself; each further level is
    // downsampled from the one before (m_downsampleSrbs[level] reads level - 1, [0] the
    // published level 0's atlas).
    std::vector<FaceAtlas> m_sourceLevels;
    std::vector<std::unique_ptr<QRhiShaderResourceBindings>> m_downsampleSrbs;
    std::unique_ptr<QRhiGraphicsPipeline> m_downsamplePipeline;
    std::vector<FaceAtlas> m_levelAtlases; // by level
    // prefilter.frag's Prefilter, by level (level 0's: the upsampling of a hurried publish)
    std::vector<extkit::UniformBlock> m_prefilterBlocks;
    std::vector<std::unique_ptr<QRhiShaderResourceBindings>> m_prefilterSrbs;
    std::unique_ptr<QRhiSampler> m_sampler, m_atlasSampler;
    std::unique_ptr<QRhiGraphicsPipeline> m_prefilterPipeline;
};

} // namespace compat
