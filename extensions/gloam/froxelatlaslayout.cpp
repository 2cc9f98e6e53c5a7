// FroxelAtlasLayout: the froxel grid's tiles in its atlases; see froxelatlaslayout.h.
#include "froxelatlaslayout.h"

#include <algorithm>
#include <cmath>

namespace gloam {

// Sizes below 1 become 1, which keeps the divisions here and in tileOrigin() off zero. The tile
// counts read m_depth, so it must stay declared before them: 50 slices give ceil(7.07) = 8 columns
// and (50 + 7) / 8 = 7 rows.
FroxelAtlasLayout::FroxelAtlasLayout(int width, int height, int depth)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1)), m_depth(std::max(depth, 1)),
      m_tileColumns(int(std::ceil(std::sqrt(double(m_depth))))),
      m_tileRows((m_depth + m_tileColumns - 1) / m_tileColumns)
{
}

QSize FroxelAtlasLayout::atlasSize() const
{
    return { std::max(m_width * m_tileColumns, headerTexels), headerRow() + 1 };
}

QPoint FroxelAtlasLayout::tileOrigin(int slice) const
{
    // Tiles fill a row from the left before the next begins: with 8 columns, slice 10 is tile (2,
    // 1).
    return { (slice % m_tileColumns) * m_width, (slice / m_tileColumns) * m_height };
}

double FroxelAtlasLayout::depthMappingExponent(double nearPlane, double farPlane, double depthDistribution)
{
    return depthDistribution * std::log(farPlane / nearPlane);
}

} // namespace gloam
