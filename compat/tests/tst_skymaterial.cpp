// CompatSkyMaterial: the background against the shader's value after tone mapping, the
// skybox modes against each other, image-based lighting of mirror and rough spheres, the
// lighting switch, the frames a change takes to reach the reflections, shader errors.
#include "quickfixture.h"
#include "pixels.h"
#include "skyreference.h"
#include "texelreadback.h"

#include "skymaterial.h"
#include <QtQuick3D/private/qquick3deffect_p.h>
#include <QtQuick3D/private/qquick3dviewport_p.h>
#include <QtTest>

namespace {

QVector3D rgb(const QVector4D &v)
{
    return v.toVector3D();
}

float maxDiff(const QVector3D &a, const QVector3D &b)
{
    return std::max({ std::abs(a.x() - b.x()), std::abs(a.y() - b.y()), std::abs(a.z() - b.z()) });
}

QByteArray text(const QVector3D &v)
{
    return "(" + QByteArray::number(v.x(), 'f', 3) + ", " + QByteArray::number(v.y(), 'f', 3) + ", "
           + QByteArray::number(v.z(), 'f', 3) + ")";
}

} // namespace

class SkyMaterialTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void backgroundIsShaderAfterToneMapping_data();
    void backgroundIsShaderAfterToneMapping();
    void backgroundMatchesUnlitModel_data();
    void backgroundMatchesUnlitModel();
    void skyboxModesAgree_data();
    void skyboxModesAgree();
    void radianceCubeLevels_data();
    void radianceCubeLevels();
    void mirrorSphereReflectsMirroredDirection();
    void roughSpheresAreBlurred();
    void iblOffLeavesSpheresUnlit();
    void reflectionsFollowUniformChange_data();
    void reflectionsFollowUniformChange();
    void driftedSkySettlesInTheRoughLevels();
    void inputTableSeenSameFrame();
    void noWorkWhileStatic();
    void compileErrorReported();
    void windowClosedDuringSpreadUpdate();

private:
    bool load();
    void addPostEffect();
    QVector3D rayDirection(QPointF logicalPixel, QVector3D *origin = nullptr) const;
    QVector3D pixel(const QImage &img, QPointF logical) const;
    QList<QPointF> skyPoints() const;
    QList<QPointF> spherePoints(int sphere, float radiusFraction) const;
    QPointF sphereCentreOnScreen(int sphere) const;

    std::unique_ptr<QuickFixture> m_fixture;
    QQuick3DViewport *m_view = nullptr;
    QObject *m_sky = nullptr;
    QObject *m_env = nullptr;
};

namespace {
// The scene's spheres: mesh radius 50 scaled by 2.5, at x = -50 + 300 i, y = 325, z = 0.
constexpr float sphereRadius = 125.0f;
QVector3D sphereCentre(int i)
{
    return QVector3D(-50.0f + 300.0f * i, 325.0f, 0.0f);
}
// 8-bit read-back plus filtering differences.
constexpr float pixelTolerance = 2.5f / 255.0f;
} // namespace

void SkyMaterialTest::init()
{
    m_fixture = std::make_unique<QuickFixture>();
    QVERIFY(load());
}

void SkyMaterialTest::cleanup()
{
    m_fixture.reset();
}

bool SkyMaterialTest::load()
{
    if (!m_fixture->load(QUrl(QStringLiteral("qrc:/skytest/SkyScene.qml"))))
        return false;
    QObject *root = m_fixture->root();
    m_view = root->findChild<QQuick3DViewport *>("view");
    m_sky = root->findChild<QObject *>("sky");
    m_env = root->findChild<QObject *>("env");
    return m_view && m_sky && m_env && extkit::testing::renderCount(m_sky) >= 0 && m_fixture->waitFrames(4);
}

void SkyMaterialTest::addPostEffect()
{
    auto *effect = m_fixture->root()->findChild<QQuick3DEffect *>("passthrough");
    QVERIFY(effect);
    QQmlListProperty<QQuick3DEffect> effects
        = qvariant_cast<QQmlListProperty<QQuick3DEffect>>(m_env->property("effects"));
    effects.append(&effects, effect);
}

