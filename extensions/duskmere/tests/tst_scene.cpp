// The fog scene's behaviour, in-process on the real module: the frame animation and its
// resets, the settings drawer and its exported settings, and what each does to the scene.
#include "paneaccess.h"
#include "quickfixture.h"

#include <QColor>
#include <QWheelEvent>
#include <QMatrix4x4>
#include <QQmlListReference>
#include <QQuickItem>
#include <QVector3D>
#include <QtTest>

#include <memory>

using namespace paneaccess;

// Each test follows one pattern: it looks up QML objects by id, label or class through the
// fixture, sets a property or sends pointer input, and compares what another object then shows.
// The settings pane is the usual starting point, and its exported properties are what the lights,
// fog, camera and effect are checked against. Tests that read frame-driven values stop the
// animation first, and tests that click first make frames cheap and wait for some to render. The
// loaded scene is shared state: init() reuses it between the rows of one function, and cleanup()
// drops it after a failure.
class SceneTest : public QObject
{
    Q_OBJECT

public slots:
    // Not a test: records viewX while a test watches the drawer slide.
    void recordViewX()
    {
        // The connection made in drawerOpensAndCloses() outlives its recording, so the signals
        // sent while the drawer closes again arrive with a null pointer and must be dropped. This
        // is a public slot because QtTest runs the private ones as tests.
        if (m_viewXSeen)
            m_viewXSeen->append(settings()->property("viewX").toDouble());
    }

private slots:
    // QtTest calls init() before and cleanup() after every data row, not just once per function,
    // which is why init() has to recognise a function it has already loaded the scene for.
    void init();
    void cleanup();

    void frameAnimation_data();
    void frameAnimation();
    void noiseDrift_data();
    void noiseDrift();
    void defaultsReachTheScene();
    void iesSwitch();
    void antialiasingSwitch();
    void drawerOpensAndCloses();
    void clickOnViewWithDrawerHiddenChangesNothing();
    void dragOnViewOrbitsTheCamera();
    void sectionsInOrder();
    void readouts_data();
    void readouts();
    void collapsingChangesNoValue();
    void heightFalloffHidesItsSliders();
    void fogColourStaysOpaque();
    void comboBoxesExportTheirIndex();
    void iesControlsDimmedAtStart();

private:
    // Both lookups go through the current fixture, so they may be used only after init() has
    // loaded one. Pointers obtained from them end with that fixture and must not be kept from one
    // test function to the next.
    QObject *settings() const { return m_fixture->byId(QStringLiteral("settings")); }
    QObject *byId(const char *id) const { return m_fixture->byId(QString::fromLatin1(id)); }
    QObject *directionalLight() const;
    // Stops the per-frame animation, so that a test owns baseNode's time and yaw.
    void stopAnimation() { QVERIFY(byId("frameAnimation")->setProperty("running", false)); }
    bool waitDrawerSettled(bool open);
    // Switches off the shadows and the room, which the input tests do not need, so that
    // software rendering keeps up with the pointer.
    void makeFramesCheap();

    // Null before the first load and again after a failed row; init() takes null as the order to
    // load a new scene.
    std::unique_ptr<QuickFixture> m_fixture;
    // Name of the test function the current scene was loaded for. It carries no row name, so all
    // the rows of a function match it.
    QByteArray m_loadedFor;
    // Not owned: it points at a list inside the running test, and null means that nothing is being
    // recorded.
    QList<double> *m_viewXSeen = nullptr;
};

// Each test function starts from a freshly loaded scene; the rows of one function share it
// (each row sets what it reads). Only the tests that click wait for the first frames.
void SceneTest::init()
{
    const QByteArray function = QTest::currentTestFunction();
    // Both conditions are needed. The name alone would match after a failed row, when cleanup()
    // has already destroyed the scene.
    if (m_fixture && function == m_loadedFor)
        return;
    m_fixture = std::make_unique<QuickFixture>();
    m_loadedFor = function;
    QVERIFY(m_fixture->load(QUrl(QStringLiteral("qrc:/Main.qml"))));
}

void SceneTest::cleanup()
{
    // A failed check leaves its function at once, perhaps with the drawer half open or a setting
    // changed. Dropping the scene makes the next row load a new one instead of inheriting that
    // state.
    if (QTest::currentTestFailed())
        m_fixture.reset();
}

// The light is found by its C++ class name, so the result is the first directional light below
// baseNode. Adding another one ahead of it in the scene would silently change what the tests
// examine.
QObject *SceneTest::directionalLight() const
{
    return firstOfClass(byId("baseNode"), "QQuick3DDirectionalLight");
}

void SceneTest::makeFramesCheap()
{
    // The boxes cleared here are the shadow ones beside each light, not the lights' own boxes, so
    // the lights stay as they were.
    for (const char *light : { "Spot Light", "Directional Light", "Point Light", "IES Lights" })
        QVERIFY(shadowBoxOf(settings(), QString::fromLatin1(light))->setProperty("checked", false));
    // Clearing this box changes what is drawn, so a test that checks the room or the shadow
    // defaults must not call this helper first.
    QVERIFY(checkBox(settings(), QStringLiteral("Scene"))->setProperty("checked", false));
}

