// Helpers of the inspector's tests (see paneltesting.h).
#include "paneltesting.h"

#include <QGuiApplication>
#include <QJSValue>
#include <QMetaObject>
#include <QQmlListReference>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtMath>
#include <QtTest>

namespace inspector {

QList<QObject *> listProperty(QObject *root, const char *name)
{
    QVariant value = root->property(name);
    if (value.canConvert<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    QList<QObject *> objects;
    const QVariantList items = value.toList();
    for (const QVariant &item : items)
        objects.append(item.value<QObject *>());
    return objects;
}

QQuickItem *entry(QQuickItem *list, int index)
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
    return item;
}

QQuickItem *findItem(QQuickItem *item, const char *className)
{
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (child->inherits(className))
            return child;
        if (QQuickItem *found = findItem(child, className))
            return found;
    }
    return nullptr;
}

void click(QQuickItem *item, QPointF pos)
{
    if (pos.x() < 0)
        pos = QPointF(item->width() / 2, item->height() / 2);
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, item->mapToScene(pos).toPoint());
}

void wheel(QQuickItem *item, QPointF pos, int notches)
{
    QWindow *window = item->window();
    const QPointF scenePos = item->mapToScene(pos);
    QWheelEvent event(scenePos, window->mapToGlobal(scenePos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &event);
}

QColor colorOf(QObject *item)
{
    return item->property("color").value<QColor>();
}

static void collectModels(QObject *object, QList<QObject *> &out)
{
    for (QObject *child : object->children()) {
        if (child->inherits("QQuick3DModel"))
            out.append(child);
        collectModels(child, out);
    }
}

QList<QObject *> models(QObject *loader)
{
    QList<QObject *> out;
    collectModels(loader, out);
    return out;
}

QPoint facingPixel(QQuickItem *view, QObject *model, QVector3D offset)
{
    auto *camera = view->property("camera").value<QObject *>();
    const QVector3D centre = model->property("scenePosition").value<QVector3D>();
    const QVector3D towardsCamera = (camera->property("scenePosition").value<QVector3D>() - centre).normalized();
    QVector3D horizontal(towardsCamera.x(), 0, towardsCamera.z());
    horizontal.normalize();
    const QVector3D point = centre + horizontal * offset.x() + QVector3D(0, offset.y(), 0) + towardsCamera * offset.z();
    QVector3D viewPos;
    QMetaObject::invokeMethod(view, "mapFrom3DScene", Q_RETURN_ARG(QVector3D, viewPos), Q_ARG(QVector3D, point));
    const qreal dpr = view->window()->devicePixelRatio();
    return (view->mapToScene(QPointF(viewPos.x(), viewPos.y())) * dpr).toPoint();
}

QVector3D chromaticity(const QVector3D &linear)
{
    const float sum = linear.x() + linear.y() + linear.z();
    return sum > 0 ? linear / sum : QVector3D(1, 1, 1) / 3;
}

} // namespace inspector