QVector3D SkyMaterialTest::rayDirection(QPointF p, QVector3D *origin) const
{
    // The pixel's centre, through the engine's own unprojection.
    const float x = float(p.x()) + 0.5f;
    const float y = float(p.y()) + 0.5f;
    const QVector3D nearPoint = m_view->mapTo3DScene(QVector3D(x, y, 0.0f));
    const QVector3D farPoint = m_view->mapTo3DScene(QVector3D(x, y, 1000.0f));
    if (origin)
        *origin = nearPoint;
    return (farPoint - nearPoint).normalized();
}

QVector3D SkyMaterialTest::pixel(const QImage &img, QPointF logical) const
{
    const qreal dpr = img.devicePixelRatio();
    return rgb(pixels::at(img, QPoint(int(logical.x() * dpr), int(logical.y() * dpr))));
}

QList<QPointF> SkyMaterialTest::skyPoints() const
{
    // Rows above and below the spheres (which fill y 130..230 of 360), across the view.
    QList<QPointF> points;
    for (int y : { 8, 60, 100, 270, 350 })
        for (int x = 8; x < 640; x += 57)
            points.append(QPointF(x, y));
    return points;
}

QPointF SkyMaterialTest::sphereCentreOnScreen(int sphere) const
{
    const QVector3D p = m_view->mapFrom3DScene(sphereCentre(sphere));
    return QPointF(p.x(), p.y());
}

QList<QPointF> SkyMaterialTest::spherePoints(int sphere, float fraction) const
{
    // Pixels whose view ray hits the sphere within `fraction` of its silhouette.
    QList<QPointF> points;
    const QPointF c = sphereCentreOnScreen(sphere);
    for (int dy = -50; dy <= 50; dy += 5) {
        for (int dx = -60; dx <= 60; dx += 5) {
            const QPointF p = c + QPointF(dx, dy);
            QVector3D origin;
            const QVector3D dir = rayDirection(p, &origin);
            const QVector3D toCentre = sphereCentre(sphere) - origin;
            const float along = QVector3D::dotProduct(toCentre, dir);
            const float off = (toCentre - along * dir).length();
            if (off < fraction * sphereRadius)
                points.append(p);
        }
    }
    return points;
}

void SkyMaterialTest::backgroundIsShaderAfterToneMapping_data()
{
    QTest::addColumn<int>("tonemapMode");
    QTest::addColumn<double>("brightness");
    QTest::addColumn<bool>("postEffect");
    QTest::newRow("linear") << 1 << 1.0 << false;
    QTest::newRow("ACES") << 2 << 1.0 << false;
    QTest::newRow("ACES, HDR") << 2 << 4.0 << false;
    QTest::newRow("none") << 0 << 0.8 << false;
    QTest::newRow("Hejl-Dawson") << 3 << 1.0 << false;
    QTest::newRow("filmic") << 4 << 2.0 << false;
    // With an effect the background stays linear and the engine tone-maps after it.
    QTest::newRow("ACES after a post effect") << 2 << 2.0 << true;
    QTest::newRow("linear after a post effect") << 1 << 1.0 << true;
    QTest::newRow("filmic after a post effect") << 4 << 2.0 << true;
}

void SkyMaterialTest::backgroundIsShaderAfterToneMapping()
{
    QFETCH(int, tonemapMode);
    QFETCH(double, brightness);
    QFETCH(bool, postEffect);
    if (postEffect)
        addPostEffect();
    m_env->setProperty("tonemapMode", tonemapMode);
    m_sky->setProperty("brightness", brightness);
    m_sky->setProperty("skyboxMode", int(compat::CompatSkyMaterial::ScreenSpaceFull));
    QVERIFY(m_fixture->waitFrames(3));
    const QImage img = m_fixture->grab();
    skyref::Sky sky;
    sky.brightness = float(brightness);
    for (const QPointF &p : skyPoints()) {
        const QVector3D expected = skyref::tonemap(skyref::radiance(sky, rayDirection(p)), tonemapMode);
        const QVector3D got = pixel(img, p);
        QVERIFY2(maxDiff(got, expected) <= pixelTolerance,
                 ("at " + QByteArray::number(p.x()) + "," + QByteArray::number(p.y()) + ": " + text(got) + " expected "
                  + text(expected))
                     .constData());
    }
}