// Runs the event loop until the drawer has finished moving, and returns false if there is no
// drawer or the wait times out. Callers wrap it in QVERIFY, because positions read in mid-slide
// would depend on timing.
bool SceneTest::waitDrawerSettled(bool open)
{
    QObject *drawer = firstOfClass(settings(), "QQuickDrawer");
    if (!drawer)
        return false;
    return QTest::qWaitFor([&] {
        const bool visible = drawer->property("visible").toBool();
        const double position = drawer->property("position").toDouble();
        // The two directions need different tests. Opening sets visible at the start of the slide,
        // so the position must also have reached 1.0; closing clears visible only once the slide
        // is over, so that alone is enough.
        return open ? (visible && position == 1.0) : !visible;
    });
}

void SceneTest::frameAnimation_data()
{
    // Yaw and time are the state before the step, frameTimeSec is the length of the step in
    // seconds, and the expected columns are the state after it.
    QTest::addColumn<double>("yawDeg");
    QTest::addColumn<double>("timeMs");
    QTest::addColumn<double>("frameTimeSec");
    QTest::addColumn<double>("expectedYawDeg");
    QTest::addColumn<double>("expectedTimeMs");

    // The yaw gains 12 degrees per second and the time 1000 per second: half a second adds 6 to
    // 100 and 500 to 2000.
    QTest::newRow("plain step") << 100.0 << 2000.0 << 0.5 << 106.0 << 2500.0;
    // Reset, not wrapped: 359 + 6 is 0, not 5.
    QTest::newRow("yaw 359 to 365 resets") << 359.0 << 0.0 << 0.5 << 0.0 << 500.0;
    // 354 + 6 is exactly 360, which pins the comparison as "reached", not "passed". The yaw resets
    // while the time still advances to 500.
    QTest::newRow("yaw reaching exactly 360 resets") << 354.0 << 0.0 << 0.5 << 0.0 << 500.0;
    // 99990 + 20 is 100010, so the time drops to 0, while the yaw keeps its own step of 0.02 * 12
    // = 0.24. The two resets are independent of each other.
    QTest::newRow("time past 100000 resets") << 0.0 << 99990.0 << 0.02 << 0.24 << 0.0;
    QTest::newRow("time reaching exactly 100000 resets") << 0.0 << 99500.0 << 0.5 << 6.0 << 0.0;
}

void SceneTest::frameAnimation()
{
    QFETCH(double, yawDeg);
    QFETCH(double, timeMs);
    QFETCH(double, frameTimeSec);
    QFETCH(double, expectedYawDeg);
    QFETCH(double, expectedTimeMs);

    // With the animation running, a frame could add its own step to the values set below; stopped,
    // the single advance() call is the only step taken.
    stopAnimation();
    QObject *baseNode = byId("baseNode");
    baseNode->setProperty("eulerRotationY", yawDeg);
    baseNode->setProperty("time", timeMs);
    // advance() is called by name because it is defined in QML. The argument must be a double, the
    // same type that the test data column holds.
    QVERIFY(QMetaObject::invokeMethod(byId("frameAnimation"), "advance", Q_ARG(double, frameTimeSec)));
    QCOMPARE(baseNode->property("eulerRotationY").toDouble(), expectedYawDeg);
    QCOMPARE(baseNode->property("time").toDouble(), expectedTimeMs);
    // The node's yaw is the animated one plus the settings' "Rotation Y" (10 at start).
    const QVector3D rotation = baseNode->property("eulerRotation").value<QVector3D>();
    // A tolerance is used because the vector holds floats while the expected yaw is a double. For
    // the plain step the sum is 106 + 10 = 116.
    QVERIFY2(qAbs(rotation.y() - float(expectedYawDeg + 10.0)) < 1e-3f, qPrintable(QString::number(rotation.y())));
    QCOMPARE(rotation.x(), 0.0f);
    QCOMPARE(rotation.z(), 0.0f);
}

void SceneTest::noiseDrift_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("timeMs");
    QTest::addColumn<QVector3D>("expected");

    // At speed 1 the noise moves by (100, 20, 10) per second. One second at 0.4 gives (40, 8, 4),
    // and the next row's 50 seconds at speed 1 give (5000, 1000, 500).
    QTest::newRow("default speed, 1 s") << 0.4 << 1000.0 << QVector3D(40, 8, 4);
    QTest::newRow("speed 1, 50 s") << 1.0 << 50000.0 << QVector3D(5000, 1000, 500);
    // With no speed the time must not matter, so this row uses a large one; the next row does the
    // reverse, with a speed but no time.
    QTest::newRow("speed 0 stays at the origin") << 0.0 << 73000.0 << QVector3D(0, 0, 0);
    QTest::newRow("time 0 is the origin") << 0.7 << 0.0 << QVector3D(0, 0, 0);
}

