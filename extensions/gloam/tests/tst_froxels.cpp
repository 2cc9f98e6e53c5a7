// The froxel grid, read back from the extension's result and compared with an independent
// evaluation on the CPU of the same camera, volume and lights: density inside and outside
// volumes, the height falloff, point-light distance falloff, spot cones, IES profiles and
// hidden lights.
//
// From the integrated texels of two consecutive slices the test recovers each froxel's own
// extinction sigma = -ln(T1 / T0) / pathLength and its source J = (L1 - L0) / (T0 (1 - T1 / T0)),
// which for the fog of these scenes is colour * sum(light radiance * phase).
#include "duskmereextension.h"
#include "froxelatlaslayout.h"
#include "iesprofile.h"
#include "pixels.h"
#include "quickfixture.h"
#include "testtimeouts.h"
#include "texelreadback.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QRegularExpression>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>
#include <QVector3D>
#include <QFloat16>
#include <QtQuick3D/QQuick3DTextureData>
#include <QtQuick3D/private/qquick3dnode_p.h>
#include <QtQuick3D/private/qquick3dtexture_p.h>
#include <QtQuick3D/private/qquick3dviewport_p.h>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

using namespace gloam;

namespace {

constexpr int w = 16, h = 12, d = 32;
constexpr double near = 1.0, far = 1000.0;
constexpr double tanHalfFovY = 0.5773502691896258; // default 60 degree vertical field of view
constexpr double aspect = 320.0 / 240.0;
constexpr double phaseG = 0.3;
constexpr double densityLength = 2000.0; // scene units per unit of density

// Slice edge depth for the extension's depthDistribution k: linear at k = 0, exponential
// (near * (far / near)^t) at k = 1, the blend z = near + (far - near) (e^(at) - 1) / (e^a - 1),
// a = k ln(far / near), between. The scene runs at k = 1 unless a test says otherwise.
double depthAt(double slice, double k = 1.0)
{
    const double t = slice / d, a = k * std::log(far / near);
    return a == 0.0 ? near + (far - near) * t : near + (far - near) * std::expm1(a * t) / std::expm1(a);
}

// The ray through the centre of column (x, y), scaled to unit depth along -z.
QVector3D columnRay(int x, int y)
{
    const double ndcX = (x + 0.5) / w * 2.0 - 1.0, ndcY = (y + 0.5) / h * 2.0 - 1.0;
    return QVector3D(float(ndcX * tanHalfFovY * aspect), float(ndcY * tanHalfFovY), -1.0f);
}

QVector3D froxelCentre(int x, int y, int s, double k = 1.0)
{
    return columnRay(x, y) * float(depthAt(s + 0.5, k));
}
double pathLength(int x, int y, int s)
{
    return (depthAt(s + 1) - depthAt(s)) * columnRay(x, y).length();
}

// The spot cone: smooth in the cosine between the outer and the inner half angle.
double coneFactor(double cosAngle, double cosOuter, double cosInner)
{
    const double t = std::clamp((cosAngle - cosOuter) / (cosInner - cosOuter), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Henyey-Greenstein, per steradian.
double phase(double cosTheta, double g = phaseG)
{
    const double g2 = g * g;
    return (1.0 - g2) / (4.0 * M_PI * std::pow(1.0 + g2 - 2.0 * g * cosTheta, 1.5));
}

struct Froxel
{
    double sigma = 0.0;      // extinction per scene unit
    QVector3D source;        // J, per unit of scattering
    double opacity = 0.0;    // 1 - slice transmittance
    double transmittance = 1.0; // in front of the slice
};

struct Grid
{
    extkit::TexelImage image;
    int columns = FroxelAtlasLayout(w, h, d).tileColumns();

    bool isNull() const { return image.isNull(); }
    QVector4D texel(int x, int y, int s) const { return image.at((s % columns) * w + x, (s / columns) * h + y); }
    QVector4D before(int x, int y, int s) const { return s == 0 ? QVector4D(0, 0, 0, 1) : texel(x, y, s - 1); }

    Froxel froxel(int x, int y, int s) const
    {
        const QVector4D a = before(x, y, s), b = texel(x, y, s);
        Froxel f;
        f.transmittance = a.w();
        const double sliceT = a.w() > 0.0f ? double(b.w()) / a.w() : 1.0;
        f.opacity = 1.0 - sliceT;
        f.sigma = sliceT > 0.0 ? -std::log(sliceT) / pathLength(x, y, s) : INFINITY;
        if (f.opacity > 1e-6 && a.w() > 0.0f)
            f.source = (b.toVector3D() - a.toVector3D()) / float(a.w() * f.opacity);
        return f;
    }
};

QString profilePath(const char *name)
{
    return QStringLiteral(DUSKMERE_ASSETS "/") + QLatin1String(name);
}

// The start of a mismatch message: which froxel, where its centre lies, what it holds.
QString describeFroxel(int x, int y, int slice, const QVector3D &centre, double source)
{
    return QStringLiteral("froxel (%1, %2, %3) at (%4, %5, %6): source %7")
        .arg(x)
        .arg(y)
        .arg(slice)
        .arg(centre.x())
        .arg(centre.y())
        .arg(centre.z())
        .arg(source);
}

} // namespace

class FroxelsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void noFogOutsideVolumes_data();
    void noFogOutsideVolumes();
    void extinctionFollowsDensity_data();
    void extinctionFollowsDensity();
    void heightFalloff_data();
    void heightFalloff();
    void pointLightFallsOffWithDistance();
    void ownFogSettingsOverrideTheKind_data();
    void ownFogSettingsOverrideTheKind();
    void ambientAndEmissionAddTheirLight_data();
    void ambientAndEmissionAddTheirLight();
    void anisotropyShapesTheScattering_data();
    void anisotropyShapesTheScattering();
    void edgeFadeSoftensTheBoundary_data();
    void edgeFadeSoftensTheBoundary();
    void clearingVolumeTakesFogAway_data();
    void clearingVolumeTakesFogAway();
    void densityTextureShapesTheDensity_data();
    void densityTextureShapesTheDensity();
    void unusableDensityTextureIsReported_data();
    void unusableDensityTextureIsReported();
    void spotLightOnlyInsideItsCone();
    void occludersShadowTheirLights_data();
    void occludersShadowTheirLights();
    void switchedOnShadowShowsAtOnce_data();
    void switchedOnShadowShowsAtOnce();
    void selfShadowingDimsTheSunThroughASlab_data();
    void selfShadowingDimsTheSunThroughASlab();
    void selfShadowingDimsASpotBehindADenseVolume_data();
    void selfShadowingDimsASpotBehindADenseVolume();
    void lightsAreSkippedOnlyWhereTheyAddNothing_data();
    void lightsAreSkippedOnlyWhereTheyAddNothing();
    void iesProfileShapesTheLight_data();
    void iesProfileShapesTheLight();
    void hiddenLightsAddNothing_data();
    void hiddenLightsAddNothing();
    void lightsAddedOrMovedLaterAreGathered();
    void noiseModulatesAndDrifts();
    void stillViewConverges();
    void changingFogTakesUpEverySlice();
    void panLeavesNoTrail();
    void turnedLightLeavesNoOldFog_data();
    void turnedLightLeavesNoOldFog();
    void changeSettlesWithoutReads();
    void emptyGridIsNotRecomputed();
    void badSettingsAreRepairedWithAWarning_data();
    void badSettingsAreRepairedWithAWarning();

private:
    QObject *object(const char *id) const { return m_fixture->byId(QString::fromLatin1(id)); }
    void set(const char *id, const char *property, const QVariant &value)
    {
        QVERIFY2(object(id)->setProperty(property, value), property);
    }
    Grid read()
    {
        m_fixture->waitFrames(2);
        return { extkit::testing::readTexels(m_fixture->window(), object("froxels")) };
    }
    // The grid's updates so far (renders of the extension, not the frames that keep up a
    // blend's settling); true once there were more than `count`, asking for a frame if not.
    qint64 updates() const { return extkit::testing::renderCount(object("froxels")); }
    bool updatedSince(qint64 count) const
    {
        m_fixture->window()->update();
        return updates() > count;
    }
    // Compares every froxel's source with `expected` where the slice is dense enough to
    // measure; returns the largest expected value seen, for the caller's sanity checks.
    double compareSources(const Grid &grid,
                          const std::function<QVector3D(const QVector3D &, const QVector3D &)> &expected,
                          double relativeTolerance);

    std::unique_ptr<QuickFixture> m_fixture;
};

void FroxelsTest::initTestCase()
{
    m_fixture = std::make_unique<QuickFixture>();
    m_fixture->engine().rootContext()->setContextProperty("profileDir", QStringLiteral(DUSKMERE_ASSETS));
    QVERIFY(m_fixture->load(QUrl::fromLocalFile(QStringLiteral(GLOAM_TESTS_DIR "/FroxelScene.qml"))));
    QVERIFY(m_fixture->waitFrames(3));
    const Grid grid = read();
    QVERIFY2(!grid.isNull(), "no froxel result");
    // Tiles of W x H for D slices in rows of ceil(sqrt(D)), and the header row above them.
    QCOMPARE(grid.image.width, w * 6);
    QCOMPARE(grid.image.height, h * 6 + 1);
    QCOMPARE(grid.image.at(0, h * 6), QVector4D(w, h, d, 2718.25f));
    QCOMPARE(grid.image.at(1, h * 6), QVector4D(float(std::log(far / near)), near, far, 2718.25f));
}

void FroxelsTest::init()
{
    for (const char *light : { "pointLight", "spotLight", "directionalLight" })
        set(light, "visible", false);
    set("hiddenParent", "visible", false);
    set("occluder", "visible", false);
    set("farOccluder", "visible", false);
    for (const char *light : { "pointLight", "spotLight", "directionalLight" })
        set(light, "castsShadow", false);
    set("directionalLight", "eulerRotation", QVector3D(0, 90, 0));
    set("pointLight", "position", QVector3D(0, 0, -300));
    set("volume", "type", 1);
    set("volume", "position", QVector3D(0, 0, -500));
    set("volume", "extents", QVector3D(5000, 5000, 5000));
    set("volume", "density", 0.5);
    set("volume", "heightEnabled", false);
    set("volume", "noiseScale", 0.0);
    set("volume", "color", QColor(Qt::white));
    set("volume", "anisotropy", phaseG);
    set("volume", "edgeFade", 0.1);
    set("volume", "emissionEnergy", 0.0);
    set("volume", "densityTexture", QVariant::fromValue<QQuick3DTexture *>(nullptr));
    set("secondVolume", "visible", false);
    set("pointLightFog", "fogEnergy", 1.0);
    set("pointLightFog", "enabled", true);
    set("froxels", "pointLightFogEnergy", 1.0);
    set("froxels", "ambientEnergy", 0.0);
    set("froxels", "ambientFromEnvironment", false);
    set("sceneEnvironment", "clearColor", QColor(Qt::black));
    set("froxels", "iesTexture", QVariant::fromValue<QQuick3DTexture *>(nullptr));
    set("profileIndex", "index", 1);
    set("froxels", "temporalBlend", 0.0);
    set("froxels", "selfShadowing", false);
    set("froxels", "selfShadowSteps", 8);
    set("camera", "eulerRotation", QVector3D());
}

namespace {

// Mean absolute difference of the integrated light of two grids, over the mean light of `b`.
// The extension's scene clock, run by the test: `stepSeconds` on in every frame, from the
// window's afterAnimating as an animation would, after `eachFrame(frame)`; no clock again
// (NaN) once stopped or gone.
class SceneClock
{
public:
    SceneClock(QQuickWindow *window, QObject *froxels, double stepSeconds, std::function<void(int)> eachFrame = {})
        : m_froxels(froxels)
    {
        m_ticking = QObject::connect(window, &QQuickWindow::afterAnimating, froxels,
                                     [this, stepSeconds, eachFrame = std::move(eachFrame)] {
                                         ++m_frames;
                                         if (eachFrame)
                                             eachFrame(m_frames);
                                         m_froxels->setProperty("sceneTime", double(m_frames) * stepSeconds);
                                     });
    }
    SceneClock(const SceneClock &) = delete;
    SceneClock &operator=(const SceneClock &) = delete;
    ~SceneClock() { stop(); }

