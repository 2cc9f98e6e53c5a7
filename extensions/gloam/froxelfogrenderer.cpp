// FroxelFogRenderer: render side of the froxel fog; see froxelfogrenderer.h.
#include "froxelfogrenderer.h"
#include "fogdensitytexture.h"
#include "fogsceneblock.h"
#include "fogselfshadow.h"
#include "fogshaderdefines.h"
#include "froxelatlaslayout.h"

#include <Quick3DExtKit/rhiutil.h>
#include <Quick3DExtKit/shadercache.h>
#include <Quick3DExtKit/shadersource.h>
#include <Quick3DExtKit/uniformlayout.h>
#include <QtQuick3DRuntimeRender/ssg/qssgrendercontextcore.h>
#include <QtQuick3DRuntimeRender/ssg/qssgrenderhelpers.h>
#include <rhi/qrhi.h>
#include <cmath>

namespace gloam {

using Cause = extkit::Diagnostics::Cause;

namespace {

constexpr int workgroupSize = FroxelAtlasLayout::groupSize; // local_size_x and _y of both passes

} // namespace

// Bakes one compute shader from its file. Both kinds of failure are reported here and come back as
// an invalid QShader, so the caller only needs to test isValid().
QShader FroxelFogRenderer::bakeComputeShader(const char *url, extkit::Diagnostics &diagnostics)
{
    using Cause = extkit::Diagnostics::Cause;
    const extkit::ShaderSource source = extkit::ShaderSource::load(QUrl(QString::fromLatin1(url)));
    if (!source.isValid()) {
        diagnostics.report(Cause::ShaderFile, source.errorString());
        return {};
    }
    // GLSL wants the version line before anything else, so it leads the preamble and the shared
    // constants follow it.
    const QByteArray preamble = "#version 440\n" + fogShaderDefines();
    const extkit::ShaderBakeResult baked = extkit::ShaderCache::bake(preamble + source.code(), QShader::ComputeStage);
    if (!baked.ok()) {
        // The compiler counts lines from the start of the preamble, so the preamble's line count
        // goes along to relate its errors to the shader file.
        const QStringList errors = source.describeErrors(baked.errorLog, int(preamble.count('\n')));
        diagnostics.report(Cause::ShaderCompile, QStringLiteral("%1: shader failed to compile:\n%2")
                                                     .arg(QString::fromLatin1(url), errors.join(u'\n')));
    }
    return baked.shader;
}

FroxelFogRenderer::FroxelFogRenderer()
{
    // The history's wall time in update() is measured from this start.
    m_wallClock.start();
}

FroxelFogRenderer::~FroxelFogRenderer()
{
    releaseResources();
}

// Runs at destruction and when the QRhi changes. Besides the resources it must clear the records
// of what was uploaded or bound, or the next setup would skip uploads into its new, empty
// textures.
void FroxelFogRenderer::releaseResources()
{
    // Bindings and pipelines before what they refer to.
    m_injectPipeline.reset();
    m_integratePipeline.reset();
    for (int i = 0; i < 2; ++i) {
        m_injectBindings[i].reset();
        m_integrateBindings[i].reset();
        m_values[i].reset();
    }
    // Makes the next ensureBindings() build both binding sets and both pipelines again, even if
    // the shadow atlas it finds is the same.
    m_bindingsStale = true;
    m_history.reset();
    m_shadowBlock.reset();
    m_noShadowAtlas.reset();
    m_boundShadowAtlas = 0;
    m_froxelAtlas.reset();
    for (std::unique_ptr<QRhiTexture> &texture : m_densityTextures)
        texture.reset();
    // With the record empty, each density texture of the frame counts as new and is uploaded
    // again.
    m_uploadedDensityTextures.clear();
    m_densityTexturesUploaded = false;
    m_noDensityTexture.reset();
    m_densitySampler.reset();
    m_iesAtlas.reset();
    m_historySampler.reset();
    m_iesSampler.reset();
    m_scene.reset();
    m_params.reset();
}

// Takes over the frame's settings. The history has to compare the old and new data before m_frame
// is overwritten.
void FroxelFogRenderer::setFrameData(const FogFrameData &frame)
{
    m_history.inputsChanged(m_frame, frame);
    // Compares the buffers' addresses, not their texels, which is cheap for a large atlas. m_frame
    // still holds the old buffer, so a new one cannot have the same address; an equal copy in
    // another buffer merely costs one more upload.
    if (frame.iesAtlas.constData() != m_frame.iesAtlas.constData() || frame.iesAtlasSize != m_frame.iesAtlasSize)
        m_atlasDirty = true;
    m_frame = frame;
    markDirty();
}

// Decides whether the fog must be filled again for this frame. The shadow lookup comes before
// every early return because update() later uploads the block and binds the atlas that it leaves
// in m_shadows.
bool FroxelFogRenderer::inputsChanged(QSSGFrameData &data)
{
    // The shadow pass of this frame has run: a light's map that moved, or a caster that did,
    // changes the fog as much as the camera does.
    const bool shadowsChanged = m_shadows.update(data, m_frame.lights);
    // Values blended from before the switch would show the old shadows for a while, so the
    // accumulation starts over.
    if (m_shadows.shadowingSwitched())
        m_history.reset();
    // Without a volume the grid is empty whatever the camera or the shadows do: it was filled
    // once when the last volume went (a change of the frame data), and stays as it is.
    if (m_frame.volumes.isEmpty())
        return false;
    const QSSGCameraId camera = data.activeCamera();
    if (camera == QSSGCameraId::Invalid)
        return false;
    // An exact comparison with the matrix that the last update() stored, so even the smallest
    // camera motion counts as a change.
    return shadowsChanged || QSSGCameraHelpers::getViewProjectionMatrix(camera) != m_viewProjection;
}

// Makes whatever does not depend on the grid's size: shaders, uniform buffers, samplers and the
// 1-texel textures bound where there is nothing else. Once m_failed is set, each later call
// returns false at the first test, so a broken shader is not baked and reported anew every frame.
bool FroxelFogRenderer::ensurePipeline(QRhi *rhi)
{
    if (m_failed)
        return false;
    // m_params doubles as the mark of a finished setup: releaseResources() resets it, and a setup
    // that breaks off after creating it sets m_failed, which is tested first.
    if (m_params.isValid() && m_rhi == rhi)
        return true;
    // Resources belong to the QRhi that made them, so the old ones go before the new one is
    // recorded.
    if (m_rhi != rhi)
        releaseResources();
    m_rhi = rhi;
    extkit::Diagnostics &report = diagnostics();
    if (!rhi->isFeatureSupported(QRhi::Compute)) {
        report.report(Cause::GpuResource,
                      QStringLiteral("the graphics backend (%1) has no compute shaders; no fog is drawn")
                          .arg(QString::fromLatin1(rhi->backendName())));
        m_failed = true;
        return false;
    }
    // Compute shaders come with 3D textures on every backend the engine has; the density
    // textures' bindings need them.
    if (!rhi->isFeatureSupported(QRhi::ThreeDimensionalTextures)) {
        report.report(Cause::GpuResource,
                      QStringLiteral("the graphics backend (%1) has no 3D textures; no fog is drawn")
                          .arg(QString::fromLatin1(rhi->backendName())));
        m_failed = true;
        return false;
    }
    m_injectShader = bakeComputeShader(injectShaderUrl, report);
    m_integrateShader = bakeComputeShader(integrateShaderUrl, report);
    // bakeComputeShader() has already reported the reason.
    if (!m_injectShader.isValid() || !m_integrateShader.isValid()) {
        m_failed = true;
        return false;
    }
    // The numbers 0, 1 and 7 are the binding points of the three uniform blocks, the same that
    // ensureBindings() fills.
    const extkit::UniformLayout params = extkit::UniformLayout::fromShader(m_injectShader, 0);
    const extkit::UniformLayout scene = extkit::UniformLayout::fromShader(m_injectShader, 1);
    const extkit::UniformLayout shadows = extkit::UniformLayout::fromShader(m_injectShader, 7);
    // The scene and shadow blocks are written as plain vec4 arrays; their sizes pin that
    // layout. Both passes take the same parameter block (froxel_params.glsl) from one buffer.
    if (scene.size() != FogSceneBlock::bytes || shadows.size() != FogShadowMaps::blockBytes || params.isEmpty()
        || extkit::UniformLayout::fromShader(m_integrateShader, 0).size() != params.size()) {
        report.report(Cause::ShaderCompile,
                      QStringLiteral("%1 declares scene and shadow blocks of %2 and %3 bytes (expected %4 and %5) "
                                     "or a parameter block other than %6's")
                          .arg(QString::fromLatin1(injectShaderUrl))
                          .arg(scene.size())
                          .arg(shadows.size())
                          .arg(FogSceneBlock::bytes)
                          .arg(FogShadowMaps::blockBytes)
                          .arg(QString::fromLatin1(integrateShaderUrl)));
        m_failed = true;
        return false;
    }
    m_scene.reset(rhi->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, FogSceneBlock::bytes));
    m_shadowBlock.reset(rhi->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, FogShadowMaps::blockBytes));
    // Bound while no light casts a shadow, since the binding needs a texture even then. It is an
    // array of one layer because the engine's atlas, whose place it takes, is an array too.
    m_noShadowAtlas.reset(rhi->newTextureArray(QRhiTexture::R16F, 1, QSize(1, 1)));
    // This sampler also reads the shadow atlas at binding 8, so a change of its filter affects
    // both. Nearest filtering returns stored depths as they are, without mixing neighbours across
    // an occluder's edge.
    m_iesSampler.reset(rhi->newSampler(QRhiSampler::Nearest, QRhiSampler::Nearest, QRhiSampler::None,
                                       QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge));
    // Linear, because a froxel's position in the previous update's grid generally falls between
    // cell centres.
    m_historySampler.reset(rhi->newSampler(QRhiSampler::Linear, QRhiSampler::Linear, QRhiSampler::None,
                                           QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge));
    m_densitySampler.reset(rhi->newSampler(QRhiSampler::Linear, QRhiSampler::Linear, QRhiSampler::None,
                                           QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge,
                                           QRhiSampler::ClampToEdge));
    // Takes the place of a missing density texture; ensureDensityTextures() writes its single
    // texel, a factor of 1.
    m_noDensityTexture.reset(rhi->newTexture(QRhiTexture::R32F, 1, 1, 1));
    // The chain stops at the first resource that cannot be created, and the report names that one.
    if (!m_params.create(rhi, m_injectShader, 0, &report)
        || !extkit::createOrReport(m_scene.get(), QStringLiteral("a %1-byte scene block").arg(FogSceneBlock::bytes),
                                   &report)
        || !extkit::createOrReport(m_shadowBlock.get(),
                                   QStringLiteral("a %1-byte shadow block").arg(FogShadowMaps::blockBytes), &report)
        || !extkit::createOrReport(m_noShadowAtlas.get(), QStringLiteral("a 1x1 R16F texture array"), &report)
        || !extkit::createOrReport(m_iesSampler.get(), QStringLiteral("the IES atlas sampler"), &report)
        || !extkit::createOrReport(m_historySampler.get(), QStringLiteral("the froxel history sampler"), &report)
        || !extkit::createOrReport(m_densitySampler.get(), QStringLiteral("the density texture sampler"), &report)
        || !extkit::createOrReport(m_noDensityTexture.get(), QStringLiteral("a 1x1x1 R32F texture"), &report)) {
        m_failed = true;
        return false;
    }
    return true;
}

