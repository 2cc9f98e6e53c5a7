// The fog scene as drawn, read back from the window: the fog shows at the defaults and takes
// the colour the settings give it, density 0 clears it, switching the IES lights on lights
// the fog under pinkSpot in the shape of the selected profile, and a light's shadow box
// switches its shadows in the fog.
#include "paneaccess.h"
#include "pixels.h"
#include "quickfixture.h"
#include "texelreadback.h"

#include <QQuickItem>
#include <QVector3D>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace paneaccess;

namespace {

// Above the room, beside the tree: only fog (or the black background) is seen there.
const QRect backgroundPatch(40, 90, 240, 180);
// Right of the crown, under pinkSpot: bright fog without edges.
const QRect brightFogPatch(780, 110, 120, 100);
// What one 8-bit step is worth, in 0..1.
constexpr float eightBitStep = 1.0f / 255.0f;

} // namespace

class RenderingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ambientLightsTheFogOutsideTheBeams();
    void fogColourAndDensity_data();
    void fogColourAndDensity();
    void anisotropyReshapesTheFog();
    void blackFogHidesTheRoom();
    void iesLightShapesTheFog();
    void slicesLieWhereTheSceneIs();
    void spotConesStandOutOfTheFog_data();
    void spotConesStandOutOfTheFog();
    void iesLightsShowAtTheDefaults();
    void shadowBoxesSwitchTheFogShadows_data();
    void shadowBoxesSwitchTheFogShadows();
    void stillViewHoldsStill();

private:
    QObject *pane() const { return m_fixture->byId(QStringLiteral("settings")); }
    void setSlider(const char *label, double value)
    {
        QVERIFY2(sliderRow(pane(), QString::fromLatin1(label))->setProperty("value", value), label);
    }
    void setBox(const char *text, bool checked)
    {
        QVERIFY2(checkBox(pane(), QString::fromLatin1(text))->setProperty("checked", checked), text);
    }
    // The mean colour of the settled frame over a square of `half` pixels around the screen
    // position of the scene point `scene`.
    QVector4D meanAround(const QImage &frame, const QVector3D &scene, int half = 12) const;
    QImage settledFrame();
    // The fog's light toward the camera over the whole view, summed over the grid's columns
    // at its far end (so behind the room too: the grid does not depend on what hides it).
    double gridLight();
    // The fog's own light toward the camera (r + g + b) from the part of the view ray through
    // the scene point `scene` that lies within `halfDepth` units of it in depth, as the grid
    // `atlas` holds it: the light gathered between the two slice edges around it, divided by
    // the transmittance in front of them.
    double fogLightAround(const extkit::TexelImage &atlas, const QVector3D &scene, double halfDepth = 100.0) const;

    std::unique_ptr<QuickFixture> m_fixture;
};

// One scene for all the tests: each sets every setting its picture depends on, in an order
// where the earlier ones change only those the later ones set again.
void RenderingTest::initTestCase()
{
    m_fixture = std::make_unique<QuickFixture>();
    QVERIFY(m_fixture->load(QUrl(QStringLiteral("qrc:/Main.qml"))));
    // A still scene, so that frames can be compared: the animation stopped at its start.
    QVERIFY(m_fixture->byId(QStringLiteral("frameAnimation"))->setProperty("running", false));
    // No shadow maps unless a test asks for them: most pictures here are of the fog with the
    // room hidden, where nothing casts, and they would only cost time.
    for (const char *light : { "Spot Light", "Directional Light", "Point Light", "IES Lights" })
        QVERIFY(shadowBoxOf(pane(), QString::fromLatin1(light))->setProperty("checked", false));
}

