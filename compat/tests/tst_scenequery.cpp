// SceneQuery.queryAll on a RuntimeLoader whose subtree is declared by hand (so that the
// cases the carried scene file cannot show are covered): each material once, in the
// loader's order, then those taken from outside; cameras and lights depth first; only
// objects below the loader; errors for a wrong loader or kind.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>
#include <memory>

namespace {

// `second` is declared before `first` but used after it, so the loader's order and the order of
// use give different results. The two functions on the root let C++ reach SceneQuery, and
// errorOf() turns an exception into text, or "" if there was none.
const char document[] = R"(
import QtQuick
import QtQuick3D
import QtQuick3D.AssetUtils
import Quick3DCompat

Node {
    id: root
    function query(target, kind) { return SceneQuery.queryAll(target, kind) }
    function errorOf(target, kind) {
        try { SceneQuery.queryAll(target, kind); return "" } catch (e) { return e.name + ": " + e.message }
    }
    property alias loader: loader
    property alias empty: empty
    property alias plainNode: plainNode

    PrincipledMaterial { id: outside; objectName: "outside" }
    PerspectiveCamera { objectName: "cameraOutside" }
    Node { id: plainNode }
    RuntimeLoader { id: empty }

    RuntimeLoader {
        id: loader
        PrincipledMaterial { id: second; objectName: "second" }
        PrincipledMaterial { id: first; objectName: "first" }
        PrincipledMaterial { objectName: "unused" }
        Node {
            Model { materials: [first, second, first] }
            PerspectiveCamera { objectName: "nestedCamera"
                SpotLight { objectName: "lightOnCamera" }
            }
        }
        Model { materials: [second, outside] }
        OrthographicCamera { objectName: "laterCamera" }
        DirectionalLight { objectName: "laterLight" }
    }
}
)";

} // namespace

// The engine is declared before the root object, so it is destroyed after it: members go in
// reverse order, and a QML object must not outlive its engine.
class SceneQueryTest : public QObject
{
    Q_OBJECT

    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_root;

    // QML functions take and return QVariant, so target and kind are wrapped. The returned array
    // arrives as a QJSValue and is unpacked into object names, keeping its order.
    QStringList names(QObject *target, int kind)
    {
        QVariant result;
        QMetaObject::invokeMethod(m_root.get(), "query", Q_RETURN_ARG(QVariant, result),
                                  Q_ARG(QVariant, QVariant::fromValue(target)), Q_ARG(QVariant, kind));
        QStringList out;
        for (const QVariant &item : result.value<QJSValue>().toVariant().toList())
            out << item.value<QObject *>()->objectName();
        return out;
    }
    // Takes a QVariant rather than a pointer, so that the caller decides how a null target is
    // passed.
    QString errorOf(const QVariant &target, int kind)
    {
        QVariant result;
        QMetaObject::invokeMethod(m_root.get(), "errorOf", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, target),
                                  Q_ARG(QVariant, kind));
        return result.toString();
    }
    // Looks the object up through a property alias on the root, so only objects with an alias
    // there can be named.
    QObject *object(const char *name) { return m_root->property(name).value<QObject *>(); }

private slots:
    void initTestCase()
    {
        QQmlComponent component(&m_engine);
        // The text is compiled from memory; the URL only gives the document a name and a base for
        // relative paths.
        component.setData(document, QUrl(QStringLiteral("qrc:/scenequery_fixture.qml")));
        m_root.reset(component.create());
        QVERIFY2(m_root, qPrintable(component.errorString()));
    }

    void kinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");
        // `first` is used twice but listed once, "unused" is left out, and `outside` comes last
        // because it is not declared below the loader.
        QTest::newRow("materials: used ones once, loader's order, outside last")
            << 0 << QStringList { "second", "first", "outside" };
        // nestedCamera sits one level deeper but in an earlier child, so it precedes laterCamera.
        QTest::newRow("cameras: depth first, none from outside") << 1 << QStringList { "nestedCamera", "laterCamera" };
        // The first light is a child of a camera, so the search has to descend into cameras too.
        QTest::newRow("lights: depth first") << 2 << QStringList { "lightOnCamera", "laterLight" };
    }
    void kinds()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        QCOMPARE(names(object("loader"), kind), expected);
        // A loader without children gives an empty list for each kind.
        QCOMPARE(names(object("empty"), kind), QStringList());
    }

    void errors_data()
    {
        QTest::addColumn<QString>("target"); // property of the fixture's root, or empty for null
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("null loader")
            << "" << 0 << "TypeError: SceneQuery.queryAll: the first argument must be a RuntimeLoader, not null";
        QTest::newRow("a plain node")
            << "plainNode" << 1
            << "TypeError: SceneQuery.queryAll: the first argument must be a RuntimeLoader, not QQuick3DNode";
        // The valid kinds are 0 to 2, so 3 is the first value past them.
        QTest::newRow("unknown kind")
            << "loader" << 3
            << "TypeError: SceneQuery.queryAll: unknown kind 3 (use SceneQuery.Materials, SceneQuery.Cameras or SceneQuery.Lights)";
    }
    void errors()
    {
        QFETCH(QString, target);
        QFETCH(int, kind);
        QFETCH(QString, expected);
        // The null is wrapped as a QObject pointer, so QML receives null, as the expected message
        // says, and not undefined.
        const QVariant value = target.isEmpty() ? QVariant::fromValue<QObject *>(nullptr)
                                                : QVariant::fromValue(object(target.toLatin1()));
        QCOMPARE(errorOf(value, kind), expected);
    }
};

QTEST_MAIN(SceneQueryTest)
#include "tst_scenequery.moc"