void SceneTest::noiseDrift()
{
    QFETCH(double, speed);
    QFETCH(double, timeMs);
    QFETCH(QVector3D, expected);

    stopAnimation();
    // The speed goes in through the slider row, not straight into the fog, so the test covers the
    // whole path from control to exported setting to noise offset.
    sliderRow(settings(), QStringLiteral("Speed"))->setProperty("value", speed);
    byId("baseNode")->setProperty("time", timeMs);
    const QVector3D offset = byId("fogSphere")->property("noiseOffset").value<QVector3D>();
    // The allowed error grows with the expected length, since float rounding does. It is 0.001 at
    // the origin and about 5.1 for (5000, 1000, 500), whose length is about 5123.
    QVERIFY2((offset - expected).length() < 1e-3f * (1.0f + expected.length()),
             qPrintable(QStringLiteral("(%1, %2, %3)").arg(offset.x()).arg(offset.y()).arg(offset.z())));
}

void SceneTest::defaultsReachTheScene()
{
    QObject *pinkSpot = byId("pinkSpot");
    // This spot is hidden at the start, yet its angles and position are checked too: a hidden
    // light must already hold its settings when the IES switch turns it on.
    QCOMPARE(pinkSpot->property("visible").toBool(), false);
    QCOMPARE(pinkSpot->property("eulerRotation").value<QVector3D>(), QVector3D(-80, 10, 0));
    QCOMPARE(pinkSpot->property("position").value<QVector3D>(), QVector3D(0, 1500, 0));
    QCOMPARE(pinkSpot->property("coneAngle").toFloat(), 170.0f);
    QCOMPARE(pinkSpot->property("innerConeAngle").toFloat(), 160.0f);

    QObject *yellowSpot = byId("yellowSpot");
    QCOMPARE(yellowSpot->property("visible").toBool(), true);
    QCOMPARE(yellowSpot->property("eulerRotation").value<QVector3D>(), QVector3D(-130, 100, 0));
    QCOMPARE(byId("lightBlueSpot")->property("eulerRotation").value<QVector3D>(), QVector3D(-140, -80, 0));
    for (const char *id : { "pinkSpot", "yellowSpot", "lightBlueSpot", "redPoint", "limePoint", "bluePoint" }) {
        QObject *light = byId(id);
        // The null check comes before the property reads, and passing the id as the message tells
        // which light of the loop is absent.
        QVERIFY2(light, id);
        QCOMPARE(light->property("shadowFactor").toFloat(), 75.0f);
        QCOMPARE(light->property("shadowBias").toFloat(), 10.0f);
        // Index 2 is "High" in the "Map Quality" list that comboBoxesExportTheirIndex() checks.
        // The six lights of this loop share one set of shadow settings.
        QCOMPARE(light->property("shadowMapQuality").toInt(), 2);
        QCOMPARE(light->property("castsShadow").toBool(), true);
    }

    QObject *sun = directionalLight();
    QVERIFY(sun);
    QCOMPARE(sun->property("eulerRotation").value<QVector3D>(), QVector3D(-165, -80, 0));
    QCOMPARE(sun->property("brightness").toFloat(), 4.0f);
    QCOMPARE(sun->property("csmSplit1").toFloat(), 0.15f);
    QCOMPARE(sun->property("csmSplit2").toFloat(), 0.5f);
    QCOMPARE(sun->property("csmSplit3").toFloat(), 0.75f);
    QCOMPARE(sun->property("csmNumSplits").toInt(), 0);
    QCOMPARE(sun->property("csmBlendRatio").toFloat(), 0.05f);
    QCOMPARE(sun->property("pcfFactor").toFloat(), 3.0f);
    QCOMPARE(sun->property("softShadowQuality").toInt(), 3);
    QCOMPARE(sun->property("shadowMapFar").toFloat(), 10000.0f);
    QCOMPARE(sun->property("lockShadowmapTexels").toBool(), false);

    QCOMPARE(byId("camera")->property("clipFar").toFloat(), 4000.0f);
    QObject *fog = byId("fogSphere");
    // The sliders hold doubles while the scene objects are read as floats, so these comparisons
    // are made in float; 0.3 as a double would not equal its float form.
    QCOMPARE(fog->property("density").toFloat(), 0.5f);
    QCOMPARE(fog->property("noiseScale").toFloat(), 0.3f);
    QCOMPARE(fog->property("color").value<QColor>(), QColor(Qt::white));
    QCOMPARE(fog->property("heightEnabled").toBool(), false);
    QCOMPARE(fog->property("leastIntenseY").toFloat(), 900.0f);
    QCOMPARE(fog->property("mostIntenseY").toFloat(), 800.0f);
    QCOMPARE(fog->property("heightCurve").toFloat(), 1.0f);
    QCOMPARE(fog->property("extents").value<QVector3D>(), QVector3D(5000, 5000, 5000));
    QCOMPARE(fog->property("anisotropy").toFloat(), 0.3f);
    QCOMPARE(byId("froxelExtension")->property("ambientEnergy").toFloat(), 0.06f);
    QCOMPARE(byId("room")->property("visible").toBool(), true);
}