// At the program's defaults (every shadow box on, as at start) the fog where no beam reaches,
// the top right of the view, is lit by the fog's ambient light: a haze, not black.
void RenderingTest::ambientLightsTheFogOutsideTheBeams()
{
    for (const char *light : { "Spot Light", "Directional Light", "Point Light", "IES Lights" })
        QVERIFY(shadowBoxOf(pane(), QString::fromLatin1(light))->setProperty("checked", true));
    auto restoreShadows = qScopeGuard([&] {
        for (const char *light : { "Spot Light", "Directional Light", "Point Light", "IES Lights" })
            shadowBoxOf(pane(), QString::fromLatin1(light))->setProperty("checked", false);
    });
    const QRect topRight(880, 0, 320, 80);
    auto luma = [](const QVector4D &c) { return (c.x() + c.y() + c.z()) / 3.0f; };
    const QImage lit = settledFrame();
    QVERIFY(!lit.isNull());
    // The drawer's Ambient Energy slider, as a user would.
    QObject *ambientRow = sliderRow(pane(), QStringLiteral("Ambient Energy"));
    QVERIFY(ambientRow);
    const QVariant ambient = ambientRow->property("value");
    QVERIFY(ambientRow->setProperty("value", 0.0));
    auto restoreAmbient = qScopeGuard([&] { ambientRow->setProperty("value", ambient); });
    const QImage unlit = settledFrame();
    QVERIFY(!unlit.isNull());
    const float withAmbient = luma(pixels::mean(lit, topRight)), without = luma(pixels::mean(unlit, topRight));
    qDebug() << "top right, 0..255: with the ambient light" << withAmbient * 255 << "without" << without * 255;
    QVERIFY2(withAmbient >= 16.0f / 255.0f, qPrintable(QString::number(withAmbient * 255)));
    QVERIFY2(withAmbient > without + 3.0f / 255.0f,
             qPrintable(
                 QStringLiteral("%1 against %2 without the ambient light").arg(withAmbient * 255).arg(without * 255)));
}

QImage RenderingTest::settledFrame()
{
    // Temporal antialiasing blends the jittered frames: let it settle.
    if (!m_fixture->waitFrames(5))
        return {};
    return m_fixture->grab();
}

double RenderingTest::gridLight()
{
    QObject *grid = m_fixture->byId(QStringLiteral("froxelExtension"));
    if (!m_fixture->waitFrames(3))
        return -1.0;
    const extkit::TexelImage atlas = extkit::testing::readTexels(m_fixture->window(), grid);
    const int width = grid->property("froxelWidth").toInt(), height = grid->property("froxelHeight").toInt();
    const int depth = grid->property("froxelDepth").toInt();
    const int columns = int(std::ceil(std::sqrt(double(depth))));
    if (atlas.isNull() || atlas.width < width * columns)
        return -1.0;
    const int last = depth - 1;
    double sum = 0.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QVector4D t = atlas.at((last % columns) * width + x, (last / columns) * height + y);
            sum += t.x() + t.y() + t.z();
        }
    return sum;
}

double RenderingTest::fogLightAround(const extkit::TexelImage &atlas, const QVector3D &scene, double halfDepth) const
{
    QObject *grid = m_fixture->byId(QStringLiteral("froxelExtension"));
    const int width = grid->property("froxelWidth").toInt(), height = grid->property("froxelHeight").toInt();
    const int depth = grid->property("froxelDepth").toInt();
    const int columns = int(std::ceil(std::sqrt(double(depth))));
    const double nearPlane = grid->property("nearPlane").toDouble(), farPlane = grid->property("farPlane").toDouble();
    const double a = grid->property("depthDistribution").toDouble() * std::log(farPlane / nearPlane);
    // Slice coordinate (0..depth) of a depth: the inverse of the grid's edge mapping.
    auto sliceAt = [&](double z) {
        const double t = (z - nearPlane) / (farPlane - nearPlane);
        return depth * (a == 0.0 ? t : std::log1p(t * std::expm1(a)) / a);
    };
    // The cell: grid x runs with the view's x, grid y up the view.
    auto *view = qobject_cast<QQuickItem *>(m_fixture->byId(QStringLiteral("view")));
    QVector3D onView;
    QMetaObject::invokeMethod(view, "mapFrom3DScene", Q_RETURN_ARG(QVector3D, onView), Q_ARG(QVector3D, scene));
    const int x = std::clamp(int(onView.x() / view->width() * width), 0, width - 1);
    const int y = std::clamp(int((1.0 - onView.y() / view->height()) * height), 0, height - 1);
    QObject *camera = m_fixture->byId(QStringLiteral("camera"));
    const QVector3D eye = camera->property("scenePosition").value<QVector3D>();
    const QVector3D forward = camera->property("forward").value<QVector3D>().normalized();
    const double z = QVector3D::dotProduct(scene - eye, forward);
    // Integrated (light, transmittance) from the near plane to slice edge e (edge 0: nothing yet).
    auto toEdge = [&](int e) {
        if (e <= 0)
            return QVector4D(0, 0, 0, 1);
        const int s = std::min(e, depth) - 1;
        return atlas.at((s % columns) * width + x, (s / columns) * height + y);
    };
    const QVector4D front = toEdge(int(std::floor(sliceAt(z - halfDepth))));
    const QVector4D back = toEdge(int(std::ceil(sliceAt(z + halfDepth))));
    const QVector4D gathered = back - front;
    return (gathered.x() + gathered.y() + gathered.z()) / std::max(front.w(), 1e-6f);
}

