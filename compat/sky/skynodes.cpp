// Render side of the sky: radiance cube jobs, screen-space sky, background pass.
#include "skynodes.h"

#include <QtQuick3DRuntimeRender/private/qssgrenderimage_p.h>
#include <ssg/qssgrendercontextcore.h>
#include <ssg/qssgrenderhelpers.h>
#include <cmath>

namespace compat {

namespace {

constexpr int ScreenSlot = 6;       // view block slot of the screen-space sky
constexpr int FirstSamplerBinding = 2;
constexpr int MaxSpecularLevel = 5; // the engine reads level roughness * 5

// World direction of a cube face texel from its clip position: (M * (clip, 1, 1)).xyz.
// Faces +X, -X, +Y, -Y, +Z, -Z with the usual cube-map (s, t) orientation, t = 0 at
// memory row 0.
QMatrix4x4 faceMatrix(int face)
{
    struct Axes { QVector3D right, up, axis; };
    static const Axes axes[6] = {
        { { 0, 0, -1 }, { 0, -1, 0 }, { 1, 0, 0 } },
        { { 0, 0, 1 }, { 0, -1, 0 }, { -1, 0, 0 } },
        { { 1, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 } },
        { { 1, 0, 0 }, { 0, 0, -1 }, { 0, -1, 0 } },
        { { 1, 0, 0 }, { 0, -1, 0 }, { 0, 0, 1 } },
        { { -1, 0, 0 }, { 0, -1, 0 }, { 0, 0, -1 } },
    };
    const Axes &a = axes[face];
    return QMatrix4x4(a.right.x(), a.up.x(), a.axis.x(), 0,
                      a.right.y(), a.up.y(), a.axis.y(), 0,
                      a.right.z(), a.up.z(), a.axis.z(), 0,
                      0, 0, 0, 1);
}

struct ViewBlock
{
    float worldFromClip[16];
    float cameraPosition[4];
};

ViewBlock viewBlock(const QMatrix4x4 &m, const QVector3D &camera)
{
    ViewBlock b;
    std::memcpy(b.worldFromClip, m.constData(), sizeof(b.worldFromClip));
    b.cameraPosition[0] = camera.x();
    b.cameraPosition[1] = camera.y();
    b.cameraPosition[2] = camera.z();
    b.cameraPosition[3] = 1;
    return b;
}

struct PrefilterBlock
{
    float directionFromClip[16];
    float roughness;
    qint32 sampleCount;
    qint32 irradiance;
    float sourceFaceSize;
};

struct CompositeBlock
{
    float worldFromClip[16];
    float cameraPosition[4];
    qint32 tonemapMode;
    qint32 sourceIsCube;
    qint32 pad[2];
};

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

QShader bakeLibraryShader(const char *file)
{
    const QUrl url(QStringLiteral("qrc:/qt/qml/Quick3DCompat/sky/shaders/") + QLatin1String(file));
    const extkit::ShaderSource source = extkit::ShaderSource::load(url);
    if (!source.isValid()) {
        qWarning("Quick3DCompat: %s", qPrintable(source.errorString()));
        return {};
    }
    const extkit::ShaderBakeResult r = extkit::ShaderCache::bake(source.code(), QShader::FragmentStage);
    if (!r.ok())
        qWarning("Quick3DCompat: %s:\n%s", file, qPrintable(source.describeErrors(r.errorLog, 0).join(QLatin1Char('\n'))));
    return r.shader;
}

} // namespace

bool ResourceReport::check(bool created, const char *what, QSize size)
{
    if (created)
        return true;
    const QString message = size.isEmpty()
            ? QStringLiteral("%1: could not create the %2").arg(m_owner, QLatin1String(what))
            : QStringLiteral("%1: could not create the %2 of %3 x %4 RGBA16F")
                      .arg(m_owner, QLatin1String(what)).arg(size.width()).arg(size.height());
    if (!m_reported.contains(message)) {
        m_reported.insert(message);
        qWarning("%s", qPrintable(message));
    }
    return false;
}

// ---------------------------------------------------------------------------------------

SkyCubeNode::SkyCubeNode() = default;
SkyCubeNode::~SkyCubeNode() = default;

namespace {

// Whether a uniform jumped rather than drifted: any change of a bool or int, or a float or
// vector that moved by more than a quarter of its size. A drifting value (the sun of a
// sweep, which on the software renderer turns by up to 6 degrees between frames, the
// wind's offset) is reprojected and caught up by the march within one round of the
// pattern; a jump (clouds switched on, a step count, a slider dragged far in one frame)
// needs a full march.
bool jumped(const extkit::UniformValue &before, const extkit::UniformValue &after)
{
    if (before.name != after.name || before.glslType != after.glslType)
        return true;
    const QVariant &a = before.value;
    const QVariant &b = after.value;
    auto relative = [](float delta, float size) { return delta > 0.25f * size; };
    switch (b.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        return relative(float(std::abs(y - x)), float(qMax(std::abs(x), std::abs(y))));
    }
    case QMetaType::QVector2D:
        return relative((b.value<QVector2D>() - a.value<QVector2D>()).length(),
                        qMax(a.value<QVector2D>().length(), b.value<QVector2D>().length()));
    case QMetaType::QVector3D:
        return relative((b.value<QVector3D>() - a.value<QVector3D>()).length(),
                        qMax(a.value<QVector3D>().length(), b.value<QVector3D>().length()));
    case QMetaType::QVector4D:
        return relative((b.value<QVector4D>() - a.value<QVector4D>()).length(),
                        qMax(a.value<QVector4D>().length(), b.value<QVector4D>().length()));
    default:
        return a != b;
    }
}

} // namespace

