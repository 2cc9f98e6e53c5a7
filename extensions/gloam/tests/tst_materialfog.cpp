// The fog on a material's own fragments: a transparent CustomMaterial quad calling duskmereFog
// in uniform fog lit only by the ambient light reads back as colour * T + L for the path from
// the grid's near plane to the quad, not to the wall behind it; under the fog effect, a quad
// calling duskmereFogUnderEffect reads back as fogged once: a (T_q c + L_q) + (1 - a) (T_w C + L_w),
// with the quad's and the wall's paths. Expected pixels come from the
// closed form of uniform fog under ambient radiance A (the phase function integrates to 1 over
// all directions, so the source per unit of extinction is albedo * A):
//     T = exp(-density / 2000 * path),   L = albedo * A * (1 - T).
#include "quickfixture.h"
#include "pixels.h"

#include <QRegularExpression>
#include <QTest>
#include <QVector3D>
#include <QVector4D>
#include <cmath>

namespace {

constexpr double tanHalfFovY = 0.5773502691896258; // 60 degree vertical field of view
constexpr double densityLength = 2000.0;           // scene units per unit of density
constexpr double gridNear = 1.0;                   // the extension's nearPlane

// Length of the view ray through pixel centre (px, py) of a w x h picture (y down) per unit of
// depth along the camera's forward axis.
double rayLengthPerDepth(double px, double py, int w, int h)
{
    const double ndcX = (px + 0.5) / w * 2.0 - 1.0, ndcY = 1.0 - (py + 0.5) / h * 2.0;
    const double x = ndcX * tanHalfFovY * w / h, y = ndcY * tanHalfFovY;
    return std::sqrt(x * x + y * y + 1.0);
}

} // namespace

class MaterialFogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void quadShowsItsOwnFog_data();
    void quadShowsItsOwnFog();
    void quadUnderTheEffectIsFoggedOnce_data();
    void quadUnderTheEffectIsFoggedOnce();

private:
    // A material shader that does not compile leaves the quad out with only a warning.
    static void failOnShaderWarnings()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("shader"), QRegularExpression::CaseInsensitiveOption));
    }
    void set(const char *id, const char *property, const QVariant &value)
    {
        QObject *object = m_fixture->byId(QString::fromLatin1(id));
        QVERIFY2(object && object->setProperty(property, value), property);
    }

    std::unique_ptr<QuickFixture> m_fixture;
};

void MaterialFogTest::initTestCase()
{
    failOnShaderWarnings();
    m_fixture = std::make_unique<QuickFixture>();
    QVERIFY(m_fixture->load(QUrl::fromLocalFile(QStringLiteral(GLOAM_TESTS_DIR "/MaterialFogScene.qml"))));
    set("window", "quadShader", QUrl::fromLocalFile(QStringLiteral(GLOAM_FOG_QUAD_SHADER)));
    set("window", "quadShaderUnderEffect", QUrl::fromLocalFile(QStringLiteral(GLOAM_FOG_QUAD_UNDER_EFFECT_SHADER)));
    QVERIFY(m_fixture->waitFrames(3));
}

void MaterialFogTest::init()
{
    failOnShaderWarnings();
    set("window", "effectOn", false);
    set("wallMaterial", "baseColor", QColor(Qt::black));
}

void MaterialFogTest::quadShowsItsOwnFog_data()
{
    QTest::addColumn<double>("density");
    QTest::addColumn<double>("quadDepth");
    QTest::addColumn<QVector4D>("quadColor"); // linear rgb, alpha
    QTest::addColumn<QColor>("fogColor");
    QTest::addColumn<double>("ambientEnergy");
    QTest::addColumn<bool>("aboveOnly"); // the fog only above y = 0: the quad's upper half
    const QVector4D orange(0.9f, 0.4f, 0.1f, 1.0f);
    QTest::newRow("no fog") << 0.0 << 200.0 << orange << QColor(Qt::white) << 1.0 << false;
    QTest::newRow("thin fog, near") << 4.0 << 200.0 << orange << QColor(Qt::white) << 0.5 << false;
    QTest::newRow("thin fog, far") << 4.0 << 600.0 << orange << QColor(Qt::white) << 0.5 << false;
    QTest::newRow("dense fog, coloured") << 10.0 << 300.0 << QVector4D(0.2f, 0.6f, 0.9f, 1.0f) << QColor(192, 128, 64)
                                         << 0.8 << false;
    QTest::newRow("half transparent") << 6.0 << 400.0 << QVector4D(1.0f, 1.0f, 0.2f, 0.5f) << QColor(Qt::white) << 0.3
                                      << false;
    QTest::newRow("no ambient light") << 6.0 << 400.0 << orange << QColor(Qt::white) << 0.0 << false;
    // Fog above the view's middle only: the look-up must find the fragment's own grid column
    // (with the backends' opposite Y directions), not its mirror image.
    QTest::newRow("fog above only") << 10.0 << 300.0 << orange << QColor(Qt::white) << 1.0 << true;
}

