// Reads a GLB container or a .gltf's JSON (see glbreader.h).
#include "glbreader.h"

#include <QFile>
#include <QJsonDocument>
#include <QtEndian>

namespace scenefile {
namespace {

// GLB container: a 12-byte header (magic, version, total length), then chunks of an
// 8-byte header (length, type) and their data, all little-endian.
constexpr quint32 glbMagic = 0x46546C67;     // "glTF"
// Chunk types are compared as numbers read little-endian, so the lowest byte comes first in the
// file: 0x4E4F534A is stored as 4A 53 4F 4E.
constexpr quint32 jsonChunkType = 0x4E4F534A; // "JSON"
constexpr quint32 binChunkType = 0x004E4942;  // "BIN\0"
constexpr qint64 glbHeaderBytes = 12, chunkHeaderBytes = 8;

// Pads to eight digits so that leading zeros stay visible: the BIN type reads 0x004e4942.
QString hex(quint32 value)
{
    return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0'));
}

// Leaves the other fields at their defaults, so a refused file carries no JSON and no BIN chunk;
// callers need to test `problem` only.
ParsedFile refused(const QString &problem)
{
    ParsedFile parsed;
    parsed.problem = problem;
    return parsed;
}

} // namespace

// The parser counts from the start of `bytes`, so `fileOffset` is added to name a place in the
// whole file: an error at 5 in a chunk whose data start at byte 20 is reported at byte 25.
ParsedFile parseJson(const QByteArray &bytes, qint64 fileOffset, const QString &name, const char *what)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return refused(QStringLiteral("%1: %2 is not valid JSON: %3 at byte %4")
                           .arg(name, QLatin1String(what), error.errorString())
                           .arg(fileOffset + error.offset));
    // An array at the top level is valid JSON too, but glTF's properties are looked up by key in
    // an object.
    if (!document.isObject())
        return refused(QStringLiteral("%1: %2 is not a JSON object").arg(name, QLatin1String(what)));
    ParsedFile parsed;
    parsed.json = document.object();
    return parsed;
}

// Checks the header, then walks the chunks from one header to the next, reading only the JSON
// chunk's data into memory; for the BIN chunk it notes just the place and length. The first fault
// found ends the walk. `path` is not set here.
ParsedFile readGlb(QFile &file, const QString &name)
{
    const qint64 size = file.size();
    // Must come before the read: the three numbers below are taken at bytes 0, 4 and 8 without
    // further length checks.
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
    // Equality is required, so both a truncated file and one with extra bytes at its end are
    // refused.
    if (length != size)
        return refused(
            QStringLiteral("%1: the GLB header gives a length of %2 bytes at byte 8, but the file has %3 bytes")
                .arg(name)
                .arg(length)
                .arg(size));

    ParsedFile parsed;
    qint64 offset = glbHeaderBytes;
    // `offset` stands at a chunk's header on each turn and grows by at least the 8 header bytes,
    // so the walk ends even when chunks are empty.
    for (int index = 0; offset < size; ++index) {
        if (size - offset < chunkHeaderBytes)
            return refused(QStringLiteral("%1: the header of chunk %2 at byte %3 is cut off by the end of the file")
                               .arg(name)
                               .arg(index)
                               .arg(offset));
        // Needed because the data of chunks other than the JSON are not read, which leaves the
        // file's position behind `offset`.
        file.seek(offset);
        const QByteArray chunkHeader = file.read(chunkHeaderBytes);
        // Widened to 64 bits, so that adding a length near 4 GiB to an offset does not wrap
        // around.
        const qint64 chunkBytes = qFromLittleEndian<quint32>(chunkHeader.constData());
        const quint32 type = qFromLittleEndian<quint32>(chunkHeader.constData() + 4);
        const qint64 dataOffset = offset + chunkHeaderBytes;
        // In a file of 100 bytes, a chunk at byte 12 has its data at 20 and may declare at most
        // 80.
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
            // Checked before the read below, which allocates as many bytes as the chunk declares.
            if (chunkBytes > maxJsonBytes)
                return refused(QStringLiteral("%1: the JSON chunk at byte %2 has %3 bytes, more than the %4 read")
                                   .arg(name)
                                   .arg(offset)
                                   .arg(chunkBytes)
                                   .arg(maxJsonBytes));
            // This replaces the whole of `parsed`, so anything set before it would be lost; the
            // BIN fields and `glb` are set later.
            parsed = parseJson(file.read(chunkBytes), dataOffset, name, "the JSON chunk");
            if (!parsed.problem.isEmpty())
                return parsed;
        } else if (index == 1 && type == binChunkType) {
            // A BIN chunk counts only directly after the JSON; other chunks are stepped over
            // without a refusal. An empty BIN chunk gives a length of 0, distinct from the -1 of
            // having none.
            parsed.binChunkOffset = dataOffset;
            parsed.binChunkBytes = chunkBytes;
        }
        // No rounding up is needed, as a GLB chunk's declared length includes its padding.
        offset = dataOffset + chunkBytes;
    }
    // The offset is still here only when the loop did not run, that is, when the file is exactly
    // 12 bytes long.
    if (offset == glbHeaderBytes)
        return refused(QStringLiteral("%1: the GLB file has no JSON chunk after its header").arg(name));
    parsed.glb = true;
    return parsed;
}

} // namespace scenefile
