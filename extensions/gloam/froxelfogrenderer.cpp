// FroxelFogRenderer: render side of the froxel fog; see froxelfogrenderer.h.
#include "froxelfogrenderer.h"

#include <Quick3DExtKit/shadercache.h>
#include <Quick3DExtKit/shadersource.h>
#include <Quick3DExtKit/uniformlayout.h>
#include <QLoggingCategory>
#include <QtQuick3DRuntimeRender/ssg/qssgrendercontextcore.h>
#include <QtQuick3DRuntimeRender/ssg/qssgrenderhelpers.h>
#include <rhi/qrhi.h>
#include <cmath>

Q_LOGGING_CATEGORY(lcFroxelRender, "gloam.froxel.render")

namespace gloam {

namespace {

constexpr int workgroupSize = 8;      // local_size_x and _y of both froxel passes
constexpr int volumeVec4s = 8;        // FOG_VOLUME_VEC4S of froxel_medium.glsl
constexpr int lightVec4s = 6;         // FOG_LIGHT_VEC4S of froxel_lights.glsl
constexpr int sceneBlockBytes = (fogMaxVolumes * volumeVec4s + fogMaxLights * lightVec4s) * 16;
const char injectShaderUrl[] = "qrc:/qt/qml/GloamExtension/shaders/froxel_inject.comp";
const char integrateShaderUrl[] = "qrc:/qt/qml/GloamExtension/shaders/froxel_integrate.comp";

// The compute shader at `url`, loaded with its includes and baked; invalid (with the reasons
// printed) when it cannot be.
QShader bakeComputeShader(const char *url)
{
    const extkit::ShaderSource source = extkit::ShaderSource::load(QUrl(QString::fromLatin1(url)));
    if (!source.isValid()) {
        qCWarning(lcFroxelRender, "DuskmereExtension: %s", qPrintable(source.errorString()));
        return {};
    }
    const extkit::ShaderBakeResult baked
        = extkit::ShaderCache::bake("#version 440\n" + source.code(), QShader::ComputeStage);
    if (!baked.ok()) {
        for (const QString &line : source.describeErrors(baked.errorLog, 1))
            qCWarning(lcFroxelRender, "DuskmereExtension: %s", qPrintable(line));
    }
    return baked.shader;
}

void put(float *&out, const QVector3D &v, float w)
{
    *out++ = v.x();
    *out++ = v.y();
    *out++ = v.z();
    *out++ = w;
}

} // namespace

FroxelFogRenderer::FroxelFogRenderer() = default;

FroxelFogRenderer::~FroxelFogRenderer()
{
    releaseResources();
}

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
    m_bindingsStale = true;
    m_hasHistory = false;
    m_shadowBlock.reset();
    m_noShadowAtlas.reset();
    m_boundShadowAtlas = 0;
    m_froxelAtlas.reset();
    m_iesAtlas.reset();
    m_historySampler.reset();
    m_iesSampler.reset();
    m_scene.reset();
    m_params.reset();
}

int FroxelFogRenderer::tileColumns(int depth)
{
    return int(std::ceil(std::sqrt(double(std::max(depth, 1)))));
}

int FroxelFogRenderer::tileRows(int depth)
{
    const int columns = tileColumns(depth);
    return (std::max(depth, 1) + columns - 1) / columns;
}

int FroxelFogRenderer::atlasWidth(int width, int depth)
{
    // At least the two header texels.
    return std::max(width * tileColumns(depth), 2);
}

double FroxelFogRenderer::depthMappingExponent(const FogFrameData &frame)
{
    return double(frame.depthDistribution) * std::log(double(frame.farPlane) / double(frame.nearPlane));
}

QVector3D FroxelFogRenderer::jitter(quint64 sample)
{
    auto radicalInverse = [](quint64 n, int base) {
        double value = 0.0, scale = 1.0 / base;
        for (; n > 0; n /= base, scale /= base)
            value += double(n % base) * scale;
        return float(value);
    };
    // From index 1, and over a cycle of 1024 samples (float precision stays far below a cell).
    const quint64 n = sample % 1024 + 1;
    return { radicalInverse(n, 2), radicalInverse(n, 3), radicalInverse(n, 5) };
}

