// The glTF file behind a RuntimeLoader's scene, paired with the objects the loader made
// of it, for what the 6.11 loader drops on the way: the names of nodes and materials and
// the orthographic cameras' extents.
//
// The loader keeps the file's node order, so the k-th camera, light and model below it
// (depth first) stand for the k-th node of the file's scene (depth first) that holds a
// camera, a light or a mesh; a model's materials are those of its mesh's primitives, in
// order, leaving out points and lines, which the loader drops. Every pair is checked
// (counts, each position against the node's translation, each material object for one
// material of the file, or for several that differ in their names only, which the loader
// makes one object of: it is named for all, "A / B"); on any mismatch nothing is paired,
// as a wrong name would mislead more than none. Materials that no primitive uses are not
// loaded, and pair with nothing.
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace compat {

// Class names of the engine's scene types (matched with QObject::inherits, so that
// subclasses count too).
namespace sceneclass {
inline constexpr char loader[] = "QQuick3DRuntimeLoader";
inline constexpr char material[] = "QQuick3DMaterial";
inline constexpr char model[] = "QQuick3DModel";
inline constexpr char camera[] = "QQuick3DCamera";
inline constexpr char orthographicCamera[] = "QQuick3DOrthographicCamera";
inline constexpr char light[] = "QQuick3DAbstractLight";
} // namespace sceneclass

struct GltfPairing
{
    // Names for the paired objects: cameras, lights and models take their node's name,
    // materials their glTF material's. Objects whose glTF name is empty are left out.
    QHash<QObject *, QString> names;
    // Each paired orthographic camera object with its glTF camera's "orthographic" object
    // (xmag, ymag, znear, zfar).
    QList<std::pair<QObject *, QJsonObject>> orthographicCameras;
    // Why nothing is paired; empty when everything is.
    QString mismatch;
};

// Every object below `loader`, depth first, parents before their children: the order in
// which the loader created them.
QList<QObject *> loadedObjects(const QObject *loader);

// The JSON of the glTF file at `source` (a .glb's JSON chunk, or a .gltf), read with the
// bounds checked; empty when the file cannot be read as glTF.
QJsonObject readGltfJson(const QUrl &source);

// Pairs the objects below `loader` with the nodes of `gltf`.
GltfPairing pairWithFile(const QObject *loader, const QJsonObject &gltf);

} // namespace compat
