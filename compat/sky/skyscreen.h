// The screen-space sky: the user's sky shader per pixel of the view at full, half or
// quarter resolution into a texture the background pass draws.
//
// Reprojected (`patternSize` 4 or 2): the shader runs for one pixel of every
// patternSize x patternSize cell per frame (a fixed Bayer order, so every pixel is marched
// once per 16 or 4 frames) into a sparse texture; a resolve pass (skyreproject.frag) takes
// the marched pixels as they are and every other pixel from the last frame's result along
// its own view direction (the sky is at infinity: only the camera's rotation and
// projection move it). While the sky changes, reprojected values are clamped to their
// marched neighbours. A full march where there is no usable last frame: the first frame, a
// new size or pattern, a camera jump, a new program, or invalidate() (a jump of the sky).
#pragma once

#include "skyprogram.h"

#include <Quick3DExtKit/colortarget.h>
#include <Quick3DExtKit/uniformblock.h>

#include <QtGui/qmatrix4x4.h>
#include <array>
#include <memory>
#include <rhi/qrhi.h>

namespace compat {

class SkyScreen
{
public:
    explicit SkyScreen(extkit::Diagnostics &diagnostics) : m_diagnostics(diagnostics) {}

    // This frame's sky for a view of `size` texels; null when the sky program is not
    // usable or a texture was refused. Outside any pass.
    QRhiTexture *render(SkyProgram &sky, QRhiCommandBuffer *cb, QRhi *rhi, QSize size, const QMatrix4x4 &worldFromClip,
                        const QVector3D &cameraPosition, int patternSize);
    // The sky changed since the last frame (reprojected pixels are clamped to their marched
    // neighbours in the next frame).
    void skyChanged() { m_skyChanged = true; }
    // The last frame says nothing about the next one: march in full.
    void invalidate() { m_historyValid = false; }
    // True while the reprojected sky has not been marched in full since the view or the
    // sky last changed.
    bool converging() const { return m_framesToConverge > 0; }

private:
    bool ensureTargets(QRhi *rhi, QRhiRenderPassDescriptor *rp, QSize size, int patternSize);
    void resetHistory();
    // The screen view into `target`, through the scratch target when `layout` is spread.
    static void drawSpread(SkyProgram &sky, const extkit::TileLayout &layout, const extkit::SpreadScratch &scratch,
                           const extkit::ColorTarget &target, QRhiResourceUpdateBatch *rub, QRhiCommandBuffer *cb,
                           QRhi *rhi);

    extkit::Diagnostics &m_diagnostics;   // the sky object's
    QSize m_size;
    int m_patternSize = 0;
    // This frame's result and the last one's, alternating.
    std::array<extkit::ColorTarget, 2> m_history;
    int m_historyIndex = 0;
    bool m_historyValid = false;
    bool m_skyChanged = false;
    int m_framesToConverge = 0;
    quint64 m_frame = 0;
    QMatrix4x4 m_historyWorldFromClip;
    QMatrix4x4 m_previousWorldFromClip;
    QVector3D m_previousCentre;
    float m_previousHalfDiagonal = 0;
    // A march of a small target (the sparse march, the reduced modes) is drawn spread over
    // the rasteriser's tiles and copied in.
    extkit::TileLayout m_fullLayout, m_marchedLayout;
    extkit::SpreadScratch m_fullScratch, m_marchedScratch;
    // The sparse march and its resolve.
    extkit::ColorTarget m_marched;
    extkit::UniformBlock m_reprojectBlock;   // skyreproject.frag's Reproject
    std::unique_ptr<QRhiSampler> m_linearSampler;
    std::array<std::unique_ptr<QRhiShaderResourceBindings>, 2> m_reprojectSrbs;   // by the result written
    std::unique_ptr<QRhiGraphicsPipeline> m_reprojectPipeline;
};

} // namespace compat
