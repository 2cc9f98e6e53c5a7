// The sky viewer's window, loaded from the program's own module: the sun sweep and its
// phase re-sync, the sky's two bindings, its textures' scene references under the sweep,
// the settings pane's controls driven by mouse input, and the pane's slide with the view
// and the toggle following its right edge.
#include "cloudnoisetexturedata.h"
#include "quickfixture.h"
#include "testtimeouts.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QVector2D>
#include <QVector3D>
#include <QtQuick3D/private/qquick3dobject_p.h>
#include <QtQuick3D/QQuick3DRenderExtension>
#include <QtQuick3D/private/qquick3dtexture_p.h>
#include <QtMath>
#include <QtTest>

namespace {

// An object by QML id from the document that declared `object` (ids inside a component's
// document live in that document's context, not the window's).
QObject *byIdInDocumentOf(QObject *object, const char *id)
{
    // The object itself is tried first, then its QObject descendants at any depth. An instance's
    // root normally reports the context of the document that created it, so the ids of its own
    // document are often reached only through its children.
    QList<QObject *> candidates { object };
    candidates += object->findChildren<QObject *>();
    for (QObject *candidate : std::as_const(candidates)) {
        if (QQmlContext *context = qmlContext(candidate)) {
            if (QObject *found = context->objectForName(QString::fromLatin1(id)))
                return found;
        }
    }
    // Callers use null to mean that no candidate's context knows the id. The first context that
    // has it wins, so an id repeated in a nested document resolves by search order.
    return nullptr;
}

// The sun's height is the x component of its Euler rotation, in degrees. The tests below treat -90
// as the zenith and 0 and -180 as the two horizons.
float sunAngle(QObject *sun)
{
    return sun->property("eulerRotation").value<QVector3D>().x();
}

// Replaces the whole rotation, so y and z become 0. It does not ask for a phase re-sync; a test
// that needs one invokes updatePhaseFromSun afterwards.
void setSunAngle(QObject *sun, float degrees)
{
    sun->setProperty("eulerRotation", QVector3D(degrees, 0, 0));
}

// Scene coordinates are what the window's mouse events use, so the result can go straight to QTest
// once it is rounded to a point.
QPointF centreInScene(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

// The Slider inside a SliderWithValue row, and its value label.
QQuickItem *sliderOf(QObject *row)
{
    // Only direct child items are examined, and the row must itself be a QQuickItem because the
    // cast's result is used at once. inherits() compares class names along the whole inheritance
    // chain, so a styled subclass matches without the control's private header.
    for (QQuickItem *child : qobject_cast<QQuickItem *>(row)->childItems())
        if (child->inherits("QQuickSlider"))
            return child;
    return nullptr;
}
QQuickItem *labelOf(QObject *row)
{
    // Same search as sliderOf, again limited to direct children. A caption that sits beside the
    // row in the column is not found here; labelAbove finds that one.
    for (QQuickItem *child : qobject_cast<QQuickItem *>(row)->childItems())
        if (child->inherits("QQuickLabel"))
            return child;
    return nullptr;
}

// The label stacked directly above `control` in its column.
QQuickItem *labelAbove(QObject *control)
{
    // Works on the order of the parent's child items, taking the one just before the control.
    // Another item placed between a caption and its control would be returned instead of the
    // caption.
    auto *item = qobject_cast<QQuickItem *>(control);
    const QList<QQuickItem *> siblings = item->parentItem()->childItems();
    const qsizetype index = siblings.indexOf(item);
    // Both a first child (index 0) and an item missing from the list (index -1) give null.
    return index > 0 ? siblings.at(index - 1) : nullptr;
}

// Loads the program's window for one test and keeps pointers to the objects the tests use. Each
// test builds its own instance, so clicks and property writes do not carry over to the next one.
// The constructor cannot fail a test by itself, so a test must verify ok before it touches the
// pointers.
class Window
{
public:
    // Cheap draws the sky at a quarter of the view's resolution, marches the clouds in a few
    // steps and updates the lighting within one frame: these tests read controls and
    // properties, not pixels, and software rendering of the full sky would dominate their
    // run time.
    enum Rendering { Cheap, AsStarted };

    explicit Window(Rendering rendering = Cheap)
    {
        // A failed load returns early and leaves the object pointers null.
        ok = fixture.load(QUrl(QStringLiteral("qrc:/main.qml")));
        if (!ok)
            return;
        sun = fixture.byId("sun");
        animator = fixture.byId("sunAnimator");
        sky = fixture.byId("advancedSky");
        pane = fixture.byId<QQuickItem>("settingsPane");
        view = fixture.byId<QQuickItem>("view3D");
        toggle = fixture.byId<QQuickItem>("settingsToggle");
        // A renamed or removed id in the QML makes its pointer null, and this turns that into a
        // failed QVERIFY(w.ok) instead of a crash later in the test.
        ok = sun && animator && sky && pane && view && toggle;
        if (ok && rendering == Cheap) {
            // These writes replace the sky's starting values: cloudPrimarySteps goes from 64 to 8
            // and cloudLightSteps from 4 to 1, for example. Tests that check starting values must
            // therefore ask for AsStarted.
            sky->setProperty("skyboxMode", 3); // ScreenSpaceQuarter
            sky->setProperty("cloudPrimarySteps", 8);
            sky->setProperty("cloudLightSteps", 1);
            sky->setProperty("iblRenderFrames", 0);
        }
    }

    // The controls' ids belong to the pane's document, so they are looked up through the pane and
    // not through the window. Returns null for an unknown id.
    QObject *control(const char *id) const { return byIdInDocumentOf(pane, id); }

    // The press and release are delivered before this returns, which is why tests can read the
    // switched properties on the next line. The item must already have its final place, so several
    // tests wait a few frames first.
    void click(QQuickItem *item)
    {
        QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centreInScene(item).toPoint());
    }

    // Presses and releases on the slider of `row` at `fraction` of its track width.
    void pressSliderAt(QObject *row, double fraction)
    {
        // Computed once, so press and release land on the same pixel even if the press changes
        // something in the row.
        const QPoint p = pointOnSlider(row, fraction);
        QTest::mousePress(fixture.window(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(fixture.window(), Qt::LeftButton, {}, p);
    }

    // A point on the track of the slider of `row`, `fraction` of the way from its left end
    // (the ends kept a pixel inside the item).
    QPoint pointOnSlider(QObject *row, double fraction)
    {
        QQuickItem *slider = sliderOf(row);
        // On a slider 200 wide, fraction 0 gives x = 1, 0.5 gives 100 and 1 gives 198 instead of
        // 200, which would lie outside the item. The bounds need a slider at least 3 wide.
        const double x = qBound(1.0, slider->width() * fraction, slider->width() - 2);
        return slider->mapToScene(QPointF(x, slider->height() / 2)).toPoint();
    }

    // The object pointers below are not owned by this class; they refer to objects of the window
    // loaded through this fixture.
    QuickFixture fixture;
    // True only when the load and all six lookups in the constructor succeeded.
    bool ok = false;
    QObject *sun = nullptr;
    QObject *animator = nullptr;
    QObject *sky = nullptr;
    QQuickItem *pane = nullptr;
    QQuickItem *view = nullptr;
    QQuickItem *toggle = nullptr;
};

} // namespace

// Qt Test runs the private slots as tests and uses those ending in _data to supply their rows.
// Tests create their own Window and share only m_onTriggered, the callback through which some of
// them look at the sweep after a step. Such a test sets the callback, connects the animator,
// waits, and clears the callback before reading what it recorded.
class WindowTest : public QObject
{
    Q_OBJECT

private slots:
    // The start values are read before any frame is awaited, while the sweep still stands at phase
    // 0. After that the formula is checked from inside the triggered signal, where t, lastT and
    // frameTime still belong to the same step.
    void sweepStartsAtTheZenithAndStepsByItsFormula()
    {
        Window w;
        QVERIFY(w.ok);
        QCOMPARE(sunAngle(w.sun), -90.0f);
        QCOMPARE(w.animator->property("t").toDouble(), 0.0);
        QCOMPARE(w.animator->property("lastT").toDouble(), 0.0);
        QCOMPARE(w.animator->property("direction").toInt(), 1);

        // Checked after the sweep's own handler, on every frame step.
        int steps = 0;
        // Keeps the first mismatch as text. A QVERIFY inside the lambda would return only from the
        // lambda, and the test would run on.
        QString failure;
        const double speed = w.pane->property("sunSweepSpeed").toDouble();
        QCOMPARE(speed, 0.4);
        auto check = [&] {
            const double t = w.animator->property("t").toDouble();
            const double lastT = w.animator->property("lastT").toDouble();
            const double frameTime = w.animator->property("frameTime").toDouble();
            const int direction = w.animator->property("direction").toInt();
            // Right after a step, lastT is the phase before it. From lastT 0 with a frameTime of
            // 0.016, t becomes 0 + 1 * 0.016 * 0.4 = 0.0064, and the angle is -90 + 90 *
            // sin(0.0064), about -89.42.
            const double expectedT = lastT + direction * frameTime * speed;
            const double expectedAngle = -90.0 + 90.0 * std::sin(t);
            // The phase is held in doubles and can be compared tightly. The angle passes through a
            // float, so it gets a wider tolerance.
            if (failure.isEmpty() && (qAbs(t - expectedT) > 1e-12 || qAbs(sunAngle(w.sun) - expectedAngle) > 1e-4))
                failure = QStringLiteral("step %1: t %2 (expected %3), angle %4 (expected %5)")
                              .arg(steps)
                              .arg(t)
                              .arg(expectedT)
                              .arg(sunAngle(w.sun))
                              .arg(expectedAngle);
            ++steps;
        };
        m_onTriggered = check;
        connectTriggered(w.animator);
        QVERIFY(w.fixture.waitFrames(5));
        // Frames alone do not prove that the animator stepped. Without this minimum, an empty
        // failure string could just mean that check never ran.
        QTRY_VERIFY(steps >= 3);
        m_onTriggered = {};
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The first steps move the sun from the zenith toward 0.
        QVERIFY(w.animator->property("t").toDouble() > 0.0);
        QVERIFY(sunAngle(w.sun) > -90.0f);
    }

    // The phase is not reversed at the horizon: t runs on past pi/2 and the sine brings the sun
    // back. At t = pi/2 the angle is 0, and at pi/2 + 0.1 it is -90 + 90 * 0.995, about -0.45. A
    // large step across the turn therefore cannot push the angle above 0.
    void fastestSweepStaysAboveTheHorizon()
    {
        Window w;
        QVERIFY(w.ok);
        w.pane->setProperty("sunSweepSpeed", 1.0);
        // Start just before the horizon at 0 so the sweep turns there.
        w.animator->setProperty("t", M_PI / 2 - 0.02);
        QString failure;
        m_onTriggered = [&] {
            const float angle = sunAngle(w.sun);
            if (failure.isEmpty() && (angle < -180.0f || angle > 0.0f))
                failure = QStringLiteral("sun at %1").arg(angle);
        };
        connectTriggered(w.animator);
        // Going from 0.02 before the turn to 0.1 after it covers both sides of the horizon. The
        // timeout is longer than the macro's default so that slow rendering does not fail the
        // test.
        QTRY_VERIFY_WITH_TIMEOUT(w.animator->property("t").toDouble() > M_PI / 2 + 0.1,
                                 testtimeouts::scaled(std::chrono::seconds(60)));
        m_onTriggered = {};
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Pauses through the switch itself, which covers the path from the click to the pane's
    // animateSun and on to the animator's running. The frozen values are compared with those read
    // just after the click, across five more frames.
    void pauseFreezesThePhaseAndTheSun()
    {
        Window w;
        QVERIFY(w.ok);
        QVERIFY(w.fixture.waitFrames(3));
        w.click(qobject_cast<QQuickItem *>(w.control("animateSunSwitch")));
        QCOMPARE(w.pane->property("animateSun").toBool(), false);
        QCOMPARE(w.animator->property("running").toBool(), false);
        const double t = w.animator->property("t").toDouble();
        // Kept as the reference for the resume check too: lastT moves only when the sweep takes a
        // step, so a larger value proves that one happened.
        const double lastT = w.animator->property("lastT").toDouble();
        const float angle = sunAngle(w.sun);
        QVERIFY(w.fixture.waitFrames(5));
        QCOMPARE(w.animator->property("t").toDouble(), t);
        QCOMPARE(w.animator->property("lastT").toDouble(), lastT);
        QCOMPARE(sunAngle(w.sun), angle);
        // Resuming continues from the frozen phase. (A number of frames does not say that the
        // animation stepped: its ticks come from the GUI thread's animation driver, and on the
        // threaded render loop frames may pass without one. So the test waits for the step.)
        w.click(qobject_cast<QQuickItem *>(w.control("animateSunSwitch")));
        QVERIFY(w.fixture.waitFrames(3));
        QTRY_VERIFY(w.animator->property("lastT").toDouble() > lastT);
    }

    // The expected phase inverts the sweep's formula: t = asin((angle + 90) / 90), with the
    // quotient limited to -1..1. For -45 that is asin(0.5) = pi/6. The direction is 1 when this t
    // is greater than lastT and -1 otherwise.
    void resyncFromTheSunAngle_data()
    {
        QTest::addColumn<float>("angle");
        QTest::addColumn<double>("lastT");
        QTest::addColumn<double>("expectedT");
        QTest::addColumn<int>("expectedDirection");
        QTest::newRow("horizon at 0") << 0.0f << 0.0 << M_PI / 2 << 1;
        QTest::newRow("horizon at -180") << -180.0f << 0.0 << -M_PI / 2 << -1;
        // This row and the next share an angle and differ only in lastT. 0 is greater than -0.1,
        // which gives 1; 0 is not greater than 0, so an equal phase gives -1.
        QTest::newRow("zenith, coming from below") << -90.0f << -0.1 << 0.0 << 1;
        QTest::newRow("zenith, same phase") << -90.0f << 0.0 << 0.0 << -1;
        // (30 + 90) / 90 is 1.33, which has no arcsine. Limited to 1, it gives pi/2, the same as
        // the horizon row. -200 gives -1.22 and is limited to -1 in the same way.
        QTest::newRow("above 0 is clamped") << 30.0f << 0.0 << M_PI / 2 << 1;
        QTest::newRow("below -180 is clamped") << -200.0f << 0.0 << -M_PI / 2 << -1;
        // A running sweep lets t grow beyond pi/2, while a re-synced t lies within -pi/2..pi/2. So
        // pi/6 compares as less than 5.0 and the direction becomes -1, although the sweep had been
        // running forward.
        QTest::newRow("after running forward past pi/2") << -45.0f << 5.0 << M_PI / 6 << -1;
        QTest::newRow("after running backward past -pi/2") << -135.0f << -5.0 << -M_PI / 6 << 1;
    }
    void resyncFromTheSunAngle()
    {
        QFETCH(float, angle);
        QFETCH(double, lastT);
        QFETCH(double, expectedT);
        QFETCH(int, expectedDirection);
        Window w;
        QVERIFY(w.ok);
        // The sweep has to stop first, or its next step would overwrite the angle and lastT set
        // below.
        w.pane->setProperty("animateSun", false);
        setSunAngle(w.sun, angle);
        w.animator->setProperty("lastT", lastT);
        // Called by name because the function is declared in QML. invokeMethod returns false if no
        // such function exists, so a rename shows up here.
        QVERIFY(QMetaObject::invokeMethod(w.animator, "updatePhaseFromSun"));
        QVERIFY(qAbs(w.animator->property("t").toDouble() - expectedT) < 1e-6);
        QCOMPARE(w.animator->property("direction").toInt(), expectedDirection);
        // The re-sync writes t and direction but leaves lastT as it was.
        QCOMPARE(w.animator->property("lastT").toDouble(), lastT);
    }

    // The rows fit (0, -cos(angle), -sin(angle)), with the third axis pointing up: -90 gives (0,
    // 0, 1), 0 gives (0, -1, 0) and -180 gives (0, 1, 0). The vector points toward the sun, not
    // along its light.
    void sunDirectionInTheAtmosphereFrame_data()
    {
        QTest::addColumn<float>("angle");
        QTest::addColumn<QVector3D>("expected");
        QTest::newRow("zenith") << -90.0f << QVector3D(0, 0, 1);
        QTest::newRow("horizon at 0") << 0.0f << QVector3D(0, -1, 0);
        QTest::newRow("horizon at -180") << -180.0f << QVector3D(0, 1, 0);
    }
    void sunDirectionInTheAtmosphereFrame()
    {
        QFETCH(float, angle);
        QFETCH(QVector3D, expected);
        Window w;
        QVERIFY(w.ok);
        w.pane->setProperty("animateSun", false);
        setSunAngle(w.sun, angle);
        // Read straight after the angle is set, with no frame in between, so the binding has to
        // follow the rotation at once.
        const QVector3D direction = w.sky->property("sunDirection").value<QVector3D>();
        // Compared by distance, because trigonometry in floats leaves tiny remainders where the
        // expected components are exactly 0.
        QVERIFY2((direction - expected).length() < 1e-5,
                 qPrintable(QStringLiteral("(%1, %2, %3)").arg(direction.x()).arg(direction.y()).arg(direction.z())));
    }

    void backgroundToBaseDensityRatio()
    {
        Window w;
        QVERIFY(w.ok);
        const double ratio = w.sky->property("aerosolBackgroundDividedByBaseDensity").toDouble();
        // QCOMPARE on doubles uses a relative tolerance, so it stays meaningful for a number this
        // small. The next check pins the magnitude itself, 1.4619e-14.
        QCOMPARE(ratio, 2e6 / 1.3681e20);
        QVERIFY(qAbs(ratio - 1.4619e-14) < 1e-17);
        // Going from 2e6 to 4e6 must double the ratio, which shows that it is a live binding and
        // not a value computed once at load.
        w.sky->setProperty("aerosolBackgroundDensity", 4e6);
        QCOMPARE(w.sky->property("aerosolBackgroundDividedByBaseDensity").toDouble(), 2 * ratio);
    }

    // The sky's parameters start from these values (the shaders' calibration depends on them).
    void skyDefaults_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected");
        // The C++ type of each literal matters, because skyDefaults compares types as well: 128
        // stands for an int property and 1.0 for a double. Writing 1 for sunAlpha would fail even
        // though the numbers are equal.
        const QList<QPair<const char *, QVariant>> rows = {
            { "lutSize", 128 },
            { "lutSizeTransmit", 128 },
            { "aerosolBaseDensity", 1.3681e20 },
            { "aerosolBackgroundDensity", 2e6 },
            { "aerosolHeightScale", 0.73 },
            { "ozoneMeanMonthlyDobson", 347.0 },
            { "aerosolTurbidity", 1.0 },
            { "aerosolAbsorptionCrossSection", QVector4D(2.8722e-24f, 4.6168e-24f, 7.9706e-24f, 1.3578e-23f) },
            { "aerosolScatteringCrossSection", QVector4D(1.5908e-22f, 1.7711e-22f, 2.0942e-22f, 2.4033e-22f) },
            { "groundAlbedo", QVector4D(0.3f, 0.3f, 0.3f, 0.3f) },
            { "aerosolType", 8 },
            { "eyeAltitude", 0.05 },
            { "sunEnergy", 1.0 },
            { "sunColor", QVector3D(1, 1, 1) },
            { "sunDiskInnerAngle", 1.5 },
            { "sunDiskOuterAngle", 10.0 },
            { "sunDiskFalloff", 0.05 },
            { "sunAlpha", 1.0 },
            { "cloudsEnabled", false },
            { "cloudCoverage", 0.4 },
            { "cloudDensityScale", 1.6 },
            { "cloudBottomKm", 3.3 },
            { "cloudTopKm", 4.9 },
            { "cloudScale", 6.0 },
            { "cloudWindOffset", QVector2D(0, 0) },
            { "cloudTimeOffset", 0.0 },
            { "cloudExtinction", 0.7 },
            { "cloudPhaseG", 0.45 },
            { "cloudPrimarySteps", 64 },
            { "cloudLightSteps", 4 },
            { "cloudMaxDistanceKm", 80.0 },
            { "iblSampleCount", 128 },
        };
        for (const auto &row : rows)
            QTest::newRow(row.first) << QString::fromLatin1(row.first) << row.second;
    }
    void skyDefaults()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, expected);
        // The cheap settings would overwrite some of the values under test, such as the 64 primary
        // and 4 light steps.
        Window w(Window::AsStarted);
        QVERIFY(w.ok);
        const QVariant actual = w.sky->property(name.toLatin1().constData());
        // Reading an unknown property gives an invalid variant, so a misspelt or removed name is
        // reported as such and not as a wrong value.
        QVERIFY2(actual.isValid(), "no such property");
        // Checked before the values because QVariant converts between numeric types when
        // comparing, and an int 1 would pass for a double 1.0.
        QCOMPARE(actual.metaType(), expected.metaType());
        QCOMPARE(actual, expected);
    }

