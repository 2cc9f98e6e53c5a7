// The scenes and material variants of a glTF file (see scenechoices.h).
#include "scenechoices.h"

#include <algorithm>

namespace scenefile {
namespace {

// The same key serves two places: at the top level it holds the list of variants, in a primitive
// the mappings onto them.
constexpr QLatin1StringView variantsExtension("KHR_materials_variants");

// The names of `items`, "<fallback> N" (N from 1) for those without one.
QStringList namesOf(const QJsonArray &items, const QString &fallback)
{
    QStringList names;
    // An entry that is not an object still gets a fallback name, so a position in the result is
    // also the index in the file's array.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString name = items.at(i).toObject().value(QLatin1String("name")).toString();
        names.append(name.isEmpty() ? QStringLiteral("%1 %2").arg(fallback).arg(i + 1) : name);
    }
    return names;
}

// `value` as an index below `count`, or -1.
qint64 indexBelow(const QJsonValue &value, qsizetype count)
{
    // toInteger(-1) also turns a fraction into -1. With a count of 3, 2 is kept, while 3, 1.5 and
    // the string "2" all give -1.
    const qint64 index = value.isDouble() ? value.toInteger(-1) : -1;
    return index >= 0 && index < count ? index : -1;
}

} // namespace

QStringList sceneNamesOf(const QJsonObject &json)
{
    return namesOf(json.value(QLatin1String("scenes")).toArray(), QStringLiteral("Scene"));
}

int defaultSceneOf(const QJsonObject &json)
{
    // An index out of range falls back to 0 as a missing one does. The result is also 0 when the
    // file has no scenes, so it does not prove that one exists.
    return int(qMax<qint64>(indexBelow(json.value(QLatin1String("scene")), sceneNamesOf(json).size()), 0));
}

QJsonArray variantsOf(const QJsonObject &json)
{
    // Each missing or mistyped step yields an empty object or array, so the chain needs no checks.
    return json.value(QLatin1String("extensions"))
        .toObject()
        .value(variantsExtension)
        .toObject()
        .value(QLatin1String("variants"))
        .toArray();
}

QStringList variantNamesOf(const QJsonObject &json)
{
    return namesOf(variantsOf(json), QStringLiteral("Variant"));
}

QJsonArray variantMappingsOf(const QJsonObject &primitive)
{
    return primitive.value(QLatin1String("extensions"))
        .toObject()
        .value(variantsExtension)
        .toObject()
        .value(QLatin1String("mappings"))
        .toArray();
}

bool isSoundMapping(const QJsonValue &mapping, qsizetype variants, qsizetype materials)
{
    const QJsonObject object = mapping.toObject();
    const QJsonArray named = object.value(QLatin1String("variants")).toArray();
    if (indexBelow(object.value(QLatin1String("material")), materials) < 0 || named.isEmpty())
        return false;
    // One bad index rejects the whole mapping: with 3 variants, [0, 5] fails although 0 is valid.
    return std::all_of(named.begin(), named.end(),
                       [variants](const QJsonValue &v) { return indexBelow(v, variants) >= 0; });
}

// Works on its own copy of the JSON, so the caller's object stays as it was. `scene` is written
// without a range check.
QJsonObject withChoice(QJsonObject json, int scene, int variant)
{
    if (scene >= 0)
        json.insert(QLatin1String("scene"), scene);
    if (variant < 0)
        return json;
    const qsizetype variants = variantsOf(json).size();
    const qsizetype materials = json.value(QLatin1String("materials")).toArray().size();
    // Qt's JSON accessors return copies, so a change to a primitive reaches the result only by
    // being put back at each level: primitive, mesh, then the meshes array.
    QJsonArray meshes = json.value(QLatin1String("meshes")).toArray();
    for (qsizetype m = 0; m < meshes.size(); ++m) {
        QJsonObject mesh = meshes.at(m).toObject();
        QJsonArray primitives = mesh.value(QLatin1String("primitives")).toArray();
        for (qsizetype p = 0; p < primitives.size(); ++p) {
            QJsonObject primitive = primitives.at(p).toObject();
            // The first sound mapping that names the variant (glTF allows one).
            for (const QJsonValue &mapping : variantMappingsOf(primitive)) {
                const QJsonArray named = mapping.toObject().value(QLatin1String("variants")).toArray();
                // A `variant` beyond the file's list matches nothing, as indexBelow() turns such
                // entries into -1, and the primitives keep their materials.
                const bool names = std::any_of(named.begin(), named.end(), [variant, variants](const QJsonValue &v) {
                    return indexBelow(v, variants) == variant;
                });
                // For variant 1, a mapping of material 4 to [0] is passed over and one of material
                // 2 to [1, 2] sets material 2. An unsound mapping that names the variant is
                // skipped, and the search goes on to the next.
                if (names && isSoundMapping(mapping, variants, materials)) {
                    primitive.insert(QLatin1String("material"), mapping.toObject().value(QLatin1String("material")));
                    break;
                }
            }
            primitives.replace(p, primitive);
        }
        mesh.insert(QLatin1String("primitives"), primitives);
        meshes.replace(m, mesh);
    }
    json.insert(QLatin1String("meshes"), meshes);
    return json;
}

} // namespace scenefile
