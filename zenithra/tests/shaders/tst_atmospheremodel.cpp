// The atmosphere medium model's GLSL functions, evaluated on the GPU by mediumprobe.frag
// (each texel runs one function on an argument along u) and read back: coefficients,
// ray-sphere intersection, phase functions, spectral conversion, multiple scattering and
// the table lookup.
#include "skyscene.h"

#include <QtTest>
#include <cmath>

using namespace skyref;

namespace {

// The functions mediumprobe.frag evaluates, by its uniform `probe`.
enum Probe {
    ProbeCollision = 0,
    ProbeRaySphere = 1,
    ProbePhase = 2,
    ProbeSpectral = 3,
    ProbeMultipleScattering = 4,
    ProbeLutLookup = 5,
    ProbeSkyViewRoundTrip = 6
};

// The argument of texel column x of a probe `width` wide.
double argumentAt(QVector2D range, int x, int width)
{
    const double t = (x + 0.5) / width;
    return range.x() + (range.y() - range.x()) * t;
}

bool near(double gpu, double expected, double relative, double absolute = 0)
{
    return std::abs(gpu - expected) <= relative * std::abs(expected) + absolute;
}

} // namespace

class AtmosphereModelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void seaLevelCoefficients();
    void coefficientsOverAltitude_data();
    void coefficientsOverAltitude();
    void raySphereIntersection_data();
    void raySphereIntersection();
    void phaseFunctions();
    void spectralConversion_data();
    void spectralConversion();
    void multipleScatteringFit();
    void lutLookupClampsToTheEdge();
    void skyViewMappingRoundTrip();

private:
    Texels run(int probe, QVector2D argumentRange);

    SkyScene m_scene;
    QObject *m_tables = nullptr;
    QObject *m_probe = nullptr;
};

void AtmosphereModelTest::initTestCase()
{
    QVERIFY(m_scene.load("TablesScene.qml"));
    m_tables = m_scene.object("tables");
    m_probe = m_scene.object("mediumProbe");
    QVERIFY(m_tables && m_probe);
}

Texels AtmosphereModelTest::run(int probe, QVector2D argumentRange)
{
    m_scene.set(m_probe, "probe", probe);
    m_scene.set(m_probe, "argumentRange", argumentRange);
    return m_scene.read(m_probe);
}

// Row band b of the collision probe holds output b of getAtmosphereCollisionCoefficients.
static QVector4D band(const Texels &t, int x, int b)
{
    return t.at(x, b * t.height / 5);
}

void AtmosphereModelTest::seaLevelCoefficients()
{
    // Column 0 of a range [0, 0] is altitude 0 exactly.
    const Texels t = run(ProbeCollision, QVector2D(0, 0));
    const QVector4D extinction = band(t, 0, 4), aerosolScattering = band(t, 0, 1), ozone = band(t, 0, 2);
    const QVector4D expectedExtinction(0.02876f, 0.03553f, 0.04816f, 0.06630f);
    const QVector4D expectedAerosol(0.02176f, 0.02423f, 0.02865f, 0.03288f);
    for (int c = 0; c < 4; ++c) {
        QVERIFY2(near(extinction[c], expectedExtinction[c], 5e-4), qPrintable(toText(extinction)));
        QVERIFY2(near(aerosolScattering[c], expectedAerosol[c], 5e-4), qPrintable(toText(aerosolScattering)));
        QVERIFY2(std::abs(ozone[c]) < 1e-12, qPrintable(toText(ozone)));
    }
}

void AtmosphereModelTest::coefficientsOverAltitude_data()
{
    QTest::addColumn<int>("aerosolType");
    QTest::addColumn<QVector2D>("altitudeRangeKm");
    QTest::newRow("exponential aerosols, 0..100 km") << 8 << QVector2D(0, 100);
    QTest::newRow("exponential aerosols, ozone layer 15..35 km") << 8 << QVector2D(15, 35);
    QTest::newRow("background aerosols, 0..100 km") << 0 << QVector2D(0, 100);
    QTest::newRow("below the ground, -50..0 km") << 8 << QVector2D(-50, 0);
}