    // Checks the volume that the sky refers to: it must repeat along all three axes, and its data
    // must be the program's own noise class with the expected size.
    void noiseVolumeTexture()
    {
        Window w;
        QVERIFY(w.ok);
        auto *texture = w.sky->property("noiseVolume").value<QObject *>();
        QVERIFY(texture);
        for (const char *tiling : { "tilingModeHorizontal", "tilingModeVertical", "tilingModeDepth" })
            QVERIFY2(texture->property(tiling).toInt() == 3 /* Texture.Repeat */, tiling);
        auto *data = qobject_cast<clouds::CloudNoiseTextureData *>(texture->property("textureData").value<QObject *>());
        QVERIFY(data);
        QCOMPARE(data->depth(), 64);
        // 64 * 64 * 64 texels at 8 bytes each, 2097152 bytes in total.
        QCOMPARE(data->textureData().size(), qsizetype(64 * 64 * 64 * 8));
    }

    // Compares the controls with the state the window starts in. The render frame count, the
    // lighting switch and the skybox mode are read from the sky instead of being fixed here, so
    // those rows check that pane and sky agree.
    void paneStartState()
    {
        Window w(Window::AsStarted);
        QVERIFY(w.ok);
        // Before the first frame: the sweep has not moved the sun yet.
        struct Row
        {
            const char *id;
            double value;
            const char *text;
            bool enabled;
        };
        // The elevation slider shows the sun angle with its sign flipped, so -90 appears as 90.
        // Coverage is disabled because the clouds start switched off. A null text skips the label
        // comparison.
        const Row rows[] = {
            { "cycleSpeedSlider", 0.4, "0.40", true },
            { "sunElevationSlider", 90, "90", true },
            { "cloudCoverageSlider", 0.4, "0.40", false },
            { "iblRenderFramesSlider", w.sky->property("iblRenderFrames").toDouble(), nullptr, true },
            { "iblSampleCountSlider", 128, "128", true },
        };
        for (const Row &row : rows) {
            QObject *slider = w.control(row.id);
            QVERIFY2(slider, row.id);
            QVERIFY2(qAbs(slider->property("value").toDouble() - row.value) < 1e-9, row.id);
            QCOMPARE(slider->property("enabled").toBool(), row.enabled);
            // labelAbove is the caption in the column, while labelOf below is the number inside
            // the row. The caption has to be enabled and disabled together with its control.
            QCOMPARE(labelAbove(slider)->isEnabled(), row.enabled);
            QQuickItem *label = labelOf(slider);
            if (row.text)
                QCOMPARE(label->property("text").toString(), QString::fromLatin1(row.text));
            QVERIFY(label->width() >= 40);
            QCOMPARE(label->property("horizontalAlignment").toInt(), int(Qt::AlignRight));
        }
        struct SwitchRow
        {
            const char *id;
            bool checked;
            bool enabled;
        };
        // The wind switch starts checked but disabled: its setting is kept while the clouds are
        // off and takes effect when they are turned on.
        const SwitchRow switches[] = {
            { "animateSunSwitch", true, true },
            { "cloudsSwitch", false, true },
            { "animateWindSwitch", true, false },
            { "debugViewSwitch", false, true },
            { "enableIblSwitch", w.sky->property("enableIBL").toBool(), true },
        };
        for (const SwitchRow &row : switches) {
            QObject *control = w.control(row.id);
            QVERIFY2(control, row.id);
            QCOMPARE(control->property("checked").toBool(), row.checked);
            QCOMPARE(control->property("enabled").toBool(), row.enabled);
        }
        // The combo's index is compared with the numeric skyboxMode, so the entries must stay in
        // the order of the enum's values.
        QCOMPARE(w.control("skyboxModeCombo")->property("currentIndex").toInt(), w.sky->property("skyboxMode").toInt());
        QCOMPARE(w.control("radianceMapSizeCombo")->property("currentText").toString(), QStringLiteral("512"));
        QCOMPARE(w.fixture.byId("sunAnimator")->property("running").toBool(), true);
    }

