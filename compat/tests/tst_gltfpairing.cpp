// Pairing of a loaded scene with its glTF file: a scene of two cameras (one orthographic),
// two spot lights and four models (data/pairing.gltf), loaded by the real RuntimeLoader,
// against its own JSON (named, orthographic extents) and against JSON changed so that it no
// longer describes what was loaded (nothing is paired).
#include "gltfpairing.h"

#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>
#include <functional>
#include <memory>

using compat::GltfPairing;
using compat::loadedObjects;
using compat::pairWithFile;
using compat::readGltfJson;
namespace sceneclass = compat::sceneclass;

namespace {

using Edit = std::function<void(QJsonObject &)>;

// A missing key, or a value that is not an array, gives an empty array.
QJsonArray arrayOf(const QJsonObject &json, const char *key)
{
    return json.value(QLatin1String(key)).toArray();
}

// Qt's JSON containers are values: `items` and `item` are copies, so the edited item must go back
// into the array and the array into the object, or the edit is lost. The index has to exist.
void editItem(QJsonObject &json, const char *array, int index, const std::function<void(QJsonObject &)> &edit)
{
    QJsonArray items = arrayOf(json, array);
    QJsonObject item = items.at(index).toObject();
    edit(item);
    items.replace(index, item);
    json.insert(QLatin1String(array), items);
}

} // namespace

// Lets a std::function travel through QTest::addColumn and QFETCH as a column of the data table.
// The macro has to stand outside the namespaces.
Q_DECLARE_METATYPE(Edit)

class GltfPairingTest : public QObject
{
    Q_OBJECT

    QQmlEngine m_engine;
    // Owns the loader and the objects under it. Declared after m_engine, so it is destroyed before
    // the engine that created it.
    std::unique_ptr<QObject> m_root;
    QObject *m_loader = nullptr;
    QJsonObject m_fileJson;

    // Lists the names in the order of loadedObjects(). An object without a name adds an empty
    // string instead of being skipped, so the length also tells how many objects of the class were
    // loaded.
    QStringList namesOf(const GltfPairing &pairing, const char *objectClass)
    {
        QStringList names;
        for (QObject *object : loadedObjects(m_loader)) {
            if (object->inherits(objectClass))
                names << pairing.names.value(object);
        }
        return names;
    }

private slots:
    void initTestCase()
    {
        QQmlComponent component(&m_engine);
        component.setData(
            "import QtQuick3D\nimport QtQuick3D.AssetUtils\nNode { RuntimeLoader { objectName: \"loader\" } }", QUrl());
        m_root.reset(component.create());
        QVERIFY2(m_root, qPrintable(component.errorString()));
        m_loader = m_root->findChild<QObject *>(QStringLiteral("loader"));
        const QUrl scene = QUrl::fromLocalFile(QStringLiteral(PAIRING_SCENE));
        m_loader->setProperty("source", scene);
        // Loading may finish only after some turns of the event loop, so this waits for the
        // status; the tests below need the loaded objects to exist.
        QTRY_COMPARE(m_loader->property("status").toInt(), 1); // RuntimeLoader.Success
        m_fileJson = readGltfJson(scene);
        // Two cameras, two lights and four models. The edits below count on this: they address
        // nodes by index up to 7 and give an added node index 8.
        QCOMPARE(arrayOf(m_fileJson, "nodes").size(), 8);
    }

    void fileOfTheScene()
    {
        const GltfPairing pairing = pairWithFile(m_loader, m_fileJson);
        QCOMPARE(pairing.mismatch, QString());
        QCOMPARE(namesOf(pairing, sceneclass::camera), (QStringList { "MainCamera", "SecondaryCamera" }));
        QCOMPARE(namesOf(pairing, sceneclass::light), (QStringList { "SpotA", "SpotB" }));
        QCOMPARE(namesOf(pairing, sceneclass::model), (QStringList { "Torus", "Cylinder", "Sphere", "Cone" }));
        QStringList materials;
        // Materials are not looked up by class but through their model, taking the first of each,
        // so the expected list follows the order of the models.
        for (QObject *object : loadedObjects(m_loader)) {
            if (object->inherits(sceneclass::model))
                materials << pairing.names.value(QQmlListReference(object, "materials").at(0));
        }
        QCOMPARE(materials, (QStringList { "TorusMaterial", "CylinderMaterial", "SphereMaterial", "ConeMaterial" }));
        // Only one of the two cameras is orthographic. Its entry holds the loaded object and the
        // JSON object with its extents, from which ymag is read.
        QCOMPARE(pairing.orthographicCameras.size(), 1);
        QVERIFY(pairing.orthographicCameras[0].first->inherits(sceneclass::orthographicCamera));
        QCOMPARE(pairing.orthographicCameras[0].second.value(QLatin1String("ymag")).toDouble(), 28.125);
    }

