// The transmittance table rendered by transmittance.frag, read back and compared with the
// CPU evaluation of the same function at every texel centre.
#include "skyscene.h"

#include <QtTest>
#include <cmath>

using namespace skyref;

namespace {

// Two half-float steps (2^-9 relative): rounding to RGBA16F moves a value by up to half a
// step, and single-precision geometry on paths that graze the planet (mu near 0, and the
// chords below the horizon) by up to about one more. Below the smallest normal half the
// spacing is absolute.
bool withinHalfPrecision(double gpu, double cpu)
{
    return std::abs(gpu - cpu) <= std::max(std::abs(cpu) * std::ldexp(1.0, -9), std::ldexp(1.0, -23));
}

Spectrum spectrumOf(const QVector4D &v)
{
    return { v.x(), v.y(), v.z(), v.w() };
}

void applyMedium(SkyScene &scene, QObject *tables, const Medium &m)
{
    scene.set(tables, "aerosolTurbidity", m.aerosolTurbidity);
    scene.set(tables, "aerosolType", m.aerosolType);
    scene.set(tables, "ozoneMeanMonthlyDobson", m.ozoneDobson);
    scene.set(tables, "aerosolHeightScale", m.aerosolHeightScaleKm);
}

} // namespace

class TransmittanceTableTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void referenceMatchesPublishedValues_data();
    void referenceMatchesPublishedValues();
    void everyTexelMatchesReference_data();
    void everyTexelMatchesReference();
    void edgeTexels();
    void independentOfSunAltitudeAndAlbedo();

private:
    SkyScene m_scene;
    QObject *m_tables = nullptr;
};

void TransmittanceTableTest::initTestCase()
{
    QVERIFY(m_scene.load("TablesScene.qml"));
    m_tables = m_scene.object("tables");
    QVERIFY(m_tables);
}

// The CPU evaluation is the yardstick of every texel, so check it first against the
// figures the model is known to produce with the default medium.
void TransmittanceTableTest::referenceMatchesPublishedValues_data()
{
    QTest::addColumn<double>("mu");
    QTest::addColumn<double>("normalizedAltitude");
    QTest::addColumn<QVector4D>("expected");
    QTest::addColumn<double>("relativeTolerance");
    QTest::newRow("zenith sun at the ground") << 1.0 << 0.0 << QVector4D(0.906, 0.871, 0.835, 0.754) << 1e-3;
    QTest::newRow("sun on the horizon at the ground")
        << 0.0 << 0.0 << QVector4D(0.0140, 0.0031, 0.00027, 0.000004) << 2e-2;
}

void TransmittanceTableTest::referenceMatchesPublishedValues()
{
    QFETCH(double, mu);
    QFETCH(double, normalizedAltitude);
    QFETCH(QVector4D, expected);
    QFETCH(double, relativeTolerance);
    const Spectrum t = tableTransmittance(mu, normalizedAltitude, Medium {});
    for (int c = 0; c < 4; ++c)
        QVERIFY2(std::abs(t[c] - expected[c]) <= relativeTolerance * expected[c] + 5e-7,
                 qPrintable(QStringLiteral("channel %1: %2").arg(c).arg(t[c])));
}

void TransmittanceTableTest::everyTexelMatchesReference_data()
{
    QTest::addColumn<double>("turbidity");
    QTest::addColumn<int>("aerosolType");
    QTest::newRow("defaults") << 1.0 << 8;
    QTest::newRow("no aerosols (turbidity 0)") << 0.0 << 8;
    QTest::newRow("background aerosols (type 0)") << 1.0 << 0;
    QTest::newRow("hazy (turbidity 3)") << 3.0 << 8;
}

void TransmittanceTableTest::everyTexelMatchesReference()
{
    QFETCH(double, turbidity);
    QFETCH(int, aerosolType);
    Medium medium;
    medium.aerosolTurbidity = turbidity;
    medium.aerosolType = aerosolType;
    applyMedium(m_scene, m_tables, medium);

    const Texels gpu = m_scene.read(m_tables->property("transmittance").value<QObject *>());
    QCOMPARE(gpu.width, 128);
    QCOMPARE(gpu.height, 128);
    int failures = 0;
    for (int y = 0; y < gpu.height; ++y) {
        for (int x = 0; x < gpu.width; ++x) {
            const Spectrum cpu = tableTransmittance(2 * (x + 0.5) / 128 - 1, (y + 0.5) / 128, medium);
            const Spectrum got = spectrumOf(gpu.at(x, y));
            for (int c = 0; c < 4; ++c) {
                if (!withinHalfPrecision(got[c], cpu[c]) && ++failures <= 5)
                    qWarning("texel (%d, %d) channel %d: GPU %.8g, CPU %.8g", x, y, c, got[c], cpu[c]);
            }
        }
    }
    QCOMPARE(failures, 0);

    // What each medium does to the top row under a zenith sun: without height-independent
    // aerosols almost nothing is left above the texel at 99.6 km, 1 at half precision (the
    // renderer's conversion to half floats may truncate, so 1 - 2^-11 counts as 1 too).
    const QVector4D topZenith = gpu.at(127, 127);
    for (int c = 0; c < 4; ++c) {
        if (aerosolType == 0)
            QVERIFY2(topZenith[c] < 0.999, qPrintable(toText(topZenith)));
        else
            QVERIFY2(topZenith[c] >= 1 - std::ldexp(1.0, -11) && topZenith[c] <= 1, qPrintable(toText(topZenith)));
    }
}

void TransmittanceTableTest::edgeTexels()
{
    applyMedium(m_scene, m_tables, Medium {});
    const Texels gpu = m_scene.read(m_tables->property("transmittance").value<QObject *>());
    // A sun 0.1 or more below the horizon at the bottom row is behind the planet: zero at
    // half precision, in every channel.
    for (int x = 0; 2 * (x + 0.5) / 128 - 1 <= -0.1; ++x)
        QCOMPARE(gpu.at(x, 0), QVector4D(0, 0, 0, 0));
    // Every texel lies in [0, 1] and the bottom row falls monotonically toward the nadir.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            for (int c = 0; c < 4; ++c)
                QVERIFY(gpu.at(x, y)[c] >= 0 && gpu.at(x, y)[c] <= 1);
    for (int x = 1; x < 128; ++x)
        QVERIFY(gpu.at(x, 0).x() >= gpu.at(x - 1, 0).x());
}

void TransmittanceTableTest::independentOfSunAltitudeAndAlbedo()
{
    applyMedium(m_scene, m_tables, Medium {});
    QObject *provider = m_tables->property("transmittance").value<QObject *>();
    const Texels before = m_scene.read(provider);
    m_scene.set(m_tables, "sunDirection", QVector3D(0.6f, 0.0f, 0.8f));
    m_scene.set(m_tables, "eyeAltitude", 20.0);
    m_scene.set(m_tables, "groundAlbedo", QVector4D(0.9f, 0.1f, 0.5f, 0.0f));
    const Texels after = m_scene.read(provider);
    QVERIFY(before.data == after.data);
    m_scene.set(m_tables, "sunDirection", QVector3D(0, 0, 1));
    m_scene.set(m_tables, "eyeAltitude", 0.05);
    m_scene.set(m_tables, "groundAlbedo", QVector4D(0.3f, 0.3f, 0.3f, 0.3f));
}

QTEST_MAIN(TransmittanceTableTest)
#include "tst_transmittance.moc"
