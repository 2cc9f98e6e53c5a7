// Pairs a loaded scene with its glTF file (see gltfpairing.h).
#include "gltfpairing.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlListReference>
#include <QSet>
#include <QVector3D>
#include <QtEndian>

namespace compat {

namespace {

// A .gltf larger than this is not read for names (a .glb's JSON chunk neither).
constexpr qint64 maxJsonBytes = qint64(64) << 20;

// Appends each child before descending into it, so a parent precedes its whole subtree and
// siblings keep the order of children(). pairWithFile matches by index and depends on this.
void collect(const QObject *object, QList<QObject *> &out)
{
    for (QObject *child : object->children()) {
        out.append(child);
        collect(child, out);
    }
}

// The node's translation: its "translation", the last column of its "matrix", or zero.
QVector3D translationOf(const QJsonObject &node)
{
    const QJsonArray t = node.value(QLatin1String("translation")).toArray();
    if (t.size() == 3)
        return QVector3D(t[0].toDouble(), t[1].toDouble(), t[2].toDouble());
    const QJsonArray m = node.value(QLatin1String("matrix")).toArray();
    // glTF stores matrices by column, so elements 12 to 14 are the x, y and z of the last one.
    if (m.size() == 16)
        return QVector3D(m[12].toDouble(), m[13].toDouble(), m[14].toDouble());
    return {};
}

bool samePosition(const QVector3D &a, const QVector3D &b)
{
    // The loader stores the file's 32-bit floats; allow for rounding relative to the size.
    const float scale = 1.0f + std::max(a.length(), b.length());
    // The tolerance is 1e-4 near the origin and grows with distance: for vectors of length 100 it
    // is about 0.0101.
    return (a - b).length() <= 1e-4f * scale;
}

// The nodes of the file's scene, depth first, each once (a node listed twice, or a
// cycle, is not followed again).
QList<QJsonObject> sceneNodes(const QJsonObject &gltf)
{
    const QJsonArray nodes = gltf.value(QLatin1String("nodes")).toArray();
    const QJsonArray scenes = gltf.value(QLatin1String("scenes")).toArray();
    // A missing "scene" means scene 0. QJsonArray::at gives an undefined value for an index out of
    // range, so a file without scenes ends up with no roots.
    const QJsonArray roots
        = scenes.at(gltf.value(QLatin1String("scene")).toInt(0)).toObject().value(QLatin1String("nodes")).toArray();
    QList<QJsonObject> out;
    QSet<int> seen;
    QList<int> stack;
    // Pushed last to first because takeLast pops from the end. With roots 0 and 3, and children 1
    // and 2 under node 0, the result is 0, 1, 2, 3.
    for (qsizetype i = roots.size() - 1; i >= 0; --i)
        stack.append(roots.at(i).toInt(-1));
    while (!stack.isEmpty()) {
        const int index = stack.takeLast();
        // Entries that are no integers arrive as -1 and are dropped with the out of range ones.
        // `seen` is what ends the loop on a cyclic file.
        if (index < 0 || index >= nodes.size() || seen.contains(index))
            continue;
        seen.insert(index);
        const QJsonObject node = nodes.at(index).toObject();
        out.append(node);
        const QJsonArray children = node.value(QLatin1String("children")).toArray();
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            stack.append(children.at(i).toInt(-1));
    }
    return out;
}

// Whether the importer draws the primitive: it drops points and lines (modes 0 to 3).
bool isDrawn(const QJsonObject &primitive)
{
    // A primitive without a mode counts as 4, glTF's default of triangles, and so is drawn.
    const int mode = primitive.value(QLatin1String("mode")).toInt(4);
    return mode < 0 || mode > 3;
}

// Whether two glTF materials differ in their names only: the loader makes one object of
// such materials.
bool sameApartFromName(QJsonObject a, QJsonObject b)
{
    a.remove(QLatin1String("name"));
    b.remove(QLatin1String("name"));
    return a == b;
}

} // namespace

QList<QObject *> loadedObjects(const QObject *loader)
{
    QList<QObject *> out;
    collect(loader, out);
    return out;
}

QJsonObject readGltfJson(const QUrl &source)
{
    // qrc:/a/b.gltf becomes :/a/b.gltf, the form QFile opens. A URL that is neither qrc nor a
    // local file leaves the path empty and gives an empty object.
    const QString path = source.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + source.path()
                         : source.isLocalFile()                  ? source.toLocalFile()
                                                                 : QString();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray json;
    // Twenty bytes cover the GLB header plus the first chunk's length and type. In a .gltf they
    // are already the start of the text, so they are put back in front of the rest below.
    const QByteArray header = file.read(20);
    if (header.startsWith("glTF")) {
        // GLB: 12-byte header, then the JSON chunk's length and type.
        if (header.size() < 20)
            return {};
        const qint64 length = qFromLittleEndian<quint32>(header.constData() + 12);
        const quint32 type = qFromLittleEndian<quint32>(header.constData() + 16);
        // Checked before the read, so a length field that claims more than the limit or the rest
        // of the file is never used to size a buffer.
        if (type != 0x4E4F534A || length > maxJsonBytes || length > file.size() - 20)
            return {};
        json = file.read(length);
    } else {
        if (file.size() > maxJsonBytes)
            return {};
        json = header + file.readAll();
    }
    return QJsonDocument::fromJson(json).object();
}

GltfPairing pairWithFile(const QObject *loader, const QJsonObject &gltf)
{
    GltfPairing pairing;
    // Earlier kinds may already have filled the results when a later check fails. Both are
    // emptied, so a caller gets either the full pairing or just the reason.
    auto fail = [&pairing](const QString &why) {
        pairing.names.clear();
        pairing.orthographicCameras.clear();
        pairing.mismatch = why;
        return pairing;
    };

    // The nodes that become cameras, lights and models, in the file's order.
    const QList<QJsonObject> nodes = sceneNodes(gltf);
    const struct Kind
    {
        const char *objectClass;
        const char *nodeKey; // what a node holds to become such an object
        const char *label; // in messages, singular
    } kinds[] = { { sceneclass::camera, "camera", "camera" },
                  { sceneclass::light, "KHR_lights_punctual", "light" },
                  { sceneclass::model, "mesh", "model" } };
    // Cameras and meshes are direct keys of a node, while a light sits at
    // extensions.KHR_lights_punctual.light. Only presence counts, so an index of 0 is a hit too.
    auto holds = [](const QJsonObject &node, const char *key) {
        return node.contains(QLatin1String(key))
               || node.value(QLatin1String("extensions"))
                      .toObject()
                      .value(QLatin1String(key))
                      .toObject()
                      .contains(QLatin1String("light"));
    };
    const QList<QObject *> objects = loadedObjects(loader);
    // Each loaded material with the indices of the file's materials it stands for.
    QHash<QObject *, QList<int>> materialIndices;

    const QJsonArray meshes = gltf.value(QLatin1String("meshes")).toArray();
    const QJsonArray materials = gltf.value(QLatin1String("materials")).toArray();
    const QJsonArray cameras = gltf.value(QLatin1String("cameras")).toArray();
    for (const Kind &kind : kinds) {
        QList<QObject *> loaded;
        for (QObject *object : objects) {
            if (object->inherits(kind.objectClass))
                loaded.append(object);
        }
        QList<QJsonObject> fileNodes;
        for (const QJsonObject &node : nodes) {
            if (holds(node, kind.nodeKey))
                fileNodes.append(node);
        }
        // Equal counts let the loop below index both lists with k. An empty `gltf`, as from an
        // unreadable file, fails here once the loader holds a camera, light or model.
        if (loaded.size() != fileNodes.size())
            return fail(QStringLiteral("%1 %2s loaded, %3 in the file")
                            .arg(loaded.size())
                            .arg(QLatin1String(kind.label))
                            .arg(fileNodes.size()));
        for (qsizetype k = 0; k < loaded.size(); ++k) {
            QObject *object = loaded[k];
            const QJsonObject &node = fileNodes[k];
            // Equal counts alone would accept the same objects in another order; the position ties
            // each one to its node.
            if (!samePosition(object->property("position").value<QVector3D>(), translationOf(node)))
                return fail(QStringLiteral("%1 %2 is not where its node is").arg(QLatin1String(kind.label)).arg(k));
            pairing.names.insert(object, node.value(QLatin1String("name")).toString());

            // Comparing pointers works because the sceneclass arrays are inline variables, each
            // with one address in the program. Other cameras are paired for their name only.
            if (kind.objectClass == sceneclass::camera && object->inherits(sceneclass::orthographicCamera)) {
                const QJsonObject camera = cameras.at(node.value(QLatin1String("camera")).toInt(-1)).toObject();
                if (camera.value(QLatin1String("type")).toString() != QLatin1String("orthographic"))
                    return fail(QStringLiteral("camera %1 is no orthographic camera in the file").arg(k));
                pairing.orthographicCameras.append({ object, camera.value(QLatin1String("orthographic")).toObject() });
            }
            if (kind.objectClass != sceneclass::model)
                continue;
            QJsonArray primitives;
            for (const QJsonValue &primitive : meshes.at(node.value(QLatin1String("mesh")).toInt(-1))
                                                   .toObject()
                                                   .value(QLatin1String("primitives"))
                                                   .toArray()) {
                if (isDrawn(primitive.toObject()))
                    primitives.append(primitive);
            }
            QQmlListReference used(object, "materials");
            // Entry p of the materials list is matched with drawn primitive p. A mesh of one
            // triangle primitive and one line primitive therefore needs one material, not two.
            if (used.count() != primitives.size())
                return fail(QStringLiteral("model %1 has %2 materials, its mesh %3 primitives")
                                .arg(k)
                                .arg(used.count())
                                .arg(primitives.size()));
            for (qsizetype p = 0; p < primitives.size(); ++p) {
                QObject *material = used.at(p);
                // A primitive without a material gets index -1, for which materials.at gives an
                // empty object. It goes through the same checks as a nameless material.
                const int index = primitives.at(p).toObject().value(QLatin1String("material")).toInt(-1);
                const QJsonObject fileMaterial = materials.at(index).toObject();
                if (!material)
                    return fail(QStringLiteral("a material of model %1 is missing").arg(k));
                const auto known = materialIndices.constFind(material);
                if (known == materialIndices.cend()) {
                    materialIndices.insert(material, { index });
                    continue;
                }
                // Materials that differ in their names only are one object: it stands for
                // each of them, and is named for all.
                if (known->contains(index))
                    continue;
                // Comparing with the first index is enough, as each index added later was itself
                // compared with it. If materials 2 "Red" and 5 "Crimson" are otherwise equal, the
                // list becomes 2, 5.
                if (!sameApartFromName(materials.at(known->first()).toObject(), fileMaterial))
                    return fail(QStringLiteral("a material of model %1 stands for two materials of the file").arg(k));
                materialIndices[material].append(index);
            }
        }
    }
    // Done after all models, since each of them may add an index. Indices 2 and 5 from above give
    // "Red / Crimson"; two equal names would appear once.
    for (auto it = materialIndices.cbegin(); it != materialIndices.cend(); ++it) {
        QStringList names;
        for (int index : *it) {
            const QString name = materials.at(index).toObject().value(QLatin1String("name")).toString();
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
        pairing.names.insert(it.key(), names.join(QStringLiteral(" / ")));
    }
    // erase returns the next entry, so the iterator advances only when nothing was removed.
    // orthographicCameras is left alone: a camera without a name can still be fitted.
    for (auto it = pairing.names.begin(); it != pairing.names.end();) {
        if (it->isEmpty())
            it = pairing.names.erase(it);
        else
            ++it;
    }
    return pairing;
}

} // namespace compat