void SkyMaterialTest::backgroundMatchesUnlitModel_data()
{
    QTest::addColumn<int>("tonemapMode");
    QTest::addColumn<QVector3D>("linearColour");
    QTest::addColumn<bool>("postEffect");
    QTest::newRow("linear") << 1 << QVector3D(0.8f, 0.3f, 0.05f) << false;
    QTest::newRow("ACES") << 2 << QVector3D(0.8f, 0.3f, 0.05f) << false;
    QTest::newRow("ACES, dark") << 2 << QVector3D(0.02f, 0.1f, 0.2f) << false;
    QTest::newRow("filmic") << 4 << QVector3D(0.6f, 0.6f, 0.9f) << false;
    QTest::newRow("linear, post effect") << 1 << QVector3D(0.8f, 0.3f, 0.05f) << true;
    QTest::newRow("ACES, post effect") << 2 << QVector3D(0.8f, 0.3f, 0.05f) << true;
}

void SkyMaterialTest::backgroundMatchesUnlitModel()
{
    // The engine's own tone mapping of a material and the background's agree: an unlit
    // model of linear colour c in front of a sky of constant radiance c disappears.
    QFETCH(int, tonemapMode);
    QFETCH(QVector3D, linearColour);
    QFETCH(bool, postEffect);
    if (postEffect)
        addPostEffect();
    m_env->setProperty("tonemapMode", tonemapMode);
    m_sky->setProperty("overrideRadiance", QVector4D(linearColour, 1.0f));
    QObject *unlit = m_fixture->root()->findChild<QObject *>("unlit");
    QObject *material = m_fixture->root()->findChild<QObject *>("unlitMaterial");
    QVERIFY(unlit && material);
    material->setProperty("baseColor", QColor::fromRgbF(pixels::srgbFromLinear(linearColour.x()),
                                                        pixels::srgbFromLinear(linearColour.y()),
                                                        pixels::srgbFromLinear(linearColour.z())));
    unlit->setProperty("visible", true);
    QVERIFY(m_fixture->waitFrames(3));
    const QImage img = m_fixture->grab();
    const QPointF centre(320, 180);
    const QVector3D model = pixel(img, centre);
    const QVector3D background = pixel(img, QPointF(320, 20));
    QVERIFY2(maxDiff(model, background) <= 2.0f / 255.0f, (text(model) + " vs " + text(background)).constData());
    QVERIFY2(maxDiff(background, skyref::tonemap(linearColour, tonemapMode)) <= pixelTolerance,
             text(background).constData());
}

void SkyMaterialTest::skyboxModesAgree_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("meanTolerance");
    QTest::addColumn<double>("maxTolerance");
    // The lower the resolution, the larger the error of the upsampled sky.
    QTest::newRow("half") << int(compat::CompatSkyMaterial::ScreenSpaceHalf) << 0.004 << 0.02;
    QTest::newRow("quarter") << int(compat::CompatSkyMaterial::ScreenSpaceQuarter) << 0.006 << 0.03;
    QTest::newRow("cube map, 128 per face") << int(compat::CompatSkyMaterial::Cubemap) << 0.006 << 0.03;
}