void SkyCubeNode::setProperties(const extkit::PropertySnapshot &props)
{
    if (props.layoutSignature() != m_signature)
        m_programDirty = true;
    bool jump = props.uniforms.size() != m_props.uniforms.size() || props.textures.size() != m_props.textures.size();
    for (qsizetype i = 0; !jump && i < props.uniforms.size(); ++i)
        jump = jumped(m_props.uniforms.at(i), props.uniforms.at(i));
    for (qsizetype i = 0; !jump && i < props.textures.size(); ++i)
        jump = props.textures.at(i).image != m_props.textures.at(i).image;
    if (jump)
        m_historyValid = false;
    m_skyChangedSinceScreen = true;
    m_props = props;
    m_uniformsDirty = true;
}

void SkyCubeNode::setSettings(const SkySettings &settings)
{
    if (settings.reproject != m_settings.reproject)
        m_historyValid = false;
    m_settings = settings;
}


int SkyCubeNode::levelCount() const
{
    return QRhi::mipLevelsForSize(QSize(m_cubeSize, m_cubeSize));
}

QList<int> SkyCubeNode::prefilterLevels() const
{
    // Levels 1..5 (those the engine reads for roughness 0.2..1) and the last one
    // (irradiance); levels between them are never read.
    QList<int> levels;
    const int last = levelCount() - 1;
    for (int l = 1; l < last && l <= MaxSpecularLevel; ++l)
        levels.append(l);
    levels.append(last);
    return levels;
}

int SkyCubeNode::sourceSize() const
{
    // The finest prefiltered level is level 1, at half the cube's edge: the source that
    // it and the rougher levels are filtered from needs no more than that.
    return qMax(8, m_cubeSize / 2);
}

int SkyCubeNode::levelSampleCount(int level) const
{
    // Filtered importance sampling reads, for each sample, the source mip whose texel
    // matches the sample's share of the lobe, so a level needs about as many samples as
    // its lobe covers texels of the level itself; more samples only read overlapping
    // footprints. iblSampleCount is the most any texel gets. Level 1 (roughness 0.2),
    // which holds three quarters of all prefiltered texels, has the narrowest lobe.
    // Reflected-lobe solid angle about 4 pi alpha^2 (alpha = roughness^2), capped at the
    // hemisphere. At 128 per face and 128 samples: levels 1..5 get 40, 128, 128, 128, 48
    // samples, half the sample reads of 128 each.
    const int requested = qBound(1, m_settings.sampleCount, 256);
    if (level == levelCount() - 1)
        return requested;   // the irradiance: six texels, the whole hemisphere each
    const double edge = qMax(1, m_cubeSize >> level);
    const double roughness = qMin(1.0, level / double(MaxSpecularLevel));
    const double alpha = roughness * roughness;
    const double lobe = qMin(2 * M_PI, 4 * M_PI * alpha * alpha);
    const double lobeTexels = lobe / (4 * M_PI / (6 * edge * edge));
    return qBound(qMin(requested, 8), int(std::ceil(lobeTexels)), requested);
}

bool SkyCubeNode::inputsChanged(QSSGFrameData &data)
{
    return extkit::inputIdentities(data, m_props.textures) != m_inputGenerations;
}

bool SkyCubeNode::ensureProgram(QRhi *rhi)
{
    if (!m_halfFloatRp) {
        // A colour-only RGBA16F pass: cube faces and the screen-space target share it.
        std::unique_ptr<QRhiTexture> probe(rhi->newTexture(QRhiTexture::RGBA16F, QSize(4, 4), 1, QRhiTexture::RenderTarget));
        if (!m_report.check(probe->create(), "render pass probe texture", probe->pixelSize()))
            return false;
        std::unique_ptr<QRhiTextureRenderTarget> rt(rhi->newTextureRenderTarget({ QRhiColorAttachment(probe.get()) }));
        m_halfFloatRp.reset(rt->newCompatibleRenderPassDescriptor());
        if (!m_report.check(m_halfFloatRp != nullptr, "RGBA16F render pass"))
            return false;
    }
    if (!m_programDirty)
        return m_programOk;
    m_programDirty = false;
    m_programOk = false;
    m_historyValid = false;
    m_skyPipeline.reset();
    for (auto &srb : m_skySrbs)
        srb.reset();
    m_bound.clear();
    m_signature = m_props.layoutSignature();
    if (!m_source.isValid() || m_source.code().isEmpty())
        return false;

    QByteArray preamble =
            "#version 440\n"
            "layout(location = 0) in vec2 qt_inputUV;\n"
            "layout(location = 0) out vec4 qt_fragOutput;\n"
            "layout(std140, binding = 0) uniform qt_SkyView {\n"
            "    mat4 qt_worldFromClip;\n"
            "    vec4 qt_cameraPosition;\n"
            "};\n"
            "layout(std140, binding = 1) uniform qt_SkyUniforms {\n"
            "    float qt_skyUnused;\n";
    preamble += m_props.uniformDeclarations();
    preamble += "};\n";
    preamble += m_props.samplerDeclarations(FirstSamplerBinding);
    preamble += "vec3 qt_eyeDir;\n"
                "#define FRAGCOLOR qt_fragOutput\n"
                "void MAIN();\n";
    const QByteArray epilogue =
            "void main()\n"
            "{\n"
            "    vec4 p = qt_worldFromClip * vec4(qt_inputUV * 2.0 - 1.0, 1.0, 1.0);\n"
            "    qt_eyeDir = p.xyz / p.w - qt_cameraPosition.xyz;\n"
            "    qt_fragOutput = vec4(0.0, 0.0, 0.0, 1.0);\n"
            "    MAIN();\n"
            "}\n";
    m_skyFs = extkit::bakeUserFragment(preamble, m_source, epilogue);
    if (!m_skyFs.isValid())
        return false;
    m_userLayout = extkit::UniformLayout::fromShader(m_skyFs, 1);
    m_userUbo.reset(rhi->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, qMax(16, m_userLayout.size())));
    if (!m_report.check(m_userUbo->create(), "uniform buffer of the declared properties")) {
        m_userUbo.reset();
        return false;
    }
    for (auto &ubo : m_viewUbos) {
        if (!ubo) {
            ubo.reset(rhi->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, sizeof(ViewBlock)));
            if (!m_report.check(ubo->create(), "view uniform buffer")) {
                ubo.reset();
                return false;
            }
        }
    }
    m_uniformsDirty = true;
    m_programOk = true;
    return true;
}