    void stop()
    {
        QObject::disconnect(m_ticking);
        m_froxels->setProperty("sceneTime", std::numeric_limits<double>::quiet_NaN());
    }
    int frames() const { return m_frames; }

private:
    QObject *m_froxels;
    QMetaObject::Connection m_ticking;
    int m_frames = 0;
};

double relativeChange(const extkit::TexelImage &a, const extkit::TexelImage &b)
{
    double difference = 0.0, total = 0.0;
    for (qsizetype i = 0; i < b.texels.size() - b.width; ++i) { // the tiles, not the header row
        difference += std::abs(a.texels[i].x() - b.texels[i].x());
        total += std::abs(b.texels[i].x());
    }
    return total > 0.0 ? difference / total : 0.0;
}

} // namespace

double FroxelsTest::compareSources(const Grid &grid,
                                   const std::function<QVector3D(const QVector3D &, const QVector3D &)> &expected,
                                   double relativeTolerance)
{
    double largest = 0.0;
    int compared = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int s = 0; s < d; ++s) {
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const QVector3D p = froxelCentre(x, y, s);
                    const QVector3D towardCamera = -columnRay(x, y).normalized();
                    const QVector3D want = expected(p, towardCamera);
                    if (pass == 0) {
                        largest = std::max(largest, double(want.x()));
                        continue;
                    }
                    const Froxel f = grid.froxel(x, y, s);
                    if (f.opacity < 0.02 || f.transmittance < 0.05)
                        continue; // too thin or too deep to measure in the stored precision
                    ++compared;
                    const double tolerance = relativeTolerance * double(want.x()) + 2e-3 * largest;
                    if (std::abs(f.source.x() - want.x()) > tolerance) {
                        QTest::qFail(qPrintable(describeFroxel(x, y, s, p, f.source.x())
                                                + QStringLiteral(", expected %1").arg(want.x())),
                                     __FILE__, __LINE__);
                        return largest;
                    }
                }
            }
        }
    }
    if (compared < 50)
        QTest::qFail("too few measurable froxels", __FILE__, __LINE__);
    return largest;
}

void FroxelsTest::noFogOutsideVolumes_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("sphere") << 0;
    QTest::newRow("box") << 1;
    QTest::newRow("cylinder") << 2;
    QTest::newRow("cone") << 3;
}

void FroxelsTest::noFogOutsideVolumes()
{
    QFETCH(int, type);
    const QVector3D centre(40, -20, -300);
    const float half = 60.0f;
    set("volume", "type", type);
    set("volume", "position", centre);
    set("volume", "extents", QVector3D(half, half, half));
    set("volume", "density", 8.0);
    set("directionalLight", "visible", true);
    const Grid grid = read();
    QVERIFY(!grid.isNull());
    int inside = 0;
    for (int s = 0; s < d; ++s) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QVector3D q = (froxelCentre(x, y, s) - centre) / half;
                const float radial = std::hypot(q.x(), q.z());
                float r = q.length(); // sphere
                if (type == 1)
                    r = std::max({ std::abs(q.x()), std::abs(q.y()), std::abs(q.z()) });
                else if (type == 2)
                    r = std::max(radial, std::abs(q.y()));
                else if (type == 3) // apex at +y, base radius 1 at -y
                    r = std::max(q.y() < 1.0f ? radial / (0.5f * (1.0f - q.y())) : 2.0f, std::abs(q.y()));
                const Froxel f = grid.froxel(x, y, s);
                if (r >= 1.0f) {
                    QVERIFY2(f.sigma == 0.0 && f.source.isNull(),
                             qPrintable(QStringLiteral("fog at (%1, %2, %3)").arg(x).arg(y).arg(s)));
                } else if (r < 0.85f) {
                    ++inside;
                    QVERIFY2(std::abs(f.sigma - 8.0 / densityLength) < 2e-4,
                             qPrintable(QStringLiteral("sigma %1 at (%2, %3, %4)").arg(f.sigma).arg(x).arg(y).arg(s)));
                }
            }
        }
    }
    QVERIFY(inside > 3);
}

void FroxelsTest::extinctionFollowsDensity_data()
{
    QTest::addColumn<double>("density");
    QTest::addColumn<double>("distribution");
    for (double d : { 0.0, 0.5, 2.0, 6.0 })
        QTest::newRow(qPrintable(QString::number(d))) << d << 1.0;
    // The slice edges where the depth distribution puts them (the fill's half of the round
    // trip; gloam_effect checks the effect's inverse).
    for (double k : { 0.0, 0.3, 0.75 })
        QTest::newRow(qPrintable(QStringLiteral("6, depthDistribution %1").arg(k))) << 6.0 << k;
}

// Uniform fog: the transmittance up to each slice's far edge is exp(-density / densityLength * path).
void FroxelsTest::extinctionFollowsDensity()
{
    QFETCH(double, density);
    QFETCH(double, distribution);
    set("volume", "density", density);
    set("froxels", "depthDistribution", distribution);
    const Grid grid = read();
    set("froxels", "depthDistribution", 1.0);
    QVERIFY(!grid.isNull());
    for (const QPoint column : { QPoint(0, 0), QPoint(7, 5), QPoint(15, 11), QPoint(3, 9) }) {
        for (int s = 0; s < d; ++s) {
            const double path = (depthAt(s + 1, distribution) - near) * columnRay(column.x(), column.y()).length();
            const double expected = std::exp(-density / densityLength * path);
            const double got = grid.texel(column.x(), column.y(), s).w();
            QVERIFY2(std::abs(got - expected) < 2e-3 + 2e-3 * expected,
                     qPrintable(QStringLiteral("column (%1, %2) slice %3: T %4, expected %5")
                                    .arg(column.x())
                                    .arg(column.y())
                                    .arg(s)
                                    .arg(got)
                                    .arg(expected)));
        }
    }
}

void FroxelsTest::heightFalloff_data()
{
    QTest::addColumn<double>("mostY");
    QTest::addColumn<double>("leastY");
    QTest::addColumn<double>("curve");
    QTest::newRow("fog below, linear") << -60.0 << 60.0 << 1.0;
    QTest::newRow("fog below, curve 2") << -60.0 << 60.0 << 2.0;
    QTest::newRow("fog above, curve 0.5") << 80.0 << -40.0 << 0.5;
}

// Each froxel's extinction against density * t^curve of its centre's height, which is full
// beyond mostY, zero beyond leastY and monotonic between.
void FroxelsTest::heightFalloff()
{
    QFETCH(double, mostY);
    QFETCH(double, leastY);
    QFETCH(double, curve);
    const double density = 6.0;
    set("volume", "density", density);
    set("volume", "heightEnabled", true);
    set("volume", "mostIntenseY", mostY);
    set("volume", "leastIntenseY", leastY);
    set("volume", "heightCurve", curve);
    const Grid grid = read();
    QVERIFY(!grid.isNull());
    int full = 0, none = 0, between = 0;
    for (int s = 0; s < d; ++s) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const Froxel f = grid.froxel(x, y, s);
                const double sigmaMax = density / densityLength;
                if (sigmaMax * pathLength(x, y, s) < 0.03 || f.transmittance < 0.05)
                    continue;
                const double py = froxelCentre(x, y, s).y();
                const double t = std::clamp((py - leastY) / (mostY - leastY), 0.0, 1.0);
                const double expected = sigmaMax * std::pow(t, curve);
                (t >= 1.0 ? full : t <= 0.0 ? none : between)++;
                QVERIFY2(std::abs(f.sigma - expected) < 0.04 * sigmaMax,
                         qPrintable(QStringLiteral("froxel (%1, %2, %3) at y %4: sigma %5, expected %6")
                                        .arg(x)
                                        .arg(y)
                                        .arg(s)
                                        .arg(py)
                                        .arg(f.sigma)
                                        .arg(expected)));
            }
        }
    }
    QVERIFY(full > 5 && none > 5 && between > 5);
}

void FroxelsTest::pointLightFallsOffWithDistance()
{
    const QVector3D light(0, 0, -300);
    set("pointLight", "visible", true);
    set("volume", "density", 2.0);
    set("volume", "color", QColor(255, 255, 255));
    const Grid grid = read();
    QVERIFY(!grid.isNull());
    // The engine's falloff with its default fades (constant 1, linear 0, quadratic 1), with
    // distances in hundreds of scene units, and brightness 10.
    auto expected = [&](const QVector3D &p, const QVector3D &towardCamera) {
        const QVector3D travel = p - light;
        const double d = travel.length() / 100.0;
        const double value = 10.0 / (1.0 + d * d) * phase(QVector3D::dotProduct(travel.normalized(), towardCamera));
        return QVector3D(value, value, value);
    };
    const double largest = compareSources(grid, expected, 0.03);
    QVERIFY(largest > 0.5);
    // And plainly: along the central columns the light is strongest next to it.
    const Froxel nearLight = grid.froxel(7, 5, int(std::floor(d * std::log(300.0) / std::log(far))));
    const Froxel farAway = grid.froxel(7, 5, d - 2);
    QVERIFY(nearLight.source.x() > 20 * farAway.source.x());
}

// A light's own fog settings replace its kind's fog energy, or take it out of the fog.
void FroxelsTest::ownFogSettingsOverrideTheKind_data()
{
    QTest::addColumn<double>("kindEnergy");
    QTest::addColumn<double>("ownEnergy");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("factor");
    QTest::newRow("own energy 2") << 1.0 << 2.0 << true << 2.0;
    QTest::newRow("own energy over the kind's") << 3.0 << 0.5 << true << 0.5;
    QTest::newRow("switched off") << 1.0 << 1.0 << false << 0.0;
}

void FroxelsTest::ownFogSettingsOverrideTheKind()
{
    QFETCH(double, kindEnergy);
    QFETCH(double, ownEnergy);
    QFETCH(bool, enabled);
    QFETCH(double, factor);
    const QVector3D light(0, 0, -300);
    set("pointLight", "visible", true);
    set("volume", "density", 2.0);
    set("froxels", "pointLightFogEnergy", kindEnergy);
    set("pointLightFog", "fogEnergy", ownEnergy);
    set("pointLightFog", "enabled", enabled);
    const Grid grid = read();
    QVERIFY(!grid.isNull());
    auto expected = [&](const QVector3D &p, const QVector3D &towardCamera) {
        const QVector3D travel = p - light;
        const double d = travel.length() / 100.0;
        return QVector3D(1, 1, 1)
               * float(factor * 10.0 / (1.0 + d * d) * phase(QVector3D::dotProduct(travel.normalized(), towardCamera)));
    };
    compareSources(grid, expected, 0.03);
}

// Ambient light reaches every froxel from all directions (the phase function integrates to 1
// over them), so a froxel's source per unit of scattering is the ambient radiance; emission adds
// E / FOG_DENSITY_LENGTH per scene unit, which over the extinction density / FOG_DENSITY_LENGTH
// reads as E / density in the source.
void FroxelsTest::ambientAndEmissionAddTheirLight_data()
{
    QTest::addColumn<QColor>("ambientColor");
    QTest::addColumn<double>("ambientEnergy");
    QTest::addColumn<bool>("fromEnvironment");
    QTest::addColumn<QColor>("emissionColor");
    QTest::addColumn<double>("emissionEnergy");
    // The environment's light probe: rows of an equirectangular map from the top (linear rgb
    // each), and its probeExposure; no rows: no probe.
    QTest::addColumn<QList<QVector3D>>("probeRows");
    QTest::addColumn<double>("probeExposure");
    // The probe's average radiance, worked out by hand: each row's share is the solid angle of
    // its band of polar angles, (cos theta0 - cos theta1) / 2.
    QTest::addColumn<QVector3D>("probeAverage");
    const QColor none(Qt::black);
    const QVector3D blue(0.3f, 0.5f, 0.8f), dim(0.1f, 0.1f, 0.1f);
    QTest::newRow("ambient white") << QColor(Qt::white) << 0.5 << false << none << 0.0 << QList<QVector3D>() << 0.0
                                   << QVector3D();
    QTest::newRow("ambient orange") << QColor(255, 128, 0) << 2.0 << false << none << 0.0 << QList<QVector3D>() << 0.0
                                    << QVector3D();
    QTest::newRow("ambient from the clear colour")
        << QColor(Qt::white) << 1.5 << true << none << 0.0 << QList<QVector3D>() << 0.0 << QVector3D();
    // The probe lights the scene while the background shows the clear colour: the probe holds.
    QTest::newRow("ambient from a uniform light probe") << QColor(Qt::white) << 1.5 << true << none << 0.0
                                                        << QList<QVector3D> { blue, blue, blue, blue } << 2.0 << blue;
    // Rows over 0..60, 60..120 and 120..180 degrees: shares 1/4, 1/2, 1/4 (a plain mean of the
    // rows would give 1/3 each).
    QTest::newRow("ambient from a sky over dim ground")
        << QColor(Qt::white) << 1.0 << true << none << 0.0 << QList<QVector3D> { blue, dim, dim } << 0.5
        << blue * 0.25f + dim * 0.75f;
    QTest::newRow("emission") << QColor(Qt::white) << 0.0 << false << QColor(64, 160, 255) << 3.0 << QList<QVector3D>()
                              << 0.0 << QVector3D();
    QTest::newRow("ambient and emission")
        << QColor(Qt::white) << 0.25 << false << QColor(Qt::white) << 1.0 << QList<QVector3D>() << 0.0 << QVector3D();
}

