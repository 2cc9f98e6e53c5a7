// Checks a glTF file before the loader sees it (see scenefilecheck.h).
#include "scenefilecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtEndian>
#include <cmath>

namespace scenefile {
namespace {

// GLB container: a 12-byte header (magic, version, total length), then chunks of an
// 8-byte header (length, type) and their data, all little-endian.
constexpr quint32 glbMagic = 0x46546C67;     // "glTF"
constexpr quint32 jsonChunkType = 0x4E4F534A; // "JSON"
constexpr quint32 binChunkType = 0x004E4942;  // "BIN\0"
constexpr qint64 glbHeaderBytes = 12, chunkHeaderBytes = 8;

QString hex(quint32 value)
{
    return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0'));
}

// The value as a non-negative integer (JSON numbers are doubles), or -1.
qint64 integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return -1;
    const double d = value.toDouble();
    if (d < 0 || d > 9007199254740991.0 || d != std::floor(d))
        return -1;
    return qint64(d);
}

// A scene file's JSON with what the checks of its content need to know about its
// container; `problem` is set instead when it cannot be had.
struct ParsedFile
{
    QJsonObject json;
    qint64 binChunkBytes = -1; // length of a GLB's BIN chunk; -1 without one
    bool glb = false;
    QString problem;
};

ParsedFile refused(const QString &problem)
{
    return { {}, -1, false, problem };
}

ParsedFile parseJson(const QByteArray &bytes, qint64 fileOffset, const QString &name, const char *what)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return refused(QStringLiteral("%1: %2 is not valid JSON: %3 at byte %4")
                           .arg(name, QLatin1String(what), error.errorString())
                           .arg(fileOffset + error.offset));
    if (!document.isObject())
        return refused(QStringLiteral("%1: %2 is not a JSON object").arg(name, QLatin1String(what)));
    return { document.object(), -1, false, {} };
}

ParsedFile readGlb(QFile &file, const QString &name)
{
    const qint64 size = file.size();
    if (size < glbHeaderBytes)
        return refused(
            QStringLiteral("%1: the file has %2 bytes, fewer than the 12 of a GLB header").arg(name).arg(size));
    const QByteArray header = file.read(glbHeaderBytes);
    const quint32 magic = qFromLittleEndian<quint32>(header.constData());
    const quint32 version = qFromLittleEndian<quint32>(header.constData() + 4);
    const quint32 length = qFromLittleEndian<quint32>(header.constData() + 8);
    if (magic != glbMagic)
        return refused(QStringLiteral("%1: not a GLB file: it starts with %2 where the magic \"glTF\" belongs")
                           .arg(name, QString::fromLatin1(header.left(4).toHex(' '))));
    if (version != 2)
        return refused(QStringLiteral("%1: GLB version %2 at byte 4; only version 2 is read").arg(name).arg(version));
    if (length != size)
        return refused(
            QStringLiteral("%1: the GLB header gives a length of %2 bytes at byte 8, but the file has %3 bytes")
                .arg(name)
                .arg(length)
                .arg(size));

    ParsedFile parsed;
    qint64 offset = glbHeaderBytes;
    for (int index = 0; offset < size; ++index) {
        if (size - offset < chunkHeaderBytes)
            return refused(QStringLiteral("%1: the header of chunk %2 at byte %3 is cut off by the end of the file")
                               .arg(name)
                               .arg(index)
                               .arg(offset));
        file.seek(offset);
        const QByteArray chunkHeader = file.read(chunkHeaderBytes);
        const qint64 chunkBytes = qFromLittleEndian<quint32>(chunkHeader.constData());
        const quint32 type = qFromLittleEndian<quint32>(chunkHeader.constData() + 4);
        const qint64 dataOffset = offset + chunkHeaderBytes;
        if (chunkBytes > size - dataOffset)
            return refused(QStringLiteral("%1: chunk %2 at byte %3 declares %4 bytes, but only %5 follow its header")
                               .arg(name)
                               .arg(index)
                               .arg(offset)
                               .arg(chunkBytes)
                               .arg(size - dataOffset));
        if (index == 0) {
            if (type != jsonChunkType)
                return refused(QStringLiteral("%1: the first chunk (byte %2) is of type %3, not the JSON chunk")
                                   .arg(name)
                                   .arg(offset)
                                   .arg(hex(type)));
            if (chunkBytes > maxJsonBytes)
                return refused(QStringLiteral("%1: the JSON chunk at byte %2 has %3 bytes, more than the %4 read")
                                   .arg(name)
                                   .arg(offset)
                                   .arg(chunkBytes)
                                   .arg(maxJsonBytes));
            parsed = parseJson(file.read(chunkBytes), dataOffset, name, "the JSON chunk");
            if (!parsed.problem.isEmpty())
                return parsed;
        } else if (index == 1 && type == binChunkType) {
            parsed.binChunkBytes = chunkBytes;
        }
        offset = dataOffset + chunkBytes;
    }
    if (offset == glbHeaderBytes)
        return refused(QStringLiteral("%1: the GLB file has no JSON chunk after its header").arg(name));
    parsed.glb = true;
    return parsed;
}

