// Shared pieces of the background and cloud tests: the background probe of
// BackgroundScene.qml with its properties reset to the sky material's defaults before each
// test, and checks that hold for every output texel.
#pragma once

#include "skyscene.h"

#include <QVariantMap>

class BackgroundProbe
{
public:
    bool load();
    // Restores every property of the probe to the value it had after loading.
    void reset();
    void set(const QVariantMap &properties);
    void set(const char *name, const QVariant &value) { m_scene.set(m_probe, name, value); }
    // The probe's output; fails the calling test (returns null texels) where a texel has an
    // alpha other than 1 or a negative or non-finite colour channel.
    Texels read();
    // The sky-view table the probe reads.
    Texels skyView();

    // The world view direction of probe texel (x, y) in layout 0 (see backgroundprobe.frag).
    skyref::Vec3 gridDirection(int x, int y, const Texels &t, double elevationScale = 1,
                               double elevationOffset = 0) const;
    // The world direction toward the sun for the probe's current sunDirection.
    skyref::Vec3 towardSunWorld() const;

private:
    SkyScene m_scene;
    QObject *m_probe = nullptr;
    QObject *m_tables = nullptr;
    QVariantMap m_defaults;
};