void SkyCubeNode::updateInputs(QSSGFrameData &data)
{
    QList<extkit::BoundTexture> bound;
    for (const extkit::TextureInput &t : std::as_const(m_props.textures))
        bound.append(extkit::resolveTexture(data, t));
    m_inputGenerations = extkit::inputIdentities(data, m_props.textures);
    // Compared by resource id as well: a released texture's address can come back for a
    // new one, which the old bindings do not refer to.
    QList<quint64> ids;
    for (const extkit::BoundTexture &b : std::as_const(bound))
        ids.append(b.texture ? b.texture->globalResourceId() : 0);
    bool same = bound.size() == m_bound.size() && m_skyPipeline && ids == m_boundIds;
    for (qsizetype i = 0; same && i < bound.size(); ++i)
        same = bound[i].texture == m_bound[i].texture && bound[i].sampler == m_bound[i].sampler;
    if (same)
        return;
    m_bound = bound;
    m_boundIds = ids;
    for (auto &srb : m_skySrbs)
        srb.reset();
    m_skyPipeline.reset();
}

QRhiShaderResourceBindings *SkyCubeNode::skyBindings(int slot, QRhi *rhi)
{
    if (!m_skySrbs[slot]) {
        QList<QRhiShaderResourceBinding> b;
        b.append(QRhiShaderResourceBinding::uniformBuffer(0, QRhiShaderResourceBinding::FragmentStage, m_viewUbos[slot].get()));
        b.append(QRhiShaderResourceBinding::uniformBuffer(1, QRhiShaderResourceBinding::FragmentStage, m_userUbo.get()));
        for (qsizetype i = 0; i < m_bound.size(); ++i)
            b.append(QRhiShaderResourceBinding::sampledTexture(FirstSamplerBinding + int(i), QRhiShaderResourceBinding::FragmentStage,
                                                               m_bound[i].texture, m_bound[i].sampler));
        m_skySrbs[slot].reset(rhi->newShaderResourceBindings());
        m_skySrbs[slot]->setBindings(b.cbegin(), b.cend());
        if (!m_report.check(m_skySrbs[slot]->create(), "sky shader resource bindings")) {
            m_skySrbs[slot].reset();
            return nullptr;
        }
    }
    if (!m_skyPipeline) {
        m_skyPipeline.reset(extkit::createFullscreenPipeline(rhi, m_skyFs, m_skySrbs[slot].get(), m_halfFloatRp.get()));
        m_report.check(m_skyPipeline != nullptr, "sky pipeline");
    }
    return m_skySrbs[slot].get();
}

bool SkyCubeNode::ensureCubes(QRhi *rhi)
{
    const int size = qBound(16, m_settings.size, 1024);
    if (m_cubeSize == size)
        return m_front != nullptr;   // a size the driver refused is not tried again each frame
    m_cubeSize = size;
    m_published = false;
    m_jobActive = false;
    if (createCubes(rhi, size))
        return true;
    releaseCubes();   // publish nothing: readers see no texture until a size that works
    return false;
}

void SkyCubeNode::releaseCubes()
{
    m_prefilterSrbs.clear();
    m_prefilterUbos.clear();
    m_backRts.clear();
    for (auto &rt : m_sourceRts)
        rt.reset();
    for (auto &rt : m_frontRts)
        rt.reset();
    m_front.reset();
    m_back.reset();
    m_sourceCube.reset();
}