namespace {

// Whether the history of `before` can serve `after`: the same grid and depth mapping, and the
// same medium and lights up to motion (volumes and lights that move or turn, noise that drifts).
// A setting changed by hand (density, colour, a light switched or recoloured) starts afresh
// instead of fading in over the blend's time, which on a slow renderer is seconds.
bool historyServes(const FogFrameData &before, const FogFrameData &after)
{
    if (before.froxelWidth != after.froxelWidth || before.froxelHeight != after.froxelHeight
        || before.froxelDepth != after.froxelDepth || before.nearPlane != after.nearPlane
        || before.farPlane != after.farPlane || before.depthDistribution != after.depthDistribution
        || before.volumes.size() != after.volumes.size() || before.lights.size() != after.lights.size()
        || before.iesAtlas.constData() != after.iesAtlas.constData())
        return false;
    for (qsizetype i = 0; i < after.volumes.size(); ++i) {
        FogVolumeData moved = before.volumes[i];
        moved.localFromScene = after.volumes[i].localFromScene;
        moved.noiseOffset = after.volumes[i].noiseOffset;
        if (!(moved == after.volumes[i]))
            return false;
    }
    for (qsizetype i = 0; i < after.lights.size(); ++i) {
        FogLightData moved = before.lights[i];
        moved.position = after.lights[i].position;
        moved.forward = after.lights[i].forward;
        moved.right = after.lights[i].right;
        moved.up = after.lights[i].up;
        if (!(moved == after.lights[i]))
            return false;
    }
    return true;
}

} // namespace

void FroxelFogRenderer::setFrameData(const FogFrameData &frame)
{
    if (!historyServes(m_frame, frame))
        m_hasHistory = false;
    if (frame.iesAtlas.constData() != m_frame.iesAtlas.constData() || frame.iesAtlasSize != m_frame.iesAtlasSize)
        m_atlasDirty = true;
    m_frame = frame;
    markDirty();
}

bool FroxelFogRenderer::inputsChanged(QSSGFrameData &data)
{
    // The shadow pass of this frame has run: a light's map that moved, or a caster that did,
    // changes the fog as much as the camera does.
    const bool shadowsChanged = m_shadows.update(data, m_frame.lights);
    if (m_shadows.shadowingSwitched())
        m_hasHistory = false;
    // Without a volume the grid is empty whatever the camera or the shadows do: it was filled
    // once when the last volume went (a change of the frame data), and stays as it is.
    if (m_frame.volumes.isEmpty())
        return false;
    const QSSGCameraId camera = data.activeCamera();
    if (camera == QSSGCameraId::Invalid)
        return false;
    return shadowsChanged || QSSGCameraHelpers::getViewProjectionMatrix(camera) != m_viewProjection;
}

bool FroxelFogRenderer::ensurePipeline(QRhi *rhi)
{
    if (m_failed)
        return false;
    if (m_params.isValid() && m_rhi == rhi)
        return true;
    if (m_rhi != rhi)
        releaseResources();
    m_rhi = rhi;
    if (!rhi->isFeatureSupported(QRhi::Compute)) {
        qCWarning(lcFroxelRender,
                  "DuskmereExtension: the graphics backend (%s) has no compute shaders; no fog is drawn",
                  rhi->backendName());
        m_failed = true;
        return false;
    }
    m_injectShader = bakeComputeShader(injectShaderUrl);
    m_integrateShader = bakeComputeShader(integrateShaderUrl);
    if (!m_injectShader.isValid() || !m_integrateShader.isValid()) {
        m_failed = true;
        return false;
    }
    const extkit::UniformLayout params = extkit::UniformLayout::fromShader(m_injectShader, 0);
    const extkit::UniformLayout scene = extkit::UniformLayout::fromShader(m_injectShader, 1);
    const extkit::UniformLayout shadows = extkit::UniformLayout::fromShader(m_injectShader, 7);
    // The scene and shadow blocks are written as plain vec4 arrays; their sizes pin that
    // layout. Both passes take the same parameter block (froxel_params.glsl) from one buffer.
    if (scene.size() != sceneBlockBytes || shadows.size() != FogShadowMaps::blockBytes || params.isEmpty()
        || extkit::UniformLayout::fromShader(m_integrateShader, 0).size() != params.size()) {
        qCWarning(lcFroxelRender,
                  "DuskmereExtension: %s declares scene and shadow blocks of %d and %d bytes "
                  "(expected %d and %d) or a parameter block other than %s's",
                  injectShaderUrl, scene.size(), shadows.size(), sceneBlockBytes, FogShadowMaps::blockBytes,
                  integrateShaderUrl);
        m_failed = true;
        return false;
    }
    m_scene.reset(rhi->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, sceneBlockBytes));
    m_shadowBlock.reset(rhi->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, FogShadowMaps::blockBytes));
    m_noShadowAtlas.reset(rhi->newTextureArray(QRhiTexture::R16F, 1, QSize(1, 1)));
    m_iesSampler.reset(rhi->newSampler(QRhiSampler::Nearest, QRhiSampler::Nearest, QRhiSampler::None,
                                       QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge));
    m_historySampler.reset(rhi->newSampler(QRhiSampler::Linear, QRhiSampler::Linear, QRhiSampler::None,
                                           QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge));
    if (!m_params.create(rhi, m_injectShader, 0, nullptr) || !m_scene->create() || !m_shadowBlock->create()
        || !m_noShadowAtlas->create() || !m_iesSampler->create() || !m_historySampler->create()) {
        qCWarning(lcFroxelRender, "DuskmereExtension: cannot create the froxel buffers");
        m_failed = true;
        return false;
    }
    return true;
}