void SceneTest::iesSwitch()
{
    QObject *pane = settings();
    QObject *extension = byId("froxelExtension");
    QObject *ies = checkBox(pane, QStringLiteral("IES Lights"));
    QVERIFY(ies);
    // While the box is off the extension gets no texture at all, yet the count stays 6. The
    // texture alone switches the profiles on and off, so the count is checked again after each
    // change.
    QCOMPARE(extension->property("iesTexture").value<QObject *>(), nullptr);
    QCOMPARE(extension->property("iesCount").toInt(), 6);

    // Checking this box unchecks the three ordinary lights but must not touch their shadow boxes,
    // so that each light comes back with the shadow choice it had.
    QVERIFY(ies->setProperty("checked", true));
    for (const char *light : { "Spot Light", "Directional Light", "Point Light" }) {
        QCOMPARE(checkBox(pane, QString::fromLatin1(light))->property("checked").toBool(), false);
        QCOMPARE(shadowBoxOf(pane, QString::fromLatin1(light))->property("checked").toBool(), true);
    }
    QCOMPARE(byId("pinkSpot")->property("visible").toBool(), true);
    for (const char *id : { "yellowSpot", "lightBlueSpot", "redPoint", "limePoint", "bluePoint" })
        QCOMPARE(byId(id)->property("visible").toBool(), false);
    QCOMPARE(directionalLight()->property("visible").toBool(), false);
    QCOMPARE(extension->property("iesTexture").value<QObject *>(), byId("iesAtlasTexture"));
    QCOMPARE(extension->property("iesCount").toInt(), 6);

    // The lights can be combined with the profiled one; unchecking it leaves them alone.
    checkBox(pane, QStringLiteral("Spot Light"))->setProperty("checked", true);
    // The exclusion works in one direction: turning on IES clears the others, but turning on the
    // spot light afterwards must not clear IES.
    QCOMPARE(ies->property("checked").toBool(), true);
    QCOMPARE(byId("yellowSpot")->property("visible").toBool(), true);
    ies->setProperty("checked", false);
    QCOMPARE(checkBox(pane, QStringLiteral("Spot Light"))->property("checked").toBool(), true);
    // The point light was cleared by the IES switch and must stay off. Unchecking IES does not
    // bring back the lights that were on before it.
    QCOMPARE(checkBox(pane, QStringLiteral("Point Light"))->property("checked").toBool(), false);
    QCOMPARE(byId("pinkSpot")->property("visible").toBool(), false);
    QCOMPARE(extension->property("iesTexture").value<QObject *>(), nullptr);
    QCOMPARE(extension->property("iesCount").toInt(), 6);

    // The profile index follows the spin box.
    QQmlListReference profiles(extension, "iesLightProfiles");
    QCOMPARE(profiles.count(), 1);
    QObject *profile = profiles.at(0);
    QVERIFY(profile);
    QCOMPARE(profile->property("light").value<QObject *>(), byId("pinkSpot"));
    QCOMPARE(profile->property("intensity").toFloat(), 0.5f);
    QObject *spin = firstOfClass(pane, "QQuickSpinBox");
    // IES is unchecked at this point, and setting the value from code still has to reach both the
    // profile and the exported index.
    spin->setProperty("value", 4);
    QCOMPARE(profile->property("index").toInt(), 4);
    QCOMPARE(pane->property("iesLightIndex").toInt(), 4);
}

void SceneTest::antialiasingSwitch()
{
    QObject *environment = byId("se");
    QObject *effect = byId("fogEffect");
    QVERIFY(effect);
    QCOMPARE(environment->property("antialiasingMode").toInt(), 0); // NoAA
    // Jitter per frame belongs to the temporal mode: it is 1 while motion vector TAA is on and
    // must be 0 without it, as checked below.
    QCOMPARE(effect->property("frameBaseJitter").toDouble(), 1.0);
    QCOMPARE(effect->property("jitterIntensity").toDouble(), 0.015);

    checkBox(settings(), QStringLiteral("Motion Vector TAA"))->setProperty("checked", false);
    QCOMPARE(environment->property("antialiasingMode").toInt(), 2); // MSAA
    QCOMPARE(environment->property("antialiasingQuality").toInt(), 4); // High (4 samples)
    // Temporal antialiasing stays enabled in the environment next to MSAA; clearing the box
    // changes the mode and the jitter, not this flag.
    QCOMPARE(environment->property("temporalAAEnabled").toBool(), true);
    makeFramesCheap();
    QCOMPARE(effect->property("frameBaseJitter").toDouble(), 0.0);
    // The multisampled pipeline renders.
    QVERIFY(m_fixture->waitFrames(1));

    // Going back must restore both values, which shows that they are still bound to the box after
    // a full round trip.
    checkBox(settings(), QStringLiteral("Motion Vector TAA"))->setProperty("checked", true);
    QCOMPARE(environment->property("antialiasingMode").toInt(), 0);
    QCOMPARE(effect->property("frameBaseJitter").toDouble(), 1.0);
}

