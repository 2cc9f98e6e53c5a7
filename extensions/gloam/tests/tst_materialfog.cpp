// The fog on a material's own fragments: a transparent CustomMaterial quad calling duskmereFog
// in uniform fog lit only by the ambient light reads back as colour * T + L for the path from
// the grid's near plane to the quad, not to the wall behind it. Expected pixels come from the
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
    QVERIFY(m_fixture->waitFrames(3));
}

void MaterialFogTest::init()
{
    failOnShaderWarnings();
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

QTEST_MAIN(MaterialFogTest)
#include "tst_materialfog.moc"
