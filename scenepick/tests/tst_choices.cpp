// A file's scenes and material variants as a user chooses them in the panel: the entries
// of the "Scenes" and "Variants" sections, the materials listed and the model's colour in
// the rendered frame after a click; a .glb shown through the loader's copy (which names the
// .glb as its buffer instead of copying its binary chunk) rendering the same pixels as the
// file itself; and hostile indices and mappings, refused or warned of and ignored.
// Fixtures: `--fixture scenes` (a blue ball scene and an orange tower scene, the default)
// and `--fixture variants` (a sand ball with crimson and teal variants).
#include "paneltesting.h"
#include "pixels.h"
#include "quickfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <QtTest>

using namespace inspector;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The JSON chunk of the GLB `bytes`, and where its binary chunk's data start by the GLB
// layout: the 12-byte header, the JSON chunk's 8-byte header and data, the binary chunk's
// 8-byte header.
QJsonObject glbJson(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes.mid(20, qFromLittleEndian<quint32>(bytes.constData() + 12))).object();
}
qint64 glbBinDataOffset(const QByteArray &bytes)
{
    return 12 + 8 + qint64(qFromLittleEndian<quint32>(bytes.constData() + 12)) + 8;
}

// The variants fixture's first primitive with its mappings replaced by `mappings`.
QJsonObject withMappings(QJsonObject json, const QJsonArray &mappings)
{
    QJsonArray meshes = json.value(QLatin1String("meshes")).toArray();
    QJsonObject mesh = meshes.at(0).toObject();
    QJsonArray primitives = mesh.value(QLatin1String("primitives")).toArray();
    QJsonObject primitive = primitives.at(0).toObject();
    primitive.insert(QLatin1String("extensions"),
                     QJsonObject { { "KHR_materials_variants", QJsonObject { { "mappings", mappings } } } });
    primitives.replace(0, primitive);
    mesh.insert(QLatin1String("primitives"), primitives);
    meshes.replace(0, mesh);
    json.insert(QLatin1String("meshes"), meshes);
    return json;
}

// The base colours of the fixtures' materials (linear).
const QVector3D blue(0.05f, 0.2f, 0.8f), orange(0.8f, 0.35f, 0.05f);
const QVector3D sand(0.8f, 0.6f, 0.3f), crimson(0.8f, 0.05f, 0.05f), teal(0.05f, 0.5f, 0.6f);

} // namespace

class ChoicesTest : public PanelTest
{
    Q_OBJECT

    QObject *m_check = nullptr;

