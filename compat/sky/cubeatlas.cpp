// Cube faces drawn as one atlas.
#include "cubeatlas.h"

#include <QtGui/qvector3d.h>
#include <rhi/qrhi.h>

namespace compat::cubeatlas {

QMatrix4x4 faceFromClip(int face)
{
    struct Axes
    {
        QVector3D right, up, axis;
    };
    // Indexed by face without a check, so face must be 0 to 5; the order is that of the cube's
    // layers.
    static const Axes axes[6] = {
        { { 0, 0, -1 }, { 0, -1, 0 }, { 1, 0, 0 } }, { { 0, 0, 1 }, { 0, -1, 0 }, { -1, 0, 0 } },
        { { 1, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 } },   { { 1, 0, 0 }, { 0, 0, -1 }, { 0, -1, 0 } },
        { { 1, 0, 0 }, { 0, -1, 0 }, { 0, 0, 1 } },  { { -1, 0, 0 }, { 0, -1, 0 }, { 0, 0, -1 } },
    };
    const Axes &a = axes[face];
    // The constructor takes values row by row, so right, up and axis become columns: clip (x, y,
    // 1, 1) gives x * right + y * up + axis. Face 0 at clip (1, 0) gives (1, 0, -1), not
    // normalized.
    return QMatrix4x4(a.right.x(), a.up.x(), a.axis.x(), 0, a.right.y(), a.up.y(), a.axis.y(), 0, a.right.z(), a.up.z(),
                      a.axis.z(), 0, 0, 0, 0, 1);
}

// Only records the copies in rub; they run when the caller submits the batch.
void copyToCube(QRhiResourceUpdateBatch *rub, QRhiTexture *atlas, int edge, QRhiTexture *cube, int level)
{
    for (int f = 0; f < faceCount; ++f) {
        QRhiTextureCopyDescription c;
        // Face 4 with edge 64 starts at (64, 64): column 4 % 3, row 4 / 3.
        c.setSourceTopLeft(cellOrigin(f, edge));
        c.setPixelSize(QSize(edge, edge));
        c.setDestinationLayer(f);
        c.setDestinationLevel(level);
        rub->copyTexture(cube, atlas, c);
    }
}

} // namespace compat::cubeatlas