// Brings the textures in line with the frame's grid and profiles, and queues their uploads. A grid
// of 160 x 90 x 64 has 8 x 8 tiles and so an atlas of 1280 x 721 texels. Both value atlases are
// made, as one is read as history while the other is written. Every return of false comes before
// the first upload is queued, so a caller that then drops the batch loses none; m_failed stays
// unset, and the next update tries again.
bool FroxelFogRenderer::ensureTextures(QRhi *rhi, QRhiResourceUpdateBatch *updates)
{
    // The tiles, and one row above them for the layout header (froxel_grid.glsl); the value
    // atlases share the layout (their header row stays unused).
    const QSize froxelSize
        = FroxelAtlasLayout(m_frame.froxelWidth, m_frame.froxelHeight, m_frame.froxelDepth).atlasSize();
    // The result in RGBA32F: its header holds the layout and the depth mapping's exponent,
    // which half floats would round. The values it is integrated from are RGBA16F.
    auto ensureAtlas = [&](std::unique_ptr<QRhiTexture> &texture, QRhiTexture::Format format, const char *what) {
        if (texture && texture->pixelSize() == froxelSize)
            return true;
        // Binding sets recorded in this frame (the effect's, which reads the result) may still
        // name the old texture: it goes at the end of the frame, not now (Vulkan would crash).
        if (texture)
            texture.release()->deleteLater();
        texture.reset(rhi->newTexture(format, froxelSize, 1, QRhiTexture::UsedWithLoadStore));
        // The binding sets name textures by pointer, so a replaced texture means new sets.
        m_bindingsStale = true;
        if (extkit::createOrReport(texture.get(),
                                   QStringLiteral("a %1x%2 %3 %4")
                                       .arg(froxelSize.width())
                                       .arg(froxelSize.height())
                                       .arg(extkit::textureFormatName(format), QLatin1String(what)),
                                   &diagnostics()))
            return true;
        // A texture left here after a failed creation would pass the size test above on the next
        // call and be used.
        texture.reset();
        return false;
    };
    if (!ensureAtlas(m_froxelAtlas, QRhiTexture::RGBA32F, "froxel atlas"))
        return false;
    for (std::unique_ptr<QRhiTexture> &values : m_values) {
        if (values && values->pixelSize() == froxelSize)
            continue;
        // Reached only when this atlas is missing or has the wrong size. The new one holds nothing
        // of earlier updates, so there is no history to blend with.
        m_history.reset();
        if (!ensureAtlas(values, QRhiTexture::RGBA16F, "froxel value atlas"))
            return false;
    }
    if (m_atlasDirty || !m_iesAtlas) {
        const bool hasAtlas = !m_frame.iesAtlas.isEmpty() && m_frame.iesAtlasSize.isValid();
        // Without profiles the binding still needs a texture: one texel, whose four zero bytes are
        // the float 0.
        const QSize iesSize = hasAtlas ? m_frame.iesAtlasSize : QSize(1, 1);
        if (!m_iesAtlas || m_iesAtlas->pixelSize() != iesSize) {
            m_iesAtlas.reset(rhi->newTexture(QRhiTexture::R32F, iesSize));
            m_bindingsStale = true;
            if (!extkit::createOrReport(
                    m_iesAtlas.get(),
                    QStringLiteral("a %1x%2 R32F IES atlas").arg(iesSize.width()).arg(iesSize.height()),
                    &diagnostics())) {
                m_iesAtlas.reset();
                return false;
            }
        }
        const QByteArray texels = hasAtlas ? m_frame.iesAtlas : QByteArray(4, '\0');
        updates->uploadTexture(m_iesAtlas.get(),
                               QRhiTextureUploadDescription(
                                   QRhiTextureUploadEntry(0, 0, QRhiTextureSubresourceUploadDescription(texels))));
        m_atlasDirty = false;
    }
    ensureDensityTextures(rhi, updates);
    return true;
}