QVector4D RenderingTest::meanAround(const QImage &frame, const QVector3D &scene, int half) const
{
    auto *view = qobject_cast<QQuickItem *>(m_fixture->byId(QStringLiteral("view")));
    QVector3D onView;
    QMetaObject::invokeMethod(view, "mapFrom3DScene", Q_RETURN_ARG(QVector3D, onView), Q_ARG(QVector3D, scene));
    const QPointF onWindow = view->mapToScene(QPointF(onView.x(), onView.y()));
    const qreal ratio = frame.devicePixelRatio();
    const QPoint centre = (onWindow * ratio).toPoint();
    return pixels::mean(frame, QRect(centre - QPoint(half, half), QSize(2 * half + 1, 2 * half + 1)));
}

void RenderingTest::fogColourAndDensity_data()
{
    QTest::addColumn<double>("density");
    QTest::addColumn<QVector3D>("colour");

    QTest::newRow("defaults: white haze") << 0.5 << QVector3D(1, 1, 1);
    QTest::newRow("density 0: no fog") << 0.0 << QVector3D(1, 1, 1);
    QTest::newRow("red fog") << 0.5 << QVector3D(1, 0, 0);
    QTest::newRow("dense teal fog") << 3.0 << QVector3D(0, 1, 1);
}

void RenderingTest::fogColourAndDensity()
{
    QFETCH(double, density);
    QFETCH(QVector3D, colour);

    setSlider("Density", density);
    setSlider("R", colour.x());
    setSlider("G", colour.y());
    setSlider("B", colour.z());
    const QImage frame = settledFrame();
    QVERIFY(!frame.isNull());
    const QVector4D seen = pixels::mean(frame, QRect(backgroundPatch.topLeft() * frame.devicePixelRatio(),
                                                     backgroundPatch.size() * frame.devicePixelRatio()));
    const QByteArray text = toText(seen);

    if (density == 0.0) {
        // Nothing but the black background behind the fog's place.
        QVERIFY2(pixels::maxRgbDiff(seen, QVector4D(0, 0, 0, 1)) < eightBitStep, text.constData());
        return;
    }
    // The fog scatters the lights' colour times its own: a channel the colour leaves out stays
    // far below those it keeps, and the kept ones are lit.
    float keptMin = 1.0f, leftMax = 0.0f;
    for (int c = 0; c < 3; ++c) {
        if (colour[c] > 0.0f)
            keptMin = std::min(keptMin, seen[c]);
        else
            leftMax = std::max(leftMax, seen[c]);
    }
    // (Away from the lights the haze is dim: the sun's fog energy is low, so that it does not
    // veil the coloured lights.)
    QVERIFY2(keptMin > 0.04f, text.constData());
    QVERIFY2(leftMax < 0.25f * keptMin, text.constData());
}

