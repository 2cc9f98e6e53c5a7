// The inspector with its carried scene: what the load hands to the panel, and every
// interaction through the panel's real delegates with mouse clicks on the window, checked
// on the objects and in the rendered frame.
#include "paneltesting.h"
#include "pixels.h"
#include "quickfixture.h"

#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

using namespace inspector;

namespace {

// Qt Test runs the private slots against a panel that init() loads afresh from main.qml and
// cleanup() throws away. init() waits for the loader to finish, reads the root's lists of
// materials, cameras and lights, and finds the model and material of each entry in `shapes` by
// base colour. The tests then click delegates, swatches and switches, and compare the objects'
// properties as well as pixels of a grabbed frame. Shapes are indexed by their place in `shapes`,
// panel entries by their place in the root's lists; m_materialOf translates between the two.
constexpr int materialCount = 4, cameraCount = 2, lightCount = 2;

// The shapes of the scene file, with their materials' base colours (linear) and the
// sampled surface point (see facingPixel): the near top of the torus tube, the front of
// the cylinder's and the cone's lower halves below the sphere and the ring, the front
// of the sphere.
struct Shape
{
    const char *name;
    // Serves as a key besides being the expected colour: init() recognises a model by it. The
    // closest pair, sphere and cone, lies about 0.675 apart, far beyond the matching limit of
    // 0.002. A new shape needs a colour just as distinct.
    QVector3D baseColor;
    QVector3D offset;
};
// The order matters: the rows of swatchRecoloursSelectedMaterial_data() name shapes by index, and
// cameraEntrySwitchesView() takes index 0 for the sphere.
const Shape shapes[] = {
    { "Sphere", { 0.1141f, 0.8000f, 0.7096f }, { 0, 0, 1 } },
    { "Cylinder", { 0.8000f, 0.1034f, 0.2255f }, { 1, -0.5f, 0 } },
    { "Torus", { 0.1781f, 0.0864f, 0.8000f }, { 1, 0.25f, 0 } },
    { "Cone", { 0.1055f, 0.8000f, 0.0346f }, { 0.875f, -0.75f, 0 } },
};
// The palette of the swatches, in order.
const char *const palette[]
    = { "#e74c3c", "#2ecc71", "#3498db", "#f39c12", "#9b59b6", "#1abc9c", "#e67e22", "#ecf0f1" };

// Rendered chromaticity against a base colour: the shading scales the channels of the
// base colour alike under white light; the broad highlights of roughness 0.5 add a
// little white.
constexpr float chromaticityTolerance = 0.06f;

// Keeps the sRGB encoding, so the result compares directly with pixels of flat panel colours:
// #4a4a7a gives about (0.290, 0.290, 0.478). Comparisons with the base colours of `shapes` go
// through pixels::linearFromSrgb instead.
QVector3D vec(const QColor &c)
{
    return { float(c.redF()), float(c.greenF()), float(c.blueF()) };
}

} // namespace

class InspectorTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QuickFixture> m_fixture;
    // This pointer and the ones below do not own their objects, which belong to the loaded
    // fixture. They may be used only between init() and cleanup().
    QObject *m_root = nullptr;
    QQuickItem *m_view = nullptr;
    QObject *m_loader = nullptr;
    // Position i in one of these lists is also entry i of the matching list in the panel, which is
    // how the tests pick the delegate to click.
    QList<QObject *> m_materials, m_cameras, m_lights;
    QObject *m_modelOf[std::size(shapes)] = {}; // the model showing shapes[i]
    int m_materialOf[std::size(shapes)] = {};   // the index in `materials` of its material

    QQuickItem *item(const char *id) { return m_fixture->byId<QQuickItem>(QString::fromLatin1(id)); }
    QImage frame() { return m_fixture->grab(); }
    // The position is worked out at the time of the call and is not stored with the image. The
    // image must therefore come from the camera that the view has now; after a camera switch an
    // older frame would be sampled at the wrong place.
    QVector4D pixelOfShape(const QImage &image, int shape)
    {
        return pixels::at(image, facingPixel(m_view, m_modelOf[shape], shapes[shape].offset));
    }
    QVector3D renderedChromaticity(const QImage &image, int shape)
    {
        // Frame pixels are sRGB encoded while the base colours are linear, so the pixel is
        // converted first; ratios of encoded channels would not match those of the base colour.
        return chromaticity(pixels::linearFromSrgb(pixelOfShape(image, shape)));
    }
    // The items made by a Repeater are children of the Repeater's parent, so they are asked for
    // through its itemAt(). The result stays null when there is no item at that index.
    QQuickItem *swatch(int index)
    {
        QQuickItem *s = nullptr;
        QMetaObject::invokeMethod(item("swatchRepeater"), "itemAt", Q_RETURN_ARG(QQuickItem *, s), Q_ARG(int, index));
        return s;
    }
    // Looked up anew on each call by class name inside the delegate, so the light's entry has to
    // contain a Quick Controls switch.
    QQuickItem *lightSwitch(int index) { return findItem(entry(item("lightList"), index), "QQuickSwitch"); }
    QQuickItem *lightLabel(int index) { return findItem(entry(item("lightList"), index), "QQuickLabel"); }
    // Works for entries with a `background` property holding an item with a colour. Callers read
    // the alpha to tell whether an entry is highlighted, since an unselected one is fully
    // transparent.
    QColor entryBackground(const char *list, int index)
    {
        return colorOf(entry(item(list), index)->property("background").value<QObject *>());
    }
    QColor entryText(const char *list, int index)
    {
        return colorOf(entry(item(list), index)->property("contentItem").value<QObject *>());
    }

    // Whether materials[material] still has the base colour of the file.
    bool hasFileColour(int material)
    {
        // Goes from the material back to the shape that uses it, then compares in linear space;
        // the small limit leaves room for rounding in the colour conversion. A material that no
        // shape uses yields false. It reads `baseColor`, so it suits the materials of the scene
        // but not those added by hand.
        for (std::size_t s = 0; s < std::size(shapes); ++s) {
            if (m_materialOf[s] == material)
                return (pixels::linearFromSrgb(m_materials[material]->property("baseColor").value<QColor>())
                        - shapes[s].baseColor)
                           .length()
                       < 0.002f;
        }
        return false;
    }

