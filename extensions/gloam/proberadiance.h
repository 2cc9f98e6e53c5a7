// The average radiance of a SceneEnvironment's light probe, for the fog's ambient light: the
// probe's texels (an equirectangular map, as the engine takes a probe), linear, weighted by the
// solid angle each row covers, so that the average is the radiance a point receives from all
// directions on average. Read on the CPU from the probe Texture's textureData (RGBA32F, RGBA16F,
// RGBE8 or RGBA8) or its source file (through the engine's image loader); read again only when
// the probe, its source or its texels changed.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVector3D>

class QQuick3DTexture;
class QQuick3DTextureData;

namespace gloam {

class ProbeRadiance
{
public:
    // The probe's average linear radiance; false with `error` set (naming what cannot be read)
    // when the probe gives none.
    bool average(QQuick3DTexture *probe, QVector3D &radiance, QString &error);

    // The solid-angle weighted average of an equirectangular map's rgb, given as `width` x
    // `height` texels read by `texel(x, y)`.
    template<typename Texel> static QVector3D equirectangularAverage(int width, int height, Texel texel);

private:
    bool read(QQuick3DTexture *probe, QVector3D &radiance, QString &error);

    // What the last average was read from, and its result.
    QPointer<QQuick3DTexture> m_probe;
    QUrl m_source;
    QPointer<QQuick3DTextureData> m_data;
    QByteArray m_texels; // the data's texels read (shared, so that a change is seen)
    bool m_read = false, m_ok = false;
    QVector3D m_radiance;
    QString m_error;
};

} // namespace gloam
