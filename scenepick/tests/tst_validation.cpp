// The validation report as a user reads it: a section below the others, closed at first
// with the counts in its title; a click opens the list of findings (severity, JSON
// pointer, message) and closes it again. Files: `--fixture findings` (opens with two
// warnings and four infos), the carried scene (nothing to report) and files refused for a
// fault at a known place, made here from the scenes fixture.
#include "paneltesting.h"
#include "quickfixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace inspector;

class ValidationTest : public PanelTest
{
    Q_OBJECT

public:
    ValidationTest() : PanelTest("validationSection") {}

private:
    QString title() { return control("validationTitle")->property("text").toString(); }
    // The findings listed, as "SEVERITY  path" and the message, in the order shown.
    QList<QPair<QString, QString>> shownFindings()
    {
        QList<QPair<QString, QString>> shown;
        for (QQuickItem *row : control("validationList")->childItems()) {
            if (row->objectName() != QLatin1String("validationFinding") || !row->isVisible())
                continue;
            auto text = [row](const char *name) {
                return row->findChild<QQuickItem *>(QString::fromLatin1(name))->property("text").toString();
            };
            shown.append({ text("findingPlace"), text("findingMessage") });
        }
        return shown;
    }
    void open(const QUrl &url)
    {
        openScene(url);
        QVERIFY(m_fixture->waitFrames(2));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(loadInspector());
        waitForLoad();
    }

    void reportOpensAndCloses_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QStringList>("places"); // "SEVERITY  path", in order

        QTest::newRow("carried scene") << QStringLiteral(":/torus_and_cone.glb") << true
                                       << QStringLiteral("0 errors, 0 warnings") << QStringList();
        QTest::newRow("findings fixture")
            << fixturePath("findings") << true << QStringLiteral("0 errors, 2 warnings, 4 infos")
            << QStringList { "WARNING  /meshes/1/primitives/0",
                             "WARNING  /nodes/2",
                             "INFO  /meshes/0/primitives/0/attributes/POSITION",
                             "INFO  /materials/1",
                             "INFO  /nodes/0/rotation",
                             "INFO  /nodes" };

        // Refused files: the refusal is the one error, where its reason says it is.
        const struct
        {
            const char *tag;
            void (*edit)(QJsonObject &);
            const char *place;
        } refused[] = {
            { "default scene out of range", [](QJsonObject &json) { json.insert(QLatin1String("scene"), 5); },
              "ERROR  /scene" },
            { "a node's mesh out of range",
              [](QJsonObject &json) {
                  QJsonArray nodes = json.value(QLatin1String("nodes")).toArray();
                  QJsonObject node = nodes.at(1).toObject();
                  node.insert(QLatin1String("mesh"), 9);
                  nodes.replace(1, node);
                  json.insert(QLatin1String("nodes"), nodes);
              },
              "ERROR  /nodes/1/mesh" },
            { "glTF 1.0",
              [](QJsonObject &json) { json.insert(QLatin1String("asset"), QJsonObject { { "version", "1.0" } }); },
              "ERROR  /asset/version" },
        };
        for (const auto &row : refused) {
            const QString path = writeFile(QString::fromLatin1(row.tag) + QLatin1String(".glb"),
                                           editedGlb(fixturePath("scenes"), row.edit));
            QVERIFY(!path.isEmpty());
            QTest::newRow(row.tag) << path << false << QStringLiteral("1 error, 0 warnings")
                                   << QStringList { QString::fromLatin1(row.place) };
        }
    }
    void reportOpensAndCloses()
    {
        QFETCH(QString, file);
        QFETCH(bool, opens);
        QFETCH(QString, counts);
        QFETCH(QStringList, places);
        open(file.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + file) : QUrl::fromLocalFile(file));
        if (opens)
            waitForLoad();
        else
            QTRY_VERIFY(item("errorLabel")->isVisible());

        // The panel scrolled to the section, as a user scrolls it (the carried scene's
        // panel is taller than the window).
        QObject *scroll = m_fixture->byId(QStringLiteral("panelScroll"));
        const qreal top = item("validationSection")
                              ->mapToItem(scroll->property("contentItem").value<QQuickItem *>(), QPointF())
                              .y();
        scroll->setProperty("contentY",
                            qBound(0.0, top - 8,
                                   scroll->property("contentHeight").toReal() - scroll->property("height").toReal()));
        QVERIFY(m_fixture->waitFrames(1));

        // Closed at first, the counts in its title.
        QVERIFY(item("validationSection")->isVisible());
        QVERIFY(!control("validationList")->isVisible());
        QCOMPARE(title(), QStringLiteral("▸ Validation: ") + counts);

        click(control("validationTitle"));
        QTRY_VERIFY(control("validationList")->isVisible());
        QCOMPARE(title(), QStringLiteral("▾ Validation: ") + counts);
        const QList<QPair<QString, QString>> shown = shownFindings();
        QStringList shownPlaces;
        for (const auto &[place, message] : shown) {
            shownPlaces.append(place);
            QVERIFY2(!message.isEmpty(), qPrintable(place));
        }
        QCOMPARE(shownPlaces, places);
        // A refusal reads as in the error label.
        if (!opens)
            QCOMPARE(QStringLiteral("Error: ") + shown.value(0).second,
                     item("errorLabel")->property("text").toString());

        click(control("validationTitle"));
        QTRY_VERIFY(!control("validationList")->isVisible());
    }

    // The warnings bar keeps its texts beside the report.
    void warningsBarKeepsItsTexts()
    {
        open(QUrl::fromLocalFile(fixturePath("findings")));
        waitForLoad();
        QCOMPARE(item("sceneWarnings")->property("warnings").toStringList(),
                 (QStringList { "Points and lines are not drawn: meshes[1].primitives[0].",
                                "Mirrored nodes (a negative scale) show the back of their faces: nodes[2]." }));
    }
};

QTEST_MAIN(ValidationTest)
#include "tst_validation.moc"
