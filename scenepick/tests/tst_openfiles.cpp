// The inspector as a user opens files with it: the names of the carried scene's objects,
// hostile files refused before the loader sees them (generated here from the carried
// file, one table row each), files beside a .gltf, a second file resetting the panel,
// Ctrl+O and a dropped file, and the orthographic camera's undistorted view, measured on
// the sphere's outline in the rendered frame.
#include "paneltesting.h"
#include "pixels.h"
#include "quickfixture.h"
#include "testtimeouts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace inspector;

namespace {

// The carried scene's GLB split into its JSON and binary chunks, and put together again.
struct Glb
{
    QJsonObject json;
    QByteArray bin;
};

QByteArray carriedFile()
{
    QFile file(QStringLiteral(":/torus_and_cone.glb"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Glb carriedGlb()
{
    const QByteArray file = carriedFile();
    const quint32 jsonBytes = qFromLittleEndian<quint32>(file.constData() + 12);
    const qsizetype binStart = 20 + jsonBytes + 8;
    return { QJsonDocument::fromJson(file.mid(20, jsonBytes)).object(), file.mid(binStart) };
}

void appendWord(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

QByteArray glbOf(QByteArray json, const QByteArray &bin)
{
    while (json.size() % 4)
        json.append(' ');
    QByteArray out("glTF");
    appendWord(out, 2);
    appendWord(out, quint32(12 + 8 + json.size() + (bin.isEmpty() ? 0 : 8 + bin.size())));
    appendWord(out, quint32(json.size()));
    out.append("JSON");
    out.append(json);
    if (!bin.isEmpty()) {
        appendWord(out, quint32(bin.size()));
        out.append("BIN", 4);
        out.append(bin);
    }
    return out;
}

QByteArray glbOf(const QJsonObject &json, const QByteArray &bin)
{
    return glbOf(QJsonDocument(json).toJson(QJsonDocument::Compact), bin);
}

QByteArray withWord(QByteArray file, qsizetype offset, quint32 value)
{
    qToLittleEndian(value, file.data() + offset);
    return file;
}

// The carried file's JSON changed by `edit`, with its binary chunk.
template<typename Edit> QByteArray editedGlb(Edit edit)
{
    Glb glb = carriedGlb();
    edit(glb.json);
    return glbOf(glb.json, glb.bin);
}

// Sets json[array][index][key] = value.
void setIn(QJsonObject &json, const char *array, int index, const char *key, const QJsonValue &value)
{
    QJsonArray items = json.value(QLatin1String(array)).toArray();
    QJsonObject item = items.at(index).toObject();
    item.insert(QLatin1String(key), value);
    items.replace(index, item);
    json.insert(QLatin1String(array), items);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList entryNames(QQuickItem *list)
{
    QStringList names;
    for (int i = 0; i < list->property("count").toInt(); ++i)
        names << findItem(entry(list, i), "QQuickLabel")->property("text").toString();
    return names;
}

} // namespace

class OpenFilesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QuickFixture> m_fixture;
    QObject *m_root = nullptr;
    QObject *m_loader = nullptr;
    QQuickItem *m_view = nullptr;
    QTemporaryDir m_files;

    QQuickItem *item(const char *id) { return m_fixture->byId<QQuickItem>(QString::fromLatin1(id)); }
    QUrl carriedUrl() const { return QUrl(QStringLiteral("qrc:/torus_and_cone.glb")); }

    void open(const QUrl &url)
    {
        QVERIFY(QMetaObject::invokeMethod(m_root, "openScene", Q_ARG(QVariant, QVariant::fromValue(url))));
    }
    bool loaded() { return m_loader->property("status").toInt() == 1; } // RuntimeLoader.Success
    QString errorText()
    {
        return item("errorLabel")->isVisible() ? item("errorLabel")->property("text").toString() : QString();
    }
    QString title() { return m_fixture->window()->title(); }

    // The panel as before any load: empty lists with placeholders, nothing selected.
    void verifyEmptyPanel()
    {
        for (const char *list : { "sceneMaterials", "sceneCameras", "sceneLights" })
            QVERIFY2(listProperty(m_root, list).isEmpty(), list);
        QCOMPARE(m_root->property("selectedMaterial").value<QObject *>(), nullptr);
        QCOMPARE(m_view->property("camera").value<QObject *>(), nullptr);
        QVERIFY(!item("swatches")->isVisible());
        for (const char *list : { "materialList", "lightList" }) {
            QCOMPARE(item(list)->property("count").toInt(), 0);
            QVERIFY(findItem(item(list), "QQuickLabel")->isVisible());
        }
    }

    // A file in a folder of its own, so that references beside it are the row's alone.
    QString writeInFolder(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(folder + QLatin1Char('/') + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return writeFile(path, bytes) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY(!carriedFile().isEmpty());
        m_fixture = std::make_unique<QuickFixture>();
        QVERIFY(m_fixture->load(QUrl(QStringLiteral("qrc:/main.qml"))));
        m_root = m_fixture->root();
        m_loader = m_fixture->byId(QStringLiteral("loader"));
        m_view = item("view3d");
        QVERIFY(m_root && m_loader && m_view);
    }
    void init()
    {
        // Each case starts from the carried scene, freshly loaded as a user opens it.
        m_fixture->window()->resize(900, 600);
        open(carriedUrl());
        QTRY_VERIFY(loaded());
        QVERIFY(m_fixture->waitFrames(2));
        QCOMPARE(title(), QStringLiteral("Scenepick")); // the carried scene's title is the program's
    }
    void cleanupTestCase() { m_fixture.reset(); }

    void carriedSceneNamesFromFile_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QStringList>("names");
        // Materials in the loader's order, that of their first use (torus, cylinder, sphere, cone).
        QTest::newRow("materials") << QByteArray(
            "materialList") << QStringList { "TorusMaterial", "CylinderMaterial", "SphereMaterial", "ConeMaterial" };
        QTest::newRow("cameras") << QByteArray("cameraList") << QStringList { "MainCamera", "SecondaryCamera" };
        QTest::newRow("lights") << QByteArray("lightList") << QStringList { "SpotA", "SpotB" };
    }
    void carriedSceneNamesFromFile()
    {
        QFETCH(QByteArray, list);
        QFETCH(QStringList, names);
        QCOMPARE(entryNames(item(list.constData())), names);
        // The names belong to the right objects: each material's base colour is the file's.
        if (list == "materialList") {
            const QList<QObject *> materials = listProperty(m_root, "sceneMaterials");
            const QColor sphere = materials[2]->property("baseColor").value<QColor>();
            const QVector3D linear = pixels::linearFromSrgb(sphere);
            QVERIFY2((linear - QVector3D(0.1141f, 0.8000f, 0.7096f)).length() < 0.002f,
                     "SphereMaterial is not the turquoise one");
        }
        if (list == "cameraList")
            QVERIFY(listProperty(m_root, "sceneCameras")[1]->inherits("QQuick3DOrthographicCamera"));
    }

    void hostileFileIsRefused_data()
    {
        QTest::addColumn<QString>("name");    // the file's name ("" for a folder of that name)
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");  // what the error label says after "Error: <name>"

        const QByteArray file = carriedFile();
        const quint32 size = quint32(file.size());
        const QString length
            = QStringLiteral(": the GLB header gives a length of %1 bytes at byte 8, but the file has ").arg(size);
        QTest::newRow("zero bytes") << "empty.glb" << QByteArray()
                                    << ": the file has 0 bytes, fewer than the 12 of a GLB header";
        QTest::newRow("truncated in the header")
            << "cut.glb" << file.left(7) << ": the file has 7 bytes, fewer than the 12 of a GLB header";
        for (int cut : { 16, 20 + 500, int(size) - 100 }) {
            QTest::addRow("truncated at byte %d", cut)
                << "cut.glb" << file.left(cut) << length + QString::number(cut) + " bytes";
        }
        QByteArray random(4096, Qt::Uninitialized);
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
        QTest::newRow("random bytes") << "random.glb" << random
                                      << ": not a GLB file: it starts with "
                                             + QString::fromLatin1(random.left(4).toHex(' '));
        QTest::newRow("wrong magic") << "magic.glb" << QByteArray("glTX" + file.mid(4))
                                     << ": not a GLB file: it starts with 67 6c 54 58 where the magic \"glTF\" belongs";
        QTest::newRow("wrong version") << "v1.glb" << withWord(file, 4, 1)
                                       << ": GLB version 1 at byte 4; only version 2 is read";
        QTest::newRow("total length disagrees")
            << "long.glb" << QByteArray(file + QByteArray(4, ' ')) << length + QString::number(size + 4) + " bytes";
        QTest::newRow("JSON chunk past the end")
            << "chunk.glb" << withWord(file, 12, size)
            << QStringLiteral(": chunk 0 at byte 12 declares %1 bytes, but only %2 follow its header")
                   .arg(size)
                   .arg(size - 20);
        QTest::newRow("huge declared JSON length")
            << "huge.glb" << withWord(file, 12, 0xfffffff0u)
            << QStringLiteral(": chunk 0 at byte 12 declares 4294967280 bytes, but only %1 follow its header")
                   .arg(size - 20);
        QTest::newRow("binary chunk first") << "order.glb" << withWord(file, 16, 0x004E4942)
                                            << ": the first chunk (byte 12) is of type 0x004e4942, not the JSON chunk";
        QTest::newRow("deeply nested JSON")
            << "nested.glb" << glbOf(QByteArray(200000, '[') + QByteArray(200000, ']'), {})
            << ": the JSON chunk is not valid JSON: ";
        QTest::newRow("JSON cut off") << "json.glb" << glbOf(QByteArray("{\"asset\": {"), {})
                                      << ": the JSON chunk is not valid JSON: ";
        QTest::newRow("glTF 1.0") << "old.glb" << editedGlb([](QJsonObject &json) {
            json.insert("asset", QJsonObject { { "version", "1.0" } });
        }) << ": asset.version is \"1.0\"; only glTF 2.0 is read";
        QTest::newRow("nodes in a cycle") << "cycle.glb" << editedGlb([](QJsonObject &json) {
            setIn(json, "nodes", 3, "children", QJsonArray { 1 }); // Sphere above Torus above Cylinder above Sphere
        }) << ": nodes[1] is its own ancestor (its children form a cycle)";
        QTest::newRow("child out of range") << "child.glb" << editedGlb([](QJsonObject &json) {
            setIn(json, "nodes", 3, "children", QJsonArray { 99 });
        }) << ": nodes[3].children[0] names none of the 8 nodes";
        QTest::newRow("buffer view past its buffer")
            << "view.glb" << editedGlb([](QJsonObject &json) { setIn(json, "bufferViews", 0, "byteOffset", 1 << 30); })
            << ": bufferViews[0]: ";
        QTest::newRow("accessor past its view")
            << "count.glb" << editedGlb([](QJsonObject &json) { setIn(json, "accessors", 0, "count", 1 << 28); })
            << ": accessors[0]: 268435456 elements of ";
        QTest::newRow("buffer URI up out of the folder")
            << "up.glb" << editedGlb([](QJsonObject &json) { setIn(json, "buffers", 0, "uri", "../up.bin"); })
            << ": buffers[0].uri \"../up.bin\" leads out of the scene's folder; only files in it are read";
        QTest::newRow("percent-encoded ..") << "up.glb" << editedGlb([](QJsonObject &json) {
            setIn(json, "buffers", 0, "uri", "sub/%2E%2E/%2e%2E/up.bin");
        }) << ": buffers[0].uri \"sub/%2E%2E/%2e%2E/up.bin\" leads out of the scene's folder";
        QTest::newRow("absolute path") << "abs.glb" << editedGlb([](QJsonObject &json) {
            setIn(json, "buffers", 0, "uri", "/etc/passwd");
        }) << ": buffers[0].uri \"/etc/passwd\" leads out of the scene's folder";
        QTest::newRow("absolute URI") << "uri.glb" << editedGlb([](QJsonObject &json) {
            setIn(json, "buffers", 0, "uri", "file:///dev/zero");
        }) << ": buffers[0].uri is the absolute URI \"file:///dev/zero\"; only files in the scene's folder are read";
        QTest::newRow("symbolic link out of the folder") << "link.glb" << editedGlb([](QJsonObject &json) {
            setIn(json, "buffers", 0, "uri", "zero.bin"); // a link to /dev/zero, made by the test
        }) << ": buffers[0].uri \"zero.bin\" leads out of the scene's folder through a symbolic link";
        QTest::newRow("missing buffer file")
            << "gone.glb" << editedGlb([](QJsonObject &json) { setIn(json, "buffers", 0, "uri", "gone.bin"); })
            << ": buffers[0].uri names \"gone.bin\", which does not exist";
        QTest::newRow("folder") << "" << QByteArray() << " is a folder, not a glTF file";
        QTest::newRow("other format") << "scene.obj" << QByteArray("v 0 0 0\n")
                                      << ": not a glTF file (its name ends neither in .glb nor in .gltf)";
    }
    void hostileFileIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString folder = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        QString path;
        if (name.isEmpty()) {
            path = m_files.filePath(folder + QStringLiteral("/scene.glb"));
            QVERIFY(QDir().mkpath(path));
        } else {
            path = writeInFolder(folder, name, bytes);
            QVERIFY(!path.isEmpty());
        }
        QFile::link(QStringLiteral("/dev/zero"), QFileInfo(path).dir().filePath(QStringLiteral("zero.bin")));

        open(QUrl::fromLocalFile(path));
        QVERIFY(m_fixture->waitFrames(2));
        const QString shown = name.isEmpty() ? path : name;
        QVERIFY2(errorText().startsWith(QStringLiteral("Error: ") + shown + reason), qPrintable(errorText()));
        QCOMPARE(m_loader->property("source").toUrl(), QUrl()); // the loader never saw it
        verifyEmptyPanel();
        QCOMPARE(title(), QFileInfo(path).fileName() + QStringLiteral(" — Scenepick"));
        // Outside the label the view shows only its background: the old scene is gone.
        const QImage frame = m_fixture->grab();
        QVERIFY(pixels::spread(frame.copy(0, 0, 700, 200)) < 0.5 / 255);
    }

    void unreadablePathIsRefused_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing file") << QUrl::fromLocalFile(m_files.filePath("nowhere/scene.glb"))
                                      << "Error: " + m_files.filePath("nowhere/scene.glb") + ": no such file";
        QTest::newRow("remote URL")
            << QUrl("https://example.com/scene.glb")
            << "Error: https://example.com/scene.glb cannot be opened: only local files are read";
    }
    void unreadablePathIsRefused()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, text);
        open(url);
        QCOMPARE(errorText(), text);
        QCOMPARE(m_loader->property("source").toUrl(), QUrl());
        verifyEmptyPanel();
    }

