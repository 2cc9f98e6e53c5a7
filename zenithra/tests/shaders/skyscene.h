// Loads a sky shader test scene in-process and reads the output of its texture providers
// back as float texels, for comparison with the CPU evaluation of skyreference.h.
#pragma once

#include "pixels.h"
#include "quickfixture.h"
#include "skyreference.h"

#include <QVariant>
#include <QVector3D>
#include <QVector4D>
#include <vector>

struct Texels
{
    int width = 0;
    int height = 0;
    std::vector<QVector4D> data; // row y = 0 at v near 0
    bool isNull() const { return data.empty(); }
    const QVector4D &at(int x, int y) const { return data[size_t(y) * width + x]; }
    // The texels as a CPU table (spectral channels in r, g, b, a), sampled like the GPU does.
    skyref::Table toTable() const;
};

class SkyScene
{
public:
    // Loads qrc:/skytests/<document>; false (with the engine's errors logged) on failure.
    bool load(const char *document);
    QObject *object(const QString &id) const;
    // Sets a declared property; fails the calling test (returns false) if it has none.
    bool set(QObject *object, const char *name, const QVariant &value);
    // Renders whatever changed and returns the provider's current output.
    Texels read(QObject *provider);

    QuickFixture &fixture() { return m_fixture; }

private:
    QuickFixture m_fixture;
};

QVector3D toQt(const skyref::Vec3 &v);
skyref::Vec3 fromQt(const QVector3D &v);
// Unit atmosphere-frame direction toward a sun at `elevationDeg` above the horizon and
// `azimuthDeg` from +x toward +y.
skyref::Vec3 sunAt(double elevationDeg, double azimuthDeg = 90);
