// RHI helpers: declared Texture inputs, full-screen pipelines, user shader baking.
#include "rhiutil.h"
#include "providernode.h"

#include <QtCore/qhash.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qmutex.h>
#include <QtCore/qset.h>
#include <QtQuick3DRuntimeRender/private/qssgrenderbuffermanager_p.h>
#include <QtQuick3DRuntimeRender/private/qssgrenderimage_p.h>
#include <QtQuick3DRuntimeRender/private/qssgrhicontext_p.h>
#include <ssg/qssgrendercontextcore.h>
#include <ssg/qssgrenderextensions.h>

namespace compat {

// Gives one id per input, in input order. Providers are updated first, so the generation read is
// that of the content about to be sampled.
QList<quint64> inputIdentities(QSSGFrameData &data, const QList<TextureInput> &inputs)
{
    QList<quint64> ids;
    ids.reserve(inputs.size());
    for (const TextureInput &t : inputs) {
        if (ProviderNode *p = ProviderNode::fromImage(t.image)) {
            p->ensureUpToDate(data);
            // The address is the same from frame to frame, so any step of the generation changes
            // the id. The shift leaves the low 20 bits to the generation.
            ids.append(p->generation() ^ (quintptr(p) << 20));
        } else {
            // For a plain image only the node's address counts: new content in the same node keeps
            // the id, and no image gives 0.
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
            // Only 0 or 1 here, not a number of levels; the sampler choice below just asks whether
            // it is above 0.
            mipCount = bound.texture ? bound.texture->flags().testFlag(QRhiTexture::MipMapped) : 0;
        } else {
            const QSSGRenderImageTexture t = ctx->bufferManager()->loadRenderImage(input.image);
            bound.texture = t.m_texture;
            mipCount = t.m_mipmapCount;
        }
    }
    if (!bound.texture) {
        QRhiTexture::Flags flags;
        if (input.kind == SamplerKind::Sampler3D)
            flags |= QRhiTexture::ThreeDimensional;
        else if (input.kind == SamplerKind::SamplerCube)
            flags |= QRhiTexture::CubeMap;
        // The batch goes straight to the command buffer, which QRhi does not allow inside a render
        // pass, so inputs have to be resolved before the pass begins.
        QRhiResourceUpdateBatch *rub = rhiCtx->rhi()->nextResourceUpdateBatch();
        bound.texture = rhiCtx->dummyTexture(flags, rub, QSize(4, 4), Qt::black,
                                             input.kind == SamplerKind::Sampler3D ? 4 : 0);
        rhiCtx->commandBuffer()->resourceUpdate(rub);
    }

    // These settings hold as they are only when there is no image; otherwise each is replaced by
    // the image's own.
    QSSGRhiSamplerDescription desc {
        QRhiSampler::Linear, QRhiSampler::Linear, QRhiSampler::None,
        QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge
    };
    if (const QSSGRenderImage *img = input.image) {
        desc.minFilter = QSSGRhiHelpers::toRhi(img->m_minFilterType);
        desc.magFilter = QSSGRhiHelpers::toRhi(img->m_magFilterType);
        // Mip filtering needs both a mip chain and a filter other than None; without the chain the
        // image's setting is ignored.
        desc.mipmap = mipCount > 0 && img->m_mipFilterType != QSSGRenderTextureFilterOp::None
                ? QSSGRhiHelpers::toRhi(img->m_mipFilterType) : QRhiSampler::None;
        desc.hTiling = QSSGRhiHelpers::toRhi(img->m_horizontalTilingMode);
        desc.vTiling = QSSGRhiHelpers::toRhi(img->m_verticalTilingMode);
        desc.zTiling = QSSGRhiHelpers::toRhi(img->m_depthTilingMode);
    }
    bound.sampler = rhiCtx->sampler(desc);
    return bound;
}

// Read and baked on the first call, then kept for the process. A failure is kept as well: it warns
// once, and later calls return the same invalid shader, which createFullscreenPipeline() turns
// into null.
QShader fullscreenVertexShader()
{
    static const QShader shader = [] {
        QByteArray code;
        QString error;
        if (!ShaderSource::readUrl(QUrl(QStringLiteral("qrc:/qt/qml/Quick3DCompat/shaders/fullscreen.vert")), &code, &error)) {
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

// The caller owns the returned pipeline. Null means an invalid shader or a failed create(); only
// the latter warns here.
QRhiGraphicsPipeline *createFullscreenPipeline(QRhi *rhi, const QShader &fs, QRhiShaderResourceBindings *srb,
                                               QRhiRenderPassDescriptor *rp, int sampleCount)
{
    const QShader vs = fullscreenVertexShader();
    if (!vs.isValid() || !fs.isValid())
        return nullptr;
    QRhiGraphicsPipeline *ps = rhi->newGraphicsPipeline();
    ps->setShaderStages({ { QRhiShaderStage::Vertex, vs }, { QRhiShaderStage::Fragment, fs } });
    // No vertex buffers are read, so the vertex shader has to make its positions from the vertex
    // index.
    ps->setVertexInputLayout({});
    ps->setShaderResourceBindings(srb);
    ps->setRenderPassDescriptor(rp);
    ps->setSampleCount(sampleCount);
    ps->setDepthTest(false);
    ps->setDepthWrite(false);
    ps->setCullMode(QRhiGraphicsPipeline::None);
    if (!ps->create()) {
        qWarning("Quick3DCompat: could not create a full-screen pipeline");
        delete ps;
        return nullptr;
    }
    return ps;
}

namespace {
// Messages already shown, so that a broken shader is reported once and not every frame.
bool firstReport(const QString &message)
{
    // Shared by bakeUserFragment() and loadUserShader(), with the mutex for callers on different
    // threads. Messages are not removed, so an error that is repaired and then comes back word for
    // word stays silent.
    static QMutex mutex;
    static QSet<QString> shown;
    QMutexLocker lock(&mutex);
    if (shown.contains(message))
        return false;
    shown.insert(message);
    return true;
}
} // namespace

// An invalid source returns an empty shader without a message, as loadUserShader() has reported
// it. A compile error is reported here, with the first of the source's files as its origin.
QShader bakeUserFragment(const QByteArray &preamble, const ShaderSource &source, const QByteArray &epilogue)
{
    if (!source.isValid())
        return QShader();
    QByteArray code = preamble;
    if (!code.isEmpty() && !code.endsWith('\n'))
        code += '\n';
    const int firstLine = int(code.count('\n'));
    code += source.code();
    code += epilogue;
    const ShaderBakeResult r = ShaderCache::bake(code, QShader::FragmentStage);
    if (!r.ok()) {
        const QStringList lines = source.describeErrors(r.errorLog, firstLine);
        const QString all = lines.join(QLatin1Char('\n'));
        if (firstReport(all)) {
            const QString file = source.files().isEmpty() ? QString() : source.files().first().toString();
            qWarning("%s: shader failed to compile:\n%s", qPrintable(file), qPrintable(all));
        }
    }
    return r.shader;
}

// The source is returned even when loading failed; `what` only prefixes the warning.
ShaderSource loadUserShader(const QUrl &url, const char *what)
{
    ShaderSource s = ShaderSource::load(url);
    if (!s.isValid() && firstReport(s.errorString()))
        qWarning("%s: %s", what, qPrintable(s.errorString()));
    return s;
}

} // namespace compat
