// Checks the content of a glTF file's JSON (see contentcheck.h).
#include "contentcheck.h"

#include "extensionsupport.h"
#include "scenechoices.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>
#include <QtNumeric>
#include <cmath>
#include <unistd.h>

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

// The importer turns the node tree into objects by a recursion of about 10.5 KiB of stack
// a level: under the usual 8 MiB stack a chain of 760 nested nodes opened and one of 780
// crashed (at 4 MiB: 360 and 400). 256 levels keep a threefold margin; real scenes, even
// skeletons, nest a few dozen.
constexpr qint64 maxNodeDepth = 256;

// What loading costs, measured with the 6.11 loader: about 45 KiB for each node (100,000
// flat nodes took 4.5 GB), and a buffer about its own size (one of 2 GiB took 2.2 GB). A
// file whose estimate exceeds a quarter of the machine's memory is refused.
constexpr qint64 bytesPerNode = 48 << 10;
constexpr qint64 memoryShareDivisor = 4;

// The glTF bounds of bufferView.byteStride; vertex attributes also need a multiple of 4.
constexpr qint64 minStrideBytes = 4, maxStrideBytes = 252;

qint64 machineMemoryBytes()
{
    return qint64(sysconf(_SC_PHYS_PAGES)) * qint64(sysconf(_SC_PAGE_SIZE));
}

QString gib(qint64 bytes)
{
    return QString::number(double(bytes) / double(qint64(1) << 30), 'f', 1) + QStringLiteral(" GiB");
}

// The bytes of a "data:" URI that is base64 (as glTF asks), or why not.
QByteArray fromDataUri(const QString &uri, QString *problem)
{
    const qsizetype comma = uri.indexOf(QLatin1Char(','));
    if (comma < 0 || !uri.left(comma).endsWith(QLatin1String(";base64"))) {
        *problem = QStringLiteral("it is no base64 data URI");
        return {};
    }
    const auto decoded
        = QByteArray::fromBase64Encoding(uri.mid(comma + 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        *problem = QStringLiteral("its base64 data holds characters that are not base64");
        return {};
    }
    return *decoded;
}

// The determinant's sign of a node's own transform: negative when it mirrors.
bool mirrors(const QJsonObject &node)
{
    const QJsonArray m = node.value(QLatin1String("matrix")).toArray();
    if (m.size() == 16) {
        // Column-major; the determinant of the upper 3 x 3.
        auto e = [&m](int row, int column) { return m.at(column * 4 + row).toDouble(); };
        const double det = e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1))
                           - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0))
                           + e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
        return det < 0;
    }
    const QJsonArray scale = node.value(QLatin1String("scale")).toArray();
    if (scale.size() != 3)
        return false;
    return scale.at(0).toDouble() * scale.at(1).toDouble() * scale.at(2).toDouble() < 0;
}

