// The sky-view table rendered by skytexture.frag (reading the GPU's transmittance table),
// read back: its symmetries, the observer above the atmosphere, every texel against the
// CPU evaluation of the same 16-step march, and the accuracy of that march against a fine
// 256-step march of the same model.
#include "skyscene.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentMap>
#include <QtTest>
#include <cmath>

using namespace skyref;

namespace {

constexpr int tableSize = 128;

double maxRgb(const QVector4D &v)
{
    return std::max({ std::abs(v.x()), std::abs(v.y()), std::abs(v.z()) });
}
double maxRgb(const Rgb &v)
{
    return std::max({ std::abs(v[0]), std::abs(v[1]), std::abs(v[2]) });
}

// The largest channel difference relative to the larger of the two texels' brightest channel.
double relativeDifference(const QVector4D &a, const QVector4D &b)
{
    const double scale = std::max(maxRgb(a), maxRgb(b));
    return scale == 0 ? 0 : maxRgb(a - b) / scale;
}

double relativeDifference(const QVector4D &gpu, const Rgb &cpu)
{
    const double scale = std::max(maxRgb(gpu), maxRgb(cpu));
    const double diff
        = std::max({ std::abs(gpu.x() - cpu[0]), std::abs(gpu.y() - cpu[1]), std::abs(gpu.z() - cpu[2]) });
    return scale == 0 ? 0 : diff / scale;
}

} // namespace

class SkyViewTableTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void zenithAndNadirRowsAreUniform();
    void zenithSunGivesEqualColumns();
    void sunInTheYzPlaneMirrorsAboutQuarterColumns_data();
    void sunInTheYzPlaneMirrorsAboutQuarterColumns();
    void observerAboveTheAtmosphere_data();
    void observerAboveTheAtmosphere();
    void everyTexelMatchesReference_data();
    void everyTexelMatchesReference();
    void accuracyAgainstFineMarch();

private:
    Texels skyView() { return m_scene.read(m_tables->property("skyView").value<QObject *>()); }
    Table transmittance() { return m_scene.read(m_tables->property("transmittance").value<QObject *>()).toTable(); }

    SkyScene m_scene;
    QObject *m_tables = nullptr;
};

void SkyViewTableTest::initTestCase()
{
    QVERIFY(m_scene.load("TablesScene.qml"));
    m_tables = m_scene.object("tables");
    QVERIFY(m_tables);
}

void SkyViewTableTest::init()
{
    m_scene.set(m_tables, "eyeAltitude", 0.05);
    m_scene.set(m_tables, "sunDirection", toQt(sunAt(30)));
    m_scene.set(m_tables, "groundAlbedo", QVector4D(0.3f, 0.3f, 0.3f, 0.3f));
}

void SkyViewTableTest::zenithAndNadirRowsAreUniform()
{
    // No texel centre lies on v = 1 or v = 0; the probe runs the table's shader on exactly
    // those rows, across all azimuths, with the sun off every symmetry plane.
    QObject *probe = m_scene.object("skyViewProbe");
    m_scene.set(m_tables, "sunDirection", toQt(sunAt(35, 20)));
    for (float v : { 1.0f, 0.0f }) {
        m_scene.set(probe, "uvMin", QVector2D(0, v));
        m_scene.set(probe, "uvMax", QVector2D(1, v));
        const Texels row = m_scene.read(probe);
        QVERIFY(maxRgb(row.at(0, 0)) > 0);
        for (int x = 1; x < row.width; ++x)
            QVERIFY2(relativeDifference(row.at(x, 0), row.at(0, 0)) < 1e-4,
                     qPrintable(QStringLiteral("v %1, texel %2: %3 vs %4")
                                    .arg(v)
                                    .arg(x)
                                    .arg(toText(row.at(x, 0)), toText(row.at(0, 0)))));
    }
}

void SkyViewTableTest::zenithSunGivesEqualColumns()
{
    m_scene.set(m_tables, "sunDirection", QVector3D(0, 0, 1));
    const Texels t = skyView();
    for (int y = 0; y < tableSize; ++y)
        for (int x = 1; x < tableSize; ++x)
            QVERIFY2(relativeDifference(t.at(x, y), t.at(0, y)) < 2e-3,
                     qPrintable(QStringLiteral("row %1, column %2").arg(y).arg(x)));
}

void SkyViewTableTest::sunInTheYzPlaneMirrorsAboutQuarterColumns_data()
{
    QTest::addColumn<double>("elevationDeg");
    QTest::addColumn<double>("azimuthDeg");
    QTest::newRow("sun at 30 deg toward +y") << 30.0 << 90.0;
    QTest::newRow("sun at 5 deg toward -y") << 5.0 << -90.0;
    QTest::newRow("sun 3 deg below the horizon") << -3.0 << 90.0;
}

