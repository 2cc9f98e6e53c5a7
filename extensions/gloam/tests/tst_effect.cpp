// The fog effect on screen: with no fog the picture is unchanged; dense fog over a black
// background shows the fog colour lit by the light; geometry hides the fog behind it; without
// jitter a still scene renders identical frames. Expected pixels come from the closed form of
// uniform fog lit by one directional light: L = albedo * E * phase(cos) * (1 - exp(-sigma * path)).
#include "quickfixture.h"
#include "pixels.h"
#include "texelreadback.h"

#include <QQuickWindow>
#include <QTest>
#include <QVector3D>
#include <QtQuick3D/private/qquick3dtexture_p.h>
#include <cmath>

namespace {

constexpr double tanHalfFovY = 0.5773502691896258; // 60 degree vertical field of view
constexpr double phaseG = 0.3;
constexpr double densityLength = 2000.0; // scene units per unit of density

// The fog's Henyey-Greenstein phase function (sr^-1), written here again rather than shared
// with the shader, so that the test checks the shader against an independent evaluation.
double phase(double cosTheta)
{
    const double g2 = phaseG * phaseG;
    return (1.0 - g2) / (4.0 * M_PI * std::pow(1.0 + g2 - 2.0 * phaseG * cosTheta, 1.5));
}

// The view ray through pixel centre (px, py) of a w x h picture (y down), at unit depth.
QVector3D pixelRay(double px, double py, int w, int h)
{
    const double ndcX = (px + 0.5) / w * 2.0 - 1.0, ndcY = 1.0 - (py + 0.5) / h * 2.0;
    return QVector3D(float(ndcX * tanHalfFovY * w / h), float(ndcY * tanHalfFovY), -1.0f);
}

// Depth of slice edge s of a grid of D slices from 1 to 1000 for depthDistribution k (the
// extension's mapping, evaluated here in double precision).
double edgeDepth(double s, int d, double k)
{
    const double nearPlane = 1.0, farPlane = 1000.0, a = k * std::log(farPlane / nearPlane), t = s / d;
    return a == 0.0 ? nearPlane + (farPlane - nearPlane) * t
                    : nearPlane + (farPlane - nearPlane) * std::expm1(a * t) / std::expm1(a);
}

} // namespace

class FogEffectTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void noFogLeavesThePictureUnchanged_data();
    void noFogLeavesThePictureUnchanged();
    void denseFogShowsTheLitFogColour();
    void geometryHidesTheFogBehindIt();
    void marchStepsEndTheFogEarly();
    void lookUpInvertsTheSliceMapping_data();
    void lookUpInvertsTheSliceMapping();
    void jitter_data();
    void jitter();

private:
    QObject *object(const char *id) const { return m_fixture->byId(QString::fromLatin1(id)); }
    void set(const char *id, const char *property, const QVariant &value)
    {
        QVERIFY2(object(id)->setProperty(property, value), property);
    }
    QImage frame()
    {
        m_fixture->waitFrames(3);
        return m_fixture->grab();
    }
    // Expected linear colour at pixel p where the ray ends at depth `depth` (scene units along
    // -z) on a black surface, in fog of `density` and linear albedo `albedo` lit by the sun.
    QVector3D expected(QPoint p, const QImage &image, double depth, double density, const QVector3D &albedo) const
    {
        const QVector3D ray = pixelRay(p.x(), p.y(), image.width(), image.height());
        const QVector3D sunTravel(-1, 0, 0); // the sun's forward with eulerRotation.y 90
        const double cosTheta = QVector3D::dotProduct(sunTravel, -ray.normalized());
        const double opacity = 1.0 - std::exp(-density / densityLength * (depth - 1.0) * ray.length());
        return albedo * float(10.0 * phase(cosTheta) * opacity);
    }

    std::unique_ptr<QuickFixture> m_fixture;
};

void FogEffectTest::initTestCase()
{
    m_fixture = std::make_unique<QuickFixture>();
    QVERIFY(m_fixture->load(QUrl::fromLocalFile(QStringLiteral(GLOAM_TESTS_DIR "/EffectScene.qml"))));
    QVERIFY(m_fixture->waitFrames(3));
}