void FroxelsTest::ambientAndEmissionAddTheirLight()
{
    QFETCH(QColor, ambientColor);
    QFETCH(double, ambientEnergy);
    QFETCH(bool, fromEnvironment);
    QFETCH(QColor, emissionColor);
    QFETCH(double, emissionEnergy);
    QFETCH(QList<QVector3D>, probeRows);
    QFETCH(double, probeExposure);
    QFETCH(QVector3D, probeAverage);
    const double density = 2.0;
    const QColor clearColor(40, 90, 200);
    std::unique_ptr<QQuick3DTexture> probe;
    if (!probeRows.isEmpty()) {
        constexpr int probeWidth = 8;
        QList<float> texels;
        for (const QVector3D &row : std::as_const(probeRows)) {
            for (int x = 0; x < probeWidth; ++x)
                texels << row.x() << row.y() << row.z() << 1.0f;
        }
        probe = std::make_unique<QQuick3DTexture>(qobject_cast<QQuick3DObject *>(object("view")));
        auto *data = new QQuick3DTextureData(probe.get());
        data->setFormat(QQuick3DTextureData::RGBA32F);
        data->setSize(QSize(probeWidth, int(probeRows.size())));
        data->setTextureData(
            QByteArray(reinterpret_cast<const char *>(texels.constData()), texels.size() * qsizetype(sizeof(float))));
        probe->setTextureData(data);
    }
    const auto cleanup = qScopeGuard([&] {
        set("sceneEnvironment", "lightProbe", QVariant::fromValue<QQuick3DTexture *>(nullptr));
        set("sceneEnvironment", "probeExposure", 1.0);
    });
    set("sceneEnvironment", "lightProbe", QVariant::fromValue(probe.get()));
    set("sceneEnvironment", "probeExposure", probeExposure);
    set("volume", "density", density);
    set("volume", "emissionColor", emissionColor);
    set("volume", "emissionEnergy", emissionEnergy);
    set("froxels", "ambientColor", ambientColor);
    set("froxels", "ambientEnergy", ambientEnergy);
    set("froxels", "ambientFromEnvironment", fromEnvironment);
    set("sceneEnvironment", "clearColor", clearColor);
    const Grid grid = read();
    QVERIFY(!grid.isNull());
    const QVector3D ambient = !fromEnvironment ? pixels::linearFromSrgb(ambientColor)
                              : probe          ? probeAverage * float(probeExposure)
                                               : pixels::linearFromSrgb(clearColor);
    const QVector3D want
        = ambient * float(ambientEnergy) + pixels::linearFromSrgb(emissionColor) * float(emissionEnergy / density);
    int compared = 0;
    for (int s = 0; s < d; ++s) {
        for (const QPoint column : { QPoint(0, 0), QPoint(7, 5), QPoint(15, 11) }) {
            const Froxel f = grid.froxel(column.x(), column.y(), s);
            if (f.opacity < 0.02 || f.transmittance < 0.05)
                continue;
            ++compared;
            for (int c = 0; c < 3; ++c) {
                QVERIFY2(std::abs(f.source[c] - want[c]) < 0.01 * want[c] + 2e-3,
                         qPrintable(describeFroxel(column.x(), column.y(), s, froxelCentre(column.x(), column.y(), s),
                                                   f.source[c])
                                    + QStringLiteral(" in channel %1, expected %2").arg(c).arg(want[c])));
            }
        }
    }
    QVERIFY(compared > 20);
}

// The point light's scattering toward the camera follows the volume's Henyey-Greenstein g; where
// two volumes of equal scattering and different g overlap, it follows the mean of their phase
// functions.
void FroxelsTest::anisotropyShapesTheScattering_data()
{
    QTest::addColumn<double>("g");
    QTest::addColumn<double>("secondG"); // NaN: one volume
    QTest::newRow("isotropic") << 0.0 << qQNaN();
    QTest::newRow("forward 0.8") << 0.8 << qQNaN();
    QTest::newRow("backward -0.6") << -0.6 << qQNaN();
    QTest::newRow("overlap 0.8 and -0.6") << 0.8 << -0.6;
    QTest::newRow("overlap of equal g") << 0.5 << 0.5;
}

void FroxelsTest::anisotropyShapesTheScattering()
{
    QFETCH(double, g);
    QFETCH(double, secondG);
    const bool overlap = !std::isnan(secondG);
    const QVector3D light(0, 0, -300);
    set("pointLight", "visible", true);
    set("volume", "density", overlap ? 1.0 : 2.0);
    set("volume", "anisotropy", g);
    if (overlap) {
        set("secondVolume", "visible", true);
        set("secondVolume", "density", 1.0);
        set("secondVolume", "anisotropy", secondG);
    }
    const Grid grid = read();
    QVERIFY(!grid.isNull());
    auto expected = [&](const QVector3D &p, const QVector3D &towardCamera) {
        const QVector3D travel = p - light;
        const double d = travel.length() / 100.0;
        const double cosTheta = QVector3D::dotProduct(travel.normalized(), towardCamera);
        const double p1 = overlap ? 0.5 * (phase(cosTheta, g) + phase(cosTheta, secondG)) : phase(cosTheta, g);
        return QVector3D(1, 1, 1) * float(10.0 / (1.0 + d * d) * p1);
    };
    const double largest = compareSources(grid, expected, 0.03);
    QVERIFY(largest > 0.1);
}

// The soft edge spans `edgeFade` of the half-size: the density is density * (1 - smoothstep(1 -
// edgeFade, 1, r)) at the normalised radius r, a hard edge at 0.
void FroxelsTest::edgeFadeSoftensTheBoundary_data()
{
    QTest::addColumn<double>("edgeFade");
    QTest::newRow("hard") << 0.0;
    QTest::newRow("half") << 0.5;
    QTest::newRow("whole") << 1.0;
}

void FroxelsTest::edgeFadeSoftensTheBoundary()
{
    QFETCH(double, edgeFade);
    const QVector3D centre(0, 0, -300);
    const double half = 150.0, density = 8.0;
    set("volume", "type", 0);
    set("volume", "position", centre);
    set("volume", "extents", QVector3D(half, half, half));
    set("volume", "density", density);
    set("volume", "edgeFade", edgeFade);
    const Grid grid = read();
    QVERIFY(!grid.isNull());
    int soft = 0;
    for (int s = 0; s < d; ++s) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const double r = (froxelCentre(x, y, s) - centre).length() / half;
                double amount = r < 1.0 ? 1.0 : 0.0;
                if (edgeFade > 0.0) {
                    const double t = std::clamp((r - (1.0 - edgeFade)) / edgeFade, 0.0, 1.0);
                    amount = 1.0 - t * t * (3.0 - 2.0 * t);
                }
                if (std::abs(r - 1.0) < 0.02)
                    continue; // a centre on the hard edge: half-float rounding decides its side
                if (amount > 0.02 && amount < 0.98)
                    ++soft;
                const Froxel f = grid.froxel(x, y, s);
                if (f.transmittance < 0.05)
                    continue;
                const double expected = density / densityLength * amount;
                QVERIFY2(std::abs(f.sigma - expected) < 2e-4 + 0.02 * expected,
                         qPrintable(QStringLiteral("froxel (%1, %2, %3) at r %4: sigma %5, expected %6")
                                        .arg(x)
                                        .arg(y)
                                        .arg(s)
                                        .arg(r)
                                        .arg(f.sigma)
                                        .arg(expected)));
            }
        }
    }
    QVERIFY(edgeFade == 0.0 ? soft == 0 : soft > 5);
}

// A volume of negative density clears that much of the fog of the others where it is (never
// below none), and the light those scattered with it.
void FroxelsTest::clearingVolumeTakesFogAway_data()
{
    QTest::addColumn<double>("clearing");
    QTest::newRow("half of it") << -0.25;
    QTest::newRow("more than there is") << -2.0;
}

void FroxelsTest::clearingVolumeTakesFogAway()
{
    QFETCH(double, clearing);
    const double density = 0.5;
    const QVector3D centre(0, 0, -200);
    const float half = 80.0f;
    set("volume", "density", density);
    set("froxels", "ambientEnergy", 1.0);
    set("secondVolume", "visible", true);
    set("secondVolume", "position", centre);
    set("secondVolume", "extents", QVector3D(half, half, half));
    set("secondVolume", "density", clearing);
    set("secondVolume", "edgeFade", 0.0);
    const Grid grid = read();
    QVERIFY(!grid.isNull());
    const double remaining = std::max(density + clearing, 0.0) / densityLength;
    int inside = 0, outside = 0;
    for (int s = 0; s < d; ++s) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QVector3D q = froxelCentre(x, y, s) - centre;
                const float r = std::max({ std::abs(q.x()), std::abs(q.y()), std::abs(q.z()) }) / half;
                if (std::abs(r - 1.0f) < 0.05f)
                    continue;
                const Froxel f = grid.froxel(x, y, s);
                if (f.transmittance < 0.05 || pathLength(x, y, s) * density / densityLength < 0.005)
                    continue;
                const double expected = r < 1.0f ? remaining : density / densityLength;
                (r < 1.0f ? inside : outside)++;
                QVERIFY2(std::abs(f.sigma - expected) < 2e-5 + 0.03 * expected,
                         qPrintable(QStringLiteral("froxel (%1, %2, %3): sigma %4, expected %5")
                                        .arg(x)
                                        .arg(y)
                                        .arg(s)
                                        .arg(f.sigma)
                                        .arg(expected)));
                // What fog is left scatters the ambient light as before (source per unit of
                // scattering unchanged); cleared fog adds nothing.
                if (expected > 0.0 && f.opacity > 0.01)
                    QVERIFY2(std::abs(f.source.x() - 1.0) < 0.02, qPrintable(QString::number(f.source.x())));
                else if (expected == 0.0)
                    QCOMPARE(f.source.x(), 0.0f);
            }
        }
    }
    QVERIFY(inside > 3 && outside > 50);
}

namespace {

// A density texture's texels as values 0..1 (or beyond, for the float formats), x fastest, then
// y, then z, and the texture data holding them in `format`.
struct DensityTexels
{
    int width = 1, height = 1, depth = 1;
    QList<float> values;

    // Trilinear sampling with the texture coordinates clamped to the edge, as the sampler does.
    double at(const QVector3D &uvw) const
    {
        auto axis = [](float u, int n, int &i0, int &i1) {
            const double t = std::clamp(double(u) * n - 0.5, 0.0, double(n - 1));
            i0 = int(std::floor(t));
            i1 = std::min(i0 + 1, n - 1);
            return t - i0;
        };
        int x0, x1, y0, y1, z0, z1;
        const double fx = axis(uvw.x(), width, x0, x1), fy = axis(uvw.y(), height, y0, y1),
                     fz = axis(uvw.z(), depth, z0, z1);
        auto v = [&](int x, int y, int z) { return double(values[(z * height + y) * width + x]); };
        auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
        return lerp(lerp(lerp(v(x0, y0, z0), v(x1, y0, z0), fx), lerp(v(x0, y1, z0), v(x1, y1, z0), fx), fy),
                    lerp(lerp(v(x0, y0, z1), v(x1, y0, z1), fx), lerp(v(x0, y1, z1), v(x1, y1, z1), fx), fy), fz);
    }