    // The entries of a choice section, and the one highlighted.
    QList<QQuickItem *> entries(const char *section)
    {
        QList<QQuickItem *> found;
        QList<QQuickItem *> below = item(section)->childItems();
        while (!below.isEmpty()) {
            QQuickItem *entry = below.takeFirst();
            if (entry->inherits("QQuickItemDelegate") && entry->isVisible())
                found.append(entry);
            else
                below += entry->childItems();
        }
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        return found;
    }
    QStringList entryTexts(const char *section)
    {
        QStringList texts;
        for (QQuickItem *entry : entries(section))
            texts.append(entry->property("text").toString());
        return texts;
    }
    QString highlighted(const char *section)
    {
        for (QQuickItem *entry : entries(section)) {
            if (entry->property("highlighted").toBool())
                return entry->property("text").toString();
        }
        return {};
    }
    QStringList materialNames()
    {
        QStringList names;
        for (QObject *material : listProperty(m_root, "sceneMaterials"))
            names.append(material ? material->objectName() : QString());
        return names;
    }
    QRect viewRect()
    {
        QQuickItem *view = item("view3d");
        const qreal dpr = m_fixture->window()->devicePixelRatio();
        const QRectF r = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
        return QRectF(r.topLeft() * dpr, r.size() * dpr).toRect();
    }
    // The chromaticity of the linearised mean of a patch at the view's centre, where the
    // framed model shows.
    QVector3D centreChromaticity()
    {
        const QRect view = viewRect();
        const QRect patch(view.center() - QPoint(5, 5), QSize(11, 11));
        const QVector4D mean = pixels::mean(m_fixture->grab(), patch);
        return chromaticity(pixels::linearFromSrgb(mean));
    }
    QByteArray shownColour() { return toText(QVector4D(centreChromaticity(), 0)); }
    bool showsColour(const QVector3D &baseColor)
    {
        return (centreChromaticity() - chromaticity(baseColor)).length() < 0.1f;
    }
    // Until the loader has loaded and the view has drawn the scene.
    void waitUntilShown()
    {
        waitForLoad();
        QVERIFY(m_fixture->waitFrames(3));
    }
    void open(const QString &path)
    {
        openScene(QUrl::fromLocalFile(path));
        waitUntilShown();
    }
    // A click on the entry `text` of `section`, and the load it starts.
    void choose(const char *section, const QString &text)
    {
        QQuickItem *chosen = nullptr;
        for (QQuickItem *entry : entries(section)) {
            if (entry->property("text").toString() == text)
                chosen = entry;
        }
        QVERIFY2(chosen, qPrintable(text));
        click(chosen);
        QTRY_COMPARE(highlighted(section), text);
        waitUntilShown();
    }
    QString loadedFile() { return m_loader->property("source").toUrl().toLocalFile(); }

private slots:
    void initTestCase()
    {
        QVERIFY(loadInspector());
        m_check = m_fixture->byId(QStringLiteral("sceneCheck"));
        QVERIFY(m_check);
        waitUntilShown();
        // The carried scene has one scene and no variants: neither section shows.
        QVERIFY(!item("scenesSection")->isVisible());
        QVERIFY(!item("variantsSection")->isVisible());
    }

