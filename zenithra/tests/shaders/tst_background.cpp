// The sky background shader (advancedsky.frag, clouds off) over grids of view directions,
// read back: the table lookup against a CPU bilinear read of the GPU's own sky-view table,
// mirrored columns, the sun disk and glow with its easing curve, the horizon cut-off.
#include "backgroundtest.h"

#include <QtTest>
#include <cmath>

using namespace skyref;

namespace {

double maxAbs(const QVector4D &v)
{
    return std::max({ std::abs(v.x()), std::abs(v.y()), std::abs(v.z()) });
}

QVector4D rgb(const Spectrum &s)
{
    return QVector4D(float(s[0]), float(s[1]), float(s[2]), 1);
}

// Disk and glow of each texel: the output with the sun minus the output without it.
QVector4D sunPart(const Texels &with, const Texels &without, int x, int y)
{
    QVector4D d = (with.at(x, y) - without.at(x, y)) / 0.1f;
    d.setW(0);
    return d;
}

} // namespace

class BackgroundTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_probe.load()); }
    void init() { m_probe.reset(); }
    void skyIsTheTableLookup_data();
    void skyIsTheTableLookup();
    void straightUpAndDown();
    void towardTheSun();
    void diskAndGlow_data();
    void diskAndGlow();
    void noSunAtOrBelowTheHorizontal_data();
    void noSunAtOrBelowTheHorizontal();

private:
    BackgroundProbe m_probe;
};

void BackgroundTest::skyIsTheTableLookup_data()
{
    QTest::addColumn<QVector3D>("sunDirection"); // atmosphere frame
    QTest::newRow("sun at 30 deg in the y-z plane") << toQt(sunAt(30, 90));
    QTest::newRow("sun at 20 deg, azimuth 40 deg") << toQt(sunAt(20, 40));
    QTest::newRow("sun at 2 deg, azimuth 200 deg") << toQt(sunAt(2, 200));
}

// With the sun removed (sunAlpha 0) the output is 0.1 x the filtered table read at
// sampleSphericalMap(d); the world directions (x, y, z) and (x, y, -z) read the columns u
// and 1 - u. The sun off the y-z plane makes the table asymmetric, so a wrong mirror or
// seam shows.
void BackgroundTest::skyIsTheTableLookup()
{
    QFETCH(QVector3D, sunDirection);
    m_probe.set({ { "sunDirection", sunDirection }, { "sunAlpha", 0.0 } });
    const Texels out = m_probe.read();
    QVERIFY(!out.isNull());
    const Table table = m_probe.skyView().toTable();
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const Vec3 d = m_probe.gridDirection(x, y, out);
            const auto [u, v] = sphericalMapUv(d);
            const QVector4D expected = 0.1f * rgb(table.sample(u, v));
            const QVector4D mirrored = 0.1f * rgb(table.sample(1 - u, v));
            const QVector4D got = out.at(x, y), gotMirror = out.at(out.width - 1 - x, y);
            const double tolerance = 5e-3 * maxAbs(expected) + 1e-6;
            QVERIFY2(maxAbs(got - expected) <= tolerance,
                     qPrintable(QStringLiteral("texel (%1, %2) at uv (%3, %4): %5, table %6")
                                    .arg(x)
                                    .arg(y)
                                    .arg(u)
                                    .arg(v)
                                    .arg(toText(got), toText(expected))));
            QVERIFY2(maxAbs(gotMirror - mirrored) <= 5e-3 * maxAbs(mirrored) + 1e-6,
                     qPrintable(QStringLiteral("mirror of texel (%1, %2)").arg(x).arg(y)));
        }
}

// Straight up and straight down have no azimuth: the shader takes u = 0.5 there and reads
// the table's top or bottom edge, a finite value for every fragment.
void BackgroundTest::straightUpAndDown()
{
    m_probe.set("sunAlpha", 0.0);
    const Table table = m_probe.skyView().toTable();
    for (double elevation : { pi / 2, -pi / 2 }) {
        m_probe.set({ { "elevationScale", 0.0 }, { "elevationOffset", elevation } });
        const Texels out = m_probe.read();
        QVERIFY(!out.isNull());
        const QVector4D expected = 0.1f * rgb(table.sample(0.5, elevation > 0 ? 1 : 0));
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                QVERIFY2(maxAbs(out.at(x, y) - expected) <= 5e-3 * maxAbs(expected) + 1e-6,
                         qPrintable(toText(out.at(x, y))));
    }
}

