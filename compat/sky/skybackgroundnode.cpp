// The sky's background pass.
#include "skybackgroundnode.h"

#include "skycubenode.h"
#include "skyshaders.h"

#include <Quick3DExtKit/rhiutil.h>

#include <ssg/qssgrendercontextcore.h>
#include <ssg/qssgrenderhelpers.h>
#include <cmath>

namespace compat {

namespace {

// The eye point of a perspective view-projection: it maps to clip (0, 0, z, 0), so it is
// worldFromClip * (0, 0, 1, 0) made Euclidean. An orthographic camera has no eye point:
// take one far behind the view's centre, so that view rays come out parallel.
QVector3D cameraPositionFrom(const QMatrix4x4 &worldFromClip)
{
    const QVector4D eye = worldFromClip * QVector4D(0, 0, 1, 0);
    if (std::abs(eye.w()) > 1e-7f)
        return eye.toVector3DAffine();
    const QVector3D nearCentre = (worldFromClip * QVector4D(0, 0, 0, 1)).toVector3DAffine();
    const QVector3D farCentre = (worldFromClip * QVector4D(0, 0, 1, 1)).toVector3DAffine();
    return nearCentre - (farCentre - nearCentre).normalized() * 1e6f;
}

bool targetIsFloat(QRhiRenderTarget *rt)
{
    if (!rt || rt->resourceType() != QRhiResource::TextureRenderTarget)
        return false;   // a swap chain: display values
    const QRhiTextureRenderTargetDescription desc = static_cast<QRhiTextureRenderTarget *>(rt)->description();
    if (desc.colorAttachmentCount() == 0)
        return false;
    const QRhiColorAttachment *att = desc.cbeginColorAttachments();
    QRhiTexture::Format format = QRhiTexture::RGBA8;
    if (att->texture())
        format = att->texture()->format();
    else if (att->renderBuffer())
        format = att->renderBuffer()->backingFormat();
    return format == QRhiTexture::RGBA16F || format == QRhiTexture::RGBA32F;
}

// The resolution divisor of a screen-space mode.
int screenDivisor(CompatSkyMaterial::SkyboxMode mode)
{
    switch (mode) {
    case CompatSkyMaterial::ScreenSpaceHalf: return 2;
    case CompatSkyMaterial::ScreenSpaceQuarter: return 4;
    default: return 1;
    }
}

} // namespace

SkyBackgroundNode::SkyBackgroundNode() : QSSGRenderExtension(Type::RenderExtension, FlagT(Flags::HasGraphicsResources))
{
}

SkyBackgroundNode::~SkyBackgroundNode() = default;

bool SkyBackgroundNode::prepareData(QSSGFrameData &data)
{
    if (!m_sky)
        return false;
    return prepareResources(data.contextInterface()->rhiContext()->rhi());
}

bool SkyBackgroundNode::prepareResources(QRhi *rhi)
{
    if (m_fs.isValid())
        return true;
    if (m_resourcesFailed)
        return false;   // reported once; a library shader does not heal
    m_fs = bakeSkyShader("skycomposite.frag");
    m_sampler.reset(rhi->newSampler(QRhiSampler::Linear, QRhiSampler::Linear, QRhiSampler::None,
                                    QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge));
    if (!m_fs.isValid() || !m_block.create(rhi, m_fs, 0, &m_diagnostics)
        || !extkit::createOrReport(m_sampler.get(), QStringLiteral("a background sampler"), &m_diagnostics)) {
        m_fs = {};
        m_block.reset();
        m_sampler.reset();
        m_resourcesFailed = true;
        return false;
    }
    return true;
}

QRhiShaderResourceBindings *SkyBackgroundNode::bindingsFor(QRhi *rhi, QRhiTexture *screen, QRhiTexture *cube)
{
    const quint64 screenId = screen->globalResourceId();
    const quint64 cubeId = cube->globalResourceId();
    for (auto it = m_bindings.begin(); it != m_bindings.end(); ++it) {
        if (it->screenId == screenId && it->cubeId == cubeId) {
            std::rotate(it, it + 1, m_bindings.end());
            return m_bindings.back().srb.get();
        }
    }
    Bindings b { screenId, cubeId, std::unique_ptr<QRhiShaderResourceBindings>(rhi->newShaderResourceBindings()) };
    b.srb->setBindings({
        QRhiShaderResourceBinding::uniformBuffer(0, QRhiShaderResourceBinding::FragmentStage, m_block.buffer()),
        QRhiShaderResourceBinding::sampledTexture(1, QRhiShaderResourceBinding::FragmentStage, screen, m_sampler.get()),
        QRhiShaderResourceBinding::sampledTexture(2, QRhiShaderResourceBinding::FragmentStage, cube, m_sampler.get()),
    });
    if (!extkit::createOrReport(b.srb.get(), QStringLiteral("a background binding set of 3 bindings"), &m_diagnostics))
        return nullptr;
    // Two screen textures (reprojection) and a cube or dummy: four sets cover every
    // alternation; older ones name textures that are gone.
    constexpr size_t kept = 4;
    if (m_bindings.size() >= kept)
        m_bindings.erase(m_bindings.begin());
    m_bindings.push_back(std::move(b));
    return m_bindings.back().srb.get();
}

void SkyBackgroundNode::prepareRender(QSSGFrameData &data)
{
    m_srb = nullptr;
    if (!m_sky || !m_fs.isValid())
        return;
    QSSGRhiContext *rhiCtx = data.contextInterface()->rhiContext().get();
    QRhi *rhi = rhiCtx->rhi();
    const QSSGCameraId camera = data.activeCamera();
    if (camera == QSSGCameraId::Invalid)
        return;
    const QSSGRhiGraphicsPipelineState ps = data.getPipelineState();
    const std::array<float, 4> vp = ps.viewport.viewport();
    const QSize viewSize(qMax(1, int(vp[2])), qMax(1, int(vp[3])));

    // Clip space of the target -> world: the engine's view-projection with the RHI's
    // clip-space correction premultiplied, inverted.
    const QMatrix4x4 viewProjection = rhi->clipSpaceCorrMatrix() * QSSGCameraHelpers::getViewProjectionMatrix(camera);
    const QMatrix4x4 worldFromClip = viewProjection.inverted();
    const QVector3D cameraPosition = cameraPositionFrom(worldFromClip);

    QRhiTexture *screen = nullptr;
    QRhiTexture *cube = nullptr;
    m_sky->ensureUpToDate(data);
    const bool screenSpace = m_mode != CompatSkyMaterial::Cubemap;
    if (!screenSpace) {
        cube = m_sky->publishedCube();
    } else {
        const int divisor = screenDivisor(m_mode);
        const QSize size((viewSize.width() + divisor - 1) / divisor, (viewSize.height() + divisor - 1) / divisor);
        // Reprojected: one pixel in 16 marched per frame at full resolution, one in 4 at
        // half and quarter (whose pixels are already 4 and 16 screen pixels).
        const int pattern = !m_sky->reprojects() ? 1 : divisor == 1 ? 4 : 2;
        screen = m_sky->renderScreen(data, size, worldFromClip, cameraPosition, pattern);
    }
    if (m_converging)
        m_converging->store(screenSpace && m_sky->screenConverging());
    if (!screen && !cube)
        return;

    QRhiResourceUpdateBatch *rub = rhi->nextResourceUpdateBatch();
    m_block.write("worldFromClip", worldFromClip);
    m_block.write("cameraPosition", QVector4D(cameraPosition, 1));
    // Without post effects the engine tone-maps in the material shaders and the main target
    // is 8-bit, holding display values: tone-map like them. With effects the target is
    // floating point, linear HDR, and the engine tone-maps after the last effect.
    m_block.write("tonemapMode", targetIsFloat(rhiCtx->renderTarget()) ? 0 : m_tonemapMode);
    m_block.write("sourceIsCube", cube ? 1 : 0);
    m_block.upload(rub);
    QRhiTexture *screenBind = screen ? screen : rhiCtx->dummyTexture({}, rub);
    QRhiTexture *cubeBind = cube ? cube : rhiCtx->dummyTexture(QRhiTexture::CubeMap, rub);
    rhiCtx->commandBuffer()->resourceUpdate(rub);

    QRhiShaderResourceBindings *srb = bindingsFor(rhi, screenBind, cubeBind);
    QRhiRenderPassDescriptor *rp = rhiCtx->mainRenderPassDescriptor();
    const int samples = rhiCtx->mainPassSampleCount();
    if (!srb || !rp)
        return;
    // Every binding set has the same layout: one pipeline per main pass format.
    if (!m_pipeline || rp->serializedFormat() != m_rpFormat || samples != m_samples) {
        m_pipeline = extkit::createFullscreenPipeline(rhi, m_fs, srb, rp, samples, &m_diagnostics);
        m_rpFormat = rp->serializedFormat();
        m_samples = samples;
    }
    if (!m_pipeline)
        return;
    m_srb = srb;
    // Everything the pass needs exists: a later refusal is news again.
    m_diagnostics.clear(extkit::Diagnostics::Cause::GpuResource);
}

void SkyBackgroundNode::render(QSSGFrameData &data)
{
    if (!m_srb)
        return;
    QSSGRhiContext *rhiCtx = data.contextInterface()->rhiContext().get();
    QRhiCommandBuffer *cb = rhiCtx->commandBuffer();
    const QSSGRhiGraphicsPipelineState ps = data.getPipelineState();
    cb->setGraphicsPipeline(m_pipeline.get());
    cb->setViewport(ps.viewport);
    cb->setShaderResources(m_srb);
    cb->draw(3);
}

void SkyBackgroundNode::resetForFrame() {}

} // namespace compat