void SkyMaterialTest::skyboxModesAgree()
{
    QFETCH(int, mode);
    QFETCH(double, meanTolerance);
    QFETCH(double, maxTolerance);
    m_sky->setProperty("skyboxMode", int(compat::CompatSkyMaterial::ScreenSpaceFull));
    QVERIFY(m_fixture->waitFrames(3));
    const QImage full = m_fixture->grab();
    m_sky->setProperty("skyboxMode", mode);
    QVERIFY(m_fixture->waitFrames(3));
    const QImage other = m_fixture->grab();

    double sum = 0;
    float worst = 0;
    int n = 0;
    for (int y = 4; y < 110; y += 3) {
        for (int x = 4; x < 636; x += 3) {
            const float d = maxDiff(pixel(full, QPointF(x, y)), pixel(other, QPointF(x, y)));
            sum += d;
            worst = std::max(worst, d);
            ++n;
        }
    }
    const double mean = sum / n;
    QVERIFY2(mean <= meanTolerance, QByteArray::number(mean).constData());
    QVERIFY2(worst <= maxTolerance, QByteArray::number(worst).constData());
    QVERIFY(mean > 0 || mode == int(compat::CompatSkyMaterial::ScreenSpaceFull));
}

void SkyMaterialTest::radianceCubeLevels_data()
{
    QTest::addColumn<int>("face");
    QTest::addColumn<QVector3D>("axis");   // the face's direction
    QTest::addColumn<QVector3D>("sAxis");  // direction change for s' = 2u - 1 = +1
    QTest::addColumn<QVector3D>("tAxis");  // and for t' = 2v - 1 = +1
    // The cube-map convention every sampler uses (v = 0 at texel row 0).
    QTest::newRow("+X") << 0 << QVector3D(1, 0, 0) << QVector3D(0, 0, -1) << QVector3D(0, -1, 0);
    QTest::newRow("-X") << 1 << QVector3D(-1, 0, 0) << QVector3D(0, 0, 1) << QVector3D(0, -1, 0);
    QTest::newRow("+Y") << 2 << QVector3D(0, 1, 0) << QVector3D(1, 0, 0) << QVector3D(0, 0, 1);
    QTest::newRow("-Y") << 3 << QVector3D(0, -1, 0) << QVector3D(1, 0, 0) << QVector3D(0, 0, -1);
    QTest::newRow("+Z") << 4 << QVector3D(0, 0, 1) << QVector3D(1, 0, 0) << QVector3D(0, -1, 0);
    QTest::newRow("-Z") << 5 << QVector3D(0, 0, -1) << QVector3D(-1, 0, 0) << QVector3D(0, -1, 0);
}

void SkyMaterialTest::radianceCubeLevels()
{
    QFETCH(int, face);
    QFETCH(QVector3D, axis);
    QFETCH(QVector3D, sAxis);
    QFETCH(QVector3D, tAxis);
    QVERIFY(m_fixture->waitFrames(2));
    const skyref::Sky sky;

    // Level 0: the sky itself, texel by texel, in the cube's orientation.
    const extkit::TexelImage level0 = extkit::testing::readTexels(m_fixture->window(), m_sky, face, 0);
    QCOMPARE(level0.width, 128);
    for (int y = 5; y < 128; y += 30) {
        for (int x = 9; x < 128; x += 30) {
            const float s = 2.0f * (x + 0.5f) / 128 - 1.0f;
            const float t = 2.0f * (y + 0.5f) / 128 - 1.0f;
            const QVector3D expected = skyref::radiance(sky, axis + s * sAxis + t * tAxis);
            const QVector3D got = level0.at(x, y).toVector3D();
            QVERIFY2(maxDiff(got, expected) <= 2e-3f, ("texel " + QByteArray::number(x) + "," + QByteArray::number(y)
                                                       + " " + text(got) + " expected " + text(expected))
                                                          .constData());
        }
    }

    // Last level: irradiance / pi. For radiance a + b d the cosine-weighted mean over the
    // hemisphere around n is a + b (2/3) n.
    const int last = 7;   // 128 -> 8 levels
    const extkit::TexelImage irradiance = extkit::testing::readTexels(m_fixture->window(), m_sky, face, last);
    QCOMPARE(irradiance.width, 1);
    const QVector3D expected = QVector3D(0.5f, 0.5f, 0.5f) + 0.5f * (2.0f / 3.0f) * axis;
    QVERIFY2(maxDiff(irradiance.at(0, 0).toVector3D(), expected) <= 0.03f,
             (text(irradiance.at(0, 0).toVector3D()) + " expected " + text(expected)).constData());

    // GGX levels blur towards the mean: the face centre's colour moves from the sky's
    // value along the axis towards grey with each level.
    float previous = 1e9f;
    for (int level = 1; level <= 5; ++level) {
        const extkit::TexelImage t = extkit::testing::readTexels(m_fixture->window(), m_sky, face, level);
        const int c = t.width / 2;
        const QVector3D v = (t.at(c, c) + t.at(c - 1, c - 1)).toVector3D() * 0.5f;
        const float fromGrey = (v - QVector3D(0.5f, 0.5f, 0.5f)).length();
        QVERIFY2(fromGrey < previous + 1e-3f, ("level " + QByteArray::number(level) + " " + text(v)).constData());
        QVERIFY(fromGrey > 0.1f);   // still the axis' colour (0.5 from grey at level 0)
        previous = fromGrey;
    }
}

