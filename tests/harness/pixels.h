// Pixel read-back helpers for rendering tests: colours as linear 0..1 floats of the
// stored 8-bit values (no colour-space conversion), means over rectangles, distances.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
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

} // namespace pixels

// Prints a colour as "(r, g, b, a)" in failure messages.
QByteArray toText(const QVector4D &v);