    void secondSceneIsChosen_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow(".glb") << fixturePath("scenes");
        // The same as a .gltf beside its buffer under a name with a space, percent-encoded
        // in the URI: the copy decodes it as well as choosing the scene.
        const QByteArray glb = bytesOf(fixturePath("scenes"));
        QJsonObject json = glbJson(glb);
        QJsonArray buffers = json.value(QLatin1String("buffers")).toArray();
        QJsonObject buffer = buffers.at(0).toObject();
        const qint64 bufferBytes = buffer.value(QLatin1String("byteLength")).toInteger();
        buffer.insert(QLatin1String("uri"), QStringLiteral("scene%20data.bin"));
        buffers.replace(0, buffer);
        json.insert(QLatin1String("buffers"), buffers);
        QVERIFY(!writeFile(QStringLiteral("scene data.bin"), glb.mid(glbBinDataOffset(glb), bufferBytes)).isEmpty());
        QTest::newRow(".gltf with a percent-encoded buffer URI")
            << writeFile(QStringLiteral("scenes.gltf"), QJsonDocument(json).toJson());
    }
    void secondSceneIsChosen()
    {
        QFETCH(QString, file);
        open(file);
        QVERIFY(item("scenesSection")->isVisible());
        QVERIFY(!item("variantsSection")->isVisible());
        QCOMPARE(entryTexts("scenesSection"), (QStringList { "Ball scene", "Tower scene" }));
        // The file's default, its second scene, shows first.
        QCOMPARE(highlighted("scenesSection"), QStringLiteral("Tower scene"));
        QCOMPARE(materialNames(), QStringList { "Orange" });
        QVERIFY2(showsColour(orange), shownColour().constData());

        choose("scenesSection", QStringLiteral("Ball scene"));
        QCOMPARE(materialNames(), QStringList { "Blue" });
        QTRY_VERIFY2(showsColour(blue), shownColour().constData());
        QCOMPARE(m_check->property("scene").toInt(), 0);
        QVERIFY(loadedFile().endsWith(QLatin1String(".gltf")));
        QVERIFY(!loadedFile().startsWith(QFileInfo(file).absolutePath()));
    }

    // The copy of a .glb names the .glb as buffer 0, the whole file, and moves each view of
    // it by the binary chunk's data offset; it renders what the file renders.
    void glbCopyRendersAsTheFile()
    {
        const QString file = fixturePath("scenes");
        open(file);
        QCOMPARE(loadedFile(), file); // the default scene from the file itself
        const QRect view = viewRect();
        const QImage throughFile = m_fixture->grab().copy(view);
        choose("scenesSection", QStringLiteral("Ball scene"));
        choose("scenesSection", QStringLiteral("Tower scene"));
        QCOMPARE(materialNames(), QStringList { "Orange" });
        QVERIFY(loadedFile().endsWith(QLatin1String(".gltf")));
        const QImage throughCopy = m_fixture->grab().copy(view);
        QCOMPARE(throughCopy.size(), throughFile.size());
        float largest = 0;
        for (int y = 0; y < throughFile.height(); ++y) {
            for (int x = 0; x < throughFile.width(); ++x)
                largest = qMax(largest, pixels::maxRgbDiff(pixels::at(throughFile, { x, y }),
                                                           pixels::at(throughCopy, { x, y })));
        }
        QVERIFY2(largest <= 1.5f / 255, QByteArray::number(largest * 255));

        // The copy holds JSON only, and its numbers follow the GLB layout.
        const QByteArray glb = bytesOf(file);
        const QJsonObject original = glbJson(glb);
        const QFileInfo copyInfo(loadedFile());
        QCOMPARE(QDir(copyInfo.absolutePath()).entryList(QDir::Files), QStringList { copyInfo.fileName() });
        const QJsonObject copy = QJsonDocument::fromJson(bytesOf(loadedFile())).object();
        QCOMPARE(copy.value(QLatin1String("scene")).toInt(), 1);
        const QJsonObject buffer = copy.value(QLatin1String("buffers")).toArray().at(0).toObject();
        QCOMPARE(buffer.value(QLatin1String("byteLength")).toInteger(), qint64(glb.size()));
        QCOMPARE(QFileInfo(copyInfo.dir().filePath(buffer.value(QLatin1String("uri")).toString())).canonicalFilePath(),
                 QFileInfo(file).canonicalFilePath());
        const QJsonArray views = copy.value(QLatin1String("bufferViews")).toArray();
        const QJsonArray originalViews = original.value(QLatin1String("bufferViews")).toArray();
        QCOMPARE(views.size(), originalViews.size());
        for (qsizetype i = 0; i < views.size(); ++i)
            QCOMPARE(views.at(i).toObject().value(QLatin1String("byteOffset")).toInteger(),
                     originalViews.at(i).toObject().value(QLatin1String("byteOffset")).toInteger(0)
                         + glbBinDataOffset(glb));
    }

    void variantRecoloursTheModel()
    {
        open(fixturePath("variants"));
        QVERIFY(!item("scenesSection")->isVisible());
        QVERIFY(item("variantsSection")->isVisible());
        QCOMPARE(entryTexts("variantsSection"), (QStringList { "Default", "Crimson paint", "Teal paint" }));
        QCOMPARE(highlighted("variantsSection"), QStringLiteral("Default"));
        QCOMPARE(item("sceneWarnings")->property("warnings").toStringList(), QStringList());
        QCOMPARE(materialNames(), QStringList { "Sand" });
        QVERIFY2(showsColour(sand), shownColour().constData());

        const struct
        {
            const char *entry;
            const char *material;
            QVector3D baseColor;
        } steps[]
            = { { "Crimson paint", "Crimson", crimson }, { "Teal paint", "Teal", teal }, { "Default", "Sand", sand } };
        for (const auto &step : steps) {
            choose("variantsSection", QString::fromLatin1(step.entry));
            QCOMPARE(materialNames(), QStringList { QString::fromLatin1(step.material) });
            QTRY_VERIFY2(showsColour(step.baseColor), shownColour().constData());
        }
        // Back at the default, the file itself is loaded again.
        QCOMPARE(loadedFile(), fixturePath("variants"));
    }

    // A default scene that names none is refused; mappings that name no variant or material
    // open with a warning, and choosing their variant leaves the primitive as it is.
    void hostileChoicesAreRefusedOrIgnored_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason"); // start of the refusal; empty when it opens
        QTest::addColumn<QVector3D>("crimsonShows"); // the colour after "Crimson paint"

        auto write = [this](const char *name, const char *from, auto edit) {
            return writeFile(QString::fromLatin1(name), editedGlb(fixturePath(from), edit));
        };
        QTest::newRow("default scene past the scenes")
            << write("scene-5.glb", "scenes", [](QJsonObject &json) { json.insert(QLatin1String("scene"), 5); })
            << QStringLiteral("scene-5.glb: the file.scene is 5") << QVector3D();
        QTest::newRow("negative default scene")
            << write("scene-minus.glb", "scenes", [](QJsonObject &json) { json.insert(QLatin1String("scene"), -1); })
            << QStringLiteral("scene-minus.glb: the file.scene is -1") << QVector3D();
        const struct
        {
            const char *tag;
            QJsonArray mappings;
            QVector3D crimsonShows;
        } mappings[] = {
            { "material past the materials",
              { QJsonObject { { "material", 99 }, { "variants", QJsonArray { 0 } } } },
              sand },
            { "variant past the variants",
              { QJsonObject { { "material", 1 }, { "variants", QJsonArray { 7 } } } },
              sand },
            { "negative variant", { QJsonObject { { "material", 1 }, { "variants", QJsonArray { -1 } } } }, sand },
            { "variants not a list", { QJsonObject { { "material", 1 }, { "variants", "0" } } }, sand },
            { "a bad mapping beside a sound one",
              { QJsonObject { { "material", 2.5 }, { "variants", QJsonArray { 0 } } },
                QJsonObject { { "material", 1 }, { "variants", QJsonArray { 0 } } } },
              crimson },
        };
        for (const auto &row : mappings) {
            const QString name = QString::fromLatin1(row.tag).replace(QLatin1Char(' '), QLatin1Char('-'));
            QTest::newRow(row.tag) << writeFile(
                name + QLatin1String(".glb"), editedGlb(fixturePath("variants"), [&row](QJsonObject &json) {
                    json = withMappings(json, row.mappings);
                })) << QString() << row.crimsonShows;
        }
    }
    void hostileChoicesAreRefusedOrIgnored()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QFETCH(QVector3D, crimsonShows);
        QVERIFY(!file.isEmpty());
        openScene(QUrl::fromLocalFile(file));
        if (!reason.isEmpty()) {
            QTRY_VERIFY(item("errorLabel")->isVisible());
            const QString shown = item("errorLabel")->property("text").toString();
            QVERIFY2(shown.startsWith(QStringLiteral("Error: ") + reason), qPrintable(shown));
            QVERIFY(!item("scenesSection")->isVisible());
            QCOMPARE(m_loader->property("status").toInt(), 0); // Empty: the loader never saw it
            return;
        }
        waitUntilShown();
        const QStringList warnings = item("sceneWarnings")->property("warnings").toStringList();
        QVERIFY2(warnings.size() == 1
                     && warnings[0].startsWith(
                         QLatin1String("Material variant mappings that name no variant or "
                                       "material of the file are ignored: meshes[0].primitives[0]")),
                 qPrintable(warnings.join(QLatin1Char('\n'))));
        QVERIFY2(showsColour(sand), shownColour().constData());
        choose("variantsSection", QStringLiteral("Crimson paint"));
        QTRY_VERIFY2(showsColour(crimsonShows), shownColour().constData());
    }
};

QTEST_MAIN(ChoicesTest)
#include "tst_choices.moc"
