// The sky viewer rendering through its sky material: the two tables render again exactly when
// one of their inputs changes (the sun re-renders the sky-view table only, the medium both,
// the sun disk and the clouds neither), the background is the sky, and the spheres are lit
// by it, reflecting it more sharply the smoother they are.
#include "pixels.h"
#include "quickfixture.h"
#include "testtimeouts.h"
#include "texelreadback.h"

#include <QDeadlineTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVector3D>
#include <QVector4D>
#include <QtTest>
#include <cmath>

namespace {

QObject *providerOf(QObject *object, const char *textureProperty)
{
    auto *texture = object ? object->property(textureProperty).value<QObject *>() : nullptr;
    return texture ? texture->property("textureProvider").value<QObject *>() : nullptr;
}

double luminance(const QVector4D &c)
{
    return 0.2126 * c.x() + 0.7152 * c.y() + 0.0722 * c.z();
}

// Mean and standard deviation of the luminance over a disk of `image`.
QPair<double, double> diskStatistics(const QImage &image, QPointF centre, double radius)
{
    double sum = 0, sumSquares = 0;
    int n = 0;
    for (int y = int(centre.y() - radius); y <= int(centre.y() + radius); ++y) {
        for (int x = int(centre.x() - radius); x <= int(centre.x() + radius); ++x) {
            if (QLineF(centre, QPointF(x, y)).length() > radius || !image.rect().contains(x, y))
                continue;
            const double l = luminance(pixels::at(image, QPoint(x, y)));
            sum += l;
            sumSquares += l * l;
            ++n;
        }
    }
    const double mean = n ? sum / n : 0;
    return { mean, n ? std::sqrt(qMax(0.0, sumSquares / n - mean * mean)) : 0 };
}

class SkyWindow
{
public:
    enum Sun { SunStill, SunSweeps };
    enum Lighting {
        LightingAtOnce,     // each lighting update done within its frame (iblRenderFrames 0)
        LightingAsProgram   // the program's own spreading of updates over frames
    };

    // `skyboxMode` (if not -1) is set before the first frame.
    explicit SkyWindow(Sun sunMode = SunStill, Lighting lighting = LightingAtOnce, int skyboxMode = -1)
    {
        if (!fixture.load(QUrl(QStringLiteral("qrc:/main.qml"))))
            return;
        sky = fixture.byId("advancedSky");
        sun = fixture.byId("sun");
        view = fixture.byId<QQuickItem>("view3D");
        pane = fixture.byId("settingsPane");
        skyView = providerOf(sky, "skytextureBuffer");
        transmittance = providerOf(skyView, "transmittanceBuffer");
        ok = sky && sun && view && pane && skyView && transmittance;
        if (!ok)
            return;
        // A still sun, so that nothing changes between frames unless a test changes it.
        if (sunMode == SunStill)
            pane->setProperty("animateSun", false);
        if (lighting == LightingAtOnce)
            sky->setProperty("iblRenderFrames", 0);
        if (skyboxMode >= 0)
            sky->setProperty("skyboxMode", skyboxMode);
    }

    // The mean colour of a patch of clear sky above the spheres, from a fresh frame.
    QVector4D skyColour()
    {
        const QImage frame = fixture.grab();
        const qreal dpr = fixture.window()->devicePixelRatio();
        const QPointF viewOrigin = view->mapToScene(QPointF(0, 0));
        const QRect patch
            = QRectF((viewOrigin + QPointF(view->width() / 2 - 20, 20)) * dpr, QSizeF(40, 40) * dpr).toRect();
        return pixels::mean(frame, patch);
    }

    QuickFixture fixture;
    bool ok = false;
    QObject *sky = nullptr;
    QObject *sun = nullptr;
    QQuickItem *view = nullptr;
    QObject *pane = nullptr;
    QObject *skyView = nullptr;
    QObject *transmittance = nullptr;
};

} // namespace

