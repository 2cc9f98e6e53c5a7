// The animations of a file, driven through the panel as a user drives them: the list of
// the file's animations, a click that plays one (looping), pause, and the time slider,
// read back on the loaded nodes against the file's keys and in the rendered frame. The
// fixture (../tools/gltf, --fixture animated) moves a ball up by 2 and down in "Hop"
// (linear, 0-1-2 s), turns its parent by 180 degrees in "Spin" (linear) and scales the
// ball by 1.5 from 0.5 to 1 s in "Pulse" (step).
#include "paneltesting.h"
#include "pixels.h"
#include "quickfixture.h"
#include "testtimeouts.h"

#include <QGuiApplication>
#include <QQuaternion>
#include <QStyleHints>
#include <QtTest>

using namespace inspector;

namespace {

QString animatedFixture()
{
    return QStringLiteral(FIXTURE_DIR "/animated.glb");
}

// The vertical pixel row of the rendered ball's highest point in the view: the first row
// from the top that differs from the background ("#1a1a2e").
int topRowOfModel(const QImage &image, const QRect &view)
{
    const QVector4D background(26 / 255.f, 26 / 255.f, 46 / 255.f, 1);
    for (int y = view.top(); y <= view.bottom(); ++y) {
        for (int x = view.left(); x <= view.right(); x += 2) {
            if (pixels::maxRgbDiff(pixels::at(image, QPoint(x, y)), background) > 0.04f)
                return y;
        }
    }
    return -1;
}

} // namespace

class AnimationsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QuickFixture> m_fixture;
    QObject *m_root = nullptr;
    QObject *m_loader = nullptr;
    QObject *m_animations = nullptr;

    QQuickItem *item(const char *id) { return m_fixture->byId<QQuickItem>(QString::fromLatin1(id)); }
    // A control of the animation section, by its object name.
    QQuickItem *control(const char *name)
    {
        return item("animationSection")->findChild<QQuickItem *>(QString::fromLatin1(name));
    }
    double timeS() { return m_animations->property("timeS").toDouble(); }
    // The fixture's one model, and the node it hangs under.
    QObject *ball() { return models(m_loader).value(0); }
    QObject *base() { return ball() ? ball()->parent() : nullptr; }
    QRect viewRect()
    {
        QQuickItem *view = item("view3d");
        const qreal dpr = m_fixture->window()->devicePixelRatio();
        const QRectF r = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
        return QRectF(r.topLeft() * dpr, r.size() * dpr).toRect();
    }
    void open(const QUrl &url)
    {
        QVERIFY(QMetaObject::invokeMethod(m_root, "openScene", Q_ARG(QVariant, QVariant::fromValue(url))));
        QTRY_COMPARE(m_loader->property("status").toInt(), 1); // RuntimeLoader.Success
        QVERIFY(m_fixture->waitFrames(3));
    }
    // Clicks the time slider at `fraction` of its groove and returns the time it chose.
    double clickSlider(double fraction)
    {
        QQuickItem *slider = control("timeSlider");
        const qreal left = slider->property("leftPadding").toReal();
        const qreal width = slider->property("availableWidth").toReal();
        click(slider, QPointF(left + fraction * width, slider->height() / 2));
        return timeS();
    }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<QuickFixture>();
        QVERIFY(m_fixture->load(QUrl(QStringLiteral("qrc:/main.qml"))));
        m_root = m_fixture->root();
        m_loader = m_fixture->byId(QStringLiteral("loader"));
        m_animations = m_fixture->byId(QStringLiteral("sceneAnimations"));
        QVERIFY(m_root && m_loader && m_animations);
        QTRY_COMPARE(m_loader->property("status").toInt(), 1);
    }
    void init()
    {
        open(QUrl::fromLocalFile(animatedFixture()));
        QVERIFY(ball() && base() && base()->inherits("QQuick3DNode"));
    }
    void cleanupTestCase() { m_fixture.reset(); }

    void carriedSceneHasNoAnimationSection()
    {
        open(QUrl(QStringLiteral("qrc:/torus_and_cone.glb")));
        QVERIFY(!item("animationSection")->isVisible());
    }

    void clickPlaysAndPauseStops()
    {
        QVERIFY(item("animationSection")->isVisible());
        QQuickItem *list = control("animationList");
        QCOMPARE(list->property("count").toInt(), 3);
        QStringList names;
        for (int i = 0; i < 3; ++i)
            names << findItem(entry(list, i), "QQuickLabel")->property("text").toString();
        QCOMPARE(names, (QStringList { "Hop", "Spin", "Pulse" }));
        QVERIFY(!control("timeSlider")->isEnabled()); // nothing to scrub before one is chosen
        // Nothing moves before a click (the loader starts every animation at once, on top of
        // each other; the inspector stops them).
        QVERIFY(m_fixture->waitFrames(10));
        QCOMPARE(ball()->property("position").value<QVector3D>(), QVector3D(0, 0.5f, 0));
        QCOMPARE(ball()->property("scale").value<QVector3D>(), QVector3D(1, 1, 1));
        QVERIFY(base()->property("rotation").value<QQuaternion>().isIdentity());
        const int restTop = topRowOfModel(m_fixture->grab(), viewRect());

        // "Hop" plays: time runs, the ball rises in the frame.
        click(entry(list, 0));
        QCOMPARE(m_animations->property("current").toInt(), 0);
        QCOMPARE(colorOf(entry(list, 0)->property("background").value<QObject *>()), QColor("#4a4a7a"));
        QCOMPARE(control("playButton")->property("text").toString(), QStringLiteral("Pause"));
        QTRY_VERIFY(timeS() > 0.3 && timeS() < 1.7);
        QVERIFY(ball()->property("position").value<QVector3D>().y() > 0.6f);
        QTRY_VERIFY(topRowOfModel(m_fixture->grab(), viewRect()) < restTop - 5);

        // Paused, the time stands still; it loops from the end to the start.
        click(control("playButton"));
        QCOMPARE(control("playButton")->property("text").toString(), QStringLiteral("Play"));
        const double pausedS = timeS();
        QVERIFY(m_fixture->waitFrames(5));
        QCOMPARE(timeS(), pausedS);
        // A second press within the double-click interval would be a double click.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
        click(control("playButton"));
        QCOMPARE(control("playButton")->property("text").toString(), QStringLiteral("Pause"));
        // It loops: the time comes back to the start (a wait's condition is checked again
        // after it holds, so the wrap is remembered).
        double lastS = timeS();
        bool wrapped = false;
        QVERIFY(QTest::qWaitFor(
            [&] {
                wrapped = wrapped || timeS() < lastS;
                lastS = timeS();
                return wrapped;
            },
            testtimeouts::scaledMs(60000)));
    }

    void sliderShowsTheFileKeys_data()
    {
        QTest::addColumn<int>("animation");
        QTest::addColumn<double>("fraction"); // of the slider
        // Hop: the ball's y, linear between 0.5 (0 s), 2.5 (1 s) and 0.5 (2 s).
        QTest::newRow("hop rising") << 0 << 0.25;
        QTest::newRow("hop falling") << 0 << 0.8;
        // Spin: the base's angle about y, linear in quaternions from 0 over 90 to 180 degrees.
        QTest::newRow("spin, first quarter") << 1 << 0.3;
        QTest::newRow("spin, second half") << 1 << 0.7;
        // Pulse: the ball's scale 1, then 1.5 from 0.5 s, 1 again at 1 s (step).
        QTest::newRow("pulse before") << 2 << 0.3;
        QTest::newRow("pulse during") << 2 << 0.75;
    }
    void sliderShowsTheFileKeys()
    {
        QFETCH(int, animation);
        QFETCH(double, fraction);
        click(entry(control("animationList"), animation));
        click(control("playButton")); // pause
        const double t = clickSlider(fraction);
        const double durationS = m_animations->property("durationS").toDouble();
        QVERIFY2(t > 0 && t < durationS, QByteArray::number(t));
        QCOMPARE(control("timeLabel")->property("text").toString(),
                 QStringLiteral("%1 s of %2 s").arg(t, 0, 'f', 2).arg(durationS, 0, 'f', 2));

        const QVector3D position = ball()->property("position").value<QVector3D>();
        const QVector3D scale = ball()->property("scale").value<QVector3D>();
        const QQuaternion turn = base()->property("rotation").value<QQuaternion>();
        switch (animation) {
        case 0: {
            const double y = t <= 1 ? 0.5 + 2 * t : 2.5 - 2 * (t - 1);
            QVERIFY2(qAbs(position.y() - y) < 1e-3, QByteArray::number(position.y()));
            QVERIFY(turn.isIdentity() && scale == QVector3D(1, 1, 1));
            break;
        }
        case 1: {
            const double angleDeg = 90 * t; // each key 90 degrees on, a second apart
            const QQuaternion expected = QQuaternion::fromAxisAndAngle(0, 1, 0, float(angleDeg));
            QVERIFY2(qAbs(QQuaternion::dotProduct(turn, expected)) > 0.99999f,
                     QByteArray::number(turn.scalar()) + ", " + QByteArray::number(turn.y()));
            QCOMPARE(position, QVector3D(0, 0.5f, 0)); // where the file puts it
            break;
        }
        case 2: {
            const float s = t >= 0.5 && t < 1 ? 1.5f : 1.f;
            QCOMPARE(scale, QVector3D(s, s, s));
            break;
        }
        }
    }
};

QTEST_MAIN(AnimationsTest)
#include "tst_animations.moc"
