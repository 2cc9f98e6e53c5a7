// The inspector with files that bring no camera or no light of their own, opened as a user
// opens them: the viewer's camera frames the scene (a sphere, a 1 mm ring, a 1 km city)
// and the neutral environment lights it, both listed as the last entries of their lists;
// the mouse and the F key move the viewer camera; the carried scene keeps its own camera
// and lights; a panel taller than the window scrolls to its last entries. Checked on the
// rendered frame: where the model covers the view, and in what colour.
#include "paneltesting.h"
#include "pixels.h"
#include "quickfixture.h"

#include <QGuiApplication>
#include <QWheelEvent>
#include <QtTest>

using namespace inspector;

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(FIXTURE_DIR "/%1.glb").arg(QLatin1String(name));
}

// The view's background, "#1a1a2e".
const QVector4D background(26 / 255.f, 26 / 255.f, 46 / 255.f, 1);

// Where a scene shows in the view: the pixels that differ from the background.
struct Silhouette
{
    double coverage = 0; // of the view's pixels
    QPointF centroid;    // in the view's device pixels
    QVector4D meanColor; // stored values
};

Silhouette silhouetteIn(const QImage &image, const QRect &view)
{
    Silhouette s;
    qint64 count = 0;
    QVector4D sum;
    QPointF position;
    // Every second pixel of every second row: enough for where and how large.
    for (int y = view.top(); y <= view.bottom(); y += 2) {
        for (int x = view.left(); x <= view.right(); x += 2) {
            const QVector4D pixel = pixels::at(image, QPoint(x, y));
            if (pixels::maxRgbDiff(pixel, background) < 0.04f)
                continue;
            ++count;
            sum += pixel;
            position += QPointF(x - view.left(), y - view.top());
        }
    }
    if (count > 0) {
        s.coverage = double(count) / (qint64((view.width() + 1) / 2) * ((view.height() + 1) / 2));
        s.centroid = position / double(count);
        s.meanColor = sum / float(count);
    }
    return s;
}

float brightest(const QVector4D &c)
{
    return qMax(c.x(), qMax(c.y(), c.z()));
}

// A drag with `button` and `modifiers` held, from the centre of `item` by `by` pixels, in steps.
void drag(QQuickItem *item, QPoint by, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow *window = item->window();
    const QPoint start = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(window, button, modifiers, start);
    constexpr int steps = 10;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, modifiers, start + by * i / steps);
    QTest::mouseRelease(window, button, modifiers, start + by);
}

} // namespace

class ViewerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QuickFixture> m_fixture;
    QObject *m_root = nullptr;
    QObject *m_loader = nullptr;
    QQuickItem *m_view = nullptr;
    QObject *m_viewerCamera = nullptr;

    QQuickItem *item(const char *id) { return m_fixture->byId<QQuickItem>(QString::fromLatin1(id)); }
    QVector3D viewerPosition() { return m_viewerCamera->property("position").value<QVector3D>(); }
    QObject *viewCamera() { return m_view->property("camera").value<QObject *>(); }

    void open(const QUrl &url)
    {
        QVERIFY(QMetaObject::invokeMethod(m_root, "openScene", Q_ARG(QVariant, QVariant::fromValue(url))));
        QTRY_COMPARE(m_loader->property("status").toInt(), 1); // RuntimeLoader.Success
        QVERIFY(m_fixture->waitFrames(3));
    }
    QRect viewRect()
    {
        const qreal dpr = m_fixture->window()->devicePixelRatio();
        const QRectF r = m_view->mapRectToScene(QRectF(0, 0, m_view->width(), m_view->height()));
        return QRectF(r.topLeft() * dpr, r.size() * dpr).toRect();
    }
    Silhouette silhouette() { return silhouetteIn(m_fixture->grab(), viewRect()); }
    QQuickItem *environmentSwitch() { return findItem(item("environmentEntry"), "QQuickSwitch"); }
    QQuickItem *environmentLabel() { return findItem(item("environmentEntry"), "QQuickLabel"); }
    bool environmentLit()
    {
        return m_view->property("environment").value<QObject *>()->property("lightProbe").value<QObject *>();
    }
    // Presses `key` until `done` holds: a shortcut reaches the active window only, and
    // another test's window on the same display may take the focus for a moment.
    template<typename Done> bool pressKeyUntil(Qt::Key key, Done done)
    {
        QQuickWindow *window = m_fixture->window();
        for (int attempt = 0; attempt < 10 && !done(); ++attempt) {
            window->requestActivate();
            if (QTest::qWaitForWindowActive(window))
                QTest::keyClick(window, key);
        }
        return done() && m_fixture->waitFrames(2);
    }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<QuickFixture>();
        QVERIFY(m_fixture->load(QUrl(QStringLiteral("qrc:/main.qml"))));
        m_root = m_fixture->root();
        m_loader = m_fixture->byId(QStringLiteral("loader"));
        m_view = item("view3d");
        m_viewerCamera = m_fixture->byId(QStringLiteral("viewerCamera"));
        QVERIFY(m_root && m_loader && m_view && m_viewerCamera);
        QTRY_COMPARE(m_loader->property("status").toInt(), 1);
    }
    void init() { m_fixture->window()->resize(900, 600); }
    void cleanupTestCase() { m_fixture.reset(); }

    void sceneWithoutCameraOrLightIsFramedAndLit_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QVector3D>("baseColor"); // linear
        QTest::newRow("sphere of 1 m off the origin") << fixture("bare") << QVector3D(0.8f, 0.3f, 0.05f);
        QTest::newRow("ring of 1 mm") << fixture("ring") << QVector3D(0.8f, 0.5f, 0.05f);
        QTest::newRow("city of 1 km") << fixture("city") << QVector3D(0.6f, 0.6f, 0.55f);
    }
    void sceneWithoutCameraOrLightIsFramedAndLit()
    {
        QFETCH(QString, file);
        QFETCH(QVector3D, baseColor);
        open(QUrl::fromLocalFile(file));

        // Seen through the viewer camera, the last (here the only) camera entry, highlighted.
        QCOMPARE(viewCamera(), m_viewerCamera);
        QCOMPARE(item("cameraList")->property("count").toInt(), 0);
        QQuickItem *viewerEntry = item("viewerEntry");
        QVERIFY(viewerEntry->isVisible());
        QCOMPARE(findItem(viewerEntry, "QQuickLabel")->property("text").toString(), QStringLiteral("Viewer"));
        QCOMPARE(colorOf(viewerEntry->property("background").value<QObject *>()), QColor("#4a4a7a"));
        // Lit by the environment, the entry below the light list's placeholder, switched on.
        QVERIFY(findItem(item("lightList"), "QQuickLabel")->isVisible());
        QVERIFY(item("environmentEntry")->isVisible());
        QVERIFY(environmentSwitch()->property("checked").toBool());
        QCOMPARE(colorOf(environmentLabel()), QColor("#bbbbbb"));

        // The model covers part of the view, around its centre, in its own colour and lit.
        const Silhouette lit = silhouette();
        const QRect view = viewRect();
        QVERIFY2(lit.coverage > 0.02 && lit.coverage < 0.9, QByteArray::number(lit.coverage));
        QVERIFY2((lit.centroid - QPointF(view.width(), view.height()) / 2).manhattanLength() < 0.15 * view.height(),
                 QByteArray::number(lit.centroid.x()) + ", " + QByteArray::number(lit.centroid.y()));
        QVERIFY2(brightest(lit.meanColor) > 0.3f, toText(lit.meanColor));
        const QVector3D shown = chromaticity(pixels::linearFromSrgb(lit.meanColor));
        QVERIFY2((shown - chromaticity(baseColor)).length() < 0.1f, toText(QVector4D(shown, 0)));

        // Switched off, nothing lights the model; on again, it is lit as before.
        click(environmentSwitch());
        QTRY_VERIFY(!environmentLit());
        QCOMPARE(colorOf(environmentLabel()), QColor("#555577"));
        QVERIFY(m_fixture->waitFrames(2));
        const Silhouette dark = silhouette();
        QVERIFY2(brightest(dark.meanColor) < 0.05f, toText(dark.meanColor));
        click(environmentSwitch());
        QTRY_VERIFY(environmentLit());
        QVERIFY(m_fixture->waitFrames(2));
        QVERIFY(qAbs(brightest(silhouette().meanColor) - brightest(lit.meanColor)) < 0.02f);
    }

    void mouseAndKeyMoveViewerCamera()
    {
        open(QUrl::fromLocalFile(fixture("bare")));
        const Silhouette framed = silhouette();
        const QVector3D framedPosition = viewerPosition();

        // The wheel away from the user comes closer: the sphere grows.
        wheel(m_view, QPointF(m_view->width() / 2, m_view->height() / 2), 3);
        QVERIFY(m_fixture->waitFrames(2));
        const Silhouette closer = silhouette();
        QVERIFY2(closer.coverage > 1.4 * framed.coverage,
                 QByteArray::number(framed.coverage) + " -> " + QByteArray::number(closer.coverage));

        // A drag with Shift or the middle button pans: the sphere follows the pointer.
        const qreal dpr = m_fixture->window()->devicePixelRatio();
        drag(m_view, QPoint(80, 0), Qt::LeftButton, Qt::ShiftModifier);
        QVERIFY(m_fixture->waitFrames(2));
        const Silhouette right = silhouette();
        QVERIFY2(qAbs(right.centroid.x() - closer.centroid.x() - 80 * dpr) < 12 * dpr
                     && qAbs(right.centroid.y() - closer.centroid.y()) < 12 * dpr,
                 QByteArray::number(right.centroid.x() - closer.centroid.x()));
        drag(m_view, QPoint(0, 60), Qt::MiddleButton);
        QVERIFY(m_fixture->waitFrames(2));
        const Silhouette down = silhouette();
        QVERIFY2(qAbs(down.centroid.y() - right.centroid.y() - 60 * dpr) < 12 * dpr
                     && qAbs(down.centroid.x() - right.centroid.x()) < 12 * dpr,
                 QByteArray::number(down.centroid.y() - right.centroid.y()));

        // A plain drag orbits about the view's centre: the sphere, off it now, moves.
        drag(m_view, QPoint(120, 0), Qt::LeftButton);
        QVERIFY(m_fixture->waitFrames(2));
        const Silhouette turned = silhouette();
        QVERIFY2((turned.centroid - down.centroid).manhattanLength() > 20 * dpr,
                 QByteArray::number((turned.centroid - down.centroid).manhattanLength()));
        QVERIFY(turned.coverage > 0);

        // F frames the scene again as it was after loading.
        QVERIFY(pressKeyUntil(Qt::Key_F, [&] { return (viewerPosition() - framedPosition).length() < 1e-4f; }));
        const Silhouette again = silhouette();
        QVERIFY2(qAbs(again.coverage - framed.coverage) < 0.02 * framed.coverage,
                 QByteArray::number(again.coverage) + " against " + QByteArray::number(framed.coverage));
        QVERIFY((again.centroid - framed.centroid).manhattanLength() < 2 * dpr);
    }

    void carriedSceneKeepsItsCameraAndLights()
    {
        open(QUrl(QStringLiteral("qrc:/torus_and_cone.glb")));
        const QList<QObject *> cameras = listProperty(m_root, "sceneCameras");
        QCOMPARE(viewCamera(), cameras.value(0));
        QVERIFY(!environmentLit());
        QVERIFY(!environmentSwitch()->property("checked").toBool());
        QCOMPARE(colorOf(item("viewerEntry")->property("background").value<QObject *>()).alpha(), 0);
        // The entries of the viewer follow the file's in their lists.
        QVERIFY(item("viewerEntry")->mapToScene(QPointF()).y()
                >= item("cameraList")->mapToScene(QPointF(0, item("cameraList")->height())).y());
        QVERIFY(item("environmentEntry")->mapToScene(QPointF()).y()
                >= item("lightList")->mapToScene(QPointF(0, item("lightList")->height())).y());

        // The mouse leaves the file's camera where the file put it.
        const QVector3D placed = cameras[0]->property("position").value<QVector3D>();
        drag(m_view, QPoint(100, 40), Qt::LeftButton);
        wheel(m_view, QPointF(100, 100), 2);
        QCOMPARE(cameras[0]->property("position").value<QVector3D>(), placed);
        QCOMPARE(viewCamera(), cameras[0]);

        // F, or a click on "Viewer", shows the whole scene through the viewer camera.
        const QImage throughFile = m_fixture->grab();
        QVERIFY(pressKeyUntil(Qt::Key_F, [&] { return viewCamera() == m_viewerCamera; }));
        const Silhouette whole = silhouette();
        QVERIFY(whole.coverage > 0.02 && whole.coverage < 0.9);
        click(entry(item("cameraList"), 0));
        QCOMPARE(viewCamera(), cameras[0]);
        QVERIFY(m_fixture->waitFrames(2));
        QCOMPARE(m_fixture->grab().copy(viewRect()), throughFile.copy(viewRect()));
        click(item("viewerEntry"));
        QCOMPARE(viewCamera(), m_viewerCamera);

        // The environment can light a file that has lights too: the models grow brighter.
        const float before = brightest(silhouette().meanColor);
        click(environmentSwitch());
        QTRY_VERIFY(environmentLit());
        QVERIFY(m_fixture->waitFrames(2));
        QVERIFY(brightest(silhouette().meanColor) > before + 0.05f);
    }

    void lookSwitchesWireframeAndBackground()
    {
        open(QUrl::fromLocalFile(fixture("bare")));
        QQuickItem *look = item("lookSection");
        auto lookSwitch = [&](const char *entryName) {
            return findItem(look->findChild<QQuickItem *>(QString::fromLatin1(entryName)), "QQuickSwitch");
        };
        const QRect view = viewRect();
        const QPoint corner = view.topLeft() + QPoint(4, 4);
        const Silhouette shaded = silhouette();

        // Wireframe: only the triangles' edges are drawn, most of the sphere shows the background.
        click(lookSwitch("wireframeEntry"));
        QVERIFY(m_fixture->waitFrames(3));
        const Silhouette wire = silhouette();
        QVERIFY2(wire.coverage > 0 && wire.coverage < 0.7 * shaded.coverage,
                 QByteArray::number(wire.coverage) + " against " + QByteArray::number(shaded.coverage));
        click(lookSwitch("wireframeEntry"));
        QVERIFY(m_fixture->waitFrames(3));
        QVERIFY(qAbs(silhouette().coverage - shaded.coverage) < 0.02 * shaded.coverage);

        // The environment as background: the corner shows its grey instead of "#1a1a2e".
        const QVector4D plain = pixels::at(m_fixture->grab(), corner);
        QVERIFY2(pixels::maxRgbDiff(plain, background) < 0.04f, toText(plain)); // as silhouetteIn counts it
        click(lookSwitch("backgroundEntry"));
        QVERIFY(m_fixture->waitFrames(3));
        const QVector4D sky = pixels::at(m_fixture->grab(), corner);
        QVERIFY2(pixels::maxRgbDiff(sky, background) > 0.1f, toText(sky));
        QVERIFY2(qAbs(sky.x() - sky.z()) < 0.05f, toText(sky)); // grey
        // Without the environment's light there is no environment to show.
        click(environmentSwitch());
        QTRY_VERIFY(!environmentLit());
        QVERIFY(!lookSwitch("backgroundEntry")->isEnabled());
        QVERIFY(m_fixture->waitFrames(3));
        QVERIFY(pixels::maxRgbDiff(pixels::at(m_fixture->grab(), corner), background) < 0.04f);
    }

    void longPanelScrollsToItsLastEntries()
    {
        open(QUrl::fromLocalFile(fixture("many-materials")));
        QQuickItem *materials = item("materialList");
        QQuickItem *cameras = item("cameraList");
        QCOMPARE(materials->property("count").toInt(), 167);
        QCOMPARE(cameras->property("count").toInt(), 14);
        // The lists stay as tall as their entries; the panel's content outgrows the window.
        QCOMPARE(materials->height(), materials->property("contentHeight").toReal());
        QCOMPARE(cameras->height(), cameras->property("contentHeight").toReal());
        QQuickItem *panel = item("panel");
        QVERIFY(item("panelContent")->height() > 5 * panel->height());

        QQuickItem *lastCamera = entry(cameras, 13);
        QVERIFY(lastCamera);
        auto topInPanel = [&](QQuickItem *entryItem) { return entryItem->mapToItem(panel, QPointF()).y(); };
        QVERIFY(topInPanel(lastCamera) > panel->height());
        // The wheel over the panel scrolls it until the last camera is in sight.
        for (int i = 0; i < 400 && topInPanel(lastCamera) + lastCamera->height() > panel->height(); ++i) {
            wheel(panel, QPointF(100, 300), -1);
            QTest::qWait(10);
        }
        QQuickItem *scroll = item("panelScroll");
        QTRY_VERIFY(!scroll->property("moving").toBool());
        QVERIFY(topInPanel(lastCamera) + lastCamera->height() <= panel->height());
        QVERIFY(topInPanel(lastCamera) >= 0);
        QVERIFY(m_fixture->waitFrames(2));
        click(lastCamera);
        QCOMPARE(viewCamera(), listProperty(m_root, "sceneCameras").value(13));
        click(item("viewerEntry"));
        QCOMPARE(viewCamera(), m_viewerCamera);
    }
};

QTEST_MAIN(ViewerTest)
#include "tst_viewer.moc"