void FogEffectTest::init()
{
    set("window", "fogOn", true);
    set("volume", "density", 0.0);
    set("volume", "color", QColor(Qt::white));
    set("blocker", "visible", true);
    set("blocker", "position", QVector3D(0, 0, -200));
    set("marker", "visible", true);
    set("froxels", "depthDistribution", 0.0);
    set("fogEffect", "frameBaseJitter", 0.0);
    set("fogEffect", "jitterIntensity", 0.015);
}

void FogEffectTest::noFogLeavesThePictureUnchanged_data()
{
    QTest::addColumn<bool>("withTexture");
    QTest::newRow("density 0") << true;
    QTest::newRow("no froxel texture (yet)") << false;
}

void FogEffectTest::noFogLeavesThePictureUnchanged()
{
    QFETCH(bool, withTexture);
    set("window", "fogOn", false);
    const QImage plain = frame();
    set("window", "fogOn", true);
    QObject *froxelTexture = object("froxels")->property("froxelTexture").value<QObject *>();
    if (!withTexture) {
        set("volume", "density", 4.0); // would show, if the effect had a result to read
        set("fogEffect", "froxelTexture", QVariant::fromValue<QQuick3DTexture *>(nullptr));
    }
    const QImage fogged = frame();
    set("fogEffect", "froxelTexture", QVariant::fromValue(qobject_cast<QQuick3DTexture *>(froxelTexture)));
    QCOMPARE(fogged.size(), plain.size());
    // The marker is in the picture, so the comparison sees more than the background.
    QVERIFY(pixels::spread(plain) > 0.01);
    for (int y = 0; y < plain.height(); y += 3)
        for (int x = 0; x < plain.width(); x += 3)
            QVERIFY2(pixels::maxRgbDiff(pixels::at(plain, { x, y }), pixels::at(fogged, { x, y })) <= 1.0f / 255.0f,
                     qPrintable(QStringLiteral("(%1, %2): %3 vs %4")
                                    .arg(x)
                                    .arg(y)
                                    .arg(toText(pixels::at(plain, { x, y })), toText(pixels::at(fogged, { x, y })))));
}

void FogEffectTest::denseFogShowsTheLitFogColour()
{
    set("blocker", "visible", false);
    set("marker", "visible", false);
    set("volume", "density", 120.0); // optical depth 60 to the far plane: opaque
    const QColor fogColor("#c08040");
    set("volume", "color", fogColor);
    const QImage image = frame();
    const QVector3D albedo = pixels::linearFromSrgb(fogColor);
    for (const QPoint p : { QPoint(160, 120), QPoint(20, 30), QPoint(300, 200), QPoint(250, 60) }) {
        const QVector3D want = expected(p, image, 1000.0, 120.0, albedo);
        const QVector4D got = pixels::at(image, p);
        QVERIFY2(pixels::maxRgbDiff(got, QVector4D(want, 1.0f)) < 0.02f,
                 qPrintable(QStringLiteral("(%1, %2): %3, expected %4")
                                .arg(p.x())
                                .arg(p.y())
                                .arg(toText(got), toText(QVector4D(want, 1.0f)))));
    }
    // Facing away from the sun's travel the phase function is weaker: the left edge is dimmer.
    QVERIFY(pixels::at(image, { 5, 120 }).x() < pixels::at(image, { 315, 120 }).x());
}

void FogEffectTest::geometryHidesTheFogBehindIt()
{
    const double density = 4.0;
    set("marker", "visible", false);
    set("volume", "density", density);
    const QImage image = frame();
    const QVector3D white(1, 1, 1);
    // The centre looks at the blocker's near face (cube of 100 units at z -200: face at depth
    // 150); beside it the ray runs to the far plane.
    const QPoint onBlocker(160, 120), beside(160, 20);
    const QVector4D front = pixels::at(image, onBlocker), behind = pixels::at(image, beside);
    const QVector3D wantFront = expected(onBlocker, image, 150.0, density, white);
    const QVector3D wantBehind = expected(beside, image, 1000.0, density, white);
    QVERIFY2(pixels::maxRgbDiff(front, QVector4D(wantFront, 1)) < 0.015f,
             qPrintable(toText(front) + " vs " + toText(QVector4D(wantFront, 1))));
    QVERIFY2(pixels::maxRgbDiff(behind, QVector4D(wantBehind, 1)) < 0.02f,
             qPrintable(toText(behind) + " vs " + toText(QVector4D(wantBehind, 1))));
    QVERIFY(behind.x() > 2.0f * front.x());
}