void SceneTest::drawerOpensAndCloses()
{
    makeFramesCheap();
    // Clicks are delivered by position, so the window has to have been laid out and drawn before
    // the first one.
    QVERIFY(m_fixture->waitFrames(2));
    QQuickWindow *window = m_fixture->window();
    auto *view = qobject_cast<QQuickItem *>(byId("view"));
    QObject *pane = settings();
    QQuickItem *button = qobject_cast<QQuickItem *>(firstOfClass(pane, "QQuickRoundButton"));
    QVERIFY(button);
    // The button sits 10 pixels in from the left edge of the view and from the top, so its x must
    // move together with the view: 10 while closed, 310 while open.
    QCOMPARE(button->mapToScene(QPointF(0, 0)), QPointF(10, 10));
    QCOMPARE(view->x(), 0.0);
    QCOMPARE(view->width(), 1200.0);
    QCOMPARE(pane->property("viewX").toDouble(), 0.0);

    // viewX follows the drawer's edge as it slides in: it only grows, up to the drawer's width.
    QList<double> slide;
    // The pane's signal is declared in QML and so is unknown to the C++ compiler; hence the
    // name-based form of connect and a slot on this object.
    QObject::connect(pane, SIGNAL(viewXChanged()), this, SLOT(recordViewX()));
    m_viewXSeen = &slide;
    QTest::mouseClick(window, Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    // The drawer counts as visible as soon as the click is handled. Its position is checked only
    // after the wait below.
    QVERIFY(pane->property("drawerVisible").toBool());
    QVERIFY(waitDrawerSettled(true));
    QCOMPARE(pane->property("viewX").toDouble(), 300.0);
    QCOMPARE(view->x(), 300.0);
    // The view gives up exactly the drawer's width: 1200 - 300 = 900, starting at x = 300.
    QCOMPARE(view->width(), 900.0);
    QCOMPARE(button->mapToScene(QPointF(0, 0)), QPointF(310, 10));
    m_viewXSeen = nullptr;
    // An empty list also counts as sorted, so this check has to come first, or a signal that never
    // arrived would look like a smooth slide.
    QVERIFY(!slide.isEmpty());
    QVERIFY(std::is_sorted(slide.begin(), slide.end()));
    QCOMPARE(slide.last(), 300.0);

    // A click on a control inside the drawer keeps it open.
    QQuickItem *header = qobject_cast<QQuickItem *>(sectionHeader(pane, QStringLiteral("Fog")));
    // The click lands inside the header in its own coordinates and collapses the section, which
    // proves that the control received it and not the view behind.
    QTest::mouseClick(window, Qt::LeftButton, {}, header->mapToScene(QPointF(100, 17)).toPoint());
    QCOMPARE(header->property("expanded").toBool(), false);
    QVERIFY(pane->property("drawerVisible").toBool());

    // A right click on the view does nothing; a left click closes the drawer.
    QTest::mouseClick(window, Qt::RightButton, {}, QPoint(800, 400));
    // Nothing can be waited for when nothing should happen, so the test gives a wrong close a
    // little time to begin before it looks.
    QTest::qWait(50);
    QVERIFY(pane->property("drawerVisible").toBool());
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(800, 400));
    QVERIFY(waitDrawerSettled(false));
    QCOMPARE(pane->property("viewX").toDouble(), 0.0);
    QCOMPARE(view->x(), 0.0);
    QCOMPARE(view->width(), 1200.0);
    QCOMPARE(button->mapToScene(QPointF(0, 0)), QPointF(10, 10));

    // The button opens it again, and closes it while open.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(waitDrawerSettled(true));
    // The position is mapped anew because the open drawer has pushed the button to x = 310; the
    // point used for the opening click would now hit the drawer.
    QTest::mouseClick(window, Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    QVERIFY(waitDrawerSettled(false));
    QCOMPARE(view->x(), 0.0);
}

void SceneTest::clickOnViewWithDrawerHiddenChangesNothing()
{
    makeFramesCheap();
    QVERIFY(m_fixture->waitFrames(2));
    QObject *pane = settings();
    QTest::mouseClick(m_fixture->window(), Qt::LeftButton, {}, QPoint(600, 500));
    // The short wait lets a wrongly started opening show itself; without it the checks would pass
    // before the event took effect.
    QTest::qWait(100);
    QCOMPARE(pane->property("drawerVisible").toBool(), false);
    QCOMPARE(pane->property("viewX").toDouble(), 0.0);
}

void SceneTest::dragOnViewOrbitsTheCamera()
{
    makeFramesCheap();
    QVERIFY(m_fixture->waitFrames(2));
    QQuickWindow *window = m_fixture->window();
    QObject *origin = byId("camOrigin");
    const QVector3D before = origin->property("eulerRotation").value<QVector3D>();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(600, 400));
    for (int step = 1; step <= 10; ++step) {
        // The pointer moves in ten small steps of (15, 4), from (600, 400) to (750, 440), where
        // the release follows. The pause after each lets the scene handle it as a real drag
        // instead of one jump.
        QTest::mouseMove(window, QPoint(600 + 15 * step, 400 + 4 * step));
        QTest::qWait(20);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(750, 440));
    // Only a change of rotation is required, not an amount, so the controller's speed may be tuned
    // without touching this test.
    QVERIFY(QTest::qWaitFor([&] { return origin->property("eulerRotation").value<QVector3D>() != before; }));
    // A drag is no click: the drawer stays as it was.
    QCOMPARE(settings()->property("drawerVisible").toBool(), false);

    // Zooming moves the camera but leaves its far clip to the "Clip Far" setting.
    QObject *camera = byId("camera");
    const float zBefore = camera->property("z").toFloat();
    // An angle delta of 120 is one notch of an ordinary wheel, so -240 is two notches towards the
    // user, with the pointer over the view.
    QWheelEvent wheel(QPointF(600, 400), QPointF(600, 400), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &wheel);
    QVERIFY(QTest::qWaitFor([&] { return camera->property("z").toFloat() != zBefore; }));
    QCOMPARE(camera->property("clipFar").toFloat(), 4000.0f);
    // Moving the slider after the zoom shows that the binding survived it. Had the zoom written
    // clipFar itself, the binding would be gone and the value would stay behind.
    sliderRow(settings(), QStringLiteral("Clip Far"))->setProperty("value", 20000.0);
    QCOMPARE(camera->property("clipFar").toFloat(), 20000.0f);
}

