// The G-buffer as the lighting reads it: the three targets are shown through the real
// providers by a probe material put on the lighting quad in place of the lighting, with
// the sky, 2D-item and transparent sub-passes kept from drawing over it, and compared at
// known pixels with values worked out here from the scene's geometry and materials.
#include "layerforgescene.h"
#include "pixels.h"

#include <QQmlComponent>
#include <QQmlListReference>
#include <QtMath>
#include <QtTest>

namespace {

struct Texel
{
    QVector3D rgb;
    float a;
};

// Expected contents of the three targets at one pixel, with tolerances.
struct GBufferTexels
{
    Texel t[3];
};

} // namespace

Q_DECLARE_METATYPE(GBufferTexels)

class GBufferTest : public QObject
{
    Q_OBJECT

private:
    LayerforgeScene m_scene;
    QObject *m_probeMaterial = nullptr;

    // The value of target `target` at `pixel`, rgb or alpha (in x), read through the
    // probe mapped around `center` with gain `scale`.
    QVector3D probe(int target, bool alpha, QPoint pixel, QVector3D center, float scale)
    {
        m_probeMaterial->setProperty("probeTarget", target);
        m_probeMaterial->setProperty("probeAlpha", alpha);
        m_probeMaterial->setProperty("probeCenter", center);
        m_probeMaterial->setProperty("probeScale", scale);
        const QImage image = m_scene.frame();
        const qreal dpr = m_scene.fixture().window()->devicePixelRatio();
        const QVector4D shown = pixels::at(image, (QPointF(pixel) * dpr).toPoint());
        // The window shows the main colour target sRGB-encoded.
        const QVector3D written = pixels::linearFromSrgb(shown);
        return (written - QVector3D(0.5f, 0.5f, 0.5f)) / scale + center;
    }

