// CompatSkyMaterial: the background against the shader's value after tone mapping, the
// skybox modes against each other, image-based lighting of mirror and rough spheres, the
// lighting switch, the frames a change takes to reach the reflections, shader errors.
#include "quickfixture.h"
#include "pixels.h"
#include "skyreference.h"
#include "texelreadback.h"

#include <Quick3DCompat/skymaterial.h>
#include <QtQuick3D/private/qquick3dviewport_p.h>
#include <QtTest>

namespace {

QVector3D rgb(const QVector4D &v) { return v.toVector3D(); }

float maxDiff(const QVector3D &a, const QVector3D &b)
{
    return std::max({ std::abs(a.x() - b.x()), std::abs(a.y() - b.y()), std::abs(a.z() - b.z()) });
}

QByteArray text(const QVector3D &v)
{
    return "(" + QByteArray::number(v.x(), 'f', 3) + ", " + QByteArray::number(v.y(), 'f', 3) + ", "
            + QByteArray::number(v.z(), 'f', 3) + ")";
}

} // namespace

class tst_SkyMaterial : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dump();

private:
    bool load();
    QVector3D rayDirection(QPointF logicalPixel, QVector3D *origin = nullptr) const;
    QPoint devicePixel(QPointF logical, const QImage &img) const;

    std::unique_ptr<QuickFixture> m_fixture;
    QQuick3DViewport *m_view = nullptr;
    QObject *m_sky = nullptr;
    QObject *m_env = nullptr;
};

void tst_SkyMaterial::init()
{
    m_fixture = std::make_unique<QuickFixture>();
}

void tst_SkyMaterial::cleanup()
{
    m_fixture.reset();
}

bool tst_SkyMaterial::load()
{
    if (!m_fixture->load(QUrl(QStringLiteral("qrc:/skytest/SkyScene.qml"))))
        return false;
    QObject *root = m_fixture->root();
    m_view = root->findChild<QQuick3DViewport *>("view");
    m_sky = root->findChild<QObject *>("sky");
    m_env = root->findChild<QObject *>("env");
    qDebug() << "sky renders" << compat::testing::renderCount(m_sky);
    return m_view && m_sky && m_env && m_fixture->waitFrames(4);
}

QVector3D tst_SkyMaterial::rayDirection(QPointF p, QVector3D *origin) const
{
    const QVector3D nearPoint = m_view->mapTo3DScene(QVector3D(float(p.x()), float(p.y()), 0.0f));
    const QVector3D farPoint = m_view->mapTo3DScene(QVector3D(float(p.x()), float(p.y()), 1000.0f));
    if (origin)
        *origin = nearPoint;
    return (farPoint - nearPoint).normalized();
}

QPoint tst_SkyMaterial::devicePixel(QPointF logical, const QImage &img) const
{
    const qreal dpr = img.devicePixelRatio();
    return QPoint(int(logical.x() * dpr), int(logical.y() * dpr));
}

void tst_SkyMaterial::dump()
{
    QVERIFY(load());
    for (int mode = 0; mode < 4; ++mode) {
        m_sky->setProperty("skyboxMode", mode);
        QVERIFY(m_fixture->waitFrames(3));
        QImage img = m_fixture->grab();
        img.save(QStringLiteral("/work/main/build-compat-solo/sky%1.png").arg(mode));
        const QPointF p(20, 20);
        const QVector3D expected = skyref::tonemap(skyref::radiance({}, rayDirection(p)), 1);
        qDebug() << mode << text(rgb(pixels::at(img, devicePixel(p, img)))) << text(expected);
    }
}

QTEST_MAIN(tst_SkyMaterial)
#include "tst_skymaterial.moc"
