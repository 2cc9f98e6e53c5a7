// The structure check of a glTF file's JSON: what the importer would read outside the
// file, and every length and index it would trust when it allocates or recurses.
#pragma once

#include "glbreader.h"

#include <QString>

namespace scenefile {

// Why the parsed file `file`, named `name` and lying in `folder` (where its relative
// references are resolved), must not be handed to the loader; empty when it may.
QString checkContent(const QString &name, const QString &folder, const ParsedFile &file);

} // namespace scenefile