void SkyMaterialTest::mirrorSphereReflectsMirroredDirection()
{
    const QImage img = m_fixture->grab();
    const skyref::Sky sky;
    const QList<QPointF> points = spherePoints(0, 0.75f);
    QVERIFY(points.size() > 50);
    int checked = 0;
    for (const QPointF &p : points) {
        QVector3D origin;
        const QVector3D dir = rayDirection(p, &origin);
        const auto n = skyref::sphereNormal(origin, dir, sphereCentre(0), sphereRadius);
        QVERIFY(n);
        const QVector3D mirrored = skyref::reflect(dir, *n);
        const QVector3D expected = skyref::tonemap(skyref::probeLight(skyref::radiance(sky, mirrored)), 1);
        const QVector3D got = pixel(img, p);
        // A white metal at roughness 0.05: the reflection is the sky of the mirrored
        // direction, up to the slight blur of level 0.25 (which lifts black to ~0.04).
        QVERIFY2(maxDiff(got, expected) <= 0.05f, ("at " + QByteArray::number(p.x()) + "," + QByteArray::number(p.y())
                                                   + ": " + text(got) + " expected " + text(expected))
                                                      .constData());
        ++checked;
    }
    QVERIFY(checked > 50);
}

void SkyMaterialTest::roughSpheresAreBlurred()
{
    const QImage img = m_fixture->grab();
    // Spread of the colour over the middle of each sphere: falls with roughness.
    QList<double> spreads;
    for (int sphere = 0; sphere < 4; ++sphere) {
        const QList<QPointF> points = spherePoints(sphere, 0.7f);
        QVector3D mean;
        for (const QPointF &p : points)
            mean += pixel(img, p);
        mean /= float(points.size());
        double var = 0;
        for (const QPointF &p : points)
            var += (pixel(img, p) - mean).lengthSquared();
        spreads.append(std::sqrt(var / points.size()));
    }
    for (int i = 1; i < 4; ++i)
        QVERIFY2(spreads[i] < spreads[i - 1] * 0.95,
                 (QByteArray::number(spreads[i - 1]) + " then " + QByteArray::number(spreads[i])).constData());
    QVERIFY(spreads[0] > 0.1);
    // Smooth: neighbouring pixels of the roughest sphere differ by little.
    const QPointF c = sphereCentreOnScreen(3);
    float worst = 0;
    for (int dy = -30; dy <= 30; ++dy)
        for (int dx = -30; dx < 30; ++dx)
            worst = std::max(worst, maxDiff(pixel(img, c + QPointF(dx, dy)), pixel(img, c + QPointF(dx + 1, dy))));
    QVERIFY2(worst <= 4.0f / 255.0f, QByteArray::number(worst * 255).constData());
}

