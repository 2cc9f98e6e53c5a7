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

constexpr int materialCount = 4, cameraCount = 2, lightCount = 2;

// The shapes of the scene file, with their materials' base colours (linear) and the
// sampled surface point (see facingPixel): the near top of the torus tube, the front of
// the cylinder's and the cone's lower halves below the sphere and the ring, the front
// of the sphere.
struct Shape
{
    const char *name;
    QVector3D baseColor;
    QVector3D offset;
};
const Shape shapes[] = {
    {"Sphere", {0.1141f, 0.8000f, 0.7096f}, {0, 0, 1}},
    {"Cylinder", {0.8000f, 0.1034f, 0.2255f}, {1, -0.5f, 0}},
    {"Torus", {0.1781f, 0.0864f, 0.8000f}, {1, 0.25f, 0}},
    {"Cone", {0.1055f, 0.8000f, 0.0346f}, {0.875f, -0.75f, 0}},
};
// The palette of the swatches, in order.
const char *const palette[] = {"#e74c3c", "#2ecc71", "#3498db", "#f39c12",
                               "#9b59b6", "#1abc9c", "#e67e22", "#ecf0f1"};

// Rendered chromaticity against a base colour: the shading scales the channels of the
// base colour alike under white light; the broad highlights of roughness 0.5 add a
// little white.
constexpr float chromaticityTolerance = 0.06f;

QVector3D vec(const QColor &c) { return {float(c.redF()), float(c.greenF()), float(c.blueF())}; }

} // namespace

class InspectorTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QuickFixture> fixture;
    QObject *root = nullptr;
    QQuickItem *view = nullptr;
    QObject *loader = nullptr;
    QList<QObject *> materials, cameras, lights;
    QObject *modelOf[std::size(shapes)] = {}; // the model showing shapes[i]
    int materialOf[std::size(shapes)] = {};   // the index in `materials` of its material

    QQuickItem *item(const char *id) { return fixture->byId<QQuickItem>(QString::fromLatin1(id)); }
    QImage frame() { return fixture->grab(); }
    QVector4D pixelOfShape(const QImage &image, int shape)
    {
        return pixels::at(image, facingPixel(view, modelOf[shape], shapes[shape].offset));
    }
    QVector3D renderedChromaticity(const QImage &image, int shape)
    {
        return chromaticity(pixels::linearFromSrgb(pixelOfShape(image, shape)));
    }
    QQuickItem *swatch(int index)
    {
        QQuickItem *s = nullptr;
        QMetaObject::invokeMethod(item("swatchRepeater"), "itemAt", Q_RETURN_ARG(QQuickItem *, s),
                                  Q_ARG(int, index));
        return s;
    }
    QQuickItem *lightSwitch(int index) { return findItem(entry(item("lightList"), index), "QQuickSwitch"); }
    QQuickItem *lightLabel(int index) { return findItem(entry(item("lightList"), index), "QQuickLabel"); }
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
        for (std::size_t s = 0; s < std::size(shapes); ++s) {
            if (materialOf[s] == material)
                return (pixels::linearFromSrgb(materials[material]->property("baseColor").value<QColor>()) - shapes[s].baseColor).length() < 0.002f;
        }
        return false;
    }

