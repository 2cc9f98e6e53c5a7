// The sky's radiance cube: the steps of a lighting update.
#include "skyradiancecube.h"

#include "cubeatlas.h"
#include "skyshaders.h"

#include <Quick3DExtKit/rhiutil.h>

#include <cmath>

namespace compat {

namespace {

constexpr int maxSpecularLevel = 5;   // the engine reads level roughness * 5

// Pieces a face atlas is spread into at least (extkit::TileLayout): the prefiltered
// levels cost about the same per texel; the sky's own atlases more with the clouds, which
// only the upward faces hold, so more pieces let the rasteriser's threads even that out.
constexpr int prefilterPieces = 16;
constexpr int skyPieces = 48;

// Costs in texel-samples, so that each frame of a spread update gets an even share: the
// sky costs about as much per texel as a few dozen prefilter samples.
constexpr double skyTexelCost = 24.0;

} // namespace

int SkyRadianceCube::levelCount() const
{
    return QRhi::mipLevelsForSize(QSize(m_edge, m_edge));
}

QList<int> SkyRadianceCube::prefilterLevels() const
{
    // Levels 1..5 (those the engine reads for roughness 0.2..1) and the last one
    // (irradiance); levels between them are never read.
    QList<int> levels;
    const int last = levelCount() - 1;
    for (int l = 1; l < last && l <= maxSpecularLevel; ++l)
        levels.append(l);
    levels.append(last);
    return levels;
}

int SkyRadianceCube::sourceSize() const
{
    // The finest prefiltered level is level 1, at half the cube's edge: the source that
    // it and the rougher levels are filtered from needs no more than that.
    return qMax(8, m_edge / 2);
}

int SkyRadianceCube::levelSampleCount(int level) const
{
    // Filtered importance sampling reads, for each sample, the source mip whose texel
    // matches the sample's share of the lobe, so a level needs about as many samples as
    // its lobe covers texels of the level itself; more samples only read overlapping
    // footprints. iblSampleCount is the most any texel gets. Level 1 (roughness 0.2),
    // which holds three quarters of all prefiltered texels, has the narrowest lobe.
    // Reflected-lobe solid angle about 4 pi alpha^2 (alpha = roughness^2), capped at the
    // hemisphere. At 128 per face and 128 samples: levels 1..5 get 40, 128, 128, 128, 48
    // samples, half the sample reads of 128 each.
    if (level == levelCount() - 1)
        return m_sampleCount;   // the irradiance: six texels, the whole hemisphere each
    const double edge = qMax(1, m_edge >> level);
    const double roughness = qMin(1.0, level / double(maxSpecularLevel));
    const double alpha = roughness * roughness;
    const double lobe = qMin(2 * M_PI, 4 * M_PI * alpha * alpha);
    const double lobeTexels = lobe / (4 * M_PI / (6 * edge * edge));
    return qBound(qMin(m_sampleCount, 8), int(std::ceil(lobeTexels)), m_sampleCount);
}

bool SkyRadianceCube::ensure(QRhi *rhi, int edge, QRhiRenderPassDescriptor *rp, bool *recreated)
{
    edge = qBound(16, edge, 1024);
    *recreated = m_edge != edge;
    if (m_edge == edge)
        return m_front != nullptr;   // an edge the driver refused is not tried again each frame
    m_edge = edge;
    m_published = false;
    m_mirrorIsSky = true;
    if (create(rhi, rp))
        return true;
    release();   // publish nothing: readers see no texture until an edge that works
    return false;
}

void SkyRadianceCube::release()
{
    m_prefilterSrbs.clear();
    m_prefilterBlocks.clear();
    m_levelAtlases.clear();
    m_downsampleSrbs.clear();
    m_sourceLevels.clear();
    m_front.reset();
    m_sourceCube.reset();
}

bool SkyRadianceCube::createAtlas(QRhi *rhi, QRhiRenderPassDescriptor *rp, FaceAtlas &atlas, int edge, const char *what,
                                  int minPieces)
{
    const QSize px = cubeatlas::atlasSize(edge);
    atlas.edge = edge;
    if (!atlas.target.create(rhi, px, QRhiTexture::RGBA16F, QRhiTexture::UsedAsTransferSource, QLatin1String(what),
                             &m_diagnostics, rp))
        return false;
    atlas.layout = extkit::TileLayout::forTarget(px, rhi, minPieces);
    return atlas.scratch.ensure(rhi, atlas.layout, QRhiTexture::RGBA16F, rp, "spread cube face atlas", &m_diagnostics);
}

QRhiRenderTarget *SkyRadianceCube::passTarget(const FaceAtlas &atlas)
{
    return atlas.layout.isSpread() ? atlas.scratch.renderTarget() : atlas.target.renderTarget();
}

void SkyRadianceCube::copySpread(const FaceAtlas &atlas, QRhiCommandBuffer *cb, QRhi *rhi)
{
    if (!atlas.layout.isSpread())
        return;
    QRhiResourceUpdateBatch *copies = rhi->nextResourceUpdateBatch();
    atlas.layout.copyPieces(copies, atlas.scratch.texture(), atlas.target.texture());
    cb->resourceUpdate(copies);
}

bool SkyRadianceCube::create(QRhi *rhi, QRhiRenderPassDescriptor *rp)
{
    release();
    const QSize px(m_edge, m_edge);
    const QSize sourcePx(sourceSize(), sourceSize());
    m_sourceCube.reset(
        rhi->newTexture(QRhiTexture::RGBA16F, sourcePx, 1, QRhiTexture::CubeMap | QRhiTexture::MipMapped));
    m_front.reset(rhi->newTexture(QRhiTexture::RGBA16F, px, 1,
                                  QRhiTexture::CubeMap | QRhiTexture::MipMapped | QRhiTexture::UsedAsTransferSource));
    if (!extkit::createOrReport(m_sourceCube.get(), skyTargetDescription(sourcePx, "sky source cube"), &m_diagnostics)
        || !extkit::createOrReport(m_front.get(), skyTargetDescription(px, "published radiance cube"), &m_diagnostics))
        return false;
    auto ensureSampler = [&](std::unique_ptr<QRhiSampler> &sampler, QRhiSampler::Filter mipmap, const QString &what) {
        if (sampler)
            return true;
        sampler.reset(rhi->newSampler(QRhiSampler::Linear, QRhiSampler::Linear, mipmap, QRhiSampler::ClampToEdge,
                                      QRhiSampler::ClampToEdge));
        if (!extkit::createOrReport(sampler.get(), what, &m_diagnostics))
            sampler.reset();
        return sampler != nullptr;
    };
    // The cube's: nearest mip, each sample reads the one level matching its solid angle
    // (half the fetches of trilinear filtering; the many samples smooth the level steps).
    // The atlases' have none: they have no mips, and OpenGL samples black from a texture
    // without mips whose sampler asks for them.
    if (!ensureSampler(m_sampler, QRhiSampler::Nearest, QStringLiteral("a cube sampler"))
        || !ensureSampler(m_atlasSampler, QRhiSampler::None, QStringLiteral("an atlas sampler")))
        return false;
    const size_t levels = size_t(levelCount());
    m_levelAtlases.resize(levels);
    m_prefilterBlocks.resize(levels);
    m_prefilterSrbs.resize(levels);
    if (!createAtlas(rhi, rp, m_levelAtlases[0], m_edge, "radiance cube face atlas", skyPieces))
        return false;
    // The source's mip chain: the sky's atlas, then each level downsampled from the one above.
    const size_t sourceLevels = size_t(QRhi::mipLevelsForSize(sourcePx));
    m_sourceLevels.resize(sourceLevels);
    m_downsampleSrbs.resize(sourceLevels);
    for (size_t level = 0; level < sourceLevels; ++level) {
        if (!createAtlas(rhi, rp, m_sourceLevels[level], qMax(1, sourceSize() >> level), "sky source face atlas",
                         level == 0 ? skyPieces : 1))
            return false;
        // Level 0 is half the edge of the published level 0.
        QRhiTexture *finer
            = level == 0 ? m_levelAtlases[0].target.texture() : m_sourceLevels[level - 1].target.texture();
        m_downsampleSrbs[level].reset(rhi->newShaderResourceBindings());
        m_downsampleSrbs[level]->setBindings({
            QRhiShaderResourceBinding::sampledTexture(0, QRhiShaderResourceBinding::FragmentStage, finer,
                                                      m_atlasSampler.get()),
        });
        if (!extkit::createOrReport(m_downsampleSrbs[level].get(),
                                    QStringLiteral("a downsampling binding set of 1 binding"), &m_diagnostics))
            return false;
    }
    if (!m_downsamplePipeline) {
        static const QShader downsample = bakeSkyShader("skydownsample.frag");
        m_downsamplePipeline
            = extkit::createFullscreenPipeline(rhi, downsample, m_downsampleSrbs[0].get(), rp, 1, &m_diagnostics);
        if (!m_downsamplePipeline)
            return false;
    }
    static const QShader prefilter = bakeSkyShader("prefilter.frag");
    QList<int> filtered = prefilterLevels();
    filtered.prepend(0);   // level 0 from the source, for hurried publishes
    for (int level : std::as_const(filtered)) {
        const size_t i = size_t(level);
        FaceAtlas &atlas = m_levelAtlases[i];
        if (level > 0
            && !createAtlas(rhi, rp, atlas, qMax(1, m_edge >> level), "prefiltered face atlas", prefilterPieces))
            return false;
        if (!m_prefilterBlocks[i].create(rhi, prefilter, 0, &m_diagnostics))
            return false;
        m_prefilterSrbs[i].reset(rhi->newShaderResourceBindings());
        m_prefilterSrbs[i]->setBindings({
            QRhiShaderResourceBinding::uniformBuffer(0, QRhiShaderResourceBinding::FragmentStage,
                                                     m_prefilterBlocks[i].buffer()),
            QRhiShaderResourceBinding::sampledTexture(1, QRhiShaderResourceBinding::FragmentStage, m_sourceCube.get(),
                                                      m_sampler.get()),
        });
        if (!extkit::createOrReport(m_prefilterSrbs[i].get(), QStringLiteral("a prefilter binding set of 2 bindings"),
                                    &m_diagnostics))
            return false;
    }
    m_blocksSampleCount = -1;   // the blocks are written before the next prefilter step
    if (!m_prefilterPipeline) {
        m_prefilterPipeline
            = extkit::createFullscreenPipeline(rhi, prefilter, m_prefilterSrbs[size_t(prefilterLevels().first())].get(),
                                               rp, 1, &m_diagnostics);
        if (!m_prefilterPipeline)
            return false;
    }
    return true;
}

QList<SkyUpdateSchedule::Step> SkyRadianceCube::updateSteps(bool lighting) const
{
    using Kind = SkyUpdateSchedule::StepKind;
    QList<SkyUpdateSchedule::Step> steps;
    if (lighting) {
        const double source = sourceSize();
        steps.append({ Kind::Sky, 0, 6 * source * source * skyTexelCost });
        for (int level : prefilterLevels()) {
            const double px = qMax(1, m_edge >> level);
            steps.append({ Kind::Prefilter, level, 6 * px * px * levelSampleCount(level) });
        }
    }
    // The publish's level: how many levels it copies (1: level 0 alone, without lighting).
    steps.append({ Kind::Publish, lighting ? levelCount() : 1, 6.0 * m_edge * m_edge * skyTexelCost });
    return steps;
}

void SkyRadianceCube::writePrefilterBlocks(QRhiResourceUpdateBatch *rub)
{
    // Every level's block once per sample count (they are constant otherwise). Level 0's
    // single sample at roughness 0 reads the source along the texel's own direction, at its
    // level 0 (the sample's lod is far below 0): a bilinear, seamless upsampling.
    const int last = levelCount() - 1;
    QList<int> filtered = prefilterLevels();
    filtered.prepend(0);
    for (int level : std::as_const(filtered)) {
        extkit::UniformBlock &block = m_prefilterBlocks[size_t(level)];
        for (int f = 0; f < cubeatlas::faceCount; ++f)
            block.write("directionFromClip", cubeatlas::faceFromClip(f), f);
        block.write("roughness", qMin(1.0f, level / float(maxSpecularLevel)));
        block.write("sampleCount", level == 0 ? 1 : levelSampleCount(level));
        block.write("irradiance", level == last ? 1 : 0);
        block.write("sourceFaceSize", float(sourceSize()));
        block.write("atlasGrid", QVector2D(cubeatlas::columns, cubeatlas::rows));
        const FaceAtlas &atlas = m_levelAtlases[size_t(level)];
        block.write("spread", atlas.layout.shaderParameters());
        block.write("atlasSize", QVector2D(atlas.target.size().width(), atlas.target.size().height()));
        block.upload(rub);
    }
}

void SkyRadianceCube::drawSourceMips(QRhiCommandBuffer *cb, size_t firstLevel)
{
    for (size_t level = firstLevel; level < m_sourceLevels.size(); ++level) {
        const FaceAtlas &atlas = m_sourceLevels[level];
        const QSize px = atlas.target.size();
        cb->beginPass(atlas.target.renderTarget(), Qt::black, { 1.0f, 0 });
        cb->setGraphicsPipeline(m_downsamplePipeline.get());
        cb->setViewport(QRhiViewport(0, 0, px.width(), px.height()));
        cb->setShaderResources(m_downsampleSrbs[level].get());
        cb->draw(3);
        cb->endPass();
    }
}

void SkyRadianceCube::prefilter(int level, QRhiCommandBuffer *cb, QRhi *rhi)
{
    QRhiResourceUpdateBatch *rub = nullptr;
    if (m_blocksSampleCount != m_sampleCount) {
        m_blocksSampleCount = m_sampleCount;
        rub = rhi->nextResourceUpdateBatch();
        writePrefilterBlocks(rub);
    }
    const FaceAtlas &atlas = m_levelAtlases[size_t(level)];
    cb->beginPass(passTarget(atlas), Qt::black, { 1.0f, 0 }, rub);
    cb->setGraphicsPipeline(m_prefilterPipeline.get());
    cb->setShaderResources(m_prefilterSrbs[size_t(level)].get());
    atlas.layout.drawPieces(cb, rhi);
    cb->endPass();
    copySpread(atlas, cb, rhi);
}

void SkyRadianceCube::drawMirror(SkyProgram &sky, QRhiCommandBuffer *cb, QRhi *rhi)
{
    if (m_mirrorFromSource) {
        prefilter(0, cb, rhi);
        return;
    }
    const FaceAtlas &top = m_levelAtlases[0];
    sky.draw(SkyProgram::View::MirrorAtlas, passTarget(top), top.layout, nullptr, cb, rhi);
    copySpread(top, cb, rhi);
}

void SkyRadianceCube::run(const SkyUpdateSchedule::Step &step, SkyProgram &sky, QRhiCommandBuffer *cb, QRhi *rhi)
{
    switch (step.kind) {
    case SkyUpdateSchedule::StepKind::Sky:
    case SkyUpdateSchedule::StepKind::SkyFromMirror: {
        // The published level 0 is the sky now when the update came from the queue (see
        // SkyUpdateSchedule); without one of this size the sky is drawn after all.
        if (step.kind == SkyUpdateSchedule::StepKind::SkyFromMirror && mirrorIsSky()) {
            drawSourceMips(cb, 0);
        } else {
            const FaceAtlas &top = m_sourceLevels.front();
            sky.draw(SkyProgram::View::SourceAtlas, passTarget(top), top.layout, nullptr, cb, rhi);
            copySpread(top, cb, rhi);
            drawSourceMips(cb, 1);
        }
        QRhiResourceUpdateBatch *rub = rhi->nextResourceUpdateBatch();
        for (size_t level = 0; level < m_sourceLevels.size(); ++level) {
            const FaceAtlas &atlas = m_sourceLevels[level];
            cubeatlas::copyToCube(rub, atlas.target.texture(), atlas.edge, m_sourceCube.get(), int(level));
        }
        cb->resourceUpdate(rub);
        break;
    }
    case SkyUpdateSchedule::StepKind::Prefilter: prefilter(step.level, cb, rhi); break;
    case SkyUpdateSchedule::StepKind::Publish: {
        // Level 0 from the newest sky: a change that came while the update ran shows in
        // the reflections of the mirror-like materials (and the Cubemap background) now.
        // Then every finished level into the published cube in one batch.
        drawMirror(sky, cb, rhi);
        const FaceAtlas &top = m_levelAtlases[0];
        QRhiResourceUpdateBatch *rub = rhi->nextResourceUpdateBatch();
        cubeatlas::copyToCube(rub, top.target.texture(), top.edge, m_front.get(), 0);
        if (step.level > 1) {
            for (int level : prefilterLevels()) {
                const FaceAtlas &atlas = m_levelAtlases[size_t(level)];
                cubeatlas::copyToCube(rub, atlas.target.texture(), atlas.edge, m_front.get(), level);
            }
        }
        cb->resourceUpdate(rub);
        m_published = true;
        m_mirrorIsSky = !m_mirrorFromSource;
        break;
    }
    }
}

} // namespace compat
