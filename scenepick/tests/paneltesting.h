// Shared helpers of the inspector's in-process tests: the window's objects by id, the
// lists on `root` as C++ lists, clicks on items through the window, and where a model of
// the loaded scene shows in the view.
#pragma once

#include "quickfixture.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QQuickItem>
#include <QVector3D>
#include <QVector4D>

namespace inspector {

// The objects of a `var` list property on `root` (sceneMaterials, sceneCameras, sceneLights).
QList<QObject *> listProperty(QObject *root, const char *name);
// The delegate of entry `index` of the ListView `list`, or null.
QQuickItem *entry(QQuickItem *list, int index);
// The first item below `item` whose class inherits `className` (e.g. "QQuickSwitch").
QQuickItem *findItem(QQuickItem *item, const char *className);
// A left click at `pos` (item coordinates, default its centre) through the window.
void click(QQuickItem *item, QPointF pos = QPointF(-1, -1));
// The wheel turned by `notches` (positive: away from the user) at `pos` in `item`.
void wheel(QQuickItem *item, QPointF pos, int notches);
// The colour of the Label text or Rectangle fill of an item.
QColor colorOf(QObject *item);
// The loaded scene's models below `loader`, depth first.
QList<QObject *> models(QObject *loader);
// The window pixel (device pixels) that shows a point of `model`'s surface facing the
// view's camera: the model's centre moved by offset.x() horizontally and offset.z() in
// all directions towards the camera, and by offset.y() upwards (scene units).
QPoint facingPixel(QQuickItem *view, QObject *model, QVector3D offset);
// Channels divided by their sum (a colour's chromaticity); (1/3, 1/3, 1/3) for black.
QVector3D chromaticity(const QVector3D &linear);

} // namespace inspector
