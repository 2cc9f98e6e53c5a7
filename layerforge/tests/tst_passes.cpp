// What the declared pass graph puts on screen, at known pixels of a frame with the
// animations pinned: the cone blended half and half over what lies behind it and hidden
// behind opaque geometry, models on other layers drawn by no pass, every pixel lit from
// any view, changes shown in the next frame, and the picture at another window size.
// (The sky and the lit models against the forward rendering: tst_forward.cpp.)
#include "layerforgescene.h"
#include "pixels.h"

#include <QtTest>

namespace {

// The donut's outermost front point, facing the camera.
const QVector3D donutFront(0.0f, 100.0f, 134.0f);

} // namespace

class PassGraphTest : public QObject
{
    Q_OBJECT

private:
    LayerforgeScene m_scene;

    QVector4D at(const QImage &image, QPoint pixel)
    {
        return pixels::at(image, (QPointF(pixel) * m_scene.fixture().window()->devicePixelRatio()).toPoint());
    }

    // The pixel with `objectId` hidden, as a reference for what lies behind it.
    QVector4D withHidden(const QString &objectId, QPoint pixel)
    {
        QObject *object = m_scene.byId(objectId);
        object->setProperty("visible", false);
        const QVector4D behind = at(m_scene.frame(), pixel);
        object->setProperty("visible", true);
        return behind;
    }

private slots:
    void initTestCase() { QVERIFY(m_scene.load()); }

    // The lighting reads the G-buffer of the frame it lights: the first frame after an
    // opaque model moves already shows it moved, the same as a frame rendered later.
    void lightingReadsThisFramesGBuffer()
    {
        const QPoint pixel = LayerforgeScene::project(donutFront, QSize(1280, 720)).toPoint();
        QObject *donut = m_scene.byId(QStringLiteral("donut"));
        QObject *cone = m_scene.byId(QStringLiteral("cone"));
        const QVector4D before = at(m_scene.frame(), pixel);
        donut->setProperty("x", 100000);
        const QVector4D first = at(m_scene.frame(), pixel);
        // Another change, so that the view renders again.
        cone->setProperty("visible", false);
        const QVector4D later = at(m_scene.frame(), pixel);
        donut->setProperty("x", 0);
        cone->setProperty("visible", true);
        m_scene.frame();
        QVERIFY2(pixels::maxRgbDiff(before, later) > 0.2f, "moving the donut away changes nothing here");
        QVERIFY2(pixels::maxRgbDiff(first, later) <= 1.0f / 255.0f,
                 toText(first) + " in the first frame, " + toText(later) + " later");
    }

