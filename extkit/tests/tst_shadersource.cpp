// ShaderSource and bakeUserFragment: includes inlined relative to the including file (file:
// and qrc:), every failure to read named with its file and line, and the compiler's messages
// mapped back to the file and line they came from, through includes and past a preamble.
#include <Quick3DExtKit/diagnostics.h>
#include <Quick3DExtKit/rhiutil.h>
#include <Quick3DExtKit/shadercache.h>
#include <Quick3DExtKit/shadersource.h>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qmap.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest>

using extkit::ShaderSource;

namespace {

using Files = QMap<QString, QByteArray>;

// The fragment dialect of the tests: a preamble of three lines before the user's code.
const QByteArray preamble = "#version 440\n"
                            "layout(location = 0) out vec4 fragColor;\n"
                            "#define FRAGCOLOR fragColor\n";
// It follows the user's code, so it shifts none of the line numbers before it. The user's file has
// to define MAIN for the call to compile.
const QByteArray epilogue = "void main() { MAIN(); }\n";

QByteArray mainBody(const QByteArray &body)
{
    return "void MAIN()\n{\n" + body + "\n}\n";
}

// The files of a row in a temporary directory, shaders read from there as file: URLs.
class ShaderFiles
{
public:
    // Keys are paths relative to the temporary directory and may name subdirectories. The first
    // failure ends the loop with false and leaves the files already written in place.
    bool write(const Files &files)
    {
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString path = m_dir.filePath(it.key());
            // QFile does not create missing directories, so a key such as "lib/x.glsl" needs lib
            // made first.
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            // A short write counts as a failure too. The QFile goes out of scope at the end of
            // each pass, which closes it before any shader is loaded.
            if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size())
                return false;
        }
        return true;
    }
    QUrl url(const QString &name) const { return QUrl::fromLocalFile(m_dir.filePath(name)); }
    QString urlText(const QString &name) const { return url(name).toString(); }

private:
    // Removed with its contents when the object is destroyed, so each row starts from an empty
    // directory and the object must outlive the loading.
    QTemporaryDir m_dir;
};

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data has added.
class ShaderSourceTest : public QObject
{
    Q_OBJECT
private slots:
    void includesInlined_data();
    void includesInlined();
    void includesFromResources();
    void loadErrors_data();
    void loadErrors();
    void nestingLimit();
    void compileErrorsMapped_data();
    void compileErrorsMapped();
    void preambleErrorsNamedApart();
};

void ShaderSourceTest::includesInlined_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QByteArray>("expectedCode");
    QTest::addColumn<QStringList>("expectedFiles");   // the loaded one first, then as first included

    // The last line has no line break in the file but gets one in the code, so text joined after
    // it starts on a line of its own.
    QTest::newRow("no include") << Files { { "main.frag", "a\nb" } } << QByteArray("a\nb\n")
                                << QStringList { "main.frag" };
    QTest::newRow("include, spaces around the directive")
        << Files { { "main.frag", "first\n  #  include   \"lib/x.glsl\"  \nlast\n" }, { "lib/x.glsl", "x1\nx2\n" } }
        << QByteArray("first\nx1\nx2\nlast\n") << QStringList { "main.frag", "lib/x.glsl" };
    // lib/x.glsl names its include relative to itself, not to main.frag.
    QTest::newRow("nested, relative to the including file")
        << Files { { "main.frag", "#include \"lib/x.glsl\"\nm\n" },
                   { "lib/x.glsl", "#include \"../shared/y.glsl\"\nx\n" },
                   { "shared/y.glsl", "y\n" } }
        << QByteArray("y\nx\nm\n") << QStringList { "main.frag", "lib/x.glsl", "shared/y.glsl" };
    // Including a file again after its first inclusion has ended is no cycle: its text is inlined
    // both times, and only the list of files drops the repeat.
    QTest::newRow("the same file twice is listed once")
        << Files { { "main.frag", "#include \"x.glsl\"\n#include \"x.glsl\"\n" }, { "x.glsl", "x\n" } }
        << QByteArray("x\nx\n") << QStringList { "main.frag", "x.glsl" };
    // An empty include adds no line at all, not even a blank one. An empty main file is an error
    // instead, see loadErrors_data.
    QTest::newRow("an empty included file")
        << Files { { "main.frag", "a\n#include \"empty.glsl\"\nb\n" }, { "empty.glsl", "" } } << QByteArray("a\nb\n")
        << QStringList { "main.frag", "empty.glsl" };
    // nothere.glsl is not among the row's files, so following the commented directive would make
    // the load fail.
    QTest::newRow("a commented include stays a comment")
        << Files { { "main.frag", "// #include \"nothere.glsl\"\nm\n" } }
        << QByteArray("// #include \"nothere.glsl\"\nm\n") << QStringList { "main.frag" };
}

