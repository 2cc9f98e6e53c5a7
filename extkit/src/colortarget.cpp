// ColorTarget: a texture with its render target and pass descriptor.
#include <Quick3DExtKit/colortarget.h>

#include <Quick3DExtKit/rhiutil.h>

namespace extkit {

QString ColorTarget::describe(QSize size, QRhiTexture::Format format, const QString &what)
{
    QString text = QStringLiteral("a %1x%2 %3").arg(size.width()).arg(size.height()).arg(textureFormatName(format));
    if (!what.isEmpty())
        text += QLatin1Char(' ') + what;
    return text;
}

bool ColorTarget::create(QRhi *rhi, QSize size, QRhiTexture::Format format, QRhiTexture::Flags extraFlags,
                         const QString &what, Diagnostics *diagnostics, QRhiRenderPassDescriptor *sharedPass)
{
    reset();
    // The own pass outlives a new size, not a new format (pipelines built for the old one
    // are rebuilt by their owners, who see a new descriptor) nor a caller's pass.
    if (sharedPass || m_format != format)
        m_ownPass.reset();
    m_pass = sharedPass ? sharedPass : m_ownPass.get();
    m_format = format;
    const QString name = describe(size, format, what);
    m_texture.reset(rhi->newTexture(format, size, 1, QRhiTexture::RenderTarget | extraFlags));
    if (!createOrReport(m_texture.get(), name + QStringLiteral(" texture"), diagnostics)) {
        reset();
        return false;
    }
    m_target.reset(rhi->newTextureRenderTarget({ QRhiColorAttachment(m_texture.get()) }));
    if (!m_pass) {
        m_ownPass.reset(m_target->newCompatibleRenderPassDescriptor());
        m_pass = m_ownPass.get();
    }
    if (!m_pass) {
        const QString message = QStringLiteral("could not create a render pass for %1; nothing is published").arg(name);
        if (diagnostics)
            diagnostics->report(Diagnostics::Cause::GpuResource, message);
        else
            qWarning("Quick3DExtKit: %s", qPrintable(message));
        reset();
        return false;
    }
    m_target->setRenderPassDescriptor(m_pass);
    if (!createOrReport(m_target.get(), name + QStringLiteral(" render target"), diagnostics)) {
        reset();
        return false;
    }
    return true;
}

void ColorTarget::reset()
{
    m_target.reset();
    m_texture.reset();
}

std::unique_ptr<QRhiTexture> ColorTarget::takeTexture()
{
    m_target.reset();
    return std::move(m_texture);
}

} // namespace extkit