// The checks of a parsed file's JSON: what the importer would read outside the file,
// and every length and index it would trust when it allocates or recurses.
class ContentCheck
{
public:
    ContentCheck(const QString &name, const QString &folder, const ParsedFile &file)
        : m_name(name), m_folder(folder), m_file(file), m_json(file.json)
    {
    }

    QString run()
    {
        QString problem = checkAsset();
        for (auto step : { &ContentCheck::checkArrays, &ContentCheck::checkBuffers, &ContentCheck::checkImages,
                           &ContentCheck::checkBufferViews, &ContentCheck::checkAccessors, &ContentCheck::checkMeshes,
                           &ContentCheck::checkNodes, &ContentCheck::checkScenes }) {
            if (!problem.isEmpty())
                break;
            problem = (this->*step)();
        }
        return problem;
    }

private:
    QString fail(const QString &what) const { return m_name + QStringLiteral(": ") + what; }
    QJsonArray array(const char *key) const { return m_json.value(QLatin1String(key)).toArray(); }
    QJsonObject item(const char *key, qsizetype i) const { return array(key).at(i).toObject(); }
    static QString at(const char *key, qsizetype i) { return QStringLiteral("%1[%2]").arg(QLatin1String(key)).arg(i); }

    // `object[field]`, where present, must index the top-level array `target`.
    QString checkIndex(const QJsonObject &object, const QString &path, const char *field, const char *target,
                       bool required = false) const
    {
        const QJsonValue value = object.value(QLatin1String(field));
        if (value.isUndefined() && !required)
            return {};
        const qint64 index = integerOf(value);
        const qsizetype count = array(target).size();
        if (index < 0 || index >= count)
            return fail(QStringLiteral("%1.%2 is %3, which names none of the %4 %5")
                            .arg(path, QLatin1String(field),
                                 value.isUndefined() ? QStringLiteral("missing") : value.toVariant().toString())
                            .arg(count)
                            .arg(QLatin1String(target)));
        return {};
    }

    QString checkAsset() const
    {
        const QString version
            = m_json.value(QLatin1String("asset")).toObject().value(QLatin1String("version")).toString();
        if (version.isEmpty())
            return fail(QStringLiteral("asset.version is missing: this is no glTF 2.0 file"));
        if (!version.startsWith(QLatin1String("2.")))
            return fail(QStringLiteral("asset.version is \"%1\"; only glTF 2.0 is read").arg(version));
        return {};
    }

    // The top-level arrays that the checks below walk hold objects.
    QString checkArrays() const
    {
        for (const char *key :
             { "buffers", "bufferViews", "accessors", "images", "meshes", "materials", "nodes", "scenes", "cameras" }) {
            const QJsonValue value = m_json.value(QLatin1String(key));
            if (value.isUndefined())
                continue;
            if (!value.isArray())
                return fail(QStringLiteral("%1 is not an array").arg(QLatin1String(key)));
            const QJsonArray items = value.toArray();
            for (qsizetype i = 0; i < items.size(); ++i) {
                if (!items.at(i).isObject())
                    return fail(QStringLiteral("%1 is not an object").arg(at(key, i)));
            }
        }
        return {};
    }

