// The room of the fog scene, as Main creates it: where its pillars stand, that all its
// models share one material, and that hiding it hides them all.
#include "paneaccess.h"
#include "pixels.h"
#include "quickfixture.h"

#include <QQmlListReference>
#include <QtQuick3D/qquick3dobject.h>
#include <QVector3D>
#include <QtMath>
#include <QtTest>

using namespace paneaccess;

// Loads the QML scene once, then checks it in two ways: most slots read properties of the live
// objects, and the last one grabs the window and judges its pixels. All slots work on the same
// m_fixture, which initTestCase must have loaded first, so a setting changed by one slot stays
// changed for those that run after it.
class RoomTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pillars_data();
    void pillars();
    void modelsShareOneMaterial();
    void ringAndTree();
    void hidingTheRoomHidesEveryModel();

private:
    QObject *room() const { return m_fixture.byId(QStringLiteral("room")); }
    QList<QObject *> models() const;

    QuickFixture m_fixture;
};

void RoomTest::initTestCase()
{
    QVERIFY(m_fixture.load(QUrl(QStringLiteral("qrc:/Main.qml"))));
    QVERIFY(m_fixture.waitFrames(2));
}

QList<QObject *> RoomTest::models() const
{
    // Matching by class name through the meta-object needs no header for the model type. The list
    // keeps the order in which walk visits the objects, and ringAndTree relies on that order for
    // its discs.
    QList<QObject *> found;
    walk(room(), [&](QObject *object) {
        if (object->inherits("QQuick3DModel"))
            found.append(object);
    });
    return found;
}

void RoomTest::pillars_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QVector3D>("position"); // in rootNode1

    QTest::newRow("0 on +x") << 0 << QVector3D(600, 300, 0);
    // Eight pillars make steps of 45 degrees from +x towards +z, so index 1 has x and z both at
    // 600 * 0.7071, about 424.3.
    QTest::newRow("1 between +x and +z") << 1 << QVector3D(600 * M_SQRT1_2, 300, 600 * M_SQRT1_2);
    QTest::newRow("2 on +z") << 2 << QVector3D(0, 300, 600);
    QTest::newRow("4 on -x") << 4 << QVector3D(-600, 300, 0);
    QTest::newRow("6 on -z") << 6 << QVector3D(0, 300, -600);
}

void RoomTest::pillars()
{
    QFETCH(int, index);
    QFETCH(QVector3D, position);

    QObject *repeater = firstOfClass(room(), "QQuick3DRepeater");
    QVERIFY(repeater);
    QCOMPARE(repeater->property("count").toInt(), 8);
    QQuick3DObject *pillar = nullptr;
    // objectAt is called by name, so the return and argument types given here must match its
    // declaration, or invokeMethod returns false.
    QVERIFY(QMetaObject::invokeMethod(repeater, "objectAt", Q_RETURN_ARG(QQuick3DObject *, pillar), Q_ARG(int, index)));
    QVERIFY(pillar);
    QVERIFY((pillar->property("position").value<QVector3D>() - position).length() < 1e-3f);
    QCOMPARE(pillar->property("scale").value<QVector3D>(), QVector3D(0.5f, 10.0f, 0.5f));
    QCOMPARE(pillar->property("source").toUrl(), QUrl(QStringLiteral("#Cylinder")));

    // In the scene the room turns a further 20 degrees about y: x' = x cos + z sin, z' = -x sin + z cos.
    const float c = std::cos(qDegreesToRadians(20.0f));
    const float s = std::sin(qDegreesToRadians(20.0f));
    // Pillar 0 at (600, 300, 0) should land at about (563.8, 300, -205.2); the height is untouched
    // by a turn about y.
    const QVector3D turned(position.x() * c + position.z() * s, position.y(), -position.x() * s + position.z() * c);
    const QVector3D scene = pillar->property("scenePosition").value<QVector3D>();
    QVERIFY2((scene - turned).length() < 1e-2f,
             qPrintable(QStringLiteral("(%1, %2, %3)").arg(scene.x()).arg(scene.y()).arg(scene.z())));
}

void RoomTest::modelsShareOneMaterial()
{
    const QList<QObject *> all = models();
    // Eight pillars, the ring, the tree and six discs.
    QCOMPARE(all.size(), 16);
    QObject *shared = nullptr;
    for (QObject *model : all) {
        QQmlListReference materials(model, "materials");
        QCOMPARE(materials.count(), 1);
        // The first model's material becomes the reference. Pointers are compared, so an
        // equal-looking copy on another model fails.
        if (!shared)
            shared = materials.at(0);
        QCOMPARE(materials.at(0), shared);
    }
    QCOMPARE(shared->objectName(), QStringLiteral("Material.002"));
    QCOMPARE(shared->property("baseColor").value<QColor>(), QColor(0xcc, 0xcc, 0xcc));
    QCOMPARE(shared->property("roughness").toFloat(), 0.5f);
}

void RoomTest::ringAndTree()
{
    QObject *ring = nullptr;
    QObject *tree = nullptr;
    QList<float> discY;
    for (QObject *model : models()) {
        if (model->objectName() == QLatin1String("torusRing"))
            ring = model;
        else if (model->property("source").toUrl().toString().endsWith(QLatin1String("assets/tree.mesh")))
            tree = model;
        else if (model->property("scale").value<QVector3D>().y() == 1.0f)
            discY.append(model->property("y").toFloat());
    }
    QVERIFY(ring);
    QCOMPARE(ring->property("y").toFloat(), 800.0f);
    QCOMPARE(ring->property("scale").value<QVector3D>(), QVector3D(5, 2, 5));
    QVERIFY(tree);
    QCOMPARE(tree->property("scale").value<QVector3D>(), QVector3D(200, 200, 230));
    QCOMPARE(tree->property("eulerRotation").value<QVector3D>().x(), -90.0f);
    // The order counts too: discs must be met from the top down.
    QCOMPARE(discY, (QList<float> { -50, -100, -150, -200, -250, -300 }));
}

void RoomTest::hidingTheRoomHidesEveryModel()
{
    // With no fog, the room's light grey models are all that is not black.
    QObject *pane = m_fixture.byId(QStringLiteral("settings"));
    sliderRow(pane, QStringLiteral("Density"))->setProperty("value", 0.0);
    QVERIFY(m_fixture.waitFrames(4));
    // Below the drawer button, which the window draws over the view.
    const QRect below(0, 80, 1200, 640);
    const QImage shown = m_fixture.grab().copy(below);
    // Without this check, a room that was never drawn would pass the black test below.
    QVERIFY2(pixels::spread(shown) > 0.01, "the room is not drawn");

    checkBox(pane, QStringLiteral("Scene"))->setProperty("checked", false);
    // Shows that the check box reaches the room itself, before any pixels are judged.
    QCOMPARE(room()->property("visible").toBool(), false);
    QVERIFY(m_fixture.waitFrames(4));
    const QImage hidden = m_fixture.grab().copy(below);
    const QVector4D mean = pixels::mean(hidden, hidden.rect());
    // The limit is half of one 8-bit step on the average. Pixels of level 204 over just 1% of the
    // area would raise it by about two steps and fail.
    QVERIFY2(pixels::maxRgbDiff(mean, QVector4D(0, 0, 0, 1)) < 0.5f / 255.0f, toText(mean).constData());

    // Put both settings back, since the fixture outlives this slot.
    checkBox(pane, QStringLiteral("Scene"))->setProperty("checked", true);
    sliderRow(pane, QStringLiteral("Density"))->setProperty("value", 0.5);
}

QTEST_MAIN(RoomTest)
#include "tst_room.moc"