void AtmosphereModelTest::coefficientsOverAltitude()
{
    QFETCH(int, aerosolType);
    QFETCH(QVector2D, altitudeRangeKm);
    m_scene.set(m_tables, "aerosolType", aerosolType);
    const QVector4D seaLevelExtinction = band(run(ProbeCollision, QVector2D(0, 0)), 0, 4);
    const Texels t = run(ProbeCollision, altitudeRangeKm);
    m_scene.set(m_tables, "aerosolType", 8);

    Medium medium;
    medium.aerosolType = aerosolType;
    for (int x = 0; x < t.width; ++x) {
        const double h = argumentAt(altitudeRangeKm, x, t.width);
        const skyref::Collision k = collision(h, medium);
        const Spectrum *expected[5] = { &k.aerosolAbsorption, &k.aerosolScattering, &k.molecularAbsorption,
                                        &k.molecularScattering, &k.extinction };
        for (int b = 0; b < 5; ++b) {
            const QVector4D got = band(t, x, b);
            for (int c = 0; c < 4; ++c)
                QVERIFY2(near(got[c], (*expected[b])[c], 2e-4, 1e-12),
                         qPrintable(QStringLiteral("h %1 km, output %2, channel %3: GPU %4, CPU %5")
                                        .arg(h)
                                        .arg(b)
                                        .arg(c)
                                        .arg(got[c])
                                        .arg((*expected[b])[c])));
        }
        if (h <= 0) // below the ground: exactly the sea-level values
            QCOMPARE(band(t, x, 4), seaLevelExtinction);
        if (aerosolType == 0) // the same aerosol coefficients at every altitude
            QCOMPARE(band(t, x, 1), band(t, 0, 1));
    }
}

void AtmosphereModelTest::raySphereIntersection_data()
{
    QTest::addColumn<QVector3D>("origin");
    QTest::addColumn<QVector3D>("direction");
    QTest::addColumn<float>("radius");
    QTest::addColumn<float>("expected");
    const QVector3D up(0, 0, 1), down(0, 0, -1), side(1, 0, 0);
    QTest::newRow("from the centre: the radius") << QVector3D() << up << 10.f << 10.f;
    QTest::newRow("from twice the radius toward the centre: entry") << QVector3D(0, 0, 20) << down << 10.f << 10.f;
    QTest::newRow("outside, pointing away") << QVector3D(0, 0, 20) << up << 10.f << -1.f;
    QTest::newRow("outside, line misses") << QVector3D(0, 0, 20) << QVector3D(1, 0, -0.1f).normalized() << 10.f << -1.f;
    QTest::newRow("outside, sideways (misses)") << QVector3D(0, 0, 20) << side << 10.f << -1.f;
    QTest::newRow("inside, sideways: exit") << QVector3D(0, 0, 5) << side << 10.f << float(std::sqrt(75.0));
    QTest::newRow("inside, toward the centre: far exit") << QVector3D(0, 0, 5) << down << 10.f << 15.f;
    QTest::newRow("inside, away: near exit") << QVector3D(0, 0, 5) << up << 10.f << 5.f;
    QTest::newRow("tangent from outside: contact point") << QVector3D(-5, 0, 10) << side << 10.f << 5.f;
    QTest::newRow("on the sphere, inward: 0") << QVector3D(0, 0, 10) << down << 10.f << 0.f;
    QTest::newRow("on the sphere, outward: -2b") << QVector3D(0, 0, 10) << up << 10.f << -20.f;
    QTest::newRow("ground to the top of the atmosphere, zenith") << QVector3D(0, 0, 6371) << up << 6471.f << 100.f;
    QTest::newRow("ground, horizontal, to the top of the atmosphere")
        << QVector3D(0, 0, 6371) << side << 6471.f << float(std::sqrt(6471.0 * 6471 - 6371.0 * 6371));
}

void AtmosphereModelTest::raySphereIntersection()
{
    QFETCH(QVector3D, origin);
    QFETCH(QVector3D, direction);
    QFETCH(float, radius);
    QFETCH(float, expected);
    m_scene.set(m_probe, "rayOrigin", origin);
    m_scene.set(m_probe, "rayDirection", direction);
    m_scene.set(m_probe, "sphereRadius", radius);
    const float got = run(ProbeRaySphere, QVector2D(0, 1)).at(0, 0).x();
    QVERIFY2(near(got, expected, 1e-5, 1e-4), qPrintable(QStringLiteral("GPU %1").arg(got)));
    // The CPU evaluation agrees, so the sky-view comparisons measure the same geometry.
    QVERIFY(near(raySphere(fromQt(origin), fromQt(direction), radius), expected, 1e-6, 1e-6));
}