// Fills the texture slots from the frame's list. No failure here stops the fog: a slot that stays
// null is bound to the texture of factor 1 by ensureBindings().
void FroxelFogRenderer::ensureDensityTextures(QRhi *rhi, QRhiResourceUpdateBatch *updates)
{
    // Despite its name the flag covers only the texel of factor 1, which is written once per
    // setup. The upload description copies the 4 bytes, so the local variable may go out of scope.
    if (!m_densityTexturesUploaded) {
        const float one = 1.0f;
        updates->uploadTexture(m_noDensityTexture.get(),
                               QRhiTextureUploadEntry(0, 0, QRhiTextureSubresourceUploadDescription(&one, 4)));
        m_densityTexturesUploaded = true;
    }
    // The usual case: the list is the one already handled, and nothing is compared slot by slot or
    // uploaded.
    if (m_uploadedDensityTextures == m_frame.densityTextures)
        return;
    const int sizeMax = rhi->resourceLimit(QRhi::TextureSizeMax);
    for (int slot = 0; slot < fogMaxDensityTextures; ++slot) {
        std::unique_ptr<QRhiTexture> &texture = m_densityTextures[slot];
        // The list became shorter: slots beyond its end give up their textures, and the bindings
        // must stop naming them.
        if (slot >= m_frame.densityTextures.size()) {
            if (texture) {
                texture.release()->deleteLater(); // bound in this frame's bindings until its end
                m_bindingsStale = true;
            }
            continue;
        }
        const FogDensityTextureData &data = m_frame.densityTextures[slot];
        // An unchanged slot is kept. The index test covers a list that grew, and the test of the
        // texture gives a slot whose creation failed another try when the list changes.
        if (slot < m_uploadedDensityTextures.size() && m_uploadedDensityTextures[slot] == data && texture)
            continue;
        const QString what
            = QStringLiteral("a %1x%2x%3 R32F density texture").arg(data.width).arg(data.height).arg(data.depth);
        // A texture that cannot be made leaves its slot to the texture of factor 1: the volume
        // keeps its plain density, and the report says why.
        if (!texture || texture->pixelSize() != QSize(data.width, data.height) || texture->depth() != data.depth) {
            if (texture)
                texture.release()->deleteLater();
            m_bindingsStale = true;
            // Checked beforehand so that the report can name the limit. The old texture is already
            // gone, so skipping the slot leaves it null.
            if (std::max({ data.width, data.height, data.depth }) > sizeMax) {
                diagnostics().report(Cause::GpuResource,
                                     QStringLiteral("%1 exceeds the backend's largest texture "
                                                    "side of %2; the volume's density is not shaped")
                                         .arg(what)
                                         .arg(sizeMax));
                continue;
            }
            texture.reset(rhi->newTexture(QRhiTexture::R32F, data.width, data.height, data.depth));
            if (!extkit::createOrReport(texture.get(), what, &diagnostics())) {
                texture.reset();
                continue;
            }
        }
        // One upload entry per slice: a 3D texture's layers are its slices.
        const QByteArray texels = densityTexelsAsFloat(data);
        // Widened before multiplying, so large textures do not overflow an int. A slice of 64 x 32
        // texels takes 8192 bytes, and slice 3 starts at byte 24576.
        const qsizetype sliceBytes = qsizetype(data.width) * data.height * qsizetype(sizeof(float));
        QList<QRhiTextureUploadEntry> slices;
        slices.reserve(data.depth);
        for (int z = 0; z < data.depth; ++z)
            slices.append(QRhiTextureUploadEntry(
                z, 0, QRhiTextureSubresourceUploadDescription(texels.mid(z * sliceBytes, sliceBytes))));
        QRhiTextureUploadDescription description;
        description.setEntries(slices.cbegin(), slices.cend());
        updates->uploadTexture(texture.get(), description);
    }
    // Recorded even if a slot failed, so the failure is not retried and reported every frame, only
    // after the list changes.
    m_uploadedDensityTextures = m_frame.densityTextures;
}

