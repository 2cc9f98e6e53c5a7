// Reading a glTF file's container: a GLB's 12-byte header and its chunks, or a .gltf's
// JSON. Every length the file declares is checked against the file before it is read, so
// a damaged or hostile container is refused with the byte offset of its fault instead of
// being allocated or parsed.
#pragma once

#include <QJsonObject>
#include <QString>

class QFile;

namespace scenefile {

// Limits of what is handed to the loader (bytes). A scene file, or a buffer or image it
// names, may be at most 2 GiB; its JSON at most 64 MiB, which holds hundreds of
// thousands of nodes.
inline constexpr qint64 maxFileBytes = qint64(2) << 30;
inline constexpr qint64 maxJsonBytes = qint64(64) << 20;

// A scene file's JSON with what the checks of its content need to know about its
// container; `problem` is set instead when it cannot be had.
struct ParsedFile
{
    QJsonObject json;
    QString path;               // of the file
    qint64 binChunkOffset = -1; // where a GLB's BIN chunk's data start; -1 without one
    qint64 binChunkBytes = -1;  // length of a GLB's BIN chunk; -1 without one
    bool glb = false;
    QString problem;
};

// The GLB file `file` (open for reading, at its start), named `name` in reasons.
ParsedFile readGlb(QFile &file, const QString &name);

// `bytes` as a glTF file's JSON, which starts at `fileOffset` of the file; `what` names
// it in reasons ("the file", "the JSON chunk").
ParsedFile parseJson(const QByteArray &bytes, qint64 fileOffset, const QString &name, const char *what);

} // namespace scenefile