// The first few of `paths`, for a warning that covers many places.
QString someOf(const QStringList &paths)
{
    constexpr qsizetype shown = 3;
    QString text = paths.mid(0, shown).join(QStringLiteral(", "));
    if (paths.size() > shown)
        text += QStringLiteral(" and %1 more").arg(paths.size() - shown);
    return text;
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

    Findings run()
    {
        QString problem = checkAsset();
        for (auto step : { &ContentCheck::checkExtensions, &ContentCheck::checkArrays, &ContentCheck::checkBuffers,
                           &ContentCheck::checkImages, &ContentCheck::checkBufferViews, &ContentCheck::checkAccessors,
                           &ContentCheck::checkMeshes, &ContentCheck::checkNodes, &ContentCheck::checkScenes,
                           &ContentCheck::checkMemory, &ContentCheck::checkVariants, &ContentCheck::checkImageContents,
                           &ContentCheck::checkPractice }) {
            if (!problem.isEmpty())
                break;
            problem = (this->*step)();
        }
        if (!problem.isEmpty())
            return { problem, {}, false, {} };
        return { {}, m_warnings, m_decodeBufferUris, m_report };
    }

private:
    QString fail(const QString &what) const { return m_name + QStringLiteral(": ") + what; }
    // A warning names what of the file will not show; it does not name the file, which
    // the window's title does. It shows in the bar as `what`, and in the report once for
    // each of `places` as `message`.
    void warn(const QString &what, const QStringList &places, const QString &message)
    {
        m_warnings.append(what);
        report(Severity::Warning, places, message);
    }
    // Entries of the report for `places` ("nodes[3]"); a kind that is found in many places
    // (the nodes of a large file) gives its first few and one entry for the rest.
    void report(Severity severity, const QStringList &places, const QString &message)
    {
        constexpr qsizetype listed = 20;
        for (qsizetype i = 0; i < qMin(places.size(), listed); ++i)
            m_report.append({ severity, jsonPointer(places[i]), message });
        if (places.size() > listed)
            m_report.append({ severity, jsonPointer(places[listed]),
                              QStringLiteral("and %1 more places: %2").arg(places.size() - listed).arg(message) });
    }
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

    // A required extension that the engine does not support refuses the file (the glTF
    // rules forbid showing it without); one that is only used warns of what is lost.
    QString checkExtensions()
    {
        const QJsonArray required = array("extensionsRequired");
        for (const QJsonValue &value : required) {
            const QString name = value.toString();
            const ExtensionSupport support = extensionSupport(name);
            if (support.supported)
                continue;
            if (support.lost.isEmpty())
                return fail(
                    QStringLiteral("it requires the glTF extension \"%1\", which the engine does not know").arg(name));
            return fail(QStringLiteral("it requires the glTF extension \"%1\", which the engine does not support (%2)")
                            .arg(name, support.lost));
        }
        const QJsonArray used = array("extensionsUsed");
        for (qsizetype i = 0; i < used.size(); ++i) {
            const QString name = used.at(i).toString();
            const ExtensionSupport support = extensionSupport(name);
            if (support.supported || required.contains(used.at(i)))
                continue;
            const QString what
                = support.lost.isEmpty()
                      ? QStringLiteral("The extension \"%1\" is unknown to the engine: what it adds does not show.")
                            .arg(name)
                      : QStringLiteral("%1 is not supported: %2.").arg(name, support.lost);
            warn(what, { at("extensionsUsed", i) }, what);
        }
        return {};
    }

    // The top-level arrays that the checks below walk hold objects.
    QString checkArrays()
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

    // The path, relative to the scene's folder, that `uri` names: glTF URIs are
    // percent-encoded (`Normal%20Map.png` is "Normal Map.png"), as the importer reads
    // those of images; it opens those of buffers as they stand (Literal).
    enum class Reading { Decoded, Literal };
    static QString pathOf(const QString &uri, Reading reading)
    {
        QString path = reading == Reading::Decoded ? QUrl::fromPercentEncoding(uri.toUtf8()) : uri;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return QDir::cleanPath(path);
    }

    // Refuses `uri` when it leads out of the scene's folder (an absolute URI or path,
    // ".."), whichever way a reader takes it.
    QString checkInside(const QString &uri, const QString &path) const
    {
        const QString quoted = QLatin1Char('"') + uri + QLatin1Char('"');
        if (!QUrl(uri).scheme().isEmpty())
            return fail(QStringLiteral("%1 is the absolute URI %2; only files in the scene's folder are read")
                            .arg(path, quoted));
        for (const Reading candidate : { Reading::Decoded, Reading::Literal }) {
            const QString cleaned = pathOf(uri, candidate);
            if (cleaned.contains(QChar(0)))
                return fail(QStringLiteral("%1 %2 holds a NUL character").arg(path, quoted));
            if (cleaned.startsWith(QLatin1Char('/')) || cleaned == QLatin1String("..")
                || cleaned.startsWith(QLatin1String("../")))
                return fail(QStringLiteral("%1 %2 leads out of the scene's folder; only files in it are read")
                                .arg(path, quoted));
        }
        return {};
    }

    // A URI reference of the file to another file: resolved in the file's folder, and
    // refused when it leads out of it (checkInside, or a symbolic link) or to something
    // that is no regular file (a device or a pipe would hang the importer). `minBytes` is
    // the least the file must hold.
    QString checkReference(const QString &uri, const QString &path, qint64 minBytes) const
    {
        if (const QString problem = checkInside(uri, path); !problem.isEmpty())
            return problem;
        const QString quoted = QLatin1Char('"') + uri + QLatin1Char('"');
        const QFileInfo info(m_folder + QLatin1Char('/') + pathOf(uri, Reading::Decoded));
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

    QString checkBuffers()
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
                // The importer decodes past a damaged character and loses what follows.
                QString problem;
                const qint64 dataBytes = fromDataUri(text, &problem).size();
                if (!problem.isEmpty())
                    return fail(QStringLiteral("%1.uri: %2").arg(path, problem));
                if (dataBytes < bytes)
                    return fail(QStringLiteral("%1.uri holds %2 bytes, fewer than the %3 declared")
                                    .arg(path)
                                    .arg(dataBytes)
                                    .arg(bytes));
                continue;
            }
            // glTF URIs are percent-encoded, but the importer opens a buffer's as it stands:
            // a .gltf is then handed to it as a copy with the decoded names (scenecopy.h).
            if (const QString problem = checkInside(text, path + QLatin1String(".uri")); !problem.isEmpty())
                return problem;
            const bool escaped = pathOf(text, Reading::Decoded) != pathOf(text, Reading::Literal);
            if (escaped && m_file.glb)
                return fail(QStringLiteral("%1.uri \"%2\" is percent-encoded; the engine's importer would look for "
                                           "\"%3\" instead of \"%4\", and a .glb is not rewritten for it (pack "
                                           "the buffer into the .glb, or name the file without escapes)")
                                .arg(path, text, pathOf(text, Reading::Literal), pathOf(text, Reading::Decoded)));
            if (const QString problem = checkReference(text, path + QLatin1String(".uri"), bytes); !problem.isEmpty())
                return problem;
            m_decodeBufferUris = m_decodeBufferUris || escaped;
        }
        return {};
    }

    QString checkImages()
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

    QString checkBufferViews()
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
            const QJsonValue stride = view.value(QLatin1String("byteStride"));
            if (!stride.isUndefined() && (integerOf(stride) < minStrideBytes || integerOf(stride) > maxStrideBytes))
                return fail(QStringLiteral("%1.byteStride is %2; glTF allows %3 to %4 bytes")
                                .arg(path, stride.toVariant().toString())
                                .arg(minStrideBytes)
                                .arg(maxStrideBytes));
        }
        return {};
    }

    // Whether `count` elements of `elementBytes`, `stride` apart, from `offset` fit in
    // buffer view `view`; else why not.
    QString checkRange(const QString &path, qint64 view, qint64 offset, qint64 count, qint64 elementBytes,
                       qint64 stride) const
    {
        const qint64 viewBytes = integerOf(item("bufferViews", view).value(QLatin1String("byteLength")));
        // Every term is below 2^53, but a product need not be: checked arithmetic.
        qint64 lastOffset = 0, endOffset = 0;
        if (offset < 0 || qMulOverflow(count - 1, stride, &lastOffset)
            || qAddOverflow(lastOffset, elementBytes, &endOffset) || endOffset > viewBytes - offset)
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

    QString checkAccessors()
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

    QString checkMeshes()
    {
        QStringList undrawn;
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
                    for (auto it = attributes.begin(); problem.isEmpty() && it != attributes.end(); ++it) {
                        problem = checkIndex(attributes, setPath, it.key().toUtf8().constData(), "accessors", true);
                        if (problem.isEmpty())
                            problem = checkAttributeStride(setPath + QLatin1Char('.') + it.key(), integerOf(*it));
                    }
                }
                if (!problem.isEmpty())
                    return problem;
                // Modes 0 to 3 are points, lines, line loops and strips; the importer drops them.
                const qint64 mode = integerOf(primitive.value(QLatin1String("mode")).toDouble(4));
                if (mode >= 0 && mode <= 3)
                    undrawn.append(path);
            }
        }
        if (!undrawn.isEmpty())
            warn(QStringLiteral("Points and lines are not drawn: %1.").arg(someOf(undrawn)), undrawn,
                 QStringLiteral("Points and lines are not drawn."));
        return {};
    }

    // A vertex attribute's elements start at multiples of 4 bytes (glTF asks it of the
    // stride, and the importer reads them as such).
    QString checkAttributeStride(const QString &path, qint64 accessorIndex) const
    {
        const QJsonObject accessor = item("accessors", accessorIndex);
        if (!accessor.contains(QLatin1String("bufferView")))
            return {};
        const qint64 view = integerOf(accessor.value(QLatin1String("bufferView")));
        const qint64 stride = integerOf(item("bufferViews", view).value(QLatin1String("byteStride")).toDouble(0));
        if (stride % 4 != 0)
            return fail(QStringLiteral("%1 reads bufferViews[%2], whose byteStride %3 is no multiple of 4, "
                                       "as glTF asks of vertex attributes")
                            .arg(path)
                            .arg(view)
                            .arg(stride));
        return {};
    }

    // Nodes form a forest: children exist, no node has two parents or is its own
    // ancestor (a cycle sends a recursive importer into a stack overflow).
    QString checkNodes()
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
        // Each node's depth (a root's is 1) and whether it shows mirrored, in one pass: a
        // walk up from a node stops at the first node already known, and every node it
        // passed becomes known, so each node is passed once. A walk that meets itself
        // has found a cycle.
        constexpr qint64 unknown = 0, onThisWalk = -1;
        QList<qint64> depth(nodes.size(), unknown);
        QList<bool> mirrored(nodes.size(), false);
        QList<qsizetype> walk;
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            walk.clear();
            qsizetype up = i;
            for (; up >= 0 && depth[up] == unknown; up = parent[up]) {
                depth[up] = onThisWalk;
                walk.append(up);
            }
            if (up >= 0 && depth[up] == onThisWalk)
                return fail(QStringLiteral("%1 is its own ancestor (its children form a cycle)").arg(at("nodes", up)));
            qint64 below = up < 0 ? 0 : depth[up];
            bool mirror = up >= 0 && mirrored[up];
            for (qsizetype k = walk.size() - 1; k >= 0; --k) {
                depth[walk[k]] = ++below;
                mirror = mirror != mirrors(nodes.at(walk[k]).toObject());
                mirrored[walk[k]] = mirror;
            }
        }
        QStringList mirroredMeshes;
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            if (depth[i] > maxNodeDepth)
                return fail(QStringLiteral("%1 lies %2 levels deep, more than the %3 read (the importer recurses "
                                           "once a level and would run out of stack)")
                                .arg(at("nodes", i))
                                .arg(depth[i])
                                .arg(maxNodeDepth));
            if (mirrored[i] && nodes.at(i).toObject().contains(QLatin1String("mesh")))
                mirroredMeshes.append(at("nodes", i));
        }
        if (!mirroredMeshes.isEmpty())
            warn(QStringLiteral("Mirrored nodes (a negative scale) show the back of their faces: %1.")
                     .arg(someOf(mirroredMeshes)),
                 mirroredMeshes, QStringLiteral("Mirrored (a negative scale): the back of its faces shows."));
        return {};
    }

    QString checkScenes()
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

    // A file whose loading would take more than a share of the machine's memory is
    // refused before it makes the desktop swap.
    QString checkMemory()
    {
        const qint64 nodes = array("nodes").size();
        qint64 bufferBytes = 0; // each below 2^31, and fewer than 2^22 of them in 64 MiB of JSON
        for (const QJsonValue &buffer : array("buffers"))
            bufferBytes += integerOf(buffer.toObject().value(QLatin1String("byteLength")));
        const qint64 estimate = nodes * bytesPerNode + bufferBytes;
        const qint64 memory = machineMemoryBytes();
        if (memory > 0 && estimate > memory / memoryShareDivisor)
            return fail(QStringLiteral("loading it would take about %1 (%2 nodes at about %3 KiB each and %4 of "
                                       "buffers), more than a quarter of this machine's %5 of memory")
                            .arg(gib(estimate))
                            .arg(nodes)
                            .arg(bytesPerNode >> 10)
                            .arg(gib(bufferBytes), gib(memory)));
        return {};
    }

    // The bytes of buffer view `view` (its buffer is the BIN chunk, a data URI or a file
    // beside the scene, all checked before).
    QByteArray viewBytes(qint64 view) const
    {
        const QJsonObject object = item("bufferViews", view);
        const qint64 bufferIndex = integerOf(object.value(QLatin1String("buffer")));
        const qint64 offset = integerOf(object.value(QLatin1String("byteOffset")).toDouble(0));
        const qint64 bytes = integerOf(object.value(QLatin1String("byteLength")));
        const QString uri = item("buffers", bufferIndex).value(QLatin1String("uri")).toString();
        if (uri.startsWith(QLatin1String("data:"))) {
            QString problem;
            return fromDataUri(uri, &problem).mid(offset, bytes);
        }
        QFile file(uri.isEmpty() ? m_file.path : m_folder + QLatin1Char('/') + pathOf(uri, Reading::Decoded));
        if (!file.open(QIODevice::ReadOnly) || !file.seek((uri.isEmpty() ? m_file.binChunkOffset : 0) + offset))
            return {};
        return file.read(bytes);
    }

    // Why the engine's image reader will not decode `image`; empty when it will.
    QString whyUndecodable(const QJsonObject &image) const
    {
        const QString uri = image.value(QLatin1String("uri")).toString();
        QByteArray bytes;
        std::unique_ptr<QIODevice> device;
        if (uri.startsWith(QLatin1String("data:"))) {
            QString problem;
            bytes = fromDataUri(uri, &problem);
            if (!problem.isEmpty())
                return problem;
        } else if (!uri.isEmpty()) {
            device = std::make_unique<QFile>(m_folder + QLatin1Char('/') + pathOf(uri, Reading::Decoded));
        } else {
            bytes = viewBytes(integerOf(image.value(QLatin1String("bufferView"))));
        }
        if (!device)
            device = std::make_unique<QBuffer>(&bytes);
        if (!device->open(QIODevice::ReadOnly))
            return device->errorString();
        // KTX2 ("\xabKTX 20\xbb") is read by no image plugin of Qt's.
        if (image.value(QLatin1String("mimeType")).toString() == QLatin1String("image/ktx2")
            || device->peek(8) == QByteArray("\xabKTX 20\xbb"))
            return QStringLiteral("KTX2 textures are not decoded by the engine");
        QImageReader reader(device.get());
        if (reader.read().isNull())
            return reader.errorString();
        return {};
    }

    // Images the engine's reader cannot decode (damaged, of a format it does not read,
    // larger than its allocation limit) show as missing textures: each one warns.
    QString checkImageContents()
    {
        const QJsonArray images = array("images");
        for (qsizetype i = 0; i < images.size(); ++i) {
            const QJsonObject image = images.at(i).toObject();
            const QString name = image.value(QLatin1String("name")).toString();
            const QString label = at("images", i) + (name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name));
            if (const QString why = whyUndecodable(image); !why.isEmpty()) {
                const QString what
                    = QStringLiteral("%1 cannot be decoded (%2): its textures are missing.").arg(label, why);
                warn(what, { at("images", i) }, what);
            }
        }
        return {};
    }

    // KHR_materials_variants: each primitive's mappings name variants of the file's list and
    // a material of the file. A mapping that does not is left out when a variant is chosen
    // (scenechoices.h), and warns.
    QString checkVariants()
    {
        const qsizetype variants = variantsOf(m_json).size();
        const qsizetype materials = array("materials").size();
        QStringList badMappings;
        const QJsonArray meshes = array("meshes");
        for (qsizetype m = 0; m < meshes.size(); ++m) {
            const QJsonArray primitives = meshes.at(m).toObject().value(QLatin1String("primitives")).toArray();
            for (qsizetype p = 0; p < primitives.size(); ++p) {
                const QJsonArray mappings = variantMappingsOf(primitives.at(p).toObject());
                for (qsizetype k = 0; k < mappings.size(); ++k) {
                    if (!isSoundMapping(mappings.at(k), variants, materials))
                        badMappings.append(QStringLiteral("meshes[%1].primitives[%2].extensions.KHR_materials_variants."
                                                          "mappings[%3]")
                                               .arg(m)
                                               .arg(p)
                                               .arg(k));
                }
            }
        }
        if (!badMappings.isEmpty())
            warn(QStringLiteral("Material variant mappings that name no variant or material of the file are "
                                "ignored: %1.")
                     .arg(someOf(badMappings)),
                 badMappings,
                 QStringLiteral("Names no variant or no material of the file (%1 variants, %2 materials): ignored.")
                     .arg(variants)
                     .arg(materials));
        return {};
    }

    // What shows as the file asks but departs from glTF's rules or good practice: infos
    // of the report only. Each is found from the JSON alone, in one pass over an array.
    QString checkPractice()
    {
        const QJsonArray meshes = array("meshes");
        QList<bool> materialUsed(array("materials").size(), false);
        auto use = [&materialUsed](const QJsonValue &material) {
            const qint64 index = integerOf(material);
            if (index >= 0 && index < materialUsed.size())
                materialUsed[index] = true;
        };
        QStringList unbounded;
        for (qsizetype m = 0; m < meshes.size(); ++m) {
            const QJsonArray primitives = meshes.at(m).toObject().value(QLatin1String("primitives")).toArray();
            for (qsizetype p = 0; p < primitives.size(); ++p) {
                const QJsonObject primitive = primitives.at(p).toObject();
                use(primitive.value(QLatin1String("material")));
                for (const QJsonValue &mapping : variantMappingsOf(primitive))
                    use(mapping.toObject().value(QLatin1String("material")));
                const QJsonValue position
                    = primitive.value(QLatin1String("attributes")).toObject().value(QLatin1String("POSITION"));
                const QJsonObject accessor = item("accessors", integerOf(position));
                if (!position.isUndefined()
                    && (!accessor.contains(QLatin1String("min")) || !accessor.contains(QLatin1String("max"))))
                    unbounded.append(QStringLiteral("meshes[%1].primitives[%2].attributes.POSITION").arg(m).arg(p));
            }
        }
        report(Severity::Info, unbounded,
               QStringLiteral("Its accessor has no min and max, which glTF asks of positions."));

        QStringList unused;
        for (qsizetype i = 0; i < materialUsed.size(); ++i) {
            if (!materialUsed[i])
                unused.append(at("materials", i));
        }
        report(Severity::Info, unused, QStringLiteral("No mesh uses this material."));

        // glTF asks for unit quaternions. Components rounded to single precision leave the
        // length within about 1e-7 of 1; a length further off was not normalised.
        constexpr double unitTolerance = 1e-5;
        QStringList skewed;
        const QJsonArray nodes = array("nodes");
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            const QJsonArray q = nodes.at(i).toObject().value(QLatin1String("rotation")).toArray();
            if (q.size() != 4)
                continue;
            double squared = 0;
            for (const QJsonValue &component : q)
                squared += component.toDouble() * component.toDouble();
            if (std::abs(std::sqrt(squared) - 1.0) > unitTolerance)
                skewed.append(at("nodes", i) + QLatin1String(".rotation"));
        }
        report(Severity::Info, skewed, QStringLiteral("The rotation is no unit quaternion."));

        // The panel names materials, cameras and lights from the file: unnamed ones read
        // "(unnamed)". One entry per array, listing a few.
        for (const char *key : { "nodes", "meshes", "materials" }) {
            const QJsonArray items = array(key);
            QStringList nameless;
            for (qsizetype i = 0; i < items.size(); ++i) {
                if (items.at(i).toObject().value(QLatin1String("name")).toString().isEmpty())
                    nameless.append(at(key, i));
            }
            if (!nameless.isEmpty())
                m_report.append({ Severity::Info, jsonPointer(QLatin1String(key)),
                                  QStringLiteral("%1 of the %2 %3 have no name: %4.")
                                      .arg(nameless.size())
                                      .arg(items.size())
                                      .arg(QLatin1String(key), someOf(nameless)) });
        }
        return {};
    }

    QString m_name;
    QString m_folder;
    const ParsedFile &m_file;
    QJsonObject m_json;
    QStringList m_warnings;
    QList<Finding> m_report;
    bool m_decodeBufferUris = false;
};

} // namespace

