// The inspector's main.qml with a scene that loads but holds only a light: the view
// renders through the viewer's own camera, no material is selected, the swatches stay
// hidden and the material list shows its placeholder, while the light is listed and the
// environment's light stays off.
#include "paneltesting.h"
#include "quickfixture.h"

#include <QtTest>

using namespace inspector;

class LightOnlyTest : public QObject
{
    Q_OBJECT

private slots:
    void noCameraNoMaterial()
    {
        QuickFixture fixture;
        QVERIFY(fixture.load(QUrl(QStringLiteral("qrc:/main.qml"))));
        QObject *root = fixture.root();
        QObject *loader = fixture.byId(QStringLiteral("loader"));
        QTRY_COMPARE(loader->property("status").toInt(), 1); // RuntimeLoader.Success
        QVERIFY(fixture.waitFrames(3));

        QVERIFY(listProperty(root, "sceneMaterials").isEmpty());
        QVERIFY(listProperty(root, "sceneCameras").isEmpty());
        const QList<QObject *> lights = listProperty(root, "sceneLights");
        QCOMPARE(lights.size(), 1);
        QVERIFY(lights[0]->inherits("QQuick3DSpotLight"));
        QCOMPARE(fixture.byId(QStringLiteral("view3d"))->property("camera").value<QObject *>(),
                 fixture.byId(QStringLiteral("viewerCamera")));
        QVERIFY(!findItem(fixture.byId<QQuickItem>(QStringLiteral("environmentEntry")), "QQuickSwitch")
                     ->property("checked")
                     .toBool());
        QCOMPARE(root->property("selectedMaterial").value<QObject *>(), nullptr);
        QVERIFY(!fixture.byId<QQuickItem>(QStringLiteral("swatches"))->isVisible());
        QVERIFY(!fixture.byId<QQuickItem>(QStringLiteral("errorLabel"))->isVisible());

        auto placeholderOf = [&](const char *list) -> QQuickItem * {
            for (QQuickItem *child : fixture.byId<QQuickItem>(QString::fromLatin1(list))->childItems()) {
                if (child->inherits("QQuickLabel"))
                    return child;
            }
            return nullptr;
        };
        QVERIFY(placeholderOf("materialList")->isVisible());
        QVERIFY(!placeholderOf("lightList")->isVisible());
        QCOMPARE(fixture.byId<QQuickItem>(QStringLiteral("lightList"))->property("count").toInt(), 1);

        // With nothing selected, a colour goes nowhere and raises no error.
        QVERIFY(QMetaObject::invokeMethod(root, "applyColorToSelected", Q_ARG(QVariant, QColor("#e74c3c"))));
        QCOMPARE(root->property("selectedMaterial").value<QObject *>(), nullptr);
        QVERIFY2(fixture.warnings().isEmpty(), qPrintable(fixture.warnings().value(0).toString()));
    }
};

QTEST_MAIN(LightOnlyTest)
#include "tst_lightonly.moc"