// The drawer's Anisotropy slider reaches the fog: strong forward and strong backward scattering
// each change the light the grid holds against isotropic scattering, and differ from each other
// (the scene's lights shine from many sides, so both lobes take light from some of them).
void RenderingTest::anisotropyReshapesTheFog()
{
    setSlider("Density", 0.5);
    setSlider("R", 1.0);
    setSlider("G", 1.0);
    setSlider("B", 1.0);
    auto restore = qScopeGuard([&] { setSlider("Anisotropy", 0.3); });
    setSlider("Anisotropy", 0.0);
    const double isotropic = gridLight();
    setSlider("Anisotropy", 0.8);
    const double forward = gridLight();
    setSlider("Anisotropy", -0.8);
    const double backward = gridLight();
    qDebug() << "the grid's light at anisotropy 0:" << isotropic << "0.8:" << forward << "-0.8:" << backward;
    QVERIFY(isotropic > 0.0 && forward > 0.0 && backward > 0.0);
    // At least a tenth apart: a slider that did not reach the volume would leave all three equal.
    QVERIFY2(std::abs(forward - isotropic) > 0.1 * isotropic && std::abs(backward - isotropic) > 0.1 * isotropic,
             qPrintable(QStringLiteral("%1, %2, %3").arg(isotropic).arg(forward).arg(backward)));
    QVERIFY2(std::abs(forward - backward) > 0.1 * std::max(forward, backward),
             qPrintable(QStringLiteral("%1, %2, %3").arg(isotropic).arg(forward).arg(backward)));
}

void RenderingTest::blackFogHidesTheRoom()
{
    // Fog that scatters nothing only absorbs: the background stays black and the room darkens.
    setSlider("Density", 0.0);
    const QImage clear = settledFrame();
    for (const char *channel : { "R", "G", "B" })
        setSlider(channel, 0.0);
    setSlider("Density", 3.0);
    const QImage black = settledFrame();
    QVERIFY(!clear.isNull() && !black.isNull());

    const QVector4D background = pixels::mean(black, backgroundPatch);
    QVERIFY2(pixels::maxRgbDiff(background, QVector4D(0, 0, 0, 1)) < eightBitStep, toText(background).constData());
    // The disc under the tree, about 1900 units from the camera through the densest fog (its
    // noise thins it in places).
    const QVector4D discClear = meanAround(clear, QVector3D(0, -40, 200));
    const QVector4D discBlack = meanAround(black, QVector3D(0, -40, 200));
    const float clearLuma = (discClear.x() + discClear.y() + discClear.z()) / 3.0f;
    const float blackLuma = (discBlack.x() + discBlack.y() + discBlack.z()) / 3.0f;
    QVERIFY2(clearLuma > 0.3f, toText(discClear).constData());
    QVERIFY2(blackLuma < 0.8f * clearLuma, toText(discBlack).constData());
}

void RenderingTest::iesLightShapesTheFog()
{
    // Only the fog and the lights: the room hidden, the other lights off. pinkSpot is far
    // above the scene and its profile intensity is 0.5, so its light in the fog is faint: the
    // densest fog makes it measurable.
    setBox("Scene", false);
    setBox("Spot Light", false);
    setBox("Directional Light", false);
    setBox("Point Light", false);
    setSlider("Density", 3.0);
    for (const char *channel : { "R", "G", "B" })
        setSlider(channel, 1.0);
    // And without the fog's ambient light, so that unlit fog is black.
    QObject *grid = m_fixture->byId(QStringLiteral("froxelExtension"));
    const QVariant ambient = grid->property("ambientEnergy");
    QVERIFY(grid->setProperty("ambientEnergy", 0.0));
    auto restoreAmbient = qScopeGuard([&] { grid->setProperty("ambientEnergy", ambient); });
    const QImage dark = settledFrame();
    QVERIFY(!dark.isNull());
    const QRect below(0, 80, 1200, 640);
    const QVector4D unlit = pixels::mean(dark, below);
    QVERIFY2(pixels::maxRgbDiff(unlit, QVector4D(0, 0, 0, 1)) < eightBitStep, toText(unlit).constData());

    // The fog along pinkSpot's axis, 900 units below the light.
    QObject *spot = m_fixture->byId(QStringLiteral("pinkSpot"));
    const QVector3D position = spot->property("scenePosition").value<QVector3D>();
    const QVector3D forward = spot->property("forward").value<QVector3D>().normalized();
    const QVector3D onAxis = position + forward * 900;
    auto luma = [](const QVector4D &c) { return (c.x() + c.y() + c.z()) / 3.0f; };
    QObject *spin = firstOfClass(pane(), "QQuickSpinBox");

    setBox("IES Lights", true);
    QCOMPARE(spot->property("visible").toBool(), true);
    // l3, a globe lighting nearly everything below it, against l5, a narrow spot of about
    // 8 degrees that lights only a thin column of the fog.
    QVERIFY(spin->setProperty("value", 3));
    const QImage broadFrame = settledFrame();
    QVERIFY(spin->setProperty("value", 5));
    const QImage narrowFrame = settledFrame();
    QVERIFY(!broadFrame.isNull() && !narrowFrame.isNull());
    const float broadAxis = luma(meanAround(broadFrame, onAxis, 40));
    const float narrowAxis = luma(meanAround(narrowFrame, onAxis, 40));
    const float broadAll = luma(pixels::mean(broadFrame, below));
    const float narrowAll = luma(pixels::mean(narrowFrame, below));
    qDebug() << "around the axis: globe" << broadAxis << "narrow spot" << narrowAxis << "whole view: globe" << broadAll
             << "narrow spot" << narrowAll;
    QVERIFY2(broadAxis > 3 * eightBitStep, "switching the IES light on leaves the fog under it dark");
    QVERIFY2(broadAxis > 3.0f * narrowAxis + eightBitStep, "the profile does not shape the fog's light");
    QVERIFY2(broadAll > 3.0f * narrowAll, "the profile does not shape the fog's light");
}

