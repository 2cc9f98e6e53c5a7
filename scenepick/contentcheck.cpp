// Checks the content of a glTF file's JSON (see contentcheck.h).
#include "contentcheck.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <cmath>

namespace scenefile {
namespace {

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

QString checkContent(const QString &name, const QString &folder, const ParsedFile &file)
{
    return ContentCheck(name, folder, file).run();
}

} // namespace scenefile
