// QuadTextureProvider, render side.
#include "quadprovidernode.h"

#include <QtQuick3DRuntimeRender/private/qssgrenderimage_p.h>
#include <ssg/qssgrendercontextcore.h>

namespace compat {

namespace {

// The dialect of a quad provider's shader: INPUT_UV, OUTPUT_SIZE, FRAGCOLOR, void MAIN().
extkit::ShaderInterface quadShaderInterface()
{
    extkit::ShaderInterface dialect;
    dialect.header = "#version 440\n"
                     "layout(location = 0) in vec2 qt_inputUV;\n"
                     "layout(location = 0) out vec4 qt_fragOutput;\n"
                     "layout(std140, binding = 0) uniform qt_QuadUniforms {\n"
                     "    vec2 qt_outputSize;\n"
                     "    vec4 qt_spread;\n";
    // INPUT_UV from the fragment's texel of the target, which a pass spread over tiles
    // (tilespread.h) draws elsewhere than at its own position.
    dialect.footer = extkit::TileLayout::glsl()
                     + "vec2 qt_texelUV;\n"
                       "#define INPUT_UV qt_texelUV\n"
                       "#define OUTPUT_SIZE qt_outputSize\n"
                       "#define FRAGCOLOR qt_fragOutput\n"
                       "void MAIN();\n";
    dialect.epilogue = "void main()\n"
                       "{\n"
                       "    qt_texelUV = qt_spreadTexel(gl_FragCoord.xy, qt_spread) / qt_outputSize;\n"
                       "    MAIN();\n"
                       "}\n";
    dialect.uniformBinding = 0;
    dialect.firstSamplerBinding = 1;
    return dialect;
}

} // namespace

QuadProviderNode::QuadProviderNode() : m_program(quadShaderInterface()) {}

QuadProviderNode::~QuadProviderNode() = default;

void QuadProviderNode::setTarget(QSize size, QRhiTexture::Format format, bool formatValid)
{
    m_size = size;
    m_format = format;
    m_formatValid = formatValid;
}

bool QuadProviderNode::ensureTarget(QRhi *rhi)
{
    const int maxSize = rhi->resourceLimit(QRhi::TextureSizeMax);
    if (!m_formatValid || m_size.width() < 1 || m_size.height() < 1 || m_size.width() > maxSize
        || m_size.height() > maxSize || !rhi->isTextureFormatSupported(m_format)) {
        diagnostics().report(extkit::Diagnostics::Cause::GpuResource,
                             QStringLiteral("cannot render a %1x%2 texture of format %3 (sizes 1..%4, formats RGBA8, "
                                            "RGBA16F, RGBA32F, R8, R16, R16F, R32F)")
                                 .arg(m_size.width())
                                 .arg(m_size.height())
                                 .arg(m_formatValid ? extkit::textureFormatName(m_format) : QStringLiteral("(none)"))
                                 .arg(maxSize));
        releaseTarget();
        return false;
    }
    if (m_layout.targetSize() != m_size)
        m_layout = extkit::TileLayout::forTarget(m_size, rhi);
    if (!m_target.isValid() || m_target.size() != m_size || m_target.format() != m_format) {
        releaseTarget();
        // The driver may refuse a size within the limits (memory, "framebuffer incomplete"):
        // then nothing is published until the size or format changes. The target's own pass
        // descriptor stays while the format does, and the program's pipeline with it.
        if (!m_target.create(rhi, m_size, m_format, QRhiTexture::UsedAsTransferSource, QString(), &diagnostics()))
            return false;
    }
    return m_scratch.ensure(rhi, m_layout, m_format, m_target.renderPass(), "spread table", &diagnostics());
}

void QuadProviderNode::releaseTarget()
{
    // Readers of the old texture may still hold it in this frame's binding sets (Vulkan
    // must not see it destroyed before the frame ends).
    if (std::unique_ptr<QRhiTexture> old = m_target.takeTexture())
        old.release()->deleteLater();
}

QRhiTexture *QuadProviderNode::renderContent(QSSGFrameData &data, QRhiCommandBuffer *cb)
{
    QSSGRenderContextInterface *ctx = data.contextInterface();
    QRhi *rhi = ctx->rhiContext()->rhi();
    if (!ensureTarget(rhi))
        return nullptr;
    const bool program = m_program.prepare(rhi, &diagnostics());
    if (!program && m_program.needsRebuild())
        return nullptr;   // a GPU resource of the program failed (reported)

    // Inputs first: a provider input renders now, before our pass begins.
    m_program.resolveInputs(data);

    QRhiResourceUpdateBatch *rub = rhi->nextResourceUpdateBatch();
    QRhiShaderResourceBindings *srb = nullptr;
    QRhiGraphicsPipeline *pipeline = nullptr;
    if (program) {
        extkit::UniformBlock &block = m_program.uniforms();
        block.write("qt_outputSize", QVector2D(m_size.width(), m_size.height()));
        block.write("qt_spread", m_layout.shaderParameters());
        m_program.writeDeclaredUniforms();
        block.upload(rub);
        srb = m_program.bindingSet(rhi, 0, {}, &diagnostics());
        pipeline = m_program.pipeline(rhi, srb, m_target.renderPass(), 1, &diagnostics());
        if (!pipeline) {
            rub->release();
            return nullptr;
        }
    }
    // Everything this render needs exists: a failure met before is over.
    diagnostics().clear(extkit::Diagnostics::Cause::GpuResource);

    const bool spread = m_layout.isSpread();
    cb->beginPass(spread ? m_scratch.renderTarget() : m_target.renderTarget(), Qt::black, { 1.0f, 0 }, rub);
    if (pipeline) {
        cb->setGraphicsPipeline(pipeline);
        cb->setShaderResources(srb);
        m_layout.drawPieces(cb, rhi);
    }
    cb->endPass();
    if (spread) {
        QRhiResourceUpdateBatch *copies = rhi->nextResourceUpdateBatch();
        m_layout.copyPieces(copies, m_scratch.texture(), m_target.texture());
        cb->resourceUpdate(copies);
    }
    return m_target.texture();
}

} // namespace compat