    QByteArray bytes(QQuick3DTextureData::Format format) const
    {
        QByteArray out;
        for (float value : values) {
            if (format == QQuick3DTextureData::R8) {
                out.append(char(quint8(std::lround(value * 255.0f))));
            } else if (format == QQuick3DTextureData::R16F) {
                const qfloat16 half(value);
                out.append(reinterpret_cast<const char *>(&half), 2);
            } else {
                out.append(reinterpret_cast<const char *>(&value), 4);
            }
        }
        return out;
    }
};

} // namespace
Q_DECLARE_METATYPE(DensityTexels)

void FroxelsTest::densityTextureShapesTheDensity_data()
{
    QTest::addColumn<DensityTexels>("texels");
    QTest::addColumn<int>("format");
    // 0 in the left half of the box and 1 in the right: fog only on the right.
    QTest::newRow("halves across x, R8") << DensityTexels { 8, 1, 1, { 0, 0, 0, 0, 1, 1, 1, 1 } }
                                         << int(QQuick3DTextureData::R8);
    // A ramp toward the camera: the density grows with the texel values, interpolated between them.
    QTest::newRow("ramp along z, R32F") << DensityTexels { 1, 1, 4, { 0.1f, 0.4f, 0.7f, 1.6f } }
                                        << int(QQuick3DTextureData::R32F);
    QTest::newRow("ramp along y, R16F") << DensityTexels { 1, 5, 1, { 1.0f, 0.75f, 0.5f, 0.25f, 0.0f } }
                                        << int(QQuick3DTextureData::R16F);
    // Rows and slices in memory order: x fastest, then y, then z.
    QTest::newRow("corner of a 2 x 2 x 2 cube, R32F")
        << DensityTexels { 2, 2, 2, { 0, 0, 0, 0, 0, 0, 0, 1 } } << int(QQuick3DTextureData::R32F);
}

void FroxelsTest::densityTextureShapesTheDensity()
{
    QFETCH(DensityTexels, texels);
    QFETCH(int, format);
    const QVector3D centre(0, 0, -250), half(150, 110, 150);
    const double density = 2.0;
    auto *texture = new QQuick3DTexture(qobject_cast<QQuick3DObject *>(object("volume")));
    auto *data = new QQuick3DTextureData(texture);
    data->setFormat(QQuick3DTextureData::Format(format));
    data->setSize(QSize(texels.width, texels.height));
    data->setDepth(texels.depth);
    data->setTextureData(texels.bytes(QQuick3DTextureData::Format(format)));
    texture->setTextureData(data);
    const auto cleanup = qScopeGuard([&] {
        set("volume", "densityTexture", QVariant::fromValue<QQuick3DTexture *>(nullptr));
        delete texture;
    });
    set("volume", "position", centre);
    set("volume", "extents", half);
    set("volume", "density", density);
    set("volume", "edgeFade", 0.0);
    set("volume", "densityTexture", QVariant::fromValue(texture));
    const Grid grid = read();
    QVERIFY(!grid.isNull());
    int thick = 0, clear = 0;
    for (int s = 0; s < d; ++s) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QVector3D q = (froxelCentre(x, y, s) - centre) / half;
                if (std::max({ std::abs(q.x()), std::abs(q.y()), std::abs(q.z()) }) > 0.97f)
                    continue; // on or outside the box's faces
                const Froxel f = grid.froxel(x, y, s);
                if (f.transmittance < 0.05)
                    continue;
                const double texel = texels.at(q * 0.5f + QVector3D(0.5f, 0.5f, 0.5f));
                const double expected = density / densityLength * texel;
                // The texels' own rounding (R8: 1/510, half floats: 1/2048) and the stored
                // half-float values (1/1024) bound the relative error; thin slices add an
                // absolute one from the integrated transmittance's rounding.
                if (pathLength(x, y, s) * density / densityLength < 0.002)
                    continue;
                (expected > 1e-5 ? thick : clear)++;
                QVERIFY2(std::abs(f.sigma - expected) < 2e-6 + 0.02 * expected,
                         qPrintable(QStringLiteral("froxel (%1, %2, %3) at box coordinates (%4, %5, %6): sigma %7, "
                                                   "expected %8")
                                        .arg(x)
                                        .arg(y)
                                        .arg(s)
                                        .arg(q.x())
                                        .arg(q.y())
                                        .arg(q.z())
                                        .arg(f.sigma)
                                        .arg(expected)));
            }
        }
    }
    QVERIFY2(thick > 10 && clear + thick > 40, qPrintable(QStringLiteral("%1 thick, %2 clear").arg(thick).arg(clear)));
}

void FroxelsTest::unusableDensityTextureIsReported_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("warning");
    QTest::newRow("too few bytes") << int(QQuick3DTextureData::R32F) << QSize(4, 4) << 4 << 255
                                   << "densityTexture: 255 bytes of texels, expected 256 for 4 x 4 x 4 R32F";
    QTest::newRow("a 2D texture") << int(QQuick3DTextureData::R8) << QSize(4, 4) << 0 << 16
                                  << "densityTexture: size 4 x 4 x 0 is not a 3D texture";
    QTest::newRow("colour format") << int(QQuick3DTextureData::RGBA8) << QSize(2, 2) << 2 << 32
                                   << "densityTexture: format RGBA8 is not a density format";
    QTest::newRow("no texture data") << int(QQuick3DTextureData::None) << QSize() << 0 << 0
                                     << "densityTexture: its Texture has no textureData";
}

// A texture that cannot shape the density is reported, and the volume keeps its plain density.
void FroxelsTest::unusableDensityTextureIsReported()
{
    QFETCH(int, format);
    QFETCH(QSize, size);
    QFETCH(int, depth);
    QFETCH(int, bytes);
    QFETCH(QString, warning);
    auto *texture = new QQuick3DTexture(qobject_cast<QQuick3DObject *>(object("volume")));
    if (format != QQuick3DTextureData::None) {
        auto *data = new QQuick3DTextureData(texture);
        data->setFormat(QQuick3DTextureData::Format(format));
        data->setSize(size);
        data->setDepth(depth);
        data->setTextureData(QByteArray(bytes, char(0)));
        texture->setTextureData(data);
    }
    const auto cleanup = qScopeGuard([&] {
        set("volume", "densityTexture", QVariant::fromValue<QQuick3DTexture *>(nullptr));
        delete texture;
    });
    const double density = 0.5;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    set("volume", "densityTexture", QVariant::fromValue(texture));
    const Grid grid = read();
    QVERIFY(!grid.isNull());
    int measured = 0;
    for (int s = 0; s < d; ++s) {
        const Froxel f = grid.froxel(w / 2, h / 2, s);
        if (f.transmittance < 0.05 || pathLength(w / 2, h / 2, s) * density / densityLength < 0.005)
            continue;
        ++measured;
        QVERIFY2(std::abs(f.sigma - density / densityLength) < 0.03 * density / densityLength,
                 qPrintable(QStringLiteral("slice %1: sigma %2").arg(s).arg(f.sigma)));
    }
    QVERIFY(measured > 5);
}

void FroxelsTest::spotLightOnlyInsideItsCone()
{
    set("spotLight", "visible", true);
    set("volume", "density", 2.0);
    const auto *spot = qobject_cast<QQuick3DNode *>(object("spotLight"));
    const QVector3D position = spot->scenePosition(), forward = spot->forward();
    QVERIFY(std::abs(forward.y() + 1.0f) < 1e-4);
    const double cosOuter = std::cos(qDegreesToRadians(20.0)), cosInner = std::cos(qDegreesToRadians(15.0));
    int lit = 0, dark = 0;
    auto expected = [&](const QVector3D &p, const QVector3D &towardCamera) {
        const QVector3D travel = (p - position).normalized();
        const double cone = coneFactor(QVector3D::dotProduct(travel, forward), cosOuter, cosInner);
        (cone > 0.0 ? lit : dark)++;
        const double d = (p - position).length() / 100.0;
        const double value = 10.0 / (1.0 + d * d) * cone * phase(QVector3D::dotProduct(travel, towardCamera));
        return QVector3D(value, value, value);
    };
    const Grid grid = read();
    QVERIFY(!grid.isNull());
    compareSources(grid, expected, 0.03);
    QVERIFY(lit > 20 && dark > 1000);
}

namespace {

// Whether the segment from `from` to `to` passes through the box [low, high] (slab test).
bool segmentHitsBox(const QVector3D &from, const QVector3D &to, const QVector3D &low, const QVector3D &high)
{
    double t0 = 0.0, t1 = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double d = double(to[axis]) - from[axis];
        if (std::abs(d) < 1e-9) {
            if (from[axis] < low[axis] || from[axis] > high[axis])
                return false;
            continue;
        }
        double a = (low[axis] - from[axis]) / d, b = (high[axis] - from[axis]) / d;
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1)
            return false;
    }
    return true;
}

} // namespace

void FroxelsTest::occludersShadowTheirLights_data()
{
    QTest::addColumn<QString>("light");
    QTest::addColumn<bool>("occluder");
    QTest::addColumn<bool>("castsShadow");
    QTest::addColumn<float>("boxHalf"); // half the box's width, scene units
    // The spot's cone is wider than the box; the sun's shadow, a column as wide as the box,
    // must hold froxel centres; the point light lights all around, its shadows in both
    // hemispheres of its map.
    for (const auto &[light, half] :
         { std::pair("spotLight", 15.0f), std::pair("directionalLight", 30.0f), std::pair("pointLight", 15.0f) }) {
        QTest::addRow("%s, occluder, castsShadow on: shadowed", light) << light << true << true << half;
        QTest::addRow("%s, occluder, castsShadow off: not occluded", light) << light << true << false << half;
        QTest::addRow("%s, no occluder, castsShadow on: lit", light) << light << false << true << half;
    }
}