// Builds the binding sets and pipelines again if a texture they name was replaced, and otherwise
// returns at once. It must follow ensureTextures(), which makes those textures and marks the sets
// stale.
bool FroxelFogRenderer::ensureBindings(QRhi *rhi)
{
    // The engine makes its shadow atlas anew when the maps it needs change in number or size.
    QRhiTexture *shadowAtlas = m_shadows.atlas() ? m_shadows.atlas() : m_noShadowAtlas.get();
    // Compared by resource id rather than by pointer, because a new atlas may be allocated at the
    // address of the one it replaces.
    if (shadowAtlas->globalResourceId() != m_boundShadowAtlas)
        m_bindingsStale = true;
    if (!m_bindingsStale)
        return true;
    m_boundShadowAtlas = shadowAtlas->globalResourceId();
    using Binding = QRhiShaderResourceBinding;
    constexpr auto compute = Binding::ComputeStage;
    // Slots 0 to 3 go to bindings 9 to 12, each with the texture of factor 1 where the slot is
    // empty.
    auto densityTexture = [&](int slot) {
        return Binding::sampledTexture(9 + slot, compute,
                                       m_densityTextures[slot] ? m_densityTextures[slot].get()
                                                               : m_noDensityTexture.get(),
                                       m_densitySampler.get());
    };
    static_assert(fogMaxDensityTextures == 4, "froxel_inject.comp binds four density textures");
    // Set i injects into m_values[i] and reads m_values[1 - i] as the history; its integration
    // reads m_values[i]. Choosing the set therefore swaps the roles of the two atlases without
    // rebuilding anything.
    for (int i = 0; i < 2; ++i) {
        // Binding numbers as the shaders declare them.
        m_injectBindings[i].reset(rhi->newShaderResourceBindings());
        m_injectBindings[i]->setBindings({
            Binding::uniformBuffer(0, compute, m_params.buffer()),
            Binding::uniformBuffer(1, compute, m_scene.get()),
            Binding::sampledTexture(2, compute, m_iesAtlas.get(), m_iesSampler.get()),
            Binding::sampledTexture(3, compute, m_values[1 - i].get(), m_historySampler.get()),
            Binding::imageLoadStore(4, compute, m_values[i].get(), 0),
            Binding::uniformBuffer(7, compute, m_shadowBlock.get()),
            Binding::sampledTexture(8, compute, shadowAtlas, m_iesSampler.get()),
            densityTexture(0),
            densityTexture(1),
            densityTexture(2),
            densityTexture(3),
        });
        // Both sets store into the same result atlas, so the effect reads one texture whichever
        // set was used.
        m_integrateBindings[i].reset(rhi->newShaderResourceBindings());
        m_integrateBindings[i]->setBindings({
            Binding::uniformBuffer(0, compute, m_params.buffer()),
            Binding::imageStore(5, compute, m_froxelAtlas.get(), 0),
            Binding::imageLoad(6, compute, m_values[i].get(), 0),
        });
        if (!extkit::createOrReport(m_injectBindings[i].get(), QStringLiteral("the injection's bindings"),
                                    &diagnostics())
            || !extkit::createOrReport(m_integrateBindings[i].get(), QStringLiteral("the integration's bindings"),
                                       &diagnostics())) {
            m_failed = true;
            return false;
        }
    }
    // Returns null after reporting a failure, which the test below turns into m_failed.
    auto makePipeline = [&](const QShader &shader, QRhiShaderResourceBindings *layout, const char *what) {
        std::unique_ptr<QRhiComputePipeline> pipeline(rhi->newComputePipeline());
        pipeline->setShaderStage({ QRhiShaderStage::Compute, shader });
        pipeline->setShaderResourceBindings(layout);
        if (!extkit::createOrReport(pipeline.get(), QLatin1String(what), &diagnostics()))
            pipeline.reset();
        return pipeline;
    };
    // Created with set 0 but used with either: QRhi lets a pipeline take any set of compatible
    // layout, and the two differ only in which textures they name.
    m_injectPipeline = makePipeline(m_injectShader, m_injectBindings[0].get(), "the injection's compute pipeline");
    m_integratePipeline
        = makePipeline(m_integrateShader, m_integrateBindings[0].get(), "the integration's compute pipeline");
    if (!m_injectPipeline || !m_integratePipeline) {
        m_failed = true;
        return false;
    }
    m_bindingsStale = false;
    // Everything the fog needs was made: a later failure is reported again.
    diagnostics().clear(Cause::GpuResource);
    return true;
}