    // Turns the clouds on, off and on again with real clicks. The wind animation and the two
    // dependent controls must follow at once, and the drift must keep its position while it is
    // stopped.
    void cloudsSwitchGatesCoverageAndWind()
    {
        Window w;
        QVERIFY(w.ok);
        QVERIFY(w.fixture.waitFrames(2));
        QObject *wind = w.control("windAnimation");
        QVERIFY(wind);
        QCOMPARE(wind->property("running").toBool(), false);

        auto *clouds = qobject_cast<QQuickItem *>(w.control("cloudsSwitch"));
        w.click(clouds);
        QCOMPARE(w.sky->property("cloudsEnabled").toBool(), true);
        QCOMPARE(w.control("cloudCoverageSlider")->property("enabled").toBool(), true);
        QCOMPARE(w.control("animateWindSwitch")->property("enabled").toBool(), true);
        QCOMPARE(wind->property("running").toBool(), true);
        // running changes with the click, but the offset moves only when the animation ticks, so
        // this has to wait.
        QTRY_VERIFY(w.sky->property("cloudWindOffset").value<QVector2D>().x() > 0.0f);
        QVERIFY(w.fixture.waitFrames(3));

        // The drift runs at 0.1 km/s along x, 0.03 km/s along z and 0.005 tiles/s in time.
        w.click(clouds);
        QCOMPARE(w.sky->property("cloudsEnabled").toBool(), false);
        QCOMPARE(wind->property("running").toBool(), false);
        QCOMPARE(w.control("cloudCoverageSlider")->property("enabled").toBool(), false);
        QCOMPARE(w.control("animateWindSwitch")->property("enabled").toBool(), false);
        // Offset and time are read after the drift has stopped, so neither can advance between the
        // two reads.
        const QVector2D offset = w.sky->property("cloudWindOffset").value<QVector2D>();
        const double time = w.sky->property("cloudTimeOffset").toDouble();
        // Ratios make the test independent of how long the drift ran. After 2 s, x is 0.2, the z
        // drift stored in y is 0.06 and the time is 0.01, giving 0.06 / 0.2 = 0.3 and 0.01 / 0.2 =
        // 0.05.
        QVERIFY(qAbs(offset.y() / offset.x() - 0.3f) < 1e-4f);
        QVERIFY(qAbs(time / offset.x() - 0.05) < 1e-4);
        QVERIFY(w.fixture.waitFrames(3));
        QCOMPARE(w.sky->property("cloudWindOffset").value<QVector2D>(), offset);
        QCOMPARE(w.sky->property("cloudTimeOffset").toDouble(), time);

        // On again: the drift resumes from where it stopped.
        w.click(clouds);
        QTRY_VERIFY(w.sky->property("cloudWindOffset").value<QVector2D>().x() > offset.x());
        QVERIFY(w.sky->property("cloudTimeOffset").toDouble() > time);
    }

