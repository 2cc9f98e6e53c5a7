// The structure check of a glTF file's JSON: what the importer would read outside the
// file, and every length and index it would trust when it allocates or recurses.
#pragma once

#include "glbreader.h"

#include <QString>
#include <QStringList>

namespace scenefile {

// What the check found. A refusal keeps the file from the loader; warnings say what of
// a file that opens will not show as the file asks (an unsupported extension, a texture
// that does not decode, primitives that are not drawn), naming it.
struct Findings
{
    QString refusal;      // the file's name, what is wrong and where; empty when it may be loaded
    QStringList warnings; // empty when refused
    // Whether a buffer's URI has percent-escapes, which the importer does not decode: the
    // loader must then be handed a copy with decoded buffer URIs (decodedcopy.h).
    bool decodeBufferUris = false;
};

// The findings on the parsed file `file`, named `name` and lying in `folder` (where its
// relative references are resolved).
Findings checkContent(const QString &name, const QString &folder, const ParsedFile &file);

} // namespace scenefile
