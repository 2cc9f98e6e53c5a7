// SceneQuery: the objects of a scene that a RuntimeLoader has loaded, by kind, as lists
// of the engine's own objects. It stands in for RuntimeLoader.queryAll, which the loader
// gains only with Qt 6.12:
//     SceneQuery.queryAll(loader, SceneQuery.Materials)  // later: loader.queryAll(RuntimeLoader.Materials)
// Only public API is used; the one thing assumed of the loader is that the objects it
// creates are QObject descendants of it, in the order it created them.
#pragma once

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class SceneQuery : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Kind { Materials, Cameras, Lights };
    Q_ENUM(Kind)

    explicit SceneQuery(QObject *parent = nullptr);

    // The loaded scene's objects of `kind` below `loader`, each once:
    // - Materials: those that the scene's models use, in the order in which the loader
    //   holds them (6.11 creates them as the nodes first use them), then any that a
    //   model takes from outside the scene;
    // - Cameras, Lights: depth first, in the order of the scene's nodes.
    // Empty while nothing is loaded. A loader that is no RuntimeLoader, or an unknown
    // kind, raises a JavaScript error and gives an empty list.
    Q_INVOKABLE QList<QObject *> queryAll(QObject *loader, int kind) const;
};
