// Diagnostics: one warning per cause while it lasts, again when its message changes or it
// comes back after clear(); each object apart; the object described by its id or name and
// the document it was declared in.
#include <Quick3DExtKit/diagnostics.h>

#include <QtQml/qqmlcomponent.h>
#include <QtQml/qqmlengine.h>
#include <QtTest>
#include <memory>

using Cause = extkit::Diagnostics::Cause;

namespace {

// The warnings given while it lives.
class WarningLog
{
public:
    WarningLog()
    {
        s_current = this;
        s_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(s_previous);
        s_current = nullptr;
    }
    QStringList warnings;

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg && s_current)
            s_current->warnings.append(message);
    }
    static inline WarningLog *s_current = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

class DiagnosticsTest : public QObject
{
    Q_OBJECT
private slots:
    void reportedOncePerCause();
    void objectsReportApart();
    void describeObject_data();
    void describeObject();
};

void DiagnosticsTest::reportedOncePerCause()
{
    WarningLog log;
    extkit::Diagnostics d;
    d.setObjectName(QStringLiteral("Probe \"p\" (file:///scene.qml)"));

    QVERIFY(d.report(Cause::ShaderCompile, QStringLiteral("a.frag: shader failed to compile")));
    QVERIFY(!d.report(Cause::ShaderCompile, QStringLiteral("a.frag: shader failed to compile")));   // met again
    QVERIFY(d.report(Cause::GpuResource, QStringLiteral("could not create a 4x4 RGBA8 texture")));   // another cause
    QVERIFY(!d.report(Cause::ShaderCompile, QStringLiteral("a.frag: shader failed to compile")));
    QVERIFY(d.report(Cause::ShaderCompile, QStringLiteral("b.frag: shader failed to compile")));   // a new message
    QVERIFY(d.report(Cause::ShaderCompile, QStringLiteral("a.frag: shader failed to compile")));   // and back
    d.clear(Cause::ShaderCompile);   // recovered
    QVERIFY(d.report(Cause::ShaderCompile, QStringLiteral("a.frag: shader failed to compile")));
    QVERIFY(!d.report(Cause::GpuResource, QStringLiteral("could not create a 4x4 RGBA8 texture")));   // not cleared

    const QString name = QStringLiteral("Probe \"p\" (file:///scene.qml): ");
    QCOMPARE(log.warnings,
             (QStringList { name + "a.frag: shader failed to compile", name + "could not create a 4x4 RGBA8 texture",
                            name + "b.frag: shader failed to compile", name + "a.frag: shader failed to compile",
                            name + "a.frag: shader failed to compile" }));
}

// Two objects meeting the same fault each say so; one without a name yet gives the bare message.
void DiagnosticsTest::objectsReportApart()
{
    WarningLog log;
    extkit::Diagnostics first;
    extkit::Diagnostics second;
    extkit::Diagnostics unnamed;
    first.setObjectName(QStringLiteral("A"));
    second.setObjectName(QStringLiteral("B"));
    for (int i = 0; i < 3; ++i) {
        first.report(Cause::ShaderFile, QStringLiteral("x.frag: the shader file is empty"));
        second.report(Cause::ShaderFile, QStringLiteral("x.frag: the shader file is empty"));
        unnamed.report(Cause::ShaderFile, QStringLiteral("x.frag: the shader file is empty"));
    }
    QCOMPARE(log.warnings, (QStringList { "A: x.frag: the shader file is empty", "B: x.frag: the shader file is empty",
                                          "x.frag: the shader file is empty" }));
}

void DiagnosticsTest::describeObject_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("expected");   // <url> stands for the document's URL
    QTest::newRow("id") << QByteArray("QtObject { id: sky; objectName: \"ignored\" }")
                        << QStringLiteral("Probe \"sky\" (<url>)");
    QTest::newRow("objectName without an id")
        << QByteArray("QtObject { objectName: \"named\" }") << QStringLiteral("Probe \"named\" (<url>)");
    QTest::newRow("neither") << QByteArray("QtObject {}") << QStringLiteral("Probe (<url>)");
}

void DiagnosticsTest::describeObject()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, expected);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    const QUrl url(QStringLiteral("file:///somewhere/Scene.qml"));
    component.setData("import QtQml\n" + document, url);
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(extkit::Diagnostics::describeObject(object.get(), "Probe"),
             expected.replace(QLatin1String("<url>"), url.toString()));

    // An object made outside any document: only its type and name.
    QObject plain;
    QCOMPARE(extkit::Diagnostics::describeObject(&plain, "Probe"), QStringLiteral("Probe"));
    plain.setObjectName(QStringLiteral("made in C++"));
    QCOMPARE(extkit::Diagnostics::describeObject(&plain, "Probe"), QStringLiteral("Probe \"made in C++\""));
}

QTEST_MAIN(DiagnosticsTest)
#include "tst_diagnostics.moc"
