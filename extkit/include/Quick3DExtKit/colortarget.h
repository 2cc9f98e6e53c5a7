// A texture that passes of its own draw into: the texture, its render target and the render
// pass descriptor the pipelines of those passes are built for, made together or not at all.
// Every provider, cube atlas, screen-space target and tile scratch of the libraries needs
// the same three; a refusal of the driver is reported through the object's Diagnostics.
#pragma once

#include "extkitglobal.h"
#include <Quick3DExtKit/diagnostics.h>

#include <QtCore/qsize.h>
#include <memory>
#include <rhi/qrhi.h>

namespace extkit {

class QUICK3DEXTKIT_EXPORT ColorTarget
{
public:
    // Makes a `format` texture of `size` (RenderTarget plus `extraFlags`) and its render
    // target, replacing what was there. The pass is `sharedPass` when given (one descriptor
    // for all targets of a format, owned by the caller); otherwise the target's own, which is
    // kept while the format stays the same, so that pipelines built for it stay valid across
    // a new size. False when the driver refuses the texture or the render target: reported
    // through `diagnostics` (a plain warning when null) as "could not create a WxH FORMAT
    // <what> texture" (or "... render target"; `what` may be empty), and nothing is kept.
    bool create(QRhi *rhi, QSize size, QRhiTexture::Format format, QRhiTexture::Flags extraFlags, const QString &what,
                Diagnostics *diagnostics, QRhiRenderPassDescriptor *sharedPass = nullptr);
    // Drops the texture and the render target (the own pass descriptor stays).
    void reset();
    // Hands the texture over (for a release deferred to the end of the frame, when readers
    // recorded in this frame may still name it) and drops the render target.
    std::unique_ptr<QRhiTexture> takeTexture();

    bool isValid() const { return bool(m_target); }
    QSize size() const { return m_texture ? m_texture->pixelSize() : QSize(); }
    QRhiTexture::Format format() const { return m_format; }
    QRhiTexture *texture() const { return m_texture.get(); }
    QRhiTextureRenderTarget *renderTarget() const { return m_target.get(); }
    QRhiRenderPassDescriptor *renderPass() const { return m_pass; }

    // "a WxH FORMAT <what>", as the reports name a target.
    static QString describe(QSize size, QRhiTexture::Format format, const QString &what);

private:
    std::unique_ptr<QRhiTexture> m_texture;
    std::unique_ptr<QRhiTextureRenderTarget> m_target;
    std::unique_ptr<QRhiRenderPassDescriptor> m_ownPass;
    QRhiRenderPassDescriptor *m_pass = nullptr;
    QRhiTexture::Format m_format = QRhiTexture::UnknownFormat;
};

} // namespace extkit
