// Walks what a RuntimeLoader created (see scenequery.h).
#include "scenequery.h"

#include <QJSEngine>
#include <QQmlListReference>
#include <QSet>

namespace {

// Class names of the engine's scene types (matched with QObject::inherits, so that
// subclasses count too).
constexpr char loaderClass[] = "QQuick3DRuntimeLoader";
constexpr char materialClass[] = "QQuick3DMaterial";
constexpr char modelClass[] = "QQuick3DModel";
constexpr char cameraClass[] = "QQuick3DCamera";
constexpr char lightClass[] = "QQuick3DAbstractLight";

// Every descendant of `object`, depth first, parents before their children.
void collectDescendants(const QObject *object, QList<QObject *> &out)
{
    for (QObject *child : object->children()) {
        out.append(child);
        collectDescendants(child, out);
    }
}

QList<QObject *> usedMaterials(const QList<QObject *> &objects)
{
    QList<QObject *> used; // first use first
    QSet<QObject *> seen;
    for (QObject *object : objects) {
        if (!object->inherits(modelClass))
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
        if (object->inherits(materialClass) && seen.remove(object))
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

QList<QObject *> SceneQuery::queryAll(QObject *loader, int kind) const
{
    QJSEngine *engine = qjsEngine(this);
    auto fail = [engine](const QString &message) {
        if (engine)
            engine->throwError(QJSValue::TypeError, message);
        return QList<QObject *>();
    };
    if (!loader || !loader->inherits(loaderClass))
        return fail(QStringLiteral("SceneQuery.queryAll: the first argument must be a RuntimeLoader, not %1")
                        .arg(loader ? QString::fromLatin1(loader->metaObject()->className())
                                    : QStringLiteral("null")));

    QList<QObject *> objects;
    collectDescendants(loader, objects);
    switch (kind) {
    case Materials:
        return usedMaterials(objects);
    case Cameras:
    case Lights: {
        const char *wanted = kind == Cameras ? cameraClass : lightClass;
        QList<QObject *> found;
        for (QObject *object : std::as_const(objects)) {
            if (object->inherits(wanted))
                found.append(object);
        }
        return found;
    }
    }
    return fail(QStringLiteral("SceneQuery.queryAll: unknown kind %1 (use SceneQuery.Materials, "
                               "SceneQuery.Cameras or SceneQuery.Lights)").arg(kind));
}
