// Render side of QuadTextureProvider: one colour texture, one full-screen pass.
#pragma once

#include <Quick3DExtKit/declaredproperties.h>
#include <Quick3DExtKit/providernode.h>
#include <Quick3DExtKit/rhiutil.h>
#include <Quick3DExtKit/shadersource.h>
#include <Quick3DExtKit/uniformlayout.h>

#include <QtCore/qsize.h>
#include <memory>
#include <rhi/qrhi.h>

namespace compat {

class QuadProviderNode : public extkit::ProviderNode
{
public:
    QuadProviderNode();
    ~QuadProviderNode() override;

    // Set during sync.
    void setSource(const extkit::ShaderSource &source) { m_source = source; m_programDirty = true; }
    void setProperties(const extkit::PropertySnapshot &props);
    void setTarget(QSize size, QRhiTexture::Format format, bool formatValid);

protected:
    bool inputsChanged(QSSGFrameData &data) override;
    QRhiTexture *renderContent(QSSGFrameData &data, QRhiCommandBuffer *cb) override;

private:
    // The texture and render target of the current size and format; false (reported, nothing
    // kept) when they cannot be made.
    bool ensureTarget(QRhi *rhi);
    void releaseTarget();
    bool ensureProgram(QRhi *rhi);
    void releaseProgram();

    extkit::ShaderSource m_source;
    extkit::PropertySnapshot m_props;
    QSize m_size;
    QRhiTexture::Format m_format = QRhiTexture::RGBA8;
    bool m_formatValid = true;
    bool m_programDirty = true;

    std::unique_ptr<QRhiTexture> m_texture;
    std::unique_ptr<QRhiTextureRenderTarget> m_rt;
    std::unique_ptr<QRhiRenderPassDescriptor> m_rp;
    std::unique_ptr<QRhiBuffer> m_ubuf;
    std::unique_ptr<QRhiShaderResourceBindings> m_srb;
    std::unique_ptr<QRhiGraphicsPipeline> m_pipeline;
    QShader m_fragment;
    extkit::UniformLayout m_layout;
    QByteArray m_signature;
    QList<extkit::BoundTexture> m_bound;        // what the current SRB binds
    QList<quint64> m_inputGenerations;  // generation (or texture identity) per input at last render
};

} // namespace compat
