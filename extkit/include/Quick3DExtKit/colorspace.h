// Colours as the engine lights with them: a colour property holds sRGB-encoded channels,
// lighting and shaders work in linear light. The one decode of the libraries; the tests
// keep their own reference (tests/harness/pixels.h) so that they check this one.
#pragma once

#include <QtGui/qcolor.h>
#include <QtGui/qvector3d.h>
#include <cmath>

namespace extkit {

// An sRGB-encoded channel (0..1) as linear light (IEC 61966-2-1).
inline float linearFromSrgb(float encoded)
{
    return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

// The colour channels of `color` as linear light; alpha is not a colour channel and is left
// to the caller.
inline QVector3D linearFromSrgb(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return { linearFromSrgb(rgb.redF()), linearFromSrgb(rgb.greenF()), linearFromSrgb(rgb.blueF()) };
}

} // namespace extkit