bool FroxelFogRenderer::ensureTextures(QRhi *rhi, QRhiResourceUpdateBatch *updates)
{
    // The tiles, and one row above them for the layout header (froxel_grid.glsl); the value
    // atlases share the layout (their header row stays unused).
    const QSize froxelSize(atlasWidth(m_frame.froxelWidth, m_frame.froxelDepth),
                           m_frame.froxelHeight * tileRows(m_frame.froxelDepth) + 1);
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
        m_bindingsStale = true;
        if (texture->create())
            return true;
        qCWarning(lcFroxelRender, "DuskmereExtension: cannot create a %dx%d %s", froxelSize.width(),
                  froxelSize.height(), what);
        texture.reset();
        return false;
    };
    if (!ensureAtlas(m_froxelAtlas, QRhiTexture::RGBA32F, "froxel atlas"))
        return false;
    for (std::unique_ptr<QRhiTexture> &values : m_values) {
        if (values && values->pixelSize() == froxelSize)
            continue;
        m_hasHistory = false;
        if (!ensureAtlas(values, QRhiTexture::RGBA16F, "froxel value atlas"))
            return false;
    }
    if (m_atlasDirty || !m_iesAtlas) {
        const bool hasAtlas = !m_frame.iesAtlas.isEmpty() && m_frame.iesAtlasSize.isValid();
        const QSize iesSize = hasAtlas ? m_frame.iesAtlasSize : QSize(1, 1);
        if (!m_iesAtlas || m_iesAtlas->pixelSize() != iesSize) {
            m_iesAtlas.reset(rhi->newTexture(QRhiTexture::R32F, iesSize));
            m_bindingsStale = true;
            if (!m_iesAtlas->create()) {
                qCWarning(lcFroxelRender, "DuskmereExtension: cannot create a %dx%d IES atlas", iesSize.width(),
                          iesSize.height());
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
    return true;
}

bool FroxelFogRenderer::ensureBindings(QRhi *rhi)
{
    // The engine makes its shadow atlas anew when the maps it needs change in number or size.
    QRhiTexture *shadowAtlas = m_shadows.atlas() ? m_shadows.atlas() : m_noShadowAtlas.get();
    if (shadowAtlas->globalResourceId() != m_boundShadowAtlas)
        m_bindingsStale = true;
    if (!m_bindingsStale)
        return true;
    m_boundShadowAtlas = shadowAtlas->globalResourceId();
    using Binding = QRhiShaderResourceBinding;
    constexpr auto compute = Binding::ComputeStage;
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
        });
        m_integrateBindings[i].reset(rhi->newShaderResourceBindings());
        m_integrateBindings[i]->setBindings({
            Binding::uniformBuffer(0, compute, m_params.buffer()),
            Binding::imageStore(5, compute, m_froxelAtlas.get(), 0),
            Binding::imageLoad(6, compute, m_values[i].get(), 0),
        });
        if (!m_injectBindings[i]->create() || !m_integrateBindings[i]->create()) {
            qCWarning(lcFroxelRender, "DuskmereExtension: cannot create the froxel compute bindings");
            m_failed = true;
            return false;
        }
    }
    auto makePipeline = [&](const QShader &shader, QRhiShaderResourceBindings *layout) {
        std::unique_ptr<QRhiComputePipeline> pipeline(rhi->newComputePipeline());
        pipeline->setShaderStage({ QRhiShaderStage::Compute, shader });
        pipeline->setShaderResourceBindings(layout);
        if (!pipeline->create())
            pipeline.reset();
        return pipeline;
    };
    m_injectPipeline = makePipeline(m_injectShader, m_injectBindings[0].get());
    m_integratePipeline = makePipeline(m_integrateShader, m_integrateBindings[0].get());
    if (!m_injectPipeline || !m_integratePipeline) {
        qCWarning(lcFroxelRender, "DuskmereExtension: cannot create the froxel compute pipelines");
        m_failed = true;
        return false;
    }
    m_bindingsStale = false;
    return true;
}