// Exactly toward the sun, above the horizon: 0.1 (sky + sunColor x sunEnergy x sunAlpha),
// the disk untouched by the atmosphere.
void BackgroundTest::towardTheSun()
{
    m_probe.set({ { "probeLayout", 1 },
                  { "ringAngleDeg", 0.0 },
                  { "sunDirection", toQt(sunAt(25, 70)) },
                  { "sunColor", QVector3D(1, 0.5f, 0.25f) },
                  { "sunEnergy", 2.0 },
                  { "sunAlpha", 0.0 } });
    const Texels sky = m_probe.read();
    m_probe.set("sunAlpha", 0.75);
    const Texels out = m_probe.read();
    QVERIFY(!sky.isNull() && !out.isNull());
    const QVector4D tint(1.5f, 0.75f, 0.375f, 0); // colour x energy x alpha
    const QVector4D expected = sky.at(0, 0) + 0.1f * tint;
    for (int y = 0; y < out.height; ++y)
        QVERIFY2(maxAbs(out.at(0, y) - expected) <= 1e-5 * maxAbs(expected),
                 qPrintable(QStringLiteral("%1, expected %2").arg(toText(out.at(0, y)), toText(expected))));
    // And the sky there is the table's value toward the sun.
    const auto [u, v] = sphericalMapUv(m_probe.towardSunWorld());
    const QVector4D table = 0.1f * rgb(m_probe.skyView().toTable().sample(u, v));
    QVERIFY(maxAbs(sky.at(0, 0) - table) <= 5e-3 * maxAbs(table));
}

void BackgroundTest::diskAndGlow_data()
{
    QTest::addColumn<double>("innerDeg");
    QTest::addColumn<double>("outerDeg");
    QTest::addColumn<double>("falloff");
    QTest::newRow("defaults: falloff 0.05, (1 - x)^20") << 1.5 << 10.0 << 0.05;
    QTest::newRow("falloff 0.5: ease out") << 1.5 << 10.0 << 0.5;
    QTest::newRow("falloff 0: hard disk of the outer radius") << 1.5 << 10.0 << 0.0;
    QTest::newRow("falloff 1: linear") << 1.5 << 10.0 << 1.0;
    QTest::newRow("falloff 2: ease in") << 1.5 << 10.0 << 2.0;
    QTest::newRow("falloff -1: symmetric, half at the middle") << 1.5 << 10.0 << -1.0;
    QTest::newRow("falloff -3: symmetric, steeper") << 1.5 << 10.0 << -3.0;
    QTest::newRow("outer not beyond inner: hard disk, no glow") << 5.0 << 3.0 << 0.05;
    QTest::newRow("outer equal to inner: hard disk, no glow") << 4.0 << 4.0 << 0.05;
}

