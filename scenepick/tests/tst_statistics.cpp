// The statistics section as a user opens it: closed at first, a click on its title opens
// it, and the figures it shows for the carried scene (whose contents are known: four
// meshes of 4608 vertices and 2298 triangles in all) and for the animated fixture (three
// animations, one texture of 16 by 8 pixels).
#include "paneltesting.h"
#include "quickfixture.h"

#include <QFileInfo>
#include <QLocale>
#include <QtTest>

using namespace inspector;

class StatisticsTest : public PanelTest
{
    Q_OBJECT

public:
    StatisticsTest() : PanelTest("statisticsSection") {}

private:
    // The figures shown, name to value, read from the section's labels.
    QHash<QString, QString> shownFigures()
    {
        QList<QQuickItem *> labels;
        for (QQuickItem *child : control("statisticsGrid")->childItems()) {
            if (child->inherits("QQuickLabel"))
                labels.append(child);
        }
        QHash<QString, QString> figures;
        for (qsizetype i = 0; i + 1 < labels.size(); i += 2)
            figures.insert(labels[i]->property("text").toString(), labels[i + 1]->property("text").toString());
        return figures;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(loadInspector());
        waitForLoad();
    }

    void figuresOfTheFile_data()
    {
        QTest::addColumn<QUrl>("file");
        QTest::addColumn<QString>("path"); // to measure the file's size
        QTest::addColumn<QStringList>("figures"); // name, value, name, value, ...
        const QLocale locale;
        QTest::newRow("carried scene") << QUrl(QStringLiteral("qrc:/torus_and_cone.glb"))
                                       << QStringLiteral(":/torus_and_cone.glb")
                                       << QStringList { "Nodes",      "8",
                                                        "Meshes",     "4",
                                                        "Primitives", "4",
                                                        "Triangles",  locale.toString(2298),
                                                        "Vertices",   locale.toString(4608),
                                                        "Materials",  "4",
                                                        "Textures",   "0 (0 px)",
                                                        "Animations", "0",
                                                        "Generator",  "scenepick scene generator (tinygltf)",
                                                        "Version",    "2.0",
                                                        "Copyright",  "—" };
        const QString animated = fixturePath("animated");
        QTest::newRow("animated fixture")
            << QUrl::fromLocalFile(animated) << animated
            << QStringList { "Nodes",     "2", "Meshes",   "1",          "Primitives", "1",
                             "Materials", "1", "Textures", "1 (128 px)", "Animations", "3" };
    }
    void figuresOfTheFile()
    {
        QFETCH(QUrl, file);
        QFETCH(QString, path);
        QFETCH(QStringList, figures);
        openScene(file);
        waitForLoad();
        QVERIFY(m_fixture->waitFrames(2));

        // Closed at first: only its title shows; a click opens and closes it.
        QVERIFY(item("statisticsSection")->isVisible());
        QVERIFY(!control("statisticsGrid")->isVisible());
        click(control("statisticsTitle"));
        QTRY_VERIFY(control("statisticsGrid")->isVisible());

        const QHash<QString, QString> shown = shownFigures();
        for (qsizetype i = 0; i + 1 < figures.size(); i += 2)
            QCOMPARE(shown.value(figures[i]), figures[i + 1]);
        QCOMPARE(shown.value(QStringLiteral("File size")), QLocale().formattedDataSize(QFileInfo(path).size()));

        click(control("statisticsTitle"));
        QTRY_VERIFY(!control("statisticsGrid")->isVisible());
    }
};

QTEST_MAIN(StatisticsTest)
#include "tst_statistics.moc"
