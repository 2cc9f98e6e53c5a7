/*
 * Reduces read-back images to numbers that a test can compare with a tolerance. Pixels are read
 * through at(), which mean() and spread() call for each pixel they cover; the vector and colour
 * forms of linearFromSrgb() end in the scalar one. No state is kept between calls.
 */
#include "pixels.h"

#include <QtMath>

#include <cmath>

namespace pixels {

QVector4D at(const QImage &image, QPoint p)
{
    const QColor c = image.pixelColor(p);
    return QVector4D(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

QVector4D mean(const QImage &image, const QRect &rect)
{
    const QRect r = rect.intersected(image.rect());
    QVector4D sum;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            sum += at(image, QPoint(x, y));
    const int n = r.width() * r.height();
    // A rectangle wholly outside the image leaves n at 0 and gives the zero vector, alpha
    // included, instead of a division by zero.
    return n > 0 ? sum / float(n) : QVector4D();
}

float maxRgbDiff(const QVector4D &a, const QVector4D &b)
{
    const QVector4D d = a - b;
    return qMax(qAbs(d.x()), qMax(qAbs(d.y()), qAbs(d.z())));
}

double spread(const QImage &image)
{
    double sum = 0, sumSq = 0;
    const qint64 n = qint64(image.width()) * image.height();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QVector4D c = at(image, QPoint(x, y));
            const double v = (c.x() + c.y() + c.z()) / 3.0;
            sum += v;
            sumSq += v * v;
        }
    }
    if (n == 0)
        return 0;
    const double m = sum / double(n);
    // Rounding can put the variance of a flat image just below zero, and the clamp keeps the root
    // from being NaN. Half black, half white gives sqrt(0.5 - 0.25) = 0.5.
    return qSqrt(qMax(0.0, sumSq / double(n) - m * m));
}

float linearFromSrgb(float encoded)
{
    // Linear near black, a power curve above: 0.5 gives about 0.214.
    return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

float srgbFromLinear(float linear)
{
    return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1 / 2.4f) - 0.055f;
}

QVector3D linearFromSrgb(const QVector4D &encoded)
{
    return { linearFromSrgb(encoded.x()), linearFromSrgb(encoded.y()), linearFromSrgb(encoded.z()) };
}

QVector3D linearFromSrgb(const QColor &encoded)
{
    return linearFromSrgb(QVector4D(encoded.redF(), encoded.greenF(), encoded.blueF(), encoded.alphaF()));
}

} // namespace pixels

QByteArray toText(const QVector4D &v)
{
    return QByteArray("(") + QByteArray::number(v.x(), 'f', 4) + ", " + QByteArray::number(v.y(), 'f', 4) + ", "
           + QByteArray::number(v.z(), 'f', 4) + ", " + QByteArray::number(v.w(), 'f', 4) + ")";
}