void SceneTest::sectionsInOrder()
{
    struct Section
    {
        const char *title;
        const char *accent;
    };
    const Section expected[] = {
        { "Directional Light", "#f9e2af" },
        { "Lights", "#fab387" },
        { "Fog", "#94e2d5" },
        { "Post-Process", "#a6e3a1" },
        { "Shadows", "#f38ba8" },
        { "Cascade Shadows", "#cba6f7" },
        { "Camera", "#89b4fa" },
    };
    QList<QObject *> headers;
    // A header is recognised by having both "expanded" and "title". The order in which walk()
    // meets them is the order compared, so moving a section in the pane means moving it in the
    // table as well.
    walk(settings(), [&](QObject *object) {
        if (object->metaObject()->indexOfProperty("expanded") >= 0
            && object->metaObject()->indexOfProperty("title") >= 0)
            headers.append(object);
    });
    // The sizes are compared before the loop, because the loop runs over the headers and uses the
    // same index in the fixed table.
    QCOMPARE(headers.size(), int(std::size(expected)));
    for (int i = 0; i < headers.size(); ++i) {
        QCOMPARE(headers[i]->property("title").toString(), QString::fromLatin1(expected[i].title));
        QCOMPARE(headers[i]->property("accent").value<QColor>(), QColor(QLatin1String(expected[i].accent)));
        QCOMPARE(headers[i]->property("expanded").toBool(), true);
    }
}

void SceneTest::readouts_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("step");

    // Each row names a different control. That matters because the rows share one scene and
    // readouts() leaves its slider changed: a second row for the same label would no longer find
    // the starting text.
    QTest::newRow("Rotation X") << "Rotation X" << "-160" << -180.0 << 0.0 << 0.01;
    QTest::newRow("Rotation Y") << "Rotation Y" << "10" << -180.0 << 180.0 << 0.01;
    // The text pins the number of decimals as well as the value: 0.4 must read "0.400" here, while
    // "Noise Scale" shows two decimals.
    QTest::newRow("Speed") << "Speed" << "0.400" << 0.0 << 1.0 << 0.01;
    QTest::newRow("Noise Scale") << "Noise Scale" << "0.30" << 0.01 << 4.0 << 0.01;
    QTest::newRow("R") << "R" << "1.00" << 0.0 << 1.0 << 0.01;
    QTest::newRow("Density") << "Density" << "0.50" << 0.0 << 3.0 << 0.01;
    QTest::newRow("Anisotropy") << "Anisotropy" << "0.30" << -0.9 << 0.9 << 0.01;
    QTest::newRow("Ambient Energy") << "Ambient Energy" << "0.06" << 0.0 << 0.5 << 0.01;
    QTest::newRow("Least Intense Y") << "Least Intense Y" << "900" << -2000.0 << 3000.0 << 50.0;
    QTest::newRow("Height Curve") << "Height Curve" << "1.0" << 0.1 << 5.0 << 0.1;
    QTest::newRow("Jitter Intensity") << "Jitter Intensity" << "0.015" << 0.0 << 0.1 << 0.001;
    QTest::newRow("Shadow Factor") << "Shadow Factor" << "75" << 0.0 << 100.0 << 1.0;
    QTest::newRow("Shadow Map Far") << "Shadow Map Far" << "10000" << 0.0 << 30000.0 << 1000.0;
    QTest::newRow("Split 1") << "Split 1" << "0.15" << 0.01 << 0.99 << 0.01;
    QTest::newRow("PCF Factor") << "PCF Factor" << "3" << 0.0 << 30.0 << 1.0;
    QTest::newRow("Clip Far") << "Clip Far" << "4000" << 0.0 << 30000.0 << 1000.0;
}

void SceneTest::readouts()
{
    QFETCH(QString, label);
    QFETCH(QString, shown);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, step);

    QObject *row = sliderRow(settings(), label);
    QVERIFY(row);
    QCOMPARE(readout(row), shown);
    QCOMPARE(row->property("from").toDouble(), from);
    QCOMPARE(row->property("to").toDouble(), to);
    QCOMPARE(row->property("stepSize").toDouble(), step);
    // The read-out rounds; the value itself keeps its fraction.
    const double inside = from + (to - from) * 0.3337;
    row->setProperty("value", inside);
    const int decimals = row->property("numDecimals").toInt();
    QCOMPARE(readout(row), QString::number(inside, 'f', decimals));
    QCOMPARE(row->property("value").toDouble(), inside);
}