    // A URI reference of the file to another file: resolved in the file's folder, and
    // refused when it leads out of it (an absolute URI or path, "..", a symbolic link)
    // or to something that is no regular file (a device or a pipe would hang the
    // importer). `minBytes` is the least the file must hold.
    QString checkReference(const QString &uri, const QString &path, qint64 minBytes) const
    {
        const QString quoted = QLatin1Char('"') + uri + QLatin1Char('"');
        if (!QUrl(uri).scheme().isEmpty())
            return fail(QStringLiteral("%1 is the absolute URI %2; only files in the scene's folder are read")
                            .arg(path, quoted));
        QString resolved;
        // The 6.11 importer opens the URI without decoding its percent-escapes; a decoding
        // reader would read the decoded one: both must stay inside.
        for (QString candidate : { QUrl::fromPercentEncoding(uri.toUtf8()), uri }) {
            if (candidate.contains(QChar(0)))
                return fail(QStringLiteral("%1 %2 holds a NUL character").arg(path, quoted));
            candidate.replace(QLatin1Char('\\'), QLatin1Char('/'));
            const QString cleaned = QDir::cleanPath(candidate);
            if (cleaned.startsWith(QLatin1Char('/')) || cleaned == QLatin1String("..")
                || cleaned.startsWith(QLatin1String("../")))
                return fail(QStringLiteral("%1 %2 leads out of the scene's folder; only files in it are read")
                                .arg(path, quoted));
            resolved = m_folder + QLatin1Char('/') + cleaned; // the last reading is the URI as it stands
        }
        const QFileInfo info(resolved);
        if (!info.exists())
            return fail(QStringLiteral("%1 names %2, which does not exist").arg(path, quoted));
        const QString folder = QFileInfo(m_folder).canonicalFilePath();
        if (!m_folder.startsWith(QLatin1Char(':')) && !info.canonicalFilePath().startsWith(folder + QLatin1Char('/')))
            return fail(
                QStringLiteral("%1 %2 leads out of the scene's folder through a symbolic link").arg(path, quoted));
        if (!info.isFile())
            return fail(QStringLiteral("%1 %2 is not a regular file").arg(path, quoted));
        if (!info.isReadable())
            return fail(QStringLiteral("%1 %2 cannot be read").arg(path, quoted));
        if (info.size() < minBytes)
            return fail(QStringLiteral("%1 %2 has %3 bytes, fewer than the %4 declared")
                            .arg(path, quoted)
                            .arg(info.size())
                            .arg(minBytes));
        if (info.size() > maxFileBytes)
            return fail(QStringLiteral("%1 %2 has %3 bytes, more than the %4 read")
                            .arg(path, quoted)
                            .arg(info.size())
                            .arg(maxFileBytes));
        return {};
    }

    QString checkBuffers() const
    {
        const QJsonArray buffers = array("buffers");
        for (qsizetype i = 0; i < buffers.size(); ++i) {
            const QJsonObject buffer = buffers.at(i).toObject();
            const QString path = at("buffers", i);
            const qint64 bytes = integerOf(buffer.value(QLatin1String("byteLength")));
            if (bytes < 1 || bytes > maxFileBytes)
                return fail(QStringLiteral("%1.byteLength must be from 1 to %2").arg(path).arg(maxFileBytes));
            const QJsonValue uri = buffer.value(QLatin1String("uri"));
            if (uri.isUndefined()) {
                if (i != 0 || !m_file.glb)
                    return fail(QStringLiteral("%1 has no uri").arg(path));
                if (m_file.binChunkBytes < bytes)
                    return fail(QStringLiteral("%1 is the BIN chunk of %2 bytes, but %3 are declared")
                                    .arg(path)
                                    .arg(qMax<qint64>(m_file.binChunkBytes, 0))
                                    .arg(bytes));
                continue;
            }
            const QString text = uri.toString();
            if (text.startsWith(QLatin1String("data:"))) {
                const qsizetype comma = text.indexOf(QLatin1Char(','));
                const qint64 dataBytes = comma < 0 ? 0 : (text.size() - comma - 1) / 4 * 3;
                if (dataBytes < bytes - 2)
                    return fail(QStringLiteral("%1.uri holds about %2 bytes, fewer than the %3 declared")
                                    .arg(path)
                                    .arg(dataBytes)
                                    .arg(bytes));
                continue;
            }
            if (const QString problem = checkReference(text, path + QLatin1String(".uri"), bytes); !problem.isEmpty())
                return problem;
        }
        return {};
    }

    QString checkImages() const
    {
        const QJsonArray images = array("images");
        for (qsizetype i = 0; i < images.size(); ++i) {
            const QJsonObject image = images.at(i).toObject();
            const QString text = image.value(QLatin1String("uri")).toString();
            if (!text.isEmpty() && !text.startsWith(QLatin1String("data:"))) {
                if (const QString problem = checkReference(text, at("images", i) + QLatin1String(".uri"), 1);
                    !problem.isEmpty())
                    return problem;
            }
            if (const QString problem = checkIndex(image, at("images", i), "bufferView", "bufferViews");
                !problem.isEmpty())
                return problem;
        }
        return {};
    }