void SkyMaterialTest::iblOffLeavesSpheresUnlit()
{
    m_sky->setProperty("enableIBL", false);
    QVERIFY(m_fixture->waitFrames(3));
    QVERIFY(!m_env->property("lightProbe").value<QObject *>());
    QImage img = m_fixture->grab();
    for (int sphere = 0; sphere < 4; ++sphere) {
        const QVector3D v = pixel(img, sphereCentreOnScreen(sphere));
        QVERIFY2(maxDiff(v, QVector3D()) <= 1.0f / 255.0f, text(v).constData());
    }
    // The background is still the sky.
    const QPointF p(20, 20);
    QVERIFY(maxDiff(pixel(img, p), skyref::tonemap(skyref::radiance({}, rayDirection(p)), 1)) <= pixelTolerance);

    m_sky->setProperty("enableIBL", true);
    QVERIFY(m_fixture->waitFrames(6));
    img = m_fixture->grab();
    QVERIFY(pixel(img, sphereCentreOnScreen(0)).length() > 0.3f);
}

void SkyMaterialTest::reflectionsFollowUniformChange_data()
{
    QTest::addColumn<int>("renderFrames");
    QTest::newRow("all at once") << 0;
    QTest::newRow("1 frame") << 1;
    QTest::newRow("3 frames") << 3;
    QTest::newRow("6 frames") << 6;
}

void SkyMaterialTest::reflectionsFollowUniformChange()
{
    QFETCH(int, renderFrames);
    m_sky->setProperty("iblRenderFrames", renderFrames);
    QVERIFY(m_fixture->waitFrames(renderFrames + 4));
    const QPointF mirrorCentre = sphereCentreOnScreen(0);
    const QVector3D before = pixel(m_fixture->grab(), mirrorCentre);

    // The expected mirror colour after the change, from the reflected direction.
    QVector3D origin;
    const QVector3D dir = rayDirection(mirrorCentre, &origin);
    const QVector3D reflected = skyref::reflect(dir, *skyref::sphereNormal(origin, dir, sphereCentre(0), sphereRadius));
    skyref::Sky darker;
    darker.brightness = 0.3f;
    const QVector3D after = skyref::tonemap(skyref::probeLight(skyref::radiance(darker, reflected)), 1);
    QVERIFY(maxDiff(before, after) > 0.2f);

    m_sky->setProperty("brightness", 0.3);
    int arrivedAt = -1;
    for (int frame = 1; frame <= renderFrames + 4 && arrivedAt < 0; ++frame) {
        // One frame each: deliver the queued sync requests, then render and grab.
        QCoreApplication::processEvents();
        const QVector3D now = pixel(m_fixture->grab(), mirrorCentre);
        // Never a half-updated cube: the old reflection or the new one, nothing between.
        QVERIFY2(maxDiff(now, before) <= 0.02f || maxDiff(now, after) <= 0.04f,
                 ("frame " + QByteArray::number(frame) + ": " + text(now)).constData());
        if (maxDiff(now, after) <= 0.04f)
            arrivedAt = frame;
    }
    QVERIFY2(arrivedAt >= 1 && arrivedAt <= renderFrames + 1, QByteArray::number(arrivedAt).constData());
}

// A drift spread over frames prefilters the mirror level that the last update published;
// once the drift stops, the rough levels settle on what an update from the newly drawn sky
// gives.
void SkyMaterialTest::driftedSkySettlesInTheRoughLevels()
{
    const int face = 2;    // +Y
    const int level = 2;   // roughness 0.4
    auto centre = [&] {
        const extkit::TexelImage t = extkit::testing::readTexels(m_fixture->window(), m_sky, face, level);
        const int c = t.width / 2;
        return ((t.at(c, c) + t.at(c - 1, c - 1)) * 0.5f).toVector3D();
    };
    m_sky->setProperty("iblRenderFrames", 3);
    QVERIFY(m_fixture->waitFrames(8));
    const QVector3D before = centre();
    // Steps of 2 %: each a drift, 0.55 in all.
    double brightness = 1.0;
    while (brightness > 0.55) {
        brightness *= 0.98;
        m_sky->setProperty("brightness", brightness);
        QVERIFY(m_fixture->waitFrames(1));
    }
    QVERIFY(m_fixture->waitFrames(4 * 4));   // the running update, the queued one, and spare
    const QVector3D settled = centre();
    // The same sky drawn afresh for the source: an update done within its frame.
    m_sky->setProperty("iblRenderFrames", 0);
    m_sky->setProperty("brightness", brightness * (1 + 1e-6));
    QVERIFY(m_fixture->waitFrames(3));
    const QVector3D fresh = centre();
    QVERIFY2(maxDiff(before, fresh) > 0.1f, (text(before) + " then " + text(fresh)).constData());
    // The source downsampled from the 128-texel mirror level rather than drawn at 64
    // texels: the same within the blur of roughness 0.4.
    QVERIFY2(maxDiff(settled, fresh) <= 0.01f * fresh.length(),
             (text(settled) + " settled, drawn afresh " + text(fresh)).constData());
}