// Fills the parameter block that both passes read. It relies on update() having rejected cameras
// without a centre, since the positions below divide by the w of the unprojected centre.
void FroxelFogRenderer::writeParams(const FroxelHistory::Update &update)
{
    // Camera frame from the view-projection matrix: the camera centre is the point it maps to
    // clip w = 0; rays through NDC points are affine in NDC once scaled to unit depth.
    const QMatrix4x4 sceneFromClip = m_viewProjection.inverted();
    const QVector4D centre = sceneFromClip * QVector4D(0, 0, 1, 0);
    const QVector3D cameraPosition = centre.toVector3DAffine();
    // The NDC depth of 0.5 is arbitrary: both uses of the vector divide its length out again.
    auto rayThrough = [&](float x, float y) {
        return (sceneFromClip * QVector4D(x, y, 0.5f, 1.0f)).toVector3DAffine() - cameraPosition;
    };
    const QVector3D forward = rayThrough(0, 0).normalized();
    // Scales a ray so that it advances one unit along forward. With forward (0, 0, -1), the ray
    // (3, 0, -6) has a dot product of 6 and becomes (0.5, 0, -1); times a depth, it gives the
    // offset from the camera.
    auto unitDepthRay = [&](float x, float y) {
        const QVector3D ray = rayThrough(x, y);
        return ray / QVector3D::dotProduct(ray, forward);
    };
    const QVector3D rayCenter = unitDepthRay(0, 0);

    m_params.write("cameraPosition", QVector4D(cameraPosition, 1.0f));
    m_params.write("rayCenter", QVector4D(rayCenter, 0.0f));
    // The step per unit of NDC x, so that the ray at (x, y) is rayCenter + x * rayPerNdcX + y *
    // rayPerNdcY, without a matrix in the shader.
    m_params.write("rayPerNdcX", QVector4D(unitDepthRay(1, 0) - rayCenter, 0.0f));
    m_params.write("rayPerNdcY", QVector4D(unitDepthRay(0, 1) - rayCenter, 0.0f));
    m_params.write("gridWidth", m_frame.froxelWidth);
    m_params.write("gridHeight", m_frame.froxelHeight);
    m_params.write("gridDepth", m_frame.froxelDepth);
    m_params.write("tileColumns",
                   FroxelAtlasLayout(m_frame.froxelWidth, m_frame.froxelHeight, m_frame.froxelDepth).tileColumns());
    const double nearPlane = m_frame.nearPlane, farPlane = m_frame.farPlane;
    const double a = FroxelAtlasLayout::depthMappingExponent(nearPlane, farPlane, m_frame.depthDistribution);
    // The last component is the factor that inverts the mapping: e^(a s / D) = 1 + (depth - near)
    // * factor. For near 1, far 101 and a distribution of 1, a = ln 101 and the factor is 100 /
    // 100 = 1; the edge halfway through the slices then lies at depth 10.05. At a = 0 the formula
    // would degenerate, so 0 is written; expm1 stays accurate for a small a.
    m_params.write("depthRange", QVector4D(float(nearPlane), float(farPlane), float(a),
                                           float(a == 0.0 ? 0.0 : std::expm1(a) / (farPlane - nearPlane))));
    // The previous update's camera, for the reprojection.
    const QMatrix4x4 &previousViewProjection = m_history.previousViewProjection();
    const QMatrix4x4 previousSceneFromClip = previousViewProjection.inverted();
    const QVector3D previousCamera = (previousSceneFromClip * QVector4D(0, 0, 1, 0)).toVector3DAffine();
    const QVector3D previousForward
        = ((previousSceneFromClip * QVector4D(0, 0, 0.5f, 1)).toVector3DAffine() - previousCamera).normalized();
    // A fresh update has nothing to reproject. The w of previousCamera passes this on, so whatever
    // the previous matrix holds then carries no meaning.
    const bool hasHistory = update.mode != FroxelHistory::Mode::Fresh;
    m_params.write("previousClipFromScene", previousViewProjection);
    m_params.write("previousCamera", QVector4D(previousCamera, hasHistory ? 1.0f : 0.0f));
    m_params.write("previousForward", QVector4D(previousForward, update.historyWeight));
    // An update may inject only some of the slices. The dispatch counts just those, so the shader
    // needs the stride and the first slice to find which one a work group stands for.
    m_params.write("sliceStride", update.sliceStride);
    m_params.write("firstSlice", update.firstSlice);
    m_params.write("historyInPlace", update.mode == FroxelHistory::Mode::InPlace ? 1 : 0);
    // The w turns the jitter off when there is no temporal blending, as nothing would then average
    // the noise out.
    m_params.write("jitter", QVector4D(update.jitter, m_frame.temporalBlend > 0.0f ? 1.0f : 0.0f));
    m_params.write("volumeCount", int(m_frame.volumes.size()));
    m_params.write("lightCount", int(m_frame.lights.size()));
    // The march toward a light stays inside the volumes' box and, through a world-wide fog,
    // within the grid's depth range.
    const FogBounds bounds = fogExtinctionBounds(m_frame.volumes);
    m_params.write("selfShadowLow", QVector4D(bounds.low, 0.0f));
    m_params.write("selfShadowHigh", QVector4D(bounds.high, m_frame.farPlane));
    m_params.write("selfShadowSteps", m_frame.selfShadowSteps);
}

