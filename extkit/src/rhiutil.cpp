// RHI helpers: declared Texture inputs, full-screen pipelines, user shader baking.
#include <Quick3DExtKit/rhiutil.h>
#include <Quick3DExtKit/providernode.h>

#include <QtCore/qhash.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qregularexpression.h>
#include <QtQuick3DRuntimeRender/private/qssgrenderbuffermanager_p.h>
#include <QtQuick3DRuntimeRender/private/qssgrenderimage_p.h>
#include <QtQuick3DRuntimeRender/private/qssgrhicontext_p.h>
#include <ssg/qssgrendercontextcore.h>
#include <ssg/qssgrenderextensions.h>

namespace extkit {

// Turns declared texture inputs into texture and sampler pairs ready for binding, and builds the
// shaders and pipelines of full-screen passes. inputIdentities() and resolveTexture() both call
// ensureUpToDate() on the provider node behind an input before they use it. For user shaders,
// loadUserShader() reads the source, bakeUserFragment() wraps and compiles it, and
// createFullscreenPipeline() joins the result with the shared vertex shader. A failure comes back
// as an invalid shader, null or false; reasons go to Diagnostics or, where the caller passes none,
// to qWarning.
QList<quint64> inputIdentities(QSSGFrameData &data, const QList<TextureInput> &inputs)
{
    QList<quint64> ids;
    ids.reserve(inputs.size());
    for (const TextureInput &t : inputs) {
        if (ProviderNode *p = ProviderNode::fromImage(t.image)) {
            p->ensureUpToDate(data);
            // The generation makes the id follow the node's state, and the shifted address tells
            // nodes of equal generation apart. ensureUpToDate() has to come first, or the id could
            // carry the generation from before the update.
            ids.append(p->generation() ^ (quintptr(p) << 20));
        } else {
            // A plain image is told apart by its address alone.
            ids.append(quintptr(t.image));
        }
    }
    return ids;
}

BoundTexture resolveTexture(QSSGFrameData &data, const TextureInput &input)
{
    QSSGRenderContextInterface *ctx = data.contextInterface();
    QSSGRhiContext *rhiCtx = ctx->rhiContext().get();
    BoundTexture bound;
    int mipCount = 0;
    if (input.image) {
        if (ProviderNode *provider = ProviderNode::fromImage(input.image)) {
            bound.texture = provider->ensureUpToDate(data);
            // Just 0 or 1 for a provider: the sampler choice below asks only whether there are mip
            // levels, not how many.
            mipCount = bound.texture ? bound.texture->flags().testFlag(QRhiTexture::MipMapped) : 0;
        } else {
            const QSSGRenderImageTexture t = ctx->bufferManager()->loadRenderImage(input.image);
            bound.texture = t.m_texture;
            mipCount = t.m_mipmapCount;
        }
    }
    // No image, or no texture to be had from it: bind a black one instead. Its flags follow the
    // declared kind because a sampler accepts only its own dimension; a samplerCube cannot read a
    // 2D texture.
    if (!bound.texture) {
        QRhiTexture::Flags flags;
        if (input.kind == SamplerKind::Sampler3D)
            flags |= QRhiTexture::ThreeDimensional;
        else if (input.kind == SamplerKind::SamplerCube)
            flags |= QRhiTexture::CubeMap;
        QRhiResourceUpdateBatch *rub = rhiCtx->rhi()->nextResourceUpdateBatch();
        bound.texture
            = rhiCtx->dummyTexture(flags, rub, QSize(4, 4), Qt::black, input.kind == SamplerKind::Sampler3D ? 4 : 0);
        // Recorded at once, so the black texels are in place before the caller's draw. QRhi takes
        // this call only outside a render pass, so resolve the inputs before beginPass().
        rhiCtx->commandBuffer()->resourceUpdate(rub);
    }

    // These defaults hold for an input without an image; otherwise the image's own settings
    // replace all six.
    QSSGRhiSamplerDescription desc { QRhiSampler::Linear,      QRhiSampler::Linear,      QRhiSampler::None,
                                     QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge };
    if (const QSSGRenderImage *img = input.image) {
        desc.minFilter = QSSGRhiHelpers::toRhi(img->m_minFilterType);
        desc.magFilter = QSSGRhiHelpers::toRhi(img->m_magFilterType);
        // The image may ask for mip filtering while its texture has a single level; the filter is
        // then dropped, so that sampling never depends on levels that do not exist.
        desc.mipmap = mipCount > 0 && img->m_mipFilterType != QSSGRenderTextureFilterOp::None
                          ? QSSGRhiHelpers::toRhi(img->m_mipFilterType)
                          : QRhiSampler::None;
        desc.hTiling = QSSGRhiHelpers::toRhi(img->m_horizontalTilingMode);
        desc.vTiling = QSSGRhiHelpers::toRhi(img->m_verticalTilingMode);
        desc.zTiling = QSSGRhiHelpers::toRhi(img->m_depthTilingMode);
    }
    bound.sampler = rhiCtx->sampler(desc);
    return bound;
}

// Baked on the first call and kept for the process. A failure is kept too: the warning appears
// once, and later callers get the same invalid shader.
QShader fullscreenVertexShader()
{
    static const QShader shader = [] {
        QByteArray code;
        QString error;
        if (!ShaderSource::readUrl(QUrl(QStringLiteral("qrc:/extkit/shaders/fullscreen.vert")), &code, &error)) {
            qWarning("Quick3DCompat: %s", qPrintable(error));
            return QShader();
        }
        const ShaderBakeResult r = ShaderCache::bake(code, QShader::VertexStage);
        if (!r.ok())
            qWarning("Quick3DCompat: full-screen vertex shader: %s", qPrintable(r.errorLog));
        return r.shader;
    }();
    return shader;
}

QString textureFormatName(QRhiTexture::Format format)
{
    switch (format) {
    case QRhiTexture::RGBA8: return QStringLiteral("RGBA8");
    case QRhiTexture::RGBA16F: return QStringLiteral("RGBA16F");
    case QRhiTexture::RGBA32F: return QStringLiteral("RGBA32F");
    case QRhiTexture::R8: return QStringLiteral("R8");
    case QRhiTexture::R16: return QStringLiteral("R16");
    case QRhiTexture::R16F: return QStringLiteral("R16F");
    case QRhiTexture::R32F: return QStringLiteral("R32F");
    default: return QStringLiteral("format %1").arg(int(format));
    }
}

// QRhiResource has no common create(), so the resource type selects the cast; a type outside the
// switch must not be passed. The resource stays the caller's on failure. The text in `what` brings
// its own article: "a full-screen pipeline" gives "could not create a full-screen pipeline;
// nothing is published".
bool createOrReport(QRhiResource *resource, const QString &what, Diagnostics *diagnostics)
{
    bool created = false;
    switch (resource->resourceType()) {
    case QRhiResource::Texture: created = static_cast<QRhiTexture *>(resource)->create(); break;
    case QRhiResource::TextureRenderTarget: created = static_cast<QRhiTextureRenderTarget *>(resource)->create(); break;
    case QRhiResource::Buffer: created = static_cast<QRhiBuffer *>(resource)->create(); break;
    case QRhiResource::Sampler: created = static_cast<QRhiSampler *>(resource)->create(); break;
    case QRhiResource::ShaderResourceBindings:
        created = static_cast<QRhiShaderResourceBindings *>(resource)->create();
        break;
    case QRhiResource::GraphicsPipeline: created = static_cast<QRhiGraphicsPipeline *>(resource)->create(); break;
    case QRhiResource::ComputePipeline: created = static_cast<QRhiComputePipeline *>(resource)->create(); break;
    case QRhiResource::RenderBuffer: created = static_cast<QRhiRenderBuffer *>(resource)->create(); break;
    default: Q_UNREACHABLE_RETURN(false);
    }
    if (created)
        return true;
    const QString message = QStringLiteral("could not create %1; nothing is published").arg(what);
    if (diagnostics)
        diagnostics->report(Diagnostics::Cause::GpuResource, message);
    else
        qWarning("Quick3DCompat: %s", qPrintable(message));
    return false;
}

// Null without a message if either shader is invalid, since loading and baking report those cases
// themselves. The pipeline fits only passes with a compatible render pass descriptor and the same
// sample count.
std::unique_ptr<QRhiGraphicsPipeline> createFullscreenPipeline(QRhi *rhi, const QShader &fs,
                                                               QRhiShaderResourceBindings *srb,
                                                               QRhiRenderPassDescriptor *rp, int sampleCount,
                                                               Diagnostics *diagnostics)
{
    const QShader vs = fullscreenVertexShader();
    if (!vs.isValid() || !fs.isValid())
        return nullptr;
    std::unique_ptr<QRhiGraphicsPipeline> ps(rhi->newGraphicsPipeline());
    ps->setShaderStages({ { QRhiShaderStage::Vertex, vs }, { QRhiShaderStage::Fragment, fs } });
    // No vertex buffers: the vertex shader must produce the positions by itself, which is why
    // TileLayout::drawPieces() can issue a bare draw(3).
    ps->setVertexInputLayout({});
    ps->setShaderResourceBindings(srb);
    ps->setRenderPassDescriptor(rp);
    ps->setSampleCount(sampleCount);
    ps->setDepthTest(false);
    ps->setDepthWrite(false);
    ps->setCullMode(QRhiGraphicsPipeline::None);
    if (!createOrReport(ps.get(), QStringLiteral("a full-screen pipeline"), diagnostics))
        return nullptr;
    return ps;
}

// The compiled text is preamble, user code, epilogue. An invalid source gives an invalid shader
// with no new report, as loadUserShader() covers that error.
QShader bakeUserFragment(const QByteArray &preamble, const ShaderSource &source, const QByteArray &epilogue,
                         Diagnostics *diagnostics)
{
    if (!source.isValid())
        return QShader();
    QByteArray code = preamble;
    if (!code.isEmpty() && !code.endsWith('\n'))
        code += '\n';
    // Number of lines ahead of the user's code, which describeErrors() subtracts. The newline
    // added above keeps it exact: without it the first user line would share the preamble's last
    // line.
    const int firstLine = int(code.count('\n'));
    code += source.code();
    code += epilogue;
    const ShaderBakeResult r = ShaderCache::bake(code, QShader::FragmentStage);
    // expand() registers the root file ahead of its includes, so the first entry is the file the
    // user named.
    const QString file = source.files().isEmpty() ? QString() : source.files().first().toString();
    if (r.ok()) {
        if (diagnostics)
            diagnostics->clear(Diagnostics::Cause::ShaderCompile);
        return r.shader;
    }
    QStringList reasons = source.describeErrors(r.errorLog, firstLine);
    // A shader without its entry point compiles and then fails to link, and glslang gives no
    // message for a failed link: name the cause.
    static const QRegularExpression mainDefinition(
        QStringLiteral("(^|\\n)\\s*void\\s+MAIN\\s*\\(\\s*(void)?\\s*\\)\\s*\\{"));
    // Searched in the code with includes already inlined, so a MAIN() in an included file counts
    // too.
    if (!mainDefinition.match(QString::fromUtf8(source.code())).hasMatch())
        reasons.prepend(
            QStringLiteral("%1: error: no definition of void MAIN(), the function the shader must define").arg(file));
    const QString message
        = QStringLiteral("%1: shader failed to compile:\n%2").arg(file, reasons.join(QLatin1Char('\n')));
    if (diagnostics)
        diagnostics->report(Diagnostics::Cause::ShaderCompile, message);
    else
        qWarning("%s", qPrintable(message));
    // Invalid at this point; createFullscreenPipeline() answers such a shader with null.
    return r.shader;
}

// Touches only the ShaderFile cause; compile errors have a cause of their own, managed by
// bakeUserFragment().
ShaderSource loadUserShader(const QUrl &url, Diagnostics &diagnostics)
{
    ShaderSource s = ShaderSource::load(url);
    if (s.isValid())
        diagnostics.clear(Diagnostics::Cause::ShaderFile);
    else
        diagnostics.report(Diagnostics::Cause::ShaderFile, s.errorString());
    return s;
}

} // namespace extkit
