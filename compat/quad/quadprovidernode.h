// Render side of QuadTextureProvider: one colour texture, one full-screen pass.
#pragma once

#include <Quick3DExtKit/colortarget.h>
#include <Quick3DExtKit/providernode.h>
#include <Quick3DExtKit/tilespread.h>
#include <Quick3DExtKit/userfragmentprogram.h>

#include <QtCore/qsize.h>
#include <rhi/qrhi.h>

namespace compat {

class QuadProviderNode : public extkit::ProviderNode
{
public:
    QuadProviderNode();
    ~QuadProviderNode() override;

    // Set during sync.
    void setSource(const extkit::ShaderSource &source) { m_program.setSource(source); }
    void setProperties(const extkit::PropertySnapshot &props) { m_program.setProperties(props); }
    void setTarget(QSize size, QRhiTexture::Format format, bool formatValid);

protected:
    bool inputsChanged(QSSGFrameData &data) override { return m_program.inputsChanged(data); }
    QRhiTexture *renderContent(QSSGFrameData &data, QRhiCommandBuffer *cb) override;

private:
    // The texture and render target of the current size and format; false (reported, nothing
    // kept) when they cannot be made.
    bool ensureTarget(QRhi *rhi);
    void releaseTarget();

    extkit::UserFragmentProgram m_program;
    QSize m_size;
    QRhiTexture::Format m_format = QRhiTexture::RGBA8;
    bool m_formatValid = true;

    // A small table is drawn spread over the rasteriser's tiles, then copied in.
    extkit::TileLayout m_layout;
    extkit::SpreadScratch m_scratch;
    extkit::ColorTarget m_target;
};

} // namespace compat