bool SkyCubeNode::createCubes(QRhi *rhi, int size)
{
    releaseCubes();
    const QSize px(size, size);
    const QSize sourcePx(sourceSize(), sourceSize());
    m_sourceCube.reset(rhi->newTexture(QRhiTexture::RGBA16F, sourcePx, 1,
                                       QRhiTexture::CubeMap | QRhiTexture::MipMapped | QRhiTexture::RenderTarget
                                       | QRhiTexture::UsedWithGenerateMips | QRhiTexture::UsedAsTransferSource));
    m_back.reset(rhi->newTexture(QRhiTexture::RGBA16F, px, 1,
                                 QRhiTexture::CubeMap | QRhiTexture::MipMapped | QRhiTexture::RenderTarget
                                 | QRhiTexture::UsedAsTransferSource));
    m_front.reset(rhi->newTexture(QRhiTexture::RGBA16F, px, 1,
                                  QRhiTexture::CubeMap | QRhiTexture::MipMapped | QRhiTexture::RenderTarget
                                  | QRhiTexture::UsedAsTransferSource));
    if (!m_report.check(m_sourceCube->create(), "sky source cube", sourcePx)
        || !m_report.check(m_back->create(), "prefiltered radiance cube", px)
        || !m_report.check(m_front->create(), "published radiance cube", px))
        return false;
    for (int f = 0; f < 6; ++f) {
        QRhiColorAttachment att(m_sourceCube.get());
        att.setLayer(f);
        m_sourceRts[f].reset(rhi->newTextureRenderTarget({ att }));
        m_sourceRts[f]->setRenderPassDescriptor(m_halfFloatRp.get());
        if (!m_report.check(m_sourceRts[f]->create(), "render target of a sky source cube face", sourcePx))
            return false;
        // Level 0 of the published cube is the sky itself, rendered at full size when the
        // update is published (not convolved, and the newest sky).
        QRhiColorAttachment top(m_front.get());
        top.setLayer(f);
        m_frontRts[f].reset(rhi->newTextureRenderTarget({ top }));
        m_frontRts[f]->setRenderPassDescriptor(m_halfFloatRp.get());
        if (!m_report.check(m_frontRts[f]->create(), "render target of a published cube face", px))
            return false;
    }
    const int levels = levelCount();
    m_backRts.resize(size_t(levels) * 6);
    m_prefilterUbos.resize(size_t(levels) * 6);
    m_prefilterSrbs.resize(size_t(levels) * 6);
    if (!m_cubeSampler) {
        // Nearest mip: each sample reads the one level matching its solid angle (half the
        // fetches of trilinear filtering; the many samples smooth the level steps).
        m_cubeSampler.reset(rhi->newSampler(QRhiSampler::Linear, QRhiSampler::Linear, QRhiSampler::Nearest,
                                            QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge));
        if (!m_report.check(m_cubeSampler->create(), "cube sampler")) {
            m_cubeSampler.reset();
            return false;
        }
    }
    for (int level : prefilterLevels()) {
        const int edge = qMax(1, size >> level);
        for (int f = 0; f < 6; ++f) {
            const size_t i = size_t(level) * 6 + f;
            QRhiColorAttachment att(m_back.get());
            att.setLayer(f);
            att.setLevel(level);
            m_backRts[i].reset(rhi->newTextureRenderTarget({ att }));
            m_backRts[i]->setRenderPassDescriptor(m_halfFloatRp.get());
            if (!m_report.check(m_backRts[i]->create(), "render target of a prefiltered cube level", QSize(edge, edge)))
                return false;
            m_prefilterUbos[i].reset(rhi->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, sizeof(PrefilterBlock)));
            if (!m_report.check(m_prefilterUbos[i]->create(), "prefilter uniform buffer"))
                return false;
            m_prefilterSrbs[i].reset(rhi->newShaderResourceBindings());
            m_prefilterSrbs[i]->setBindings({
                QRhiShaderResourceBinding::uniformBuffer(0, QRhiShaderResourceBinding::FragmentStage, m_prefilterUbos[i].get()),
                QRhiShaderResourceBinding::sampledTexture(1, QRhiShaderResourceBinding::FragmentStage, m_sourceCube.get(), m_cubeSampler.get()),
            });
            if (!m_report.check(m_prefilterSrbs[i]->create(), "prefilter shader resource bindings"))
                return false;
        }
    }
    m_prefilterSamples = -1;   // the blocks are written before the next prefilter step
    if (!m_prefilterPipeline) {
        static const QShader prefilter = bakeLibraryShader("prefilter.frag");
        const size_t any = size_t(prefilterLevels().first()) * 6;
        m_prefilterPipeline.reset(extkit::createFullscreenPipeline(rhi, prefilter, m_prefilterSrbs[any].get(), m_halfFloatRp.get()));
        if (!m_report.check(m_prefilterPipeline != nullptr, "prefilter pipeline"))
            return false;
    }
    return true;
}

void SkyCubeNode::startJob()
{
    // Costs in texel-samples, so that each frame of a spread update gets an even share:
    // the sky costs about as much per texel as a few dozen prefilter samples.
    constexpr double SkyTexelCost = 24.0;
    const double faceTexels = double(m_cubeSize) * m_cubeSize;
    const double sourceTexels = double(sourceSize()) * sourceSize();
    m_steps.clear();
    m_jobIbl = m_settings.ibl;
    if (m_jobIbl) {
        m_steps.append({ StepKind::Sky, 0, 0, 6 * sourceTexels * SkyTexelCost });
        for (int level : prefilterLevels()) {
            const double px = qMax(1, m_cubeSize >> level);
            for (int f = 0; f < 6; ++f)
                m_steps.append({ StepKind::Prefilter, level, f, px * px * levelSampleCount(level) });
        }
    }
    // Without lighting (the Cubemap background alone) only level 0 is rendered.
    m_steps.append({ StepKind::Publish, 0, 0, 6 * faceTexels * SkyTexelCost });
    m_jobCost = 0;
    for (const Step &s : std::as_const(m_steps))
        m_jobCost += s.cost;
    m_nextStep = 0;
    m_jobFrame = 0;
    m_jobActive = true;
    m_jobPending = false;
}

bool SkyCubeNode::runBudget(QRhiCommandBuffer *cb, QRhi *rhi)
{
    if (!m_jobActive)
        return false;
    const qsizetype total = m_steps.size();
    const int frames = m_jobIbl ? qMax(0, m_settings.renderFrames) : 0;
    ++m_jobFrame;
    // By the end of frame k of n, k/n of the job's cost is done (all of it in frame n).
    const double target = frames == 0 || m_jobFrame >= frames ? m_jobCost * 2 : m_jobCost * m_jobFrame / frames;
    double done = 0;
    for (qsizetype i = 0; i < m_nextStep; ++i)
        done += m_steps.at(i).cost;
    bool published = false;
    bool ranOne = false;
    while (m_nextStep < total && (!ranOne || done + m_steps.at(m_nextStep).cost * 0.5 <= target)) {
        const Step step = m_steps.at(m_nextStep++);
        runStep(step, cb, rhi);
        done += step.cost;
        ranOne = true;
        published = published || step.kind == StepKind::Publish;
    }
    if (m_nextStep >= total)
        m_jobActive = false;
    return published;
}

void SkyCubeNode::renderSkyFaces(const std::array<std::unique_ptr<QRhiTextureRenderTarget>, 6> &targets, int edge,
                                 QRhiCommandBuffer *cb, QRhi *rhi)
{
    QRhiResourceUpdateBatch *rub = rhi->nextResourceUpdateBatch();
    for (int f = 0; f < 6; ++f) {
        const ViewBlock vb = viewBlock(faceMatrix(f), QVector3D());
        rub->updateDynamicBuffer(m_viewUbos[f].get(), 0, sizeof(vb), &vb);
    }
    for (int f = 0; f < 6; ++f) {
        QRhiShaderResourceBindings *srb = skyBindings(f, rhi);
        cb->beginPass(targets[f].get(), Qt::black, { 1.0f, 0 }, f == 0 ? rub : nullptr);
        if (m_skyPipeline && srb) {
            cb->setGraphicsPipeline(m_skyPipeline.get());
            cb->setViewport(QRhiViewport(0, 0, edge, edge));
            cb->setShaderResources(srb);
            cb->draw(3);
        }
        cb->endPass();
    }
}

