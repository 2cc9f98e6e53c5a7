// The structure check of a glTF file's JSON: what the importer would read outside the
// file, and every length and index it would trust when it allocates or recurses.
#pragma once

#include "glbreader.h"

#include <QString>
#include <QStringList>

namespace scenefile {

// How much a finding of the validation report matters: an error keeps the file from the
// loader (the refusal), a warning says what will not show as the file asks, and an info
// is something the file does against glTF's rules or good practice that shows as asked.
enum class Severity { Error, Warning, Info };

// One entry of the validation report: where in the file's JSON (a JSON pointer such as
// "/meshes/0/primitives/1/attributes/POSITION"; "" for the whole file) and what.
struct Finding
{
    Severity severity = Severity::Info;
    QString path;
    QString message;
};

// What the check found. A refusal keeps the file from the loader; warnings say what of
// a file that opens will not show as the file asks (an unsupported extension, a texture
// that does not decode, primitives that are not drawn), naming it.
struct Findings
{
    QString refusal;      // the file's name, what is wrong and where; empty when it may be loaded
    QStringList warnings; // empty when refused
    // Whether a buffer's URI has percent-escapes, which the importer does not decode: the
    // loader must then be handed a copy with decoded buffer URIs (scenecopy.h).
    bool decodeBufferUris = false;
    // The refusal, the warnings and the infos, each where it was found, in the order of
    // the checks; a refused file's holds its refusal only.
    QList<Finding> report;
};

// "meshes[0].primitives[1].attributes.POSITION", the way reasons name a place, as the JSON
// pointer "/meshes/0/primitives/1/attributes/POSITION".
QString jsonPointer(const QString &place);

// The report's entry of a refusal: an error at the first place the reason names ("" when
// it names none, as for a damaged container).
Finding refusalFinding(const QString &refusal);

// The findings on the parsed file `file`, named `name` and lying in `folder` (where its
// relative references are resolved).
Findings checkContent(const QString &name, const QString &folder, const ParsedFile &file);

} // namespace scenefile