void MaterialFogTest::quadShowsItsOwnFog()
{
    QFETCH(double, density);
    QFETCH(double, quadDepth);
    QFETCH(QVector4D, quadColor);
    QFETCH(QColor, fogColor);
    QFETCH(double, ambientEnergy);
    QFETCH(bool, aboveOnly);
    set("volume", "density", density);
    // A box of half-extents 5000 at y 5000 fills the view above y = 0, with a hard edge.
    set("volume", "position", QVector3D(0, aboveOnly ? 5000.0f : 0.0f, 0));
    set("volume", "edgeFade", 0.0);
    set("volume", "color", fogColor);
    set("froxels", "ambientEnergy", ambientEnergy);
    set("quad", "position", QVector3D(0, 0, float(-quadDepth)));
    // The quad spans the same part of the view at every depth: 200 units at depth 200.
    set("quad", "scale", QVector3D(float(quadDepth / 100.0), float(quadDepth / 100.0), 1.0f));
    set("quadMaterial", "quadColor", quadColor);
    // Past the grid's update for the new settings, which lands a frame or more later.
    QVERIFY(m_fixture->waitFrames(4));
    const QImage image = m_fixture->grab();

    const QVector3D albedo = pixels::linearFromSrgb(fogColor);
    const QVector3D ambient = QVector3D(1, 1, 1) * float(ambientEnergy); // white ambientColor
    const QVector3D color = quadColor.toVector3D();
    // Tolerance: the window stores 8 bits per channel (1/255 = 0.004 of linear value), the atlas
    // half floats (1e-3 of a value), and the grid interpolates between slice edges 15.6 units
    // apart and cells 8 pixels wide, whose error for these optical depths stays below 1e-3.
    constexpr float tolerance = 0.01f;
    // Pixels above and below the view's middle, off the grid row that holds y = 0.
    for (const QPoint p : { QPoint(160, 100), QPoint(110, 80), QPoint(210, 165), QPoint(130, 150) }) {
        const bool inFog = !aboveOnly || p.y() < image.height() / 2;
        const double path
            = inFog ? (quadDepth - gridNear) * rayLengthPerDepth(p.x(), p.y(), image.width(), image.height()) : 0.0;
        const double transmittance = std::exp(-density / densityLength * path);
        const QVector3D fogged = color * float(transmittance) + albedo * ambient * float(1.0 - transmittance);
        const QVector4D want(fogged * quadColor.w(), 1.0f); // blended over the black wall
        const QVector4D got = pixels::at(image, p);
        QVERIFY2(pixels::maxRgbDiff(got, want) < tolerance,
                 qPrintable(
                     QStringLiteral("(%1, %2): %3, expected %4").arg(p.x()).arg(p.y()).arg(toText(got), toText(want))));
    }
}

void MaterialFogTest::quadUnderTheEffectIsFoggedOnce_data()
{
    QTest::addColumn<double>("density");
    QTest::addColumn<double>("quadDepth");
    QTest::addColumn<QVector4D>("quadColor"); // linear rgb, alpha
    QTest::addColumn<QColor>("wallColor");
    QTest::addColumn<double>("ambientEnergy");
    QTest::newRow("half transparent over grey")
        << 2.0 << 300.0 << QVector4D(0.9f, 0.4f, 0.1f, 0.5f) << QColor(160, 160, 160) << 0.6;
    QTest::newRow("faint glass over blue, near")
        << 3.0 << 150.0 << QVector4D(1.0f, 1.0f, 1.0f, 0.25f) << QColor(40, 90, 220) << 0.5;
    QTest::newRow("nearly opaque, far") << 1.0 << 700.0 << QVector4D(0.2f, 0.7f, 0.3f, 0.9f) << QColor(200, 60, 60)
                                        << 0.8;
    QTest::newRow("no fog") << 0.0 << 300.0 << QVector4D(0.9f, 0.4f, 0.1f, 0.5f) << QColor(160, 160, 160) << 0.6;
}

void MaterialFogTest::quadUnderTheEffectIsFoggedOnce()
{
    QFETCH(double, density);
    QFETCH(double, quadDepth);
    QFETCH(QVector4D, quadColor);
    QFETCH(QColor, wallColor);
    QFETCH(double, ambientEnergy);
    constexpr double wallDepth = 900.0; // MaterialFogScene.qml
    set("window", "effectOn", true);
    set("wallMaterial", "baseColor", wallColor);
    set("volume", "density", density);
    set("volume", "position", QVector3D(0, 0, 0));
    set("volume", "edgeFade", 0.0);
    set("volume", "color", QColor(Qt::white));
    set("froxels", "ambientEnergy", ambientEnergy);
    set("quad", "position", QVector3D(0, 0, float(-quadDepth)));
    set("quad", "scale", QVector3D(float(quadDepth / 100.0), float(quadDepth / 100.0), 1.0f));
    set("quadMaterial", "quadColor", quadColor);
    QVERIFY(m_fixture->waitFrames(4));
    const QImage image = m_fixture->grab();

    const QVector3D ambient = QVector3D(1, 1, 1) * float(ambientEnergy); // white fog, white ambientColor
    const QVector3D color = quadColor.toVector3D(), wall = pixels::linearFromSrgb(wallColor);
    const float alpha = quadColor.w();
    // The tolerance of quadShowsItsOwnFog, for two looked-up paths instead of one.
    constexpr float tolerance = 0.012f;
    for (const QPoint p : { QPoint(160, 100), QPoint(110, 80), QPoint(210, 165), QPoint(130, 150) }) {
        const double perDepth = rayLengthPerDepth(p.x(), p.y(), image.width(), image.height());
        auto transmittance
            = [&](double depth) { return float(std::exp(-density / densityLength * (depth - gridNear) * perDepth)); };
        const float quadT = transmittance(quadDepth), wallT = transmittance(wallDepth);
        const QVector3D quadSeen = color * quadT + ambient * (1.0f - quadT);
        const QVector3D wallSeen = wall * wallT + ambient * (1.0f - wallT);
        const QVector4D want(quadSeen * alpha + wallSeen * (1.0f - alpha), 1.0f);
        const QVector4D got = pixels::at(image, p);
        QVERIFY2(pixels::maxRgbDiff(got, want) < tolerance,
                 qPrintable(
                     QStringLiteral("(%1, %2): %3, expected %4").arg(p.x()).arg(p.y()).arg(toText(got), toText(want))));
    }
}

QTEST_MAIN(MaterialFogTest)
#include "tst_materialfog.moc"