// Reading half of the 64 slices ends the fog at the middle slice edge.
void FogEffectTest::marchStepsEndTheFogEarly()
{
    const double density = 8.0;
    set("marker", "visible", false);
    set("blocker", "visible", false);
    set("volume", "density", density);
    set("fogEffect", "marchSteps", 32);
    const QImage image = frame();
    set("fogEffect", "marchSteps", 64);
    const QPoint p(200, 100);
    const QVector3D want = expected(p, image, edgeDepth(32, 64, 0.0), density, QVector3D(1, 1, 1));
    const QVector4D got = pixels::at(image, p);
    QVERIFY2(want.x() > 0.05f && pixels::maxRgbDiff(got, QVector4D(want, 1)) < 0.01f,
             qPrintable(toText(got) + " vs " + toText(QVector4D(want, 1))));
}

void FogEffectTest::lookUpInvertsTheSliceMapping_data()
{
    QTest::addColumn<double>("distribution");
    QTest::addColumn<double>("edge");
    for (double k : { 0.0, 0.4, 1.0 })
        for (double edge : { 6.0, 23.0, 47.0 })
            QTest::newRow(qPrintable(QStringLiteral("depthDistribution %1, edge %2").arg(k).arg(edge))) << k << edge;
}

// The blocker's face at the depth of a slice edge: the effect's inverse of the mapping lands on
// that edge, where the grid holds the exact integral, so the pixel is the closed form there. An
// inverse off by a fraction of a slice reads a neighbouring edge's fog, several levels away.
void FogEffectTest::lookUpInvertsTheSliceMapping()
{
    QFETCH(double, distribution);
    QFETCH(double, edge);
    const double density = 8.0, depth = edgeDepth(edge, 64, distribution);
    set("marker", "visible", false);
    set("volume", "density", density);
    set("froxels", "depthDistribution", distribution);
    set("blocker", "position", QVector3D(0, 0, float(-depth - 50.0))); // a 100-unit cube: face at `depth`
    const QImage image = frame();
    const QPoint p(160, 120);
    const QVector3D want = expected(p, image, depth, density, QVector3D(1, 1, 1));
    const QVector4D got = pixels::at(image, p);
    QVERIFY2(pixels::maxRgbDiff(got, QVector4D(want, 1)) < 0.008f,
             qPrintable(QStringLiteral("depth %1: ").arg(depth) + toText(got) + " vs " + toText(QVector4D(want, 1))));
}

void FogEffectTest::jitter_data()
{
    QTest::addColumn<double>("jitter");
    QTest::addColumn<bool>("identical");
    QTest::newRow("frameBaseJitter 0: identical frames") << 0.0 << true;
    QTest::newRow("frameBaseJitter 1: frames differ") << 1.0 << false;
}

void FogEffectTest::jitter()
{
    QFETCH(double, jitter);
    QFETCH(bool, identical);
    set("volume", "density", 4.0);
    set("fogEffect", "frameBaseJitter", jitter);
    set("fogEffect", "jitterIntensity", 0.1);
    // Past the grid's update for the new density (a read-back is served after the update of
    // the frame that takes the change), so that only the effect's jitter can tell the two
    // pictures apart.
    QVERIFY(!extkit::testing::readTexels(m_fixture->window(), object("froxels")).isNull());
    const QImage first = frame();
    // The jitter's seed is the effect's frameIndex, which its FrameAnimation moves on the GUI
    // thread while there is jitter: a number of swapped frames does not say that it moved (on
    // the threaded render loop three frames now and then passed without a tick). So with
    // jitter the test waits for the seed to move on from the one of the first picture (a grab
    // takes the value the property has); without, it moves the seed itself, which must change
    // nothing.
    QObject *effect = object("fogEffect");
    const int firstIndex = effect->property("frameIndex").toInt();
    if (identical)
        QVERIFY(effect->setProperty("frameIndex", (firstIndex + 1) % 4096));
    else
        QTRY_VERIFY(effect->property("frameIndex").toInt() != firstIndex);
    const QImage second = frame();
    QVERIFY(effect->property("frameIndex").toInt() != firstIndex);
    QCOMPARE(first == second, identical);
}

QTEST_MAIN(FogEffectTest)
#include "tst_effect.moc"
