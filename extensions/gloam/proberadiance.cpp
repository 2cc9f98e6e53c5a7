// The average radiance of a light probe; see proberadiance.h.
#include "proberadiance.h"

#include <QFloat16>
#include <QMetaEnum>
#include <QQmlFile>
#include <QtQuick3D/QQuick3DTextureData>
#include <QtQuick3D/private/qquick3dtexture_p.h>
#include <QtQuick3DRuntimeRender/private/qssgrenderloadedtexture_p.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

namespace gloam {

namespace {

// Decodes a shared-exponent texel: the fourth byte is the exponent for all three colour bytes,
// biased by 128, and a further 8 turns the byte mantissas into fractions of 256. The bytes (128,
// 64, 0, 129) give a scale of 2^-7 and so (1, 0.5, 0).
QVector3D rgbe(const uchar *p)
{
    // A zero exponent byte marks black, whatever the colour bytes hold.
    if (p[3] == 0)
        return {};
    const float scale = std::ldexp(1.0f, int(p[3]) - (128 + 8));
    return QVector3D(p[0], p[1], p[2]) * scale;
}

QVector3D halfRgb(const uchar *p)
{
    qfloat16 v[3];
    // Copied rather than cast, since a byte pointer promises no alignment for qfloat16. Only the
    // first 6 of the texel's 8 bytes are read; the fourth channel plays no part in the average.
    std::memcpy(v, p, sizeof(v));
    return { float(v[0]), float(v[1]), float(v[2]) };
}

QVector3D floatRgb(const uchar *p)
{
    float v[3];
    std::memcpy(v, p, sizeof(v));
    return { v[0], v[1], v[2] };
}

// Maps 0..255 to 0..1, so a byte of 51 becomes 0.2; the fourth byte is ignored.
QVector3D unormRgb(const uchar *p)
{
    return QVector3D(p[0], p[1], p[2]) / 255.0f;
}

// Averages `texels` of `width` x `height` 4-channel texels of `bytesPerTexel` bytes decoded by
// `decode`; false when they are fewer than the size asks.
template<typename Decode>
bool averageTexels(const uchar *texels, qsizetype bytes, int width, int height, int bytesPerTexel, Decode decode,
                   QVector3D &radiance)
{
    // Refusing sizes below 1 keeps the averaging from dividing by zero. The product is widened to
    // qsizetype before multiplying, so that a large size cannot overflow int. A 4 x 2 image at 8
    // bytes per texel needs 64 bytes; surplus bytes are accepted and ignored.
    if (width < 1 || height < 1 || bytes < qsizetype(width) * height * bytesPerTexel)
        return false;
    radiance = ProbeRadiance::equirectangularAverage(width, height, [&](int x, int y) {
        return decode(texels + (qsizetype(y) * width + x) * bytesPerTexel);
    });
    return true;
}

} // namespace

template<typename Texel> QVector3D ProbeRadiance::equirectangularAverage(int width, int height, Texel texel)
{
    // Row y covers the polar angles from pi y / height to pi (y + 1) / height, a band of
    // solid angle proportional to cos(theta0) - cos(theta1).
    double sum[3] = {}, weights = 0.0;
    for (int y = 0; y < height; ++y) {
        // Rows near the poles cover less of the sphere and must count for less: with a height of 4
        // the weights are about 0.293, 0.707, 0.707 and 0.293. An unweighted mean would overrate
        // the poles.
        const double weight = std::cos(std::numbers::pi * y / height) - std::cos(std::numbers::pi * (y + 1) / height);
        double row[3] = {};
        for (int x = 0; x < width; ++x) {
            const QVector3D value = texel(x, y);
            for (int c = 0; c < 3; ++c)
                row[c] += value[c];
        }
        // Dividing by the width makes this the row's mean, so the row's influence depends on its
        // solid angle alone.
        for (int c = 0; c < 3; ++c)
            sum[c] += row[c] * weight / width;
        weights += weight;
    }
    return QVector3D(float(sum[0] / weights), float(sum[1] / weights), float(sum[2] / weights));
}

// Answers from the cached result while the probe, its texture data object, the texel buffer and
// the source are the same, and calls read() otherwise. Failures are cached like successes, with
// their error text.
bool ProbeRadiance::average(QQuick3DTexture *probe, QVector3D &radiance, QString &error)
{
    QQuick3DTextureData *data = probe ? probe->textureData() : nullptr;
    const QByteArray texels = data ? data->textureData() : QByteArray();
    const QUrl source = probe ? probe->source() : QUrl();
    // The buffers are compared by address and size, which avoids going through the texels on each
    // call. Holding a share in m_texels keeps the old buffer alive, so a new one cannot turn up at
    // the same address.
    if (!m_read || probe != m_probe || data != m_data || texels.constData() != m_texels.constData()
        || texels.size() != m_texels.size() || source != m_source) {
        m_probe = probe;
        m_data = data;
        m_texels = texels;
        m_source = source;
        m_error.clear();
        m_ok = read(probe, m_radiance, m_error);
        m_read = true;
    }
    radiance = m_radiance;
    error = m_error;
    return m_ok;
}

// Texture data takes precedence over a source. On failure `radiance` keeps its earlier value, so
// the return value decides whether it may be used.
bool ProbeRadiance::read(QQuick3DTexture *probe, QVector3D &radiance, QString &error)
{
    if (!probe) {
        error = QStringLiteral("the environment has no lightProbe");
        return false;
    }
    if (QQuick3DTextureData *data = probe->textureData()) {
        const QByteArray texels = data->textureData();
        const auto *bytes = reinterpret_cast<const uchar *>(texels.constData());
        const int width = data->size().width(), height = data->size().height();
        bool ok = false;
        // The byte count passed with each decoder is the full four-channel texel size, and must
        // change together with the decoder.
        switch (data->format()) {
        case QQuick3DTextureData::RGBA32F:
            ok = averageTexels(bytes, texels.size(), width, height, 16, floatRgb, radiance);
            break;
        case QQuick3DTextureData::RGBA16F:
            ok = averageTexels(bytes, texels.size(), width, height, 8, halfRgb, radiance);
            break;
        case QQuick3DTextureData::RGBE8:
            ok = averageTexels(bytes, texels.size(), width, height, 4, rgbe, radiance);
            break;
        case QQuick3DTextureData::RGBA8:
            ok = averageTexels(bytes, texels.size(), width, height, 4, unormRgb, radiance);
            break;
        default:
            error = QStringLiteral("the light probe's texture data has the format %1, not RGBA32F, RGBA16F, "
                                   "RGBE8 or RGBA8")
                        .arg(QString::fromLatin1(
                            QMetaEnum::fromType<QQuick3DTextureData::Format>().valueToKey(data->format())));
            return false;
        }
        if (!ok)
            error = QStringLiteral("the light probe's texture data holds %1 bytes, fewer than its size %2 x %3 asks")
                        .arg(texels.size())
                        .arg(width)
                        .arg(height);
        return ok;
    }
    if (probe->source().isEmpty()) {
        error = QStringLiteral("the light probe has neither a source nor texture data (a texture provider's "
                               "probe is drawn on the render side, where it cannot be read)");
        return false;
    }
    const QString path = QQmlFile::urlToLocalFileOrQrc(probe->source());
    // The pointer owns the loaded texture until this function returns, so the averaging has to
    // finish here.
    const std::unique_ptr<QSSGLoadedTexture> image(
        QSSGLoadedTexture::load(path, QSSGRenderTextureFormat::RGBA16F, false));
    if (image && !image->data && !image->image.isNull()) { // an 8-bit picture, held as an image
        const QImage rgba = image->image.convertToFormat(QImage::Format_RGBA8888);
        // Going through constScanLine() for each row allows for padding at the end of rows. The
        // image is not null, so both dimensions are at least 1.
        radiance = equirectangularAverage(rgba.width(), rgba.height(),
                                          [&](int x, int y) { return unormRgb(rgba.constScanLine(y) + 4 * x); });
        return true;
    }
    if (!image || !image->data) {
        error = QStringLiteral("the light probe %1 could not be loaded (or is compressed)")
                    .arg(probe->source().toString());
        return false;
    }
    const auto *bytes = static_cast<const uchar *>(image->data);
    bool ok = false;
    switch (image->format.format) {
    case QSSGRenderTextureFormat::RGBA32F:
        ok = averageTexels(bytes, image->dataSizeInBytes, image->width, image->height, 16, floatRgb, radiance);
        break;
    case QSSGRenderTextureFormat::RGBA16F:
        ok = averageTexels(bytes, image->dataSizeInBytes, image->width, image->height, 8, halfRgb, radiance);
        break;
    case QSSGRenderTextureFormat::RGBE8:
        ok = averageTexels(bytes, image->dataSizeInBytes, image->width, image->height, 4, rgbe, radiance);
        break;
    case QSSGRenderTextureFormat::RGBA8:
        ok = averageTexels(bytes, image->dataSizeInBytes, image->width, image->height, 4, unormRgb, radiance);
        break;
    // Leaves `ok` false, so an unlisted format ends in the error below.
    default: break;
    }
    if (!ok)
        error = QStringLiteral("the light probe %1 has a texel format the fog does not read")
                    .arg(probe->source().toString());
    return ok;
}

} // namespace gloam