    // The safe forms of references load: a .gltf with its buffer beside it or inside it.
    void gltfWithItsBufferLoads_data()
    {
        QTest::addColumn<QString>("uri"); // of the buffer; "data:" for the bytes in the file
        QTest::newRow("file beside it") << "scene.bin";
        QTest::newRow("file in a subfolder") << "data/scene.bin";
        QTest::newRow("data URI") << "data:";
    }
    void gltfWithItsBufferLoads()
    {
        QFETCH(QString, uri);
        Glb glb = carriedGlb();
        const QString folder
            = QStringLiteral("gltf_")
              + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        if (uri == QLatin1String("data:")) {
            setIn(glb.json, "buffers", 0, "uri",
                  QString::fromLatin1("data:application/octet-stream;base64," + glb.bin.toBase64()));
        } else {
            setIn(glb.json, "buffers", 0, "uri", uri);
            QVERIFY(!writeInFolder(folder, QUrl::fromPercentEncoding(uri.toUtf8()), glb.bin).isEmpty());
        }
        const QString path = writeInFolder(folder, QStringLiteral("scene.gltf"), QJsonDocument(glb.json).toJson());
        open(QUrl::fromLocalFile(path));
        QTRY_VERIFY2(loaded(), qPrintable(errorText()));
        QCOMPARE(entryNames(item("cameraList")), (QStringList { "MainCamera", "SecondaryCamera" }));
        QCOMPARE(title(), QStringLiteral("scene.gltf — Scenepick"));
    }

