// The user's sky shader as a full-screen program over the colour-only RGBA16F targets of
// the sky (cube face atlases, screen-space textures): the toolkit's user fragment program
// with the sky's dialect, plus the sky's own view block.
//
// Shader interface: binding 0 the view (worldFromClip per atlas cell, camera, grid;
// cubeatlas.glsllib), binding 1 the declared uniforms, 2.. the declared samplers;
// `qt_eyeDir` is the world direction through the texel, not normalised.
//
// Views: one view block per target drawn in a frame (the source cube's atlas, the
// mirror level's atlas, the screen), since a dynamic buffer holds one content per frame.
#pragma once

#include <Quick3DExtKit/colortarget.h>
#include <Quick3DExtKit/diagnostics.h>
#include <Quick3DExtKit/tilespread.h>
#include <Quick3DExtKit/uniformblock.h>
#include <Quick3DExtKit/userfragmentprogram.h>

#include <QtGui/qmatrix4x4.h>
#include <array>
#include <memory>
#include <rhi/qrhi.h>

class QSSGFrameData;

namespace compat {

// "a 64x64 RGBA16F <what>": a target of the sky's pass as a refusal names it.
QString skyTargetDescription(QSize size, const char *what);

class SkyProgram
{
public:
    enum class View { SourceAtlas, MirrorAtlas, Screen };

    // Shader errors and refused resources go to `diagnostics` (the sky object's).
    explicit SkyProgram(extkit::Diagnostics &diagnostics);

    // Set during sync. A new source, or properties of another layout, rebuild the program.
    void setSource(const extkit::ShaderSource &source) { m_program.setSource(source); }
    void setProperties(const extkit::PropertySnapshot &props);
    const extkit::PropertySnapshot &properties() const { return m_program.properties(); }

    // Bakes and creates what the program needs when its source or layout changed; false
    // while it is not usable (a shader error, already reported; a refused resource).
    // `rebuilt` says whether this call made a new program.
    bool prepare(QRhi *rhi, bool *rebuilt);
    bool isReady() const { return m_ready; }
    // The colour-only RGBA16F pass every target of the sky uses.
    QRhiRenderPassDescriptor *renderPass() const { return m_passProbe.renderPass(); }

    // Resolves the declared textures for this frame (rebinding when one changed) and writes
    // the declared uniforms when they changed. Call in every frame that draws.
    void update(QSSGFrameData &data, QRhiCommandBuffer *cb, QRhi *rhi);
    // Whether an input texture's content changed since update().
    bool inputsChanged(QSSGFrameData &data) const { return m_program.inputsChanged(data); }

    // The screen's view for this frame: texel uv looks along worldFromClip * (uv * 2 - 1, 1, 1),
    // made Euclidean, minus the camera; drawn as `layout` places the target's texels. (The
    // cube atlases' view is constant.)
    void writeScreenView(QRhiResourceUpdateBatch *rub, const QMatrix4x4 &worldFromClip, const QVector3D &cameraPosition,
                         const extkit::TileLayout &layout);
    // One pass over `target` with `view`, drawn as `layout` places the target's texels
    // (`target` is the layout's scratch target when it is spread); `rub` (may be null)
    // starts the pass.
    void draw(View view, QRhiRenderTarget *target, const extkit::TileLayout &layout, QRhiResourceUpdateBatch *rub,
              QRhiCommandBuffer *cb, QRhi *rhi);

private:
    bool ensureRenderPass(QRhi *rhi);

    extkit::Diagnostics &m_diagnostics;
    extkit::UserFragmentProgram m_program;
    bool m_ready = false;
    bool m_uniformsDirty = true;
    extkit::ColorTarget m_passProbe;
    std::array<extkit::UniformBlock, 3> m_viewBlocks;   // qt_SkyView, by View
};

} // namespace compat
