// The box the self-shadowing march is clipped to; see fogselfshadow.h.
#include "fogselfshadow.h"

#include <algorithm>

namespace gloam {

namespace {

QVector3D lowest(const QVector3D &a, const QVector3D &b)
{
    return { std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::min(a.z(), b.z()) };
}

QVector3D highest(const QVector3D &a, const QVector3D &b)
{
    return { std::max(a.x(), b.x()), std::max(a.y(), b.y()), std::max(a.z(), b.z()) };
}

} // namespace

FogBounds fogExtinctionBounds(const QList<FogVolumeData> &volumes)
{
    FogBounds bounds;
    for (const FogVolumeData &volume : volumes) {
        if (!(volume.density > 0.0f))
            continue;
        FogBounds box;
        if (volume.type == int(FogShape::World)) {
            box.low = -box.low;
            box.high = -box.high;
        } else {
            // Every shape lies inside the box of its half-sizes: its eight corners in the scene.
            const QMatrix4x4 sceneFromLocal = volume.localFromScene.inverted();
            const QVector3D e = volume.extents;
            for (int corner = 0; corner < 8; ++corner) {
                const QVector3D scene
                    = sceneFromLocal.map(QVector3D((corner & 1) ? e.x() : -e.x(), (corner & 2) ? e.y() : -e.y(),
                                                   (corner & 4) ? e.z() : -e.z()));
                box.low = lowest(box.low, scene);
                box.high = highest(box.high, scene);
            }
        }
        if (volume.heightEnabled) {
            // No fog at and beyond leastIntenseY on the side away from mostIntenseY (above both
            // when they are equal).
            if (volume.mostIntenseY > volume.leastIntenseY)
                box.low.setY(std::max(box.low.y(), volume.leastIntenseY));
            else
                box.high.setY(std::min(box.high.y(), volume.leastIntenseY));
        }
        if (box.isEmpty())
            continue;
        bounds.low = lowest(bounds.low, box.low);
        bounds.high = highest(bounds.high, box.high);
    }
    return bounds;
}

} // namespace gloam
