// The user's sky shader as a full-screen program.
#include "skyprogram.h"

#include "cubeatlas.h"
#include "skyshaders.h"

#include <Quick3DExtKit/rhiutil.h>

namespace compat {

namespace {

constexpr int viewBinding = 0;

// The view block (qt_SkyView): a single view (grid 1 x 1, matrix 0) or the six faces of a
// cube atlas (grid 3 x 2, one matrix per face), drawn as `layout` places the target's texels.
void writeLayout(extkit::UniformBlock &block, const extkit::TileLayout &layout)
{
    block.write("qt_spread", layout.shaderParameters());
    block.write("qt_targetSize", QVector4D(layout.targetSize().width(), layout.targetSize().height(), 0, 0));
}

extkit::ShaderInterface skyShaderInterface()
{
    extkit::ShaderInterface dialect;
    dialect.header = "#version 440\n" + skyShaderDefines()
                     + "layout(location = 0) in vec2 qt_inputUV;\n"
                       "layout(location = 0) out vec4 qt_fragOutput;\n"
                       "layout(std140, binding = 0) uniform qt_SkyView {\n"
                       "    mat4 qt_worldFromClip[QT_CUBE_FACES];\n"
                       "    vec4 qt_cameraPosition;\n"
                       "    vec4 qt_atlasGrid;\n"
                       "    vec4 qt_spread;\n"
                       "    vec4 qt_targetSize;\n"
                       "};\n"
                       "layout(std140, binding = 1) uniform qt_SkyUniforms {\n"
                       "    float qt_skyUnused;\n";
    dialect.footer = skyShaderText("cubeatlas.glsllib") + extkit::TileLayout::glsl()
                     + "vec3 qt_eyeDir;\n"
                       "#define FRAGCOLOR qt_fragOutput\n"
                       "void MAIN();\n";
    dialect.epilogue = "void main()\n"
                       "{\n"
                       "    vec2 clip;\n"
                       "    const vec2 uv = qt_spreadTexel(gl_FragCoord.xy, qt_spread) / qt_targetSize.xy;\n"
                       "    const int cell = qt_atlasCell(uv, qt_atlasGrid.xy, clip);\n"
                       "    vec4 p = qt_worldFromClip[cell] * vec4(clip, 1.0, 1.0);\n"
                       "    qt_eyeDir = p.xyz / p.w - qt_cameraPosition.xyz;\n"
                       "    qt_fragOutput = vec4(0.0, 0.0, 0.0, 1.0);\n"
                       "    MAIN();\n"
                       "}\n";
    dialect.uniformBinding = 1;
    dialect.firstSamplerBinding = 2;
    return dialect;
}

} // namespace

QString skyTargetDescription(QSize size, const char *what)
{
    return QStringLiteral("a %1x%2 %3 %4")
        .arg(size.width())
        .arg(size.height())
        .arg(extkit::textureFormatName(QRhiTexture::RGBA16F), QLatin1String(what));
}

SkyProgram::SkyProgram(extkit::Diagnostics &diagnostics) : m_diagnostics(diagnostics), m_program(skyShaderInterface())
{
}

void SkyProgram::setProperties(const extkit::PropertySnapshot &props)
{
    m_program.setProperties(props);
    m_uniformsDirty = true;
}

bool SkyProgram::ensureRenderPass(QRhi *rhi)
{
    // A colour-only RGBA16F pass that cube atlases and screen-space targets share: the pass
    // of a small target of that format, kept with it.
    return m_passProbe.isValid()
           || m_passProbe.create(rhi, QSize(4, 4), QRhiTexture::RGBA16F, {}, QStringLiteral("render pass probe"),
                                 &m_diagnostics);
}

bool SkyProgram::prepare(QRhi *rhi, bool *rebuilt)
{
    *rebuilt = false;
    if (!ensureRenderPass(rhi))
        return false;
    const bool outOfDate = m_program.needsRebuild();
    m_ready = m_program.prepare(rhi, &m_diagnostics);
    if (!m_ready)
        return false;
    if (outOfDate) {
        *rebuilt = true;
        m_uniformsDirty = true;
    }
    for (extkit::UniformBlock &block : m_viewBlocks) {
        if (block.isValid())   // the dialect's own block, the same in every program
            continue;
        if (!block.create(rhi, m_program.shader(), viewBinding, &m_diagnostics)) {
            m_ready = false;
            return false;
        }
    }
    return true;
}

void SkyProgram::update(QSSGFrameData &data, QRhiCommandBuffer *cb, QRhi *rhi)
{
    if (!m_ready)
        return;
    // Resolved in every frame that draws: the engine releases an image texture that no one
    // asked for during a frame, which would leave the bindings pointing at a deleted
    // texture once the sky stops changing.
    m_program.resolveInputs(data);
    if (m_uniformsDirty) {
        m_uniformsDirty = false;
        m_program.writeDeclaredUniforms();
        QRhiResourceUpdateBatch *rub = rhi->nextResourceUpdateBatch();
        m_program.uniforms().upload(rub);
        cb->resourceUpdate(rub);
    }
}

void SkyProgram::writeScreenView(QRhiResourceUpdateBatch *rub, const QMatrix4x4 &worldFromClip,
                                 const QVector3D &cameraPosition, const extkit::TileLayout &layout)
{
    extkit::UniformBlock &block = m_viewBlocks[int(View::Screen)];
    writeLayout(block, layout);
    block.write("qt_worldFromClip", worldFromClip, 0);
    block.write("qt_cameraPosition", QVector4D(cameraPosition, 1));
    block.write("qt_atlasGrid", QVector4D(1, 1, 0, 0));
    block.upload(rub);
}

void SkyProgram::draw(View view, QRhiRenderTarget *target, const extkit::TileLayout &layout,
                      QRhiResourceUpdateBatch *rub, QRhiCommandBuffer *cb, QRhi *rhi)
{
    QRhiShaderResourceBindings *srb = nullptr;
    QRhiGraphicsPipeline *pipeline = nullptr;
    if (m_ready) {
        if (view != View::Screen) {
            // Constant, but written with each draw: a dynamic buffer keeps its content per
            // frame slot.
            extkit::UniformBlock &block = m_viewBlocks[int(view)];
            for (int f = 0; f < cubeatlas::faceCount; ++f)
                block.write("qt_worldFromClip", cubeatlas::faceFromClip(f), f);
            block.write("qt_cameraPosition", QVector4D(0, 0, 0, 1));
            block.write("qt_atlasGrid", QVector4D(cubeatlas::columns, cubeatlas::rows, 0, 0));
            writeLayout(block, layout);
            if (!rub)
                rub = rhi->nextResourceUpdateBatch();
            block.upload(rub);
        }
        const QRhiShaderResourceBinding viewBlock
            = QRhiShaderResourceBinding::uniformBuffer(viewBinding, QRhiShaderResourceBinding::FragmentStage,
                                                       m_viewBlocks[int(view)].buffer());
        srb = m_program.bindingSet(rhi, int(view), { viewBlock }, &m_diagnostics);
        pipeline = srb ? m_program.pipeline(rhi, srb, renderPass(), 1, &m_diagnostics) : nullptr;
    }
    cb->beginPass(target, Qt::black, { 1.0f, 0 }, rub);
    if (pipeline) {
        cb->setGraphicsPipeline(pipeline);
        cb->setShaderResources(srb);
        layout.drawPieces(cb, rhi);
    }
    cb->endPass();
}

} // namespace compat