class SkyRenderingTest : public QObject
{
    Q_OBJECT

private slots:
    void tablesRenderAgainOnlyWhenTheirInputsChange_data()
    {
        QTest::addColumn<QString>("target"); // "sun" or "sky"
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("skyViewAgain");
        QTest::addColumn<bool>("transmittanceAgain");
        QTest::newRow("sun moves") << "sun" << "eulerRotation" << QVariant(QVector3D(-60, 0, 0)) << true << false;
        QTest::newRow("eye altitude") << "sky" << "eyeAltitude" << QVariant(1.5) << true << false;
        QTest::newRow("ground albedo") << "sky" << "groundAlbedo" << QVariant(QVector4D(0.1f, 0.1f, 0.1f, 0.1f)) << true
                                       << false;
        QTest::newRow("turbidity (medium)") << "sky" << "aerosolTurbidity" << QVariant(2.0) << true << true;
        QTest::newRow("background density (medium, through the ratio)")
            << "sky" << "aerosolBackgroundDensity" << QVariant(4e6) << true << true;
        QTest::newRow("ozone (medium)") << "sky" << "ozoneMeanMonthlyDobson" << QVariant(300.0) << true << true;
        QTest::newRow("cloud coverage") << "sky" << "cloudCoverage" << QVariant(0.8) << false << false;
        QTest::newRow("clouds on") << "sky" << "cloudsEnabled" << QVariant(true) << false << false;
        QTest::newRow("sun energy") << "sky" << "sunEnergy" << QVariant(2.0) << false << false;
        QTest::newRow("sun disk") << "sky" << "sunDiskInnerAngle" << QVariant(3.0) << false << false;
    }
    void tablesRenderAgainOnlyWhenTheirInputsChange()
    {
        QFETCH(QString, target);
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(bool, skyViewAgain);
        QFETCH(bool, transmittanceAgain);
        SkyWindow w;
        QVERIFY(w.ok);
        QVERIFY(w.fixture.waitFrames(5));
        const qint64 skyView = extkit::testing::renderCount(w.skyView);
        const qint64 transmittance = extkit::testing::renderCount(w.transmittance);
        QVERIFY(skyView >= 1);
        QVERIFY(transmittance >= 1);
        // Idle frames render neither table.
        QVERIFY(w.fixture.waitFrames(3));
        QCOMPARE(extkit::testing::renderCount(w.skyView), skyView);
        QCOMPARE(extkit::testing::renderCount(w.transmittance), transmittance);

        QObject *object = target == QLatin1String("sun") ? w.sun : w.sky;
        QVERIFY(object->setProperty(property.toLatin1().constData(), value));
        QVERIFY(w.fixture.waitFrames(4));
        QCOMPARE(extkit::testing::renderCount(w.skyView) > skyView, skyViewAgain);
        QCOMPARE(extkit::testing::renderCount(w.transmittance) > transmittance, transmittanceAgain);
    }

    void backgroundAndSpheresComeFromTheSky()
    {
        // The sun keeps sweeping here, as in the program.
        SkyWindow w(SkyWindow::SunSweeps, SkyWindow::LightingAsProgram);
        QVERIFY(w.ok);
        const qreal dpr = w.fixture.window()->devicePixelRatio();
        const QPointF viewOrigin = w.view->mapToScene(QPointF(0, 0));

        // The spheres' centres and inner disks on screen, left to right in the scene
        // (roughness 0.05 to 0.8); the camera looks along +z, so they appear right to left.
        const double xs[] = { -50, 250, 550, 850 };
        QList<QPair<QPointF, double>> disks;
        for (double x : xs) {
            QVector3D centre, edge;
            QVERIFY(QMetaObject::invokeMethod(w.view, "mapFrom3DScene", Q_RETURN_ARG(QVector3D, centre),
                                              Q_ARG(QVector3D, QVector3D(float(x), 325, 0))));
            QVERIFY(QMetaObject::invokeMethod(w.view, "mapFrom3DScene", Q_RETURN_ARG(QVector3D, edge),
                                              Q_ARG(QVector3D, QVector3D(float(x), 325 + 125, 0))));
            disks << qMakePair((viewOrigin + centre.toPointF()) * dpr, 0.6 * qAbs(edge.y() - centre.y()) * dpr);
        }

        // The lighting is built over a few frames; wait until every sphere receives some.
        QImage frame;
        QList<QPair<double, double>> statistics;
        QDeadlineTimer deadline(testtimeouts::scaledMs(120000));
        do {
            QVERIFY(w.fixture.waitFrames(2));
            frame = w.fixture.grab();
            statistics.clear();
            for (const auto &disk : std::as_const(disks))
                statistics << diskStatistics(frame, disk.first, disk.second);
        } while (std::any_of(statistics.cbegin(), statistics.cend(), [](auto s) { return s.first < 0.03; })
                 && !deadline.hasExpired());
        for (int i = 0; i < 4; ++i)
            QVERIFY2(statistics.at(i).first >= 0.03,
                     qPrintable(
                         QStringLiteral("sphere at x %1 stays dark: %2").arg(xs[i]).arg(statistics.at(i).first)));
        QVERIFY2(statistics.first().second > 1.5 * statistics.last().second,
                 qPrintable(QStringLiteral("detail %1 (smooth) vs %2 (rough)")
                                .arg(statistics.first().second)
                                .arg(statistics.last().second)));

        // A clear noon sky above the spheres: blue over red, not black.
        const QRect skyPatch
            = QRectF((viewOrigin + QPointF(w.view->width() / 2 - 20, 20)) * dpr, QSizeF(40, 40) * dpr).toRect();
        const QVector4D skyColour = pixels::mean(frame, skyPatch);
        QVERIFY2(skyColour.z() > 0.2f && skyColour.z() > skyColour.x(), qPrintable(toText(skyColour)));
    }

