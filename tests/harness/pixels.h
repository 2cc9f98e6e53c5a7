// Pixel read-back helpers for rendering tests: colours as linear 0..1 floats of the
// stored 8-bit values (no colour-space conversion), means over rectangles, distances, and
// the sRGB transfer function both ways.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QVector3D>
#include <QVector4D>

namespace pixels {

// The stored value of pixel `p`, each channel in 0..1.
QVector4D at(const QImage &image, QPoint p);
// The mean of `rect` (clipped to the image), each channel in 0..1.
QVector4D mean(const QImage &image, const QRect &rect);
// The largest per-channel difference of the colour channels (alpha ignored).
float maxRgbDiff(const QVector4D &a, const QVector4D &b);
// The standard deviation of the luminance-like mean of r, g, b over the image, in 0..1;
// 0 for an image of one colour.
double spread(const QImage &image);

// The sRGB transfer function (IEC 61966-2-1) on 0..1 channels: encoded value to linear
// light and back. This is the tests' own evaluation, kept apart from the libraries' decode
// of colour properties on purpose, so that a test of a colour conversion compares the
// product with an independent reference.
float linearFromSrgb(float encoded);
float srgbFromLinear(float linear);
// The colour channels of an sRGB-encoded colour (a read-back pixel, a colour property) as
// linear light; alpha is dropped.
QVector3D linearFromSrgb(const QVector4D &encoded);
QVector3D linearFromSrgb(const QColor &encoded);

} // namespace pixels

// Prints a colour as "(r, g, b, a)" in failure messages.
QByteArray toText(const QVector4D &v);
