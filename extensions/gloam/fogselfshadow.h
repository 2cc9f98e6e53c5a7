// Where the self-shadowing march toward a light (shaders/froxel_selfshadow.glsl) can meet fog:
// the scene-frame box around every volume of positive density, so that the march spends its
// steps on the fog rather than on the empty space between the volumes and a light.
#pragma once

#include "fogframedata.h"

#include <QVector3D>

namespace gloam {

struct FogBounds
{
    // Scene units; an axis without bound (a World volume) spans -unbounded..unbounded.
    static constexpr float unbounded = 1e20f;
    // Empty (low above high on every axis) until a volume is added.
    QVector3D low { unbounded, unbounded, unbounded };
    QVector3D high { -unbounded, -unbounded, -unbounded };

    bool isEmpty() const { return low.x() > high.x() || low.y() > high.y() || low.z() > high.z(); }
};

// The box holding every volume of `volumes` that adds extinction (positive density): each
// volume's shape inside its half-sizes, carried into the scene frame, a World volume everywhere;
// cut at the height beyond which a volume's height falloff leaves no fog. Volumes of negative
// density only clear fog, so they widen nothing.
FogBounds fogExtinctionBounds(const QList<FogVolumeData> &volumes);

} // namespace gloam
