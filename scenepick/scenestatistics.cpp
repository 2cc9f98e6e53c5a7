// Counting a glTF file's figures (see scenestatistics.h).
#include "scenestatistics.h"

#include "scenefilecheck.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QLocale>
#include <QSet>

namespace {

constexpr int triangles = 4, triangleStrip = 5, triangleFan = 6; // primitive modes

// A missing or out-of-range index, such as the -1 callers pass for an absent attribute, reads as
// an undefined value and so counts 0.
qint64 countOf(const QJsonObject &json, int accessor)
{
    return json.value(QLatin1String("accessors"))
        .toArray()
        .at(accessor)
        .toObject()
        .value(QLatin1String("count"))
        .toInteger(0);
}

// The triangles a primitive draws: of its indices, or else of its positions.
qint64 trianglesOf(const QJsonObject &json, const QJsonObject &primitive)
{
    const QJsonValue indices = primitive.value(QLatin1String("indices"));
    // With indices, shared corners count each time they are used: a quad of 4 positions and 6
    // indices has 6 corners, hence 2 triangles.
    const qint64 corners
        = indices.isUndefined()
              ? countOf(
                    json,
                    primitive.value(QLatin1String("attributes")).toObject().value(QLatin1String("POSITION")).toInt(-1))
              : countOf(json, indices.toInt(-1));
    // A primitive without a mode is drawn as triangles, the default in glTF.
    switch (primitive.value(QLatin1String("mode")).toInt(triangles)) {
    case triangles: return corners / 3;
    case triangleStrip:
    // Each corner after the first two adds a triangle, so 5 corners make 3. The lower bound keeps
    // an empty or one-corner primitive from counting negative.
    case triangleFan: return qMax<qint64>(0, corners - 2);
    default: // points and lines
        return 0;
    }
}

} // namespace

SceneStatistics::SceneStatistics(QObject *parent) : QObject(parent) {}

void SceneStatistics::clear()
{
    // Clearing an empty list stays silent, so bindings are not evaluated again for nothing.
    if (m_entries.isEmpty())
        return;
    m_entries.clear();
    emit entriesChanged();
}

// The old figures go first and entriesChanged is emitted in either case, so a null `check` or a
// refused file leaves an empty list that the view hears of.
void SceneStatistics::load(SceneFileCheck *check)
{
    m_entries.clear();
    // The shared pointer is held for the whole block, which keeps `file` and `json` valid.
    if (const std::shared_ptr<const scenefile::GltfFile> checked = check ? check->file() : nullptr) {
        const scenefile::GltfFile &file = *checked;
        const QJsonObject &json = file.json();
        auto count = [&](const char *key) { return qint64(json.value(QLatin1String(key)).toArray().size()); };
        qint64 primitives = 0, triangleCount = 0, vertices = 0;
        // Meshes are counted as the file stores them, not as nodes use them: a mesh placed by ten
        // nodes adds its triangles once.
        for (const QJsonValue &mesh : json.value(QLatin1String("meshes")).toArray()) {
            for (const QJsonValue &value : mesh.toObject().value(QLatin1String("primitives")).toArray()) {
                const QJsonObject primitive = value.toObject();
                ++primitives;
                triangleCount += trianglesOf(json, primitive);
                // Positions count per primitive, so two primitives that share an accessor of 100
                // positions add 200 vertices.
                vertices += countOf(
                    json,
                    primitive.value(QLatin1String("attributes")).toObject().value(QLatin1String("POSITION")).toInt(-1));
            }
        }
        // Each image that a texture shows, once, by the size its header gives.
        QSet<int> images;
        for (const QJsonValue &texture : json.value(QLatin1String("textures")).toArray()) {
            const QJsonValue image = texture.toObject().value(QLatin1String("source"));
            // Three textures on one 1024 x 1024 image are listed as 3 textures with 1,048,576
            // pixels, since the set keeps the image index once.
            if (!image.isUndefined())
                images.insert(image.toInt(-1));
        }
        qint64 pixels = 0;
        for (int image : std::as_const(images)) {
            // QBuffer works on this array through a pointer, so it must be a named variable that
            // outlives the reader.
            QByteArray bytes = file.imageBytes(image);
            QBuffer buffer(&bytes);
            const QSize size = QImageReader(&buffer).size();
            // An image whose size the reader cannot tell adds no pixels. The product is taken in
            // 64 bits because 65536 x 65536 already exceeds an int.
            if (size.isValid())
                pixels += qint64(size.width()) * size.height();
        }
        const QLocale locale;
        const QJsonObject asset = json.value(QLatin1String("asset")).toObject();
        // A dash stands for asset fields that are absent, empty or not strings, all of which
        // arrive here as an empty string.
        auto text = [](const QString &value) { return value.isEmpty() ? QStringLiteral("—") : value; };
        const std::pair<QString, QString> figures[] = {
            { tr("Nodes"), locale.toString(count("nodes")) },
            { tr("Meshes"), locale.toString(count("meshes")) },
            { tr("Primitives"), locale.toString(primitives) },
            { tr("Triangles"), locale.toString(triangleCount) },
            { tr("Vertices"), locale.toString(vertices) },
            { tr("Materials"), locale.toString(count("materials")) },
            { tr("Textures"), tr("%1 (%2 px)").arg(locale.toString(count("textures")), locale.toString(pixels)) },
            { tr("Animations"), locale.toString(count("animations")) },
            { tr("File size"), locale.formattedDataSize(file.fileBytes()) },
            { tr("Generator"), text(asset.value(QLatin1String("generator")).toString()) },
            { tr("Version"), text(asset.value(QLatin1String("version")).toString()) },
            { tr("Copyright"), text(asset.value(QLatin1String("copyright")).toString()) },
        };
        for (const auto &[name, value] : figures)
            m_entries.append(QVariantMap { { QStringLiteral("name"), name }, { QStringLiteral("value"), value } });
    }
    emit entriesChanged();
}