    // A second file after the user changed the panel: everything as after a first load.
    void secondFileResetsPanel()
    {
        const Glb carried = carriedGlb();
        QJsonObject json = carried.json;
        setIn(json, "materials", 0, "name", "Other");
        const QString second
            = writeInFolder(QStringLiteral("second"), QStringLiteral("second.glb"), glbOf(json, carried.bin));

        const QList<QObject *> oldLights = listProperty(m_root, "sceneLights");
        click(entry(item("materialList"), 2));
        click(entry(item("cameraList"), 1));
        click(findItem(entry(item("lightList"), 0), "QQuickSwitch"));
        QCOMPARE(oldLights[0]->property("visible").toBool(), false);
        QCOMPARE(m_view->property("camera").value<QObject *>(), listProperty(m_root, "sceneCameras")[1]);

        open(QUrl::fromLocalFile(second));
        QTRY_VERIFY(loaded());
        QVERIFY(m_fixture->waitFrames(2));
        const QList<QObject *> materials = listProperty(m_root, "sceneMaterials");
        const QList<QObject *> cameras = listProperty(m_root, "sceneCameras");
        const QList<QObject *> lights = listProperty(m_root, "sceneLights");
        QCOMPARE(materials.size(), 4);
        QCOMPARE(cameras.size(), 2);
        QCOMPARE(lights.size(), 2);
        QCOMPARE(m_root->property("selectedMaterial").value<QObject *>(), materials[0]);
        QCOMPARE(m_view->property("camera").value<QObject *>(), cameras[0]);
        for (QObject *light : lights)
            QVERIFY(light->property("visible").toBool());
        for (int i = 0; i < 2; ++i)
            QCOMPARE(findItem(entry(item("lightList"), i), "QQuickSwitch")->property("checked").toBool(), true);
        for (const char *list : { "materialList", "cameraList" }) {
            QCOMPARE(entry(item(list), 0)->property("highlighted").toBool(), true);
            QCOMPARE(entry(item(list), 1)->property("highlighted").toBool(), false);
        }
        // The file's materials in first-use order: the sphere's (file material 0) is third.
        QCOMPARE(entryNames(item("materialList")),
                 (QStringList { "TorusMaterial", "CylinderMaterial", "Other", "ConeMaterial" }));
        QCOMPARE(title(), QStringLiteral("second.glb — Scenepick"));
        QCOMPARE(errorText(), QString());

        // A refused file after it empties the panel; the carried scene loads again after that.
        open(QUrl::fromLocalFile(
            writeInFolder(QStringLiteral("second"), QStringLiteral("bad.glb"), QByteArray("glTF"))));
        QVERIFY(!errorText().isEmpty());
        verifyEmptyPanel();
        open(carriedUrl());
        QTRY_VERIFY(loaded());
        QCOMPARE(errorText(), QString());
        QCOMPARE(listProperty(m_root, "sceneMaterials").size(), 4);
    }