void SkyMaterialTest::inputTableSeenSameFrame()
{
    // The sky reads a QuadTextureProvider's table: a change of the table shows in the
    // background and, with iblRenderFrames 0, in the reflections of the same frame.
    QObject *table = m_fixture->root()->findChild<QObject *>("table");
    QVERIFY(table);
    const QPointF p(20, 20);
    const QPointF mirrorCentre = sphereCentreOnScreen(0);
    QVector3D origin;
    const QVector3D dir = rayDirection(mirrorCentre, &origin);
    const QVector3D reflected = skyref::reflect(dir, *skyref::sphereNormal(origin, dir, sphereCentre(0), sphereRadius));
    for (float level : { 0.25f, 0.1f }) {
        table->setProperty("level", level);
        QCoreApplication::processEvents();
        const QImage img = m_fixture->grab();
        const QVector3D lift(level, level, level);
        const QVector3D background = skyref::tonemap(skyref::radiance({}, rayDirection(p)) + lift, 1);
        QVERIFY2(maxDiff(pixel(img, p), background) <= pixelTolerance, text(pixel(img, p)).constData());
        const QVector3D mirror = skyref::tonemap(skyref::probeLight(skyref::radiance({}, reflected) + lift), 1);
        QVERIFY2(maxDiff(pixel(img, mirrorCentre), mirror) <= 0.05f,
                 (text(pixel(img, mirrorCentre)) + " expected " + text(mirror)).constData());
    }
}

void SkyMaterialTest::noWorkWhileStatic()
{
    QVERIFY(m_fixture->waitFrames(4));
    const qint64 renders = extkit::testing::renderCount(m_sky);
    QVERIFY(m_fixture->waitFrames(8));
    QCOMPARE(extkit::testing::renderCount(m_sky), renders);
    m_sky->setProperty("brightness", 0.9);
    QVERIFY(m_fixture->waitFrames(4));
    QCOMPARE(extkit::testing::renderCount(m_sky), renders + 1);
}

void SkyMaterialTest::compileErrorReported()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("broken.frag"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("void MAIN()\n{\n    FRAGCOLOR = vec4(notDeclared, 1.0);\n}\n");
    f.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("broken\\.frag:3: error: 'notDeclared'.*"));
    m_sky->setProperty("fragmentShader", QUrl::fromLocalFile(file));
    QVERIFY(m_fixture->waitFrames(4));
    // The program runs on; sky and reflections are gone (black), not stale.
    const QImage img = m_fixture->grab();
    QVERIFY(maxDiff(pixel(img, QPointF(20, 20)), QVector3D()) <= 1.0f / 255.0f);
    QVERIFY(m_fixture->waitFrames(2));
}

void SkyMaterialTest::windowClosedDuringSpreadUpdate()
{
    // Closing the window while a lighting update is half done releases everything on the
    // render thread, before the RHI goes (a crash at the second window, once).
    for (int round = 0; round < 3; ++round) {
        m_sky->setProperty("iblRenderFrames", 6);
        m_sky->setProperty("brightness", 0.5 + 0.1 * round);
        QCoreApplication::processEvents();
        m_fixture->grab();
        m_fixture = std::make_unique<QuickFixture>();
        QVERIFY(load());
    }
}

QTEST_MAIN(SkyMaterialTest)
#include "tst_skymaterial.moc"