    // A file whose nodes are unnamed pairs, leaving those objects out of the names.
    void unnamedNodesPairWithoutNames()
    {
        QJsonObject json = m_fileJson;
        for (int i = 0; i < 8; ++i)
            editItem(json, "nodes", i, [](QJsonObject &node) { node.remove(QLatin1String("name")); });
        const GltfPairing pairing = pairWithFile(m_loader, json);
        QCOMPARE(pairing.mismatch, QString());
        QCOMPARE(namesOf(pairing, sceneclass::camera), (QStringList { QString(), QString() }));
        // The names of the eight node objects are gone, which leaves one for each of the four
        // materials.
        QCOMPARE(pairing.names.size(), 4); // the materials'
    }

    // Each row changes the JSON, never the loaded scene, and names the exact message expected.
    // Where several things differ, as in the last two rows, the camera count is what gets
    // reported.
    void mismatchPairsNothing_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("mismatch");
        QTest::newRow("lights in the other order") << Edit([](QJsonObject &json) {
            // The last two roots, the lights, are swapped. The counts still agree, so only
            // comparing positions can tell: light 0 now meets node 7.
            editItem(json, "scenes", 0,
                     [](QJsonObject &scene) { scene.insert("nodes", QJsonArray { 0, 1, 4, 5, 7, 6 }); });
        }) << "light 0 is not where its node is";
        QTest::newRow("a light moved by 0.01") << Edit([](QJsonObject &json) {
            editItem(json, "nodes", 7, [](QJsonObject &node) {
                QJsonArray t = node.value("translation").toArray();
                t.replace(0, t.at(0).toDouble() + 0.01);
                node.insert("translation", t);
            });
        }) << "light 1 is not where its node is";
        QTest::newRow("a camera node more") << Edit([](QJsonObject &json) {
            QJsonArray nodes = arrayOf(json, "nodes");
            // The new node is number 8, and it must also become a root of the scene, because nodes
            // the scene does not reach are not counted.
            nodes.append(QJsonObject { { "name", "Extra" }, { "camera", 0 } });
            json.insert("nodes", nodes);
            editItem(json, "scenes", 0, [](QJsonObject &scene) {
                QJsonArray roots = scene.value("nodes").toArray();
                roots.append(8);
                scene.insert("nodes", roots);
            });
        }) << "2 cameras loaded, 3 in the file";
        QTest::newRow("a mesh of two primitives") << Edit([](QJsonObject &json) {
            editItem(json, "meshes", 0, [](QJsonObject &mesh) {
                QJsonArray primitives = mesh.value("primitives").toArray();
                // Repeats the mesh's own primitive, so the file stays well formed and just the
                // count differs: one material loaded against two primitives.
                primitives.append(primitives.at(0));
                mesh.insert("primitives", primitives);
            });
        }) << "model 0 has 1 materials, its mesh 2 primitives";
        QTest::newRow("another scene") << Edit([](QJsonObject &json) {
            QJsonArray scenes = arrayOf(json, "scenes");
            // The added scene has index 1 and holds a single node that is no camera. Zero cameras
            // in the file shows that the pairing follows the "scene" key.
            scenes.append(QJsonObject { { "nodes", QJsonArray { 1 } } });
            json.insert("scenes", scenes);
            json.insert("scene", 1);
        }) << "2 cameras loaded, 0 in the file";
        // An empty object has no scene at all, and is reported as a count that differs rather than
        // as an error of its own.
        QTest::newRow("no file") << Edit([](QJsonObject &json) { json = {}; }) << "2 cameras loaded, 0 in the file";
    }
    // The edit works on a copy, so m_fileJson stays whole for the other rows. One mismatch must
    // empty both results, also for the objects that would still have matched.
    void mismatchPairsNothing()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, mismatch);
        QJsonObject json = m_fileJson;
        edit(json);
        const GltfPairing pairing = pairWithFile(m_loader, json);
        QCOMPARE(pairing.mismatch, mismatch);
        QVERIFY(pairing.names.isEmpty());
        QVERIFY(pairing.orthographicCameras.isEmpty());
    }
};

QTEST_MAIN(GltfPairingTest)
#include "tst_gltfpairing.moc"
