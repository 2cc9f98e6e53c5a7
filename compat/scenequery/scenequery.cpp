// Walks what a RuntimeLoader created (see scenequery.h).
#include "scenequery.h"
#include "gltfpairing.h"

#include <QJSEngine>
#include <QPointer>
#include <QQuickItem>
#include <QQmlListReference>
#include <QSet>

namespace compat {

namespace {

// Lists each material that a model uses once. Materials below the loader come first, in tree
// order, then those that live elsewhere, in order of first use.
QList<QObject *> usedMaterials(const QList<QObject *> &objects)
{
    QList<QObject *> used; // first use first
    QSet<QObject *> seen;
    for (QObject *object : objects) {
        if (!object->inherits(sceneclass::model))
            continue;
        const QQmlListReference materials(object, "materials");
        for (qsizetype i = 0; i < materials.count(); ++i) {
            QObject *material = materials.at(i);
            if (material && !seen.contains(material)) {
                seen.insert(material);
                used.append(material);
            }
        }
    }
    // The loader's own order (the file's) where it holds the material.
    QList<QObject *> ordered;
    for (QObject *object : objects) {
        // Taking the material out of `seen` both tests that a model uses it and leaves in `seen`
        // just the ones not found below the loader, which the last loop appends.
        if (object->inherits(sceneclass::material) && seen.remove(object))
            ordered.append(object);
    }
    for (QObject *material : std::as_const(used)) {
        if (seen.contains(material))
            ordered.append(material);
    }
    return ordered;
}

} // namespace

SceneQuery::SceneQuery(QObject *parent) : QObject(parent) {}

// throwError only marks the exception as pending and C++ code runs on, so callers must return at
// once on false. Without a QML engine the result is false and nothing is thrown.
bool SceneQuery::isLoader(QObject *loader, const char *function) const
{
    if (loader && loader->inherits(sceneclass::loader))
        return true;
    if (QJSEngine *engine = qjsEngine(this))
        engine->throwError(QJSValue::TypeError,
                           QStringLiteral("SceneQuery.%1: the first argument must be a RuntimeLoader, not %2")
                               .arg(QLatin1String(function),
                                    loader ? QString::fromLatin1(loader->metaObject()->className())
                                           : QStringLiteral("null")));
    return false;
}

QList<QObject *> SceneQuery::queryAll(QObject *loader, int kind) const
{
    QJSEngine *engine = qjsEngine(this);
    auto fail = [engine](const QString &message) {
        if (engine)
            engine->throwError(QJSValue::TypeError, message);
        return QList<QObject *>();
    };
    if (!isLoader(loader, "queryAll"))
        return {};

    const QList<QObject *> objects = loadedObjects(loader);
    switch (kind) {
    case Materials: return usedMaterials(objects);
    case Cameras:
    case Lights: {
        const char *wanted = kind == Cameras ? sceneclass::camera : sceneclass::light;
        QList<QObject *> found;
        for (QObject *object : std::as_const(objects)) {
            if (object->inherits(wanted))
                found.append(object);
        }
        return found;
    }
    }
    // Reached for a number outside the three kinds, which script can pass because `kind` is a
    // plain int.
    return fail(QStringLiteral("SceneQuery.queryAll: unknown kind %1 (use SceneQuery.Materials, "
                               "SceneQuery.Cameras or SceneQuery.Lights)")
                    .arg(kind));
}

bool SceneQuery::nameFromFile(QObject *loader) const
{
    if (!isLoader(loader, "nameFromFile"))
        return false;
    const GltfPairing pairing = pairWithFile(loader, readGltfJson(loader->property("source").toUrl()));
    // A mismatch is not reported further: the caller sees false, and no object has been renamed at
    // this point.
    if (!pairing.mismatch.isEmpty())
        return false;
    for (auto it = pairing.names.cbegin(); it != pairing.names.cend(); ++it) {
        // A name that is already set wins, so calling this again does not overwrite names given in
        // the meantime.
        if (it.key()->objectName().isEmpty())
            it.key()->setObjectName(it.value());
    }
    return true;
}

int SceneQuery::fitOrthographicCameras(QObject *loader, QObject *view) const
{
    if (!isLoader(loader, "fitOrthographicCameras"))
        return 0;
    auto *viewItem = qobject_cast<QQuickItem *>(view);
    const GltfPairing pairing = pairWithFile(loader, readGltfJson(loader->property("source").toUrl()));
    if (!viewItem || !pairing.mismatch.isEmpty())
        return 0;
    int fitted = 0;
    for (const auto &[camera, orthographic] : pairing.orthographicCameras) {
        const double ymag = orthographic.value(QLatin1String("ymag")).toDouble();
        // A missing ymag reads as 0 and is skipped here, which also keeps the division below from
        // a zero divisor. Written this way round, the test rejects NaN as well.
        if (!(ymag > 0))
            continue;
        // A magnification is view pixels per scene unit: 2 ymag units fill the view's
        // height, and the same scale across keeps circles round.
        auto fit = [camera = QPointer<QObject>(camera), viewItem, ymag] {
            if (!camera || viewItem->height() <= 0) // not laid out yet
                return;
            // With a view 600 pixels high and a ymag of 3, this is 600 / 6 = 100 pixels per unit.
            const double magnification = viewItem->height() / (2 * ymag);
            camera->setProperty("horizontalMagnification", magnification);
            camera->setProperty("verticalMagnification", magnification);
        };
        // Fits now if the view already has a height; otherwise the first change to a positive
        // height does it.
        fit();
        // With the camera as context object, the connection ends when the camera is destroyed, and
        // it ends with the view as its sender. The captured viewItem is thus not used after its
        // view is gone.
        QObject::connect(viewItem, &QQuickItem::heightChanged, camera, fit);
        // Counts cameras that are set up to follow the view, including those still waiting for it
        // to get a height.
        ++fitted;
    }
    return fitted;
}

} // namespace compat