void SkyCubeNode::runStep(const Step &step, QRhiCommandBuffer *cb, QRhi *rhi)
{
    switch (step.kind) {
    case StepKind::Sky: {
        renderSkyFaces(m_sourceRts, sourceSize(), cb, rhi);
        QRhiResourceUpdateBatch *mips = rhi->nextResourceUpdateBatch();
        mips->generateMips(m_sourceCube.get());
        cb->resourceUpdate(mips);
        break;
    }
    case StepKind::Prefilter: {
        const size_t i = size_t(step.level) * 6 + step.face;
        QRhiResourceUpdateBatch *rub = nullptr;
        if (m_prefilterSamples != m_settings.sampleCount) {
            // Write every face/level block once per sample count (they are constant).
            m_prefilterSamples = m_settings.sampleCount;
            rub = rhi->nextResourceUpdateBatch();
            const int last = levelCount() - 1;
            for (int level : prefilterLevels()) {
                for (int f = 0; f < 6; ++f) {
                    PrefilterBlock b;
                    const QMatrix4x4 m = faceMatrix(f);
                    std::memcpy(b.directionFromClip, m.constData(), sizeof(b.directionFromClip));
                    b.roughness = qMin(1.0f, level / float(MaxSpecularLevel));
                    b.sampleCount = levelSampleCount(level);
                    b.irradiance = level == last ? 1 : 0;
                    b.sourceFaceSize = float(sourceSize());
                    rub->updateDynamicBuffer(m_prefilterUbos[size_t(level) * 6 + f].get(), 0, sizeof(b), &b);
                }
            }
        }
        const int px = qMax(1, m_cubeSize >> step.level);
        cb->beginPass(m_backRts[i].get(), Qt::black, { 1.0f, 0 }, rub);
        if (m_prefilterPipeline) {
            cb->setGraphicsPipeline(m_prefilterPipeline.get());
            cb->setViewport(QRhiViewport(0, 0, px, px));
            cb->setShaderResources(m_prefilterSrbs[i].get());
            cb->draw(3);
        }
        cb->endPass();
        break;
    }
    case StepKind::Publish: {
        // Level 0 from the newest sky: a change that came while the job ran shows in the
        // reflections of the mirror-like materials (and the Cubemap background) now,
        // rather than with the next job.
        renderSkyFaces(m_frontRts, m_cubeSize, cb, rhi);
        QRhiResourceUpdateBatch *rub = rhi->nextResourceUpdateBatch();
        for (int f = 0; f < 6; ++f) {
            if (!m_jobIbl)
                continue;
            for (int level : prefilterLevels()) {
                QRhiTextureCopyDescription c;
                c.setSourceLayer(f);
                c.setDestinationLayer(f);
                c.setSourceLevel(level);
                c.setDestinationLevel(level);
                rub->copyTexture(m_front.get(), m_back.get(), c);
            }
        }
        cb->resourceUpdate(rub);
        m_published = true;
        ++m_publishCount;
        break;
    }
    }
}

QRhiTexture *SkyCubeNode::renderContent(QSSGFrameData &data, QRhiCommandBuffer *cb)
{
    QRhi *rhi = data.contextInterface()->rhiContext()->rhi();
    if (!ensureProgram(rhi)) {
        // A broken shader (already reported): show nothing rather than a stale sky.
        m_jobActive = false;
        m_published = false;
        return nullptr;
    }
    updateInputs(data);
    if (m_uniformsDirty) {
        m_uniformsDirty = false;
        QByteArray block(qMax(16, m_userLayout.size()), '\0');
        for (const extkit::UniformValue &u : std::as_const(m_props.uniforms))
            m_userLayout.write(block, u.name, u.value);
        QRhiResourceUpdateBatch *rub = rhi->nextResourceUpdateBatch();
        rub->updateDynamicBuffer(m_userUbo.get(), 0, block.size(), block.constData());
        cb->resourceUpdate(rub);
    }
    if (!m_settings.cubeNeeded) {
        m_jobActive = false;
        m_jobPending = false;
        return publishedCube();
    }
    if (!ensureCubes(rhi))
        return nullptr;
    if (m_jobActive)
        m_jobPending = true;
    else
        startJob();
    runBudget(cb, rhi);
    return m_front.get();
}

bool SkyCubeNode::continueWork(QSSGFrameData &data, QRhiCommandBuffer *cb)
{
    if (!m_settings.cubeNeeded || !m_programOk || !m_front)
        return false;
    QRhi *rhi = data.contextInterface()->rhiContext()->rhi();
    if (!m_jobActive && m_jobPending)
        startJob();
    if (!m_jobActive)
        return false;
    // Resolve the inputs again before drawing with them: once nothing asks for an image
    // texture during a frame the engine releases it, and the bindings of the frame that
    // started the job would point at a deleted texture.
    updateInputs(data);
    return runBudget(cb, rhi);
}

