// A small render target drawn spread over the tiles of the software rasteriser.
//
// Mesa's llvmpipe bins a pass into 64 x 64 tiles and gives each tile to one thread, so a
// 128 x 128 table is four threads' work however many the machine has. Spread, the target
// is drawn as pieces, each in a tile of its own of a larger scratch target (one draw per
// piece, all in one pass), and the pieces are copied into the target afterwards. The
// shader finds its texel of the target with qt_spreadTexel() (tilespread.glsllib), so it
// computes exactly the values it would compute drawing the target directly. A target that
// already covers enough tiles is drawn as one piece, itself.
#pragma once

#include "extkitglobal.h"
#include <Quick3DExtKit/colortarget.h>
#include <Quick3DExtKit/diagnostics.h>

#include <QtCore/qlist.h>
#include <QtCore/qrect.h>
#include <QtGui/qvector4d.h>
#include <rhi/qrhi.h>

namespace extkit {

class QUICK3DEXTKIT_EXPORT TileLayout
{
public:
    static constexpr int tileSize = 64;   // llvmpipe's tile edge, texels
    struct Piece
    {
        QRect target;    // texels of the target (memory rows, as copies address them)
        QRect scratch;   // where they are drawn in the scratch target
    };

    TileLayout() = default;
    // Pieces for a target of `size` drawn through `rhi`: on a software rasteriser (a CPU
    // device), when it covers fewer than `minTiles` tiles, halved along their longer side
    // until there are at least `minTiles` (pieces no narrower than 4 texels: the rasteriser
    // shades 4 x 4 blocks); else one piece, the target (a GPU spreads a pass by itself, and
    // the copies would only cost).
    static TileLayout forTarget(QSize size, const QRhi *rhi, int minTiles = 16);

    bool isSpread() const { return m_pieces.size() > 1; }
    QSize targetSize() const { return m_target; }
    QSize scratchSize() const { return m_scratch; }
    const QList<Piece> &pieces() const { return m_pieces; }
    // The uniform qt_spreadTexel() reads: piece width and height, pieces per row of the
    // target, tiles per row of the scratch target.
    QVector4D shaderParameters() const;

    // One viewport and full-screen draw per piece, in the pass begun on the scratch target
    // (pipeline and bindings set).
    void drawPieces(QRhiCommandBuffer *cb, QRhi *rhi) const;
    // Copies every piece from `scratch` into `target` (a 2D texture of targetSize()).
    void copyPieces(QRhiResourceUpdateBatch *rub, QRhiTexture *scratch, QRhiTexture *target) const;

    // The GLSL of qt_spreadTexel() (shaders/tilespread.glsllib).
    static QByteArray glsl();

private:
    QSize m_target;
    QSize m_scratch;
    QSize m_piece;
    int m_piecesAcross = 1;
    int m_tilesAcross = 1;
    QList<Piece> m_pieces;
};

// The scratch target of a spread layout: a texture and render target of the layout's
// scratch size, made when the layout or format changes; nothing when not spread.
class QUICK3DEXTKIT_EXPORT SpreadScratch
{
public:
    // False when the driver refused it (reported through `diagnostics` naming `what`).
    bool ensure(QRhi *rhi, const TileLayout &layout, QRhiTexture::Format format, QRhiRenderPassDescriptor *rp,
                const char *what, Diagnostics *diagnostics);
    QRhiTexture *texture() const { return m_target.texture(); }
    QRhiTextureRenderTarget *renderTarget() const { return m_target.renderTarget(); }

private:
    ColorTarget m_target;
};

} // namespace extkit
