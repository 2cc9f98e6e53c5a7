// The user's sky shader as a full-screen program: the dialect's preamble and epilogue
// around the file, the uniform block of the declared properties (offsets from the baked
// shader's reflection), the declared textures bound after them, and one pipeline for every
// colour-only RGBA16F target of the sky (cube face atlases, screen-space textures).
//
// Shader interface it generates: binding 0 the view (worldFromClip per atlas cell, camera,
// grid; cubeatlas.glsllib), binding 1 the declared uniforms, 2.. the declared samplers;
// `qt_eyeDir` is the world direction through the texel, not normalised.
//
// Views: one view block per kind of target (the cube's atlases, the screen), since a
// dynamic buffer holds one content per frame: each kind is drawn with one view per frame.
#pragma once

#include "skyresourcereport.h"

#include <Quick3DExtKit/declaredproperties.h>
#include <Quick3DExtKit/rhiutil.h>
#include <Quick3DExtKit/shadersource.h>
#include <Quick3DExtKit/uniformlayout.h>

#include <QtGui/qmatrix4x4.h>
#include <array>
#include <memory>
#include <rhi/qrhi.h>

class QSSGFrameData;

namespace compat {

class SkyProgram
{
public:
    enum class View { CubeAtlas, Screen };

    explicit SkyProgram(ResourceReport &report) : m_report(report) {}

    // Set during sync. A new source, or properties of another layout, rebuild the program.
    void setSource(const extkit::ShaderSource &source);
    void setProperties(const extkit::PropertySnapshot &props);
    const extkit::PropertySnapshot &properties() const { return m_props; }

    // Bakes and creates what the program needs when its source or layout changed; false
    // while it is not usable (a shader error, already reported; a refused resource).
    // Returns `rebuilt` true when this call made a new program.
    bool prepare(QRhi *rhi, bool *rebuilt = nullptr);
    bool isReady() const { return m_ready; }
    // The colour-only RGBA16F pass every target of the sky uses.
    QRhiRenderPassDescriptor *renderPass() const { return m_rp.get(); }

    // Resolves the declared textures for this frame (rebinding when one changed) and writes
    // the declared uniforms when they changed. Call in every frame that draws.
    void update(QSSGFrameData &data, QRhiCommandBuffer *cb, QRhi *rhi);
    // Whether an input texture's content changed since update().
    bool inputsChanged(QSSGFrameData &data) const;

    // The screen's view for this frame: texel uv looks along worldFromClip * (uv * 2 - 1, 1, 1),
    // made Euclidean, minus the camera. (The cube atlases' view is constant.)
    void writeScreenView(QRhiResourceUpdateBatch *rub, const QMatrix4x4 &worldFromClip, const QVector3D &cameraPosition);
    // One pass over `target` with `view`; `rub` (may be null) starts the pass.
    void draw(View view, QRhiRenderTarget *target, QSize size, QRhiResourceUpdateBatch *rub,
              QRhiCommandBuffer *cb, QRhi *rhi);

private:
    QRhiShaderResourceBindings *bindings(View view, QRhi *rhi);
    bool ensureRenderPass(QRhi *rhi);

    ResourceReport &m_report;
    extkit::ShaderSource m_source;
    extkit::PropertySnapshot m_props;
    QByteArray m_signature;        // layout of the baked program
    bool m_dirty = true;           // source or layout changed
    bool m_ready = false;
    bool m_uniformsDirty = true;

    QShader m_fragment;
    extkit::UniformLayout m_userLayout;
    std::unique_ptr<QRhiRenderPassDescriptor> m_rp;
    std::unique_ptr<QRhiBuffer> m_userUbo;
    std::array<std::unique_ptr<QRhiBuffer>, 2> m_viewUbos;   // by View
    std::array<std::unique_ptr<QRhiShaderResourceBindings>, 2> m_srbs;
    std::unique_ptr<QRhiGraphicsPipeline> m_pipeline;
    QList<extkit::BoundTexture> m_bound;
    QList<quint64> m_boundIds;     // globalResourceId() of each bound texture
    QList<quint64> m_inputGenerations;
};

} // namespace compat