void SceneTest::collapsingChangesNoValue()
{
    QObject *pane = settings();
    // A property newly exported by the pane has to be added here by hand; the loops below check
    // just the names in this list.
    const QStringList exported = {
        "shadowFactor",
        "eulerRotation",
        "csmSplit1",
        "csmSplit2",
        "csmSplit3",
        "csmNumSplits",
        "shadowMapQuality",
        "csmBlendRatio",
        "shadowBias",
        "pcfFactor",
        "softShadowQuality",
        "shadowMapFar",
        "clipFar",
        "lockShadowmapTexels",
        "fogSpeed",
        "jitterIntensity",
        "enableMotionVectorTAA",
        "spotLightEnabled",
        "dirLightEnabled",
        "pointLightEnabled",
        "iesLights",
        "iesLightIndex",
        "spotLightShadow",
        "dirLightShadow",
        "pointLightShadow",
        "iesLightsShadow",
        "sceneVisible",
        "fogVolumeColor",
        "fogVolumeDensity",
        "fogVolumeAnisotropy",
        "fogAmbientEnergy",
        "fogVolumeNoiseScale",
        "fogVolumeHeightEnabled",
        "fogVolumeHeightLeastY",
        "fogVolumeHeightMostY",
        "fogVolumeHeightCurve",
    };
    // isVisible() also depends on the parents, so in a closed drawer every row would report false
    // and the collapse checks would prove nothing.
    pane->setProperty("drawerVisible", true);
    QVERIFY(waitDrawerSettled(true));
    QVariantList before;
    for (const QString &name : exported) {
        // Reading an unknown property gives an invalid value, and two invalid values compare
        // equal. Without this check a renamed setting would pass unnoticed.
        QVERIFY2(pane->metaObject()->indexOfProperty(name.toLatin1()) >= 0, qPrintable(name));
        before.append(pane->property(name.toLatin1()));
    }
    const QStringList titles
        = { "Directional Light", "Lights", "Fog", "Post-Process", "Shadows", "Cascade Shadows", "Camera" };
    for (const QString &title : titles) {
        QObject *header = sectionHeader(pane, title);
        header->setProperty("expanded", false);
        // The section's content column is the header's next sibling.
        auto *item = qobject_cast<QQuickItem *>(header);
        const QList<QQuickItem *> column = item->parentItem()->childItems();
        // The column is found by its place after the header among the parent's children, so
        // putting another item between the two would break this lookup.
        QCOMPARE(column.at(column.indexOf(item) + 1)->isVisible(), false);
    }
    for (int i = 0; i < exported.size(); ++i)
        QCOMPARE(pane->property(exported[i].toLatin1()), before[i]);
    QCOMPARE(byId("camera")->property("clipFar").toFloat(), 4000.0f);
    for (const QString &title : titles)
        sectionHeader(pane, title)->setProperty("expanded", true);
    // Expanding must bring the rows back; one row from the last section stands for the rest.
    QVERIFY(qobject_cast<QQuickItem *>(sliderRow(pane, QStringLiteral("Clip Far")))->isVisible());
}

void SceneTest::heightFalloffHidesItsSliders()
{
    QObject *pane = settings();
    QObject *box = checkBox(pane, QStringLiteral("Height Falloff"));
    // The drawer must be open for the visibility checks, since items in a hidden drawer are
    // invisible whatever the box says.
    pane->setProperty("drawerVisible", true);
    QVERIFY(waitDrawerSettled(true));
    const QStringList rows = { "Least Intense Y", "Most Intense Y", "Height Curve" };
    for (const QString &row : rows)
        QCOMPARE(qobject_cast<QQuickItem *>(sliderRow(pane, row))->isVisible(), false);

    box->setProperty("checked", true);
    QCOMPARE(byId("fogSphere")->property("heightEnabled").toBool(), true);
    for (const QString &row : rows)
        QCOMPARE(qobject_cast<QQuickItem *>(sliderRow(pane, row))->isVisible(), true);
    // Two of the three sliders are changed while shown and "Most Intense Y" is left alone, so that
    // both edited and default values are followed through the hiding.
    sliderRow(pane, QStringLiteral("Least Intense Y"))->setProperty("value", 1500.0);
    sliderRow(pane, QStringLiteral("Height Curve"))->setProperty("value", 2.5);

    box->setProperty("checked", false);
    QCOMPARE(pane->property("fogVolumeHeightEnabled").toBool(), false);
    QCOMPARE(byId("fogSphere")->property("heightEnabled").toBool(), false);
    for (const QString &row : rows)
        QCOMPARE(qobject_cast<QQuickItem *>(sliderRow(pane, row))->isVisible(), false);
    // Switching the falloff off must not reset its settings: 1500 and 2.5 are kept, 800 is the
    // untouched default, and the fog still receives the 1500 although it ignores height now.
    QCOMPARE(pane->property("fogVolumeHeightLeastY").toDouble(), 1500.0);
    QCOMPARE(pane->property("fogVolumeHeightMostY").toDouble(), 800.0);
    QCOMPARE(pane->property("fogVolumeHeightCurve").toDouble(), 2.5);
    QCOMPARE(byId("fogSphere")->property("leastIntenseY").toFloat(), 1500.0f);
}