// The grid's depth slices, as the program sets the fog up: at least half of them lie between
// 1,000 and 3,000 units from the camera, where the room stands (the camera is 1,844 units from
// the point it looks at). Slice edges from the extension's mapping, evaluated here.
void RenderingTest::slicesLieWhereTheSceneIs()
{
    QObject *grid = m_fixture->byId(QStringLiteral("froxelExtension"));
    const double nearPlane = grid->property("nearPlane").toDouble(), farPlane = grid->property("farPlane").toDouble();
    const int depth = grid->property("froxelDepth").toInt();
    const double a = grid->property("depthDistribution").toDouble() * std::log(farPlane / nearPlane);
    auto edge = [&](double s) {
        const double t = s / depth;
        return a == 0.0 ? nearPlane + (farPlane - nearPlane) * t
                        : nearPlane + (farPlane - nearPlane) * std::expm1(a * t) / std::expm1(a);
    };
    int inScene = 0;
    for (int s = 0; s < depth; ++s)
        inScene += edge(s + 0.5) >= 1000.0 && edge(s + 0.5) <= 3000.0 ? 1 : 0;
    QVERIFY2(2 * inScene >= depth, qPrintable(QStringLiteral("%1 of %2 slices").arg(inScene).arg(depth)));
    const QVector3D camera = m_fixture->byId(QStringLiteral("camera"))->property("scenePosition").value<QVector3D>();
    QVERIFY(std::abs((camera - QVector3D(0, 500, 0)).length() - 1843.9f) < 1.0f);
}

// The fog inside each spot cone is at least spotContrast times as bright as the fog beside the
// cone at the same distance from the light, on both sides as the camera sees it, at two
// distances from the light. Measured in the fog's own light (the grid), not the picture, so that the
// room's lit surfaces behind a point do not count: at the program's defaults the room and every
// shadow are on, and the tree's crown, under which the spots hang, must let their cones out.
void RenderingTest::spotConesStandOutOfTheFog_data()
{
    QTest::addColumn<bool>("sceneShown");
    QTest::addColumn<QList<float>>("distances");
    QTest::newRow("the fog alone (room hidden)") << false << QList<float> { 300.0f, 600.0f };
    // The ring crosses the yellow cone about 500 units from the light and shadows it beyond.
    QTest::newRow("the program's defaults (room and shadows on)") << true << QList<float> { 300.0f, 450.0f };
}