void AtmosphereModelTest::phaseFunctions()
{
    // Both integrate to 1 over the sphere: 2 pi times the integral over cos(theta) in
    // [-1, 1], by the midpoint rule over the texel centres, fine enough for the aerosol
    // lobe (about 0.03 wide in cos(theta)).
    m_scene.set(m_probe, "width", 4096);
    const Texels t = run(ProbePhase, QVector2D(-1, 1));
    m_scene.set(m_probe, "width", 256);
    double molecular = 0, aerosol = 0;
    for (int x = 0; x < t.width; ++x) {
        molecular += t.at(x, 0).x();
        aerosol += t.at(x, 0).y();
        const double c = argumentAt(QVector2D(-1, 1), x, t.width);
        QVERIFY(near(t.at(x, 0).x(), rayleighPhase(c), 1e-5));
        QVERIFY(near(t.at(x, 0).y(), aerosolPhase(c), 1e-4));
    }
    const double dmu = 2.0 / t.width;
    QVERIFY2(near(2 * pi * molecular * dmu, 1, 1e-4), qPrintable(QString::number(2 * pi * molecular * dmu)));
    QVERIFY2(near(2 * pi * aerosol * dmu, 1, 1e-3), qPrintable(QString::number(2 * pi * aerosol * dmu)));
    // Rayleigh: 3/(8 pi) at cos = +-1, 3/(16 pi) at 0; the aerosol lobe peaks toward
    // cos = -1 (the caller passes the reversed view ray).
    const Texels exact = run(ProbePhase, QVector2D(1, 1));
    QVERIFY(near(exact.at(0, 0).x(), 3 / (8 * pi), 1e-6));
    QVERIFY(near(run(ProbePhase, QVector2D(-1, -1)).at(0, 0).x(), 3 / (8 * pi), 1e-6));
    QVERIFY(near(run(ProbePhase, QVector2D(0, 0)).at(0, 0).x(), 3 / (16 * pi), 1e-6));
    QVERIFY(run(ProbePhase, QVector2D(-1, -1)).at(0, 0).y() > 100 * exact.at(0, 0).y());
}

void AtmosphereModelTest::spectralConversion_data()
{
    QTest::addColumn<QVector4D>("spectrum");
    QTest::addColumn<QVector3D>("expected");
    QTest::newRow("flat (1, 1, 1, 1)") << QVector4D(1, 1, 1, 1) << QVector3D(139.88f, 105.88f, 133.64f);
    QTest::newRow("630 nm alone: the first column")
        << QVector4D(1, 0, 0, 0) << QVector3D(137.672389f, -8.6329047f, -1.7181567f);
    QTest::newRow("430 nm alone: the last column")
        << QVector4D(0, 0, 0, 1) << QVector3D(8.5728442f, -11.103385f, 117.47585f);
    QTest::newRow("zero: no offset") << QVector4D() << QVector3D();
}

void AtmosphereModelTest::spectralConversion()
{
    QFETCH(QVector4D, spectrum);
    QFETCH(QVector3D, expected);
    m_scene.set(m_probe, "spectrum", spectrum);
    const QVector4D got = run(ProbeSpectral, QVector2D(0, 1)).at(0, 0);
    for (int c = 0; c < 3; ++c)
        QVERIFY2(near(got[c], expected[c], 1e-4, 1e-5), qPrintable(toText(got)));
}