    Texel probeTexel(int target, QPoint pixel, QVector3D center, float scale)
    {
        return { probe(target, false, pixel, center, scale),
                 probe(target, true, pixel, QVector3D(0.5f, 0.5f, 0.5f), 1.0f).x() };
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_scene.load());
        QQmlComponent component(&m_scene.fixture().engine(), QUrl(QStringLiteral("qrc:/fixtures/GBufferProbe.qml")));
        m_probeMaterial = component.createWithInitialProperties(
            { { "provider0", QVariant::fromValue(m_scene.byId("gbuffer0Provider")) },
              { "provider1", QVariant::fromValue(m_scene.byId("gbuffer1Provider")) },
              { "provider2", QVariant::fromValue(m_scene.byId("gbuffer2Provider")) } });
        QVERIFY2(m_probeMaterial, qPrintable(component.errorString()));
        m_probeMaterial->setParent(m_scene.fixture().root());
        QQmlListReference materials(m_scene.byId("deferredLightingQuad"), "materials");
        materials.clear();
        materials.append(m_probeMaterial);
        // Only the G-buffer as the quad shows it reaches the window: the sky is tested
        // nowhere, the transparent sub-pass leaves the colour as it is and the 2D items are hidden.
        m_scene.eval(QStringLiteral("view3D.environment.backgroundMode = SceneEnvironment.Transparent"));
        m_scene.eval(QStringLiteral("transparentItemPass.commands[1].targetBlend0.srcColor = RenderTargetBlend.Zero"));
        m_scene.eval(QStringLiteral("transparentItemPass.commands[1].targetBlend0.dstColor = RenderTargetBlend.One"));
        m_scene.eval(QStringLiteral("spinningRectangle.parent.parent.visible = false"));
        m_scene.frame();
    }

    // The depth texture is the one input the pass cannot do without.
    void passWithoutDepthTextureIsAnError()
    {
        QQmlComponent component(&m_scene.fixture().engine());
        component.setData("import Example\nGBufferPass { layerMask: 1 }\n",
                          QUrl(QStringLiteral("qrc:/fixtures/nodepth.qml")));
        std::unique_ptr<QObject> pass(component.create());
        QVERIFY(!pass);
        QVERIFY2(component.errorString().contains(QLatin1String("depthTexture")), qPrintable(component.errorString()));
    }

    void texelsAtKnownPixels_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<GBufferTexels>("expected");
        QTest::addColumn<float>("normalTolerance");
        QTest::addColumn<float>("positionTolerance");

        const QSize window(1280, 720);
        const QVector3D brown = pixels::linearFromSrgb(QColor("brown"));
        const QVector3D gold = pixels::linearFromSrgb(QColor("#ffcc00"));
        const QVector3D up(0.5f, 1.0f, 0.5f);

        QTest::newRow("no geometry (sky)")
            << QPoint(640, 36)
            << GBufferTexels { { { QVector3D(), 0.0f }, { QVector3D(), 0.0f }, { QVector3D(), 0.0f } } } << 0.01f
            << 0.5f;
        for (const QPoint pixel : { QPoint(20, 700), QPoint(1260, 700), QPoint(1100, 560) }) {
            const QVector3D hit = LayerforgeScene::groundHit(QPointF(pixel) + QPointF(0.5, 0.5), window);
            QTest::addRow("ground at %d,%d", pixel.x(), pixel.y())
                << pixel << GBufferTexels { { { brown, 0.0f }, { up, 0.5f }, { hit, 1.0f } } } << 0.01f << 3.0f;
        }
        // The outermost front point of the donut's tube faces the camera along +z.
        const QVector3D donutFront(0.0f, 100.0f, 4.0f + 100.0f + 30.0f);
        QTest::newRow("donut, outer front")
            << LayerforgeScene::project(donutFront, window).toPoint()
            << GBufferTexels { { { gold, 0.0f }, { QVector3D(0.5f, 0.5f, 1.0f), 0.5f }, { donutFront, 1.0f } } }
            << 0.05f << 2.0f;
    }

    void texelsAtKnownPixels()
    {
        QFETCH(QPoint, pixel);
        QFETCH(GBufferTexels, expected);
        QFETCH(float, normalTolerance);
        QFETCH(float, positionTolerance);

        const float colorTolerance = 0.015f;
        const Texel t0 = probeTexel(0, pixel, QVector3D(0.5f, 0.5f, 0.5f), 1.0f);
        const Texel t1 = probeTexel(1, pixel, QVector3D(0.5f, 0.5f, 0.5f), 1.0f);
        // Positions span hundreds of units: read them with a gain of 1/64 around the
        // expected value, which keeps a quarter-unit resolution.
        const Texel t2 = probeTexel(2, pixel, expected.t[2].rgb, 1.0f / 64.0f);

        const auto near = [](const QVector3D &a, const QVector3D &b, float tol) {
            const QVector3D d = a - b;
            return qAbs(d.x()) <= tol && qAbs(d.y()) <= tol && qAbs(d.z()) <= tol;
        };
        const auto text = [](const Texel &t) { return toText(QVector4D(t.rgb, t.a)); };
        QVERIFY2(near(t0.rgb, expected.t[0].rgb, colorTolerance) && qAbs(t0.a - expected.t[0].a) <= colorTolerance,
                 "target 0: " + text(t0) + " expected " + text(expected.t[0]));
        QVERIFY2(near(t1.rgb, expected.t[1].rgb, normalTolerance) && qAbs(t1.a - expected.t[1].a) <= colorTolerance,
                 "target 1: " + text(t1) + " expected " + text(expected.t[1]));
        QVERIFY2(near(t2.rgb, expected.t[2].rgb, positionTolerance) && qAbs(t2.a - expected.t[2].a) <= colorTolerance,
                 "target 2: " + text(t2) + " expected " + text(expected.t[2]));
    }

    // The cone blends, so the G-buffer holds what lies behind it: the same texels with
    // the cone shown or hidden, and the clear value where only sky is behind it.
    void transparentConeIsNotWritten_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<bool>("emptyBehind");
        QTest::addColumn<QVector3D>("positionCenter");
        QTest::addColumn<float>("positionScale");
        QTest::newRow("cone over the donut's far side")
            << QPoint(640, 480) << false << QVector3D(0.0f, 100.0f, -50.0f) << 1.0f / 256.0f;
        QTest::newRow("cone tip over the sky") << QPoint(640, 350) << true << QVector3D() << 1.0f;
    }

    void transparentConeIsNotWritten()
    {
        QFETCH(QPoint, pixel);
        QFETCH(bool, emptyBehind);
        QFETCH(QVector3D, positionCenter);
        QFETCH(float, positionScale);
        QObject *cone = m_scene.byId(QStringLiteral("cone"));
        const auto readAll = [&](Texel *texels) {
            for (int target = 0; target < 3; ++target)
                texels[target] = target == 2 ? probeTexel(2, pixel, positionCenter, positionScale)
                                             : probeTexel(target, pixel, QVector3D(0.5f, 0.5f, 0.5f), 1.0f);
        };
        Texel shown[3], hidden[3];
        readAll(shown);
        cone->setProperty("visible", false);
        readAll(hidden);
        cone->setProperty("visible", true);

        for (int target = 0; target < 3; ++target) {
            const QVector4D a(shown[target].rgb, shown[target].a);
            const QVector4D b(hidden[target].rgb, hidden[target].a);
            // Two 8-bit steps of the probe's mapping.
            const float tolerance = target == 2 ? 0.01f / positionScale : 0.01f;
            QVERIFY2(
                pixels::maxRgbDiff(a, b) <= tolerance && qAbs(a.w() - b.w()) <= 0.01f,
                qPrintable(
                    QStringLiteral("target %1: %2 with the cone, %3 without").arg(target).arg(toText(a), toText(b))));
            if (emptyBehind)
                QVERIFY2(a.length() <= 0.01f, "target " + QByteArray::number(target) + ": " + toText(a));
            else
                QCOMPARE_GT(shown[2].a, 0.99f);
        }
    }
};

QTEST_MAIN(GBufferTest)
#include "tst_gbuffer.moc"