void ShaderSourceTest::includesInlined()
{
    // The alias is needed here: the comma in QMap<QString, QByteArray> would split the macro's
    // arguments.
    QFETCH(Files, files);
    QFETCH(QByteArray, expectedCode);
    QFETCH(QStringList, expectedFiles);
    ShaderFiles dir;
    QVERIFY(dir.write(files));
    const ShaderSource s = ShaderSource::load(dir.url("main.frag"));
    QVERIFY2(s.isValid(), qPrintable(s.errorString()));
    QCOMPARE(s.code(), expectedCode);
    QList<QUrl> expectedUrls;
    for (const QString &name : expectedFiles)
        expectedUrls << dir.url(name);
    // Compared as whole URLs, so "../shared/y.glsl" named from lib has to come out as
    // shared/y.glsl, without a "lib/.." left in the path.
    QCOMPARE(s.files(), expectedUrls);
}

// Programs name their shaders by qrc: URL; the include resolves inside the resources.
void ShaderSourceTest::includesFromResources()
{
    for (const QString &url :
         { QStringLiteral("qrc:/shadersource/includer.frag"), QStringLiteral(":/shadersource/includer.frag") }) {
        const ShaderSource s = ShaderSource::load(QUrl(url));
        QVERIFY2(s.isValid(), qPrintable(url + QStringLiteral(": ") + s.errorString()));
        // The helper's closing brace is followed directly by MAIN, so the match also shows that
        // nothing of the directive is left between them.
        QVERIFY2(s.code().contains("float helper()\n{\n    return 0.5;\n}\nvoid MAIN()"), s.code().constData());
        QCOMPARE(s.files().size(), 2);
    }
    const ShaderSource s = ShaderSource::load(QUrl(QStringLiteral("qrc:/shadersource/includer.frag")));
    QCOMPARE(s.files().at(1), QUrl(QStringLiteral("qrc:/shadersource/lib/common.glsl")));
}

void ShaderSourceTest::loadErrors_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("expected");   // regular expression; <dir> stands for the directory's URL
    // The reason in brackets is matched by any text, since its wording comes from outside the
    // test.
    QTest::newRow("missing file") << Files {} << "^<dir>/main\\.frag: cannot read shader file \\(.+\\)$";
    QTest::newRow("empty file") << Files { { "main.frag", "" } } << "^<dir>/main\\.frag: the shader file is empty$";
    QTest::newRow("only white space") << Files { { "main.frag", " \n\t\n  \n" } }
                                      << "^<dir>/main\\.frag: the shader file is empty$";
    QTest::newRow("missing include, with the line that names it")
        << Files { { "main.frag", "a\nb\n#include \"lib/gone.glsl\"\n" } }
        << "^<dir>/main\\.frag:3: <dir>/lib/gone\\.glsl: cannot read shader file";
    QTest::newRow("missing include two levels down")
        << Files { { "main.frag", "#include \"x.glsl\"\n" }, { "x.glsl", "x\n\n#include \"gone.glsl\"\n" } }
        << "^<dir>/x\\.glsl:3: <dir>/gone\\.glsl: cannot read shader file";
    QTest::newRow("a file including itself")
        << Files { { "main.frag", "#include \"main.frag\"\n" } } << "^<dir>/main\\.frag: include cycle$";
    // The file named is the one met again, main.frag, not lib/x.glsl whose directive closes the
    // circle. "../main.frag" has to be recognised as the file already open.
    QTest::newRow("a cycle through another file")
        << Files { { "main.frag", "#include \"lib/x.glsl\"\n" }, { "lib/x.glsl", "#include \"../main.frag\"\n" } }
        << "^<dir>/main\\.frag: include cycle$";
}

void ShaderSourceTest::loadErrors()
{
    QFETCH(Files, files);
    QFETCH(QString, expected);
    ShaderFiles dir;
    QVERIFY(dir.write(files));
    const ShaderSource s = ShaderSource::load(dir.url("main.frag"));
    QVERIFY(!s.isValid());
    // No partial code is handed out, even in the row where two good lines precede the missing
    // include.
    QVERIFY(s.code().isEmpty());
    // The directory's URL goes into a regular expression, so its special characters are escaped.
    // Chopping "/main.frag" from a file's URL leaves the directory without a trailing slash, as
    // the patterns expect.
    const QString dirUrl = QRegularExpression::escape(dir.urlText("main.frag").chopped(int(strlen("/main.frag"))));
    const QRegularExpression re(expected.replace(QLatin1String("<dir>"), dirUrl));
    QVERIFY2(re.match(s.errorString()).hasMatch(), qPrintable(s.errorString()));
}