namespace {

struct ReprojectBlock
{
    float worldFromClip[16];
    float previousClipFromWorld[16];
    float cameraPosition[4];
    float outputSize[2];
    float marchedSize[2];
    qint32 phase[2];
    qint32 patternSize;
    qint32 historyValid;
    qint32 rectify;
    qint32 pad[3];
};

// The cell pixel marched in frame `frame`: the Bayer order of a 2 x 2 or 4 x 4 cell, so
// that the pixels of a cell are spread in space as well as time.
QPoint patternPhase(int patternSize, quint64 frame)
{
    static const int bayer2[2][2] = { { 0, 2 }, { 3, 1 } };
    static const int bayer4[4][4] = { { 0, 8, 2, 10 }, { 12, 4, 14, 6 }, { 3, 11, 1, 9 }, { 15, 7, 13, 5 } };
    const int k = int(frame % quint64(patternSize * patternSize));
    for (int y = 0; y < patternSize; ++y)
        for (int x = 0; x < patternSize; ++x)
            if ((patternSize == 2 ? bayer2[y][x] : bayer4[y][x]) == k)
                return QPoint(x, y);
    return QPoint();
}

// Maps the clip space of the sparse march onto the output's, so that sparse texel (i, j)
// evaluates output pixel (i, j) * patternSize + phase: uv' = uv * P * sparse / output
// + (phase + 0.5 - P / 2) / output, per axis.
QMatrix4x4 sparseToOutputClip(QSize output, QSize sparse, int patternSize, QPoint phase)
{
    auto axis = [patternSize](int out, int sp, int ph, float *scale, float *offset) {
        const float a = float(patternSize) * sp / out;
        const float c = (ph + 0.5f - patternSize * 0.5f) / out;
        *scale = a;
        *offset = a + 2 * c - 1;
    };
    float sx, ox, sy, oy;
    axis(output.width(), sparse.width(), phase.x(), &sx, &ox);
    axis(output.height(), sparse.height(), phase.y(), &sy, &oy);
    return QMatrix4x4(sx, 0, 0, ox,
                      0, sy, 0, oy,
                      0, 0, 1, 0,
                      0, 0, 0, 1);
}

// The view direction through the output's centre and through a corner, for telling a
// camera jump (the history says nothing about the new view) from a pan.
QVector3D clipDirection(const QMatrix4x4 &worldFromClip, const QVector3D &camera, float x, float y)
{
    const QVector4D p = worldFromClip * QVector4D(x, y, 1, 1);
    return (p.toVector3DAffine() - camera).normalized();
}

} // namespace

bool SkyCubeNode::ensureScreenTargets(QRhi *rhi, QSize size, int patternSize)
{
    if (size == m_screenSize && patternSize == m_patternSize)
        return m_history[0] != nullptr;
    // Created once per size and pattern; a size the driver refuses is not tried again
    // each frame.
    m_screenSize = size;
    m_patternSize = patternSize;
    m_historyValid = false;
    m_reprojectSrbs = {};
    m_historyRts = {};
    m_history = {};
    m_marchedRt.reset();
    m_marched.reset();
    for (int i = 0; i < 2; ++i) {
        m_history[i].reset(rhi->newTexture(QRhiTexture::RGBA16F, size, 1, QRhiTexture::RenderTarget));
        m_historyRts[i].reset(rhi->newTextureRenderTarget({ QRhiColorAttachment(m_history[i].get()) }));
        m_historyRts[i]->setRenderPassDescriptor(m_halfFloatRp.get());
        if (!m_report.check(m_history[i]->create(), "screen-space sky texture", size)
            || !m_report.check(m_historyRts[i]->create(), "render target of the screen-space sky", size)) {
            m_historyRts = {};
            m_history = {};
            return false;
        }
    }
    if (patternSize <= 1)
        return true;
    const QSize sparse((size.width() + patternSize - 1) / patternSize, (size.height() + patternSize - 1) / patternSize);
    m_marched.reset(rhi->newTexture(QRhiTexture::RGBA16F, sparse, 1, QRhiTexture::RenderTarget));
    m_marchedRt.reset(rhi->newTextureRenderTarget({ QRhiColorAttachment(m_marched.get()) }));
    m_marchedRt->setRenderPassDescriptor(m_halfFloatRp.get());
    bool ok = m_report.check(m_marched->create(), "sparse sky march texture", sparse)
            && m_report.check(m_marchedRt->create(), "render target of the sparse sky march", sparse);
    if (ok && !m_reprojectPipeline) {
        static const QShader reproject = bakeLibraryShader("skyreproject.frag");
        m_reprojectUbo.reset(rhi->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, sizeof(ReprojectBlock)));
        m_linearSampler.reset(rhi->newSampler(QRhiSampler::Linear, QRhiSampler::Linear, QRhiSampler::None,
                                              QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge));
        ok = m_report.check(m_reprojectUbo->create(), "reprojection uniform buffer")
                && m_report.check(m_linearSampler->create(), "reprojection sampler");
        std::unique_ptr<QRhiShaderResourceBindings> layout;
        if (ok) {
            layout.reset(rhi->newShaderResourceBindings());
            layout->setBindings({
                QRhiShaderResourceBinding::uniformBuffer(0, QRhiShaderResourceBinding::FragmentStage, m_reprojectUbo.get()),
                QRhiShaderResourceBinding::sampledTexture(1, QRhiShaderResourceBinding::FragmentStage, m_marched.get(), m_linearSampler.get()),
                QRhiShaderResourceBinding::sampledTexture(2, QRhiShaderResourceBinding::FragmentStage, m_history[0].get(), m_linearSampler.get()),
            });
            ok = m_report.check(layout->create(), "reprojection shader resource bindings");
        }
        if (ok) {
            m_reprojectPipeline.reset(extkit::createFullscreenPipeline(rhi, reproject, layout.get(), m_halfFloatRp.get()));
            ok = m_report.check(m_reprojectPipeline != nullptr, "reprojection pipeline");
        }
    }
    for (int i = 0; ok && i < 2; ++i) {
        // Writes history[i], reads the other one.
        m_reprojectSrbs[i].reset(rhi->newShaderResourceBindings());
        m_reprojectSrbs[i]->setBindings({
            QRhiShaderResourceBinding::uniformBuffer(0, QRhiShaderResourceBinding::FragmentStage, m_reprojectUbo.get()),
            QRhiShaderResourceBinding::sampledTexture(1, QRhiShaderResourceBinding::FragmentStage, m_marched.get(), m_linearSampler.get()),
            QRhiShaderResourceBinding::sampledTexture(2, QRhiShaderResourceBinding::FragmentStage, m_history[1 - i].get(), m_linearSampler.get()),
        });
        ok = m_report.check(m_reprojectSrbs[i]->create(), "reprojection shader resource bindings");
    }
    if (!ok) {
        // Without the sparse path the sky is marched in full every frame.
        m_reprojectSrbs = {};
        m_marchedRt.reset();
        m_marched.reset();
    }
    return true;
}