void RenderingTest::spotConesStandOutOfTheFog()
{
    QFETCH(bool, sceneShown);
    QFETCH(QList<float>, distances);
    constexpr float spotContrast = 4.0f;
    setBox("IES Lights", false);
    for (const char *light : { "Spot Light", "Directional Light", "Point Light" }) {
        setBox(light, true);
        QVERIFY(shadowBoxOf(pane(), QString::fromLatin1(light))->setProperty("checked", true));
    }
    setBox("Scene", sceneShown);
    setSlider("Density", 0.5);
    for (const char *channel : { "R", "G", "B" })
        setSlider(channel, 1.0);
    auto restoreShadows = qScopeGuard([&] {
        for (const char *light : { "Spot Light", "Directional Light", "Point Light" })
            shadowBoxOf(pane(), QString::fromLatin1(light))->setProperty("checked", false);
    });
    const QImage frame = settledFrame();
    QVERIFY(!frame.isNull());
    if (!sceneShown)
        frame.save(QStringLiteral("duskmere_fog_only.png"));
    QObject *grid = m_fixture->byId(QStringLiteral("froxelExtension"));
    const extkit::TexelImage atlas = extkit::testing::readTexels(m_fixture->window(), grid);
    QVERIFY(!atlas.isNull());
    const QVector3D camera = m_fixture->byId(QStringLiteral("camera"))->property("scenePosition").value<QVector3D>();
    for (const char *id : { "yellowSpot", "lightBlueSpot" }) {
        QObject *spot = m_fixture->byId(QString::fromLatin1(id));
        const QVector3D position = spot->property("scenePosition").value<QVector3D>();
        const QVector3D forward = spot->property("forward").value<QVector3D>().normalized();
        const float halfOuterDeg = spot->property("coneAngle").toFloat() / 2.0f;
        // Beside the cone seen from the camera: turned about the axis that points at the camera
        // as nearly as the cone's axis allows, so that the point leaves the cone on the screen.
        const QVector3D toCamera = (camera - position).normalized();
        const QVector3D aside = QVector3D::crossProduct(forward, toCamera).normalized();
        // A direction `degrees` off the cone's axis toward `aside`.
        auto turned = [&](float degrees) {
            const float rad = qDegreesToRadians(degrees);
            return forward * std::cos(rad) + aside * std::sin(rad);
        };
        for (float distance : distances) {
            // Inside: the mean over the axis and half-way to the cone's edge on both sides (the
            // trunk, which the light blue spot shines across, shadows a stripe along its axis).
            double in = 0.0;
            for (float degrees : { -0.5f * halfOuterDeg, 0.0f, 0.5f * halfOuterDeg })
                in += fogLightAround(atlas, position + turned(degrees) * distance) / 3.0;
            for (float sign : { -1.0f, 1.0f }) {
                const double out = fogLightAround(atlas, position + turned(sign * (halfOuterDeg + 15.0f)) * distance);
                qDebug() << id << distance << sign << "inside" << in << "beside" << out;
                QVERIFY2(in >= spotContrast * out,
                         qPrintable(QStringLiteral("%1, %2 units from the light: %3 inside the cone, %4 beside it")
                                        .arg(QLatin1String(id))
                                        .arg(distance)
                                        .arg(in)
                                        .arg(out)));
            }
        }
    }
}

// "IES Lights" on at the program's defaults, the room shown and the light's shadow on: the
// picture is well above black and the profile's pattern shows (the globe and the narrow spot
// give different pictures).
void RenderingTest::iesLightsShowAtTheDefaults()
{
    constexpr float iesMeanMin = 0.08f; // 20 of 255 (the picture was at 11 before the fog energies)
    QObject *iesShadow = shadowBoxOf(pane(), QStringLiteral("IES Lights"));
    QVERIFY(iesShadow->setProperty("checked", true));
    auto restoreShadow = qScopeGuard([&] { iesShadow->setProperty("checked", false); });
    setBox("Scene", true);
    setSlider("Density", 0.5);
    for (const char *channel : { "R", "G", "B" })
        setSlider(channel, 1.0);
    setBox("IES Lights", true);
    QObject *spin = firstOfClass(pane(), "QQuickSpinBox");
    auto luma = [](const QVector4D &c) { return (c.x() + c.y() + c.z()) / 3.0f; };
    QVERIFY(spin->setProperty("value", 0));
    const QImage first = settledFrame();
    first.save(QStringLiteral("duskmere_ies_on.png"));
    const float firstMean = luma(pixels::mean(first, first.rect()));
    QVERIFY(spin->setProperty("value", 5));
    const QImage narrow = settledFrame();
    const float narrowMean = luma(pixels::mean(narrow, narrow.rect()));
    QVERIFY(spin->setProperty("value", 0));
    qDebug() << "IES on, mean: profile 0" << firstMean << "profile 5" << narrowMean;
    QVERIFY2(firstMean > iesMeanMin, qPrintable(QString::number(firstMean)));
    QVERIFY2(narrowMean > 0.5f * iesMeanMin, qPrintable(QString::number(narrowMean)));
    // The pattern: the two profiles light the view differently, region by region.
    float differing = 0.0f;
    for (int y = 0; y < first.height(); y += 40)
        for (int x = 0; x < first.width(); x += 40)
            differing += std::abs(luma(pixels::mean(first, QRect(x, y, 40, 40)))
                                  - luma(pixels::mean(narrow, QRect(x, y, 40, 40))));
    differing /= float((first.width() / 40) * (first.height() / 40));
    QVERIFY2(differing > 0.03f, qPrintable(QString::number(differing)));
}

