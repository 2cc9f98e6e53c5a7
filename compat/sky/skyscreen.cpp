// The screen-space sky, marched in full or sparsely and reprojected.
#include "skyscreen.h"

#include "skyshaders.h"

#include <Quick3DExtKit/rhiutil.h>

#include <cmath>

namespace compat {

namespace {

// Pieces a march is spread into at least: the clouds make some pixels far costlier than
// others, and many small pieces let the rasteriser's threads even the work out.
constexpr int marchPieces = 64;

// The cell pixel marched in frame `frame`: the Bayer order of a 2 x 2 or 4 x 4 cell, so
// that the pixels of a cell are spread in space as well as time.
QPoint patternPhase(int patternSize, quint64 frame)
{
    static const int bayer2[2][2] = { { 0, 2 }, { 3, 1 } };
    static const int bayer4[4][4] = { { 0, 8, 2, 10 }, { 12, 4, 14, 6 }, { 3, 11, 1, 9 }, { 15, 7, 13, 5 } };
    const int k = int(frame % quint64(patternSize * patternSize));
    for (int y = 0; y < patternSize; ++y)
        for (int x = 0; x < patternSize; ++x)
            if ((patternSize == 2 ? bayer2[y][x] : bayer4[y][x]) == k)
                return QPoint(x, y);
    return QPoint();
}

// Maps the clip space of the sparse march onto the output's, so that sparse texel (i, j)
// evaluates output pixel (i, j) * patternSize + phase: uv' = uv * P * sparse / output
// + (phase + 0.5 - P / 2) / output, per axis.
QMatrix4x4 sparseToOutputClip(QSize output, QSize sparse, int patternSize, QPoint phase)
{
    auto axis = [patternSize](int out, int sp, int ph, float *scale, float *offset) {
        const float a = float(patternSize) * sp / out;
        const float c = (ph + 0.5f - patternSize * 0.5f) / out;
        *scale = a;
        *offset = a + 2 * c - 1;
    };
    float sx, ox, sy, oy;
    axis(output.width(), sparse.width(), phase.x(), &sx, &ox);
    axis(output.height(), sparse.height(), phase.y(), &sy, &oy);
    return QMatrix4x4(sx, 0, 0, ox, 0, sy, 0, oy, 0, 0, 1, 0, 0, 0, 0, 1);
}

// The view direction through the output's centre and through a corner, for telling a
// camera jump (the history says nothing about the new view) from a pan.
QVector3D clipDirection(const QMatrix4x4 &worldFromClip, const QVector3D &camera, float x, float y)
{
    const QVector4D p = worldFromClip * QVector4D(x, y, 1, 1);
    return (p.toVector3DAffine() - camera).normalized();
}

} // namespace

void SkyScreen::resetHistory()
{
    for (extkit::ColorTarget &history : m_history)
        history.reset();
}

bool SkyScreen::ensureTargets(QRhi *rhi, QRhiRenderPassDescriptor *rp, QSize size, int patternSize)
{
    if (size == m_size && patternSize == m_patternSize)
        return m_history[0].isValid();
    // Created once per size and pattern; a size the driver refuses is not tried again
    // each frame.
    m_size = size;
    m_patternSize = patternSize;
    m_historyValid = false;
    m_reprojectSrbs = {};
    resetHistory();
    m_marched.reset();
    for (extkit::ColorTarget &history : m_history) {
        if (!history.create(rhi, size, QRhiTexture::RGBA16F, {}, QStringLiteral("screen-space sky"), &m_diagnostics,
                            rp)) {
            resetHistory();
            return false;
        }
    }
    m_fullLayout = extkit::TileLayout::forTarget(size, rhi, marchPieces);
    m_marchedLayout = {};
    if (!m_fullScratch.ensure(rhi, m_fullLayout, QRhiTexture::RGBA16F, rp, "spread screen-space sky", &m_diagnostics)) {
        resetHistory();
        return false;
    }
    if (patternSize <= 1)
        return true;
    const QSize sparse((size.width() + patternSize - 1) / patternSize, (size.height() + patternSize - 1) / patternSize);
    m_marchedLayout = extkit::TileLayout::forTarget(sparse, rhi, marchPieces);
    bool ok = m_marched.create(rhi, sparse, QRhiTexture::RGBA16F, {}, QStringLiteral("sparse sky march"),
                               &m_diagnostics, rp)
              && m_marchedScratch.ensure(rhi, m_marchedLayout, QRhiTexture::RGBA16F, rp, "spread sparse sky march",
                                         &m_diagnostics);
    if (ok && !m_reprojectPipeline) {
        static const QShader reproject = bakeSkyShader("skyreproject.frag");
        m_linearSampler.reset(rhi->newSampler(QRhiSampler::Linear, QRhiSampler::Linear, QRhiSampler::None,
                                              QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge));
        ok = m_reprojectBlock.create(rhi, reproject, 0, &m_diagnostics)
             && extkit::createOrReport(m_linearSampler.get(), QStringLiteral("a reprojection sampler"), &m_diagnostics);
        std::unique_ptr<QRhiShaderResourceBindings> layout;
        if (ok) {
            layout.reset(rhi->newShaderResourceBindings());
            layout->setBindings({
                QRhiShaderResourceBinding::uniformBuffer(0, QRhiShaderResourceBinding::FragmentStage,
                                                         m_reprojectBlock.buffer()),
                QRhiShaderResourceBinding::sampledTexture(1, QRhiShaderResourceBinding::FragmentStage,
                                                          m_marched.texture(), m_linearSampler.get()),
                QRhiShaderResourceBinding::sampledTexture(2, QRhiShaderResourceBinding::FragmentStage,
                                                          m_history[0].texture(), m_linearSampler.get()),
            });
            ok = extkit::createOrReport(layout.get(), QStringLiteral("a reprojection binding set of 3 bindings"),
                                        &m_diagnostics);
        }
        if (ok) {
            m_reprojectPipeline = extkit::createFullscreenPipeline(rhi, reproject, layout.get(), rp, 1, &m_diagnostics);
            ok = m_reprojectPipeline != nullptr;
        }
    }
    for (int i = 0; ok && i < 2; ++i) {
        // Writes history[i], reads the other one.
        m_reprojectSrbs[i].reset(rhi->newShaderResourceBindings());
        m_reprojectSrbs[i]->setBindings({
            QRhiShaderResourceBinding::uniformBuffer(0, QRhiShaderResourceBinding::FragmentStage,
                                                     m_reprojectBlock.buffer()),
            QRhiShaderResourceBinding::sampledTexture(1, QRhiShaderResourceBinding::FragmentStage, m_marched.texture(),
                                                      m_linearSampler.get()),
            QRhiShaderResourceBinding::sampledTexture(2, QRhiShaderResourceBinding::FragmentStage,
                                                      m_history[1 - i].texture(), m_linearSampler.get()),
        });
        ok = extkit::createOrReport(m_reprojectSrbs[i].get(),
                                    QStringLiteral("a reprojection binding set of 3 bindings"), &m_diagnostics);
    }
    if (!ok) {
        // Without the sparse path the sky is marched in full every frame.
        m_reprojectSrbs = {};
        m_marched.reset();
    }
    return true;
}

void SkyScreen::drawSpread(SkyProgram &sky, const extkit::TileLayout &layout, const extkit::SpreadScratch &scratch,
                           const extkit::ColorTarget &target, QRhiResourceUpdateBatch *rub, QRhiCommandBuffer *cb,
                           QRhi *rhi)
{
    if (!layout.isSpread()) {
        sky.draw(SkyProgram::View::Screen, target.renderTarget(), layout, rub, cb, rhi);
        return;
    }
    sky.draw(SkyProgram::View::Screen, scratch.renderTarget(), layout, rub, cb, rhi);
    QRhiResourceUpdateBatch *copies = rhi->nextResourceUpdateBatch();
    layout.copyPieces(copies, scratch.texture(), target.texture());
    cb->resourceUpdate(copies);
}

QRhiTexture *SkyScreen::render(SkyProgram &sky, QRhiCommandBuffer *cb, QRhi *rhi, QSize size,
                               const QMatrix4x4 &worldFromClip, const QVector3D &cameraPosition, int patternSize)
{
    if (!sky.isReady() || size.isEmpty() || !ensureTargets(rhi, sky.renderPass(), size, patternSize))
        return nullptr;

    // The history is usable when the view only turned a little: same projection (the
    // corner's angle from the centre) and a centre that moved by less than a quarter of
    // that angle.
    const QVector3D centre = clipDirection(worldFromClip, cameraPosition, 0, 0);
    const QVector3D corner = clipDirection(worldFromClip, cameraPosition, 1, 1);
    const float halfDiagonal = std::acos(qBound(-1.0f, QVector3D::dotProduct(centre, corner), 1.0f));
    const bool moved = worldFromClip != m_previousWorldFromClip;
    if (moved) {
        const float turned = std::acos(qBound(-1.0f, QVector3D::dotProduct(centre, m_previousCentre), 1.0f));
        if (std::abs(halfDiagonal - m_previousHalfDiagonal) > 1e-3f * halfDiagonal || turned > 0.25f * halfDiagonal)
            m_historyValid = false;
    }
    m_previousWorldFromClip = worldFromClip;
    m_previousCentre = centre;
    m_previousHalfDiagonal = halfDiagonal;

    const int current = m_historyIndex ^ 1;
    m_historyIndex = current;
    const bool sparse = m_marched.isValid() && m_reprojectSrbs[current] && m_historyValid;
    QRhiResourceUpdateBatch *rub = rhi->nextResourceUpdateBatch();
    ++m_frame;
    if (!sparse) {
        // A full march: the first frame, after a jump or a change of the sky, or without
        // reprojection.
        sky.writeScreenView(rub, worldFromClip, cameraPosition, m_fullLayout);
        drawSpread(sky, m_fullLayout, m_fullScratch, m_history[current], rub, cb, rhi);
        m_historyValid = m_marched.isValid();
        m_framesToConverge = 0;
    } else {
        const QPoint phase = patternPhase(patternSize, m_frame);
        const QSize marchedSize = m_marched.size();
        sky.writeScreenView(rub, worldFromClip * sparseToOutputClip(size, marchedSize, patternSize, phase),
                            cameraPosition, m_marchedLayout);
        m_reprojectBlock.write("worldFromClip", worldFromClip);
        m_reprojectBlock.write("previousClipFromWorld", m_historyWorldFromClip.inverted());
        m_reprojectBlock.write("cameraPosition", QVector4D(cameraPosition, 1));
        m_reprojectBlock.write("outputSize", QVector2D(size.width(), size.height()));
        m_reprojectBlock.write("marchedSize", QVector2D(marchedSize.width(), marchedSize.height()));
        m_reprojectBlock.write("phase", QVector2D(phase));
        m_reprojectBlock.write("patternSize", patternSize);
        m_reprojectBlock.write("historyValid", 1);
        m_reprojectBlock.write("rectify", m_skyChanged ? 1 : 0);
        m_reprojectBlock.write("phaseRank", int(m_frame % quint64(patternSize * patternSize)));
        m_reprojectBlock.upload(rub);
        drawSpread(sky, m_marchedLayout, m_marchedScratch, m_marched, rub, cb, rhi);
        cb->beginPass(m_history[current].renderTarget(), Qt::black, { 1.0f, 0 });
        cb->setGraphicsPipeline(m_reprojectPipeline.get());
        cb->setViewport(QRhiViewport(0, 0, size.width(), size.height()));
        cb->setShaderResources(m_reprojectSrbs[current].get());
        cb->draw(3);
        cb->endPass();
        // Every pixel has been marched again after one round of the pattern with the view
        // and the sky unchanged; until then keep frames coming.
        if (moved || m_skyChanged)
            m_framesToConverge = patternSize * patternSize;
        else if (m_framesToConverge > 0)
            --m_framesToConverge;
    }
    m_skyChanged = false;
    m_historyWorldFromClip = worldFromClip;
    return m_history[current].texture();
}

} // namespace compat
