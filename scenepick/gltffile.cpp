// Reading a checked glTF file's buffers (see gltffile.h).
#include "gltffile.h"

#include <QFile>
#include <QJsonArray>
#include <QUrl>
#include <QtEndian>

namespace scenefile {

namespace {

// Gives 0 for an unknown type, which floats() then refuses because it matches no wanted count.
// Only the number is compared there, so MAT2 and VEC4 both pass as 4 components.
int componentCount(const QString &type)
{
    static const QHash<QString, int> counts { { QStringLiteral("SCALAR"), 1 }, { QStringLiteral("VEC2"), 2 },
                                              { QStringLiteral("VEC3"), 3 },   { QStringLiteral("VEC4"), 4 },
                                              { QStringLiteral("MAT2"), 4 },   { QStringLiteral("MAT3"), 9 },
                                              { QStringLiteral("MAT4"), 16 } };
    return counts.value(type, 0);
}

// One component of `componentType` at `data` as a float, normalised to 0..1 or -1..1
// when `normalized`.
float componentAt(const char *data, int componentType, bool normalized)
{
    switch (componentType) {
    case 5120: { // BYTE
        const auto v = qint8(*data);
        // A signed type has one more negative value than positive ones: -128 / 127 would give
        // about -1.008, so it is held at -1. The same goes for -32768 in the SHORT case.
        return normalized ? qMax(v / 127.f, -1.f) : v;
    }
    case 5121: { // UNSIGNED_BYTE
        const auto v = quint8(*data);
        return normalized ? v / 255.f : v;
    }
    case 5122: { // SHORT
        const auto v = qFromLittleEndian<qint16>(data);
        return normalized ? qMax(v / 32767.f, -1.f) : v;
    }
    case 5123: { // UNSIGNED_SHORT
        const auto v = qFromLittleEndian<quint16>(data);
        return normalized ? v / 65535.f : v;
    }
    case 5125: // UNSIGNED_INT
        // `normalized` has no effect here, and values above 16777216 are rounded to the nearest
        // float.
        return float(qFromLittleEndian<quint32>(data));
    default: // FLOAT
        return qFromLittleEndian<float>(data);
    }
}

// The 0 for an unknown type makes floats() stop before componentAt, whose default case reads four
// bytes as a FLOAT. A type added to one of the two switches must be added to the other.
int componentBytes(int componentType)
{
    switch (componentType) {
    case 5120:
    case 5121: return 1;
    case 5122:
    case 5123: return 2;
    case 5125:
    case 5126: return 4;
    default: return 0;
    }
}

// The bytes of a "data:" URI; empty when it is none (the check refuses damaged ones).
QByteArray bytesOfDataUri(const QString &uri)
{
    // What stands before the comma (media type and encoding) is not looked at; the rest is taken
    // as base64, so "AAAA" gives three zero bytes.
    const qsizetype comma = uri.indexOf(QLatin1Char(','));
    return comma < 0 ? QByteArray() : QByteArray::fromBase64(uri.mid(comma + 1).toLatin1());
}

bool isDataUri(const QString &uri)
{
    return uri.startsWith(QLatin1String("data:"));
}

// The `length` bytes of the file at `path` from `offset`; empty when they are not all there.
QByteArray readRange(const QString &path, qint64 offset, qint64 length)
{
    QFile file(path);
    // The order matters: the size is asked for only once the file is open. Taking `length` from
    // the size, rather than adding it to `offset`, avoids an overflow with large values.
    if (offset < 0 || length < 0 || !file.open(QIODevice::ReadOnly) || offset > file.size() - length
        || !file.seek(offset))
        return {};
    QByteArray bytes = file.read(length);
    // A short read gives nothing rather than part of the range, so callers need not compare
    // lengths.
    return bytes.size() == length ? bytes : QByteArray();
}

} // namespace

// Decodes embedded buffers once, keyed by their index, so that bufferBytes need not repeat it on
// each call. Buffers in files or in the BIN chunk are not loaded here but read range by range when
// asked for. Only `json` is moved out of `parsed`; its other fields remain readable.
GltfFile::GltfFile(ParsedFile parsed, const QString &folder, qint64 fileBytes)
    : m_json(std::move(parsed.json)), m_path(parsed.path), m_folder(folder), m_binChunkOffset(parsed.binChunkOffset),
      m_binChunkBytes(parsed.binChunkBytes), m_fileBytes(fileBytes)
{
    const QJsonArray buffers = m_json.value(QLatin1String("buffers")).toArray();
    for (qsizetype i = 0; i < buffers.size(); ++i) {
        const QString uri = buffers.at(i).toObject().value(QLatin1String("uri")).toString();
        if (isDataUri(uri))
            m_dataUriBuffers.insert(int(i), bytesOfDataUri(uri));
    }
}

// Decodes the percent-escapes, so it takes a URI as the JSON has it; a path already decoded would
// be changed again if it held a percent sign.
QString GltfFile::referencedPath(const QString &uri) const
{
    return m_folder + QLatin1Char('/') + QUrl::fromPercentEncoding(uri.toUtf8());
}

// Finds the buffer in one of three places: the decoded data URIs, the file its URI names, or,
// without a URI, the GLB's BIN chunk. `offset` counts from the buffer's start in each case, and a
// range that does not fit gives an empty result.
QByteArray GltfFile::bufferBytes(int index, qint64 offset, qint64 length) const
{
    if (offset < 0 || length < 0)
        return {};
    // With 10 decoded bytes, offset 8 and length 4 fail, since 8 is more than 10 - 4.
    if (const auto decoded = m_dataUriBuffers.constFind(index); decoded != m_dataUriBuffers.cend())
        return offset <= decoded->size() - length ? decoded->mid(offset, length) : QByteArray();
    // An index outside the array, such as the -1 callers pass for a missing one, yields an
    // undefined value and so ends at the next check.
    const QJsonValue buffer = m_json.value(QLatin1String("buffers")).toArray().at(index);
    if (!buffer.isObject())
        return {};
    const QString uri = buffer.toObject().value(QLatin1String("uri")).toString();
    if (!uri.isEmpty())
        return readRange(referencedPath(uri), offset, length);
    // The GLB's BIN chunk.
    if (m_binChunkOffset < 0 || offset > m_binChunkBytes - length)
        return {};
    // Turns the buffer's offset into the file's: with BIN data starting at byte 1020, offset 16 is
    // read at 1036.
    return readRange(m_path, m_binChunkOffset + offset, length);
}

// A missing byteOffset means 0, as glTF defines it, while a missing buffer or byteLength becomes
// -1, which bufferBytes answers with nothing. The bytes come as stored, including gaps left by a
// byteStride.
QByteArray GltfFile::bufferViewBytes(int index) const
{
    const QJsonObject view = m_json.value(QLatin1String("bufferViews")).toArray().at(index).toObject();
    return bufferBytes(view.value(QLatin1String("buffer")).toInt(-1),
                       view.value(QLatin1String("byteOffset")).toInteger(0),
                       view.value(QLatin1String("byteLength")).toInteger(-1));
}

// Returns the image in its stored format, not as pixels; empty when it has no source or cannot be
// read.
QByteArray GltfFile::imageBytes(int index) const
{
    const QJsonObject image = m_json.value(QLatin1String("images")).toArray().at(index).toObject();
    const QJsonValue view = image.value(QLatin1String("bufferView"));
    // Tests for presence, not for a valid number: a bufferView that is no integer becomes -1 and
    // gives nothing, without falling back to the URI.
    if (!view.isUndefined())
        return bufferViewBytes(view.toInt(-1));
    const QString uri = image.value(QLatin1String("uri")).toString();
    if (uri.isEmpty())
        return {};
    if (isDataUri(uri))
        return bytesOfDataUri(uri);
    QFile file(referencedPath(uri));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the elements one after another in a flat list, so component c of element i is at i *
// components + c. An empty list stands for every case that is not read, an accessor of no elements
// included.
QList<float> GltfFile::floats(int index, int components) const
{
    const QJsonObject accessor = m_json.value(QLatin1String("accessors")).toArray().at(index).toObject();
    const int componentType = accessor.value(QLatin1String("componentType")).toInt();
    const int size = componentBytes(componentType);
    const qint64 count = accessor.value(QLatin1String("count")).toInteger(-1);
    if (size == 0 || count < 0 || componentCount(accessor.value(QLatin1String("type")).toString()) != components)
        return {};
    const QJsonValue viewIndex = accessor.value(QLatin1String("bufferView"));
    if (viewIndex.isUndefined() || accessor.contains(QLatin1String("sparse")))
        return {}; // zeros, or values patched in: not read here
    const QJsonObject view = m_json.value(QLatin1String("bufferViews")).toArray().at(viewIndex.toInt(-1)).toObject();
    const QByteArray bytes = bufferViewBytes(viewIndex.toInt(-1));
    const qint64 elementBytes = qint64(size) * components;
    // Without a byteStride the elements lie back to back: 12 bytes apart for three FLOATs. With
    // one, they may be interleaved with other data.
    const qint64 stride = view.value(QLatin1String("byteStride")).toInteger(elementBytes);
    const qint64 start = accessor.value(QLatin1String("byteOffset")).toInteger(0);
    // An element takes at least one byte, so a count above the view's size cannot fit and is
    // dropped before the multiplication. The last element needs its own bytes but not a full
    // stride: three elements of 12 bytes at stride 16 need 2 * 16 + 12 = 44 bytes, not 48.
    if (count == 0 || count > bytes.size() || stride < elementBytes || start < 0
        || start + (count - 1) * stride + elementBytes > bytes.size())
        return {};
    const bool normalized = accessor.value(QLatin1String("normalized")).toBool();
    QList<float> values;
    values.reserve(count * components);
    for (qint64 i = 0; i < count; ++i) {
        // The stride leads from element to element, while the components within one are packed
        // `size` bytes apart.
        const char *element = bytes.constData() + start + i * stride;
        for (int c = 0; c < components; ++c)
            values.append(componentAt(element + c * size, componentType, normalized));
    }
    return values;
}

} // namespace scenefile