    QString checkBufferViews() const
    {
        const QJsonArray views = array("bufferViews");
        for (qsizetype i = 0; i < views.size(); ++i) {
            const QJsonObject view = views.at(i).toObject();
            const QString path = at("bufferViews", i);
            if (const QString problem = checkIndex(view, path, "buffer", "buffers", true); !problem.isEmpty())
                return problem;
            const qint64 bufferBytes = integerOf(
                item("buffers", integerOf(view.value(QLatin1String("buffer")))).value(QLatin1String("byteLength")));
            const qint64 offset = integerOf(view.value(QLatin1String("byteOffset")).toDouble(0));
            const qint64 bytes = integerOf(view.value(QLatin1String("byteLength")));
            if (offset < 0 || bytes < 1 || offset + bytes > bufferBytes)
                return fail(QStringLiteral("%1: %2 bytes from byte %3 do not fit in its buffer of %4 bytes")
                                .arg(path)
                                .arg(bytes)
                                .arg(offset)
                                .arg(bufferBytes));
        }
        return {};
    }

    // Whether `count` elements of `elementBytes`, `stride` apart, from `offset` fit in
    // buffer view `view`; else why not.
    QString checkRange(const QString &path, qint64 view, qint64 offset, qint64 count, qint64 elementBytes,
                       qint64 stride) const
    {
        const qint64 viewBytes = integerOf(item("bufferViews", view).value(QLatin1String("byteLength")));
        // Stays within 2^53 for any count and stride below 2^32.
        if (offset < 0 || (count - 1) * stride + elementBytes > viewBytes - offset)
            return fail(QStringLiteral(
                            "%1: %2 elements of %3 bytes from byte %4 run past the end of bufferViews[%5] (%6 bytes)")
                            .arg(path)
                            .arg(count)
                            .arg(elementBytes)
                            .arg(offset)
                            .arg(view)
                            .arg(viewBytes));
        return {};
    }

    QString checkAccessors() const
    {
        static const QHash<qint64, qint64> componentBytes
            = { { 5120, 1 }, { 5121, 1 }, { 5122, 2 }, { 5123, 2 }, { 5125, 4 }, { 5126, 4 } };
        static const QHash<QString, qint64> components
            = { { QStringLiteral("SCALAR"), 1 }, { QStringLiteral("VEC2"), 2 }, { QStringLiteral("VEC3"), 3 },
                { QStringLiteral("VEC4"), 4 },   { QStringLiteral("MAT2"), 4 }, { QStringLiteral("MAT3"), 9 },
                { QStringLiteral("MAT4"), 16 } };
        const QJsonArray accessors = array("accessors");
        for (qsizetype i = 0; i < accessors.size(); ++i) {
            const QJsonObject accessor = accessors.at(i).toObject();
            const QString path = at("accessors", i);
            const qint64 count = integerOf(accessor.value(QLatin1String("count")));
            const qint64 size = componentBytes.value(integerOf(accessor.value(QLatin1String("componentType"))));
            const qint64 n = components.value(accessor.value(QLatin1String("type")).toString());
            if (count < 1 || count > maxFileBytes)
                return fail(QStringLiteral("%1.count must be from 1 to %2").arg(path).arg(maxFileBytes));
            if (size == 0 || n == 0)
                return fail(QStringLiteral("%1 has an unknown componentType or type").arg(path));
            const qint64 elementBytes = size * n;
            if (accessor.contains(QLatin1String("bufferView"))) {
                if (const QString problem = checkIndex(accessor, path, "bufferView", "bufferViews"); !problem.isEmpty())
                    return problem;
                const qint64 view = integerOf(accessor.value(QLatin1String("bufferView")));
                const qint64 stride
                    = integerOf(item("bufferViews", view).value(QLatin1String("byteStride")).toDouble(0));
                const qint64 offset = integerOf(accessor.value(QLatin1String("byteOffset")).toDouble(0));
                if (const QString problem
                    = checkRange(path, view, offset, count, elementBytes, stride > 0 ? stride : elementBytes);
                    !problem.isEmpty())
                    return problem;
            } else if (count * elementBytes > maxFileBytes) {
                // Without data the importer still allocates all elements (zeros).
                return fail(QStringLiteral("%1 declares %2 elements of %3 bytes without data, more than %4 bytes")
                                .arg(path)
                                .arg(count)
                                .arg(elementBytes)
                                .arg(maxFileBytes));
            }
            const QJsonObject sparse = accessor.value(QLatin1String("sparse")).toObject();
            if (sparse.isEmpty())
                continue;
            const qint64 sparseCount = integerOf(sparse.value(QLatin1String("count")));
            if (sparseCount < 1 || sparseCount > count)
                return fail(
                    QStringLiteral("%1.sparse.count must be from 1 to the accessor's count %2").arg(path).arg(count));
            const struct
            {
                const char *key;
                qint64 elementBytes;
            } parts[]
                = { { "indices",
                      componentBytes.value(integerOf(
                          sparse.value(QLatin1String("indices")).toObject().value(QLatin1String("componentType")))) },
                    { "values", elementBytes } };
            for (const auto &part : parts) {
                const QJsonObject object = sparse.value(QLatin1String(part.key)).toObject();
                const QString partPath = path + QLatin1String(".sparse.") + QLatin1String(part.key);
                if (const QString problem = checkIndex(object, partPath, "bufferView", "bufferViews", true);
                    !problem.isEmpty())
                    return problem;
                if (part.elementBytes == 0)
                    return fail(QStringLiteral("%1 has an unknown componentType").arg(partPath));
                const qint64 offset = integerOf(object.value(QLatin1String("byteOffset")).toDouble(0));
                if (const QString problem = checkRange(partPath, integerOf(object.value(QLatin1String("bufferView"))),
                                                       offset, sparseCount, part.elementBytes, part.elementBytes);
                    !problem.isEmpty())
                    return problem;
            }
        }
        return {};
    }