    // Pausing the sweep ("Animate sun" off) leaves the sky and the lighting as they were,
    // with the lighting's default spreading of its updates over frames. The sweep advances
    // the sun by the wall-clock time of each frame, so at the program's speed (0.4 rad/s, a
    // horizon 4 s after noon) a slow machine paused it anywhere, at dusk too, where the
    // sphere is dark for want of sun rather than of lighting. Here the sun stands at noon
    // until the lighting is there, then sweeps at the pane's slowest speed (0.01 rad/s: 10
    // frames of 3 s each leave it 27 degrees from the zenith) before the pause.
    void pausedSweepKeepsTheLighting()
    {
        SkyWindow w(SkyWindow::SunStill, SkyWindow::LightingAsProgram);
        QVERIFY(w.ok);
        QVERIFY(w.sky->property("iblRenderFrames").toInt() > 0);
        const qreal dpr = w.fixture.window()->devicePixelRatio();
        QVector3D centre;
        QVERIFY(QMetaObject::invokeMethod(w.view, "mapFrom3DScene", Q_RETURN_ARG(QVector3D, centre),
                                          Q_ARG(QVector3D, QVector3D(550, 325, 0))));
        const QPointF c = (w.view->mapToScene(QPointF(0, 0)) + centre.toPointF()) * dpr;
        auto sphereLuminance = [&] { return diskStatistics(w.fixture.grab(), c, 20 * dpr).first; };
        QTRY_VERIFY_WITH_TIMEOUT(sphereLuminance() > 0.03, testtimeouts::scaled(std::chrono::seconds(120)));

        // The sweep runs for 10 frames and at least until the sun moved (its animation ticks
        // on the GUI thread, not once per frame).
        auto sunFromZenithDeg
            = [&w] { return std::abs(w.sun->property("eulerRotation").value<QVector3D>().x() + 90.0); };
        w.pane->setProperty("sunSweepSpeed", 0.01);
        w.pane->setProperty("animateSun", true);
        QVERIFY(w.fixture.waitFrames(10));
        QTRY_VERIFY(sunFromZenithDeg() > 0.0);
        w.pane->setProperty("animateSun", false);
        QVERIFY(w.fixture.waitFrames(20));
        const double lit = sphereLuminance();
        QVERIFY2(lit > 0.03,
                 qPrintable(QStringLiteral("sphere luminance %1 with the sun paused %2 degrees from the zenith")
                                .arg(lit)
                                .arg(sunFromZenithDeg())));
    }

