// QuadTextureProvider, render side.
#include "quadprovidernode.h"

#include <QtQuick3DRuntimeRender/private/qssgrenderimage_p.h>
#include <ssg/qssgrendercontextcore.h>

namespace compat {

namespace {
constexpr int UniformBinding = 0;
constexpr int FirstSamplerBinding = 1;
} // namespace

QuadProviderNode::QuadProviderNode() = default;

QuadProviderNode::~QuadProviderNode() = default;

void QuadProviderNode::setProperties(const extkit::PropertySnapshot &props)
{
    if (props.layoutSignature() != m_signature)
        m_programDirty = true;
    m_props = props;
}

void QuadProviderNode::setTarget(QSize size, QRhiTexture::Format format, bool formatValid)
{
    m_size = size;
    m_format = format;
    m_formatValid = formatValid;
}

bool QuadProviderNode::inputsChanged(QSSGFrameData &data)
{
    return extkit::inputIdentities(data, m_props.textures) != m_inputGenerations;
}

bool QuadProviderNode::ensureTarget(QRhi *rhi)
{
    const int maxSize = rhi->resourceLimit(QRhi::TextureSizeMax);
    if (!m_formatValid || m_size.width() < 1 || m_size.height() < 1
            || m_size.width() > maxSize || m_size.height() > maxSize
            || !rhi->isTextureFormatSupported(m_format)) {
        diagnostics().report(extkit::Diagnostics::Cause::GpuResource,
                             QStringLiteral("cannot render a %1x%2 texture of format %3 (sizes 1..%4, formats RGBA8, "
                                            "RGBA16F, RGBA32F, R8, R16, R16F, R32F)")
                                     .arg(m_size.width()).arg(m_size.height())
                                     .arg(m_formatValid ? extkit::textureFormatName(m_format) : QStringLiteral("(none)")).arg(maxSize));
        releaseTarget();
        return false;
    }
    if (m_texture && m_texture->pixelSize() == m_size && m_texture->format() == m_format)
        return true;
    const bool rpChanged = !m_texture || !m_rp || m_texture->format() != m_format;
    releaseTarget();
    // The driver may refuse a size within the limits (memory, "framebuffer incomplete"):
    // then nothing is published until the size or format changes.
    const QString what = QStringLiteral("a %1x%2 %3 %4").arg(m_size.width()).arg(m_size.height()).arg(extkit::textureFormatName(m_format));
    m_texture.reset(rhi->newTexture(m_format, m_size, 1,
                                    QRhiTexture::RenderTarget | QRhiTexture::UsedAsTransferSource));
    if (!extkit::createOrReport(m_texture.get(), what.arg(QStringLiteral("texture")), &diagnostics())) {
        releaseTarget();
        return false;
    }
    m_rt.reset(rhi->newTextureRenderTarget({ QRhiColorAttachment(m_texture.get()) }));
    if (rpChanged) {
        m_rp.reset(m_rt->newCompatibleRenderPassDescriptor());
        m_programDirty = true;   // the pipeline depends on the render pass format
    }
    m_rt->setRenderPassDescriptor(m_rp.get());
    if (!extkit::createOrReport(m_rt.get(), what.arg(QStringLiteral("render target")), &diagnostics())) {
        releaseTarget();
        return false;
    }
    return true;
}

void QuadProviderNode::releaseTarget()
{
    m_rt.reset();
    // Readers of the old texture may still hold it in this frame's binding sets (Vulkan
    // must not see it destroyed before the frame ends).
    if (m_texture)
        m_texture.release()->deleteLater();
}

void QuadProviderNode::releaseProgram()
{
    m_pipeline.reset();
    m_srb.reset();
    m_ubuf.reset();
    m_fragment = QShader();
    m_layout = extkit::UniformLayout();
    m_bound.clear();
}

bool QuadProviderNode::ensureProgram(QRhi *rhi)
{
    if (!m_programDirty)
        return bool(m_pipeline);
    m_programDirty = false;
    releaseProgram();
    m_signature = m_props.layoutSignature();
    if (!m_source.isValid() || m_source.code().isEmpty())
        return false;

    QByteArray preamble =
            "#version 440\n"
            "layout(location = 0) in vec2 qt_inputUV;\n"
            "layout(location = 0) out vec4 qt_fragOutput;\n"
            "layout(std140, binding = 0) uniform qt_QuadUniforms {\n"
            "    vec2 qt_outputSize;\n";
    preamble += m_props.uniformDeclarations();
    preamble += "};\n";
    preamble += m_props.samplerDeclarations(FirstSamplerBinding);
    preamble += "#define INPUT_UV qt_inputUV\n"
                "#define OUTPUT_SIZE qt_outputSize\n"
                "#define FRAGCOLOR qt_fragOutput\n"
                "void MAIN();\n";
    m_fragment = extkit::bakeUserFragment(preamble, m_source, "void main() { MAIN(); }\n", &diagnostics());
    if (!m_fragment.isValid())
        return false;
    m_layout = extkit::UniformLayout::fromShader(m_fragment, UniformBinding);
    m_ubuf.reset(rhi->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, qMax(16, m_layout.size())));
    if (!extkit::createOrReport(m_ubuf.get(), QStringLiteral("a %1-byte uniform buffer").arg(m_ubuf->size()), &diagnostics())) {
        releaseProgram();
        m_programDirty = true;   // try again at the next render
        return false;
    }
    return true;
}

