// The cloud march of the sky background shader over grids of view directions, read back:
// the settings that must leave the sky untouched, the horizon, the observer at or above the
// layer, the cut of the transmittance to zero, the noise's 20-tile period and the step
// counts below one.
//
// The clouds' transmittance T is measured through the sun disk: with a disk that covers the
// whole sky above the horizon, the output with sunAlpha A minus the output with sunAlpha 0
// is 0.1 x A x T (the disk is the only part that sunAlpha scales, and the clouds dim it by T).
#include "backgroundtest.h"

#include <QtTest>
#include <cmath>

using namespace skyref;

namespace {

double maxAbs(const QVector4D &v)
{
    return std::max({ std::abs(v.x()), std::abs(v.y()), std::abs(v.z()) });
}

// The elevation (deg) of probe row y in a layout with the given elevation scale.
double elevationDeg(int y, int height, double scale = 1)
{
    return 180 * ((y + 0.5) / height - 0.5) * scale;
}

int differingTexels(const Texels &a, const Texels &b, double relative = 0)
{
    int n = 0;
    for (size_t i = 0; i < a.data.size(); ++i)
        n += maxAbs(a.data[i] - b.data[i]) > relative * std::max(maxAbs(a.data[i]), maxAbs(b.data[i]));
    return n;
}

} // namespace

class CloudsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_probe.load()); }
    void init() { m_probe.reset(); }
    void skyUntouched_data();
    void skyUntouched();
    void heavyCloudsChangeTheSky();
    void noCloudsAtOrBelowTheHorizontal();
    void transmittanceCutToZero();
    void noisePeriodIsTwentyTiles_data();
    void noisePeriodIsTwentyTiles();
    void stepCountsBelowOneCountAsOne_data();
    void stepCountsBelowOneCountAsOne();

private:
    // The clouds' transmittance per texel, measured through the sky-wide disk.
    std::vector<double> transmittance(const QVariantMap &settings);

    BackgroundProbe m_probe;
};

void CloudsTest::skyUntouched_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<double>("eyeAltitudeKm");
    const QVariantMap heavy { { "cloudCoverage", 0.9 }, { "cloudDensityScale", 4.0 } };
    auto with = [&heavy](QVariantMap extra) {
        QVariantMap m = heavy;
        m.insert("cloudsEnabled", true);
        m.insert(extra);
        return m;
    };
    QTest::newRow("disabled: the other cloud settings do nothing") << heavy << 0.05;
    QTest::newRow("coverage 0") << with({ { "cloudCoverage", 0.0 } }) << 0.05;
    QTest::newRow("coverage below 0") << with({ { "cloudCoverage", -0.5 } }) << 0.05;
    QTest::newRow("density scale 0") << with({ { "cloudDensityScale", 0.0 } }) << 0.05;
    QTest::newRow("observer at the cloud base") << with({}) << 3.3;
    QTest::newRow("observer inside the layer") << with({}) << 4.0;
    QTest::newRow("observer above the layer") << with({}) << 6.0;
    QTest::newRow("top equal to the base") << with({ { "cloudTopKm", 3.3 } }) << 0.05;
    QTest::newRow("top below the base") << with({ { "cloudTopKm", 2.0 } }) << 0.05;
}

// Each row gives the very output of the clouds switched off (T = 1, no cloud light).
void CloudsTest::skyUntouched()
{
    QFETCH(QVariantMap, settings);
    QFETCH(double, eyeAltitudeKm);
    m_probe.set("eyeAltitude", eyeAltitudeKm);
    const Texels clear = m_probe.read();
    m_probe.set(settings);
    const Texels out = m_probe.read();
    QVERIFY(!clear.isNull() && !out.isNull());
    QCOMPARE(differingTexels(out, clear), 0);
}

// The same heavy clouds enabled from the ground change much of the sky, so the rows above
// do test something.
void CloudsTest::heavyCloudsChangeTheSky()
{
    const Texels clear = m_probe.read();
    m_probe.set({ { "cloudsEnabled", true }, { "cloudCoverage", 0.9 }, { "cloudDensityScale", 4.0 } });
    const Texels cloudy = m_probe.read();
    QVERIFY(!clear.isNull() && !cloudy.isNull());
    const int changed = differingTexels(cloudy, clear, 0.01);
    QVERIFY2(changed > clear.width * clear.height / 8, qPrintable(QString::number(changed)));
}

// Default clouds: every direction at or below the horizontal, and every one too low for the
// march to reach the base within cloudMaxDistanceKm (below about 2 deg), passes untouched.
void CloudsTest::noCloudsAtOrBelowTheHorizontal()
{
    const Texels clear = m_probe.read();
    m_probe.set({ { "cloudsEnabled", true }, { "cloudCoverage", 0.7 } });
    const Texels cloudy = m_probe.read();
    QVERIFY(!clear.isNull() && !cloudy.isNull());
    int changedAbove = 0;
    for (int y = 0; y < clear.height; ++y)
        for (int x = 0; x < clear.width; ++x) {
            const bool same = clear.at(x, y) == cloudy.at(x, y);
            if (elevationDeg(y, clear.height) < 1.9)
                QVERIFY2(
                    same,
                    qPrintable(
                        QStringLiteral("texel (%1, %2) at %3 deg").arg(x).arg(y).arg(elevationDeg(y, clear.height))));
            else
                changedAbove += !same;
        }
    QVERIFY(changedAbove > 0);
}

