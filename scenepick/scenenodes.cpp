// Pairing a glTF file's scene nodes with the loaded node objects (see scenenodes.h).
#include "scenenodes.h"

#include <QJsonArray>
#include <QSet>

namespace scenefile {
namespace {

// The node objects below `object` that the loader made, depth first, parents first.
void collectNodes(const QObject *object, QList<QObject *> &nodes)
{
    for (QObject *child : object->children()) {
        if (!child->inherits("QQuick3DNode"))
            continue;
        nodes.append(child);
        collectNodes(child, nodes);
    }
}

} // namespace

QList<SceneNode> sceneNodes(const QJsonObject &json, int scene, const QObject *loader)
{
    const QJsonArray scenes = json.value(QLatin1String("scenes")).toArray();
    const QJsonArray nodes = json.value(QLatin1String("nodes")).toArray();
    const QJsonObject shown = scenes.at(scene).toObject();
    QList<SceneNode> order;
    QSet<int> seen;
    struct Pending
    {
        int index;
        int depth;
        int parent;
    };
    QList<Pending> pending;
    const QJsonArray roots = shown.value(QLatin1String("nodes")).toArray();
    for (qsizetype i = roots.size() - 1; i >= 0; --i)
        pending.append({ roots.at(i).toInt(-1), 0, -1 });
    while (!pending.isEmpty()) {
        const Pending next = pending.takeLast();
        if (next.index < 0 || next.index >= nodes.size() || seen.contains(next.index))
            return {};
        seen.insert(next.index);
        const int position = int(order.size());
        order.append({ next.index, next.depth, next.parent, nullptr });
        const QJsonArray children = nodes.at(next.index).toObject().value(QLatin1String("children")).toArray();
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            pending.append({ children.at(i).toInt(-1), next.depth + 1, position });
    }

    if (!loader)
        return order;
    QList<QObject *> loaded;
    collectNodes(loader, loaded);
    // The loader may put nodes of its own above the file's: the file's are the last ones.
    const qsizetype first = loaded.size() - order.size();
    if (first >= 0) {
        for (qsizetype i = 0; i < order.size(); ++i)
            order[i].loaded = loaded.at(first + i);
    }
    return order;
}

} // namespace scenefile