private slots:
    void init()
    {
        fixture = std::make_unique<QuickFixture>();
        QVERIFY(fixture->load(QUrl(QStringLiteral("qrc:/main.qml"))));
        root = fixture->root();
        view = item("view3d");
        loader = fixture->byId(QStringLiteral("loader"));
        QVERIFY(view && loader);
        QTRY_COMPARE(loader->property("status").toInt(), 1); // RuntimeLoader.Success
        QVERIFY(fixture->waitFrames(3));
        materials = listProperty(root, "sceneMaterials");
        cameras = listProperty(root, "sceneCameras");
        lights = listProperty(root, "sceneLights");
        QCOMPARE(materials.size(), materialCount);
        QCOMPARE(cameras.size(), cameraCount);
        QCOMPARE(lights.size(), lightCount);
        const QList<QObject *> loaded = models(loader);
        QCOMPARE(loaded.size(), qsizetype(std::size(shapes)));
        for (QObject *model : loaded) {
            QQmlListReference used(model, "materials");
            QCOMPARE(used.count(), 1);
            const QVector3D color = pixels::linearFromSrgb(used.at(0)->property("baseColor").value<QColor>());
            for (std::size_t s = 0; s < std::size(shapes); ++s) {
                if ((color - shapes[s].baseColor).length() < 0.002f)
                    modelOf[s] = model;
            }
        }
        for (std::size_t s = 0; s < std::size(shapes); ++s) {
            QVERIFY2(modelOf[s], shapes[s].name);
            materialOf[s] = int(materials.indexOf(QQmlListReference(modelOf[s], "materials").at(0)));
        }
    }
    void cleanup()
    {
        fixture.reset();
        materials.clear();
        cameras.clear();
        lights.clear();
    }

    void loadFillsPanelAndView()
    {
        // Each material once, as the engine's principled material, in the order in which
        // the loader holds them: that of their first use by the scene's models.
        QList<QObject *> firstUse;
        for (QObject *model : models(loader)) {
            QObject *used = QQmlListReference(model, "materials").at(0);
            if (!firstUse.contains(used))
                firstUse.append(used);
        }
        QCOMPARE(materials, firstUse);
        for (QObject *material : std::as_const(materials))
            QVERIFY(material->inherits("QQuick3DPrincipledMaterial"));
        QVERIFY(cameras[0]->inherits("QQuick3DPerspectiveCamera"));
        QVERIFY(cameras[1]->inherits("QQuick3DOrthographicCamera"));
        for (QObject *light : std::as_const(lights))
            QVERIFY(light->inherits("QQuick3DSpotLight"));
        QCOMPARE(view->property("camera").value<QObject *>(), cameras[0]);
        QCOMPARE(root->property("selectedMaterial").value<QObject *>(), materials[0]);

        // Entries carry the names the loader gives, "(unnamed)" for none, and follow them.
        const struct { const char *list; QList<QObject *> objects; } lists[] = {
            {"materialList", materials}, {"cameraList", cameras}, {"lightList", lights}};
        for (const auto &list : lists) {
            QCOMPARE(item(list.list)->property("count").toInt(), list.objects.size());
            for (int i = 0; i < list.objects.size(); ++i) {
                QQuickItem *label = findItem(entry(item(list.list), i), "QQuickLabel");
                const QString name = list.objects[i]->objectName();
                QCOMPARE(label->property("text").toString(), name.isEmpty() ? QStringLiteral("(unnamed)") : name);
            }
        }
        materials[1]->setObjectName(QStringLiteral("Renamed"));
        QCOMPARE(findItem(entry(item("materialList"), 1), "QQuickLabel")->property("text").toString(),
                 QStringLiteral("Renamed"));
        materials[1]->setObjectName(QString());
        QCOMPARE(findItem(entry(item("materialList"), 1), "QQuickLabel")->property("text").toString(),
                 QStringLiteral("(unnamed)"));

        const QImage image = frame();
        // The view shows the four shapes in their file colours through the first camera.
        for (std::size_t s = 0; s < std::size(shapes); ++s) {
            const QVector3D rendered = renderedChromaticity(image, int(s));
            QVERIFY2((rendered - chromaticity(shapes[s].baseColor)).length() < chromaticityTolerance,
                     shapes[s].name + QByteArray(" shows ") + toText(QVector4D(rendered, 0)));
        }
        // The first material and camera are highlighted, in the objects and on screen.
        for (const char *list : {"materialList", "cameraList"}) {
            QCOMPARE(entryBackground(list, 0), QColor("#4a4a7a"));
            QCOMPARE(entryText(list, 0), QColor("#ffffff"));
            QCOMPARE(entryBackground(list, 1).alpha(), 0);
            QCOMPARE(entryText(list, 1), QColor("#bbbbbb"));
            const QPoint inFirst = entry(item(list), 0)->mapToScene(QPointF(2, 10)).toPoint();
            const QPoint inSecond = entry(item(list), 1)->mapToScene(QPointF(2, 10)).toPoint();
            QVERIFY(pixels::maxRgbDiff(pixels::at(image, inFirst), QVector4D(vec(QColor("#4a4a7a")), 1)) < 1.5f / 255);
            QVERIFY(pixels::maxRgbDiff(pixels::at(image, inSecond), QVector4D(vec(QColor("#22223b")), 1)) < 1.5f / 255);
        }
        // The swatches show, in a row of five and a row of three, each in its colour.
        QVERIFY(item("swatches")->isVisible());
        QCOMPARE(item("swatchRepeater")->property("count").toInt(), 8);
        for (int i = 0; i < 8; ++i) {
            QQuickItem *s = swatch(i);
            QCOMPARE(s->y() > swatch(0)->y(), i >= 5);
            const QVector4D centre = pixels::at(image, s->mapToScene(QPointF(14, 14)).toPoint());
            QVERIFY2(pixels::maxRgbDiff(centre, QVector4D(vec(QColor(palette[i])), 1)) < 1.5f / 255, palette[i]);
        }
        QVERIFY(!item("errorLabel")->isVisible());
    }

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
        const int material = materialOf[shape];
        const QImage before = frame();

        click(entry(item("materialList"), material));
        QCOMPARE(root->property("selectedMaterial").value<QObject *>(), materials[material]);
        for (int i = 0; i < materialCount; ++i)
            QCOMPARE(entryBackground("materialList", i).alpha() != 0, i == material);

        click(swatch(swatchIndex));
        const QColor chosen(palette[swatchIndex]);
        QCOMPARE(materials[material]->property("baseColor").value<QColor>(), chosen);
        for (int i = 0; i < materialCount; ++i)
            QCOMPARE(hasFileColour(i), i != material);
        // Exactly the model with that material changes colour, to the chosen one.
        const QImage after = frame();
        for (int s = 0; s < int(std::size(shapes)); ++s) {
            if (s == shape) {
                const QVector3D rendered = renderedChromaticity(after, s);
                QVERIFY2((rendered - chromaticity(pixels::linearFromSrgb(chosen))).length() < chromaticityTolerance,
                         toText(QVector4D(rendered, 0)));
            } else {
                QVERIFY2(pixels::maxRgbDiff(pixelOfShape(before, s), pixelOfShape(after, s)) < 1.5f / 255,
                         shapes[s].name);
            }
        }
    }

    void cameraEntrySwitchesView()
    {
        const QImage before = frame();
        const QPoint sphereWas = facingPixel(view, modelOf[0], shapes[0].offset);
        click(entry(item("cameraList"), 1));
        QCOMPARE(view->property("camera").value<QObject *>(), cameras[1]);
        QCOMPARE(entryBackground("cameraList", 1), QColor("#4a4a7a"));
        QCOMPARE(entryBackground("cameraList", 0).alpha(), 0);
        // Seen from far off through the orthographic camera the shapes are small: where
        // the sphere was, the background shows now.
        const QImage after = frame();
        QVERIFY(pixels::maxRgbDiff(pixels::at(after, sphereWas), pixels::at(after, QPoint(2, 2))) < 1.5f / 255);
        // The sphere is still there, in its colour, at its new place.
        const QVector3D rendered = renderedChromaticity(after, 0);
        QVERIFY2((rendered - chromaticity(shapes[0].baseColor)).length() < chromaticityTolerance,
                 toText(QVector4D(rendered, 0)));

        click(entry(item("cameraList"), 0));
        QCOMPARE(view->property("camera").value<QObject *>(), cameras[0]);
        QCOMPARE(frame(), before);
    }

    void clickingCurrentEntriesChangesNothing()
    {
        const QImage before = frame();
        click(entry(item("materialList"), 0));
        click(entry(item("cameraList"), 0));
        QCOMPARE(root->property("selectedMaterial").value<QObject *>(), materials[0]);
        QCOMPARE(view->property("camera").value<QObject *>(), cameras[0]);
        QCOMPARE(listProperty(root, "sceneMaterials"), materials);
        QCOMPARE(listProperty(root, "sceneCameras"), cameras);
        QCOMPARE(frame(), before);
    }

    void lightSwitches()
    {
        const QColor on("#bbbbbb"), off("#555577");
        click(lightSwitch(0));
        QCOMPARE(lights[0]->property("visible").toBool(), false);
        QCOMPARE(lightSwitch(0)->property("checked").toBool(), false);
        QCOMPARE(colorOf(lightLabel(0)), off);
        QCOMPARE(colorOf(lightLabel(1)), on);

        click(lightSwitch(1));
        QCOMPARE(lights[1]->property("visible").toBool(), false);
        QCOMPARE(colorOf(lightLabel(1)), off);
        // Nothing lights the models any more: no light of the view's own, no ambient.
        const QImage dark = frame();
        for (int s = 0; s < int(std::size(shapes)); ++s) {
            const QVector4D p = pixelOfShape(dark, s);
            QVERIFY2(std::max({p.x(), p.y(), p.z()}) < 0.02f, shapes[s].name + QByteArray(" ") + toText(p));
        }

        click(lightSwitch(0));
        QCOMPARE(lights[0]->property("visible").toBool(), true);
        QCOMPARE(colorOf(lightLabel(0)), on);
        // The switch and the name follow the light, whoever changes it.
        lights[1]->setProperty("visible", true);
        QCOMPARE(lightSwitch(1)->property("checked").toBool(), true);
        QCOMPARE(colorOf(lightLabel(1)), on);
        const QImage lit = frame();
        for (int s = 0; s < int(std::size(shapes)); ++s) {
            const QVector4D p = pixelOfShape(lit, s);
            QVERIFY2(std::max({p.x(), p.y(), p.z()}) > 0.2f, shapes[s].name + QByteArray(" ") + toText(p));
        }
    }

    void longLightNameIsElided()
    {
        const QString longName = QStringLiteral("Spot light with a name far too long for the panel");
        lights[0]->setObjectName(longName);
        QVERIFY(fixture->waitFrames(2));
        QQuickItem *label = lightLabel(0);
        QQuickItem *toggle = lightSwitch(0);
        QQuickItem *delegate = entry(item("lightList"), 0);
        QCOMPARE(label->property("text").toString(), longName);
        QVERIFY(label->property("truncated").toBool());
        const QRectF switchInDelegate = toggle->mapRectToItem(delegate, toggle->boundingRect());
        QVERIFY2(switchInDelegate.right() <= delegate->width() + 0.5, "the switch is pushed out of the panel");
        QVERIFY(label->mapRectToItem(delegate, label->boundingRect()).right() <= switchInDelegate.left());
        // A long material name is shown whole (not elided).
        materials[0]->setObjectName(longName);
        QCOMPARE(findItem(entry(item("materialList"), 0), "QQuickLabel")->property("truncated").toBool(), false);
    }

    // Materials the loader does not make here are added to the list by hand.
    void colourGoesToTheMaterialsColourProperty_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("colourProperty"); // empty: none is written
        QTest::newRow("specular-glossy: albedo") << QByteArray("SpecularGlossyMaterial {}") << QByteArray("albedoColor");
        QTest::newRow("custom: unchanged") << QByteArray("CustomMaterial {}") << QByteArray();
        QTest::newRow("default: unchanged") << QByteArray("DefaultMaterial {}") << QByteArray();
    }
    void colourGoesToTheMaterialsColourProperty()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, colourProperty);
        QQmlComponent component(&fixture->engine());
        component.setData("import QtQuick3D\n" + source, QUrl());
        std::unique_ptr<QObject> extra(component.create());
        QVERIFY2(extra, qPrintable(component.errorString()));

        QJSEngine &js = fixture->engine();
        QJSValue list = js.newArray(materialCount + 1);
        for (int i = 0; i < materialCount; ++i)
            list.setProperty(i, js.newQObject(materials[i]));
        QJSEngine::setObjectOwnership(extra.get(), QJSEngine::CppOwnership);
        list.setProperty(materialCount, js.newQObject(extra.get()));
        root->setProperty("sceneMaterials", QVariant::fromValue(list));
        // The panel lets go of the material before it is destroyed.
        const auto restore = qScopeGuard([&] {
            root->setProperty("selectedMaterial", QVariant::fromValue<QObject *>(nullptr));
            root->setProperty("sceneMaterials", QVariant::fromValue(js.newArray()));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        QVERIFY(fixture->waitFrames(2));
        QCOMPARE(item("materialList")->property("count").toInt(), materialCount + 1);

        click(entry(item("materialList"), materialCount));
        QCOMPARE(root->property("selectedMaterial").value<QObject *>(), extra.get());
        QCOMPARE(entryBackground("materialList", materialCount), QColor("#4a4a7a"));
        QCOMPARE(entryBackground("materialList", 0).alpha(), 0);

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
        QVariantMap expected = snapshot(extra.get());
        const QColor chosen(palette[4]);
        if (!colourProperty.isEmpty())
            expected.insert(QString::fromLatin1(colourProperty), chosen);
        click(swatch(4));
        QCOMPARE(snapshot(extra.get()), expected);
        for (int i = 0; i < materialCount; ++i)
            QVERIFY(hasFileColour(i));
    }
};

QTEST_MAIN(InspectorTest)
#include "tst_scenepick.moc"
