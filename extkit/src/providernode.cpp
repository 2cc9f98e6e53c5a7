// Render side base of texture providers: dirty tracking, same-frame input ordering,
// result registration and read-backs.
#include <Quick3DExtKit/providernode.h>

#include <QtCore/qfloat16.h>
#include <QtQuick3DRuntimeRender/private/qssgrendergraphobject_p.h>
#include <QtQuick3DRuntimeRender/private/qssgrenderimage_p.h>
#include <QtQuick3DRuntimeRender/private/qssgrenderer_p.h>
#include <rhi/qrhi.h>
#include <ssg/qssgrendercontextcore.h>
#include <ssg/qssgrenderhelpers.h>
#include <cstring>

namespace extkit {

// Keeps a provider's output texture current whenever it is asked for. render() and other callers
// go through ensureUpToDate(), which renders anew when the node is dirty or its inputs changed,
// otherwise lets continued work run once a frame, then registers the result and serves queued
// read-backs. m_generation rises when the output's texture or content changes, so a user can
// compare numbers to notice it. Read-back requests are queued under a mutex, and texelsFromBytes()
// decodes what comes back.
ProviderNode::ProviderNode()
{
    // It owns RHI resources: the engine must delete it on the render thread while the
    // RHI still exists.
    flags |= FlagT(Flags::HasGraphicsResources);
}
ProviderNode::~ProviderNode() = default;

bool ProviderNode::prepareData(QSSGFrameData &)
{
    return true;
}

void ProviderNode::prepareRender(QSSGFrameData &) {}

void ProviderNode::render(QSSGFrameData &data)
{
    ensureUpToDate(data);
}

void ProviderNode::resetForFrame() {}

// The image's source may be another kind of extension or none; both give null.
ProviderNode *ProviderNode::fromImage(const QSSGRenderImage *image)
{
    if (!image)
        return nullptr;
    return dynamic_cast<ProviderNode *>(image->m_extensionsSource);
}

void ProviderNode::setOutput(QRhiTexture *texture)
{
    if (texture != m_output) {
        m_output = texture;
        ++m_generation;
    }
}

QRhiTexture *ProviderNode::ensureUpToDate(QSSGFrameData &data)
{
    if (m_busy)   // an input cycle: use what we have
        return m_output;
    QSSGRenderContextInterface *ctx = data.contextInterface();
    if (!ctx)
        return m_output;
    QRhiCommandBuffer *cb = ctx->rhiContext()->commandBuffer();
    const quint64 frame = ctx->renderer()->frameCount();
    const bool firstCallThisFrame = frame != m_lastFrame;
    m_lastFrame = frame;
    if (firstCallThisFrame)
        ++m_framesRun;

    // Set before the inputs are looked at, so that a call coming back here through a cycle takes
    // the early return instead of recursing without end.
    m_busy = true;
    // Asked outside the condition below, so it runs even when m_dirty already decides.
    const bool inputs = inputsChanged(data);
    if (m_dirty || inputs) {
        // Cleared before rendering, so a mark set during renderContent() survives to the next
        // call.
        m_dirty = false;
        QRhiTexture *before = m_output;
        QRhiTexture *tex = renderContent(data, cb);
        ++m_renderCount;
        if (m_counter)
            m_counter->fetch_add(1);
        setOutput(tex);
        // setOutput() counts only a different texture, yet rendering again into the same one is
        // new content too. From generation 4, either case gives 5, not 6.
        if (tex == before && tex)
            ++m_generation;
    } else if (firstCallThisFrame && continueWork(data, cb)) {
        ++m_generation;
    }
    m_busy = false;

    if (firstCallThisFrame && m_output)
        QSSGRenderExtensionHelpers::registerRenderResult(data, QSSGRenderGraphObjectUtils::getExtensionId(*this),
                                                         m_output);
    serveReadBacks(data);
    return m_output;
}

void ProviderNode::requestReadBack(ReadBackRequest request)
{
    QMutexLocker lock(&m_readBackMutex);
    m_readBacks.append(std::move(request));
}

void ProviderNode::serveReadBacks(QSSGFrameData &data)
{
    QList<ReadBackRequest> requests;
    {
        // Only the swap is locked: done() callbacks run without the mutex and may queue another
        // request without a deadlock.
        QMutexLocker lock(&m_readBackMutex);
        requests.swap(m_readBacks);
    }
    if (requests.isEmpty())
        return;
    QRhiTexture *tex = m_output;
    QSSGRenderContextInterface *ctx = data.contextInterface();
    QRhi *rhi = ctx->rhiContext()->rhi();
    QRhiCommandBuffer *cb = ctx->rhiContext()->commandBuffer();
    for (ReadBackRequest &r : requests) {
        // There is nothing to read, but the requester still gets its answer, an empty image.
        if (!tex) {
            r.done(TexelImage {});
            continue;
        }
        // The read-back can finish after this function returns, so the result lives on the heap
        // and its callback deletes it. Format and done are captured by value, because the request
        // is gone by then and m_output may be another texture.
        auto *result = new QRhiReadbackResult;
        const int format = int(tex->format());
        auto done = std::move(r.done);
        result->completed = [result, format, done] {
            done(texelsFromBytes(result->data, result->pixelSize.width(), result->pixelSize.height(), format));
            delete result;
        };
        QRhiReadbackDescription desc(tex);
        desc.setLayer(r.layer);
        desc.setLevel(r.level);
        QRhiResourceUpdateBatch *rub = rhi->nextResourceUpdateBatch();
        rub->readBackTexture(desc, result);
        cb->resourceUpdate(rub);
    }
}

// Rows are taken as tightly packed: at width 4, texel (1, 2) is index 9, in RGBA16F bytes 72 to
// 79. A texel the data is too short for, or one of a format not listed, stays (0, 0, 0, 1), and
// the image keeps its full size. Single-channel formats fill x only.
TexelImage texelsFromBytes(const QByteArray &data, int width, int height, int format)
{
    TexelImage img;
    img.width = width;
    img.height = height;
    const qsizetype n = qsizetype(width) * height;
    img.texels.resize(n);
    const char *p = data.constData();
    auto f16 = [](const char *q) {
        qfloat16 h;
        std::memcpy(&h, q, 2);
        return float(h);
    };
    auto f32 = [](const char *q) {
        float f;
        std::memcpy(&f, q, 4);
        return f;
    };
    for (qsizetype i = 0; i < n; ++i) {
        QVector4D v(0, 0, 0, 1);
        switch (QRhiTexture::Format(format)) {
        case QRhiTexture::RGBA16F:
            if (data.size() >= (i + 1) * 8)
                v = QVector4D(f16(p + i * 8), f16(p + i * 8 + 2), f16(p + i * 8 + 4), f16(p + i * 8 + 6));
            break;
        case QRhiTexture::RGBA32F:
            if (data.size() >= (i + 1) * 16)
                v = QVector4D(f32(p + i * 16), f32(p + i * 16 + 4), f32(p + i * 16 + 8), f32(p + i * 16 + 12));
            break;
        case QRhiTexture::RGBA8:
            if (data.size() >= (i + 1) * 4)
                v = QVector4D(quint8(p[i * 4]), quint8(p[i * 4 + 1]), quint8(p[i * 4 + 2]), quint8(p[i * 4 + 3]))
                    / 255.0f;
            break;
        case QRhiTexture::R8:
            if (data.size() >= i + 1)
                v.setX(quint8(p[i]) / 255.0f);
            break;
        case QRhiTexture::R16: {
            quint16 u = 0;
            if (data.size() >= (i + 1) * 2) {
                std::memcpy(&u, p + i * 2, 2);
                v.setX(u / 65535.0f);
            }
            break;
        }
        case QRhiTexture::R16F:
            if (data.size() >= (i + 1) * 2)
                v.setX(f16(p + i * 2));
            break;
        case QRhiTexture::R32F:
            if (data.size() >= (i + 1) * 4)
                v.setX(f32(p + i * 4));
            break;
        default: break;
        }
        img.texels[i] = v;
    }
    return img;
}

} // namespace extkit