void RenderingTest::shadowBoxesSwitchTheFogShadows_data()
{
    QTest::addColumn<QString>("light");
    // The two spots shine from under the tree's crown; the low sun across the pillars;
    // pinkSpot (with its profile) from above the whole room.
    QTest::newRow("spot lights") << "Spot Light";
    QTest::newRow("directional light") << "Directional Light";
    // The three point lights inside the pillars, under the ring and the crown.
    QTest::newRow("point lights") << "Point Light";
    QTest::newRow("IES light") << "IES Lights";
}

// One kind of light at a time, driven through the drawer as a user would: with its shadow box
// off the room does not change the fog (the same as with the room hidden); with it on the
// room's shadows darken the fog; off again, the fog is as before.
void RenderingTest::shadowBoxesSwitchTheFogShadows()
{
    QFETCH(QString, light);
    const QByteArray kind = light.toLatin1();
    for (const char *other : { "Spot Light", "Directional Light", "Point Light", "IES Lights" })
        setBox(other, false);
    setBox(kind.constData(), true);
    setSlider("Density", 0.5);
    QObject *shadowBox = shadowBoxOf(pane(), light);
    QVERIFY(shadowBox);
    // Every update from scratch at the froxel centres, so that the sums compare without the
    // temporal blend's settling and jitter.
    QObject *grid = m_fixture->byId(QStringLiteral("froxelExtension"));
    const QVariant blend = grid->property("temporalBlend");
    QVERIFY(grid->setProperty("temporalBlend", 0.0));
    auto restoreBlend = qScopeGuard([&] { grid->setProperty("temporalBlend", blend); });
    // The light's own fog, without the ambient light that no shadow takes away.
    const QVariant ambient = grid->property("ambientEnergy");
    QVERIFY(grid->setProperty("ambientEnergy", 0.0));
    auto restoreAmbient = qScopeGuard([&] { grid->setProperty("ambientEnergy", ambient); });

    setBox("Scene", false);
    QVERIFY(shadowBox->setProperty("checked", true));
    const double unoccluded = gridLight();
    setBox("Scene", true);
    QVERIFY(shadowBox->setProperty("checked", false));
    const double shadowOff = gridLight();
    QVERIFY(shadowBox->setProperty("checked", true));
    const double shadowOn = gridLight();
    QVERIFY(shadowBox->setProperty("checked", false));
    const double offAgain = gridLight();
    qDebug() << light << "fog light: room hidden" << unoccluded << "shadow off" << shadowOff << "on" << shadowOn
             << "off again" << offAgain;
    QVERIFY(unoccluded > 0.0);
    QVERIFY2(std::abs(shadowOff / unoccluded - 1.0) < 1e-3, "with its shadow box off the room occludes the light");
    QVERIFY2(std::abs(offAgain / shadowOff - 1.0) < 1e-3, "switching the shadow off again leaves the fog shadowed");
    QVERIFY2(shadowOn < 0.9 * shadowOff, "with its shadow box on the room casts no shadow into the fog");
}

namespace {

// Root mean square difference of two frames over `area`, in levels of 255 per channel.
double rmseLevels(const QImage &a, const QImage &b, const QRect &area)
{
    double sum = 0.0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QVector4D d = (pixels::at(a, { x, y }) - pixels::at(b, { x, y })) * 255.0f;
            sum += double(d.x() * d.x() + d.y() * d.y() + d.z() * d.z());
            count += 3;
        }
    return std::sqrt(sum / std::max(count, 1));
}

