// A fog volume's density texture: the checks a QQuick3DTextureData must pass to shape a
// volume's density (a 3D texture of one channel: R8, R16, R16F or R32F, depth at least 1, as
// many bytes as its size and format ask), and its texels as the R32F the injection samples.
#pragma once

#include "fogframedata.h"

#include <QString>

class QQuick3DTextureData;

namespace gloam {

// `data`'s texels and size in `out`; an empty string when they serve, else why not (naming
// the offending value).
QString readDensityTexture(const QQuick3DTextureData &data, FogDensityTextureData &out);

// The texels of a texture that readDensityTexture() accepted, as 32-bit floats (R8 and R16
// normalised to 0..1), in the same order.
QByteArray densityTexelsAsFloat(const FogDensityTextureData &texture);

} // namespace gloam