Findings checkContent(const QString &name, const QString &folder, const ParsedFile &file)
{
    return ContentCheck(name, folder, file).run();
}

QString jsonPointer(const QString &place)
{
    if (place.isEmpty())
        return {};
    QString pointer;
    // "[i]" is a step like ".key"; a key's own "~" and "/" are escaped as RFC 6901 asks.
    static const QRegularExpression step(QStringLiteral(R"(([^.\[\]]+)|\[(\d+)\])"));
    for (auto it = step.globalMatch(place); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString token = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        token.replace(QLatin1Char('~'), QLatin1String("~0")).replace(QLatin1Char('/'), QLatin1String("~1"));
        pointer += QLatin1Char('/') + token;
    }
    return pointer;
}

Finding refusalFinding(const QString &refusal)
{
    // Reasons name their place the way a reader of the JSON would ("accessors[3].count",
    // "asset.version"), after the file's name: the first such place, under one of glTF's
    // top-level keys, is where the error is.
    static const QRegularExpression place(QStringLiteral(
        R"(\b((?:asset|buffers|bufferViews|accessors|images|textures|samplers|meshes|materials|nodes|scenes|)"
        R"(cameras|skins|animations|extensions)(?:\[\d+\]|\.[A-Za-z_]\w*)(?:\[\d+\]|\.[A-Za-z_]\w*)*))"));
    // A member of the top level is named "the file.scene".
    static const QRegularExpression topLevel(QStringLiteral(R"(\bthe file\.([A-Za-z_]\w*))"));
    const qsizetype afterName = refusal.indexOf(QLatin1String(": "));
    QRegularExpressionMatch match = topLevel.match(refusal, afterName < 0 ? 0 : afterName);
    if (!match.hasMatch())
        match = place.match(refusal, afterName < 0 ? 0 : afterName);
    return { Severity::Error, match.hasMatch() ? jsonPointer(match.captured(1)) : QString(), refusal };
}

} // namespace scenefile
