// The fog's QML module as another program uses it: installed into a fresh prefix, the
// example of the fog library's README ("Use it in your own scene") is loaded by an engine
// that links nothing of ours and only has the installed QML directory on its import path.
// The engine must load the installed plugin and library (never the build tree's), and the
// window must show the fog ball in the fog's colour over the black background.
#include "pixels.h"
#include "quickfixture.h"
#include "testtimeouts.h"

#include <QFile>
#include <QProcess>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class QmlModuleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(CMAKE_COMMAND), { QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                                                       QStringLiteral("--prefix"), m_prefix.path() });
        QVERIFY(install.waitForFinished(testtimeouts::scaledMs(300000)));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
        m_qmlDir = m_prefix.filePath(QStringLiteral(INSTALL_LIBDIR "/qt6/qml"));
        QVERIFY2(QFile::exists(m_qmlDir + QStringLiteral("/GloamExtension/qmldir")), qPrintable(m_qmlDir));
    }

    void readmeExampleShowsTheFog()
    {
        const QString example = readmeExample();
        QVERIFY2(example.contains(QStringLiteral("import GloamExtension")), qPrintable(example));
        const QString document = m_prefix.filePath(QStringLiteral("fog.qml"));
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(example.toUtf8());
        file.close();

        QuickFixture fixture;
        fixture.engine().addImportPath(m_qmlDir);
        QVERIFY(fixture.load(QUrl::fromLocalFile(document)));
        QQuickWindow *window = fixture.window();
        QVERIFY(window);

        const QStringList libraries = loadedLibraries();
        for (const char *name : { "/libGloamExtensionplugin.so", "/libGloamExtension.so", "/libQuick3DExtKit.so" }) {
            const auto found = std::find_if(libraries.cbegin(), libraries.cend(),
                                            [&](const QString &path) { return path.endsWith(QLatin1String(name)); });
            QVERIFY2(found != libraries.cend(), name);
            QVERIFY2(found->startsWith(m_prefix.path()),
                     qPrintable(*found + QStringLiteral(" is not the installed one")));
        }

        // The ball fills the middle of the view; the corners see only the background. The
        // first frames show no fog yet (the grid is computed after them).
        const QSize size = window->size() * window->devicePixelRatio();
        const QRect middle(size.width() / 2 - 20, size.height() / 2 - 20, 40, 40);
        const QRect corner(0, 0, 30, 30);
        QVector4D inside, outside;
        bool fogShown = false;
        for (int frames = 0; frames < 200 && !fogShown; frames += 5) {
            QVERIFY(fixture.waitFrames(5));
            const QImage frame = fixture.grab();
            inside = pixels::mean(frame, middle);
            outside = pixels::mean(frame, corner);
            fogShown = inside.x() > 0.1f && inside.x() > inside.z() + 0.05f;
        }
        QVERIFY2(fogShown, "no fog in the middle of the view: " + toText(inside));
        QVERIFY2(pixels::maxRgbDiff(outside, QVector4D(0, 0, 0, 1)) < 0.02f,
                 "fog outside the ball: " + toText(outside));
        // White sunlight scattered by a fog of colour #ffb070: red over green over blue.
        QVERIFY2(inside.x() > inside.y() && inside.y() > inside.z(), "not the fog's colour: " + toText(inside));
    }

private:
    // The first qml code block of the section "Use it in your own scene".
    static QString readmeExample()
    {
        QFile readme(QStringLiteral(GLOAM_README));
        if (!readme.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(readme.readAll());
        const qsizetype section = text.indexOf(QLatin1String("\n## Use it in your own scene\n"));
        static const QRegularExpression block(QStringLiteral("```qml\\n(.*?)```"),
                                              QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = block.match(text, qMax<qsizetype>(section, 0));
        return section >= 0 && match.hasMatch() ? match.captured(1) : QString();
    }

    // The files mapped into this process.
    static QStringList loadedLibraries()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            return {};
        QStringList paths;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const qsizetype slash = line.indexOf(" /");
            if (slash >= 0)
                paths << QString::fromUtf8(line.mid(slash + 1));
        }
        paths.removeDuplicates();
        return paths;
    }

    QTemporaryDir m_prefix;
    QString m_qmlDir;
};

QTEST_MAIN(QmlModuleTest)
#include "tst_qmlmodule.moc"