void SceneTest::fogColourStaysOpaque()
{
    QObject *pane = settings();
    QObject *swatch = nullptr;
    walk(pane, [&](QObject *o) {
        if (o->objectName() == QLatin1String("fogColorSwatch"))
            swatch = o;
    });
    QVERIFY(swatch);
    sliderRow(pane, QStringLiteral("G"))->setProperty("value", 0.5);
    // The other channels start at 1, so changing G alone gives (1, 0.5, 1). The alpha is part of
    // the comparison.
    QCOMPARE(pane->property("fogVolumeColor").value<QColor>(), QColor::fromRgbF(1.0f, 0.5f, 1.0f, 1.0f));
    for (const char *channel : { "R", "G", "B" })
        sliderRow(pane, QString::fromLatin1(channel))->setProperty("value", 0.0);
    const QColor black = pane->property("fogVolumeColor").value<QColor>();
    // All channels at zero is the case that matters: a colour built without an explicit alpha
    // could turn out transparent, which also compares unequal to opaque black.
    QCOMPARE(black, QColor::fromRgbF(0, 0, 0, 1));
    QCOMPARE(black.alphaF(), 1.0f);
    QCOMPARE(swatch->property("color").value<QColor>(), black);
    QCOMPARE(byId("fogSphere")->property("color").value<QColor>(), black);
}

void SceneTest::comboBoxesExportTheirIndex()
{
    struct Row
    {
        const char *label;
        // One name serves twice: as the property the pane exports and as the property of the
        // directional light that it is bound to.
        const char *exported;
        int defaultIndex;
        int width;
        QStringList entries;
    };
    const Row rows[] = {
        { "Soft Shadow", "softShadowQuality", 3, 90, { "Hard", "PCF4", "PCF8", "PCF16" } },
        { "Map Quality", "shadowMapQuality", 2, 90, { "Low", "Medium", "High", "VeryHigh", "Ultra" } },
        { "Num Splits", "csmNumSplits", 0, 60, { "0", "1", "2", "3" } },
    };
    QObject *pane = settings();
    QObject *sun = directionalLight();
    for (const Row &row : rows) {
        QObject *combo = comboRow(pane, QString::fromLatin1(row.label));
        QVERIFY2(combo, row.label);
        QCOMPARE(combo->property("model").toStringList(), row.entries);
        QCOMPARE(combo->property("comboWidth").toInt(), row.width);
        QCOMPARE(pane->property(row.exported).toInt(), row.defaultIndex);
        QCOMPARE(sun->property(row.exported).toInt(), row.defaultIndex);
        // Index 1 differs from all three defaults (3, 2 and 0), so a binding that does nothing
        // cannot pass.
        combo->setProperty("currentIndex", 1);
        QCOMPARE(pane->property(row.exported).toInt(), 1);
        QCOMPARE(sun->property(row.exported).toInt(), 1);
    }
    // Map quality reaches every light, not just the directional one.
    QCOMPARE(byId("redPoint")->property("shadowMapQuality").toInt(), 1);
    QCOMPARE(byId("pinkSpot")->property("shadowMapQuality").toInt(), 1);
}

void SceneTest::iesControlsDimmedAtStart()
{
    QObject *pane = settings();
    QObject *spin = firstOfClass(pane, "QQuickSpinBox");
    QVERIFY(spin);
    // While IES is off the spin box is both disabled and dimmed, whereas its shadow box is dimmed
    // but still checked. Dimming says that a control has no effect now, not that its value is
    // lost.
    QCOMPARE(spin->property("enabled").toBool(), false);
    QCOMPARE(spin->property("opacity").toDouble(), 0.35);
    QCOMPARE(spin->property("from").toInt(), 0);
    QCOMPARE(spin->property("to").toInt(), 5);
    QObject *shadow = shadowBoxOf(pane, QStringLiteral("IES Lights"));
    QCOMPARE(shadow->property("checked").toBool(), true);
    QCOMPARE(shadow->property("opacity").toDouble(), 0.35);
    QObject *indexLabel = find(pane, "text", QStringLiteral("Index"), "font");
    QCOMPARE(indexLabel->property("opacity").toDouble(), 0.35);

    checkBox(pane, QStringLiteral("IES Lights"))->setProperty("checked", true);
    QCOMPARE(spin->property("enabled").toBool(), true);
    // The opacity is waited for, not read at once, so the test holds whether the change is
    // immediate or gradual.
    QVERIFY(QTest::qWaitFor([&] { return spin->property("opacity").toDouble() == 1.0; }));
    // The other lights' shadow boxes kept their state, now dimmed.
    QVERIFY(QTest::qWaitFor(
        [&] { return shadowBoxOf(pane, QStringLiteral("Spot Light"))->property("opacity").toDouble() == 0.35; }));
    // Checking IES has switched the spot light itself off, so its shadow box dims, but the choice
    // in it must survive.
    QCOMPARE(shadowBoxOf(pane, QStringLiteral("Spot Light"))->property("checked").toBool(), true);
}

// The macro supplies main(), which creates the application and runs the class. The moc output is
// included after it because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(SceneTest)
#include "tst_scene.moc"
