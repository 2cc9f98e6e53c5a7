// The user's sky shader as a full-screen program.
#include "skyprogram.h"

#include "cubeatlas.h"
#include "skyshaders.h"

#include <ssg/qssgrenderextensions.h>
#include <cstring>

namespace compat {

namespace {

constexpr int ViewBinding = 0;
constexpr int UniformBinding = 1;
constexpr int FirstSamplerBinding = 2;

// The view block: a single view (grid 1 x 1, matrix 0) or the six faces of a cube atlas
// (grid 3 x 2, one matrix per face).
struct ViewBlock
{
    float worldFromClip[6][16];
    float cameraPosition[4];
    float atlasGrid[4];
};

} // namespace

void SkyProgram::setSource(const extkit::ShaderSource &source)
{
    m_source = source;
    m_dirty = true;
}

void SkyProgram::setProperties(const extkit::PropertySnapshot &props)
{
    if (props.layoutSignature() != m_signature)
        m_dirty = true;
    m_props = props;
    m_uniformsDirty = true;
}

bool SkyProgram::ensureRenderPass(QRhi *rhi)
{
    if (m_rp)
        return true;
    // A colour-only RGBA16F pass: cube atlases and screen-space targets share it.
    std::unique_ptr<QRhiTexture> probe(rhi->newTexture(QRhiTexture::RGBA16F, QSize(4, 4), 1, QRhiTexture::RenderTarget));
    if (!m_report.check(probe->create(), "render pass probe texture", probe->pixelSize()))
        return false;
    std::unique_ptr<QRhiTextureRenderTarget> rt(rhi->newTextureRenderTarget({ QRhiColorAttachment(probe.get()) }));
    m_rp.reset(rt->newCompatibleRenderPassDescriptor());
    return m_report.check(m_rp != nullptr, "RGBA16F render pass");
}

bool SkyProgram::prepare(QRhi *rhi, bool *rebuilt)
{
    if (rebuilt)
        *rebuilt = false;
    if (!ensureRenderPass(rhi))
        return false;
    if (!m_dirty)
        return m_ready;
    m_dirty = false;
    m_ready = false;
    if (rebuilt)
        *rebuilt = true;
    m_pipeline.reset();
    m_srbs = {};
    m_bound.clear();
    m_signature = m_props.layoutSignature();
    if (!m_source.isValid() || m_source.code().isEmpty())
        return false;

    QByteArray preamble =
            "#version 440\n"
            "layout(location = 0) in vec2 qt_inputUV;\n"
            "layout(location = 0) out vec4 qt_fragOutput;\n"
            "layout(std140, binding = 0) uniform qt_SkyView {\n"
            "    mat4 qt_worldFromClip[6];\n"
            "    vec4 qt_cameraPosition;\n"
            "    vec4 qt_atlasGrid;\n"
            "};\n"
            "layout(std140, binding = 1) uniform qt_SkyUniforms {\n"
            "    float qt_skyUnused;\n";
    preamble += m_props.uniformDeclarations();
    preamble += "};\n";
    preamble += m_props.samplerDeclarations(FirstSamplerBinding);
    static const QByteArray atlas = skyShaderText("cubeatlas.glsllib");
    preamble += atlas;
    preamble += "vec3 qt_eyeDir;\n"
                "#define FRAGCOLOR qt_fragOutput\n"
                "void MAIN();\n";
    const QByteArray epilogue =
            "void main()\n"
            "{\n"
            "    vec2 clip;\n"
            "    const int cell = qt_atlasCell(qt_inputUV, qt_atlasGrid.xy, clip);\n"
            "    vec4 p = qt_worldFromClip[cell] * vec4(clip, 1.0, 1.0);\n"
            "    qt_eyeDir = p.xyz / p.w - qt_cameraPosition.xyz;\n"
            "    qt_fragOutput = vec4(0.0, 0.0, 0.0, 1.0);\n"
            "    MAIN();\n"
            "}\n";
    m_fragment = extkit::bakeUserFragment(preamble, m_source, epilogue);
    if (!m_fragment.isValid())
        return false;
    m_userLayout = extkit::UniformLayout::fromShader(m_fragment, UniformBinding);
    m_userUbo.reset(rhi->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, qMax(16, m_userLayout.size())));
    if (!m_report.check(m_userUbo->create(), "uniform buffer of the declared properties")) {
        m_userUbo.reset();
        return false;
    }
    for (auto &ubo : m_viewUbos) {
        if (ubo)
            continue;
        ubo.reset(rhi->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, sizeof(ViewBlock)));
        if (!m_report.check(ubo->create(), "view uniform buffer")) {
            ubo.reset();
            return false;
        }
    }
    m_uniformsDirty = true;
    m_ready = true;
    return true;
}