std::vector<double> CloudsTest::transmittance(const QVariantMap &settings)
{
    const double sunAlpha = 1000;
    m_probe.set(settings);
    m_probe.set({ { "cloudsEnabled", true },
                  { "sunDiskInnerAngle", 181.0 },
                  { "sunDiskOuterAngle", 182.0 },
                  { "sunAlpha", 0.0 } });
    const Texels without = m_probe.read();
    m_probe.set("sunAlpha", sunAlpha);
    const Texels with = m_probe.read();
    if (with.isNull() || without.isNull())
        return {};
    std::vector<double> t(with.data.size());
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = (with.data[i].y() - without.data[i].y()) / (0.1 * sunAlpha);
    return t;
}

// Thick clouds: where the march's T falls below 0.01 it becomes exactly 0, so no texel holds
// a transmittance between 0 and 0.01. Above the horizon T is 1 below about 2 deg.
void CloudsTest::transmittanceCutToZero()
{
    const std::vector<double> t = transmittance({ { "elevationScale", 0.5 },
                                                  { "elevationOffset", pi / 4 },
                                                  { "cloudCoverage", 1.0 },
                                                  { "cloudDensityScale", 6.0 } });
    QVERIFY(!t.empty());
    const int width = 64, height = 32;
    int opaque = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double value = t[size_t(y) * width + x];
            const double elevation = elevationDeg(y, height, 0.5) + 45;
            QVERIFY2(value >= -1e-6 && value <= 1 + 1e-6, qPrintable(QString::number(value)));
            QVERIFY2(value == 0 || value >= 0.01 - 1e-5,
                     qPrintable(QStringLiteral("texel (%1, %2): T %3").arg(x).arg(y).arg(value)));
            if (elevation < 1.9)
                QVERIFY2(std::abs(value - 1) < 1e-5,
                         qPrintable(QStringLiteral("%1 deg: T %2").arg(elevation).arg(value)));
            opaque += value == 0;
        }
    QVERIFY2(opaque > width * height / 4, qPrintable(QString::number(opaque)));
}

void CloudsTest::noisePeriodIsTwentyTiles_data()
{
    QTest::addColumn<QVariantMap>("shift");
    QTest::addColumn<bool>("samePattern");
    const double tile = 6.0; // cloudScale, km
    QTest::newRow("wind 20 tiles along x") << QVariantMap { { "cloudWindOffset", QVector2D(20 * tile, 0) } } << true;
    QTest::newRow("wind 20 tiles along z") << QVariantMap { { "cloudWindOffset", QVector2D(0, -20 * tile) } } << true;
    QTest::newRow("time 20 tiles") << QVariantMap { { "cloudTimeOffset", 20.0 } } << true;
    QTest::newRow("wind 1 tile: base moves a tile, warp and coverage do not repeat")
        << QVariantMap { { "cloudWindOffset", QVector2D(tile, 0) } } << false;
    QTest::newRow("wind 5 tiles") << QVariantMap { { "cloudWindOffset", QVector2D(5 * tile, 0) } } << false;
}

// The base coordinates repeat every tile, the warp every 1/0.35 and the coverage every 5
// tiles: the pattern repeats after 20 tiles and not after one. Filtering a coordinate 20
// tiles further out rounds differently, hence the small tolerance.
void CloudsTest::noisePeriodIsTwentyTiles()
{
    QFETCH(QVariantMap, shift);
    QFETCH(bool, samePattern);
    const QVariantMap clouds {
        { "cloudsEnabled", true }, { "cloudCoverage", 0.6 }, { "elevationScale", 0.5 }, { "elevationOffset", pi / 4 }
    };
    m_probe.set(clouds);
    const Texels reference = m_probe.read();
    m_probe.set(shift);
    const Texels shifted = m_probe.read();
    QVERIFY(!reference.isNull() && !shifted.isNull());
    const int differing = differingTexels(reference, shifted, 0.02);
    if (samePattern)
        QVERIFY2(differing <= reference.width * reference.height / 100, qPrintable(QString::number(differing)));
    else
        QVERIFY2(differing > reference.width * reference.height / 10, qPrintable(QString::number(differing)));
}

void CloudsTest::stepCountsBelowOneCountAsOne_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<int>("steps");
    QTest::newRow("primary steps 0") << QByteArray("cloudPrimarySteps") << 0;
    QTest::newRow("primary steps -3") << QByteArray("cloudPrimarySteps") << -3;
    QTest::newRow("light steps 0") << QByteArray("cloudLightSteps") << 0;
    QTest::newRow("light steps -2") << QByteArray("cloudLightSteps") << -2;
}

void CloudsTest::stepCountsBelowOneCountAsOne()
{
    QFETCH(QByteArray, property);
    QFETCH(int, steps);
    m_probe.set({ { "cloudsEnabled", true },
                  { "cloudCoverage", 0.8 },
                  { "elevationScale", 0.5 },
                  { "elevationOffset", pi / 4 },
                  { QString::fromLatin1(property), 1 } });
    const Texels one = m_probe.read();
    m_probe.set(property.constData(), steps);
    const Texels out = m_probe.read();
    QVERIFY(!one.isNull() && !out.isNull());
    QCOMPARE(differingTexels(out, one), 0);
    // One step is not no step: the clouds are there.
    m_probe.set("cloudsEnabled", false);
    QVERIFY(differingTexels(m_probe.read(), one) > 0);
}

QTEST_MAIN(CloudsTest)
#include "tst_clouds.moc"