    // Ctrl+O opens the file dialog; the file accepted there is opened.
    void ctrlOOpensDialog()
    {
        const QString path = writeInFolder(QStringLiteral("dialog"), QStringLiteral("picked.glb"), carriedFile());
        QObject *dialog = m_fixture->byId(QStringLiteral("fileDialog"));
        QVERIFY(dialog);
        QVERIFY(dialog->property("nameFilters").toStringList().value(0).contains(QLatin1String("*.glb *.gltf")));
        // A shortcut reaches the active window only, and another test's window on the same
        // display may take the focus for a moment: ask again until the dialog shows.
        QQuickWindow *window = m_fixture->window();
        bool shown = false;
        for (int attempt = 0; attempt < 10 && !shown; ++attempt) {
            window->requestActivate();
            if (!QTest::qWaitForWindowActive(window))
                continue;
            QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
            shown = QTest::qWaitFor([dialog] { return dialog->property("visible").toBool(); },
                                    testtimeouts::scaledMs(10000));
        }
        QVERIFY(shown);
        // The file as the user picks it in the dialog (its own list view is Qt's to test).
        QVERIFY(dialog->setProperty("selectedFile", QUrl::fromLocalFile(path)));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
        QVERIFY(QMetaObject::invokeMethod(dialog, "close"));
        QTRY_COMPARE(title(), QStringLiteral("picked.glb — Scenepick"));
        QTRY_VERIFY(loaded());
        QCOMPARE(listProperty(m_root, "sceneCameras").size(), 2);
    }