// A flat box (10 units thick) under a spot light shining down, under the sun shining down or
// under a point light, and a second box far from it: every froxel gets the light of its centre
// times whether the segment from there to the light misses both boxes, tested on the CPU.
// Centres that a few units' move along or across the light would carry over the shadow's edge
// (the maps' texels, the depth bias) are not compared.
// Then the region the boxes hide, as a whole, against the same region unshadowed.
void FroxelsTest::occludersShadowTheirLights()
{
    QFETCH(QString, light);
    QFETCH(bool, occluder);
    QFETCH(bool, castsShadow);
    QFETCH(float, boxHalf);
    const double k = 0.0; // linear slices: several of them across the cone
    const bool spot = light == QLatin1String("spotLight"), sun = light == QLatin1String("directionalLight");
    const QByteArray id = light.toLatin1();
    set(id, "visible", true);
    set("pointLight", "position", QVector3D(0, 200, -400)); // where the spot is
    set(id, "castsShadow", castsShadow);
    set("directionalLight", "eulerRotation", QVector3D(-90, 0, 0));
    set("occluder", "visible", occluder);
    set("farOccluder", "visible", occluder);
    // Off the light's axis in both directions across it, so that a map read mirrored or
    // turned shows.
    const QVector3D boxCentre(12, 120, -392);
    set("occluder", "position", boxCentre);
    set("occluder", "scale", QVector3D(boxHalf / 50.0f, 0.1f, boxHalf / 50.0f));
    set("volume", "density", 2.0);
    set("froxels", "depthDistribution", k);
    const Grid grid = read();
    set("froxels", "depthDistribution", 1.0);
    QVERIFY(!grid.isNull());

    const auto *node = qobject_cast<QQuick3DNode *>(object(id));
    const QVector3D position = node->scenePosition(), forward = node->forward();
    const QVector3D boxLow = boxCentre - QVector3D(boxHalf, 5, boxHalf),
                    boxHigh = boxCentre + QVector3D(boxHalf, 5, boxHalf);
    const double cosOuter = std::cos(qDegreesToRadians(20.0)), cosInner = std::cos(qDegreesToRadians(15.0));
    auto unshadowed = [&](const QVector3D &p, const QVector3D &towardCamera) {
        if (sun)
            return 5.0 * phase(QVector3D::dotProduct(forward, towardCamera));
        const QVector3D travel = (p - position).normalized();
        const double d = (p - position).length() / 100.0;
        const double cone = spot ? coneFactor(QVector3D::dotProduct(travel, forward), cosOuter, cosInner) : 1.0;
        return 10.0 / (1.0 + d * d) * cone * phase(QVector3D::dotProduct(travel, towardCamera));
    };
    const QVector3D farCentre(300, -500, -950), farHalf(50, 50, 50);
    auto hidden = [&](const QVector3D &p) {
        const QVector3D toLight = sun ? p - forward * 10000.0f : position;
        return segmentHitsBox(p, toLight, boxLow, boxHigh)
               || segmentHitsBox(p, toLight, farCentre - farHalf, farCentre + farHalf);
    };
    // Moves along and across the light's travel that must not change whether a compared centre
    // is hidden.
    auto nearTheEdge = [&](const QVector3D &p, bool behindBoxes) {
        const QVector3D travel = sun ? forward : (p - position).normalized();
        QVector3D across1 = QVector3D::crossProduct(travel, QVector3D(1, 0, 0));
        if (across1.length() < 0.1f)
            across1 = QVector3D::crossProduct(travel, QVector3D(0, 0, 1));
        across1.normalize();
        const QVector3D across2 = QVector3D::crossProduct(travel, across1).normalized();
        for (const QVector3D &m :
             { travel * 12.0f, travel * -12.0f, across1 * 3.0f, across1 * -3.0f, across2 * 3.0f, across2 * -3.0f })
            if (hidden(p + m) != behindBoxes)
                return true;
        return false;
    };

    int shadowedCells = 0, litCells = 0;
    double regionLight = 0.0, regionUnshadowed = 0.0;
    for (int s = 0; s < d; ++s) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QVector3D p = froxelCentre(x, y, s, k);
                const double want = unshadowed(p, -columnRay(x, y).normalized());
                const Froxel f = grid.froxel(x, y, s);
                if (f.opacity < 0.02 || f.transmittance < 0.05 || want < 1e-4)
                    continue;
                const bool behindBox = hidden(p);
                if (nearTheEdge(p, behindBox))
                    continue;
                const bool inShadow = behindBox && occluder && castsShadow;
                const double expected = inShadow ? 0.0 : want;
                (inShadow ? shadowedCells : litCells)++;
                if (behindBox) {
                    regionLight += f.source.x();
                    regionUnshadowed += want;
                }
                QVERIFY2(std::abs(f.source.x() - expected) < 0.03 * want + 1e-4,
                         qPrintable(describeFroxel(x, y, s, p, f.source.x())
                                    + QStringLiteral(", expected %1 of %2").arg(expected).arg(want)));
            }
        }
    }
    QVERIFY2(litCells > 20, qPrintable(QString::number(litCells)));
    if (!occluder)
        return;
    // The region behind the box, whole: dark by the shadow, as bright as unshadowed without it.
    QVERIFY2(shadowedCells > 5 || !castsShadow, qPrintable(QString::number(shadowedCells)));
    QVERIFY(regionUnshadowed > 0.0);
    const double ratio = regionLight / regionUnshadowed;
    QVERIFY2(castsShadow ? ratio < 0.01 : std::abs(ratio - 1.0) < 0.03, qPrintable(QString::number(ratio)));
}

void FroxelsTest::switchedOnShadowShowsAtOnce_data()
{
    QTest::addColumn<QByteArray>("switched"); // the object switched on between the two reads
    QTest::addColumn<QByteArray>("property");
    QTest::newRow("the spot's castsShadow") << QByteArray("spotLight") << QByteArray("castsShadow");
    QTest::newRow("the occluder's visible") << QByteArray("occluder") << QByteArray("visible");
}

// A spot's shadow switched on while the temporal blend runs, by its light or by its caster
// (as the fog scene's "Scene" box shows the room), shows in the next frames: the froxels start
// afresh, as for any light switched by hand; the unshadowed light of the frames before must
// not linger behind the box for the blend's time (44 frames, seconds on a slow renderer).
void FroxelsTest::switchedOnShadowShowsAtOnce()
{
    QFETCH(QByteArray, switched);
    QFETCH(QByteArray, property);
    const QVector3D boxCentre(12, 120, -392), boxHalf(30, 5, 30);
    set("spotLight", "visible", true);
    set("spotLight", "castsShadow", true);
    set("occluder", "visible", true);
    set(switched.constData(), property.constData(), false);
    set("occluder", "position", boxCentre);
    set("occluder", "scale", QVector3D(boxHalf.x() / 50.0f, 0.1f, boxHalf.z() / 50.0f));
    set("volume", "density", 2.0);
    set("froxels", "depthDistribution", 0.0);
    set("froxels", "temporalBlend", 0.9);
    auto restoreMapping = qScopeGuard([&] { set("froxels", "depthDistribution", 1.0); });
    read();
    const Grid unshadowed = read();
    set(switched.constData(), property.constData(), true);
    const Grid shadowed = read();
    QVERIFY(!unshadowed.isNull() && !shadowed.isNull());

    const QVector3D light = qobject_cast<QQuick3DNode *>(object("spotLight"))->scenePosition();
    double before = 0.0, after = 0.0;
    for (int sl = 0; sl < d; ++sl)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QVector3D p = froxelCentre(x, y, sl, 0.0);
                if (!segmentHitsBox(p, light, boxCentre - boxHalf, boxCentre + boxHalf))
                    continue;
                before += unshadowed.froxel(x, y, sl).source.x();
                after += shadowed.froxel(x, y, sl).source.x();
            }
    QVERIFY(before > 0.0);
    QVERIFY2(after < 0.1 * before,
             qPrintable(QStringLiteral("behind the box: %1 before the switch, %2 after it").arg(before).arg(after)));
}

namespace {

// Simpson's rule over [a, b] in `intervals` (even) intervals: the CPU's integral of a profile,
// against which the shader's few-step march is checked.
double integrate(const std::function<double(double)> &f, double a, double b, int intervals = 4000)
{
    const double h = (b - a) / intervals;
    double sum = f(a) + f(b);
    for (int i = 1; i < intervals; ++i)
        sum += f(a + i * h) * (i % 2 ? 4.0 : 2.0);
    return sum * h / 3.0;
}

// The part of the segment from `from` to `to` inside the box [low, high], scene units.
double lengthInBox(const QVector3D &from, const QVector3D &to, const QVector3D &low, const QVector3D &high)
{
    double t0 = 0.0, t1 = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double d = double(to[axis]) - from[axis];
        if (std::abs(d) < 1e-9) {
            if (from[axis] < low[axis] || from[axis] > high[axis])
                return 0.0;
            continue;
        }
        double a = (low[axis] - from[axis]) / d, b = (high[axis] - from[axis]) / d;
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    return t0 < t1 ? (t1 - t0) * double((to - from).length()) : 0.0;
}

} // namespace

void FroxelsTest::selfShadowingDimsTheSunThroughASlab_data()
{
    QTest::addColumn<bool>("selfShadowing");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("world");       // a World volume with a height falloff instead of a box
    QTest::addColumn<double>("edgeFade");  // the box's
    QTest::addColumn<double>("heightCurve");
    // Constant along the path up to the box's top, where the march is clipped: exact in any steps.
    QTest::newRow("hard-edged box, 2 steps") << true << 2 << false << 0.0 << 1.0;
    QTest::newRow("soft-edged box, 16 steps") << true << 16 << false << 0.5 << 1.0;
    // No fog above leastIntenseY, where the march must end: linear below, which the midpoint
    // rule integrates exactly, so a march beyond that height (to the grid's far plane, 250 units
    // a step) shows; and a curve of 2.
    QTest::newRow("world fog thinning upward, 4 steps") << true << 4 << true << 0.0 << 1.0;
    QTest::newRow("world fog thinning upward, curve 2, 4 steps") << true << 4 << true << 0.0 << 2.0;
    QTest::newRow("off: the slab lets the sun through") << false << 8 << false << 0.0 << 1.0;
    QTest::newRow("off: the world fog lets it through") << false << 8 << true << 0.0 << 1.0;
}

// The sun shining straight down into fog that ends 150 units above the view's axis: a box slab
// from y = -150 to 150 (hard or soft top), or world-wide fog from full at y = -150 to none at
// 150. With self-shadowing the light reaching a froxel centre is the sun's times exp(-tau),
// tau the integral of the extinction from the centre up to y = 150, worked out on the CPU from
// the density profile; the march of N midpoint steps over the path L misses it by at most
// L (L / N)^2 / 24 times the largest second derivative of the extinction along the path. Without
// self-shadowing every froxel gets the whole sun, however deep in the fog it lies.
void FroxelsTest::selfShadowingDimsTheSunThroughASlab()
{
    QFETCH(bool, selfShadowing);
    QFETCH(int, steps);
    QFETCH(bool, world);
    QFETCH(double, edgeFade);
    QFETCH(double, heightCurve);
    const double density = 8.0, sigma = density / densityLength, top = 150.0;
    set("volume", "type", world ? 4 : 1);
    set("volume", "extents", QVector3D(5000, float(top), 5000));
    set("volume", "edgeFade", edgeFade);
    set("volume", "density", density);
    if (world) {
        set("volume", "heightEnabled", true);
        set("volume", "mostIntenseY", -top);
        set("volume", "leastIntenseY", top);
        set("volume", "heightCurve", heightCurve);
    }
    set("directionalLight", "visible", true);
    set("directionalLight", "eulerRotation", QVector3D(-90, 0, 0));
    set("froxels", "selfShadowing", selfShadowing);
    set("froxels", "selfShadowSteps", steps);
    const Grid grid = read();
    QVERIFY(!grid.isNull());

    // Extinction per scene unit at height y, and its largest second derivative along the path
    // (for the curves of 1 and 2 the table has).
    auto extinction = [&](double y) {
        if (world)
            return sigma * std::pow(std::clamp((top - y) / (2.0 * top), 0.0, 1.0), heightCurve);
        const double r = std::abs(y) / top;
        if (edgeFade == 0.0)
            return r < 1.0 ? sigma : 0.0;
        const double t = std::clamp((r - (1.0 - edgeFade)) / edgeFade, 0.0, 1.0);
        return sigma * (1.0 - t * t * (3.0 - 2.0 * t));
    };
    const double curvature = world            ? sigma * heightCurve * (heightCurve - 1.0) / (4.0 * top * top)
                             : edgeFade > 0.0 ? sigma * 6.0 / std::pow(edgeFade * top, 2.0)
                                              : 0.0;
    int compared = 0;
    double darkest = 1.0;
    for (int s = 0; s < d; ++s) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QVector3D p = froxelCentre(x, y, s);
                const Froxel f = grid.froxel(x, y, s);
                // Below y = -150 the world fog's profile bends, which the bound above leaves out.
                if (f.opacity < 0.02 || f.transmittance < 0.05 || std::abs(p.y()) > top)
                    continue;
                const double path = top - p.y();
                const double tau = integrate(extinction, p.y(), top);
                const double marchError = selfShadowing ? path * std::pow(path / steps, 2.0) / 24.0 * curvature : 0.0;
                const double factor = selfShadowing ? std::exp(-tau) : 1.0;
                const double sun
                    = 5.0 * phase(QVector3D::dotProduct(QVector3D(0, -1, 0), -columnRay(x, y).normalized()));
                const double want = sun * factor;
                ++compared;
                darkest = std::min(darkest, factor);
                QVERIFY2(std::abs(f.source.x() - want) < (0.03 + std::expm1(marchError)) * want + 1e-4,
                         qPrintable(describeFroxel(x, y, s, p, f.source.x())
                                    + QStringLiteral(", expected %1: the sun %2 times exp(-%3)")
                                          .arg(want)
                                          .arg(sun)
                                          .arg(selfShadowing ? tau : 0.0)));
            }
        }
    }
    QVERIFY2(compared > 100, qPrintable(QString::number(compared)));
    // The fog is deep enough that its lowest froxels keep at most two thirds of the sun.
    QVERIFY2(selfShadowing ? darkest < 0.7 : darkest == 1.0, qPrintable(QString::number(darkest)));
}