void SkyViewTableTest::sunInTheYzPlaneMirrorsAboutQuarterColumns()
{
    QFETCH(double, elevationDeg);
    QFETCH(double, azimuthDeg);
    m_scene.set(m_tables, "sunDirection", toQt(sunAt(elevationDeg, azimuthDeg)));
    const Texels t = skyView();
    // Column x sits at u = (x + 0.5) / 128; its mirror about u = 0.25 (and 0.75) is 63 - x
    // (mod 128).
    for (int y = 0; y < tableSize; ++y)
        for (int x = 0; x < tableSize; ++x) {
            const int mirrored = (63 - x + tableSize) % tableSize;
            QVERIFY2(relativeDifference(t.at(x, y), t.at(mirrored, y)) < 2e-3,
                     qPrintable(QStringLiteral("row %1: column %2 %3, column %4 %5")
                                    .arg(y)
                                    .arg(x)
                                    .arg(toText(t.at(x, y)))
                                    .arg(mirrored)
                                    .arg(toText(t.at(mirrored, y)))));
        }
}

void SkyViewTableTest::observerAboveTheAtmosphere_data()
{
    QTest::addColumn<double>("eyeAltitudeKm");
    QTest::newRow("on the outer sphere (100 km)") << 100.0;
    QTest::newRow("above it (150 km)") << 150.0;
    QTest::newRow("far above it (2000 km)") << 2000.0;
}

void SkyViewTableTest::observerAboveTheAtmosphere()
{
    QFETCH(double, eyeAltitudeKm);
    m_scene.set(m_tables, "eyeAltitude", eyeAltitudeKm);
    const Texels t = skyView();
    const Vec3 observer { 0, 0, earthRadiusKm + eyeAltitudeKm };
    int misses = 0, hits = 0, lit = 0;
    for (int y = 0; y < tableSize; ++y)
        for (int x = 0; x < tableSize; ++x) {
            const Vec3 dir = skyViewDirection((x + 0.5) / tableSize, (y + 0.5) / tableSize);
            const bool missesAtmosphere = raySphere(observer, dir, atmosphereRadiusKm) < 0;
            if (y >= tableSize / 2)
                QVERIFY(missesAtmosphere); // every ray above the horizontal misses it
            if (missesAtmosphere) {
                ++misses;
                QCOMPARE(t.at(x, y), QVector4D(0, 0, 0, 1));
            } else {
                ++hits;
                lit += maxRgb(t.at(x, y)) > 0;
            }
        }
    QVERIFY(misses >= tableSize * tableSize / 2);
    // Rays that enter see the atmosphere, most of it in sunlight.
    QVERIFY(hits > 0);
    QVERIFY2(lit > hits / 2, qPrintable(QStringLiteral("%1 of %2 lit").arg(lit).arg(hits)));
}

void SkyViewTableTest::everyTexelMatchesReference_data()
{
    QTest::addColumn<double>("elevationDeg");
    QTest::addColumn<double>("azimuthDeg");
    QTest::addColumn<double>("eyeAltitudeKm");
    QTest::addColumn<double>("albedo");
    QTest::newRow("zenith sun") << 90.0 << 0.0 << 0.05 << 0.3;
    QTest::newRow("sun at 30 deg") << 30.0 << 90.0 << 0.05 << 0.3;
    QTest::newRow("sun at 4 deg, off the y-z plane") << 4.0 << 40.0 << 0.05 << 0.3;
    QTest::newRow("sun 4 deg below the horizon") << -4.0 << 90.0 << 0.05 << 0.3;
    QTest::newRow("sun 15 deg below the horizon: near black") << -15.0 << 90.0 << 0.05 << 0.3;
    QTest::newRow("black ground: no ground bounce") << 30.0 << 90.0 << 0.05 << 0.0;
    QTest::newRow("observer at 30 km") << 20.0 << 90.0 << 30.0 << 0.3;
    // Rays entering from space once came out black wherever single precision could not place
    // the march's start inside the outer sphere.
    QTest::newRow("observer above the atmosphere: entering rays lit") << 20.0 << 90.0 << 150.0 << 0.3;
}

// The tolerance: 2 % of the texel's brightest channel. Half-float storage of the two tables
// accounts for 0.1 %; the rest is single-precision geometry near the horizon, where the
// ground distance rests on |o|^2 - R^2 of two numbers near 4e7 km^2.
void SkyViewTableTest::everyTexelMatchesReference()
{
    QFETCH(double, elevationDeg);
    QFETCH(double, azimuthDeg);
    QFETCH(double, eyeAltitudeKm);
    QFETCH(double, albedo);
    SkyView sky;
    sky.sunDirection = sunAt(elevationDeg, azimuthDeg);
    sky.eyeAltitudeKm = eyeAltitudeKm;
    sky.medium.groundAlbedo = { albedo, albedo, albedo, albedo };
    m_scene.set(m_tables, "sunDirection", toQt(sky.sunDirection));
    m_scene.set(m_tables, "eyeAltitude", eyeAltitudeKm);
    m_scene.set(m_tables, "groundAlbedo", QVector4D(albedo, albedo, albedo, albedo));
    const Table lut = transmittance();
    const Texels t = skyView();

    double worst = 0;
    int worstX = 0, worstY = 0;
    for (int y = 0; y < tableSize; ++y)
        for (int x = 0; x < tableSize; ++x) {
            const QVector4D gpu = t.at(x, y);
            QCOMPARE(gpu.w(), 1.0f);
            const Rgb cpu = skyViewRadiance(sky, lut, skyViewDirection((x + 0.5) / tableSize, (y + 0.5) / tableSize));
            // Near-black texels (night side, space) compare absolutely.
            const double error = std::max(maxRgb(gpu), maxRgb(cpu)) < 1e-3
                                     ? maxRgb(gpu - QVector4D(cpu[0], cpu[1], cpu[2], 1)) * 1e3 * 0.02
                                     : relativeDifference(gpu, cpu);
            if (error > worst) {
                worst = error;
                worstX = x;
                worstY = y;
            }
        }
    qInfo("largest relative difference %.4f at texel (%d, %d)", worst, worstX, worstY);
    QVERIFY2(worst < 0.02, qPrintable(QStringLiteral("%1 at texel (%2, %3)").arg(worst).arg(worstX).arg(worstY)));
}

