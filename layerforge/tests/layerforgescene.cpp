// Loading, pinning, evaluation and projection helpers of the layerforge tests; see layerforgescene.h.
#include "layerforgescene.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QTest>
#include <QtMath>
#include <QtQuick/private/qquickanimation_p.h>

const QVector3D LayerforgeScene::cameraPosition(0.0f, 180.0f, 300.0f);

bool LayerforgeScene::load()
{
    if (!m_fixture.loadFromModule("Example", "Main"))
        return false;
    for (const char *id : { "donutSpin", "itemNodeSwing", "rectangleSpin" }) {
        auto *animation = m_fixture.byId<QQuickAbstractAnimation>(QString::fromLatin1(id));
        if (!animation) {
            qWarning("animation %s not found", id);
            return false;
        }
        // Pausing stops the clock first, so the seek to 0 sticks and undoes whatever has played
        // since loading.
        animation->pause();
        animation->setCurrentTime(0);
    }
    // Waiting comes after the pinning, so these frames already show the start pose.
    return m_fixture.waitFrames(3, 120000);
}

QVariant LayerforgeScene::eval(const QString &expression)
{
    QObject *root = m_fixture.root();
    QQmlExpression e(qmlContext(root), root, expression);
    const QVariant result = e.evaluate();
    // qFail records the failure without leaving the caller: the test function runs on with the
    // result returned below.
    if (e.hasError())
        QTest::qFail(qPrintable(e.error().toString()), __FILE__, __LINE__);
    return result;
}

QImage LayerforgeScene::frame()
{
    // Grabbing synchronises the scene and renders a new frame of it.
    return m_fixture.grab();
}

QPointF LayerforgeScene::project(const QVector3D &p, const QSize &window)
{
    // The camera looks along -z, so -d.z() is the depth and must be positive. For (0, 100, 134) in
    // 1280 x 720, d is (0, -80, -166), yNdc about -0.835, and the pixel about (640, 660).
    const QVector3D d = p - cameraPosition;
    const float tanHalf = qTan(qDegreesToRadians(cameraFovDeg / 2.0f));
    const float aspect = float(window.width()) / float(window.height());
    const float xNdc = d.x() / (-d.z() * tanHalf * aspect);
    const float yNdc = d.y() / (-d.z() * tanHalf);
    return QPointF((xNdc + 1.0f) / 2.0f * window.width(), (1.0f - yNdc) / 2.0f * window.height());
}

QVector3D LayerforgeScene::groundHit(const QPointF &pixel, const QSize &window)
{
    const float tanHalf = qTan(qDegreesToRadians(cameraFovDeg / 2.0f));
    const float aspect = float(window.width()) / float(window.height());
    const float xNdc = float(pixel.x()) / window.width() * 2.0f - 1.0f;
    const float yNdc = 1.0f - float(pixel.y()) / window.height() * 2.0f;
    const QVector3D direction(xNdc * tanHalf * aspect, yNdc * tanHalf, -1.0f);
    // Solves y = 0 along the ray, so `pixel` must lie below the window's middle: at the middle
    // this divides by zero, above it t is negative and the hit is behind the camera. Bottom centre
    // gives t of about 312 and z of about -12.
    const float t = -cameraPosition.y() / direction.y();
    return cameraPosition + t * direction;
}