void FroxelsTest::selfShadowingDimsASpotBehindADenseVolume_data()
{
    QTest::addColumn<bool>("selfShadowing");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("blend"); // the temporal blend
    QTest::newRow("on, 64 steps") << true << 64 << 0.0;
    QTest::newRow("off") << false << 64 << 0.0;
    QTest::newRow("on, 4 steps, blended") << true << 4 << 0.9;
}

// A dense hard-edged box (extinction 0.02 per unit) hangs in thin fog (0.001 per unit) under the
// spot light shining down: the light reaching a froxel centre is the plain spot's times
// exp(-(0.001 d + 0.02 l)), d the distance to the light and l the part of the way inside the box
// (worked out by clipping the segment). The march takes N steps over d, so its midpoints count
// the box's part to within one step: the optical depth to within 0.02 d / N. Without
// self-shadowing the box dims nothing. Under the temporal blend each update starts the steps at
// another fraction of their length, so that the settled grid averages the box's part: with 4
// steps the region behind the box then holds its closed-form light to within 15 % (measured
// 4 % as a rule, once 13 % in a run among others on a loaded machine: each update's offsets
// are a hash of the froxel's sample point, so the settled grid's average of them varies from
// run to run; the same 4 steps from their middles alone give 34 % too much), froxel by
// froxel the jitter's noise.
void FroxelsTest::selfShadowingDimsASpotBehindADenseVolume()
{
    QFETCH(bool, selfShadowing);
    QFETCH(int, steps);
    QFETCH(double, blend);
    const double k = 0.0; // linear slices: several of them across the cone
    const double thin = 2.0 / densityLength, dense = 40.0 / densityLength;
    const QVector3D boxCentre(0, 120, -400), boxHalf(25, 20, 25);
    set("spotLight", "visible", true);
    set("volume", "density", 2.0);
    set("secondVolume", "visible", true);
    set("secondVolume", "position", boxCentre);
    set("secondVolume", "extents", boxHalf);
    set("secondVolume", "density", 40.0);
    set("secondVolume", "edgeFade", 0.0);
    set("secondVolume", "anisotropy", phaseG);
    set("froxels", "depthDistribution", k);
    auto restoreMapping = qScopeGuard([&] { set("froxels", "depthDistribution", 1.0); });
    set("froxels", "selfShadowing", selfShadowing);
    set("froxels", "selfShadowSteps", steps);
    set("froxels", "temporalBlend", blend);
    // Blended, past the 44 updates of the blend's settling.
    Grid grid = read();
    for (int i = 0; blend > 0.0 && i < 30; ++i)
        grid = read();
    QVERIFY(!grid.isNull());

    const auto *spot = qobject_cast<QQuick3DNode *>(object("spotLight"));
    const QVector3D light = spot->scenePosition(), forward = spot->forward();
    const double cosOuter = std::cos(qDegreesToRadians(20.0)), cosInner = std::cos(qDegreesToRadians(15.0));
    int behind = 0;
    double behindLight = 0.0, behindUnshadowed = 0.0, behindExpected = 0.0;
    for (int s = 0; s < d; ++s) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QVector3D p = froxelCentre(x, y, s, k);
                const QVector3D travel = (p - light).normalized();
                const double distance = (p - light).length();
                const double plain = 10.0 / (1.0 + std::pow(distance / 100.0, 2.0))
                                     * coneFactor(QVector3D::dotProduct(travel, forward), cosOuter, cosInner)
                                     * phase(QVector3D::dotProduct(travel, -columnRay(x, y).normalized()));
                const Froxel f = grid.froxel(x, y, s);
                if (f.opacity < 0.02 || f.transmittance < 0.05 || plain < 1e-4)
                    continue;
                const double inBox = lengthInBox(p, light, boxCentre - boxHalf, boxCentre + boxHalf);
                const double factor = selfShadowing ? std::exp(-(thin * distance + dense * inBox)) : 1.0;
                const double marchError = selfShadowing ? dense * distance / steps : 0.0;
                const double want = plain * factor;
                if (inBox > 10.0) {
                    ++behind;
                    behindLight += f.source.x();
                    behindUnshadowed += plain;
                    behindExpected += want;
                }
                if (blend > 0.0)
                    continue;
                QVERIFY2(std::abs(f.source.x() - want) < (0.03 + std::expm1(marchError)) * want + 1e-4,
                         qPrintable(describeFroxel(x, y, s, p, f.source.x())
                                    + QStringLiteral(", expected %1 (the plain spot's %2, %3 units in the box)")
                                          .arg(want)
                                          .arg(plain)
                                          .arg(inBox)));
            }
        }
    }
    QVERIFY2(behind > 5, qPrintable(QString::number(behind)));
    // Behind the box, as a whole: dimmed to well under half with self-shadowing, untouched
    // without, and as the closed form says.
    const double ratio = behindLight / behindUnshadowed, ofExpected = behindLight / behindExpected;
    QVERIFY2(selfShadowing ? ratio < 0.5 : std::abs(ratio - 1.0) < 0.03, qPrintable(QString::number(ratio)));
    QVERIFY2(std::abs(ofExpected - 1.0) < (blend > 0.0 ? 0.15 : 0.03), qPrintable(QString::number(ofExpected)));
}

void FroxelsTest::lightsAreSkippedOnlyWhereTheyAddNothing_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QVector3D>("position");
    QTest::addColumn<QVector3D>("rotation");
    QTest::addColumn<double>("brightness");
    QTest::addColumn<double>("coneAngle");
    QTest::addColumn<bool>("reachEnds");
    // Cones that meet the tiles of the grid in different ways.
    QTest::newRow("spot toward the camera")
        << QByteArray("spotLight") << QVector3D(0, 0, -700) << QVector3D(0, 180, 0) << 10.0 << 30.0 << false;
    QTest::newRow("spot away from the camera, apex in view")
        << QByteArray("spotLight") << QVector3D(30, -20, -60) << QVector3D() << 10.0 << 30.0 << false;
    QTest::newRow("spot across the view")
        << QByteArray("spotLight") << QVector3D(-400, 50, -300) << QVector3D(0, -90, 0) << 10.0 << 30.0 << false;
    QTest::newRow("spot lighting a half space")
        << QByteArray("spotLight") << QVector3D(0, 100, -400) << QVector3D(-90, 0, 0) << 10.0 << 180.0 << false;
    QTest::newRow("spot behind the camera, into the view")
        << QByteArray("spotLight") << QVector3D(0, 0, 100) << QVector3D() << 10.0 << 60.0 << false;
    // A dim light near the camera: its light falls below what can show within the grid.
    QTest::newRow("dim point light") << QByteArray("pointLight") << QVector3D(0, 0, -50) << QVector3D() << 0.002 << 0.0
                                     << true;
}

// The injection skips, per tile of froxels, the lights that cannot reach it: outside a spot's
// cone, or where a light's falloff leaves it below 2e-5 per unit of scattering (radiance no
// 8-bit picture shows). Every measurable froxel must still hold the light the CPU evaluation
// gives, up to that bound; for the dim light, the skipped froxels must be there too.
void FroxelsTest::lightsAreSkippedOnlyWhereTheyAddNothing()
{
    QFETCH(QByteArray, id);
    QFETCH(QVector3D, position);
    QFETCH(QVector3D, rotation);
    QFETCH(double, brightness);
    QFETCH(double, coneAngle);
    QFETCH(bool, reachEnds);
    const double negligible = 2e-5;
    const bool spot = id == "spotLight";
    set(id.constData(), "visible", true);
    set(id.constData(), "position", position);
    set(id.constData(), "eulerRotation", rotation);
    set(id.constData(), "brightness", brightness);
    if (spot) {
        set(id.constData(), "coneAngle", coneAngle);
        set(id.constData(), "innerConeAngle", coneAngle * 0.75);
    }
    // Denser for the dim light, so that the thin slices near it are measurable.
    set("volume", "density", reachEnds ? 6.0 : 2.0);
    const Grid grid = read();
    const auto *light = qobject_cast<QQuick3DNode *>(object(id.constData()));
    const QVector3D forward = light->forward();
    const double halfOuter = coneAngle / 2.0, halfInner = coneAngle * 0.75 / 2.0;
    const double cosOuter = std::cos(qDegreesToRadians(halfOuter)), cosInner = std::cos(qDegreesToRadians(halfInner));
    // Restore the scene's light for the other tests.
    set(id.constData(), "position", QVector3D(0, spot ? 200 : 0, spot ? -400 : -300));
    set(id.constData(), "eulerRotation", QVector3D(spot ? -90 : 0, 0, 0));
    set(id.constData(), "brightness", 10.0);
    if (spot) {
        set(id.constData(), "coneAngle", 40.0);
        set(id.constData(), "innerConeAngle", 30.0);
    }
    QVERIFY(!grid.isNull());

    int lit = 0, skipped = 0;
    for (int s = 0; s < d; ++s) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QVector3D p = froxelCentre(x, y, s);
                const QVector3D travel = (p - position).normalized();
                const double d = (p - position).length() / 100.0;
                double want
                    = brightness / (1.0 + d * d) * phase(QVector3D::dotProduct(travel, -columnRay(x, y).normalized()));
                if (spot)
                    want *= coneFactor(QVector3D::dotProduct(travel, forward), cosOuter, cosInner);
                const Froxel f = grid.froxel(x, y, s);
                if (f.opacity < 0.02 || f.transmittance < 0.05)
                    continue; // too thin or too deep to measure in the stored precision
                const double got = f.source.x();
                QVERIFY2(std::abs(got - want) <= 0.03 * want + negligible,
                         qPrintable(QStringLiteral("froxel (%1, %2, %3) at (%4, %5, %6): source %7, expected %8")
                                        .arg(x)
                                        .arg(y)
                                        .arg(s)
                                        .arg(p.x())
                                        .arg(p.y())
                                        .arg(p.z())
                                        .arg(got)
                                        .arg(want)));
                lit += want > 3 * negligible;
                skipped += got == 0.0 && want > 0.0;
            }
        }
    }
    qDebug() << lit << "lit froxels," << skipped << "skipped";
    QVERIFY2(lit > 20, qPrintable(QString::number(lit)));
    if (reachEnds)
        QVERIFY2(skipped > 20, qPrintable(QString::number(skipped)));
}

void FroxelsTest::iesProfileShapesTheLight_data()
{
    QTest::addColumn<bool>("withAtlas");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("file");
    QTest::newRow("rotational profile l1") << true << 1 << "l1.ies";
    QTest::newRow("half-plane profile l4") << true << 4 << "l4.ies";
    QTest::newRow("90 to 270 profile l0") << true << 0 << "l0.ies";
    QTest::newRow("no atlas: plain light") << false << 1 << QString();
    QTest::newRow("index beyond iesCount: plain light") << true << 7 << QString();
}