void SkyProgram::update(QSSGFrameData &data, QRhiCommandBuffer *cb, QRhi *rhi)
{
    if (!m_ready)
        return;
    // Resolved in every frame that draws: the engine releases an image texture that no one
    // asked for during a frame, which would leave the bindings pointing at a deleted
    // texture once the sky stops changing.
    QList<extkit::BoundTexture> bound;
    for (const extkit::TextureInput &t : std::as_const(m_props.textures))
        bound.append(extkit::resolveTexture(data, t));
    m_inputGenerations = extkit::inputIdentities(data, m_props.textures);
    // Compared by resource id as well: a released texture's address can come back for a
    // new one, which the old bindings do not refer to.
    QList<quint64> ids;
    for (const extkit::BoundTexture &b : std::as_const(bound))
        ids.append(b.texture ? b.texture->globalResourceId() : 0);
    bool same = bound.size() == m_bound.size() && m_pipeline && ids == m_boundIds;
    for (qsizetype i = 0; same && i < bound.size(); ++i)
        same = bound[i].texture == m_bound[i].texture && bound[i].sampler == m_bound[i].sampler;
    if (!same) {
        m_bound = bound;
        m_boundIds = ids;
        m_srbs = {};
        m_pipeline.reset();
    }
    if (m_uniformsDirty) {
        m_uniformsDirty = false;
        QByteArray block(qMax(16, m_userLayout.size()), '\0');
        for (const extkit::UniformValue &u : std::as_const(m_props.uniforms))
            m_userLayout.write(block, u.name, u.value);
        QRhiResourceUpdateBatch *rub = rhi->nextResourceUpdateBatch();
        rub->updateDynamicBuffer(m_userUbo.get(), 0, block.size(), block.constData());
        cb->resourceUpdate(rub);
    }
}

bool SkyProgram::inputsChanged(QSSGFrameData &data) const
{
    return extkit::inputIdentities(data, m_props.textures) != m_inputGenerations;
}

void SkyProgram::writeScreenView(QRhiResourceUpdateBatch *rub, const QMatrix4x4 &worldFromClip,
                                 const QVector3D &cameraPosition)
{
    ViewBlock b {};
    std::memcpy(b.worldFromClip[0], worldFromClip.constData(), sizeof(b.worldFromClip[0]));
    b.cameraPosition[0] = cameraPosition.x();
    b.cameraPosition[1] = cameraPosition.y();
    b.cameraPosition[2] = cameraPosition.z();
    b.cameraPosition[3] = 1;
    b.atlasGrid[0] = b.atlasGrid[1] = 1;
    rub->updateDynamicBuffer(m_viewUbos[int(View::Screen)].get(), 0, sizeof(b), &b);
}

QRhiShaderResourceBindings *SkyProgram::bindings(View view, QRhi *rhi)
{
    auto &srb = m_srbs[int(view)];
    if (!srb) {
        QList<QRhiShaderResourceBinding> b;
        b.append(QRhiShaderResourceBinding::uniformBuffer(ViewBinding, QRhiShaderResourceBinding::FragmentStage,
                                                          m_viewUbos[int(view)].get()));
        b.append(QRhiShaderResourceBinding::uniformBuffer(UniformBinding, QRhiShaderResourceBinding::FragmentStage,
                                                          m_userUbo.get()));
        for (qsizetype i = 0; i < m_bound.size(); ++i)
            b.append(QRhiShaderResourceBinding::sampledTexture(FirstSamplerBinding + int(i), QRhiShaderResourceBinding::FragmentStage,
                                                               m_bound[i].texture, m_bound[i].sampler));
        srb.reset(rhi->newShaderResourceBindings());
        srb->setBindings(b.cbegin(), b.cend());
        if (!m_report.check(srb->create(), "sky shader resource bindings")) {
            srb.reset();
            return nullptr;
        }
    }
    if (!m_pipeline) {
        m_pipeline.reset(extkit::createFullscreenPipeline(rhi, m_fragment, srb.get(), m_rp.get()));
        m_report.check(m_pipeline != nullptr, "sky pipeline");
    }
    return srb.get();
}

void SkyProgram::draw(View view, QRhiRenderTarget *target, QSize size, QRhiResourceUpdateBatch *rub,
                      QRhiCommandBuffer *cb, QRhi *rhi)
{
    if (view == View::CubeAtlas) {
        // Constant, but written with each draw: a dynamic buffer keeps its content per
        // frame slot.
        ViewBlock b {};
        for (int f = 0; f < 6; ++f)
            std::memcpy(b.worldFromClip[f], cubeatlas::faceFromClip(f).constData(), sizeof(b.worldFromClip[f]));
        b.cameraPosition[3] = 1;
        b.atlasGrid[0] = cubeatlas::Columns;
        b.atlasGrid[1] = cubeatlas::Rows;
        if (!rub)
            rub = rhi->nextResourceUpdateBatch();
        rub->updateDynamicBuffer(m_viewUbos[int(View::CubeAtlas)].get(), 0, sizeof(b), &b);
    }
    QRhiShaderResourceBindings *srb = m_ready ? bindings(view, rhi) : nullptr;
    cb->beginPass(target, Qt::black, { 1.0f, 0 }, rub);
    if (m_pipeline && srb) {
        cb->setGraphicsPipeline(m_pipeline.get());
        cb->setViewport(QRhiViewport(0, 0, size.width(), size.height()));
        cb->setShaderResources(srb);
        cb->draw(3);
    }
    cb->endPass();
}

} // namespace compat