void FroxelFogRenderer::writeParams(bool inPlace, int sliceStride)
{
    // Camera frame from the view-projection matrix: the camera centre is the point it maps to
    // clip w = 0; rays through NDC points are affine in NDC once scaled to unit depth.
    const QMatrix4x4 sceneFromClip = m_viewProjection.inverted();
    const QVector4D centre = sceneFromClip * QVector4D(0, 0, 1, 0);
    const QVector3D cameraPosition = centre.toVector3DAffine();
    auto rayThrough = [&](float x, float y) {
        return (sceneFromClip * QVector4D(x, y, 0.5f, 1.0f)).toVector3DAffine() - cameraPosition;
    };
    const QVector3D forward = rayThrough(0, 0).normalized();
    auto unitDepthRay = [&](float x, float y) {
        const QVector3D ray = rayThrough(x, y);
        return ray / QVector3D::dotProduct(ray, forward);
    };
    const QVector3D rayCenter = unitDepthRay(0, 0);

    m_params.write("cameraPosition", QVector4D(cameraPosition, 1.0f));
    m_params.write("rayCenter", QVector4D(rayCenter, 0.0f));
    m_params.write("rayPerNdcX", QVector4D(unitDepthRay(1, 0) - rayCenter, 0.0f));
    m_params.write("rayPerNdcY", QVector4D(unitDepthRay(0, 1) - rayCenter, 0.0f));
    m_params.write("gridWidth", m_frame.froxelWidth);
    m_params.write("gridHeight", m_frame.froxelHeight);
    m_params.write("gridDepth", m_frame.froxelDepth);
    m_params.write("tileColumns", tileColumns(m_frame.froxelDepth));
    const double nearPlane = m_frame.nearPlane, farPlane = m_frame.farPlane;
    const double a = depthMappingExponent(m_frame);
    m_params.write("depthRange", QVector4D(float(nearPlane), float(farPlane), float(a),
                                           float(a == 0.0 ? 0.0 : std::expm1(a) / (farPlane - nearPlane))));
    // The previous update's camera, for the reprojection; this one's becomes the next one's.
    const QMatrix4x4 previousSceneFromClip = m_previousViewProjection.inverted();
    const QVector3D previousCamera = (previousSceneFromClip * QVector4D(0, 0, 1, 0)).toVector3DAffine();
    const QVector3D previousForward
        = ((previousSceneFromClip * QVector4D(0, 0, 0.5f, 1)).toVector3DAffine() - previousCamera).normalized();
    const bool temporal = m_frame.temporalBlend > 0.0f;
    m_params.write("previousClipFromScene", m_previousViewProjection);
    m_params.write("previousCamera", QVector4D(previousCamera, temporal && m_hasHistory ? 1.0f : 0.0f));
    // A slice evaluated once in `sliceStride` updates blends with b^stride: its history fades
    // as fast per frame as with every slice evaluated in every update.
    const float historyWeight = float(std::pow(double(m_frame.temporalBlend), sliceStride));
    m_params.write("previousForward", QVector4D(previousForward, historyWeight));
    m_params.write("sliceStride", sliceStride);
    m_params.write("firstSlice", sliceStride > 1 ? m_firstSlice : 0);
    m_params.write("historyInPlace", inPlace ? 1 : 0);
    // Each froxel's samples are consecutive Halton points, however the updates split the grid
    // (a stride of the sequence would confine base 2 to a quarter of the cell).
    m_params.write("jitter", QVector4D(temporal ? jitter(m_sampleIndex) : QVector3D(0.5f, 0.5f, 0.5f), 0.0f));
    m_params.write("volumeCount", int(m_frame.volumes.size()));
    m_params.write("lightCount", int(m_frame.lights.size()));
}