// The ring layout puts texel column x at (x + 0.5) / 64 x 12 deg from the sun, at 32
// positions around it. The disk and glow are the output with the sun minus the output
// without it, compared with tint x alpha x (1 - ease(x, falloff)). Single precision resolves
// the angle from acos to about 0.02 deg, so each texel may take any value the curve has
// within 0.03 deg of its angle.
void BackgroundTest::diskAndGlow()
{
    QFETCH(double, innerDeg);
    QFETCH(double, outerDeg);
    QFETCH(double, falloff);
    SunDisk sun;
    sun.color = { 0.5, 1, 0.8 };
    sun.energy = 3;
    sun.alpha = 0.5;
    sun.innerDeg = innerDeg;
    sun.outerDeg = outerDeg;
    sun.falloff = falloff;
    m_probe.set({ { "probeLayout", 1 },
                  { "ringAngleDeg", 12.0 },
                  { "sunDirection", toQt(sunAt(45, 120)) },
                  { "sunColor", QVector3D(0.5f, 1, 0.8f) },
                  { "sunEnergy", 3.0 },
                  { "sunAlpha", 0.0 },
                  { "sunDiskInnerAngle", innerDeg },
                  { "sunDiskOuterAngle", outerDeg },
                  { "sunDiskFalloff", falloff } });
    const Texels without = m_probe.read();
    m_probe.set("sunAlpha", 0.5);
    const Texels with = m_probe.read();
    QVERIFY(!with.isNull() && !without.isNull());
    const Vec3 towardSun = m_probe.towardSunWorld();
    Vec3 side = normalized({ 1, 0, 0 });
    side = normalized(side + (-dot(side, towardSun)) * towardSun);
    // The CPU's weight of the disk and glow at `a` deg from the sun (green channel: colour 1
    // x energy 3 x alpha 0.5).
    auto weightAt = [&](double a) {
        const double r = std::max(a, 0.0) * pi / 180;
        return sunDisk(sun, normalized(std::cos(r) * towardSun + std::sin(r) * side), towardSun)[1] / 1.5;
    };
    for (int y = 0; y < with.height; y += 3)
        for (int x = 0; x < with.width; ++x) {
            const double angleDeg = (x + 0.5) / with.width * 12;
            double lo = weightAt(angleDeg), hi = lo;
            for (double delta : { -0.03, -0.015, 0.015, 0.03 }) {
                lo = std::min(lo, weightAt(angleDeg + delta));
                hi = std::max(hi, weightAt(angleDeg + delta));
            }
            const QVector4D got = sunPart(with, without, x, y);
            const double weight = got.y() / 1.5;
            QVERIFY2(
                weight >= lo - 2e-4 && weight <= hi + 2e-4,
                qPrintable(
                    QStringLiteral("%1 deg: weight %2, expected %3 .. %4").arg(angleDeg).arg(weight).arg(lo).arg(hi)));
            // The tint keeps its hue: colour x energy x alpha x weight per channel.
            QVERIFY(std::abs(got.x() - 0.5 * 1.5 * weight) <= 2e-4 && std::abs(got.z() - 0.8 * 1.5 * weight) <= 2e-4);
        }
}

void BackgroundTest::noSunAtOrBelowTheHorizontal_data()
{
    QTest::addColumn<double>("sunElevationDeg");
    QTest::newRow("sun 2 deg below the horizon: upper glow only") << -2.0;
    QTest::newRow("sun 3 deg above it: glow cut at the horizon") << 3.0;
    QTest::newRow("sun 20 deg below it: nothing") << -20.0;
}

// A band of +-18 deg about the horizon with a bright, wide glow: the disk and glow vanish for
// every direction with d_y <= 0 whatever its angle to the sun.
void BackgroundTest::noSunAtOrBelowTheHorizontal()
{
    QFETCH(double, sunElevationDeg);
    m_probe.set({ { "elevationScale", 0.2 },
                  { "sunDirection", toQt(sunAt(sunElevationDeg, 90)) },
                  { "sunDiskFalloff", 1.0 },
                  { "sunAlpha", 0.0 } });
    const Texels without = m_probe.read();
    m_probe.set("sunAlpha", 1.0);
    const Texels with = m_probe.read();
    QVERIFY(!with.isNull() && !without.isNull());
    const Vec3 towardSun = m_probe.towardSunWorld();
    int lit = 0;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            const Vec3 d = m_probe.gridDirection(x, y, with, 0.2);
            const double sun = maxAbs(sunPart(with, without, x, y));
            if (d.y <= 0)
                QVERIFY2(sun == 0, qPrintable(QStringLiteral("texel (%1, %2): %3").arg(x).arg(y).arg(sun)));
            else if (std::acos(dot(d, towardSun)) * 180 / pi < 9.5)
                lit += sun > 0;
        }
    if (sunElevationDeg > -10)
        QVERIFY(lit > 0);
    else
        QCOMPARE(lit, 0);
}

QTEST_MAIN(BackgroundTest)
#include "tst_background.moc"
