// Shared pieces of the background and cloud tests (see backgroundtest.h).
#include "backgroundtest.h"

#include <QMetaProperty>
#include <QtTest>
#include <cmath>

// Drives the background probe of a loaded scene and reads its pixels back. load() must succeed
// first, because it finds the objects the other methods use and records the property values that
// reset() writes back through set(). The two direction methods give tests the world geometry, y
// up, that belongs to a texel or to the sun.
bool BackgroundProbe::load()
{
    if (!m_scene.load("BackgroundScene.qml"))
        return false;
    m_probe = m_scene.object("background");
    m_tables = m_scene.object("tables");
    if (!m_probe || !m_tables)
        return false;
    const QMetaObject *meta = m_probe->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        // Object pointers are left out, so reset() does not touch the probe's links to other
        // objects.
        if (p.isWritable() && p.metaType().id() != QMetaType::QObjectStar && !QByteArray(p.typeName()).endsWith('*'))
            m_defaults.insert(QString::fromLatin1(p.name()), p.read(m_probe));
    }
    return true;
}

void BackgroundProbe::reset()
{
    set(m_defaults);
}

void BackgroundProbe::set(const QVariantMap &properties)
{
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        m_scene.set(m_probe, it.key().toLatin1().constData(), it.value());
}

Texels BackgroundProbe::read()
{
    Texels t = m_scene.read(m_probe);
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            const QVector4D &v = t.at(x, y);
            // The negated comparison also catches NaN, which fails every >= test.
            if (v.w() != 1.0f || !(v.x() >= 0 && v.y() >= 0 && v.z() >= 0) || !std::isfinite(v.x() + v.y() + v.z())) {
                QTest::qFail(qPrintable(QStringLiteral("texel (%1, %2) is %3").arg(x).arg(y).arg(toText(v))), __FILE__,
                             __LINE__);
                // qFail() records the failure but does not leave the function, so the return stops
                // at the first bad texel.
                return {};
            }
        }
    return t;
}

Texels BackgroundProbe::skyView()
{
    return m_scene.read(m_tables->property("skyView").value<QObject *>());
}

skyref::Vec3 BackgroundProbe::gridDirection(int x, int y, const Texels &t, double elevationScale,
                                            double elevationOffset) const
{
    const double u = (x + 0.5) / t.width, v = (y + 0.5) / t.height;
    const double azimuth = 2 * skyref::pi * (u - 0.5);
    // With the default scale and offset, rows run from straight down to straight up; scale 0.5 and
    // offset pi/4 cover the upper half only.
    const double elevation = skyref::pi * (v - 0.5) * elevationScale + elevationOffset;
    return { std::cos(elevation) * std::cos(azimuth), std::sin(elevation), std::cos(elevation) * std::sin(azimuth) };
}

skyref::Vec3 BackgroundProbe::towardSunWorld() const
{
    const QVector3D a = m_probe->property("sunDirection").value<QVector3D>();
    // Swaps the z-up atmosphere axes for world axes: (0, 0, 1) becomes (0, 1, 0).
    return skyref::normalized({ -a.x(), a.z(), -a.y() });
}