// A chain of includes 16 deep loads; one more is refused, naming the file that went too deep.
void ShaderSourceTest::nestingLimit()
{
    Files files;
    // f0 to f16 each include the next file, which makes 17 directives; starting from f1 leaves 16.
    for (int i = 0; i < 17; ++i)
        files.insert(QStringLiteral("f%1.glsl").arg(i), QStringLiteral("#include \"f%1.glsl\"\n").arg(i + 1).toUtf8());
    files.insert(QStringLiteral("f17.glsl"), "deepest\n");
    ShaderFiles dir;
    QVERIFY(dir.write(files));

    const ShaderSource deepEnough = ShaderSource::load(dir.url("f1.glsl"));   // 16 levels of includes
    QVERIFY2(deepEnough.isValid(), qPrintable(deepEnough.errorString()));
    // The other files hold nothing but their directive, so the 16 levels leave a single line.
    QCOMPARE(deepEnough.code(), QByteArray("deepest\n"));

    const ShaderSource tooDeep = ShaderSource::load(dir.url("f0.glsl"));   // 17
    QVERIFY(!tooDeep.isValid());
    QCOMPARE(tooDeep.errorString(), dir.urlText("f17.glsl") + QStringLiteral(": includes nested deeper than 16"));
}

void ShaderSourceTest::compileErrorsMapped_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("expectedLocation");   // file and line of the faulty line
    QTest::newRow("error in the shader") << Files { { "main.frag",
                                                      mainBody("    float x = 1.0;\n    FRAGCOLOR = vec4(nope);") } }
                                         << "main.frag:4";
    QTest::newRow("error in an included file")
        << Files { { "main.frag", "#include \"lib/common.glsl\"\n" + mainBody("    FRAGCOLOR = vec4(helper());") },
                   { "lib/common.glsl", "// helpers\nfloat helper()\n{\n    return missingValue;\n}\n" } }
        << "lib/common.glsl:4";
    QTest::newRow("line after an include") << Files {
        { "main.frag", "#include \"lib/common.glsl\"\n" + mainBody("    FRAGCOLOR = vec4(helper() + nope);") },
        { "lib/common.glsl", "float helper() { return 1.0; }\n" }
    } << "main.frag:4";
    QTest::newRow("error in a nested include")
        << Files { { "main.frag", "#include \"a.glsl\"\n" + mainBody("    FRAGCOLOR = vec4(a());") },
                   { "a.glsl", "#include \"b.glsl\"\nfloat a() { return b(); }\n" },
                   { "b.glsl", "\n\nfloat b() { return 1.0 + ; }\n" } }
        << "b.glsl:3";
}

void ShaderSourceTest::compileErrorsMapped()
{
    QFETCH(Files, files);
    QFETCH(QString, expectedLocation);
    ShaderFiles dir;
    QVERIFY(dir.write(files));
    const ShaderSource source = ShaderSource::load(dir.url("main.frag"));
    QVERIFY2(source.isValid(), qPrintable(source.errorString()));

    extkit::Diagnostics diagnostics;
    diagnostics.setObjectName(QStringLiteral("Probe \"p\""));
    // Splitting at the first colon works because the location is still relative, as in
    // "main.frag:4"; in a full URL the scheme's colon would come first.
    const QString where
        = QRegularExpression::escape(dir.urlText(expectedLocation.section(QLatin1Char(':'), 0, 0)) + QLatin1Char(':')
                                     + expectedLocation.section(QLatin1Char(':'), 1));
    // This has to stand before the bake that gives the warning, and the test fails if no such
    // warning arrives. Both values go into one arg() call, because a second call would also
    // replace a "%2" found inside the first value, such as in a percent-encoded path.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Probe \"p\": %1: shader failed to compile:\n%2: error: .+")
                                                .arg(QRegularExpression::escape(dir.urlText("main.frag")), where)));
    const QShader shader = extkit::bakeUserFragment(preamble, source, epilogue, &diagnostics);
    QVERIFY(!shader.isValid());
}

// A fault in generated code before the user's file is not pinned on the user's file.
void ShaderSourceTest::preambleErrorsNamedApart()
{
    ShaderFiles dir;
    // The user's file is correct, so the broken preamble is the only cause of errors.
    QVERIFY(dir.write({ { "main.frag", mainBody("    FRAGCOLOR = vec4(1.0);") } }));
    const ShaderSource source = ShaderSource::load(dir.url("main.frag"));
    QVERIFY(source.isValid());
    const QByteArray brokenPreamble = preamble + "float broken = ;\n";   // line 4 of the baked string
    // Baked directly, without bakeUserFragment, to have the raw log that describeErrors is given
    // below.
    const extkit::ShaderBakeResult r
        = extkit::ShaderCache::bake(brokenPreamble + source.code() + epilogue, QShader::FragmentStage);
    QVERIFY(!r.ok());
    QVERIFY(!r.errorLog.isEmpty());
    const QStringList lines = source.describeErrors(r.errorLog, int(brokenPreamble.count('\n')));
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.first().startsWith(QLatin1String("<generated>:4: error: ")), qPrintable(lines.join('\n')));
    // One fault can bring further messages, so each line is checked and not just the first.
    for (const QString &line : lines)
        QVERIFY2(!line.contains(QLatin1String("main.frag")), qPrintable(line));
}

QTEST_MAIN(ShaderSourceTest)
#include "tst_shadersource.moc"
