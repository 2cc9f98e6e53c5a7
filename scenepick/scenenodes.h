// The nodes of a glTF file's scene, paired with the node objects that the runtime loader
// made of them. The 6.11 loader creates one node object per node of the scene, depth
// first, in the file's order of children, below nodes of its own: the file's k-th node
// in that order is the k-th of the last node objects below the loader. Cameras and lights
// are node objects of their own kind, a mesh's node is a model.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>

namespace scenefile {

struct SceneNode
{
    int index = -1;            // in the file's "nodes"
    int depth = 0;             // 0 for the scene's roots
    int parent = -1;           // the parent's position in the list; -1 for a root
    QObject *loaded = nullptr; // the loader's node object; null when the scene did not pair
};

// The nodes of scene `scene` of the file `json` (the scene the loader was given: the file's
// default one, or the one the user chose), depth first, parents first, paired with the
// node objects below `loader` (null: none). Empty when a
// node appears twice (the check in front of the loader refuses such files). When fewer
// node objects were loaded than the scene holds, no node is paired.
QList<SceneNode> sceneNodes(const QJsonObject &json, int scene, const QObject *loader);

} // namespace scenefile