// A wide spot with a profile: its light toward each froxel is the plain spot's times the
// profile's candela in that direction over its peak, times the intensity 0.5.
void FroxelsTest::iesProfileShapesTheLight()
{
    QFETCH(bool, withAtlas);
    QFETCH(int, index);
    QFETCH(QString, file);
    set("spotLight", "visible", true);
    set("spotLight", "coneAngle", 170.0);
    set("spotLight", "innerConeAngle", 160.0);
    set("volume", "density", 2.0);
    set("profileIndex", "index", index);
    if (withAtlas)
        set("froxels", "iesTexture", QVariant::fromValue(qobject_cast<QQuick3DTexture *>(object("iesAtlas"))));
    std::optional<IesProfile> profile;
    if (!file.isEmpty()) {
        QFile f(profilePath(file.toLatin1().constData()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        profile = parseIesProfile(f.readAll(), file).profile;
        QVERIFY(profile);
    }
    const auto *spot = qobject_cast<QQuick3DNode *>(object("spotLight"));
    const QVector3D position = spot->scenePosition(), forward = spot->forward(), right = spot->right(), up = spot->up();
    const double cosOuter = std::cos(qDegreesToRadians(85.0)), cosInner = std::cos(qDegreesToRadians(80.0));
    auto expected = [&](const QVector3D &p, const QVector3D &towardCamera) {
        const QVector3D travel = (p - position).normalized();
        double value = coneFactor(QVector3D::dotProduct(travel, forward), cosOuter, cosInner);
        if (profile) {
            const double vertical
                = qRadiansToDegrees(std::acos(std::clamp(double(QVector3D::dotProduct(travel, forward)), -1.0, 1.0)));
            double horizontal = qRadiansToDegrees(
                std::atan2(QVector3D::dotProduct(travel, up), QVector3D::dotProduct(travel, right)));
            value *= profile->sample(vertical, horizontal < 0 ? horizontal + 360 : horizontal) / profile->peakCandela()
                     * 0.5;
        }
        const double d = (p - position).length() / 100.0;
        value *= 10.0 / (1.0 + d * d) * phase(QVector3D::dotProduct(travel, towardCamera));
        return QVector3D(value, value, value);
    };
    m_fixture->waitFrames(2);
    const Grid grid = read();
    QVERIFY(!grid.isNull());
    // The atlas resamples the profile onto a 1.4 x 5 degree grid: a few percent between angles.
    compareSources(grid, expected, profile ? 0.06 : 0.03);
}

void FroxelsTest::hiddenLightsAddNothing_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("point light hidden") << QByteArray("pointLight") << QByteArray("visible") << QVariant(false);
    QTest::newRow("point light at brightness 0")
        << QByteArray("pointLight") << QByteArray("brightness") << QVariant(0.0);
    QTest::newRow("light under a hidden node")
        << QByteArray("hiddenParent") << QByteArray("visible") << QVariant(false);
}

void FroxelsTest::hiddenLightsAddNothing()
{
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    set("volume", "density", 2.0);
    set("pointLight", "visible", true);
    set("pointLight", "brightness", 10.0);
    set(id.constData(), property.constData(), value);
    if (id == "hiddenParent")
        set("pointLight", "visible", false); // only the child of the hidden node is left
    const Grid grid = read();
    QVERIFY(!grid.isNull());
    for (int s = 0; s < d; ++s)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                QVERIFY2(grid.texel(x, y, s).toVector3D().isNull(),
                         qPrintable(QStringLiteral("light at (%1, %2, %3)").arg(x).arg(y).arg(s)));
    QCOMPARE(object("froxels")->property("gatheredLightCount").toInt(), 0);
    set("pointLight", "brightness", 10.0);
}

// A light created after loading lights the fog from the next frame on, and moving it moves
// its light.
void FroxelsTest::lightsAddedOrMovedLaterAreGathered()
{
    set("volume", "density", 2.0);
    QCOMPARE(object("froxels")->property("gatheredLightCount").toInt(), 0);
    QQmlComponent component(&m_fixture->engine());
    component.setData("import QtQuick3D\nPointLight { position: Qt.vector3d(0, 0, -300); brightness: 10 }", QUrl());
    auto *view = qobject_cast<QQuick3DViewport *>(object("view"));
    std::unique_ptr<QObject> light(component.create());
    QVERIFY2(light, qPrintable(component.errorString()));
    qobject_cast<QQuick3DObject *>(light.get())->setParentItem(view->scene());
    const Grid lit = read();
    QCOMPARE(object("froxels")->property("gatheredLightCount").toInt(), 1);
    const int s = int(std::floor(d * std::log(300.0) / std::log(far)));
    const float before = lit.froxel(7, 5, s).source.x();
    QVERIFY(before > 0.1f);
    light->setProperty("position", QVector3D(0, 0, -900));
    const float after = read().froxel(7, 5, s).source.x();
    QVERIFY2(after < 0.2f * before, qPrintable(QStringLiteral("%1 then %2").arg(before).arg(after)));
    light.reset();
    read();
    QCOMPARE(object("froxels")->property("gatheredLightCount").toInt(), 0);
}

// Noise scales the density between none and full, varies over the grid and moves with
// noiseOffset.
void FroxelsTest::noiseModulatesAndDrifts()
{
    const double density = 6.0, sigmaMax = density / densityLength;
    set("volume", "density", density);
    set("volume", "noiseScale", 2.0);
    auto sigmas = [&] {
        const Grid grid = read();
        QList<double> values;
        for (int s = d / 2; s < d; ++s)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (grid.froxel(x, y, s).transmittance > 0.05)
                        values.append(grid.froxel(x, y, s).sigma);
        return values;
    };
    const QList<double> still = sigmas();
    QVERIFY(still.size() > 500);
    const auto [low, high] = std::minmax_element(still.begin(), still.end());
    QVERIFY2(*low >= -1e-5 && *high <= sigmaMax * 1.01, qPrintable(QStringLiteral("%1 .. %2").arg(*low).arg(*high)));
    QVERIFY2(*high - *low > 0.3 * sigmaMax, "the noise hardly varies");
    set("volume", "noiseOffset", QVector3D(37, 11, 5));
    const QList<double> moved = sigmas();
    QCOMPARE(moved.size(), still.size());
    double change = 0.0;
    for (qsizetype i = 0; i < still.size(); ++i)
        change += std::abs(moved[i] - still[i]);
    QVERIFY(change / still.size() > 0.05 * sigmaMax);
    set("volume", "noiseOffset", QVector3D());
}

// A still view with temporal blending: each fill samples every froxel at another point of the
// cell and blends (a still view's fills take a share of the slices each, in place); after the
// light moves, the grid's change from one read to the next falls below 1 % of its light within
// 30 reads, and far below the move's own, and the grid it settles to is the scene as it is now,
// as a fill from scratch gives it: no slice keeps the light where it was.
void FroxelsTest::stillViewConverges()
{
    set("volume", "density", 2.0);
    set("volume", "noiseScale", 2.0);
    set("pointLight", "visible", true);
    const Grid before = read();
    QVERIFY(!before.isNull());
    set("pointLight", "position", QVector3D(60, 40, -250));
    set("froxels", "temporalBlend", 0.9);
    QList<double> changes;
    const extkit::TexelImage firstRead = read().image;
    extkit::TexelImage last = firstRead;
    for (int i = 0; i < 30; ++i) {
        const extkit::TexelImage next = read().image;
        changes.append(relativeChange(next, last));
        last = next;
    }
    set("froxels", "temporalBlend", 0.0);
    const double fromFresh = relativeChange(last, read().image);
    set("pointLight", "position", QVector3D(0, 0, -300));
    set("volume", "noiseScale", 0.0);
    const double moved = relativeChange(firstRead, before.image);
    qDebug() << "the move changed the grid by" << moved << "; relative change from read to read" << changes
             << "; settled grid from a fresh fill" << fromFresh;
    QVERIFY2(moved > 0.05, "the moved light should change the grid");
    // The fills stop after 44 (below 1 % of the first sample left), at the first read that finds
    // the grid as it was. How many fills a read spans depends on the machine's pace (the fills
    // run in the frames after the change, whether or not the test reads: about 3.5 per read at
    // load 65). While they run, each one's jitter still moves the grid a little (0.5 to 0.7 % of
    // its light per read), so the bound is on the mean of the reads from 8/14 to 12/14 of the
    // way to that read, against the move itself, bound at 10 % of it. Bounded against the first
    // read-to-read change instead, it failed (0.30 of it) once the fills no longer waited for
    // the reads, as the first read then came after more of them. After the fills the grid must
    // hold still.
    const qsizetype stillAt = changes.indexOf(0.0);
    QVERIFY2(stillAt > 0, "the grid should hold still once the fills stop");
    const qsizetype from = std::lround(double(stillAt) * 8.0 / 14.0), to = std::lround(double(stillAt) * 12.0 / 14.0);
    const double settling
        = std::accumulate(changes.cbegin() + from, changes.cbegin() + to + 1, 0.0) / double(to - from + 1);
    QVERIFY2(settling < 0.1 * moved,
             qPrintable(QStringLiteral("%1 of the move (reads %2 to %3)").arg(settling / moved).arg(from).arg(to)));
    QVERIFY2(changes.last() < 1e-3, qPrintable(QString::number(changes.last())));
    QVERIFY2(fromFresh < 0.03, qPrintable(QString::number(fromFresh)));
}

// A still view of fog that changes in every frame (a noise offset that moves while the noise is
// off: it changes nothing, but counts as motion, like a turning light) is updated a share of
// its slices at a time, in place. After the light moves, every slice takes up the new light as
// fast as the blend's time constant says: after 60 changing frames, a second of the scene's
// clock at a 60th of a second per frame, 0.9^60 (0.2 %) of the old
// light is left, so the grid matches a fill from scratch up to the jitter. A slice the updates
// skipped, or a history weight that faded per update of a slice instead of per frame (0.9^15 =
// 21 % left), keeps much of the light where it was. The offset moves in every frame the way an
// animation would, from the window's afterAnimating, and the test counts the grid's updates: a
// number of swapped frames after a change made at the test's own pace said neither that each
// frame took a change nor that each change was taken, nor how many settling updates came in
// between. Measured so, 61 to 67 updates: 1.0-8.1 % of the move apart when sound, 24-27 % with
// one slice in four never updated, 18-19 % with the history fading per update of a slice. The
// sound figure is the jitter (each slice averages a few jittered samples, the fresh fill takes
// the froxel centres) and depends on where in the jitter's sequence the changes start, which
// the tests before this one move at the machine's pace: a quiet machine found 8.1 % in 5 runs
// of 50, with the same move (0.354) as the 8.3 and 8.6 % seen before this test counted
// updates. So the bound sits between the two figures, at 12 %.
void FroxelsTest::changingFogTakesUpEverySlice()
{
    set("volume", "density", 2.0);
    set("pointLight", "visible", true);
    set("froxels", "temporalBlend", 0.9);
    const extkit::TexelImage before = read().image;
    QObject *volume = object("volume");
    QObject *froxels = object("froxels");
    // The scene's clock runs a 60th of a second per change, so that 60 changes are a second
    // of it whatever the machine's pace.
    SceneClock clock(m_fixture->window(), froxels, 1.0 / 60.0,
                     [volume](int frame) { volume->setProperty("noiseOffset", QVector3D(float(frame), 0, 0)); });
    set("pointLight", "position", QVector3D(60, 40, -250));
    const qint64 updatesBefore = updates();
    QTRY_VERIFY(updatedSince(updatesBefore + 59));
    // Read in the next changing frame, before any update that lets the blend settle.
    const extkit::TexelImage changing = extkit::testing::readTexels(m_fixture->window(), object("froxels"));
    clock.stop();
    const qint64 changingUpdates = updates() - updatesBefore;
    set("froxels", "temporalBlend", 0.0);
    const extkit::TexelImage fresh = read().image;
    set("pointLight", "position", QVector3D(0, 0, -300));
    set("volume", "noiseOffset", QVector3D());
    const double moved = relativeChange(before, fresh), left = relativeChange(changing, fresh);
    qDebug() << "the move changed the grid by" << moved << ";" << changingUpdates << "updates of" << clock.frames()
             << "changing frames later it is" << left << "from a fresh fill";
    QVERIFY2(changingUpdates >= 60, qPrintable(QString::number(changingUpdates)));
    QVERIFY2(moved > 0.2, qPrintable(QString::number(moved)));
    QVERIFY2(left < 0.12 * moved, qPrintable(QStringLiteral("%1 against %2").arg(left).arg(moved)));
}

// A camera that turns by 6 degrees under the blend: the update right after the turn already
// holds the grid the blend settles to in the new view, and is near the fresh, unblended grid of
// the new view (up to the jitter's averaging over the cells), while the grid of the old view
// (what history read in place, not reprojected, would drag along) is far from both. The
// scene's clock runs a 60th of a second a frame, a turn at 60 frames a second, where the
// history weighs most (about 0.9). On the wall clock the weight followed the machine's pace:
// a slow frame before the turn weighed the history near 0, leaving little more than one
// jittered sample, and a loaded run read 0.5 of the trail from either grid. Measured so, in
// 20 runs of this function: 0.13-0.21 of the trail from the settled grid, 0.29-0.36 from the
// fresh one; in runs of the whole test up to 0.27 and 0.41 (the jitter's place in its
// sequence at the turn varies with the frames before). History read in place instead of
// reprojected: 0.98 and 0.94.
void FroxelsTest::panLeavesNoTrail()
{
    set("volume", "density", 2.0);
    set("spotLight", "visible", true);
    set("spotLight", "coneAngle", 60.0);
    set("spotLight", "innerConeAngle", 40.0);
    set("froxels", "temporalBlend", 0.9);
    QObject *froxels = object("froxels");
    const SceneClock clock(m_fixture->window(), froxels, 1.0 / 60.0);
    for (int i = 0; i < 6; ++i)
        read();
    const extkit::TexelImage settled = read().image;
    set("camera", "eulerRotation", QVector3D(0, 6, 0));
    // Read in the frame that takes the turn: its update reprojects the history.
    const extkit::TexelImage blended = extkit::testing::readTexels(m_fixture->window(), froxels);
    for (int i = 0; i < 6; ++i)
        read();
    const extkit::TexelImage settledNew = read().image;
    set("froxels", "temporalBlend", 0.0);
    const extkit::TexelImage fresh = read().image;
    set("spotLight", "coneAngle", 40.0);
    set("spotLight", "innerConeAngle", 30.0);
    const double trail = relativeChange(settled, settledNew), error = relativeChange(blended, settledNew);
    const double trailFresh = relativeChange(settled, fresh), errorFresh = relativeChange(blended, fresh);
    qDebug() << "after the turn: blended grid" << error << "from the settled one," << errorFresh
             << "from the fresh one; the old view's grid" << trail << "and" << trailFresh;
    QVERIFY2(trail > 0.1, "the turn should move the cone in the grid");
    QVERIFY2(error < 0.35 * trail, qPrintable(QStringLiteral("%1 against %2").arg(error).arg(trail)));
    QVERIFY2(errorFresh < 0.5 * trailFresh,
             qPrintable(QStringLiteral("%1 against %2").arg(errorFresh).arg(trailFresh)));
}

// A spot turned by 20 degrees under the temporal blend in a still view of fog that changes in
// every frame (a noise offset that moves while the noise is off, as a turning light would),
// with the scene's clock (the extension's sceneTime) run at 60 and at 6 updates per second:
// by the first read after half a second of that clock, the froxels that only the old cone lit
// hold under 10 % of the light they held, at either rate. The turn is a jump (more than 5
// degrees between two updates): the next update evaluates every slice and clamps the history
// to the new samples, which takes the old light out at once; with the history unclamped the
// blend alone left 75 %. Froxels next to the new cone are left out: their jittered samples
// catch its light, more often at 6 updates per second, where the history weighs less. A
// history weighted per update instead of per second of the clock gives figures alike here,
// since the clamp does the work: that the weight follows the clock is
// tst_froxelhistory's historyFadesWithTime.
void FroxelsTest::turnedLightLeavesNoOldFog_data()
{
    QTest::addColumn<double>("stepSeconds");
    QTest::newRow("60 updates per second") << 1.0 / 60.0;
    QTest::newRow("6 updates per second") << 1.0 / 6.0;
}

void FroxelsTest::turnedLightLeavesNoOldFog()
{
    QFETCH(double, stepSeconds);
    set("volume", "density", 2.0);
    set("spotLight", "visible", true);
    const QVector3D upright(-90, 0, 0), turned(-70, 0, 0);
    // The cones of both directions, each filled afresh.
    set("spotLight", "eulerRotation", turned);
    const Grid newFresh = read();
    set("spotLight", "eulerRotation", upright);
    const Grid oldFresh = read();
    set("froxels", "temporalBlend", 0.9);
    QObject *volume = object("volume");
    QObject *froxels = object("froxels");
    SceneClock clock(m_fixture->window(), froxels, stepSeconds,
                     [volume](int frame) { volume->setProperty("noiseOffset", QVector3D(float(frame), 0, 0)); });
    auto restore = qScopeGuard([&] {
        set("volume", "noiseOffset", QVector3D());
        set("spotLight", "eulerRotation", upright);
    });
    // Two seconds of the scene's clock under the old cone.
    qint64 start = updates();
    // Up to 120 updates: waited for generously, as a saturated machine gives a few a second.
    QTRY_VERIFY_WITH_TIMEOUT(updatedSince(start + std::lround(2.0 / stepSeconds)), testtimeouts::scaledMs(120000));
    const Grid settled { extkit::testing::readTexels(m_fixture->window(), froxels) };
    set("spotLight", "eulerRotation", turned);
    start = updates();
    QTRY_VERIFY_WITH_TIMEOUT(updatedSince(start + std::lround(0.5 / stepSeconds) - 1), testtimeouts::scaledMs(120000));
    const Grid after { extkit::testing::readTexels(m_fixture->window(), froxels) };
    const qint64 updatesAfter = updates() - start;
    clock.stop();
    double before = 0.0, left = 0.0;
    int oldOnly = 0;
    for (int s = 0; s < d; ++s)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Froxel o = oldFresh.froxel(x, y, s);
                // Lit by the old cone and measurable, and neither it nor its neighbours (beside
                // it and in the slices either side) by the new one: a jittered sample of a
                // froxel at the new cone's edge may catch the new light, which is not the old
                // one left.
                float newNear = 0.0f;
                for (int ds = -1; ds <= 1; ++ds)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            newNear = std::max(newNear,
                                               newFresh
                                                   .froxel(std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1),
                                                           std::clamp(s + ds, 0, d - 1))
                                                   .source.x());
                if (o.opacity < 0.02 || o.transmittance < 0.05 || o.source.x() < 1e-3f
                    || newNear > 0.01f * o.source.x())
                    continue;
                ++oldOnly;
                before += settled.froxel(x, y, s).source.x();
                left += std::max(0.0f, after.froxel(x, y, s).source.x());
            }
    qDebug() << updatesAfter << "updates after the turn;" << oldOnly
             << "froxels lit by the old cone only:" << left / before << "of their light left";
    // 16 froxels in the fog scene; enough to tell a history that keeps the old light (75 %).
    QVERIFY2(oldOnly > 10, qPrintable(QString::number(oldOnly)));
    QVERIFY2(before > 0.0 && left < 0.1 * before, qPrintable(QString::number(left / before)));
}