QRhiTexture *QuadProviderNode::renderContent(QSSGFrameData &data, QRhiCommandBuffer *cb)
{
    QSSGRenderContextInterface *ctx = data.contextInterface();
    QRhi *rhi = ctx->rhiContext()->rhi();
    if (!ensureTarget(rhi))
        return nullptr;
    const bool program = ensureProgram(rhi);
    if (!program && m_programDirty)
        return nullptr;   // a GPU resource of the program failed (reported)

    // Inputs first: a provider input renders now, before our pass begins.
    QList<extkit::BoundTexture> bound;
    for (const extkit::TextureInput &t : std::as_const(m_props.textures))
        bound.append(extkit::resolveTexture(data, t));
    m_inputGenerations = extkit::inputIdentities(data, m_props.textures);

    QRhiResourceUpdateBatch *rub = rhi->nextResourceUpdateBatch();
    if (program) {
        QByteArray block(m_layout.size(), '\0');
        m_layout.write(block, "qt_outputSize", QVector2D(m_size.width(), m_size.height()));
        for (const extkit::UniformValue &u : std::as_const(m_props.uniforms))
            m_layout.write(block, u.name, u.value);   // members the shader does not use are optimised out
        rub->updateDynamicBuffer(m_ubuf.get(), 0, block.size(), block.constData());

        bool rebind = !m_srb || bound.size() != m_bound.size();
        for (qsizetype i = 0; !rebind && i < bound.size(); ++i)
            rebind = bound[i].texture != m_bound[i].texture || bound[i].sampler != m_bound[i].sampler;
        if (rebind) {
            QList<QRhiShaderResourceBinding> bindings;
            bindings.append(QRhiShaderResourceBinding::uniformBuffer(UniformBinding, QRhiShaderResourceBinding::FragmentStage, m_ubuf.get()));
            for (qsizetype i = 0; i < bound.size(); ++i)
                bindings.append(QRhiShaderResourceBinding::sampledTexture(FirstSamplerBinding + int(i), QRhiShaderResourceBinding::FragmentStage,
                                                                          bound[i].texture, bound[i].sampler));
            // Inputs change rarely (a texture replaced or resized): rebuild both, so the
            // pipeline never refers to a released binding set.
            m_pipeline.reset();
            m_bound.clear();
            m_srb.reset(rhi->newShaderResourceBindings());
            m_srb->setBindings(bindings.cbegin(), bindings.cend());
            if (!extkit::createOrReport(m_srb.get(), QStringLiteral("a shader resource binding set of %1 bindings").arg(bindings.size()),
                                &diagnostics())) {
                m_srb.reset();
                rub->release();
                return nullptr;
            }
            m_pipeline.reset(extkit::createFullscreenPipeline(rhi, m_fragment, m_srb.get(), m_rp.get(), 1, &diagnostics()));
            if (!m_pipeline) {
                m_srb.reset();
                rub->release();
                return nullptr;
            }
            m_bound = bound;
        }
    }
    // Everything this render needs exists: a failure met before is over.
    diagnostics().clear(extkit::Diagnostics::Cause::GpuResource);

    cb->beginPass(m_rt.get(), Qt::black, { 1.0f, 0 }, rub);
    if (program && m_pipeline) {
        cb->setGraphicsPipeline(m_pipeline.get());
        cb->setViewport(QRhiViewport(0, 0, m_size.width(), m_size.height()));
        cb->setShaderResources(m_srb.get());
        cb->draw(3);
    }
    cb->endPass();
    return m_texture.get();
}

} // namespace compat