// The pixel noise of a smooth patch: root mean square of each pixel's difference from the mean
// of the 5 x 5 pixels around it, levels of 255 per channel (what the eye sees as grain; the
// fog's own gradients change little over five pixels).
double grainLevels(const QImage &frame, const QRect &area)
{
    double sum = 0.0;
    int count = 0;
    for (int y = area.top() + 2; y <= area.bottom() - 2; ++y)
        for (int x = area.left() + 2; x <= area.right() - 2; ++x) {
            const QVector4D d = (pixels::at(frame, { x, y }) - pixels::mean(frame, QRect(x - 2, y - 2, 5, 5))) * 255.0f;
            sum += double(d.x() * d.x() + d.y() * d.y() + d.z() * d.z());
            count += 3;
        }
    return std::sqrt(sum / std::max(count, 1));
}

} // namespace

// The program's scene held still (the animation stopped, so the fog's noise and the lights
// stand), every kind of light and "IES Lights" on, at the default antialiasing (temporal, with
// the effect's jitter): the jitter resolves, so consecutive frames differ little in the fog and a
// smooth patch of it shows little grain. The grid stands (no updates in the frames compared), so
// what moves is the effect's per-frame jitter, which the engine's temporal antialiasing blends
// without converging. With the jitter across the screen as well as in depth, 0.43 to 0.54 levels
// frame to frame in the patch, grain 0.43 to 0.57 (0.26 with the jitter off, 1.8 to 3.0 with
// white-noise jitter); since the effect jitters in depth alone (across the tile the B-spline
// look-up draws the grid without stairs), 0.02 frame to frame on both backends and grain 0.27,
// the patch's mean within 0.05 levels of before. The bound leaves room for a grid update that a
// loaded machine lets slip into the frames compared.
void RenderingTest::stillViewHoldsStill()
{
    constexpr double frameDifferenceMax = 0.30; // levels of 255, RMSE in the patch
    constexpr double grainMax = 1.0;           // levels of 255 in the patch
    setBox("Scene", true);
    setSlider("Density", 0.5);
    for (const char *channel : { "R", "G", "B" })
        setSlider(channel, 1.0);
    for (const char *light : { "Spot Light", "Directional Light", "Point Light", "IES Lights" })
        setBox(light, true);
    auto restore = qScopeGuard([&] { setBox("IES Lights", false); });
    // Past the grid's settling after the changes (44 updates at the default blend).
    QVERIFY(m_fixture->waitFrames(60));
    QList<QImage> frames;
    const qint64 rendersBefore = extkit::testing::renderCount(m_fixture->byId(QStringLiteral("froxelExtension")));
    for (int i = 0; i < 5; ++i) {
        QVERIFY(m_fixture->waitFrames(1));
        frames.append(m_fixture->grab());
    }
    const qreal ratio = frames.first().devicePixelRatio();
    const QRect view(QPoint(0, 0), frames.first().size());
    const QRect patch(brightFogPatch.topLeft() * ratio, brightFogPatch.size() * ratio);
    double worstDifference = 0.0, worstInView = 0.0, worstGrain = 0.0;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        worstGrain = std::max(worstGrain, grainLevels(frames[i], patch));
        if (i > 0) {
            worstDifference = std::max(worstDifference, rmseLevels(frames[i - 1], frames[i], patch));
            worstInView = std::max(worstInView, rmseLevels(frames[i - 1], frames[i], view));
        }
    }
    frames.last().save(QStringLiteral("duskmere_still.png"));
    qDebug() << "grid updates over the frames compared:"
             << extkit::testing::renderCount(m_fixture->byId(QStringLiteral("froxelExtension"))) - rendersBefore;
    qDebug() << "still view: worst frame-to-frame RMSE" << worstDifference << "levels in the fog," << worstInView
             << "over the view (the engine's antialiasing of the edges included); grain" << worstGrain << "levels; mean"
             << pixels::mean(frames.last(), patch);
    QVERIFY2(pixels::mean(frames.last(), patch).x() > 0.02f, "no fog in the patch to measure");
    QVERIFY2(worstDifference <= frameDifferenceMax, qPrintable(QString::number(worstDifference)));
    QVERIFY2(worstGrain <= grainMax, qPrintable(QString::number(worstGrain)));
}

QTEST_MAIN(RenderingTest)
#include "tst_rendering.moc"
