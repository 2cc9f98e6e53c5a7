// DeclaredProperties: which QML-declared properties become uniforms and samplers, with
// what GLSL type and value, the declarations and signature made of them, the changes it
// signals, and the life of its Texture inputs (one scene reference and one set of
// connections per distinct Texture, given back when it leaves).
#include "pixels.h"
#include "quickfixture.h"

#include <Quick3DExtKit/declaredproperties.h>

#include <QtGui/qmatrix4x4.h>
#include <QtGui/qvector2d.h>
#include <QtGui/qvector3d.h>
#include <QtGui/qvector4d.h>
#include <QtQml/qqmlcomponent.h>
#include <QtQml/qqmlengine.h>
#include <QtQuick3D/QQuick3DTextureData>
#include <QtQuick3D/QQuick3DTextureProviderExtension>
#include <QtQuick3D/private/qquick3dnode_p.h>
#include <QtQuick3D/private/qquick3dobject_p.h>
#include <QtQuick3D/private/qquick3dtexture_p.h>
#include <QtTest>
#include <memory>

using extkit::DeclaredProperties;
using extkit::SamplerKind;

namespace {

// A texture data of `depth` slices of 2 x 2 RGBA8 texels (depth 0: a 2D texture).
class TestData : public QQuick3DTextureData
{
    Q_OBJECT
    Q_PROPERTY(int slices READ depth WRITE setSlices FINAL)
public:
    TestData()
    {
        setSize(QSize(2, 2));
        setFormat(QQuick3DTextureData::RGBA8);
        setTextureData(QByteArray(2 * 2 * 4, '\xff'));
    }
    void setSlices(int slices)
    {
        setDepth(slices);
        setTextureData(QByteArray(2 * 2 * 4 * qMax(1, slices), '\xff'));
    }
};

// A volume as the test scenes use it.
class TestVolume : public TestData
{
    Q_OBJECT
public:
    TestVolume() { setSlices(2); }
};

// A texture provider that only hints its sampler.
class HintedProvider : public QQuick3DTextureProviderExtension
{
    Q_OBJECT
};

// A Texture that counts the connections made to and removed from its signals.
class CountingTexture : public QQuick3DTexture
{
    Q_OBJECT
public:
    int connects = 0;
    int disconnects = 0;

protected:
    void connectNotify(const QMetaMethod &) override { ++connects; }
    void disconnectNotify(const QMetaMethod &) override { ++disconnects; }
};

int sceneReferences(QObject *texture)
{
    return QQuick3DObjectPrivate::get(qobject_cast<QQuick3DObject *>(texture))->sceneRefCount;
}

// A Node with `declarations` and the DeclaredProperties of what QML declares on it.
class Owner
{
public:
    bool create(QQmlEngine &engine, const QByteArray &declarations)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick3D\nimport ExtkitTest\nNode {\n" + declarations + "\n}\n",
                          QUrl(QStringLiteral("file:///owner.qml")));
        m_node.reset(qobject_cast<QQuick3DObject *>(component.create()));
        if (!m_node) {
            qWarning() << component.errorString();
            return false;
        }
        m_properties
            = std::make_unique<DeclaredProperties>(m_node.get(), QQuick3DNode::staticMetaObject.propertyCount());
        m_properties->scan();
        return true;
    }
    QQuick3DObject *node() const { return m_node.get(); }
    DeclaredProperties &properties() { return *m_properties; }

private:
    std::unique_ptr<QQuick3DObject> m_node;
    std::unique_ptr<DeclaredProperties> m_properties;   // a child of the node: goes first
};

bool fuzzyEqual(const QVariant &a, const QVariant &b)
{
    if (a.metaType() != b.metaType())
        return false;
    if (a.metaType().id() == QMetaType::QVector4D) {
        const QVector4D d = a.value<QVector4D>() - b.value<QVector4D>();
        return qMax(qMax(qAbs(d.x()), qAbs(d.y())), qMax(qAbs(d.z()), qAbs(d.w()))) < 1e-5f;
    }
    return a == b;
}

} // namespace