QRhiTexture *SkyCubeNode::renderScreen(QSSGFrameData &data, QSize size, const QMatrix4x4 &worldFromClip,
                                       const QVector3D &cameraPosition, int patternSize)
{
    ensureUpToDate(data);
    if (!m_programOk || size.isEmpty())
        return nullptr;
    // Resolve the inputs on every frame that draws with them: the engine releases an image
    // texture that no one asked for during a frame, which would leave the bindings pointing
    // at a deleted texture once the sky stops changing.
    updateInputs(data);
    QSSGRhiContext *rhiCtx = data.contextInterface()->rhiContext().get();
    QRhi *rhi = rhiCtx->rhi();
    QRhiCommandBuffer *cb = rhiCtx->commandBuffer();
    if (!ensureScreenTargets(rhi, size, patternSize))
        return nullptr;

    // The history is usable when the view only turned a little: same projection (the
    // corner's angle from the centre) and a centre that moved by less than a quarter of
    // that angle.
    const QVector3D centre = clipDirection(worldFromClip, cameraPosition, 0, 0);
    const QVector3D corner = clipDirection(worldFromClip, cameraPosition, 1, 1);
    const float halfDiagonal = std::acos(qBound(-1.0f, QVector3D::dotProduct(centre, corner), 1.0f));
    const bool moved = worldFromClip != m_previousWorldFromClip;
    if (moved) {
        const float turned = std::acos(qBound(-1.0f, QVector3D::dotProduct(centre, m_previousCentre), 1.0f));
        if (std::abs(halfDiagonal - m_previousHalfDiagonal) > 1e-3f * halfDiagonal || turned > 0.25f * halfDiagonal)
            m_historyValid = false;
    }
    m_previousWorldFromClip = worldFromClip;
    m_previousCentre = centre;
    m_previousHalfDiagonal = halfDiagonal;

    const int current = m_historyIndex ^ 1;
    m_historyIndex = current;
    const bool sparse = m_marched && m_reprojectSrbs[current] && m_historyValid;
    QRhiResourceUpdateBatch *rub = rhi->nextResourceUpdateBatch();
    ++m_screenFrame;
    if (!sparse) {
        // A full march: the first frame, after a jump or a change of the sky, or without
        // reprojection.
        const ViewBlock vb = viewBlock(worldFromClip, cameraPosition);
        rub->updateDynamicBuffer(m_viewUbos[ScreenSlot].get(), 0, sizeof(vb), &vb);
        QRhiShaderResourceBindings *srb = skyBindings(ScreenSlot, rhi);
        cb->beginPass(m_historyRts[current].get(), Qt::black, { 1.0f, 0 }, rub);
        if (m_skyPipeline && srb) {
            cb->setGraphicsPipeline(m_skyPipeline.get());
            cb->setViewport(QRhiViewport(0, 0, size.width(), size.height()));
            cb->setShaderResources(srb);
            cb->draw(3);
        }
        cb->endPass();
        m_historyValid = m_marched != nullptr;
        m_framesToConverge = 0;
    } else {
        const QPoint phase = patternPhase(patternSize, m_screenFrame);
        const QSize marchedSize = m_marched->pixelSize();
        const ViewBlock vb = viewBlock(worldFromClip * sparseToOutputClip(size, marchedSize, patternSize, phase),
                                       cameraPosition);
        rub->updateDynamicBuffer(m_viewUbos[ScreenSlot].get(), 0, sizeof(vb), &vb);
        ReprojectBlock rb {};
        std::memcpy(rb.worldFromClip, worldFromClip.constData(), sizeof(rb.worldFromClip));
        const QMatrix4x4 previousClipFromWorld = m_historyWorldFromClip.inverted();
        std::memcpy(rb.previousClipFromWorld, previousClipFromWorld.constData(), sizeof(rb.previousClipFromWorld));
        rb.cameraPosition[0] = cameraPosition.x();
        rb.cameraPosition[1] = cameraPosition.y();
        rb.cameraPosition[2] = cameraPosition.z();
        rb.cameraPosition[3] = 1;
        rb.outputSize[0] = size.width();
        rb.outputSize[1] = size.height();
        rb.marchedSize[0] = marchedSize.width();
        rb.marchedSize[1] = marchedSize.height();
        rb.phase[0] = phase.x();
        rb.phase[1] = phase.y();
        rb.patternSize = patternSize;
        rb.historyValid = 1;
        rb.rectify = m_skyChangedSinceScreen ? 1 : 0;
        rub->updateDynamicBuffer(m_reprojectUbo.get(), 0, sizeof(rb), &rb);
        QRhiShaderResourceBindings *srb = skyBindings(ScreenSlot, rhi);
        cb->beginPass(m_marchedRt.get(), Qt::black, { 1.0f, 0 }, rub);
        if (m_skyPipeline && srb) {
            cb->setGraphicsPipeline(m_skyPipeline.get());
            cb->setViewport(QRhiViewport(0, 0, marchedSize.width(), marchedSize.height()));
            cb->setShaderResources(srb);
            cb->draw(3);
        }
        cb->endPass();
        cb->beginPass(m_historyRts[current].get(), Qt::black, { 1.0f, 0 });
        cb->setGraphicsPipeline(m_reprojectPipeline.get());
        cb->setViewport(QRhiViewport(0, 0, size.width(), size.height()));
        cb->setShaderResources(m_reprojectSrbs[current].get());
        cb->draw(3);
        cb->endPass();
        // Every pixel has been marched again after one round of the pattern with the view
        // and the sky unchanged; until then keep frames coming.
        if (moved || m_skyChangedSinceScreen)
            m_framesToConverge = patternSize * patternSize;
        else if (m_framesToConverge > 0)
            --m_framesToConverge;
    }
    m_skyChangedSinceScreen = false;
    m_historyWorldFromClip = worldFromClip;
    return m_history[current].get();
}