    // A file dropped on the window is opened; a drag without files is not accepted.
    void droppedFileOpens()
    {
        const QString path = writeInFolder(QStringLiteral("drop"), QStringLiteral("dropped.glb"), carriedFile());
        QQuickWindow *window = m_fixture->window();
        const QPoint at(350, 300);
        QMimeData text;
        text.setText(QStringLiteral("not a file"));
        QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &refused);
        QVERIFY(!refused.isAccepted());
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);

        QMimeData mime;
        mime.setUrls({ QUrl::fromLocalFile(path) });
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QTRY_COMPARE(title(), QStringLiteral("dropped.glb — Scenepick"));
        QTRY_VERIFY(loaded());
        QCOMPARE(listProperty(m_root, "sceneLights").size(), 2);
    }

    // Through the orthographic camera the sphere (radius 1) is a disc whose radius in
    // pixels is the view's height over 2 ymag (the file's ymag is 28.125), whatever the
    // view's aspect (and the device pixel ratio: checked by hand with QT_SCALE_FACTOR=2). It sits on the cylinder, which hides its lowest part: measured are
    // its left, right and upper extent from its centre, in the row and column of the
    // centre's projection.
    void orthographicSphereIsRound_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("700 x 600 view (taller than 16:9)") << QSize(900, 600);
        QTest::newRow("1100 x 450 view (wider than 16:9)") << QSize(1300, 450);
    }
    void orthographicSphereIsRound()
    {
        QFETCH(QSize, window);
        m_fixture->window()->resize(window);
        click(entry(item("cameraList"), 1));
        QTRY_COMPARE(m_view->height(), qreal(window.height()));
        QVERIFY(m_fixture->waitFrames(2));
        QObject *sphere = models(m_loader).value(2); // Torus > Cylinder > Sphere
        QVERIFY(sphere);
        const QImage frame = m_fixture->grab();
        const QPoint centre = facingPixel(m_view, sphere, {});
        const QVector3D turquoise = chromaticity({ 0.1141f, 0.8000f, 0.7096f });
        auto isSphere = [&](QPoint p) {
            if (!frame.rect().contains(p))
                return false;
            const QVector3D linear = pixels::linearFromSrgb(pixels::at(frame, p));
            return linear.length() > 0.02f && (chromaticity(linear) - turquoise).length() < 0.08f;
        };
        QVERIFY2(isSphere(centre), toText(pixels::at(frame, centre)));
        auto extent = [&](QPoint step) {
            int n = 0;
            while (isSphere(centre + step * (n + 1)))
                ++n;
            return n + 0.5; // to the pixel's edge
        };
        // Frames are in device pixels; the view frames ymag at any device pixel ratio.
        const double dpr = m_fixture->window()->devicePixelRatio();
        const double expected = dpr * window.height() / (2 * 28.125);
        const double left = extent({ -1, 0 }), right = extent({ 1, 0 }), up = extent({ 0, -1 });
        const QByteArray measured = QByteArray::number(left) + " " + QByteArray::number(right) + " "
                                    + QByteArray::number(up) + " expected " + QByteArray::number(expected);
        // One pixel for the outline's antialiasing and the projection's rounding.
        for (double radius : { left, right, up })
            QVERIFY2(std::abs(radius - expected) <= dpr, measured.constData());
    }
};

QTEST_MAIN(OpenFilesTest)
#include "tst_openfiles.moc"