    // In front of the donut's far side the cone adds half its colour to half of what
    // is behind: changing what is behind by d changes the result by d / 2 (in the
    // colour target's linear values, whatever the cone's own shaded colour is).
    void coneBlendsHalfAndHalf_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::newRow("cone centre over the donut") << QPoint(640, 480);
        QTest::newRow("cone left over the donut") << QPoint(610, 470);
    }

    void coneBlendsHalfAndHalf()
    {
        QFETCH(QPoint, pixel);
        const auto sample = [&](const char *donutColor) {
            m_scene.eval(QStringLiteral("donut.materials[0].baseColor = \"%1\"").arg(QLatin1String(donutColor)));
            const QVector3D blended = pixels::linearFromSrgb(at(m_scene.frame(), pixel));
            const QVector3D behind = pixels::linearFromSrgb(withHidden(QStringLiteral("cone"), pixel));
            return std::pair { blended, behind };
        };
        // Greys dim enough that nothing saturates the window's 0..1.
        const auto [blendedLight, behindLight] = sample("#707070");
        const auto [blendedDark, behindDark] = sample("#101010");
        m_scene.eval(QStringLiteral("donut.materials[0].baseColor = \"#ffcc00\""));

        const QVector3D dBehind = behindLight - behindDark;
        const QVector3D dBlended = blendedLight - blendedDark;
        QVERIFY2(behindLight.x() < 0.9f && dBehind.x() > 0.1f, "the donut's colour does not reach this pixel");
        for (int c = 0; c < 3; ++c)
            QVERIFY2(qAbs(dBlended[c] - 0.5f * dBehind[c]) <= 0.02f,
                     qPrintable(QStringLiteral("channel %1: blended changes by %2, what is behind by %3")
                                    .arg(c)
                                    .arg(dBlended[c])
                                    .arg(dBehind[c])));
    }

    // Where the donut's near side is in front of the cone, the cone does not show; just
    // above that side it does.
    void opaqueGeometryHidesCone()
    {
        const QPoint hidden(640, 540);
        const QPoint visible(640, 505);
        const QImage image = m_scene.frame();
        QVERIFY2(pixels::maxRgbDiff(at(image, hidden), withHidden(QStringLiteral("cone"), hidden)) <= 1.0f / 255.0f,
                 "the cone shows through the donut's near side");
        QVERIFY2(pixels::maxRgbDiff(at(image, visible), withHidden(QStringLiteral("cone"), visible)) > 0.05f,
                 "the cone does not show above the donut's near side");
    }

    void modelOnOtherLayerDisappears_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QPoint>("pixel");
        const QPoint donutPixel = LayerforgeScene::project(donutFront, QSize(1280, 720)).toPoint();
        QTest::newRow("donut on layer 2") << "donut" << "ContentLayer.Layer2" << donutPixel;
        QTest::newRow("donut on layer 14") << "donut" << "ContentLayer.Layer14" << donutPixel;
        QTest::newRow("donut on layer 12") << "donut" << "ContentLayer.Layer12" << donutPixel;
        QTest::newRow("ground on layer 5") << "ground" << "ContentLayer.Layer5" << QPoint(20, 700);
        QTest::newRow("cone on layer 3") << "cone" << "ContentLayer.Layer3" << QPoint(640, 480);
    }

    void modelOnOtherLayerDisappears()
    {
        QFETCH(QString, model);
        QFETCH(QString, layer);
        QFETCH(QPoint, pixel);
        const QVector4D shown = at(m_scene.frame(), pixel);
        const QVector4D behind = withHidden(model, pixel);
        QVERIFY2(pixels::maxRgbDiff(shown, behind) > 0.05f, "the model does not show at this pixel to begin with");

        const QVariant original = m_scene.eval(model + QStringLiteral(".layers"));
        m_scene.eval(model + QStringLiteral(".layers = ") + layer);
        const QVector4D moved = at(m_scene.frame(), pixel);
        m_scene.eval(model + QStringLiteral(".layers = ") + QString::number(original.toUInt()));
        QVERIFY2(pixels::maxRgbDiff(moved, behind) <= 1.0f / 255.0f,
                 toText(moved) + " where, without the model, " + toText(behind) + " shows");
    }

    // The lighting quad ignores the camera, so from any view it lights every pixel: no
    // pixel keeps the main colour pass's black clear colour.
    void lightingCoversEveryPixelFromAnyView_data()
    {
        QTest::addColumn<QVector3D>("pivotRotationDeg");
        QTest::newRow("start") << QVector3D();
        QTest::newRow("orbited 90 degrees") << QVector3D(0, 90, 0);
        QTest::newRow("looking down 40 degrees, orbited 200") << QVector3D(-40, 200, 0);
    }

    void lightingCoversEveryPixelFromAnyView()
    {
        QFETCH(QVector3D, pivotRotationDeg);
        QObject *pivot = m_scene.byId(QStringLiteral("originNode"));
        pivot->setProperty("eulerRotation", pivotRotationDeg);
        const QImage image = m_scene.frame();
        pivot->setProperty("eulerRotation", QVector3D());
        int black = 0;
        QPoint firstBlack;
        for (int y = 4; y < image.height(); y += 16) {
            for (int x = 4; x < image.width(); x += 16) {
                const QVector4D c = pixels::at(image, QPoint(x, y));
                if (c.x() + c.y() + c.z() < 0.02f && black++ == 0)
                    firstBlack = QPoint(x, y);
            }
        }
        QVERIFY2(black == 0, qPrintable(QStringLiteral("%1 sampled pixels black, the first at %2,%3")
                                            .arg(black)
                                            .arg(firstBlack.x())
                                            .arg(firstBlack.y())));
    }

    // Last, as it leaves the window at 640 x 480.
    void otherWindowSize()
    {
        QQuickWindow *window = m_scene.fixture().window();
        const QSize size(640, 480);
        window->resize(size);
        QTRY_COMPARE(window->size(), size);
        QVERIFY(m_scene.fixture().waitFrames(2, 60000));
        const QImage image = m_scene.frame();
        QCOMPARE(image.size(), size * window->devicePixelRatio());

        const QVector4D sky = at(image, QPoint(320, 24));
        QVERIFY2(sky.z() > sky.x() && sky.z() > 0.5f, "no sky at the top: " + toText(sky));
        const QVector4D donut = at(image, LayerforgeScene::project(donutFront, size).toPoint());
        QVERIFY2(donut.x() > 0.7f && donut.y() > 0.5f && donut.z() < 0.35f, "no lit donut: " + toText(donut));
        // Just outside the donut's left edge (x = -130 at its height) the sky or the
        // ground shows, not the donut.
        const QPoint beside = LayerforgeScene::project(QVector3D(-145, 100, 4), size).toPoint();
        const QVector4D besideColor = at(image, beside);
        QVERIFY2(!(besideColor.y() > 0.5f && besideColor.z() < 0.35f),
                 "donut where it should not be: " + toText(besideColor));
        // The colour target covers the whole window: its far corner is the lit ground.
        const QVector4D corner = at(image, QPoint(size.width() - 4, size.height() - 4));
        QVERIFY2(corner.x() > 0.3f && corner.x() > corner.y(), "no lit ground in the corner: " + toText(corner));
    }
};

QTEST_MAIN(PassGraphTest)
#include "tst_passes.moc"
