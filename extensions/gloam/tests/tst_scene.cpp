// The fog in a whole scene: renders DemoScene (saved as gloam_scene.png next to the test for
// a look) and checks what a viewer sees: a spot cone is brighter than the fog beside it, the
// point lights glow, and the pillar hides the glow of the light behind it.
#include "quickfixture.h"
#include "pixels.h"

#include <QQuickWindow>
#include <QTest>
#include <QtQuick3D/private/qquick3dnode_p.h>
#include <QtQuick3D/private/qquick3dviewport_p.h>

class FogSceneTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void probes_data();
    void probes();
    void pillarHidesTheGlowBehindIt();

private:
    // Window pixel of a scene position.
    QPoint pixelOf(const QVector3D &scene) const
    {
        auto *view = qobject_cast<QQuick3DViewport *>(m_fixture->byId("view"));
        const QVector3D p = view->mapFrom3DScene(scene);
        return QPoint(int(p.x()), int(p.y())) * m_image.devicePixelRatio();
    }
    QVector3D position(const char *id) const
    {
        return qobject_cast<QQuick3DNode *>(m_fixture->byId(QString::fromLatin1(id)))->scenePosition();
    }
    static float luminance(const QImage &image, QPoint p, int radius = 3)
    {
        const QVector4D c
            = pixels::mean(image, QRect(p - QPoint(radius, radius), QSize(2 * radius + 1, 2 * radius + 1)));
        return 0.2126f * c.x() + 0.7152f * c.y() + 0.0722f * c.z();
    }

    std::unique_ptr<QuickFixture> m_fixture;
    QImage m_image;
};

void FogSceneTest::initTestCase()
{
    m_fixture = std::make_unique<QuickFixture>();
    QVERIFY(m_fixture->load(QUrl::fromLocalFile(QStringLiteral(GLOAM_TESTS_DIR "/DemoScene.qml"))));
    QVERIFY(m_fixture->waitFrames(5));
    m_image = m_fixture->grab();
    QVERIFY(!m_image.isNull());
    m_image.save(QStringLiteral("gloam_scene.png"));
}

void FogSceneTest::probes_data()
{
    QTest::addColumn<QVector3D>("brighter");
    QTest::addColumn<QVector3D>("darker");
    QTest::addColumn<float>("ratio");
    // Fog inside the left cone, 300 units below the light, against fog beside the cone.
    QTest::newRow("left spot cone") << QVector3D(-700, 500, 0) << QVector3D(-1050, 500, 0) << 1.5f;
    QTest::newRow("right spot cone") << QVector3D(550, 500, -200) << QVector3D(900, 500, -200) << 1.5f;
    // The glow around each point light against the fog 300 units above it.
    QTest::newRow("red glow") << QVector3D(-250, 250, 500) << QVector3D(-250, 550, 500) << 1.5f;
    QTest::newRow("green glow") << QVector3D(300, 250, 500) << QVector3D(300, 550, 500) << 1.5f;
}

void FogSceneTest::probes()
{
    QFETCH(QVector3D, brighter);
    QFETCH(QVector3D, darker);
    QFETCH(float, ratio);
    const QPoint a = pixelOf(brighter), b = pixelOf(darker);
    QVERIFY(QRect(QPoint(), m_image.size()).contains(a) && QRect(QPoint(), m_image.size()).contains(b));
    const float la = luminance(m_image, a), lb = luminance(m_image, b);
    QVERIFY2(la > ratio * lb, qPrintable(QStringLiteral("%1 at (%2, %3) vs %4 at (%5, %6)")
                                             .arg(la)
                                             .arg(a.x())
                                             .arg(a.y())
                                             .arg(lb)
                                             .arg(b.x())
                                             .arg(b.y())));
}

// The pillar's face in front of the light behind it: with the pillar hidden the ray runs on
// through the glow, with it shown only the fog in front of the pillar is left.
void FogSceneTest::pillarHidesTheGlowBehindIt()
{
    const QPoint face = pixelOf(QVector3D(0, 350, -170));
    const float shown = luminance(m_image, face);
    QObject *pillar = m_fixture->byId("pillar");
    pillar->setProperty("visible", false);
    m_fixture->waitFrames(3);
    const float hidden = luminance(m_fixture->grab(), face);
    pillar->setProperty("visible", true);
    QVERIFY2(hidden > 1.3f * shown,
             qPrintable(QStringLiteral("%1 without the pillar, %2 with it").arg(hidden).arg(shown)));
}

QTEST_MAIN(FogSceneTest)
#include "tst_scene.moc"
