// Base of the render side of a texture provider (the object the engine runs in its
// texture-provider stage, before the frame's passes).
//
// It keeps the output up to date with as little work as possible:
// - render() only when markDirty() was called or an input's content changed since the last
//   render (a subclass reports that from inputsChanged());
// - an input that is itself a ProviderNode is brought up to date first, in the same frame,
//   whatever order the engine runs the providers in (ensureUpToDate() is safe to call
//   several times per frame and guards against cycles);
// - the output texture is registered with the engine every frame, so a Texture whose
//   textureProvider is this object shows it;
// - test read-backs (requestReadBack) are served after the frame's render.
#pragma once

#include "extkitglobal.h"
#include <Quick3DExtKit/diagnostics.h>

#include <QtCore/qlist.h>
#include <QtCore/qmutex.h>
#include <QtGui/qvector4d.h>
#include <atomic>
#include <functional>
#include <memory>
#include <ssg/qssgrenderextensions.h>

class QRhiTexture;
class QRhiCommandBuffer;
class QRhiResourceUpdateBatch;
struct QSSGRenderImage;

namespace extkit {

// Texels of one level/layer of a texture as float RGBA, indexed so that texel (x, y) has
// its centre at uv ((x + 0.5) / width, (y + 0.5) / height): y = 0 is the row at v near 0
// (the bottom, [1,1] being the top right). Single-channel formats fill r, with g = b = 0,
// a = 1.
struct QUICK3DEXTKIT_EXPORT TexelImage
{
    int width = 0;
    int height = 0;
    QList<QVector4D> texels;
    bool isNull() const { return texels.isEmpty(); }
    QVector4D at(int x, int y) const { return texels.at(y * width + x); }
};

struct ReadBackRequest
{
    int layer = 0;   // cube face or array layer
    int level = 0;   // mip level
    std::function<void(const TexelImage &)> done;   // called on the render thread
};

class QUICK3DEXTKIT_EXPORT ProviderNode : public QSSGRenderTextureProviderExtension
{
public:
    ProviderNode();
    ~ProviderNode() override;

    bool prepareData(QSSGFrameData &data) override;
    void prepareRender(QSSGFrameData &data) override;
    void render(QSSGFrameData &data) override;
    void resetForFrame() override;

    // Renders now if anything changed, registers the output; returns the output texture.
    QRhiTexture *ensureUpToDate(QSSGFrameData &data);
    QRhiTexture *output() const { return m_output; }
    // Grows by one every time the output's content changes (render or new texture).
    quint64 generation() const { return m_generation; }
    // Number of renders since creation (tests and benchmarks).
    quint64 renderCount() const { return m_renderCount; }
    // Frames in which the node was run (by the engine or by a reader).
    quint64 framesRun() const { return m_framesRun; }
    // Also counts renders into `counter` (read by the QML side on the GUI thread).
    void setRenderCounter(std::shared_ptr<std::atomic<quint64>> counter) { m_counter = std::move(counter); }

    void markDirty() { m_dirty = true; }
    bool isDirty() const { return m_dirty; }
    // True while work spread over frames is unfinished (read during sync): the QML side
    // then keeps asking for frames, since the engine renders a view only when something in
    // it changed.
    virtual bool hasPendingWork() const { return false; }

    // Thread-safe: queue a read-back of the output, served after the next ensureUpToDate().
    void requestReadBack(ReadBackRequest request);

    // This node's warnings (shader compile, GPU resources), named after its QML object
    // during sync.
    Diagnostics &diagnostics() { return m_diagnostics; }

    // The provider node behind an engine texture node, if it is one of ours.
    static ProviderNode *fromImage(const QSSGRenderImage *image);

protected:
    // Bring inputs up to date (ensureUpToDate on ProviderNode inputs) and report whether any
    // content the last render used has changed.
    virtual bool inputsChanged(QSSGFrameData &data)
    {
        Q_UNUSED(data);
        return false;
    }
    // Render the content; return the output texture (may change, e.g. on resize) or null
    // when nothing can be shown (bad shader: the failure was reported by the subclass).
    // `cb` is outside any pass.
    virtual QRhiTexture *renderContent(QSSGFrameData &data, QRhiCommandBuffer *cb) = 0;
    // Called when a frame ends without a render, to keep working spread over frames.
    // Return true if the output content changed.
    virtual bool continueWork(QSSGFrameData &data, QRhiCommandBuffer *cb)
    {
        Q_UNUSED(data);
        Q_UNUSED(cb);
        return false;
    }
    // Publishes `texture` as the output (a new texture counts as new content).
    void setOutput(QRhiTexture *texture);

private:
    void serveReadBacks(QSSGFrameData &data);

    QRhiTexture *m_output = nullptr;
    bool m_dirty = true;
    bool m_busy = false;
    quint64 m_generation = 0;
    quint64 m_renderCount = 0;
    quint64 m_framesRun = 0;
    quint64 m_lastFrame = ~quint64(0);
    std::shared_ptr<std::atomic<quint64>> m_counter;
    QMutex m_readBackMutex;
    QList<ReadBackRequest> m_readBacks;
    Diagnostics m_diagnostics;
};

// Converts raw texel bytes of `format` into a TexelImage (row 0 of `data` = v near 0).
QUICK3DEXTKIT_EXPORT TexelImage texelsFromBytes(const QByteArray &data, int width, int height, int format);

} // namespace extkit
