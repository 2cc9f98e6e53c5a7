// The C++ side of cubeatlas.glsllib: the six faces of one cube level drawn into a 2D atlas
// of 3 x 2 cells in one pass, then copied into the cube's layers.
#pragma once

#include <QtCore/qpoint.h>
#include <QtCore/qsize.h>
#include <QtGui/qmatrix4x4.h>

class QRhiResourceUpdateBatch;
class QRhiTexture;

namespace compat::cubeatlas {

constexpr int faceCount = 6;   // QT_CUBE_FACES of the sky's shaders (skyShaderDefines())
constexpr int columns = 3;
constexpr int rows = 2;

// World direction of a texel of face `face` from its clip position: (M * (clip, 1, 1)).xyz.
// Faces +X, -X, +Y, -Y, +Z, -Z with the usual cube-map (s, t) orientation, t = 0 at memory
// row 0.
QMatrix4x4 faceFromClip(int face);

// The atlas of faces of `edge` texels, and the top left texel of face `face`'s cell in it.
inline QSize atlasSize(int edge)
{
    return QSize(columns * edge, rows * edge);
}
inline QPoint cellOrigin(int face, int edge)
{
    return QPoint(face % columns * edge, face / columns * edge);
}

// Copies the six cells of `atlas` (faces of `edge` texels) into the layers of `level` of `cube`.
void copyToCube(QRhiResourceUpdateBatch *rub, QRhiTexture *atlas, int edge, QRhiTexture *cube, int level);

} // namespace compat::cubeatlas