class DeclaredPropertiesTest : public QObject
{
    Q_OBJECT
    QQmlEngine m_engine;

private slots:
    void initTestCase();
    void uniformTypes_data();
    void uniformTypes();
    void samplerKinds_data();
    void samplerKinds();
    void declarationsAndSignature();
    void changesSignalled();
    void textureDataFollowed();
    void textureReferencesBalanced();
};

void DeclaredPropertiesTest::initTestCase()
{
    qmlRegisterType<TestData>("ExtkitTest", 1, 0, "TestData");
    qmlRegisterType<TestVolume>("ExtkitTest", 1, 0, "TestVolume");
    qmlRegisterType<HintedProvider>("ExtkitTest", 1, 0, "HintedProvider");
    qmlRegisterType<CountingTexture>("ExtkitTest", 1, 0, "CountingTexture");
}

void DeclaredPropertiesTest::uniformTypes_data()
{
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<QByteArray>("glslType");
    QTest::addColumn<QVariant>("value");

    const float grey = pixels::linearFromSrgb(128 / 255.0f);
    QTest::newRow("real") << QByteArray("property real v: -1234.5") << QByteArray("float") << QVariant(-1234.5);
    QTest::newRow("int") << QByteArray("property int v: 7") << QByteArray("int") << QVariant(7);
    QTest::newRow("bool") << QByteArray("property bool v: true") << QByteArray("bool") << QVariant(true);
    QTest::newRow("vector2d") << QByteArray("property vector2d v: Qt.vector2d(0.5, 2)") << QByteArray("vec2")
                              << QVariant(QVector2D(0.5f, 2));
    QTest::newRow("vector3d") << QByteArray("property vector3d v: Qt.vector3d(1, 2, 3)") << QByteArray("vec3")
                              << QVariant(QVector3D(1, 2, 3));
    QTest::newRow("vector4d") << QByteArray("property vector4d v: Qt.vector4d(1, 2, 3, 4)") << QByteArray("vec4")
                              << QVariant(QVector4D(1, 2, 3, 4));
    QTest::newRow("color, decoded to linear, alpha kept")
        << QByteArray("property color v: Qt.rgba(128 / 255, 1, 0, 0.5)") << QByteArray("vec4")
        << QVariant(QVector4D(grey, 1, 0, 0.5f));
    QTest::newRow("matrix4x4") << QByteArray(
        "property matrix4x4 v: Qt.matrix4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, "
        "13, 14, 15, 16)") << QByteArray("mat4")
                               << QVariant(QMatrix4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
}

void DeclaredPropertiesTest::uniformTypes()
{
    QFETCH(QByteArray, declaration);
    QFETCH(QByteArray, glslType);
    QFETCH(QVariant, value);
    // The properties around it are not uniforms.
    Owner owner;
    QVERIFY(owner.create(m_engine, "property string s: \"x\"; property var w: 3; property Node n: Node {}\n"
                                   "property real qt_internal: 1\n"
                                       + declaration));
    const extkit::PropertySnapshot s = owner.properties().snapshot();
    QVERIFY(s.textures.isEmpty());
    QCOMPARE(s.uniforms.size(), 1);
    QCOMPARE(s.uniforms[0].name, QByteArray("v"));
    QCOMPARE(s.uniforms[0].glslType, glslType);
    QVERIFY2(fuzzyEqual(s.uniforms[0].value, value),
             qPrintable(QDebug::toString(s.uniforms[0].value) + " expected " + QDebug::toString(value)));
}

void DeclaredPropertiesTest::samplerKinds_data()
{
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<SamplerKind>("kind");
    QTest::newRow("unset Texture") << QByteArray("property Texture v") << SamplerKind::Sampler2D;
    QTest::newRow("2D data") << QByteArray("property Texture v: Texture { textureData: TestData {} }")
                             << SamplerKind::Sampler2D;
    QTest::newRow("data with a depth") << QByteArray(
        "property Texture v: Texture { textureData: TestData { slices: 4 } }")
                                       << SamplerKind::Sampler3D;
    QTest::newRow("provider hinting a cube")
        << QByteArray("property Texture v: Texture { textureProvider: HintedProvider { samplerHint: "
                      "TextureProviderExtension.SamplerCube } }")
        << SamplerKind::SamplerCube;
    QTest::newRow("provider hinting 3D") << QByteArray(
        "property Texture v: Texture { textureProvider: HintedProvider { samplerHint: "
        "TextureProviderExtension.Sampler3D } }")
                                         << SamplerKind::Sampler3D;
}

void DeclaredPropertiesTest::samplerKinds()
{
    QFETCH(QByteArray, declaration);
    QFETCH(SamplerKind, kind);
    Owner owner;
    QVERIFY(owner.create(m_engine, declaration));
    const extkit::PropertySnapshot s = owner.properties().snapshot();
    QVERIFY(s.uniforms.isEmpty());
    QCOMPARE(s.textures.size(), 1);
    QCOMPARE(s.textures[0].name, QByteArray("v"));
    QCOMPARE(s.textures[0].kind, kind);
    QCOMPARE(s.textures[0].image, nullptr);   // no scene: the engine made no render node
}

void DeclaredPropertiesTest::declarationsAndSignature()
{
    Owner owner;
    QVERIFY(owner.create(m_engine,
                         "property real level: 1\n"
                         "property Texture volume: Texture { id: volume; textureData: TestData { slices: 2 } }\n"
                         "property vector3d direction\n"
                         "property Texture flat\n"
                         "property Texture flatData: Texture { id: flatData; textureData: TestData {} }"));
    const extkit::PropertySnapshot s = owner.properties().snapshot();
    QCOMPARE(s.uniformDeclarations(), QByteArray("    float level;\n    vec3 direction;\n"));
    QCOMPARE(s.samplerDeclarations(3), QByteArray("layout(binding = 3) uniform sampler3D volume;\n"
                                                  "layout(binding = 4) uniform sampler2D flat;\n"
                                                  "layout(binding = 5) uniform sampler2D flatData;\n"));

    // Values leave the signature alone; what the generated code declares changes it.
    owner.node()->setProperty("level", 2.0);
    owner.node()->setProperty("direction", QVector3D(0, 1, 0));
    QCOMPARE(owner.properties().snapshot().layoutSignature(), s.layoutSignature());
    owner.node()->setProperty("volume", owner.node()->property("flatData"));
    QVERIFY(owner.properties().snapshot().layoutSignature() != s.layoutSignature());
}

void DeclaredPropertiesTest::changesSignalled()
{
    Owner owner;
    QVERIFY(owner.create(m_engine, "property real level: 1\n"
                                   "property Texture input: Texture {}\n"
                                   "property string label: \"not a uniform\""));
    QObject *node = owner.node();
    auto *input = node->property("input").value<QQuick3DTexture *>();
    QVERIFY(input);
    QSignalSpy changed(&owner.properties(), &DeclaredProperties::changed);

    node->setProperty("level", 2.0);
    QCOMPARE(changed.size(), 1);
    node->setProperty("label", QStringLiteral("still not"));
    QCOMPARE(changed.size(), 1);
    input->setMinFilter(QQuick3DTexture::Nearest);   // the Texture itself
    QCOMPARE(changed.size(), 2);

    // An input that goes away.
    delete input;
    QVERIFY(changed.size() > 2);
    const extkit::PropertySnapshot s = owner.properties().snapshot();
    QCOMPARE(s.textures.size(), 1);
    QCOMPARE(s.textures[0].image, nullptr);
}

// The data of an input Texture in a scene: its changes are followed, and after the Texture
// takes other data, the new data's and no longer the old data's.
void DeclaredPropertiesTest::textureDataFollowed()
{
    QuickFixture f;
    QVERIFY(f.load(QUrl(QStringLiteral("qrc:/declaredproperties/ReferencesScene.qml"))));
    QVERIFY(f.waitFrames(1));
    auto *owner = f.byId<QQuick3DObject>(QStringLiteral("owner"));
    auto *input = f.byId<QQuick3DTexture>(QStringLiteral("first"));
    QVERIFY(owner && input);
    DeclaredProperties properties(owner, QQuick3DNode::staticMetaObject.propertyCount());
    properties.scan();
    properties.setSceneManager(QQuick3DObjectPrivate::get(owner)->sceneManager);
    QSignalSpy changed(&properties, &DeclaredProperties::changed);

    auto *data = qobject_cast<TestData *>(input->textureData());
    QVERIFY(data);
    data->setSlices(3);
    QTRY_VERIFY(changed.size() > 0);

    TestData replacement;
    input->setTextureData(&replacement);
    QTRY_VERIFY(changed.size() > 1);
    // The new data reports itself dirty once it is synced: two frames, as the first may
    // have been under way (synced before the change) when the wait began.
    QVERIFY(f.waitFrames(2));
    changed.clear();
    data->setSlices(5);
    QVERIFY(f.waitFrames(2));
    QCOMPARE(changed.size(), 0);
    replacement.setSlices(2);
    QTRY_VERIFY(changed.size() > 0);
    input->setTextureData(nullptr);
}

// One scene reference and one set of connections per distinct Texture, however often the
// properties change, and both given back when a Texture leaves, when the owner leaves its
// scene and when the object goes. (Every change of any declared property once took another
// reference: a sun direction changing every frame leaked one per frame.)
void DeclaredPropertiesTest::textureReferencesBalanced()
{
    QuickFixture f;
    QVERIFY(f.load(QUrl(QStringLiteral("qrc:/declaredproperties/ReferencesScene.qml"))));
    QVERIFY(f.waitFrames(1));
    auto *owner = f.byId<QQuick3DObject>(QStringLiteral("owner"));
    QObject *first = f.byId(QStringLiteral("first"));
    auto *second = f.byId<CountingTexture>(QStringLiteral("second"));
    QVERIFY(owner && first && second);
    QQuick3DSceneManager *manager = QQuick3DObjectPrivate::get(owner)->sceneManager;
    QVERIFY(manager);
    const int firstBase = sceneReferences(first);
    const int secondBase = sceneReferences(second);
    const int connectsBefore = second->connects;
    const int disconnectsBefore = second->disconnects;

    auto properties = std::make_unique<DeclaredProperties>(owner, QQuick3DNode::staticMetaObject.propertyCount());
    properties->scan();
    properties->setSceneManager(manager);
    QCOMPARE(sceneReferences(first), firstBase + 1);
    QCOMPARE(sceneReferences(second), secondBase + 1);
    const int connects = second->connects;
    QVERIFY(connects > connectsBefore);

    for (int i = 1; i <= 500; ++i)
        owner->setProperty("level", i / 500.0);
    properties->setSceneManager(manager);   // the same scene again
    QCOMPARE(sceneReferences(first), firstBase + 1);
    QCOMPARE(sceneReferences(second), secondBase + 1);
    QCOMPARE(second->connects, connects);
    QCOMPARE(second->disconnects, disconnectsBefore);

    // Both properties on one texture, then back: `first` leaves and returns each time.
    for (int i = 0; i < 200; ++i) {
        owner->setProperty("src", QVariant::fromValue<QObject *>(second));
        QCOMPARE(sceneReferences(first), firstBase);
        QCOMPARE(sceneReferences(second), secondBase + 1);
        owner->setProperty("src", QVariant::fromValue<QObject *>(first));
    }
    QCOMPARE(sceneReferences(first), firstBase + 1);
    QCOMPARE(second->connects, connects);
    QCOMPARE(second->disconnects, disconnectsBefore);

    // Out of the scene and back.
    properties->setSceneManager(nullptr);
    QCOMPARE(sceneReferences(first), firstBase);
    QCOMPARE(sceneReferences(second), secondBase);
    properties->setSceneManager(manager);
    QCOMPARE(sceneReferences(first), firstBase + 1);
    QCOMPARE(sceneReferences(second), secondBase + 1);

    properties.reset();
    QCOMPARE(sceneReferences(first), firstBase);
    QCOMPARE(sceneReferences(second), secondBase);
    QVERIFY(second->disconnects - disconnectsBefore >= connects - connectsBefore);   // nothing of it stays
    QVERIFY(f.waitFrames(1));
}

QTEST_MAIN(DeclaredPropertiesTest)
#include "tst_declaredproperties.moc"