QByteArray FroxelFogRenderer::packScene(const FogFrameData &frame)
{
    QByteArray block(sceneBlockBytes, '\0');
    float *out = reinterpret_cast<float *>(block.data());
    for (const FogVolumeData &v : frame.volumes) {
        const float *m = v.localFromScene.constData(); // column-major, as mat4 columns
        for (int i = 0; i < 16; ++i)
            *out++ = m[i];
        put(out, v.extents, float(v.type));
        put(out, v.noiseOffset, v.noiseScale);
        put(out, v.color, v.density);
        *out++ = v.leastIntenseY;
        *out++ = v.mostIntenseY;
        *out++ = v.heightCurve;
        *out++ = v.heightEnabled ? 1.0f : 0.0f;
    }
    out = reinterpret_cast<float *>(block.data()) + fogMaxVolumes * volumeVec4s * 4;
    for (const FogLightData &l : frame.lights) {
        put(out, l.position, float(l.type));
        put(out, l.forward, l.cosOuterHalfAngle);
        put(out, l.right, l.cosInnerHalfAngle);
        put(out, l.up, float(l.iesProfile));
        put(out, l.color, l.iesIntensity);
        put(out, l.fade, 0.0f);
    }
    return block;
}

QRhiTexture *FroxelFogRenderer::renderContent(QSSGFrameData &data, QRhiCommandBuffer *cb)
{
    QRhi *rhi = data.contextInterface()->rhiContext()->rhi();
    const QSSGCameraId camera = data.activeCamera();
    if (camera == QSSGCameraId::Invalid || m_frame.froxelWidth < 1 || !ensurePipeline(rhi))
        return output();
    m_viewProjection = QSSGCameraHelpers::getViewProjectionMatrix(camera);
    if (std::abs((m_viewProjection.inverted() * QVector4D(0, 0, 1, 0)).w()) < 1e-12f) {
        if (!m_warnedProjection)
            qCWarning(lcFroxelRender, "DuskmereExtension: the camera is not a perspective camera; no fog is drawn");
        m_warnedProjection = true;
        return output();
    }

    QRhiResourceUpdateBatch *updates = rhi->nextResourceUpdateBatch();
    if (!ensureTextures(rhi, updates) || !ensureBindings(rhi)) {
        updates->release();
        return output();
    }
    // A still view (the same view-projection as the last update, whose values serve as history)
    // needs no reprojection: the slices of this update are blended in place, a share of them
    // while the fog changes, all of them while the blend settles.
    const bool inPlace = m_frame.temporalBlend > 0.0f && m_hasHistory && m_viewProjection == m_previousViewProjection;
    const int sliceStride = inPlace && !m_settling ? stillSliceStride : 1;
    writeParams(inPlace, sliceStride);
    m_params.upload(updates);
    const QByteArray scene = packScene(m_frame);
    updates->updateDynamicBuffer(m_scene.get(), 0, scene.size(), scene.constData());
    updates->updateDynamicBuffer(m_shadowBlock.get(), 0, FogShadowMaps::blockBytes, m_shadows.block().constData());

    // Two passes, so that the integration reads the values only once the injection wrote all
    // of them (the backend orders the passes' image accesses).
    // In place, the update writes the values the last one wrote (the other set of bindings).
    const int written = inPlace ? 1 - m_current : m_current;
    const int firstSlice = sliceStride > 1 ? m_firstSlice : 0;
    const int slices = (m_frame.froxelDepth - firstSlice + sliceStride - 1) / sliceStride;
    const int groupsX = (m_frame.froxelWidth + workgroupSize - 1) / workgroupSize;
    const int groupsY = (m_frame.froxelHeight + workgroupSize - 1) / workgroupSize;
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
    cb->dispatch(groupsX, groupsY, 1);
    cb->endComputePass();
    // The values just written are the next update's history.
    if (!inPlace)
        m_current = 1 - m_current;
    m_hasHistory = true;
    m_previousViewProjection = m_viewProjection;
    // Every froxel has had its sample after a full update, or after the last of a round of
    // in-place ones.
    m_firstSlice = sliceStride > 1 ? (m_firstSlice + 1) % sliceStride : 0;
    if (m_firstSlice == 0)
        ++m_sampleIndex;
    // A blend of weight b leaves b^n of the first fill after n more: fill on until that is
    // below 1 %, so that a still view settles without the scene having to change.
    m_settleFrames = m_frame.temporalBlend > 0.0f
                         ? int(std::ceil(std::log(0.01) / std::log(std::min(double(m_frame.temporalBlend), 0.99))))
                         : 0;
    return m_froxelAtlas.get();
}

bool FroxelFogRenderer::continueWork(QSSGFrameData &data, QRhiCommandBuffer *cb)
{
    if (m_settleFrames <= 0)
        return false;
    --m_settleFrames;
    const int left = m_settleFrames;
    m_settling = true;
    renderContent(data, cb);
    m_settling = false;
    m_settleFrames = left;
    return true;
}

} // namespace gloam
