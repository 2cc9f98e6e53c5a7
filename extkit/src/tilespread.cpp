// Small targets drawn spread over the software rasteriser's tiles.
#include <Quick3DExtKit/rhiutil.h>
#include <Quick3DExtKit/shadersource.h>
#include <Quick3DExtKit/tilespread.h>

#include <QtCore/qurl.h>
#include <cmath>

namespace extkit {

// Cuts a small render target into pieces and places each in its own tile of a larger scratch
// texture, so that a CPU rasteriser has several tiles to work on. forTarget() plans the layout,
// SpreadScratch::ensure() provides the scratch, drawPieces() draws into it, and copyPieces() then
// puts the pieces back together in the target. Where spreading does not apply, the layout is one
// piece covering the whole target, and drawPieces() works unchanged.
TileLayout TileLayout::forTarget(QSize size, const QRhi *rhi, int minTiles)
{
    // With one tile asked for, a non-empty target already covers enough, so GPU devices and a null
    // rhi get the plain layout.
    if (!rhi || rhi->driverInfo().deviceType != QRhiDriverInfo::CpuDevice)
        minTiles = 1;
    TileLayout l;
    l.m_target = size;
    l.m_scratch = size;
    l.m_piece = size;
    const auto tilesCovered
        = [](QSize s) { return ((s.width() + tileSize - 1) / tileSize) * ((s.height() + tileSize - 1) / tileSize); };
    QSize piece = size;
    int across = 1, down = 1;
    if (!size.isEmpty() && tilesCovered(size) < minTiles) {
        constexpr int narrowest = 4;
        while (across * down < minTiles) {
            // Halve the longer edge each time, rounding up. For 16x16 and minTiles 4, the piece
            // becomes 8x16, then 8x8, with 2 pieces across and 2 down.
            const bool alongX = piece.width() >= piece.height();
            const int edge = alongX ? piece.width() : piece.height();
            const int half = (edge + 1) / 2;
            // The longer edge is the one tested, so when it cannot be halved the other cannot
            // either. The loop may thus end with fewer than minTiles pieces.
            if (half < narrowest)
                break;
            if (alongX) {
                piece.setWidth(half);
                across = (size.width() + half - 1) / half;
            } else {
                piece.setHeight(half);
                down = (size.height() + half - 1) / half;
            }
        }
    }
    // A piece wider than a tile would overlap the next tile's piece.
    if (across * down <= 1 || piece.width() > tileSize || piece.height() > tileSize) {
        l.m_pieces = { { QRect(QPoint(), size), QRect(QPoint(), size) } };
        return l;
    }
    l.m_piece = piece;
    l.m_piecesAcross = across;
    const int count = across * down;
    // A nearly square grid of tiles: 8 pieces take 3 across and 3 down, leaving one tile empty.
    l.m_tilesAcross = int(std::ceil(std::sqrt(double(count))));
    const int tilesDown = (count + l.m_tilesAcross - 1) / l.m_tilesAcross;
    l.m_scratch = QSize(l.m_tilesAcross * tileSize, tilesDown * tileSize);
    for (int k = 0; k < count; ++k) {
        const QPoint origin(k % across * piece.width(), k / across * piece.height());
        // Rounding up can push the last column or row past the edge. A width of 9 gives pieces of
        // 5, so the second is clipped to 4.
        const QRect target = QRect(origin, piece).intersected(QRect(QPoint(), size));
        const QPoint tile(k % l.m_tilesAcross * tileSize, k / l.m_tilesAcross * tileSize);
        l.m_pieces.append({ target, QRect(tile, target.size()) });
    }
    return l;
}

QVector4D TileLayout::shaderParameters() const
{
    return QVector4D(m_piece.width(), m_piece.height(), m_piecesAcross, m_tilesAcross);
}

void TileLayout::drawPieces(QRhiCommandBuffer *cb, QRhi *rhi) const
{
    // Viewports count rows from the bottom; the pieces are placed by memory rows.
    const bool yUp = rhi->isYUpInFramebuffer();
    for (const Piece &p : m_pieces) {
        const QRect &r = p.scratch;
        // In a scratch 128 high, an 8-high piece at row 0 gets y = 120 when the framebuffer's Y
        // points down.
        const int y = yUp ? r.y() : m_scratch.height() - r.y() - r.height();
        cb->setViewport(QRhiViewport(r.x(), y, r.width(), r.height()));
        cb->draw(3);
    }
}

void TileLayout::copyPieces(QRhiResourceUpdateBatch *rub, QRhiTexture *scratch, QRhiTexture *target) const
{
    for (const Piece &p : m_pieces) {
        QRhiTextureCopyDescription c;
        c.setSourceTopLeft(p.scratch.topLeft());
        c.setPixelSize(p.target.size());
        c.setDestinationTopLeft(p.target.topLeft());
        rub->copyTexture(target, scratch, c);
    }
}

QByteArray TileLayout::glsl()
{
    static const QByteArray text = [] {
        QByteArray code;
        QString error;
        if (!ShaderSource::readUrl(QUrl(QStringLiteral("qrc:/extkit/shaders/tilespread.glsllib")), &code, &error))
            qWarning("Quick3DExtKit: %s", qPrintable(error));
        return code;
    }();
    return text;
}

// An unspread layout needs no scratch: the old one is freed and true returned. Otherwise the
// texture is reused only while size, format and render pass all match.
bool SpreadScratch::ensure(QRhi *rhi, const TileLayout &layout, QRhiTexture::Format format,
                           QRhiRenderPassDescriptor *rp, const char *what, Diagnostics *diagnostics)
{
    if (!layout.isSpread()) {
        m_target.reset();
        return true;
    }
    if (m_target.isValid() && m_target.size() == layout.scratchSize() && m_target.format() == format
        && m_target.renderPass() == rp)
        return true;
    return m_target.create(rhi, layout.scratchSize(), format, QRhiTexture::UsedAsTransferSource, QLatin1String(what),
                           diagnostics, rp);
}

} // namespace extkit