    QString checkMeshes() const
    {
        const QJsonArray meshes = array("meshes");
        for (qsizetype i = 0; i < meshes.size(); ++i) {
            const QJsonArray primitives = meshes.at(i).toObject().value(QLatin1String("primitives")).toArray();
            if (primitives.isEmpty())
                return fail(QStringLiteral("%1 has no primitives").arg(at("meshes", i)));
            for (qsizetype p = 0; p < primitives.size(); ++p) {
                const QJsonObject primitive = primitives.at(p).toObject();
                const QString path = QStringLiteral("%1.primitives[%2]").arg(at("meshes", i)).arg(p);
                QString problem = checkIndex(primitive, path, "indices", "accessors");
                if (problem.isEmpty())
                    problem = checkIndex(primitive, path, "material", "materials");
                QList<QPair<QString, QJsonObject>> attributeSets
                    = { { path + QLatin1String(".attributes"),
                          primitive.value(QLatin1String("attributes")).toObject() } };
                const QJsonArray targets = primitive.value(QLatin1String("targets")).toArray();
                for (qsizetype t = 0; t < targets.size(); ++t)
                    attributeSets.append(
                        { QStringLiteral("%1.targets[%2]").arg(path).arg(t), targets.at(t).toObject() });
                for (const auto &[setPath, attributes] : std::as_const(attributeSets)) {
                    for (auto it = attributes.begin(); problem.isEmpty() && it != attributes.end(); ++it)
                        problem = checkIndex(attributes, setPath, it.key().toUtf8().constData(), "accessors", true);
                }
                if (!problem.isEmpty())
                    return problem;
            }
        }
        return {};
    }

