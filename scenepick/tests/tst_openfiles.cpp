// The inspector as a user opens files with it: the names of the carried scene's objects,
// hostile files refused before the loader sees them (generated here from the carried
// file, one table row each), files beside a .gltf, a second file resetting the panel,
// Ctrl+O and a dropped file, and the orthographic camera's undistorted view, measured on
// the sphere's outline in the rendered frame.
#include "paneltesting.h"
#include "pixels.h"
#include "quickfixture.h"
#include "testtimeouts.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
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
    // Parsed copy of the JSON chunk. Edits to it reach a file only through glbOf, which writes it
    // out as new text with new lengths.
    QJsonObject json;
    // Everything after the second chunk's header up to the end of the file, so any padding at its
    // end is kept along with the data.
    QByteArray bin;
};

// Returns an empty array when the resource cannot be opened. carriedGlb reads words out of the
// result without looking at its size, which is why initTestCase checks first that it is not empty.
QByteArray carriedFile()
{
    QFile file(QStringLiteral(":/torus_and_cone.glb"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Relies on the carried file having a JSON chunk followed by one binary chunk. Nothing is checked
// here: other input would give wrong offsets, not an error.
Glb carriedGlb()
{
    const QByteArray file = carriedFile();
    // A GLB starts with 12 bytes of header (magic, version, total length). Each chunk then has 8
    // bytes of its own, length and type, so the JSON length stands at byte 12 and its text begins
    // at byte 20.
    const quint32 jsonBytes = qFromLittleEndian<quint32>(file.constData() + 12);
    // The added 8 skips the binary chunk's length and type, which follow the JSON text directly.
    const qsizetype binStart = 20 + jsonBytes + 8;
    return { QJsonDocument::fromJson(file.mid(20, jsonBytes)).object(), file.mid(binStart) };
}

// GLB words are little-endian whatever the machine, so the value is converted before its four
// bytes are appended.
void appendWord(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Takes the JSON as raw text and does not parse it, so rows can wrap text that is no valid JSON in
// a container whose lengths are right. `bin` is written as given: a caller whose data are not a
// multiple of 4 bytes long has to pad them, as triangleGlb does.
QByteArray glbOf(QByteArray json, const QByteArray &bin)
{
    // GLB chunks are aligned to 4 bytes, and JSON is padded with spaces because a parser skips
    // them. The 11 bytes of {"asset": { become 12. This has to come before the lengths are
    // written, since they count the padding.
    while (json.size() % 4)
        json.append(' ');
    QByteArray out("glTF");
    appendWord(out, 2);
    // Total length: 12 bytes of file header, 8 of chunk header and the JSON, then 8 more and the
    // data when there is a binary chunk. With empty `bin` the second chunk is left out altogether,
    // as nodesGlb wants it.
    appendWord(out, quint32(12 + 8 + json.size() + (bin.isEmpty() ? 0 : 8 + bin.size())));
    appendWord(out, quint32(json.size()));
    out.append("JSON");
    out.append(json);
    if (!bin.isEmpty()) {
        appendWord(out, quint32(bin.size()));
        // The length of 4 takes in the literal's terminating zero, because the chunk type is the
        // four bytes "BIN\0".
        out.append("BIN", 4);
        out.append(bin);
    }
    return out;
}

QByteArray glbOf(const QJsonObject &json, const QByteArray &bin)
{
    return glbOf(QJsonDocument(json).toJson(QJsonDocument::Compact), bin);
}

// `file` is a copy, so the caller's bytes stay as they were and one carried file serves many rows.
// The offset must leave four bytes before the end. Used here are 4 (version), 12 (JSON chunk
// length) and 16 (JSON chunk type).
QByteArray withWord(QByteArray file, qsizetype offset, quint32 value)
{
    qToLittleEndian(value, file.data() + offset);
    return file;
}

// The carried file's JSON changed by `edit`, with its binary chunk.
template<typename Edit> QByteArray editedGlb(Edit edit)
{
    // The JSON is written out again after the edit and the container's lengths are computed
    // afresh, so a row breaks just what its edit changes. Lengths inside the JSON, such as a
    // buffer's byteLength, stay unless the edit sets them.
    Glb glb = carriedGlb();
    edit(glb.json);
    return glbOf(glb.json, glb.bin);
}

// Sets json[array][index][key] = value.
void setIn(QJsonObject &json, const char *array, int index, const char *key, const QJsonValue &value)
{
    // Qt's JSON values are copies, so a change to `item` does not reach `json` by itself. It is
    // put back level by level, first into the array, then the array into the object. The index
    // must exist in the array; an existing value under `key` is overwritten.
    QJsonArray items = json.value(QLatin1String(array)).toArray();
    QJsonObject item = items.at(index).toObject();
    item.insert(QLatin1String(key), value);
    items.replace(index, item);
    json.insert(QLatin1String(array), items);
}

// json[key] = the strings `names`.
void setNames(QJsonObject &json, const char *key, const QStringList &names)
{
    // Replaces the whole list rather than adding to it, so a row that wants to keep
    // KHR_lights_punctual has to name it again.
    json.insert(QLatin1String(key), QJsonArray::fromStringList(names));
}

// A scene of one triangle whose three positions lie `strideBytes` apart in a buffer view
// of exactly the bytes they need, less `missingBytes`.
QByteArray triangleGlb(int strideBytes, int missingBytes = 0)
{
    // The third position starts two strides in and takes 12 bytes (three floats). A stride of 252
    // gives 2 * 252 + 12 = 516 bytes, and with one missing 515.
    const int viewBytes = 2 * strideBytes + 12 - missingBytes;
    // Allocated at full size even when bytes are to be missing, so that copying the last corner
    // stays inside the array. The shortening comes after the copies.
    QByteArray bin(2 * strideBytes + 12, '\0');
    const float corners[3][3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    for (int v = 0; v < 3; ++v)
        memcpy(bin.data() + v * strideBytes, corners[v], sizeof corners[v]);
    // With one byte missing, the 515 bytes are padded back to 516, and the buffer declares that
    // size while its view still declares 515. The buffer thus holds its view, and the accessor
    // running past the view is the one thing out of order.
    bin.truncate(viewBytes);
    while (bin.size() % 4)
        bin.append('\0');
    // The byteLength of the view is the unpadded `viewBytes` and that of the buffer the padded
    // size. The accessor's min and max are the corners' own bounds, with z at 0 in both because
    // the triangle is flat.
    const QJsonObject json {
        { "asset", QJsonObject { { "version", "2.0" } } },
        { "scene", 0 },
        { "scenes", QJsonArray { QJsonObject { { "nodes", QJsonArray { 0 } } } } },
        { "nodes", QJsonArray { QJsonObject { { "mesh", 0 } } } },
        { "meshes", QJsonArray { QJsonObject {
                        { "primitives",
                          QJsonArray { QJsonObject { { "attributes", QJsonObject { { "POSITION", 0 } } } } } } } } },
        { "accessors", QJsonArray { QJsonObject { { "bufferView", 0 },
                                                  { "componentType", 5126 },
                                                  { "count", 3 },
                                                  { "type", "VEC3" },
                                                  { "min", QJsonArray { 0, 0, 0 } },
                                                  { "max", QJsonArray { 1, 1, 0 } } } } },
        { "bufferViews",
          QJsonArray { QJsonObject { { "buffer", 0 }, { "byteLength", viewBytes }, { "byteStride", strideBytes } } } },
        { "buffers", QJsonArray { QJsonObject { { "byteLength", bin.size() } } } },
    };
    return glbOf(json, bin);
}

// A scene of `count` nodes, each the only child of the one before (or, `flat`, all roots).
QByteArray nodesGlb(int count, bool flat = false)
{
    // The JSON is put together as text, without an object for each node, since one row asks for
    // 100000 of them.
    QByteArray nodes;
    QByteArray roots;
    for (int i = 0; i < count; ++i) {
        // For a count of 3 the nested form is {"children":[1]},{"children":[2]},{} with node 0 as
        // the only root. The flat form is {},{},{} with roots 0,1,2. The last node gets no child,
        // as its index plus one would name none.
        nodes += flat || i == count - 1 ? QByteArray("{},") : "{\"children\":[" + QByteArray::number(i + 1) + "]},";
        if (flat || i == 0)
            roots += QByteArray::number(i) + ',';
    }
    // Each loop pass leaves a comma after its entry, which JSON does not allow before a closing
    // bracket. The last one is taken off both lists.
    nodes.chop(1);
    roots.chop(1);
    return glbOf("{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + roots + "]}],\"nodes\":["
                     + nodes + "]}",
                 {});
}

// The machine's memory, as the kernel counts it (bytes).
qint64 memoryBytes()
{
    // /proc/meminfo exists on Linux. Where it cannot be opened the result is 0, and the "memory"
    // row is then built with its extra 1000 nodes alone.
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return 0;
    // The kernel pads the number with several spaces. simplified() turns them into single ones, so
    // that the number is the second field. A missing field converts to 0.
    const QList<QByteArray> fields = meminfo.readLine().simplified().split(' '); // "MemTotal: N kB"
    return fields.value(1).toLongLong() * 1024;
}

QByteArray pngOf(const QImage &image)
{
    // The buffer writes into this array without owning it, and it must be open for writing before
    // the image is saved to it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 64 x 64 PNG of noise, so that its compressed data are long enough to damage.
QByteArray noisePng()
{
    // RGB32 takes four bytes a pixel, so filling `width` 32-bit words covers one row of the image
    // exactly.
    QImage image(64, 64, QImage::Format_RGB32);
    // The seed is fixed, so the PNG has the same bytes in each run and a failing row can be
    // repeated.
    QRandomGenerator generator(3);
    for (int y = 0; y < image.height(); ++y)
        generator.fillRange(reinterpret_cast<quint32 *>(image.scanLine(y)), image.width());
    return pngOf(image);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Opening for writing empties an existing file, so a second row may reuse a path. A short
    // write counts as failure. The file is closed on return, before the caller has it opened by
    // the program. The folder must exist already; writeInFolder makes it.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList entryNames(QQuickItem *list)
{
    // Reads the text off each entry's label instead of asking the scene's objects, so a comparison
    // covers the names as the list shows them, in its order.
    QStringList names;
    for (int i = 0; i < list->property("count").toInt(); ++i)
        names << findItem(entry(list, i), "QQuickLabel")->property("text").toString();
    return names;
}

} // namespace

// All cases share one window and engine, made once in initTestCase. What separates them is init(),
// which Qt Test runs before each data row and which opens the carried scene again. A new case can
// rely on that state at its start and need not clean up the panel after itself. Generated files go
// to folders named after the case or row.
class OpenFilesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QuickFixture> m_fixture;
    // This pointer and the two after it belong to the QML scene held by m_fixture. They are looked
    // up once in initTestCase and dangle as soon as cleanupTestCase has reset the fixture.
    QObject *m_root = nullptr;
    QObject *m_loader = nullptr;
    QQuickItem *m_view = nullptr;
    // Root of all generated files. It is removed with its contents when the test object is
    // destroyed.
    QTemporaryDir m_files;

    // Looks an item up by its id in the QML file, so renaming an id there breaks the cases that
    // use it.
    QQuickItem *item(const char *id) { return m_fixture->byId<QQuickItem>(QString::fromLatin1(id)); }
    // The same resource that carriedFile() reads: QML wants the qrc: URL where QFile wants the
    // ":/" path.
    QUrl carriedUrl() const { return QUrl(QStringLiteral("qrc:/torus_and_cone.glb")); }

    void open(const QUrl &url)
    {
        // A function written in QML takes its untyped argument as a QVariant, so the URL is
        // wrapped in one. A failed QVERIFY here returns from this helper only: the test is marked
        // as failed, but the calling case goes on. Loading may finish after the call, hence the
        // waits on loaded() in the cases.
        QVERIFY(QMetaObject::invokeMethod(m_root, "openScene", Q_ARG(QVariant, QVariant::fromValue(url))));
    }
    bool loaded() { return m_loader->property("status").toInt() == 1; } // RuntimeLoader.Success
    // Returns an empty string while the label is hidden, so text left in it from an earlier error
    // does not count as one on show.
    QString errorText()
    {
        return item("errorLabel")->isVisible() ? item("errorLabel")->property("text").toString() : QString();
    }
    QString title() { return m_fixture->window()->title(); }
    // The lines of the warning bar over the view, while it shows.
    QStringList warningLines()
    {
        QQuickItem *bar = item("sceneWarnings");
        QStringList lines;
        if (!bar->isVisible())
            return lines;
        // The labels are not direct children of the bar but lie one level down, in its first
        // child. A change to that nesting in the QML has to be followed here.
        const QList<QQuickItem *> labels = bar->childItems().value(0)->childItems();
        for (QQuickItem *label : labels) {
            // Other children and hidden labels are passed over. inherits() also matches types
            // derived from QQuickLabel, so a label customised in QML is still found.
            if (label->inherits("QQuickLabel") && label->isVisible())
                lines << label->property("text").toString();
        }
        return lines;
    }

    // The panel as before any load: empty lists with placeholders, nothing selected.
    void verifyEmptyPanel()
    {
        // The list's name is the failure message, as the loop would otherwise not tell which of
        // the three was left filled.
        for (const char *list : { "sceneMaterials", "sceneCameras", "sceneLights" })
            QVERIFY2(listProperty(m_root, list).isEmpty(), list);
        QCOMPARE(m_root->property("selectedMaterial").value<QObject *>(), nullptr);
        QCOMPARE(m_view->property("camera").value<QObject *>(), nullptr);
        QVERIFY(!item("swatches")->isVisible());
        // An empty list has no entries with labels of their own, so the first label found inside
        // it is its placeholder.
        for (const char *list : { "materialList", "lightList" }) {
            QCOMPARE(item(list)->property("count").toInt(), 0);
            QVERIFY(findItem(item(list), "QQuickLabel")->isVisible());
        }
    }

    // A file in a folder of its own, so that references beside it are the row's alone.
    QString writeInFolder(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        // `name` may hold a subfolder of its own, such as "data/scene.bin". For that reason the
        // folder is made from the finished path and not from `folder` alone. An empty result means
        // the file could not be written, which the callers check with isEmpty().
        const QString path = m_files.filePath(folder + QLatin1Char('/') + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return writeFile(path, bytes) ? path : QString();
    }

private slots:
    // Runs once before the other cases and their data functions, which read the carried file
    // without checking it. When a check fails here, Qt Test skips the cases, so they do not run
    // with null pointers.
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
        // Opening the file anew also undoes what the case before it did to selection, camera and
        // lights, and clears an error it left behind. The resize above undoes the window sizes of
        // orthographicSphereIsRound.
        open(carriedUrl());
        QTRY_VERIFY(loaded());
        QVERIFY(m_fixture->waitFrames(2));
        QCOMPARE(title(), QStringLiteral("Scenepick")); // the carried scene's title is the program's
        QVERIFY2(warningLines().isEmpty(), qPrintable(warningLines().join('\n'))); // nor a warning
    }
    // Members are destroyed in reverse order, which would remove the folder of m_files while the
    // window still stands. Resetting the fixture here takes the window down first.
    void cleanupTestCase() { m_fixture.reset(); }

    void carriedSceneNamesFromFile_data()
    {
        // The id of the list in the QML file, as a byte array because item() takes a plain C
        // string.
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
            // Index 2 is the third name of the row above, SphereMaterial. The file stores colours
            // as linear values while QColor holds sRGB, so the colour is converted before it is
            // compared.
            const QList<QObject *> materials = listProperty(m_root, "sceneMaterials");
            const QColor sphere = materials[2]->property("baseColor").value<QColor>();
            const QVector3D linear = pixels::linearFromSrgb(sphere);
            QVERIFY2((linear - QVector3D(0.1141f, 0.8000f, 0.7096f)).length() < 0.002f,
                     "SphereMaterial is not the turquoise one");
        }
        // The second camera has to be the orthographic one: orthographicSphereIsRound picks it by
        // this position.
        if (list == "cameraList")
            QVERIFY(listProperty(m_root, "sceneCameras")[1]->inherits("QQuick3DOrthographicCamera"));
    }

    void hostileFileIsRefused_data()
    {
        QTest::addColumn<QString>("name");    // the file's name ("" for a folder of that name)
        QTest::addColumn<QByteArray>("bytes");
        // Compared as a beginning, not as the whole text. Rows can stop where the message goes on
        // with a parser's own words or with figures that depend on the machine.
        QTest::addColumn<QString>("reason");  // what the error label says after "Error: <name>"

        const QByteArray file = carriedFile();
        const quint32 size = quint32(file.size());
        // Used by the truncated rows and by "total length disagrees". In all of them the header
        // still gives the original size while the file has another, so only the number at the end
        // differs.
        const QString length
            = QStringLiteral(": the GLB header gives a length of %1 bytes at byte 8, but the file has ").arg(size);
        QTest::newRow("zero bytes") << "empty.glb" << QByteArray()
                                    << ": the file has 0 bytes, fewer than the 12 of a GLB header";
        QTest::newRow("truncated in the header")
            << "cut.glb" << file.left(7) << ": the file has 7 bytes, fewer than the 12 of a GLB header";
        // The cuts fall in the JSON chunk's header (bytes 12 to 19), in the JSON text and in the
        // binary data. The 12 bytes of file header are whole in each, so the same comparison of
        // lengths has to catch all three.
        for (int cut : { 16, 20 + 500, int(size) - 100 }) {
            QTest::addRow("truncated at byte %d", cut)
                << "cut.glb" << file.left(cut) << length + QString::number(cut) + " bytes";
        }
        QByteArray random(4096, Qt::Uninitialized);
        QRandomGenerator generator(7);
        // 4096 bytes are 1024 words, so the uninitialised array is filled completely. The seed is
        // fixed, and the expected message is made from the first four bytes drawn, in the spaced
        // hex form the error label uses.
        generator.fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
        QTest::newRow("random bytes") << "random.glb" << random
                                      << ": not a GLB file: it starts with "
                                             + QString::fromLatin1(random.left(4).toHex(' '));
        // "glTX" is 67 6c 54 58 in hex; the right magic ends in 46.
        QTest::newRow("wrong magic") << "magic.glb" << QByteArray("glTX" + file.mid(4))
                                     << ": not a GLB file: it starts with 67 6c 54 58 where the magic \"glTF\" belongs";
        QTest::newRow("wrong version") << "v1.glb" << withWord(file, 4, 1)
                                       << ": GLB version 1 at byte 4; only version 2 is read";
        QTest::newRow("total length disagrees")
            << "long.glb" << QByteArray(file + QByteArray(4, ' ')) << length + QString::number(size + 4) + " bytes";
        // The total length at byte 8 is left correct, so the file passes that comparison and the
        // chunk's own length must be checked. Of the whole size, 20 bytes come before the chunk's
        // data, which leaves size - 20.
        QTest::newRow("JSON chunk past the end")
            << "chunk.glb" << withWord(file, 12, size)
            << QStringLiteral(": chunk 0 at byte 12 declares %1 bytes, but only %2 follow its header")
                   .arg(size)
                   .arg(size - 20);
        // 0xfffffff0 is 4294967280. Added to the 20 bytes before the data in 32-bit arithmetic it
        // would wrap round to 4 and seem to fit. The row holds the check to comparing without such
        // a sum.
        QTest::newRow("huge declared JSON length")
            << "huge.glb" << withWord(file, 12, 0xfffffff0u)
            << QStringLiteral(": chunk 0 at byte 12 declares 4294967280 bytes, but only %1 follow its header")
                   .arg(size - 20);
        // Written little-endian, 0x004E4942 is the bytes 42 49 4E 00, which is "BIN\0". Length and
        // contents of the chunk stay those of the JSON.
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
        // An offset of 1 << 30 is one GiB into the buffer, far beyond the carried data.
        QTest::newRow("buffer view past its buffer")
            << "view.glb" << editedGlb([](QJsonObject &json) { setIn(json, "bufferViews", 0, "byteOffset", 1 << 30); })
            << ": bufferViews[0]: ";
        // 1 << 28 is 268435456 elements. At 12 bytes each they take 3221225472 bytes, more than a
        // signed 32-bit number holds, so the check has to multiply in a wider type.
        QTest::newRow("accessor past its view")
            << "count.glb" << editedGlb([](QJsonObject &json) { setIn(json, "accessors", 0, "count", 1 << 28); })
            << ": accessors[0]: 268435456 elements of ";
        QTest::newRow("buffer URI up out of the folder")
            << "up.glb" << editedGlb([](QJsonObject &json) { setIn(json, "buffers", 0, "uri", "../up.bin"); })
            << ": buffers[0].uri \"../up.bin\" leads out of the scene's folder; only files in it are read";
        QTest::newRow("percent-encoded ..") << "up.glb" << editedGlb([](QJsonObject &json) {
            // Decoded, this is sub/../../up.bin: one step into a folder and two out, which ends
            // above the scene's own. It mixes upper and lower case hex digits, and the message has
            // to quote the URI as written, not as decoded.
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
        // The name stays inside the folder, so the refusal comes from the file's absence and not
        // from where the path leads.
        QTest::newRow("missing buffer file")
            << "gone.glb" << editedGlb([](QJsonObject &json) { setIn(json, "buffers", 0, "uri", "gone.bin"); })
            << ": buffers[0].uri names \"gone.bin\", which does not exist";
        // The importer recurses once a level of nodes; 256 levels open (fileAtTheLimitsLoads).
        for (int depth : { 257, 800, 100000 }) {
            // nodes[i] lies i + 1 levels deep, so nodes[256] is the first beyond the limit. The
            // message is the same for all three depths, because it names that node and not the
            // deepest one.
            QTest::addRow("%d nested nodes", depth)
                << "deep.glb" << nodesGlb(depth)
                << ": nodes[256] lies 257 levels deep, more than the 256 read (the importer recurses once a level "
                   "and would run out of stack)";
        }
        // Counts 48 KiB (48 << 10 bytes) a node against a quarter of the machine's memory, and
        // adds 1000 nodes to go past it. With 16 GiB that is 4294967296 / 49152 = 87381, plus
        // 1000. The nodes are all roots, so that the limit on depth does not refuse the file
        // first.
        QTest::newRow("memory") << "many.glb" << nodesGlb(int(memoryBytes() / 4 / (48 << 10)) + 1000, true)
                                << ": loading it would take about ";
        QTest::newRow("byteStride one byte short")
            << "stride.glb" << triangleGlb(252, 1)
            << ": accessors[0]: 3 elements of 12 bytes from byte 0 run past the end of bufferViews[0] (515 bytes)";
        // 2 and 256 lie just outside the allowed range at either end, 0 is a stride given
        // explicitly, and 1 << 52 is there for the overflow it causes with the count set below.
        for (qint64 stride : { qint64(0), qint64(2), qint64(256), qint64(1) << 52 }) {
            QTest::addRow("byteStride %lld", stride) << "stride.glb" << editedGlb([stride](QJsonObject &json) {
                setIn(json, "bufferViews", 0, "byteStride", double(stride));
                // With 4097 elements the last one starts 4096 strides in. For the stride of 1 <<
                // 52 that is 2 to the power of 64, which wraps to 0 in 64 bits and would make the
                // accessor seem to fit. The stride must therefore be checked before it is
                // multiplied.
                setIn(json, "accessors", 0, "count", 4097);
            }) << QStringLiteral(": bufferViews[0].byteStride is %1; glTF allows 4 to 252 bytes").arg(stride);
        }
        QTest::newRow("vertex attribute stride no multiple of 4")
            << "stride.glb" << editedGlb([](QJsonObject &json) {
                   // 14 lies between 4 and 252, so the check of the range lets it pass and only
                   // the rule about multiples of 4 is left to refuse it.
                   setIn(json, "bufferViews", 0, "byteStride", 14);
                   setIn(json, "accessors", 0, "count", 1974); // fits: 1973 * 14 + 12 bytes
               })
            << ": meshes[0].primitives[0].attributes.POSITION reads bufferViews[0], whose byteStride 14 is no "
               "multiple of 4, as glTF asks of vertex attributes";
        QTest::newRow("base64 with junk in the middle") << "junk.glb" << editedGlb([](QJsonObject &json) {
            // 4000 is a multiple of 4, so the two stray characters fall between whole base64
            // groups. Qt's decoder skips such characters by default and would return the data
            // unharmed, so the check has to ask for strict decoding or look at the characters
            // itself.
            const QByteArray data = carriedGlb().bin.toBase64();
            setIn(json, "buffers", 0, "uri",
                  QString::fromLatin1("data:application/octet-stream;base64," + data.left(4000) + "!?"
                                      + data.mid(4000)));
        }) << ": buffers[0].uri: its base64 data holds characters that are not base64";
        QTest::newRow("unknown required extension") << "ext.glb" << editedGlb([](QJsonObject &json) {
            // glTF wants a required extension listed under extensionsUsed as well. Being listed as
            // required is what makes the unknown one a refusal: fileOpensWithWarnings uses the
            // same name as an optional extension, and there the file opens.
            setNames(json, "extensionsUsed", { "KHR_lights_punctual", "EXT_made_up" });
            setNames(json, "extensionsRequired", { "KHR_lights_punctual", "EXT_made_up" });
        }) << ": it requires the glTF extension \"EXT_made_up\", which the engine does not know";
        // Refused for the extension, not for its buffer without a URI that follows.
        QTest::newRow("meshopt compression")
            << "meshopt.glb" << editedGlb([](QJsonObject &json) {
                   setNames(json, "extensionsUsed", { "KHR_lights_punctual", "EXT_meshopt_compression" });
                   setNames(json, "extensionsRequired", { "EXT_meshopt_compression" });
                   QJsonArray buffers = json.value("buffers").toArray();
                   // Appended as buffers[1], with neither a URI nor data. Buffer 0 keeps the
                   // binary chunk.
                   buffers.append(QJsonObject {
                       { "byteLength", 1024 },
                       { "extensions",
                         QJsonObject { { "EXT_meshopt_compression", QJsonObject { { "fallback", true } } } } } });
                   json.insert("buffers", buffers);
               })
            << ": it requires the glTF extension \"EXT_meshopt_compression\", which the engine does not support "
               "(compressed buffers are not decoded)";
        QTest::newRow("mesh quantization")
            << "quantized.glb" << editedGlb([](QJsonObject &json) {
                   setNames(json, "extensionsUsed", { "KHR_mesh_quantization" });
                   setNames(json, "extensionsRequired", { "KHR_mesh_quantization" });
               })
            << ": it requires the glTF extension \"KHR_mesh_quantization\", which the engine does not support "
               "(meshes with integer (quantized) positions, normals or texture coordinates show no geometry)";
        QTest::newRow("percent-encoded buffer URI in a .glb")
            << "escaped.glb" << editedGlb([](QJsonObject &json) {
                   QJsonArray buffers = json.value("buffers").toArray();
                   // No file of either name is written, so the refusal has to come from the escape
                   // itself. In a .gltf the same kind of URI loads, as gltfWithItsBufferLoads
                   // shows.
                   buffers.append(QJsonObject { { "byteLength", 4 }, { "uri", "more%20data.bin" } });
                   json.insert("buffers", buffers);
               })
            << ": buffers[1].uri \"more%20data.bin\" is percent-encoded; the engine's importer would look for "
               "\"more%20data.bin\" instead of \"more data.bin\", and a .glb is not rewritten for it";
        // The reason has no colon, because the message runs on from the path as a sentence. The
        // empty name makes the test create a folder in place of a file.
        QTest::newRow("folder") << "" << QByteArray() << " is a folder, not a glTF file";
        QTest::newRow("other format") << "scene.obj" << QByteArray("v 0 0 0\n")
                                      << ": not a glTF file (its name ends neither in .glb nor in .gltf)";
    }
    void hostileFileIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // The row's name, with underscores for spaces, serves as its folder. Two rows of the same
        // name would share one.
        const QString folder = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        QString path;
        if (name.isEmpty()) {
            path = m_files.filePath(folder + QStringLiteral("/scene.glb"));
            // The folder is itself called scene.glb, so its name has the right ending and the
            // refusal must come from its being a folder.
            QVERIFY(QDir().mkpath(path));
        } else {
            path = writeInFolder(folder, name, bytes);
            QVERIFY(!path.isEmpty());
        }
        // Made in each row's folder although only the symbolic link row refers to it. For the
        // folder row, dir() is the parent, so the link lies beside scene.glb.
        QFile::link(QStringLiteral("/dev/zero"), QFileInfo(path).dir().filePath(QStringLiteral("zero.bin")));

        open(QUrl::fromLocalFile(path));
        QVERIFY(m_fixture->waitFrames(2));
        // The error label shows the bare file name for a file but the whole path for a folder.
        const QString shown = name.isEmpty() ? path : name;
        QVERIFY2(errorText().startsWith(QStringLiteral("Error: ") + shown + reason), qPrintable(errorText()));
        QCOMPARE(m_loader->property("source").toUrl(), QUrl()); // the loader never saw it
        verifyEmptyPanel();
        // The title names the refused file, so the user can tell which one the error is about
        // although nothing of it is shown.
        QCOMPARE(title(), QFileInfo(path).fileName() + QStringLiteral(" — Scenepick"));
        // Outside the label the view shows only its background: the old scene is gone.
        const QImage frame = m_fixture->grab();
        // In the 900 wide window the view takes the left 700 pixels. The strip of its top 200 rows
        // is compared, with a bound of half an 8-bit colour step.
        QVERIFY(pixels::spread(frame.copy(0, 0, 700, 200)) < 0.5 / 255);
    }

    void unreadablePathIsRefused_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("text");
        // The folder "nowhere" is not made by any case, so the path is missing from its folder on.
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
        // Compared straight after open(), without waiting: the refusal has to happen within the
        // call. Here the text must match in full, unlike in hostileFileIsRefused.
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
        // The importer reads buffer URIs undecoded: it is handed a copy with decoded ones.
        QTest::newRow("percent-encoded name") << "data%20files/scene%20data.bin";
        // Not a full URI but a mark for the test, which puts the real data in its place.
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
            // The JSON keeps the URI as the row gives it, while the file on disk gets the decoded
            // name: data%20files/scene%20data.bin is written as "scene data.bin" in the folder
            // "data files". The two match only if the program decodes the URI.
            QVERIFY(!writeInFolder(folder, QUrl::fromPercentEncoding(uri.toUtf8()), glb.bin).isEmpty());
        }
        const QString path = writeInFolder(folder, QStringLiteral("scene.gltf"), QJsonDocument(glb.json).toJson());
        open(QUrl::fromLocalFile(path));
        QTRY_VERIFY2(loaded(), qPrintable(errorText()));
        QCOMPARE(entryNames(item("cameraList")), (QStringList { "MainCamera", "SecondaryCamera" }));
        // The title must show the user's file, also in the percent-encoded row, where the importer
        // is handed a copy.
        QCOMPARE(title(), QStringLiteral("scene.gltf — Scenepick"));
    }

    // Files at the limits of the check open, without a warning.
    void fileAtTheLimitsLoads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The deepest node is nodes[255] at level 256. One more is the first refused row of
        // hostileFileIsRefused.
        QTest::newRow("256 nested nodes") << nodesGlb(256);
        // 2 * 252 + 12 = 516 bytes of view, all of them used. The counterpart with 515 is refused.
        QTest::newRow("byteStride 252, exactly the bytes needed") << triangleGlb(252);
    }
    void fileAtTheLimitsLoads()
    {
        QFETCH(QByteArray, bytes);
        // Both rows write the same path, the second over the first. init() opens the carried scene
        // between them, so the second open is still a change of file.
        const QString path = writeInFolder(QStringLiteral("limits"), QStringLiteral("limits.glb"), bytes);
        open(QUrl::fromLocalFile(path));
        QTRY_VERIFY2(loaded(), qPrintable(errorText()));
        QCOMPARE(errorText(), QString());
        QCOMPARE(warningLines(), QStringList());
    }

    // A file that opens but of which something will not show: the bar over the view says
    // what, naming it, one line each.
    void fileOpensWithWarnings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The names are paths relative to the scene's folder, in decoded form: the files are
        // written under exactly these keys.
        QTest::addColumn<QVariantMap>("files"); // beside the scene: name -> bytes
        QTest::addColumn<QStringList>("warnings"); // the lines begin so, after "Warning: "
        QTest::addColumn<int>("materials");        // listed, of the models that show

        // The carried file with an image beside it (that no texture uses: the check
        // decodes every image, as the importer tries to).
        auto withImage = [](const QString &uri, const QString &mimeType = {}) {
            // The image is the only one in the array, whatever the file had before, so warnings
            // about it speak of images[0]. The name given here is what they put in quotes.
            return editedGlb([uri, mimeType](QJsonObject &json) {
                QJsonObject image { { "uri", uri }, { "name", "Albedo" } };
                if (!mimeType.isEmpty())
                    image.insert("mimeType", mimeType);
                json.insert("images", QJsonArray { image });
            });
        };
        QByteArray corrupt = noisePng();
        // Noise hardly compresses, so the middle of the file lies in the pixel data. The PNG
        // signature and header stay intact: the file is recognised as a PNG, and it takes decoding
        // the pixels to find the damage.
        corrupt.replace(corrupt.size() / 2, 64, QByteArray(64, '\xff'));
        QByteArray garbage(2048, Qt::Uninitialized);
        QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(garbage.data()), garbage.size() / 4);
        // At one bit a pixel the image takes about 113 MB here, and its uniform content compresses
        // to a far smaller file. Decoded to four bytes a pixel, its 900 million pixels would take
        // 3.6 GB.
        QImage huge(30000, 30000, QImage::Format_Mono);
        huge.fill(0);
        // The first 12 bytes are the identifier that KTX 2 files begin with. The length is given
        // because the text is binary data and not a string.
        const QByteArray ktx2 = QByteArray("\xabKTX 20\xbb\r\n\x1a\n", 12) + QByteArray(128, '\0');

        QTest::newRow("corrupt PNG") << withImage("albedo.png") << QVariantMap { { "albedo.png", corrupt } }
                                     << QStringList { "images[0] \"Albedo\" cannot be decoded (" } << 4;
        QTest::newRow("garbage PNG") << withImage("albedo.png") << QVariantMap { { "albedo.png", garbage } }
                                     << QStringList { "images[0] \"Albedo\" cannot be decoded (" } << 4;
        QTest::newRow("30000 x 30000 PNG") << withImage("albedo.png") << QVariantMap { { "albedo.png", pngOf(huge) } }
                                           << QStringList { "images[0] \"Albedo\" cannot be decoded (" } << 4;
        QTest::newRow("percent-encoded image URI (no warning)")
            << withImage("Normal%20Map.png") << QVariantMap { { "Normal Map.png", noisePng() } } << QStringList {} << 4;
        QTest::newRow("image data URI with junk")
            << withImage(QString::fromLatin1("data:image/png;base64," + noisePng().toBase64().insert(100, "*!*")))
            << QVariantMap {}
            << QStringList { "images[0] \"Albedo\" cannot be decoded (its base64 data holds characters that are not "
                             "base64): its textures are missing." }
            << 4;
        QTest::newRow("KTX2 texture")
            << editedGlb([](QJsonObject &json) {
                   // Two warnings are due: one for the extension, listed as used but not required,
                   // and one for the image. The image has no name, so the second line gives its
                   // index alone.
                   setNames(json, "extensionsUsed", { "KHR_lights_punctual", "KHR_texture_basisu" });
                   json.insert("images",
                               QJsonArray { QJsonObject { { "uri", "albedo.ktx2" }, { "mimeType", "image/ktx2" } } });
               })
            << QVariantMap { { "albedo.ktx2", ktx2 } }
            << QStringList { "KHR_texture_basisu is not supported: KTX2 (Basis Universal) textures are not decoded and "
                             "show as missing.",
                             "images[0] cannot be decoded (KTX2 textures are not decoded by the engine): its textures "
                             "are missing." }
            << 4;
        const struct
        {
            const char *extension;
            const char *warning;
        } optional[] = {
            { "KHR_materials_sheen", "KHR_materials_sheen is not supported: materials show without their sheen." },
            { "EXT_mesh_gpu_instancing",
              "EXT_mesh_gpu_instancing is not supported: instancing is not applied: each instanced mesh shows once, "
              "at its node." },
            { "EXT_made_up", "The extension \"EXT_made_up\" is unknown to the engine: what it adds does not show." },
        };
        // `row` may be captured by reference because editedGlb calls the lambda before it returns.
        // The extension goes into extensionsUsed only, and that is why these files open with a
        // warning.
        for (const auto &row : optional) {
            QTest::addRow("optional %s", row.extension) << editedGlb([&row](QJsonObject &json) {
                setNames(json, "extensionsUsed", { "KHR_lights_punctual", row.extension });
            }) << QVariantMap {} << QStringList { row.warning }
                                                        << 4;
        }
        QTest::newRow("lines")
            << editedGlb([](QJsonObject &json) {
                   // setIn changes one key of one array element, but the mode lies another array
                   // deeper. The copies are therefore taken apart and put back by hand, from the
                   // primitive outwards.
                   QJsonArray meshes = json.value("meshes").toArray();
                   for (int mesh : { 0, 3 }) {
                       QJsonObject object = meshes.at(mesh).toObject();
                       QJsonArray primitives = object.value("primitives").toArray();
                       QJsonObject primitive = primitives.at(0).toObject();
                       primitive.insert("mode", mesh == 0 ? 1 : 0); // lines, points
                       primitives.replace(0, primitive);
                       object.insert("primitives", primitives);
                       meshes.replace(mesh, object);
                   }
                   json.insert("meshes", meshes);
               })
            << QVariantMap {}
            << QStringList { "Points and lines are not drawn: meshes[0].primitives[0], meshes[3].primitives[0]." }
            << 2; // the torus's and the cone's are gone
        QTest::newRow("mirrored nodes")
            << editedGlb([](QJsonObject &json) {
                   // One negative factor mirrors a node, and its children inherit that. The
                   // warning thus names nodes[2] and nodes[3] too, although their own scale is
                   // untouched.
                   setIn(json, "nodes", 1, "scale",
                         QJsonArray { -1, 1, 1 }); // the torus, and the cylinder and sphere below it
               })
            << QVariantMap {}
            << QStringList { "Mirrored nodes (a negative scale) show the back of their faces: nodes[1], nodes[2], "
                             "nodes[3]." }
            << 4;
    }
    void fileOpensWithWarnings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QVariantMap, files);
        QFETCH(QStringList, warnings);
        QFETCH(int, materials);
        const QString folder
            = QStringLiteral("warn_")
              + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        // The files beside the scene have to be in place before it is opened, because the check
        // reads them then.
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QVERIFY(!writeInFolder(folder, it.key(), it.value().toByteArray()).isEmpty());
        open(QUrl::fromLocalFile(writeInFolder(folder, QStringLiteral("scene.glb"), bytes)));
        QTRY_VERIFY2(loaded(), qPrintable(errorText()));
        QVERIFY(m_fixture->waitFrames(2));
        const QStringList lines = warningLines();
        // Comparing the numbers first catches surplus lines, and it keeps the index in the loop
        // below valid for both lists.
        QCOMPARE(lines.size(), warnings.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith(QStringLiteral("Warning: ") + warnings[i]), qPrintable(lines[i]));
        // The bar lies over the view, clear of the panel, and the scene shows below it.
        QQuickItem *bar = item("sceneWarnings");
        // The view starts at the window's left edge, so its width is also the x at which the panel
        // begins. The bar's right edge has to end there.
        QCOMPARE(bar->mapToScene(QPointF(bar->width(), 0)).x(), m_view->width());
        QCOMPARE(listProperty(m_root, "sceneMaterials").size(), materials);

        // The next file that needs no warning clears the bar.
        open(carriedUrl());
        QTRY_VERIFY(loaded());
        QCOMPARE(warningLines(), QStringList());
    }

    // Named materials are listed by name however the meshes use them: shared between
    // meshes, used by several primitives of one mesh, beside primitives that are not
    // drawn, and two that differ in their names only (the loader makes one object of
    // them). One that nothing uses is not loaded.
    void materialsListedByName()
    {
        // Three corners of three floats: 36 bytes, which all primitives of the file share through
        // accessor 0.
        QByteArray positions(36, '\0');
        const float corners[9] = { 0, 0, 0, 1, 0, 0, 0, 1, 0 };
        memcpy(positions.data(), corners, sizeof corners);
        // Mode 4 is glTF's triangles. All primitives read the same positions and differ only in
        // material and mode.
        auto primitives = [](std::initializer_list<int> materials, int mode = 4) {
            QJsonArray out;
            for (int material : materials)
                out.append(QJsonObject {
                    { "attributes", QJsonObject { { "POSITION", 0 } } }, { "material", material }, { "mode", mode } });
            return out;
        };
        // Green and blue are the same in all materials, so the red value alone identifies one in
        // the check at the end.
        auto material = [](const char *name, double red) {
            return QJsonObject { { "name", name },
                                 { "pbrMetallicRoughness",
                                   QJsonObject { { "baseColorFactor", QJsonArray { red, 0.5, 0.5, 1 } } } } };
        };
        QJsonArray twoDrawnOneLine = primitives({ 1, 1 });
        // The mesh now has materials 1, 2, 1 with the line in the middle. Its drawn primitives are
        // numbers 0 and 2, so names matched by counting only drawn ones, or by taking all in turn,
        // would slip by one.
        twoDrawnOneLine.insert(1, primitives({ 2 }, 1).at(0)); // a line primitive between them
        QJsonArray nodes;
        for (int i = 0; i < 4; ++i)
            nodes.append(QJsonObject { { "mesh", i }, { "translation", QJsonArray { 2 * i, 0, 0 } } });
        // By first use the drawn materials are 0 and 1 (mesh 0), then 4 and 5 (mesh 3). Material 2
        // appears on the line alone and material 3 nowhere, so neither may be listed. 4 and 5 have
        // equal values and come out as one entry carrying both names.
        const QJsonObject json {
            { "asset", QJsonObject { { "version", "2.0" } } },
            { "scene", 0 },
            { "scenes", QJsonArray { QJsonObject { { "nodes", QJsonArray { 0, 1, 2, 3 } } } } },
            { "nodes", nodes },
            { "meshes", QJsonArray { QJsonObject { { "primitives", primitives({ 0, 1 }) } },
                                     QJsonObject { { "primitives", primitives({ 0 }) } },
                                     QJsonObject { { "primitives", twoDrawnOneLine } },
                                     QJsonObject { { "primitives", primitives({ 4, 5 }) } } } },
            { "materials",
              QJsonArray { material("Shared", 0.9), material("Twice in a mesh", 0.7), material("On a line", 0.6),
                           material("Unused", 0.3), material("Twin", 0.1), material("Twin copy", 0.1) } },
            { "accessors", QJsonArray { QJsonObject { { "bufferView", 0 },
                                                      { "componentType", 5126 },
                                                      { "count", 3 },
                                                      { "type", "VEC3" },
                                                      { "min", QJsonArray { 0, 0, 0 } },
                                                      { "max", QJsonArray { 1, 1, 0 } } } } },
            { "bufferViews", QJsonArray { QJsonObject { { "buffer", 0 }, { "byteLength", 36 } } } },
            { "buffers", QJsonArray { QJsonObject { { "byteLength", 36 },
                                                    { "uri", QString::fromLatin1("data:application/octet-stream;base64,"
                                                                                 + positions.toBase64()) } } } },
        };
        open(QUrl::fromLocalFile(
            writeInFolder(QStringLiteral("names"), QStringLiteral("names.gltf"), QJsonDocument(json).toJson())));
        QTRY_VERIFY2(loaded(), qPrintable(errorText()));
        QVERIFY(m_fixture->waitFrames(2));
        QCOMPARE(entryNames(item("materialList")), (QStringList { "Shared", "Twice in a mesh", "Twin / Twin copy" }));
        // Each name is its material's: the red channel tells them apart.
        const QList<QObject *> materials = listProperty(m_root, "sceneMaterials");
        // Checked before the loop, which indexes the list by the three expected reds. Those lie at
        // least 0.2 apart, well beyond the tolerance of 0.01.
        QCOMPARE(materials.size(), 3);
        const double reds[] = { 0.9, 0.7, 0.1 };
        for (int i = 0; i < 3; ++i) {
            const QVector3D linear = pixels::linearFromSrgb(materials[i]->property("baseColor").value<QColor>());
            QVERIFY2(std::abs(linear.x() - reds[i]) < 0.01, qPrintable(entryNames(item("materialList")).at(i)));
        }
        QCOMPARE(warningLines(),
                 QStringList { QStringLiteral("Warning: Points and lines are not drawn: meshes[2].primitives[1].") });
    }

    // A second file after the user changed the panel: everything as after a first load.
    void secondFileResetsPanel()
    {
        const Glb carried = carriedGlb();
        QJsonObject json = carried.json;
        // The new name is the mark by which the second file's list can be told from the first
        // one's.
        setIn(json, "materials", 0, "name", "Other");
        const QString second
            = writeInFolder(QStringLiteral("second"), QStringLiteral("second.glb"), glbOf(json, carried.bin));

        // Objects of the scene loaded now. They are read once more below and not after the next
        // open, which replaces that scene.
        const QList<QObject *> oldLights = listProperty(m_root, "sceneLights");
        click(entry(item("materialList"), 2));
        click(entry(item("cameraList"), 1));
        click(findItem(entry(item("lightList"), 0), "QQuickSwitch"));
        // Makes sure that the clicks had their effect. If they had missed, the panel would still
        // be in its first state and the checks of the reset would prove nothing.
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
        // The switches are checked apart from the lights: a light may be on while its switch still
        // shows the old scene's state.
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
        // Four bytes are fewer than a GLB header has, so the file is refused within the call and
        // needs no wait.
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
        // Up to ten attempts. One that does not get the window active presses no key and starts
        // over; one that does waits for the dialog up to the scaled limit before trying again.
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
        // Emits the dialog's signal by name, as its accept button would, after the chosen file has
        // been set. The signal alone does not hide the dialog, so it is closed separately and does
        // not stay open over the next case.
        QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
        QVERIFY(QMetaObject::invokeMethod(dialog, "close"));
        // The title is awaited first because loaded() may still be true of the carried scene that
        // init() opened.
        QTRY_COMPARE(title(), QStringLiteral("picked.glb — Scenepick"));
        QTRY_VERIFY(loaded());
        QCOMPARE(listProperty(m_root, "sceneCameras").size(), 2);
    }

    // A file dropped on the window is opened; a drag without files is not accepted.
    void droppedFileOpens()
    {
        const QString path = writeInFolder(QStringLiteral("drop"), QStringLiteral("dropped.glb"), carriedFile());
        QQuickWindow *window = m_fixture->window();
        // The middle of the view in the 900 x 600 window set by init().
        const QPoint at(350, 300);
        QMimeData text;
        text.setText(QStringLiteral("not a file"));
        QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &refused);
        QVERIFY(!refused.isAccepted());
        // Ends the refused drag, so that the next enter event begins a new one as it would on a
        // desktop.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);

        // Drag events keep a pointer to the MIME data and do not copy it. The object has to live
        // until the drop has been delivered.
        QMimeData mime;
        mime.setUrls({ QUrl::fromLocalFile(path) });
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QVERIFY(enter.isAccepted());
        // Enter, move and drop are sent in the order in which a real drag delivers them. sendEvent
        // returns after the event has been handled, so acceptance can be read at once.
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
        // The panel takes 200 pixels of the window's width, which leaves views of 700 and 1100.
        // Their aspects are about 1.17 and 2.44, one on each side of 16:9 (1.78).
        QTest::newRow("700 x 600 view (taller than 16:9)") << QSize(900, 600);
        QTest::newRow("1100 x 450 view (wider than 16:9)") << QSize(1300, 450);
    }
    void orthographicSphereIsRound()
    {
        QFETCH(QSize, window);
        m_fixture->window()->resize(window);
        click(entry(item("cameraList"), 1));
        // A resize takes effect later, so the view's height is awaited before anything is measured
        // against it. The width changes nothing in the expected radius.
        QTRY_COMPARE(m_view->height(), qreal(window.height()));
        QVERIFY(m_fixture->waitFrames(2));
        QObject *sphere = models(m_loader).value(2); // Torus > Cylinder > Sphere
        QVERIFY(sphere);
        const QImage frame = m_fixture->grab();
        const QPoint centre = facingPixel(m_view, sphere, {});
        // Compares the proportions of the colour's channels and not its brightness, so the shading
        // across the sphere does not matter.
        const QVector3D turquoise = chromaticity({ 0.1141f, 0.8000f, 0.7096f });
        // Points outside the frame count as not on the sphere, which also ends the walk in
        // `extent` at the frame's edge. Nearly black pixels are left out, because the proportions
        // of their channels say little.
        auto isSphere = [&](QPoint p) {
            if (!frame.rect().contains(p))
                return false;
            const QVector3D linear = pixels::linearFromSrgb(pixels::at(frame, p));
            return linear.length() > 0.02f && (chromaticity(linear) - turquoise).length() < 0.08f;
        };
        QVERIFY2(isSphere(centre), toText(pixels::at(frame, centre)));
        // Walks from the centre one pixel at a time until the colour is no longer the sphere's. It
        // depends on the centre pixel being on the sphere, which is checked just before.
        auto extent = [&](QPoint step) {
            int n = 0;
            while (isSphere(centre + step * (n + 1)))
                ++n;
            // The centre pixel adds half its width to the n pixels after it. At a height of 600
            // and a ratio of 1 the expected radius is 600 / 56.25 = 10.67: n = 10 gives 10.5 and n
            // = 11 gives 11.5, both within one pixel, while n = 9 gives 9.5 and fails.
            return n + 0.5; // to the pixel's edge
        };
        // Frames are in device pixels; the view frames ymag at any device pixel ratio.
        const double dpr = m_fixture->window()->devicePixelRatio();
        const double expected = dpr * window.height() / (2 * 28.125);
        const double left = extent({ -1, 0 }), right = extent({ 1, 0 }), up = extent({ 0, -1 });
        // Built once with all three extents, so that a failure in one direction also shows the
        // others: unequal ones point to distortion, equal ones to a wrong scale. The loop below
        // borrows its characters, so it must stay alive until then.
        const QByteArray measured = QByteArray::number(left) + " " + QByteArray::number(right) + " "
                                    + QByteArray::number(up) + " expected " + QByteArray::number(expected);
        // One pixel for the outline's antialiasing and the projection's rounding.
        for (double radius : { left, right, up })
            QVERIFY2(std::abs(radius - expected) <= dpr, measured.constData());
    }
};

// Supplies main() with an application object and runs the private slots in the order they are
// declared. The class is defined in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(OpenFilesTest)
#include "tst_openfiles.moc"