private slots:
    // Called before each test function and each data row, so a recoloured material or a hidden
    // light cannot carry over into the next one. If a check fails here, the test function is not
    // run.
    void init()
    {
        m_fixture = std::make_unique<QuickFixture>();
        QVERIFY(m_fixture->load(QUrl(QStringLiteral("qrc:/main.qml"))));
        m_root = m_fixture->root();
        m_view = item("view3d");
        m_loader = m_fixture->byId(QStringLiteral("loader"));
        QVERIFY(m_view && m_loader);
        // Loading may finish later than load() returns, so this keeps processing events until the
        // status is reached or the macro's timeout expires. Reading the scene lists before that
        // could find them empty.
        QTRY_COMPARE(m_loader->property("status").toInt(), 1); // RuntimeLoader.Success
        QVERIFY(m_fixture->waitFrames(3));
        m_materials = listProperty(m_root, "sceneMaterials");
        m_cameras = listProperty(m_root, "sceneCameras");
        m_lights = listProperty(m_root, "sceneLights");
        QCOMPARE(m_materials.size(), materialCount);
        QCOMPARE(m_cameras.size(), cameraCount);
        QCOMPARE(m_lights.size(), lightCount);
        const QList<QObject *> loaded = models(m_loader);
        QCOMPARE(loaded.size(), qsizetype(std::size(shapes)));
        // Models are matched by colour, not by their position in the scene, so the order of
        // `shapes` need not follow the file.
        for (QObject *model : loaded) {
            QQmlListReference used(model, "materials");
            // The tests treat the material at position 0 as the whole appearance of the model,
            // which holds only while there is exactly one.
            QCOMPARE(used.count(), 1);
            const QVector3D color = pixels::linearFromSrgb(used.at(0)->property("baseColor").value<QColor>());
            for (std::size_t s = 0; s < std::size(shapes); ++s) {
                if ((color - shapes[s].baseColor).length() < 0.002f)
                    m_modelOf[s] = model;
            }
        }
        for (std::size_t s = 0; s < std::size(shapes); ++s) {
            QVERIFY2(m_modelOf[s], shapes[s].name);
            // Found by identity: the model and the root's list must refer to the same material
            // object, not to equal copies.
            m_materialOf[s] = int(m_materials.indexOf(QQmlListReference(m_modelOf[s], "materials").at(0)));
        }
    }
    // Runs after a failed test too. Destroying the fixture ends the life of the objects the lists
    // point to; clearing the lists afterwards only drops the stale addresses and deletes nothing.
    void cleanup()
    {
        m_fixture.reset();
        m_materials.clear();
        m_cameras.clear();
        m_lights.clear();
    }

    void loadFillsPanelAndView()
    {
        // Each material once, as the engine's principled material, in the order in which
        // the loader holds them: that of their first use by the scene's models.
        QList<QObject *> firstUse;
        for (QObject *model : models(m_loader)) {
            QObject *used = QQmlListReference(model, "materials").at(0);
            if (!firstUse.contains(used))
                firstUse.append(used);
        }
        // Compares addresses and order, so a duplicate, a missing material or two swapped ones
        // would fail.
        QCOMPARE(m_materials, firstUse);
        for (QObject *material : std::as_const(m_materials))
            QVERIFY(material->inherits("QQuick3DPrincipledMaterial"));
        QVERIFY(m_cameras[0]->inherits("QQuick3DPerspectiveCamera"));
        QVERIFY(m_cameras[1]->inherits("QQuick3DOrthographicCamera"));
        for (QObject *light : std::as_const(m_lights))
            QVERIFY(light->inherits("QQuick3DSpotLight"));
        QCOMPARE(m_view->property("camera").value<QObject *>(), m_cameras[0]);
        QCOMPARE(m_root->property("selectedMaterial").value<QObject *>(), m_materials[0]);

        // Entries carry the names the loader gives, "(unnamed)" for none, and follow them.
        const struct
        {
            const char *list;
            QList<QObject *> objects;
        } lists[] = { { "materialList", m_materials }, { "cameraList", m_cameras }, { "lightList", m_lights } };
        for (const auto &list : lists) {
            QCOMPARE(item(list.list)->property("count").toInt(), list.objects.size());
            for (int i = 0; i < list.objects.size(); ++i) {
                QQuickItem *label = findItem(entry(item(list.list), i), "QQuickLabel");
                const QString name = list.objects[i]->objectName();
                QCOMPARE(label->property("text").toString(), name.isEmpty() ? QStringLiteral("(unnamed)") : name);
            }
        }
        // The entry is read again without waiting for a frame, so its text must react directly to
        // the change of the object name. Setting the name back to empty below checks that the
        // placeholder returns as well.
        m_materials[1]->setObjectName(QStringLiteral("Renamed"));
        QCOMPARE(findItem(entry(item("materialList"), 1), "QQuickLabel")->property("text").toString(),
                 QStringLiteral("Renamed"));
        m_materials[1]->setObjectName(QString());
        QCOMPARE(findItem(entry(item("materialList"), 1), "QQuickLabel")->property("text").toString(),
                 QStringLiteral("(unnamed)"));

        // One frame serves the checks of shapes, highlights and swatches below; nothing is clicked
        // between them.
        const QImage image = frame();
        // The view shows the four shapes in their file colours through the first camera.
        for (std::size_t s = 0; s < std::size(shapes); ++s) {
            const QVector3D rendered = renderedChromaticity(image, int(s));
            QVERIFY2((rendered - chromaticity(shapes[s].baseColor)).length() < chromaticityTolerance,
                     shapes[s].name + QByteArray(" shows ") + toText(QVector4D(rendered, 0)));
        }
        // The first material and camera are highlighted, in the objects and on screen.
        for (const char *list : { "materialList", "cameraList" }) {
            QCOMPARE(entryBackground(list, 0), QColor("#4a4a7a"));
            QCOMPARE(entryText(list, 0), QColor("#ffffff"));
            // The unselected entry has no fill of its own, which is why the pixel sampled in it
            // below is expected to show the panel's #22223b.
            QCOMPARE(entryBackground(list, 1).alpha(), 0);
            QCOMPARE(entryText(list, 1), QColor("#bbbbbb"));
            // The sampled point lies close to the left edge and must hit bare background; a pixel
            // of the text would mix in another colour.
            const QPoint inFirst = entry(item(list), 0)->mapToScene(QPointF(2, 10)).toPoint();
            const QPoint inSecond = entry(item(list), 1)->mapToScene(QPointF(2, 10)).toPoint();
            // The limit of 1.5/255 accepts a channel that is off by one 8-bit step and rejects one
            // that is off by two.
            QVERIFY(pixels::maxRgbDiff(pixels::at(image, inFirst), QVector4D(vec(QColor("#4a4a7a")), 1)) < 1.5f / 255);
            QVERIFY(pixels::maxRgbDiff(pixels::at(image, inSecond), QVector4D(vec(QColor("#22223b")), 1)) < 1.5f / 255);
        }
        // The swatches show, in a row of five and a row of three, each in its colour.
        QVERIFY(item("swatches")->isVisible());
        QCOMPARE(item("swatchRepeater")->property("count").toInt(), 8);
        for (int i = 0; i < 8; ++i) {
            QQuickItem *s = swatch(i);
            // Swatches 0 to 4 must not lie lower than the first, and 5 to 7 must, which expresses
            // the wrap without fixing any pixel distances.
            QCOMPARE(s->y() > swatch(0)->y(), i >= 5);
            const QVector4D centre = pixels::at(image, s->mapToScene(QPointF(14, 14)).toPoint());
            QVERIFY2(pixels::maxRgbDiff(centre, QVector4D(vec(QColor(palette[i])), 1)) < 1.5f / 255, palette[i]);
        }
        QVERIFY(!item("errorLabel")->isVisible());
    }

    // The first number is an index into `shapes`, the second one into `palette`: 2 and 3 stand for
    // the torus and #f39c12.
    void swatchRecoloursSelectedMaterial_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("swatchIndex");
        QTest::newRow("sphere material, blue") << 0 << 2;
        QTest::newRow("cylinder material, green") << 1 << 1;
        QTest::newRow("torus material (selected first), orange") << 2 << 3;
        QTest::newRow("cone material, almost white") << 3 << 7;
    }
    void swatchRecoloursSelectedMaterial()
    {
        QFETCH(int, shape);
        QFETCH(int, swatchIndex);
        // The panel lists materials in the loader's order, so the shape's index has to be
        // translated before it can pick an entry.
        const int material = m_materialOf[shape];
        const QImage before = frame();

        // Selection has to come first, because a swatch acts on the root's selected material.
        click(entry(item("materialList"), material));
        QCOMPARE(m_root->property("selectedMaterial").value<QObject *>(), m_materials[material]);
        for (int i = 0; i < materialCount; ++i)
            QCOMPARE(entryBackground("materialList", i).alpha() != 0, i == material);

        click(swatch(swatchIndex));
        const QColor chosen(palette[swatchIndex]);
        // Exact equality works here, as the property should hold the very colour given by the
        // palette; only rendered colours need a tolerance.
        QCOMPARE(m_materials[material]->property("baseColor").value<QColor>(), chosen);
        for (int i = 0; i < materialCount; ++i)
            QCOMPARE(hasFileColour(i), i != material);
        // Exactly the model with that material changes colour, to the chosen one.
        const QImage after = frame();
        for (int s = 0; s < int(std::size(shapes)); ++s) {
            if (s == shape) {
                const QVector3D rendered = renderedChromaticity(after, s);
                // The palette colour is sRGB, unlike the base colours in `shapes`, so it is made
                // linear before the chromaticities are compared.
                QVERIFY2((rendered - chromaticity(pixels::linearFromSrgb(chosen))).length() < chromaticityTolerance,
                         toText(QVector4D(rendered, 0)));
            } else {
                // The camera has not moved, so both frames are sampled at the same point.
                // Comparing with the earlier frame is stricter than comparing with the file
                // colour, since a change in brightness alone would fail too.
                QVERIFY2(pixels::maxRgbDiff(pixelOfShape(before, s), pixelOfShape(after, s)) < 1.5f / 255,
                         shapes[s].name);
            }
        }
    }

    void cameraEntrySwitchesView()
    {
        const QImage before = frame();
        // Taken before the click, while the first camera is still in use; afterwards the same call
        // would give the sphere's new place.
        const QPoint sphereWas = facingPixel(m_view, m_modelOf[0], shapes[0].offset);
        click(entry(item("cameraList"), 1));
        QCOMPARE(m_view->property("camera").value<QObject *>(), m_cameras[1]);
        QCOMPARE(entryBackground("cameraList", 1), QColor("#4a4a7a"));
        QCOMPARE(entryBackground("cameraList", 0).alpha(), 0);
        // Seen from far off through the orthographic camera the shapes are small: where
        // the sphere was, the background shows now.
        const QImage after = frame();
        // The pixel near the window's corner serves as the sample of the background.
        QVERIFY(pixels::maxRgbDiff(pixels::at(after, sphereWas), pixels::at(after, QPoint(2, 2))) < 1.5f / 255);
        // The sphere is still there, in its colour, at its new place.
        const QVector3D rendered = renderedChromaticity(after, 0);
        QVERIFY2((rendered - chromaticity(shapes[0].baseColor)).length() < chromaticityTolerance,
                 toText(QVector4D(rendered, 0)));

        click(entry(item("cameraList"), 0));
        QCOMPARE(m_view->property("camera").value<QObject *>(), m_cameras[0]);
        // The whole window must match bit for bit, panel included, so the highlight has to return
        // to the first entry along with the view.
        QCOMPARE(frame(), before);
    }

    void clickingCurrentEntriesChangesNothing()
    {
        const QImage before = frame();
        click(entry(item("materialList"), 0));
        click(entry(item("cameraList"), 0));
        QCOMPARE(m_root->property("selectedMaterial").value<QObject *>(), m_materials[0]);
        QCOMPARE(m_view->property("camera").value<QObject *>(), m_cameras[0]);
        // The same objects in the same order show that the click did not rebuild the lists.
        QCOMPARE(listProperty(m_root, "sceneMaterials"), m_materials);
        QCOMPARE(listProperty(m_root, "sceneCameras"), m_cameras);
        QCOMPARE(frame(), before);
    }

    void lightSwitches()
    {
        const QColor on("#bbbbbb"), off("#555577");
        click(lightSwitch(0));
        QCOMPARE(m_lights[0]->property("visible").toBool(), false);
        QCOMPARE(lightSwitch(0)->property("checked").toBool(), false);
        QCOMPARE(colorOf(lightLabel(0)), off);
        // The second light's name keeps its colour, so the switch affects only its own entry.
        QCOMPARE(colorOf(lightLabel(1)), on);

        click(lightSwitch(1));
        QCOMPARE(m_lights[1]->property("visible").toBool(), false);
        QCOMPARE(colorOf(lightLabel(1)), off);
        // Nothing lights the models any more: no light of the view's own, no ambient.
        const QImage dark = frame();
        for (int s = 0; s < int(std::size(shapes)); ++s) {
            const QVector4D p = pixelOfShape(dark, s);
            // The limit applies to encoded channel values: 0.02 is about 5 of 255 steps, so a
            // nearly black pixel passes. The lit frame further down needs a brightest channel
            // above 0.2, or 51 steps.
            QVERIFY2(std::max({ p.x(), p.y(), p.z() }) < 0.02f, shapes[s].name + QByteArray(" ") + toText(p));
        }

        click(lightSwitch(0));
        QCOMPARE(m_lights[0]->property("visible").toBool(), true);
        QCOMPARE(colorOf(lightLabel(0)), on);
        // The switch and the name follow the light, whoever changes it.
        m_lights[1]->setProperty("visible", true);
        // This switch was clicked earlier, so the check also shows that it still follows the light
        // after being toggled by hand.
        QCOMPARE(lightSwitch(1)->property("checked").toBool(), true);
        QCOMPARE(colorOf(lightLabel(1)), on);
        const QImage lit = frame();
        for (int s = 0; s < int(std::size(shapes)); ++s) {
            const QVector4D p = pixelOfShape(lit, s);
            QVERIFY2(std::max({ p.x(), p.y(), p.z() }) > 0.2f, shapes[s].name + QByteArray(" ") + toText(p));
        }
    }

    void longLightNameIsElided()
    {
        const QString longName = QStringLiteral("Spot light with a name far too long for the panel");
        m_lights[0]->setObjectName(longName);
        // Layouts settle while a frame is prepared, so the widths and the truncation are read only
        // after the new name has been laid out.
        QVERIFY(m_fixture->waitFrames(2));
        QQuickItem *label = lightLabel(0);
        QQuickItem *toggle = lightSwitch(0);
        QQuickItem *delegate = entry(item("lightList"), 0);
        QCOMPARE(label->property("text").toString(), longName);
        QVERIFY(label->property("truncated").toBool());
        // Both rectangles are mapped into the delegate's coordinates, as items in different
        // parents cannot be compared by their own positions. The half pixel below allows for
        // fractional widths.
        const QRectF switchInDelegate = toggle->mapRectToItem(delegate, toggle->boundingRect());
        QVERIFY2(switchInDelegate.right() <= delegate->width() + 0.5, "the switch is pushed out of the panel");
        QVERIFY(label->mapRectToItem(delegate, label->boundingRect()).right() <= switchInDelegate.left());
        // A long material name is shown whole (not elided).
        m_materials[0]->setObjectName(longName);
        QCOMPARE(findItem(entry(item("materialList"), 0), "QQuickLabel")->property("truncated").toBool(), false);
    }

    // Materials the loader does not make here are added to the list by hand.
    void colourGoesToTheMaterialsColourProperty_data()
    {
        // A row gives the QML text that creates the material and the name of the property the
        // swatch should write.
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("colourProperty"); // empty: none is written
        QTest::newRow("specular-glossy: albedo")
            << QByteArray("SpecularGlossyMaterial {}") << QByteArray("albedoColor");
        QTest::newRow("custom: unchanged") << QByteArray("CustomMaterial {}") << QByteArray();
        QTest::newRow("default: unchanged") << QByteArray("DefaultMaterial {}") << QByteArray();
    }
    void colourGoesToTheMaterialsColourProperty()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, colourProperty);
        // Built with the fixture's own engine, since the object is handed to the panel as a
        // JavaScript value of that engine.
        QQmlComponent component(&m_fixture->engine());
        component.setData("import QtQuick3D\n" + source, QUrl());
        std::unique_ptr<QObject> extra(component.create());
        QVERIFY2(extra, qPrintable(component.errorString()));

        QJSEngine &js = m_fixture->engine();
        // The list holds the four scene materials and then the extra one, which therefore becomes
        // entry 4 in the panel.
        QJSValue list = js.newArray(materialCount + 1);
        for (int i = 0; i < materialCount; ++i)
            list.setProperty(i, js.newQObject(m_materials[i]));
        // The unique_ptr deletes the object. Without explicit C++ ownership the JavaScript garbage
        // collector could claim the parentless object as well and delete it a second time.
        QJSEngine::setObjectOwnership(extra.get(), QJSEngine::CppOwnership);
        list.setProperty(materialCount, js.newQObject(extra.get()));
        m_root->setProperty("sceneMaterials", QVariant::fromValue(list));
        // The panel lets go of the material before it is destroyed.
        const auto restore = qScopeGuard([&] {
            // The guard is declared after `extra`, so it runs first when the function ends,
            // including when a failed check returns early. Selection and list are emptied, then
            // pending deferred deletions are carried out, so that delegates waiting to be deleted
            // are gone before the material is.
            m_root->setProperty("selectedMaterial", QVariant::fromValue<QObject *>(nullptr));
            m_root->setProperty("sceneMaterials", QVariant::fromValue(js.newArray()));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        QVERIFY(m_fixture->waitFrames(2));
        QCOMPARE(item("materialList")->property("count").toInt(), materialCount + 1);

        click(entry(item("materialList"), materialCount));
        QCOMPARE(m_root->property("selectedMaterial").value<QObject *>(), extra.get());
        QCOMPARE(entryBackground("materialList", materialCount), QColor("#4a4a7a"));
        QCOMPARE(entryBackground("materialList", 0).alpha(), 0);

        // Records the readable state of an object by property name. Properties whose type is a
        // pointer to a QObject are left out, so a change to one of those would go unnoticed.
        auto snapshot = [](QObject *o) {
            QVariantMap values;
            const QMetaObject *meta = o->metaObject();
            for (int i = 0; i < meta->propertyCount(); ++i) {
                const QMetaProperty p = meta->property(i);
                const QVariant v = p.read(o);
                if (v.metaType().flags() & (QMetaType::PointerToQObject))
                    continue;
                values.insert(QString::fromLatin1(p.name()), v);
            }
            return values;
        };
        // The expectation starts from the state just before the click and differs in one entry at
        // most. For SpecularGlossyMaterial only `albedoColor` becomes #9b59b6; for the rows with
        // an empty name the map stays as it is, so any write to a recorded property fails.
        QVariantMap expected = snapshot(extra.get());
        const QColor chosen(palette[4]);
        if (!colourProperty.isEmpty())
            expected.insert(QString::fromLatin1(colourProperty), chosen);
        click(swatch(4));
        QCOMPARE(snapshot(extra.get()), expected);
        // The click must not reach the scene's own materials, which were in the list but not
        // selected.
        for (int i = 0; i < materialCount; ++i)
            QVERIFY(hasFileColour(i));
    }
};

// Supplies main(), which creates the application object and runs the slots. The include after it
// is needed because a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_MAIN(InspectorTest)
#include "tst_scenepick.moc"