// How far the table's 16 closed-form steps (with the sun's light from the transmittance
// table) lie from a fine march of the same model: 256 plain steps with the sun's
// transmittance marched directly. Printed for the README; the bound only guards against a
// regression of the figure. With PLOT_DATA_DIR set, every sample's error is also written
// there (zenithra-skyview-error.tsv) for the README's map of it (tools/plots).
void SkyViewTableTest::accuracyAgainstFineMarch()
{
    QString series = QStringLiteral("sun_elevation_deg\tazimuth_from_sun_deg\televation_deg\trelative_error\n");
    for (double elevationDeg : { 60.0, 30.0, 10.0 }) {
        SkyView sky;
        sky.sunDirection = sunAt(elevationDeg);
        m_scene.set(m_tables, "sunDirection", toQt(sky.sunDirection));
        const Table lut = transmittance();
        const Texels t = skyView();
        // The fine march is the slow part: texels of every fourth column, on the global pool.
        struct Sample
        {
            int x, y;
            double error = 0;
        };
        std::vector<Sample> samples;
        for (int y = tableSize / 2; y < tableSize; ++y)
            for (int x = 0; x < tableSize; x += 4)
                samples.push_back({ x, y });
        QtConcurrent::blockingMap(samples, [&](Sample &s) {
            const Vec3 dir = skyViewDirection((s.x + 0.5) / tableSize, (s.y + 0.5) / tableSize);
            s.error = relativeDifference(t.at(s.x, s.y), skyViewRadianceFineMarch(sky, lut, dir, 256));
        });
        double worst = 0, worstAwayFromSun = 0, awayElevationDeg = 0, sum = 0;
        int worstX = 0, worstY = 0;
        for (const Sample &s : samples) {
            const Vec3 dir = skyViewDirection((s.x + 0.5) / tableSize, (s.y + 0.5) / tableSize);
            // sunAt puts the sun at azimuth 90 deg, the table's column u = 0.25.
            series += QStringLiteral("%1\t%2\t%3\t%4\n")
                          .arg(elevationDeg)
                          .arg(360.0 * (s.x + 0.5) / tableSize - 90.0, 0, 'f', 3)
                          .arg(std::asin(dir.z) * 180 / pi, 0, 'f', 3)
                          .arg(s.error, 0, 'g', 5);
            if (std::acos(dot(dir, sky.sunDirection)) > 10 * pi / 180 && s.error > worstAwayFromSun) {
                worstAwayFromSun = s.error;
                awayElevationDeg = std::asin(dir.z) * 180 / pi;
            }
            sum += s.error;
            if (s.error > worst) {
                worst = s.error;
                worstX = s.x;
                worstY = s.y;
            }
        }
        const double count = double(samples.size());
        const Vec3 at = skyViewDirection((worstX + 0.5) / tableSize, (worstY + 0.5) / tableSize);
        qInfo("sun at %.0f deg: largest relative error of the sky radiance over the upper hemisphere "
              "%.1f %% (at %.1f deg from the sun, %.1f deg elevation); beyond 10 deg from the sun %.1f %% "
              "(at %.1f deg elevation); mean %.1f %%",
              elevationDeg, 100 * worst, std::acos(dot(at, sky.sunDirection)) * 180 / pi, std::asin(at.z) * 180 / pi,
              100 * worstAwayFromSun, awayElevationDeg, 100 * sum / count);
        QVERIFY(worst < 0.8);
    }
    const QString dir = qEnvironmentVariable("PLOT_DATA_DIR");
    if (!dir.isEmpty()) {
        QFile file(dir + QStringLiteral("/zenithra-skyview-error.tsv"));
        QVERIFY2(QDir().mkpath(dir) && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                     && file.write(series.toUtf8()) == series.toUtf8().size(),
                 qPrintable(file.fileName() + QStringLiteral(": ") + file.errorString()));
    }
}

QTEST_MAIN(SkyViewTableTest)
#include "tst_skyview.moc"