    // Stops the drift with its own switch while the clouds stay on, where the test above stops it
    // by turning the clouds off. Waiting for a positive offset first shows that there was a
    // running drift to freeze.
    void windSwitchFreezesTheDrift()
    {
        Window w;
        QVERIFY(w.ok);
        w.click(qobject_cast<QQuickItem *>(w.control("cloudsSwitch")));
        QTRY_VERIFY(w.sky->property("cloudWindOffset").value<QVector2D>().x() > 0.0f);
        w.click(qobject_cast<QQuickItem *>(w.control("animateWindSwitch")));
        QCOMPARE(w.control("windAnimation")->property("running").toBool(), false);
        const QVector2D offset = w.sky->property("cloudWindOffset").value<QVector2D>();
        QVERIFY(w.fixture.waitFrames(3));
        QCOMPARE(w.sky->property("cloudWindOffset").value<QVector2D>(), offset);
        QCOMPARE(w.sky->property("cloudsEnabled").toBool(), true);
    }

    // The slider runs from 0 to 180 and sets the sun to the negated value. The right end gives
    // -180, hence t = asin(-1) = -pi/2, and the direction again comes from comparing t with lastT:
    // -pi/2 is less than 7.0, so -1, and pi/2 is greater than -7.0, so 1.
    void elevationSliderSetsTheSunAndResyncs_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("lastT");
        QTest::addColumn<float>("expectedAngle");
        QTest::addColumn<double>("expectedT");
        QTest::addColumn<int>("expectedDirection");
        QTest::newRow("left end: horizon at 0") << 0.0 << 0.0 << 0.0f << M_PI / 2 << 1;
        QTest::newRow("right end: horizon at -180") << 1.0 << 0.0 << -180.0f << -M_PI / 2 << -1;
        QTest::newRow("right end after a long forward run") << 1.0 << 7.0 << -180.0f << -M_PI / 2 << -1;
        QTest::newRow("left end after a long backward run") << 0.0 << -7.0 << 0.0f << M_PI / 2 << 1;
    }
    void elevationSliderSetsTheSunAndResyncs()
    {
        QFETCH(double, fraction);
        QFETCH(double, lastT);
        QFETCH(float, expectedAngle);
        QFETCH(double, expectedT);
        QFETCH(int, expectedDirection);
        Window w;
        QVERIFY(w.ok);
        QVERIFY(w.fixture.waitFrames(2));
        w.click(qobject_cast<QQuickItem *>(w.control("animateSunSwitch"))); // pause
        // Must come after the pause, since a running sweep would replace lastT on its next step.
        w.animator->setProperty("lastT", lastT);
        QObject *slider = w.control("sunElevationSlider");
        // Nothing calls updatePhaseFromSun here, so the new t and direction checked below can only
        // come from the slider's own handling.
        w.pressSliderAt(slider, fraction);
        QCOMPARE(sunAngle(w.sun) + 0.0f, expectedAngle); // + 0 folds -0 into 0
        QVERIFY(qAbs(w.animator->property("t").toDouble() - expectedT) < 1e-6);
        QCOMPARE(w.animator->property("direction").toInt(), expectedDirection);
        QCOMPARE(slider->property("value").toDouble(), double(-expectedAngle));
    }

    void elevationSliderSnapsToWholeDegrees()
    {
        Window w;
        QVERIFY(w.ok);
        // With the sweep running, the sun could move off the snapped degree between the press and
        // the read.
        w.pane->setProperty("animateSun", false);
        // By width alone these points miss the whole degrees: 0.23 * 180 is 41.4, 0.41 gives 73.8
        // and 0.67 gives 120.6. A slider that did not snap would leave a fraction in the angle.
        for (double fraction : { 0.23, 0.41, 0.67 }) {
            w.pressSliderAt(w.control("sunElevationSlider"), fraction);
            const float angle = sunAngle(w.sun);
            QCOMPARE(angle, std::round(angle));
            // The ends are whole numbers too and would satisfy the line above, so they are ruled
            // out.
            QVERIFY(angle < 0.0f && angle > -180.0f);
        }
    }

    // Coverage does not snap: while dragging, the handle follows the pointer between the 0.01
    // steps (the elevation slider's handle jumps from step to step). The control's value is
    // still a multiple of the step, as the controls library quantises it; the sky gets that
    // value and the label shows it to two decimals.
    void coverageHandleFollowsThePointer()
    {
        Window w;
        QVERIFY(w.ok);
        w.pane->setProperty("animateSun", false);
        // The coverage slider is disabled until the clouds are on, and would ignore the drags
        // below.
        w.click(qobject_cast<QQuickItem *>(w.control("cloudsSwitch")));
        // Tells whether a position from 0 to 1 lies between steps. With 100 steps, 0.137 gives
        // 13.7, which is 0.3 from a whole number, so true; 0.14 gives 14, so false. The small
        // tolerance absorbs rounding in the multiplication.
        auto stepsOff = [](double position, double steps) {
            return qAbs(position * steps - std::round(position * steps)) > 1e-6;
        };
        struct Case
        {
            const char *id;
            double steps;
            bool snaps;
        };
        for (const Case &c : { Case { "cloudCoverageSlider", 100, false }, Case { "sunElevationSlider", 180, true } }) {
            QObject *row = w.control(c.id);
            QQuickItem *slider = sliderOf(row);
            int offStep = 0;
            for (double fraction : { 0.137, 0.291, 0.533, 0.777 }) {
                // Presses in the middle and then moves, so that the position comes from a drag and
                // not from the press. It is read while the button is still down, because the
                // release may settle the handle.
                QTest::mousePress(w.fixture.window(), Qt::LeftButton, {}, w.pointOnSlider(row, 0.5));
                QTest::mouseMove(w.fixture.window(), w.pointOnSlider(row, fraction));
                offStep += stepsOff(slider->property("position").toDouble(), c.steps);
                QTest::mouseRelease(w.fixture.window(), Qt::LeftButton, {}, w.pointOnSlider(row, fraction));
            }
            // A snapping slider must be on a step at all four points. For the other one a single
            // point between steps is enough, since a pixel may happen to fall on a step.
            QVERIFY2(c.snaps ? offStep == 0 : offStep > 0, c.id);
        }
        QObject *coverage = w.control("cloudCoverageSlider");
        const double value = coverage->property("value").toDouble();
        QCOMPARE(w.sky->property("cloudCoverage").toDouble(), value);
        QCOMPARE(labelOf(coverage)->property("text").toString(), QString::number(value, 'f', 2));
        // The two checks above would also hold at the starting coverage of 0.4, so this shows that
        // the drags really changed the value.
        QVERIFY(value != 0.4);
    }

    // The lighting settings are integers; the sliders round what they are moved to.
    void lightingSlidersRound_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<QString>("property");
        QTest::addColumn<double>("moved");
        QTest::addColumn<int>("stored");
        QTest::newRow("render frames 2.5") << "iblRenderFramesSlider" << "iblRenderFrames" << 2.5 << 3;
        QTest::newRow("render frames 4.4") << "iblRenderFramesSlider" << "iblRenderFrames" << 4.4 << 4;
        QTest::newRow("sample count 37.6") << "iblSampleCountSlider" << "iblSampleCount" << 37.6 << 38;
        QTest::newRow("sample count 255.5") << "iblSampleCountSlider" << "iblSampleCount" << 255.5 << 256;
    }
    void lightingSlidersRound()
    {
        QFETCH(QString, slider);
        QFETCH(QString, property);
        QFETCH(double, moved);
        QFETCH(int, stored);
        Window w;
        QVERIFY(w.ok);
        QObject *row = w.control(slider.toLatin1().constData());
        // Emits the row's own moved signal with a chosen number, since a mouse position would
        // depend on the slider's width and could not reliably produce 2.5. The argument must be a
        // double to match the signature.
        QVERIFY(QMetaObject::invokeMethod(row, "moved", Q_ARG(double, moved)));
        QCOMPARE(w.sky->property(property.toLatin1().constData()).toInt(), stored);
    }

    // Switching the lighting off must only disable its controls and their captions, not reset
    // them. The values are taken before the click and compared afterwards.
    void iblSwitchDisablesItsControlsAndKeepsTheirValues()
    {
        Window w;
        QVERIFY(w.ok);
        QVERIFY(w.sky->property("enableIBL").toBool());
        // The combo must stay last: the check loop below reads "value" for the first two entries
        // and "currentIndex" for the third.
        const char *gated[] = { "iblRenderFramesSlider", "iblSampleCountSlider", "radianceMapSizeCombo" };
        QList<QVariant> before;
        // qstrcmp returns 0 for equal strings, so the combo takes the "currentIndex" branch and
        // the sliders take "value".
        for (const char *id : gated)
            before << w.control(id)->property(qstrcmp(id, "radianceMapSizeCombo") ? "value" : "currentIndex");
        w.click(qobject_cast<QQuickItem *>(w.control("enableIblSwitch")));
        QCOMPARE(w.sky->property("enableIBL").toBool(), false);
        for (int i = 0; i < 3; ++i) {
            QObject *control = w.control(gated[i]);
            QVERIFY2(!control->property("enabled").toBool(), gated[i]);
            QVERIFY2(!labelAbove(control)->isEnabled(), gated[i]);
            QCOMPARE(control->property(i < 2 ? "value" : "currentIndex"), before.at(i));
        }
        QCOMPARE(w.sky->property("iblSampleCount").toInt(), 128);
        // The skybox mode is not governed by this switch and must remain usable.
        QVERIFY(w.control("skyboxModeCombo")->property("enabled").toBool());
    }

    // A click in the view hands the keyboard to the camera controller, whatever had it.
    void clickInTheViewFocusesTheCameraController()
    {
        Window w;
        QVERIFY(w.ok);
        QVERIFY(w.fixture.waitFrames(2));
        auto *wasd = w.fixture.byId<QQuickItem>("wasd");
        QVERIFY(wasd);
        auto *speed = sliderOf(w.control("cycleSpeedSlider"));
        // Puts the focus on a slider first, so that the camera controller can only have it
        // afterwards because of the click.
        speed->forceActiveFocus();
        QVERIFY(speed->hasActiveFocus());
        // Aims at the middle of the width and a third of the way down, clear of the toggle that
        // lies over the view's top left corner.
        QTest::mouseClick(w.fixture.window(), Qt::LeftButton, {},
                          w.view->mapToScene(QPointF(w.view->width() / 2, w.view->height() / 3)).toPoint());
        QTRY_VERIFY(wasd->hasActiveFocus());
    }

    void debugSwitchShowsTheStatistics()
    {
        Window w;
        QVERIFY(w.ok);
        auto *overlay = w.fixture.byId<QQuickItem>("debugView");
        QVERIFY(overlay);
        QVERIFY(!overlay->isVisible());
        w.click(qobject_cast<QQuickItem *>(w.control("debugViewSwitch")));
        QCOMPARE(w.pane->property("showDebugView").toBool(), true);
        QVERIFY(overlay->isVisible());
        // The overlay has only just become visible, so its position is read after a couple of
        // frames have let the layout settle.
        QVERIFY(w.fixture.waitFrames(2));
        // Top right corner, 10 pixels in.
        QCOMPARE(overlay->x() + overlay->width(), 1280.0 - 10);
        QCOMPARE(overlay->y(), 10.0);
    }

    // The view and the toggle must stay attached to the pane's right edge during the whole slide,
    // not just at its ends. The pane is hidden, reversed midway and then hidden completely, with
    // the edges checked at each change of its x.
    void viewAndToggleFollowThePaneSlide()
    {
        Window w;
        QVERIFY(w.ok);
        QVERIFY(w.fixture.waitFrames(2));
        QVERIFY(w.pane->width() > 0);
        QCOMPARE(w.pane->width(), w.pane->implicitWidth());
        QCOMPARE(w.pane->height(), 720.0);
        QCOMPARE(w.pane->x(), 0.0);

        QString failure;
        auto checkEdges = [&] {
            // With a pane 300 wide at x = -100, for example, the edge is 200: the view must start
            // at 200 and be 1080 wide, and the toggle must sit at (210, 10).
            const double edge = w.pane->x() + w.pane->width();
            if (failure.isEmpty()
                && (w.view->x() != edge || w.view->x() + w.view->width() != 1280 || w.toggle->x() != edge + 10
                    || w.toggle->y() != 10))
                failure = QStringLiteral("pane edge %1, view %2 wide %3, toggle at %4, %5")
                              .arg(edge)
                              .arg(w.view->x())
                              .arg(w.view->width())
                              .arg(w.toggle->x())
                              .arg(w.toggle->y());
        };
        // xChanged fires only when the pane moves, so the resting position is checked by hand.
        checkEdges();
        QObject::connect(w.pane, &QQuickItem::xChanged, w.pane, checkEdges);

        // Hide, and reverse halfway through the slide.
        w.click(w.toggle);
        // Waits until more than a third of the pane is hidden, so that the next click meets a
        // slide still in progress.
        QTRY_VERIFY(w.pane->x() < -w.pane->width() / 3);
        w.click(w.toggle);
        // The flag flips at the click, while the pane still has to travel back.
        QCOMPARE(w.fixture.root()->property("settingsVisible").toBool(), true);
        QTRY_COMPARE(w.pane->x(), 0.0);
        QVERIFY(w.fixture.waitFrames(2));
        // Checked again after two frames to show that the pane rests at 0 and was not just passing
        // through.
        QCOMPARE(w.pane->x(), 0.0);

        // Hide all the way: the view fills the window, the toggle sits at (10, 10).
        w.click(w.toggle);
        QTRY_COMPARE(w.pane->x(), -w.pane->width());
        // Covers the changes of x in all three slides, since the handler stayed connected
        // throughout.
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(w.view->x(), 0.0);
        QCOMPARE(w.view->width(), 1280.0);
        QCOMPARE(w.view->height(), 720.0);
        QCOMPARE(w.toggle->position(), QPointF(10, 10));
    }

    // The sun moves every frame, so every frame changes a declared property of the sky and
    // of the sky-view provider: the Textures they hold keep the scene references they had
    // (each change used to take one more, and reconnect every Texture signal).
    void sweepKeepsTheSkyTexturesReferencesSteady()
    {
        Window w;
        QVERIFY(w.ok);
        auto *skyView = w.sky->property("skytextureBuffer").value<QQuick3DTexture *>();
        auto *noise = w.sky->property("noiseVolume").value<QQuick3DTexture *>();
        QVERIFY(skyView && noise && skyView->textureProvider());
        // The transmittance texture is not read from the sky directly: it belongs to the provider
        // that fills the sky-view texture, which is the second object whose properties change with
        // the sun.
        auto *transmittance = skyView->textureProvider()->property("transmittanceBuffer").value<QQuick3DTexture *>();
        QVERIFY(transmittance);
        auto references = [&] {
            QList<int> counts;
            // The count is internal to Qt Quick 3D and has no public accessor, hence the private
            // headers.
            for (QQuick3DTexture *texture : { skyView, noise, transmittance })
                counts.append(QQuick3DObjectPrivate::get(texture)->sceneRefCount);
            return counts;
        };
        // Lets the references taken while the scene is first set up settle before they become the
        // baseline.
        QVERIFY(w.fixture.waitFrames(3));
        const QList<int> before = references();
        const QVector3D sunBefore = w.sky->property("sunDirection").value<QVector3D>();
        // Thirty steps of the sweep, counted (frames alone do not say that it stepped), and the
        // frames that take the last of them to the sky.
        int steps = 0;
        m_onTriggered = [&steps] { ++steps; };
        connectTriggered(w.animator);
        QTRY_VERIFY(steps >= 30);
        m_onTriggered = {};
        QVERIFY(w.fixture.waitFrames(2));
        // If the sun had not moved, unchanged counts would prove nothing.
        QVERIFY(w.sky->property("sunDirection").value<QVector3D>() != sunBefore);
        QCOMPARE(references(), before);
    }

public slots:
    // A public slot, because Qt Test would run a private one as a test of its own. The check
    // matters since the connection outlives the callback, and calling an empty std::function
    // throws.
    void onTriggered()
    {
        if (m_onTriggered)
            m_onTriggered();
    }

private:
    // Uses the string form of connect because the animator is known only as a QObject, so there is
    // no signal pointer to name. A second call for the same animator would run the callback twice
    // per step.
    void connectTriggered(QObject *animator) { connect(animator, SIGNAL(triggered()), this, SLOT(onTriggered())); }

    // The callbacks capture a test's local variables by reference, so a test clears this once it
    // has finished waiting.
    std::function<void()> m_onTriggered;
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(WindowTest)
#include "tst_window.moc"
