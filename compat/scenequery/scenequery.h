// SceneQuery: the objects of a scene that a RuntimeLoader has loaded, by kind, as lists
// of the engine's own objects. It stands in for RuntimeLoader.queryAll, which the loader
// gains only with Qt 6.12:
//     SceneQuery.queryAll(loader, SceneQuery.Materials)  // later: loader.queryAll(RuntimeLoader.Materials)
// Only public API is used; the one thing assumed of the loader is that the objects it
// creates are QObject descendants of it, in the order it created them.
//
// It also makes up for what else the 6.11 loader loses from a glTF file: the names of
// nodes and materials, and the extents of orthographic cameras (nameFromFile,
// fitOrthographicCameras; both go once the loader keeps them).
#pragma once

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace compat {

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

    // Gives the loaded cameras, lights and models their nodes' names from the loader's
    // file, and the materials the names of the file's materials (through each model's
    // mesh primitives), where the file names them and the object has no name yet.
    // Returns whether the loaded scene and the file were paired (gltfpairing.h); when
    // they do not match, nothing is named.
    Q_INVOKABLE bool nameFromFile(QObject *loader) const;

    // Shows the loaded orthographic cameras as the file defines them, undistorted in
    // `view` (a View3D): the file's ymag is half the view's height and the horizontal
    // extent follows the view's aspect, kept up to date as the view is resized (the
    // 6.11 loader makes magnifications 2 xmag and 2 ymag of them, for any view).
    // Returns the number of cameras fitted; none when the file does not pair.
    Q_INVOKABLE int fitOrthographicCameras(QObject *loader, QObject *view) const;

private:
    bool isLoader(QObject *loader, const char *function) const;
};

} // namespace compat
