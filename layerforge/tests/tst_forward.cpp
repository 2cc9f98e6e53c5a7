// The deferred picture against the same scene drawn by the engine's forward passes
// (fixtures/ForwardScene.qml, its own window), at known pixels with the animations pinned:
// the same sky where no opaque model is, and the donut and the ground lit alike.
#include "layerforgescene.h"
#include "pixels.h"

#include <QtTest>

namespace {

// The donut's outermost front point, facing the camera.
const QVector3D donutFront(0.0f, 100.0f, 134.0f);

} // namespace

class ForwardReferenceTest : public QObject
{
    Q_OBJECT

private:
    LayerforgeScene m_scene;
    QuickFixture m_forward;
    QImage m_deferredFrame;
    QImage m_forwardFrame;

    static QVector4D at(const QImage &image, QPoint pixel, qreal dpr)
    {
        return pixels::at(image, (QPointF(pixel) * dpr).toPoint());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_scene.load());
        m_deferredFrame = m_scene.frame();
        QVERIFY(m_forward.load(QUrl(QStringLiteral("qrc:/fixtures/ForwardScene.qml"))));
        QVERIFY(m_forward.waitFrames(3, 120000));
        m_forwardFrame = m_forward.grab();
        QCOMPARE(m_forwardFrame.size(), m_deferredFrame.size());
    }

    void skyWhereNoOpaqueGeometry_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::newRow("top centre") << QPoint(640, 36);
        QTest::newRow("top left") << QPoint(60, 120);
        QTest::newRow("above the horizon, right") << QPoint(1200, 300);
        QTest::newRow("beside the cone tip") << QPoint(560, 330);
    }

    void skyWhereNoOpaqueGeometry()
    {
        QFETCH(QPoint, pixel);
        const qreal dpr = m_scene.fixture().window()->devicePixelRatio();
        const QVector4D deferred = at(m_deferredFrame, pixel, dpr);
        const QVector4D reference = at(m_forwardFrame, pixel, dpr);
        QVERIFY2(pixels::maxRgbDiff(deferred, reference) <= 3.0f / 255.0f,
                 toText(deferred) + " where the forward passes show the sky as " + toText(reference));
        QVERIFY2(deferred.z() > deferred.x(), "not sky-blue: " + toText(deferred));
    }

    void litOpaqueGeometry_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QColor>("baseColor");
        const QSize window(1280, 720);
        QTest::newRow("donut, outer front")
            << LayerforgeScene::project(donutFront, window).toPoint() << QColor("#ffcc00");
        QTest::newRow("donut, left top") << LayerforgeScene::project(QVector3D(-104, 130, 4), window).toPoint()
                                         << QColor("#ffcc00");
        QTest::newRow("ground, near left") << QPoint(20, 700) << QColor("brown");
        QTest::newRow("ground, near right") << QPoint(1260, 700) << QColor("brown");
    }

    void litOpaqueGeometry()
    {
        QFETCH(QPoint, pixel);
        QFETCH(QColor, baseColor);
        const qreal dpr = m_scene.fixture().window()->devicePixelRatio();
        const QVector4D deferred = at(m_deferredFrame, pixel, dpr);
        const QVector4D reference = at(m_forwardFrame, pixel, dpr);
        // The two paths share the engine's lighting functions but not every term
        // (forward shading adds its own Fresnel weighting and shadows), so they agree
        // only roughly; a wrong normal, position or light shows far beyond this.
        QVERIFY2(pixels::maxRgbDiff(deferred, reference) <= 0.12f,
                 toText(deferred) + " where the forward passes show " + toText(reference));
        // Lit, and red the strongest, as in both base colours.
        QVERIFY2(deferred.x() > 0.3f, "unlit: " + toText(deferred));
        QVERIFY2(deferred.x() >= deferred.y() && deferred.x() > deferred.z() + 0.05f,
                 "wrong hue for " + baseColor.name().toLatin1() + ": " + toText(deferred));
    }
};

QTEST_MAIN(ForwardReferenceTest)
#include "tst_forward.moc"