QRhiTexture *FroxelFogRenderer::renderContent(QSSGFrameData &data, QRhiCommandBuffer *cb)
{
    return update(data, cb, FroxelHistory::Trigger::Change);
}

// Carries on accumulating while the history is settling, though no input changed. It returns false
// once there is nothing left to do.
bool FroxelFogRenderer::continueWork(QSSGFrameData &data, QRhiCommandBuffer *cb)
{
    if (!m_history.settling())
        return false;
    update(data, cb, FroxelHistory::Trigger::Settle);
    return true;
}

// Runs one update: the history chooses the mode, the resources are brought up to date, the blocks
// are uploaded, then injection and integration are recorded. Each early return hands back output()
// and skips finish(), so an update that recorded no passes is not entered in the history as done.
QRhiTexture *FroxelFogRenderer::update(QSSGFrameData &data, QRhiCommandBuffer *cb, FroxelHistory::Trigger trigger)
{
    QRhi *rhi = data.contextInterface()->rhiContext()->rhi();
    const QSSGCameraId camera = data.activeCamera();
    // Without an active camera the last matrix stays in place, and the test below ends the update.
    if (camera != QSSGCameraId::Invalid)
        m_viewProjection = QSSGCameraHelpers::getViewProjectionMatrix(camera);
    const FroxelHistory::Clock now { m_sceneTime, double(m_wallClock.nsecsElapsed()) * 1e-9 };
    const FroxelHistory::Update update = m_history.begin(trigger, m_viewProjection, m_frame.temporalBlend, now);
    if (camera == QSSGCameraId::Invalid || m_frame.froxelWidth < 1 || !ensurePipeline(rhi))
        return output();
    // The unprojected centre of an orthographic camera is a direction, with w = 0, rather than a
    // point. writeParams() divides by this w, so the test has to come first.
    if (std::abs((m_viewProjection.inverted() * QVector4D(0, 0, 1, 0)).w()) < 1e-12f) {
        diagnostics().report(Cause::Setting, QStringLiteral("the camera is not a perspective camera; no fog is drawn"));
        return output();
    }
    diagnostics().clear(Cause::Setting);

    QRhiResourceUpdateBatch *updates = rhi->nextResourceUpdateBatch();
    if (!ensureTextures(rhi, updates) || !ensureBindings(rhi)) {
        // A batch that is not handed to a pass must be given back, or it stays taken from QRhi's
        // limited pool.
        updates->release();
        return output();
    }
    writeParams(update);
    m_params.upload(updates);
    const QByteArray scene = FogSceneBlock::pack(m_frame);
    // Sent on every update along with the parameters. The shadow block is the one inputsChanged()
    // had m_shadows pack.
    updates->updateDynamicBuffer(m_scene.get(), 0, scene.size(), scene.constData());
    updates->updateDynamicBuffer(m_shadowBlock.get(), 0, FogShadowMaps::blockBytes, m_shadows.block().constData());

    // Two passes, so that the integration reads the values only once the injection wrote all
    // of them (the backend orders the passes' image accesses).
    // In place, the update writes the values the last one wrote (the other set of bindings).
    const bool inPlace = update.mode == FroxelHistory::Mode::InPlace;
    // With m_current = 0, a normal update writes atlas 0, reads atlas 1 and leaves m_current at 1.
    // An in-place update after it writes 1 - 1 = 0, the same atlas again, and leaves m_current
    // alone.
    const int written = inPlace ? 1 - m_current : m_current;
    const int slices = update.slices(m_frame.froxelDepth);
    // Rounded up so that a partly filled group still covers the edge: 100 froxels need (100 + 7) /
    // 8 = 13 groups, which reach 4 cells past the grid.
    const int groupsX = (m_frame.froxelWidth + workgroupSize - 1) / workgroupSize;
    const int groupsY = (m_frame.froxelHeight + workgroupSize - 1) / workgroupSize;
    // The pass is begun even with no slice to inject, because it carries the queued uploads.
    cb->beginComputePass(updates);
    if (slices > 0) { // none when a grid of fewer slices than the stride has no slice in this round
        cb->setComputePipeline(m_injectPipeline.get());
        cb->setShaderResources(m_injectBindings[written].get());
        cb->dispatch(groupsX, groupsY, slices);
    }
    cb->endComputePass();
    cb->beginComputePass();
    cb->setComputePipeline(m_integratePipeline.get());
    cb->setShaderResources(m_integrateBindings[written].get());
    // Dispatched over the whole width and height however many slices were injected, so the result
    // is rebuilt in every round.
    cb->dispatch(groupsX, groupsY, 1);
    cb->endComputePass();
    // The values just written are the next update's history.
    if (!inPlace)
        m_current = 1 - m_current;
    // Comes last, after the passes are recorded, and hands over the matrix and time that this
    // update used, the same values that begin() was given.
    m_history.finish(trigger, update, m_viewProjection, m_frame.temporalBlend, now);
    return m_froxelAtlas.get();
}

} // namespace gloam
