// Reading a glTF file's JSON and buffers (see gltffile.h).
#include "gltffile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

namespace scenefile {

namespace {

constexpr quint32 glbMagic = 0x46546C67;     // "glTF"
constexpr quint32 jsonChunkType = 0x4E4F534A; // "JSON"
constexpr quint32 binChunkType = 0x004E4942;  // "BIN\0"

QString localPath(const QUrl &source)
{
    if (source.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + source.path();
    return source.toLocalFile();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
        return float(qFromLittleEndian<quint32>(data));
    default: // FLOAT
        return qFromLittleEndian<float>(data);
    }
}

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

// The bytes a buffer's or image's `uri` names: a data: URI's, or a file's in `folder`
// (the check in front of the loader keeps references inside it), under the name as
// written or percent-decoded.
QByteArray bytesOfUri(const QString &folder, const QString &uri)
{
    if (uri.startsWith(QLatin1String("data:"))) {
        const qsizetype comma = uri.indexOf(QLatin1Char(','));
        return comma < 0 ? QByteArray() : QByteArray::fromBase64(uri.mid(comma + 1).toLatin1());
    }
    QByteArray data = readAll(folder + QLatin1Char('/') + uri);
    if (data.isEmpty())
        data = readAll(folder + QLatin1Char('/') + QUrl::fromPercentEncoding(uri.toUtf8()));
    return data;
}

} // namespace

GltfFile GltfFile::read(const QUrl &source)
{
    GltfFile file;
    const QString path = localPath(source);
    const QByteArray bytes = readAll(path);
    QByteArray json = bytes;
    QByteArray bin;
    if (bytes.size() >= 12 && qFromLittleEndian<quint32>(bytes.constData()) == glbMagic) {
        json.clear();
        qsizetype offset = 12;
        while (offset + 8 <= bytes.size()) {
            const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + offset);
            const quint32 type = qFromLittleEndian<quint32>(bytes.constData() + offset + 4);
            if (length > bytes.size() - offset - 8)
                break;
            if (type == jsonChunkType && json.isEmpty())
                json = bytes.mid(offset + 8, length);
            else if (type == binChunkType && bin.isEmpty())
                bin = bytes.mid(offset + 8, length);
            offset += 8 + qsizetype(length);
        }
    }
    QJsonParseError parseError;
    file.m_json = QJsonDocument::fromJson(json, &parseError).object();
    if (file.m_json.isEmpty()) {
        file.m_error = QStringLiteral("%1: no glTF JSON to read").arg(QFileInfo(path).fileName());
        return file;
    }
    file.m_fileBytes = bytes.size();
    file.m_folder = QFileInfo(path).absolutePath();
    const QJsonArray buffers = file.m_json.value(QLatin1String("buffers")).toArray();
    for (const QJsonValue &buffer : buffers) {
        const QString uri = buffer.toObject().value(QLatin1String("uri")).toString();
        file.m_buffers.append(uri.isEmpty() ? bin : bytesOfUri(file.m_folder, uri));
    }
    return file;
}

QByteArray GltfFile::bufferViewBytes(int index) const
{
    const QJsonObject view = m_json.value(QLatin1String("bufferViews")).toArray().at(index).toObject();
    const QByteArray buffer = m_buffers.value(view.value(QLatin1String("buffer")).toInt(-1));
    const qint64 offset = view.value(QLatin1String("byteOffset")).toInteger(0);
    const qint64 length = view.value(QLatin1String("byteLength")).toInteger(-1);
    if (offset < 0 || length < 0 || offset + length > buffer.size())
        return {};
    return buffer.mid(offset, length);
}

QByteArray GltfFile::imageBytes(int index) const
{
    const QJsonObject image = m_json.value(QLatin1String("images")).toArray().at(index).toObject();
    const QJsonValue view = image.value(QLatin1String("bufferView"));
    if (!view.isUndefined())
        return bufferViewBytes(view.toInt(-1));
    const QString uri = image.value(QLatin1String("uri")).toString();
    return uri.isEmpty() ? QByteArray() : bytesOfUri(m_folder, uri);
}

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
    const QByteArray buffer = m_buffers.value(view.value(QLatin1String("buffer")).toInt(-1));
    const qint64 elementBytes = qint64(size) * components;
    const qint64 stride = view.value(QLatin1String("byteStride")).toInteger(elementBytes);
    const qint64 start = view.value(QLatin1String("byteOffset")).toInteger(0)
                         + accessor.value(QLatin1String("byteOffset")).toInteger(0);
    const qint64 viewEnd
        = view.value(QLatin1String("byteOffset")).toInteger(0) + view.value(QLatin1String("byteLength")).toInteger(0);
    if (count == 0 || stride < elementBytes || start < 0 || viewEnd > buffer.size()
        || start + (count - 1) * stride + elementBytes > viewEnd)
        return {};
    const bool normalized = accessor.value(QLatin1String("normalized")).toBool();
    QList<float> values;
    values.reserve(count * components);
    for (qint64 i = 0; i < count; ++i) {
        const char *element = buffer.constData() + start + i * stride;
        for (int c = 0; c < components; ++c)
            values.append(componentAt(element + c * size, componentType, normalized));
    }
    return values;
}

} // namespace scenefile