// ---------------------------------------------------------------------------------------

SkyBackgroundNode::SkyBackgroundNode()
    : QSSGRenderExtension(Type::RenderExtension, FlagT(Flags::HasGraphicsResources))
{
}

SkyBackgroundNode::~SkyBackgroundNode() = default;

bool SkyBackgroundNode::prepareData(QSSGFrameData &)
{
    return m_sky != nullptr;
}

void SkyBackgroundNode::prepareRender(QSSGFrameData &data)
{
    m_ready = false;
    if (!m_sky)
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
    if (m_mode == 0) {
        cube = m_sky->publishedCube();
    } else {
        const int divisor = m_mode == 2 ? 2 : m_mode == 3 ? 4 : 1;
        const QSize size((viewSize.width() + divisor - 1) / divisor, (viewSize.height() + divisor - 1) / divisor);
        // Reprojected: one pixel in 16 marched per frame at full resolution, one in 4 at
        // half and quarter (whose pixels are already 4 and 16 screen pixels).
        const int pattern = !m_sky->reprojects() ? 1 : m_mode == 1 ? 4 : 2;
        screen = m_sky->renderScreen(data, size, worldFromClip, cameraPosition, pattern);
    }
    if (m_converging)
        m_converging->store(m_mode != 0 && m_sky->screenConverging());
    if (!screen && !cube)
        return;

    if (!m_fs.isValid()) {
        const extkit::ShaderSource source = extkit::ShaderSource::load(QUrl(QStringLiteral("qrc:/qt/qml/Quick3DCompat/sky/shaders/skycomposite.frag")));
        const extkit::ShaderBakeResult r = extkit::ShaderCache::bake(source.code(), QShader::FragmentStage);
        if (!r.ok()) {
            qWarning("Quick3DCompat: skycomposite.frag:\n%s", qPrintable(source.describeErrors(r.errorLog, 0).join(QLatin1Char('\n'))));
            return;
        }
        m_ubo.reset(rhi->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, sizeof(CompositeBlock)));
        m_sampler.reset(rhi->newSampler(QRhiSampler::Linear, QRhiSampler::Linear, QRhiSampler::None,
                                        QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge));
        if (!m_report.check(m_ubo->create(), "background uniform buffer")
            || !m_report.check(m_sampler->create(), "background sampler")) {
            m_ubo.reset();
            m_sampler.reset();
            return;   // tried again next frame; the report is not repeated
        }
        m_fs = r.shader;
    }

    QRhiResourceUpdateBatch *rub = rhi->nextResourceUpdateBatch();
    QRhiTexture *screenBind = screen ? screen : rhiCtx->dummyTexture({}, rub);
    QRhiTexture *cubeBind = cube ? cube : rhiCtx->dummyTexture(QRhiTexture::CubeMap, rub);
    CompositeBlock b {};
    std::memcpy(b.worldFromClip, worldFromClip.constData(), sizeof(b.worldFromClip));
    b.cameraPosition[0] = cameraPosition.x();
    b.cameraPosition[1] = cameraPosition.y();
    b.cameraPosition[2] = cameraPosition.z();
    b.cameraPosition[3] = 1;
    // Without post effects the engine tone-maps in the material shaders and the main target
    // is 8-bit, holding display values: tone-map like them. With effects the target is
    // floating point, linear HDR, and the engine tone-maps after the last effect.
    b.tonemapMode = targetIsFloat(rhiCtx->renderTarget()) ? 0 : m_tonemapMode;
    b.sourceIsCube = cube ? 1 : 0;
    rub->updateDynamicBuffer(m_ubo.get(), 0, sizeof(b), &b);
    rhiCtx->commandBuffer()->resourceUpdate(rub);

    QRhiRenderPassDescriptor *rp = rhiCtx->mainRenderPassDescriptor();
    const int samples = rhiCtx->mainPassSampleCount();
    if (!m_srb || screenBind != m_boundScreen || cubeBind != m_boundCube) {
        m_pipeline.reset();
        m_srb.reset(rhi->newShaderResourceBindings());
        m_srb->setBindings({
            QRhiShaderResourceBinding::uniformBuffer(0, QRhiShaderResourceBinding::FragmentStage, m_ubo.get()),
            QRhiShaderResourceBinding::sampledTexture(1, QRhiShaderResourceBinding::FragmentStage, screenBind, m_sampler.get()),
            QRhiShaderResourceBinding::sampledTexture(2, QRhiShaderResourceBinding::FragmentStage, cubeBind, m_sampler.get()),
        });
        if (!m_report.check(m_srb->create(), "background shader resource bindings")) {
            m_srb.reset();
            return;
        }
        m_boundScreen = screenBind;
        m_boundCube = cubeBind;
    }
    if (!m_pipeline || !rp || rp->serializedFormat() != m_rpFormat || samples != m_samples) {
        m_pipeline.reset(rp ? extkit::createFullscreenPipeline(rhi, m_fs, m_srb.get(), rp, samples) : nullptr);
        m_report.check(m_pipeline != nullptr, "background pipeline");
        m_rpFormat = rp ? rp->serializedFormat() : QVector<quint32>();
        m_samples = samples;
    }
    m_ready = m_pipeline != nullptr;
}

void SkyBackgroundNode::render(QSSGFrameData &data)
{
    if (!m_ready)
        return;
    QSSGRhiContext *rhiCtx = data.contextInterface()->rhiContext().get();
    QRhiCommandBuffer *cb = rhiCtx->commandBuffer();
    const QSSGRhiGraphicsPipelineState ps = data.getPipelineState();
    cb->setGraphicsPipeline(m_pipeline.get());
    cb->setViewport(ps.viewport);
    cb->setShaderResources(m_srb.get());
    cb->draw(3);
}

void SkyBackgroundNode::resetForFrame()
{
}

} // namespace compat
