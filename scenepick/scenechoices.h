// What a user may choose of a glTF file besides the file itself: which of its `scenes`
// shows, and which of its material variants (KHR_materials_variants) the primitives wear.
// The engine's loader shows the file's default scene in the materials the primitives name
// and offers no choice of either, so a choice is shown by handing the loader a copy of the
// file's JSON that makes it the file's own (scenecopy.h); `withChoice` writes that JSON.
// Everything here reads the JSON defensively: a file that passed the check may still hold
// mappings that name nothing, and those are left out.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace scenefile {

// The file's scenes by name ("Scene 2" for the third when it has none), in the file's order.
QStringList sceneNamesOf(const QJsonObject &json);
// The scene the file shows by default: its `scene`, or 0 without one.
int defaultSceneOf(const QJsonObject &json);

// The file's variants (KHR_materials_variants' list at the top level), and their names
// ("Variant 2" for the third when it has none).
QJsonArray variantsOf(const QJsonObject &json);
QStringList variantNamesOf(const QJsonObject &json);
// A primitive's variant mappings: each names a material and the variants that wear it.
QJsonArray variantMappingsOf(const QJsonObject &primitive);
// Whether `mapping` names a material among `materials` for variants among `variants`
// only (and at least one).
bool isSoundMapping(const QJsonValue &mapping, qsizetype variants, qsizetype materials);

// `json` with scene `scene` as its default and each primitive in the material its sound
// mappings give variant `variant` (a primitive without one keeps its own); -1 leaves
// either as the file has it.
QJsonObject withChoice(QJsonObject json, int scene, int variant);

} // namespace scenefile
