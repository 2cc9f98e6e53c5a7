// Loads a sky shader test scene and reads its providers back (see skyscene.h).
#include "skyscene.h"

#include <texelreadback.h>

#include <QtTest>
#include <cmath>

skyref::Table Texels::toTable() const
{
    skyref::Table table { width, height, {} };
    table.texels.reserve(data.size());
    for (const QVector4D &t : data)
        table.texels.push_back({ t.x(), t.y(), t.z(), t.w() });
    return table;
}

bool SkyScene::load(const char *document)
{
    return m_fixture.load(QUrl(QStringLiteral("qrc:/skytests/") + QLatin1String(document))) && m_fixture.waitFrames(2);
}

QObject *SkyScene::object(const QString &id) const
{
    return m_fixture.byId(id);
}

bool SkyScene::set(QObject *object, const char *name, const QVariant &value)
{
    if (!object || object->property(name).metaType() == QMetaType()) {
        qWarning("no property %s on %s", name, object ? object->metaObject()->className() : "null");
        return false;
    }
    return object->setProperty(name, value);
}

Texels SkyScene::read(QObject *provider)
{
    const extkit::TexelImage image = extkit::testing::readTexels(m_fixture.window(), provider);
    Texels texels;
    texels.width = image.width;
    texels.height = image.height;
    texels.data.assign(image.texels.cbegin(), image.texels.cend());
    if (texels.isNull()) {
        // Fail the calling test, and hand it texels of the provider's size so that it reports
        // mismatches instead of reading out of bounds.
        QTest::qFail("no texels read back from the provider (see the engine's messages)", __FILE__, __LINE__);
        texels.width = provider ? std::max(provider->property("width").toInt(), 1) : 1;
        texels.height = provider ? std::max(provider->property("height").toInt(), 1) : 1;
        texels.data.assign(size_t(texels.width) * texels.height, QVector4D());
    }
    return texels;
}

QVector3D toQt(const skyref::Vec3 &v)
{
    return QVector3D(float(v.x), float(v.y), float(v.z));
}
skyref::Vec3 fromQt(const QVector3D &v)
{
    return { v.x(), v.y(), v.z() };
}

skyref::Vec3 sunAt(double elevationDeg, double azimuthDeg)
{
    const double e = elevationDeg * skyref::pi / 180, a = azimuthDeg * skyref::pi / 180;
    // Rounded to float first, so that the CPU uses the very direction the GPU receives.
    return fromQt(toQt({ std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e) }));
}