void AtmosphereModelTest::multipleScatteringFit()
{
    // With a black ground only the fitted part remains: 0.02 (0.217, 0.347, 0.594, 1) /
    // (1 + 5 exp(-17.92 mu)); at mu = 0 one sixth of its value at mu = 1, falling toward 0
    // as the sun sinks.
    m_scene.set(m_tables, "groundAlbedo", QVector4D());
    m_scene.set(m_probe, "lutAltitude", 0.3);
    const QVector4D atZenith = run(ProbeMultipleScattering, QVector2D(1, 1)).at(0, 0);
    const QVector4D atHorizon = run(ProbeMultipleScattering, QVector2D(0, 0)).at(0, 0);
    const QVector4D below = run(ProbeMultipleScattering, QVector2D(-0.5, -0.5)).at(0, 0);
    const double fitAtZenith = 1 / (1 + 5 * std::exp(-17.92));
    const QVector4D spectralShape(0.217f, 0.347f, 0.594f, 1.0f);
    for (int c = 0; c < 4; ++c) {
        QVERIFY2(near(atZenith[c], 0.02 * spectralShape[c] * fitAtZenith, 1e-4), qPrintable(toText(atZenith)));
        QVERIFY2(near(atHorizon[c], atZenith[c] / 6 / fitAtZenith, 1e-4), qPrintable(toText(atHorizon)));
        QVERIFY(below[c] >= 0 && below[c] < 1e-4 * atZenith[c]);
    }

    // The ground bounce against the CPU, through the GPU's own transmittance table.
    m_scene.set(m_tables, "groundAlbedo", QVector4D(0.3f, 0.3f, 0.3f, 0.3f));
    const Table lut = m_scene.read(m_tables->property("transmittance").value<QObject *>()).toTable();
    const Texels withGround = run(ProbeMultipleScattering, QVector2D(-0.2f, 1));
    for (int x = 0; x < withGround.width; x += 5) {
        const double mu = argumentAt(QVector2D(-0.2f, 1), x, withGround.width);
        const Spectrum cpu = multipleScattering(lut, mu, 0.3, earthRadiusKm + 30, Medium {}.groundAlbedo);
        for (int c = 0; c < 4; ++c)
            QVERIFY2(near(withGround.at(x, 0)[c], cpu[c], 2e-3, 1e-7),
                     qPrintable(
                         QStringLiteral("mu %1: GPU %2, CPU %3").arg(mu).arg(withGround.at(x, 0)[c]).arg(cpu[c])));
    }
}

void AtmosphereModelTest::lutLookupClampsToTheEdge()
{
    const Texels lut = m_scene.read(m_tables->property("transmittance").value<QObject *>());
    // Cosines beyond +-1 and altitudes beyond [0, 1] read the edge texels exactly (the
    // clamped coordinate 0 or 1 lies half a texel outside the centre of the edge texel).
    m_scene.set(m_probe, "lutAltitudeRange", QVector2D(-3, -3));
    QCOMPARE(run(ProbeLutLookup, QVector2D(2, 2)).at(0, 0), lut.at(127, 0));
    QCOMPARE(run(ProbeLutLookup, QVector2D(-5, -5)).at(0, 0), lut.at(0, 0));
    m_scene.set(m_probe, "lutAltitudeRange", QVector2D(4, 4));
    QCOMPARE(run(ProbeLutLookup, QVector2D(1.5, 1.5)).at(0, 0), lut.at(127, 127));
    m_scene.set(m_probe, "lutAltitudeRange", QVector2D(0, 1));
}

// The sky-view table is written along skyViewDirectionFromUv and read through
// skyViewUvFromDirection: every texel centre comes back to itself, and its direction is the
// layout's (azimuth 2 pi u from +x, elevation l |l| pi/2 with l = 2v - 1). Near the poles
// single-precision asin loses digits (4e-5 in v two rows from the bottom on llvmpipe), so
// the bound is 1e-4, an eightieth of a row of the 128-row table.
void AtmosphereModelTest::skyViewMappingRoundTrip()
{
    m_scene.set(m_probe, "height", 64);
    const Texels t = run(ProbeSkyViewRoundTrip, QVector2D(0, 1));
    m_scene.set(m_probe, "height", 5);
    QCOMPARE(t.height, 64);
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            const double u = (x + 0.5) / t.width, v = (y + 0.5) / t.height;
            const QVector4D r = t.at(x, y);
            const double l = 2 * v - 1, elevation = l * std::abs(l) * pi / 2, azimuth = 2 * pi * u;
            QVERIFY2(near(r.x(), u, 0, 1e-4) && near(r.y(), v, 0, 1e-4),
                     qPrintable(
                         QStringLiteral("texel (%1, %2) came back as (%3, %4)").arg(u).arg(v).arg(r.x()).arg(r.y())));
            QVERIFY(near(r.z(), std::cos(elevation) * std::cos(azimuth), 0, 1e-5));
            QVERIFY(near(r.w(), std::sin(elevation), 0, 1e-5));
        }
    }
}

QTEST_MAIN(AtmosphereModelTest)
#include "tst_atmospheremodel.moc"