    // Every skybox mode the pane offers draws the sky as the background.
    void everySkyboxModeDrawsTheSky_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("cube map") << 0;
        QTest::newRow("screen space, full") << 1;
        QTest::newRow("screen space, half") << 2;
        QTest::newRow("screen space, quarter") << 3;
    }
    void everySkyboxModeDrawsTheSky()
    {
        QFETCH(int, mode);
        SkyWindow w;
        QVERIFY(w.ok);
        QVERIFY(w.fixture.waitFrames(3));
        QVERIFY(w.sky->setProperty("skyboxMode", mode));
        QVERIFY(w.fixture.waitFrames(6));
        const QImage frame = w.fixture.grab();
        const qreal dpr = w.fixture.window()->devicePixelRatio();
        const QPointF viewOrigin = w.view->mapToScene(QPointF(0, 0));
        const QRect skyPatch
            = QRectF((viewOrigin + QPointF(w.view->width() / 2 - 20, 20)) * dpr, QSizeF(40, 40) * dpr).toRect();
        const QVector4D skyColour = pixels::mean(frame, skyPatch);
        QVERIFY2(skyColour.z() > 0.2f && skyColour.z() > skyColour.x(), qPrintable(toText(skyColour)));
    }

    // A sky that stops changing, in every skybox mode, with the lighting spread over frames
    // as the program spreads it: still from the first frame, and paused after a sweep. Once
    // nothing changes, the engine releases the image textures that no one asked for during a
    // frame, so a lighting update that ran on without resolving its inputs again drew with a
    // deleted texture (a crash in the cube-map mode).
    void everySkyboxModeSurvivesAStillSky_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("sweepFirst");
        const char *modes[] = { "cube map", "screen space, full", "screen space, half", "screen space, quarter" };
        for (int mode = 0; mode < 4; ++mode) {
            QTest::addRow("%s, still from the start", modes[mode]) << mode << false;
            QTest::addRow("%s, still after a sweep", modes[mode]) << mode << true;
        }
    }
    void everySkyboxModeSurvivesAStillSky()
    {
        QFETCH(int, mode);
        QFETCH(bool, sweepFirst);
        SkyWindow w(sweepFirst ? SkyWindow::SunSweeps : SkyWindow::SunStill, SkyWindow::LightingAsProgram, mode);
        QVERIFY(w.ok);
        QVERIFY(w.sky->property("iblRenderFrames").toInt() > 0);
        if (sweepFirst) {
            QVERIFY(w.fixture.waitFrames(12));
            w.pane->setProperty("animateSun", false);
        }
        // Long enough for several spread updates to finish and the view to go idle.
        QVERIFY(w.fixture.waitFrames(30));
        const QVector4D skyColour = w.skyColour();
        QVERIFY2(skyColour.z() > 0.2f && skyColour.z() > skyColour.x(), qPrintable(toText(skyColour)));
    }

    // The lighting keeps up with the sky: with the program's settings (sun sweeping, the
    // lighting spread over iblRenderFrames frames) and the clouds on, switching the clouds
    // off shows in the radiance cube (the zenith face of level 0, what mirrors reflect)
    // soon, although a spread update is always running.
    // Level 0 (the mirror sphere) and a rough level (the others): the whole lighting follows.
    void lightingFollowsTheSkyWithinItsRenderFrames_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("level 0, mirror") << 0;
        QTest::newRow("level 2, roughness 0.4") << 2;
    }
    void lightingFollowsTheSkyWithinItsRenderFrames()
    {
        QFETCH(int, level);
        SkyWindow w(SkyWindow::SunSweeps, SkyWindow::LightingAsProgram);
        QVERIFY(w.ok);
        const int renderFrames = w.sky->property("iblRenderFrames").toInt();
        QVERIFY(renderFrames > 0);
        w.sky->setProperty("cloudsEnabled", true);
        w.sky->setProperty("cloudCoverage", 1.0);
        QVERIFY(w.fixture.waitFrames(3 * renderFrames + 4));
        // Blue over red of the zenith face, the median over its texels (the sun disk and its
        // glow, near the zenith at first, would dominate a mean): about 1 under an overcast,
        // well above in clear sky.
        auto zenithBlueness = [&w, level] {
            const extkit::TexelImage face = extkit::testing::readTexels(w.fixture.window(), w.sky, 2, level);
            QList<double> ratios;
            for (const QVector4D &t : face.texels)
                if (t.x() > 0)
                    ratios << double(t.z() / t.x());
            if (ratios.isEmpty())
                return -1.0;
            std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
            return ratios.at(ratios.size() / 2);
        };
        const double cloudy = zenithBlueness();
        QVERIFY(cloudy > 0);
        w.sky->setProperty("cloudsEnabled", false);
        QList<double> after;
        for (int read = 1; read <= 10 * renderFrames + 6; ++read)
            after << zenithBlueness();   // a frame each, or more on a loaded machine
        const double clear = after.last();
        QVERIFY2(clear > cloudy * 1.2, qPrintable(QStringLiteral("cloudy %1, clear %2").arg(cloudy).arg(clear)));
        // Arrived: a quarter of the way from overcast to the clearest read; and it stays clear.
        // (The sun keeps sweeping, faster per frame on a loaded machine, so the clear sky's
        // own value swings by half: seen 4.6 down to 2.1 with overcast at 0.7.)
        const double clearest = *std::max_element(after.cbegin(), after.cend());
        const double threshold = cloudy + 0.25 * (clearest - cloudy);
        int arrivedAt = 0;
        for (int i = 0; i < after.size() && arrivedAt == 0; ++i)
            if (after.at(i) > threshold)
                arrivedAt = i + 1;
        QVERIFY(arrivedAt > 0);
        for (int i = arrivedAt; i < after.size(); ++i)
            QVERIFY2(after.at(i) > cloudy * 1.2, qPrintable(QStringLiteral("read %1 overcast again").arg(i + 1)));
        // A switch is a jump of the sky: it restarts the running update, which publishes the
        // whole lighting iblRenderFrames frames later. Each read takes a frame or more.
        QStringList series;
        for (double b : std::as_const(after))
            series << QString::number(b, 'f', 2);
        QVERIFY2(arrivedAt <= renderFrames + 1,
                 qPrintable(
                     QStringLiteral("the change reached the radiance cube after %1 reads, aim %2; cloudy %3, then %4")
                         .arg(arrivedAt)
                         .arg(renderFrames + 1)
                         .arg(cloudy)
                         .arg(series.join(QLatin1Char(' ')))));
    }

    // While the sun sweeps at the pane's fastest speed (the sweep's 90 degrees a second
    // through the zenith), the spheres reflect a sun within a bounded angle of the sun the
    // sky shows, however few frames the renderer draws. The program's sweep steps by the
    // time a frame took; here the test steps the sun a fixed angle every frame, as the sweep
    // does at a given frame rate, so that what is checked does not follow the machine's pace
    // (a read-back may take longer than the sweep needs to cross the zenith). The sun goes
    // back and forth within 40 degrees of the zenith; a read is the brightest texel of the
    // radiance cube's +Y face at level 1 (roughness 0.2, 1.4 degrees a texel) against the
    // nearest of the suns of the frames drawn after the read was asked for. The lighting may
    // lag the sky by 0.035 of a unit vector, 2 degrees.
    void reflectedSunKeepsUpWithTheSweep_data()
    {
        QTest::addColumn<double>("framesPerSecond");
        // Updates spread over frames; hurried ones; and each frame lighting its own sky.
        QTest::newRow("60 frames a second") << 60.0;
        QTest::newRow("15 frames a second") << 15.0;
        QTest::newRow("3 frames a second") << 3.0;
    }
    void reflectedSunKeepsUpWithTheSweep()
    {
        QFETCH(double, framesPerSecond);
        SkyWindow w(SkyWindow::SunStill, SkyWindow::LightingAsProgram);
        QVERIFY(w.ok);
        QVERIFY(w.sky->property("iblRenderFrames").toInt() > 0);
        // The pane's fastest sweep (1 radian of its phase a second): 90 degrees a second.
        const double degreesPerFrame = 90.0 / framesPerSecond;
        // A sun disk far brighter than the sky, so that its reflection is the face's peak.
        w.sky->setProperty("sunEnergy", 100.0);
        // The world direction toward the sun: against the node's forward (the way the light
        // travels).
        auto sunNow = [&w] { return -w.sun->property("forward").value<QVector3D>().normalized(); };
        QList<QVector3D> suns;   // the sun of every frame since the sweep began
        double travelled = 0;    // degrees
        QObject stepping;
        connect(w.fixture.window(), &QQuickWindow::afterAnimating, &stepping, [&] {
            // Back and forth from 40 degrees before the zenith to 40 past it.
            travelled += degreesPerFrame;
            const double s = std::fmod(travelled, 160.0);
            const double fromZenith = s < 80 ? s - 40 : 120 - s;
            w.sun->setProperty("eulerRotation", QVector3D(float(-90 - fromZenith), 0, 0));
            suns << sunNow();
        });
        QVERIFY(w.fixture.waitFrames(8));
        const int edge = 64;   // level 1 of the 128-texel cube
        double worst = 0;
        QStringList series;
        QDeadlineTimer deadline(testtimeouts::scaled(std::chrono::milliseconds(240000)));
        while (series.size() < 16 && !deadline.hasExpired()) {
            // A read is taken at the next frame's sync, after that frame's step.
            const qsizetype first = suns.size();
            const extkit::TexelImage t = extkit::testing::readTexels(w.fixture.window(), w.sky, 2, 1);
            QCOMPARE(t.width, edge);
            QVector3D brightest;
            double peak = -1;
            for (int y = 0; y < edge; ++y) {
                for (int x = 0; x < edge; ++x) {
                    const double l = luminance(t.at(x, y));
                    if (l > peak) {
                        peak = l;
                        // Face +Y: s along +x, t along +z (v = 0 at texel row 0).
                        brightest
                            = QVector3D(2.0f * (x + 0.5f) / edge - 1, 1, 2.0f * (y + 0.5f) / edge - 1).normalized();
                    }
                }
            }
            // The frame read is one of those drawn while the read was under way.
            QVERIFY2(suns.size() > first, "a read-back without a frame");
            double angle = 180;
            for (qsizetype i = first; i < suns.size(); ++i)
                angle = qMin(angle, double(qRadiansToDegrees(
                                        std::acos(qBound(-1.0f, QVector3D::dotProduct(suns.at(i), brightest), 1.0f)))));
            worst = qMax(worst, angle);
            series << QString::number(angle, 'f', 1);
        }
        qInfo("reflected sun against the sky's, degrees: %s", qPrintable(series.join(QLatin1Char(' '))));
        QCOMPARE(series.size(), 16);
        // 2 degrees of lag, and the half diagonal of a texel (1 degree).
        QVERIFY2(worst <= 3.5, qPrintable(QString::number(worst)));
    }

    // A hurried lighting update (the sky ran too far ahead of it) takes the mirror level from
    // the smaller source instead of drawing the sky at the cube's edge; once the sky holds,
    // the mirror level is the sky at full detail again. After a click on the pane's
    // elevation slider (the sun 10 degrees on in one frame: the update runs within its
    // frame, nothing queued behind it), against a window that lit the same sun at once: the
    // zenith face of level 0, which holds the sun disk.
    void mirrorLevelAtFullDetailOnceTheSkyHolds()
    {
        const QVector3D endAngles(-70, 0, 0);   // the sun 20 degrees from the zenith
        auto settledZenithFace = [](SkyWindow &w) {
            return w.fixture.waitFrames(30) ? extkit::testing::readTexels(w.fixture.window(), w.sky, 2, 0)
                                            : extkit::TexelImage();
        };
        extkit::TexelImage clicked, atOnce;
        {
            SkyWindow w(SkyWindow::SunStill, SkyWindow::LightingAsProgram);
            QVERIFY(w.ok);
            QVERIFY(w.sky->property("iblRenderFrames").toInt() > 0);
            w.sky->setProperty("sunEnergy", 100.0);   // the disk dominates the face
            w.sun->setProperty("eulerRotation", QVector3D(-60, 0, 0));
            QVERIFY(w.fixture.waitFrames(30));
            w.sun->setProperty("eulerRotation", endAngles);
            clicked = settledZenithFace(w);
        }
        {
            SkyWindow w(SkyWindow::SunStill, SkyWindow::LightingAtOnce);
            QVERIFY(w.ok);
            w.sky->setProperty("sunEnergy", 100.0);
            w.sun->setProperty("eulerRotation", endAngles);
            atOnce = settledZenithFace(w);
        }
        QCOMPARE(clicked.width, 128);
        QCOMPARE(atOnce.texels.size(), clicked.texels.size());
        double peak = 0, worst = 0;
        for (qsizetype i = 0; i < atOnce.texels.size(); ++i) {
            const double reference = luminance(atOnce.texels.at(i));
            peak = qMax(peak, reference);
            worst = qMax(worst, std::abs(luminance(clicked.texels.at(i)) - reference));
        }
        qInfo("zenith face of level 0: peak %.1f, largest difference %.4f", peak, worst);
        // The same sky through the same shader: equal up to half-float rounding (2^-10 of the
        // peak); the upsampled face spreads the disk over its neighbours, a difference of
        // about half the peak.
        QVERIFY2(worst <= 2e-3 * peak, qPrintable(QString::number(worst / peak)));
    }

    // The clouds' reprojection in each screen-space mode, with the program's settings (the
    // pane's clouds on, wind and sun still so that the sky itself holds): after the camera
    // turned and stood still for a while, the reprojected sky equals a full march; right
    // after a pan it is close to one everywhere (no trails of the old view).
    void reprojectedCloudsMatchAFullMarch_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("converged");
        const char *modes[] = { "", "full", "half", "quarter" };
        for (int mode = 1; mode <= 3; ++mode) {
            QTest::addRow("%s, still camera after convergence", modes[mode]) << mode << true;
            QTest::addRow("%s, right after a pan", modes[mode]) << mode << false;
        }
    }
    void reprojectedCloudsMatchAFullMarch()
    {
        QFETCH(int, mode);
        QFETCH(bool, converged);
        SkyWindow w(SkyWindow::SunStill, SkyWindow::LightingAtOnce, mode);
        QVERIFY(w.ok);
        QObject *camera = w.fixture.byId("cam");
        QVERIFY(camera);
        w.sky->setProperty("cloudsEnabled", true);
        QVERIFY(w.sky->property("screenSpaceReprojection").toBool());
        QObject *wind = nullptr;   // the pane's "Animate wind" switch
        for (QObject *o : w.pane->findChildren<QObject *>())
            if (o->property("text").toString() == QLatin1String("Animate wind")
                && o->metaObject()->indexOfProperty("checked") >= 0)
                wind = o;
        QVERIFY(wind);
        wind->setProperty("checked", false);
        // A first full march, then a pan of 1 degree per frame over 8 frames.
        QVERIFY(w.fixture.waitFrames(4));
        const QVector3D start = camera->property("eulerRotation").value<QVector3D>();
        for (int i = 1; i <= 8; ++i) {
            camera->setProperty("eulerRotation", start + QVector3D(0, float(i), 0));
            QVERIFY(w.fixture.waitFrames(1));
        }
        if (converged)
            QVERIFY(w.fixture.waitFrames(40));   // more than two rounds of the 16-frame pattern
        const QImage reprojected = w.fixture.grab();
        w.sky->setProperty("screenSpaceReprojection", false);
        QVERIFY(w.fixture.waitFrames(3));
        const QImage full = w.fixture.grab();

        // The view's pixels (8-bit, tone-mapped): mean and largest differences, and the
        // share of pixels that differ by more than 10 levels.
        const qreal dpr = w.fixture.window()->devicePixelRatio();
        const QRect view
            = QRectF(w.view->mapToScene(QPointF(0, 0)) * dpr, QSizeF(w.view->width(), w.view->height()) * dpr)
                  .toRect()
                  .intersected(full.rect());
        double sum = 0;
        float worst = 0;
        qint64 far = 0, n = 0;
        for (int y = view.top(); y <= view.bottom(); y += 2) {
            for (int x = view.left(); x <= view.right(); x += 2) {
                const float d
                    = pixels::maxRgbDiff(pixels::at(reprojected, QPoint(x, y)), pixels::at(full, QPoint(x, y)));
                sum += d;
                worst = qMax(worst, d);
                far += d > 10.0f / 255 ? 1 : 0;
                ++n;
            }
        }
        const double mean = sum / n;
        const double farShare = double(far) / n;
        qInfo("mean %.4f, worst %.3f, share beyond 10/255 %.4f", mean, worst, farShare);
        // Converged: equal up to the clamp to the marched neighbours, which cuts thin
        // extremes of the cloud edges. After a pan: the strip the last frame did not see is
        // interpolated from the sparse march, and the resampled history is slightly softer.
        // Measured on llvmpipe: converged mean 0.05/255, worst 1/255 (half-float history);
        // after the pan mean 0.2-0.4/255 and 0.04-0.34 % of the pixels beyond 10/255.
        QVERIFY2(mean <= (converged ? 0.25 : 1.0) / 255, qPrintable(QString::number(mean * 255)));
        QVERIFY2(farShare <= (converged ? 0.0 : 0.01), qPrintable(QString::number(farShare)));
        if (converged)
            QVERIFY2(worst <= 2.0f / 255, qPrintable(QString::number(worst * 255)));
        QVERIFY(reprojected.size() == full.size());
    }

    // The clouds' reprojection with the wind running, as the program runs it by default:
    // every frame the sky changes, so the history of the pixels not marched in that frame
    // is up to a whole round of the pattern old. Driven with the pane's wind speeds at a
    // fixed step of 1/20 s per frame (about what the software renderer shows), the
    // reprojected frame is compared with a full march of the same wind offset along the
    // cloud boundary (pixels where the full march's luminance changes fastest), where stale
    // history used to show the pattern's 4 x 4 cells.
    // The share of the boundary beyond 16/255 may be 2 % at full and half resolution and
    // 3 % at quarter, whose marched pixels lie 8 screen pixels apart (measured: 0.8, 0.1-0.2
    // and 1.3-1.7 %, once 2.5 % at quarter in a loaded run).
    void movingCloudsMatchAFullMarchAtTheirEdges_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("farShareBound");
        QTest::newRow("full") << 1 << 0.02;
        QTest::newRow("half") << 2 << 0.02;
        QTest::newRow("quarter") << 3 << 0.03;
    }
    void movingCloudsMatchAFullMarchAtTheirEdges()
    {
        QFETCH(int, mode);
        QFETCH(double, farShareBound);
        SkyWindow w(SkyWindow::SunStill, SkyWindow::LightingAtOnce, mode);
        QVERIFY(w.ok);
        w.sky->setProperty("cloudsEnabled", true);
        QObject *wind = nullptr;   // the pane's "Animate wind" switch, replaced by fixed steps
        for (QObject *o : w.pane->findChildren<QObject *>())
            if (o->property("text").toString() == QLatin1String("Animate wind")
                && o->metaObject()->indexOfProperty("checked") >= 0)
                wind = o;
        QVERIFY(wind);
        wind->setProperty("checked", false);
        QVERIFY(w.fixture.waitFrames(4));
        const double speedKmPerS = 0.1, stepS = 1.0 / 20;
        QVector2D offset = w.sky->property("cloudWindOffset").value<QVector2D>();
        double timeOffset = w.sky->property("cloudTimeOffset").toDouble();
        auto stepWind = [&] {
            offset += QVector2D(float(speedKmPerS * stepS), float(speedKmPerS * stepS * 0.3));
            timeOffset += speedKmPerS * stepS * 0.05;
            w.sky->setProperty("cloudWindOffset", offset);
            w.sky->setProperty("cloudTimeOffset", timeOffset);
        };
        // One step in every frame, as the program's wind moves: stepped from the frame's own
        // animation phase, since a step per waited frame gave a frame two steps now and then,
        // as the machine's pace decided, and moved the boundary's error with it.
        int steps = 0;
        const QMetaObject::Connection stepping = connect(w.fixture.window(), &QQuickWindow::afterAnimating, w.sky, [&] {
            if (steps < 41) {   // more than two rounds of the 16-frame pattern
                stepWind();
                ++steps;
            }
            w.fixture.window()->update();
        });
        QTRY_VERIFY_WITH_TIMEOUT(steps >= 41, testtimeouts::scaledMs(120000));
        disconnect(stepping);
        const QImage reprojected = w.fixture.grab();
        w.sky->setProperty("screenSpaceReprojection", false);
        QVERIFY(w.fixture.waitFrames(3));
        const QImage full = w.fixture.grab();
        QCOMPARE(reprojected.size(), full.size());

        // The sky above the spheres (8-bit, tone-mapped), its boundary pixels: the 5 % with
        // the largest luminance gradient of the full march.
        const qreal dpr = w.fixture.window()->devicePixelRatio();
        const QRect view
            = QRectF(w.view->mapToScene(QPointF(0, 0)) * dpr, QSizeF(w.view->width(), w.view->height() * 0.4) * dpr)
                  .toRect()
                  .intersected(full.rect())
                  .adjusted(2, 2, -2, -2);
        auto lum = [&full](int x, int y) { return luminance(pixels::at(full, QPoint(x, y))); };
        QList<QPair<double, QPoint>> gradients;
        for (int y = view.top(); y <= view.bottom(); ++y)
            for (int x = view.left(); x <= view.right(); ++x)
                gradients.append({ std::abs(lum(x + 1, y) - lum(x - 1, y)) + std::abs(lum(x, y + 1) - lum(x, y - 1)),
                                   QPoint(x, y) });
        std::sort(gradients.begin(), gradients.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        const qsizetype edgeCount = gradients.size() / 20;
        QVERIFY2(gradients.at(edgeCount).first > 2.0 / 255, "no cloud boundary in view");
        double sum = 0;
        qint64 far = 0;
        for (qsizetype i = 0; i < edgeCount; ++i) {
            const QPoint p = gradients.at(i).second;
            const float d = pixels::maxRgbDiff(pixels::at(reprojected, p), pixels::at(full, p));
            sum += d;
            far += d > 16.0f / 255 ? 1 : 0;
        }
        const double mean = sum / edgeCount, farShare = double(far) / edgeCount;
        qInfo("boundary: %lld pixels, mean difference %.2f/255, share beyond 16/255 %.4f", qint64(edgeCount),
              mean * 255, farShare);
        QVERIFY2(mean <= 4.5 / 255, qPrintable(QString::number(mean * 255)));
        QVERIFY2(farShare <= farShareBound, qPrintable(QString::number(farShare)));
    }

    // Without image-based lighting the sky gives the spheres no light.
    void spheresGoDarkWithoutImageBasedLighting()
    {
        SkyWindow w;
        QVERIFY(w.ok);
        QVERIFY(w.fixture.waitFrames(5));
        w.sky->setProperty("enableIBL", false);
        QVERIFY(w.fixture.waitFrames(5));
        const QImage frame = w.fixture.grab();
        const qreal dpr = w.fixture.window()->devicePixelRatio();
        QVector3D centre;
        QVERIFY(QMetaObject::invokeMethod(w.view, "mapFrom3DScene", Q_RETURN_ARG(QVector3D, centre),
                                          Q_ARG(QVector3D, QVector3D(550, 325, 0))));
        const QPointF c = (w.view->mapToScene(QPointF(0, 0)) + centre.toPointF()) * dpr;
        QVERIFY(diskStatistics(frame, c, 20 * dpr).first < 0.02);
    }
};

QTEST_MAIN(SkyRenderingTest)
#include "tst_skyrendering.moc"