    // Nodes form a forest: children exist, no node has two parents or is its own
    // ancestor (a cycle sends a recursive importer into a stack overflow).
    QString checkNodes() const
    {
        const QJsonArray nodes = array("nodes");
        const qsizetype lights = m_json.value(QLatin1String("extensions"))
                                     .toObject()
                                     .value(QLatin1String("KHR_lights_punctual"))
                                     .toObject()
                                     .value(QLatin1String("lights"))
                                     .toArray()
                                     .size();
        QList<qsizetype> parent(nodes.size(), -1);
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            const QJsonObject node = nodes.at(i).toObject();
            const QString path = at("nodes", i);
            QString problem = checkIndex(node, path, "mesh", "meshes");
            if (problem.isEmpty())
                problem = checkIndex(node, path, "camera", "cameras");
            if (!problem.isEmpty())
                return problem;
            const QJsonValue light = node.value(QLatin1String("extensions"))
                                         .toObject()
                                         .value(QLatin1String("KHR_lights_punctual"))
                                         .toObject()
                                         .value(QLatin1String("light"));
            if (!light.isUndefined() && (integerOf(light) < 0 || integerOf(light) >= lights))
                return fail(QStringLiteral("%1 names light %2, but the file has %3 lights")
                                .arg(path, light.toVariant().toString())
                                .arg(lights));
            const QJsonArray children = node.value(QLatin1String("children")).toArray();
            for (qsizetype c = 0; c < children.size(); ++c) {
                const qint64 child = integerOf(children.at(c));
                const QString childPath = QStringLiteral("%1.children[%2]").arg(path).arg(c);
                if (child < 0 || child >= nodes.size())
                    return fail(QStringLiteral("%1 names none of the %2 nodes").arg(childPath).arg(nodes.size()));
                if (parent[child] >= 0)
                    return fail(QStringLiteral("%1: nodes[%2] is already a child of nodes[%3]")
                                    .arg(childPath)
                                    .arg(child)
                                    .arg(parent[child]));
                parent[child] = i;
            }
        }
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            qsizetype steps = 0;
            for (qsizetype up = parent[i]; up >= 0; up = parent[up]) {
                if (up == i || ++steps > nodes.size())
                    return fail(
                        QStringLiteral("%1 is its own ancestor (its children form a cycle)").arg(at("nodes", i)));
            }
        }
        return {};
    }

    QString checkScenes() const
    {
        const QJsonArray scenes = array("scenes");
        if (m_json.contains(QLatin1String("scene"))) {
            if (const QString problem = checkIndex(m_json, QStringLiteral("the file"), "scene", "scenes");
                !problem.isEmpty())
                return problem;
        }
        const qsizetype nodeCount = array("nodes").size();
        for (qsizetype s = 0; s < scenes.size(); ++s) {
            const QJsonArray roots = scenes.at(s).toObject().value(QLatin1String("nodes")).toArray();
            for (qsizetype r = 0; r < roots.size(); ++r) {
                const qint64 node = integerOf(roots.at(r));
                if (node < 0 || node >= nodeCount)
                    return fail(QStringLiteral("%1.nodes[%2] names none of the %3 nodes")
                                    .arg(at("scenes", s))
                                    .arg(r)
                                    .arg(nodeCount));
            }
        }
        return {};
    }

    QString m_name;
    QString m_folder;
    const ParsedFile &m_file;
    QJsonObject m_json;
};

} // namespace

QString problemWith(const QUrl &url)
{
    QString path;
    if (url.scheme() == QLatin1String("qrc"))
        path = QLatin1Char(':') + url.path();
    else if (url.isLocalFile())
        path = url.toLocalFile();
    else
        return QStringLiteral("%1 cannot be opened: only local files are read").arg(url.toDisplayString());

    const QFileInfo info(path);
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    if (!info.exists())
        return QStringLiteral("%1: no such file").arg(path);
    if (info.isDir())
        return QStringLiteral("%1 is a folder, not a glTF file").arg(path);
    if (!info.isFile())
        return QStringLiteral("%1 is not a regular file").arg(path);
    const QString suffix = info.suffix().toLower();
    if (suffix != QLatin1String("glb") && suffix != QLatin1String("gltf"))
        return QStringLiteral("%1: not a glTF file (its name ends neither in .glb nor in .gltf)").arg(name);
    if (info.size() > (suffix == QLatin1String("glb") ? maxFileBytes : maxJsonBytes))
        return QStringLiteral("%1: the file has %2 bytes, more than the %3 read")
            .arg(name)
            .arg(info.size())
            .arg(suffix == QLatin1String("glb") ? maxFileBytes : maxJsonBytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());

    const ParsedFile parsed
        = suffix == QLatin1String("glb") ? readGlb(file, name) : parseJson(file.readAll(), 0, name, "the file");
    if (!parsed.problem.isEmpty())
        return parsed.problem;
    return ContentCheck(name, info.absolutePath(), parsed).run();
}

} // namespace scenefile

SceneFileCheck::SceneFileCheck(QObject *parent) : QObject(parent) {}

void SceneFileCheck::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    // A relative URL names a file beside the document, as it would for the loader.
    const QQmlContext *context = qmlContext(this);
    const QUrl resolved = context ? context->resolvedUrl(source) : source;
    m_problem = source.isEmpty() ? QString() : scenefile::problemWith(resolved);
    m_checkedSource = source.isEmpty() || !m_problem.isEmpty() ? QUrl() : resolved;
    emit sourceChanged();
    emit checked();
}