// A change in a still view that asks for no other frames: the grid settles by itself. The blend
// switched on keeps the grid as history and updates a quarter of its slices at first; the
// updates that let the blend settle (and average the jittered samples over each cell) must
// follow in the frames after, without anything else asking for them. Here only the fixture's frames come (they ask for no sync of the extension), and the
// grid is read only after 60 of them: it must be settled then, so that a read 60 frames later
// finds it unchanged. The settling used to start only at the sync that a read asks for: the
// second read then found a grid that had moved on by 0.40 of its light.
void FroxelsTest::changeSettlesWithoutReads()
{
    set("volume", "density", 2.0);
    set("spotLight", "visible", true);
    read();
    set("froxels", "temporalBlend", 0.9);
    QVERIFY(m_fixture->waitFrames(60));
    const extkit::TexelImage first = read().image;
    QVERIFY(m_fixture->waitFrames(60));
    const extkit::TexelImage second = read().image;
    const double moved = relativeChange(second, first);
    qDebug() << "from the first read to the second" << moved;
    QVERIFY2(moved < 1e-4, qPrintable(QString::number(moved)));
}

// With no visible volume the grid is empty wherever the camera looks and whatever the
// shadows do: it is filled once when the last volume goes, then not again while the camera
// turns; a volume shown again fills it again.
void FroxelsTest::emptyGridIsNotRecomputed()
{
    set("volume", "visible", false);
    read();
    const qint64 empty = extkit::testing::renderCount(object("froxels"));
    for (int step = 1; step <= 5; ++step) {
        set("camera", "eulerRotation", QVector3D(0, float(step), 0));
        m_fixture->waitFrames(1);
    }
    read();
    const qint64 turned = extkit::testing::renderCount(object("froxels"));
    set("volume", "visible", true);
    read();
    const qint64 shown = extkit::testing::renderCount(object("froxels"));
    QCOMPARE(turned, empty);
    QVERIFY(shown > turned);
}

void FroxelsTest::badSettingsAreRepairedWithAWarning_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("warning");
    QTest::newRow("near plane 0") << QByteArray("froxels") << QByteArray("nearPlane") << QVariant(0.0)
                                  << "nearPlane 0 and farPlane 1000 need 0 < nearPlane < farPlane; using 1 and 1000";
    QTest::newRow("far before near") << QByteArray("froxels") << QByteArray("farPlane") << QVariant(0.5)
                                     << "nearPlane 1 and farPlane 0.5 need 0 < nearPlane < farPlane; using 1 and 1000";
    QTest::newRow("width 0") << QByteArray("froxels") << QByteArray("froxelWidth") << QVariant(0)
                             << "froxelWidth: 0 is outside 1 to 512; using 1";
    QTest::newRow("depth 100000") << QByteArray("froxels") << QByteArray("froxelDepth") << QVariant(100000)
                                  << "froxelDepth: 100000 is outside 1 to 512; using 512";
    QTest::newRow("depth distribution 2") << QByteArray("froxels") << QByteArray("depthDistribution") << QVariant(2.0)
                                          << "depthDistribution: 2 is outside 0 to 1; using 1";
    QTest::newRow("temporal blend 1") << QByteArray("froxels") << QByteArray("temporalBlend") << QVariant(1.0)
                                      << "temporalBlend: 1 is outside 0 to 0.99; using 0.99";
    QTest::newRow("self-shadow steps 0") << QByteArray("froxels") << QByteArray("selfShadowSteps") << QVariant(0)
                                         << "selfShadowSteps: 0 is outside 1 to 64; using 1";
    QTest::newRow("self-shadow steps 1000") << QByteArray("froxels") << QByteArray("selfShadowSteps") << QVariant(1000)
                                            << "selfShadowSteps: 1000 is outside 1 to 64; using 64";
    QTest::newRow("NaN density") << QByteArray("volume") << QByteArray("density") << QVariant(qQNaN())
                                 << "Fog3DVolume.density: nan is not a finite number; ignored";
    QTest::newRow("negative extents") << QByteArray("volume") << QByteArray("extents") << QVariant(QVector3D(1, -1, 1))
                                      << "Fog3DVolume.extents: (1, -1, 1) has a negative half-size; ignored";
    QTest::newRow("texture that is no atlas")
        << QByteArray("froxels") << QByteArray("iesTexture") << QVariant::fromValue(static_cast<QObject *>(nullptr))
        << "iesTexture: not an IES atlas";
}

void FroxelsTest::badSettingsAreRepairedWithAWarning()
{
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(QString, warning);
    QObject *target = object(id.constData());
    const QVariant before = target->property(property.constData());
    if (property == "iesTexture") {
        // A plain Texture without IES texture data.
        auto *texture = new QQuick3DTexture(qobject_cast<QQuick3DObject *>(object("volume")));
        value = QVariant::fromValue(texture);
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    QVERIFY(target->setProperty(property.constData(), value));
    const Grid grid = read();
    QVERIFY(!grid.isNull());
    // Whatever the repair, the slices' tiles hold finite light and a transmittance in 0..1
    // (the top row is the layout header; the tiles past the last slice are never written, and
    // a new texture holds whatever its memory held before).
    const FroxelAtlasLayout layout(w, h, d);
    const int columns = layout.tileColumns(), rows = layout.tileRows();
    const int width = grid.image.width / columns, height = (grid.image.height - 1) / rows;
    for (int s = 0; s < d; ++s) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const QVector4D texel = grid.image.at((s % columns) * width + x, (s / columns) * height + y);
                QVERIFY(std::isfinite(texel.x()) && texel.w() >= 0.0f && texel.w() <= 1.0f);
            }
        }
    }
    if (property == "iesTexture")
        delete value.value<QQuick3DTexture *>();
    target->setProperty(property.constData(), before);
}

QTEST_MAIN(FroxelsTest)
#include "tst_froxels.moc"
