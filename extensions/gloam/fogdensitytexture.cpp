// A fog volume's density texture; see fogdensitytexture.h.
#include "fogdensitytexture.h"

#include <QFloat16>
#include <QMetaEnum>
#include <QtQuick3D/QQuick3DTextureData>
#include <cstring>

namespace gloam {

namespace {

// Bytes per texel of the formats a density texture may have; 0 for the others.
int bytesPerTexel(int format)
{
    switch (format) {
    case QQuick3DTextureData::R8: return 1;
    case QQuick3DTextureData::R16:
    case QQuick3DTextureData::R16F: return 2;
    case QQuick3DTextureData::R32F: return 4;
    default: return 0;
    }
}

QString formatName(int format)
{
    // valueToKey() returns null for a value the enum does not have, in which case the message
    // carries the bare number.
    const char *name = QMetaEnum::fromType<QQuick3DTextureData::Format>().valueToKey(format);
    return name ? QString::fromLatin1(name) : QString::number(format);
}

} // namespace

QString readDensityTexture(const QQuick3DTextureData &data, FogDensityTextureData &out)
{
    const int format = data.format();
    const int texelBytes = bytesPerTexel(format);
    // Settled before any size arithmetic, so the expected byte count below is never scaled by
    // zero.
    if (texelBytes == 0)
        return QStringLiteral("format %1 is not a density format (R8, R16, R16F or R32F)").arg(formatName(format));
    const QSize size = data.size();
    // Without this check a side of 0 would make the expected count 0, and an empty byte array
    // would then pass as a texture.
    if (size.width() < 1 || size.height() < 1 || data.depth() < 1)
        return QStringLiteral("size %1 x %2 x %3 is not a 3D texture (each side at least 1)")
            .arg(size.width())
            .arg(size.height())
            .arg(data.depth());
    // Widening the first factor makes the whole product 64-bit, so large sides do not overflow
    // int. A 64 x 32 x 16 texture of R16F expects 32768 * 2 = 65536 bytes.
    const qint64 expected = qint64(size.width()) * size.height() * data.depth() * texelBytes;
    const QByteArray texels = data.textureData();
    if (texels.size() != expected)
        return QStringLiteral("%1 bytes of texels, expected %2 for %3 x %4 x %5 %6")
            .arg(texels.size())
            .arg(expected)
            .arg(size.width())
            .arg(size.height())
            .arg(data.depth())
            .arg(formatName(format));
    // `out` is written only once every check has passed, so a refused texture leaves the caller's
    // previous contents untouched.
    out.texels = texels;
    out.width = size.width();
    out.height = size.height();
    out.depth = data.depth();
    out.format = format;
    return {};
}

QByteArray densityTexelsAsFloat(const FogDensityTextureData &texture)
{
    const qsizetype count = qsizetype(texture.width) * texture.height * texture.depth;
    // The storage can start uninitialised because the loop writes each of the `count` floats once.
    QByteArray result(count * qsizetype(sizeof(float)), Qt::Uninitialized);
    float *out = reinterpret_cast<float *>(result.data());
    const char *in = texture.texels.constData();
    for (qsizetype i = 0; i < count; ++i) {
        switch (texture.format) {
        // The cast to quint8 matters where char is signed: byte 0xFF must read as 255 and give
        // 1.0, not as -1.
        case QQuick3DTextureData::R8: out[i] = float(quint8(in[i])) / 255.0f; break;
        case QQuick3DTextureData::R16: {
            quint16 v;
            // The texels are plain bytes, so memcpy reads the two of them without relying on
            // alignment or breaking aliasing rules.
            std::memcpy(&v, in + 2 * i, 2);
            out[i] = float(v) / 65535.0f;
            break;
        }
        case QQuick3DTextureData::R16F: {
            qfloat16 v;
            std::memcpy(&v, in + 2 * i, 2);
            out[i] = float(v);
            break;
        }
        // R32F lands here and is copied bit for bit. Any other format would also read four bytes
        // per texel and could run past the array, hence the need for readDensityTexture() to have
        // accepted the texture.
        default: std::memcpy(out + i, in + 4 * i, 4); break;
        }
    }
    return result;
}

} // namespace gloam
