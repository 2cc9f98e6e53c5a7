// Where the froxel grid lies in the 2D textures that hold it (the injection's value atlases and
// the integrated result the effect reads), and the depth mapping its header records. Shared by
// the render side (which sizes the textures and writes the header), the tests (which read the
// grid back) and, through the generated constants, the shaders (shaders/froxel_grid.glsl).
//
// A grid of W x H x D froxels: slice s is the tile (s % C, s / C), C = ceil(sqrt(D)) tiles per
// row, each W x H texels, in R = ceil(D / C) rows of tiles. One more row above the tiles holds
// the header: texel (0, R H) = (W, H, D, headerMagic) and texel (1, R H) = (a, near, far,
// headerMagic), a the exponent of the depth mapping, near and far the grid's depth range in
// scene units. A texture without the magic values (the engine's stand-in before the first
// result) holds no fog.
#pragma once

#include <QPoint>
#include <QSize>

namespace gloam {

class FroxelAtlasLayout
{
public:
    // FROXEL_ATLAS_MAGIC: the header texels' w, a value no fog result holds there by chance.
    static constexpr float headerMagic = 2718.25f;
    // The header's texels: the atlas is at least this wide.
    static constexpr int headerTexels = 2;
    // FROXEL_GROUP_SIZE: froxels across and up of one work group of both passes, the tile of one
    // slice that the injection culls the lights for.
    static constexpr int groupSize = 8;

    FroxelAtlasLayout(int width, int height, int depth);

    int tileColumns() const { return m_tileColumns; }
    int tileRows() const { return m_tileRows; }
    // The texture: the tiles and the header row.
    QSize atlasSize() const;
    int headerRow() const { return m_height * m_tileRows; }
    // The texel of the first cell (0, 0) of slice `slice`'s tile.
    QPoint tileOrigin(int slice) const;

    // The exponent a of the depth mapping, depthDistribution * ln(far / near): slice edge s of D
    // lies at depth near + (far - near) (e^(a s / D) - 1) / (e^a - 1), a = 0 the linear split.
    static double depthMappingExponent(double nearPlane, double farPlane, double depthDistribution);

private:
    int m_width, m_height, m_depth;
    int m_tileColumns, m_tileRows;
};

} // namespace gloam
