// The node tree as a user drives it: opened by its title, rows expanded and collapsed by
// their arrows, a node hidden by its box (its subtree leaves the rendered frame), a click
// on a model in the view selecting its node (and one on empty space clearing it), a
// material of the panel highlighting its nodes, and the selected node's transform read
// from the labels against the file's values. The fixture (../tools/gltf, --fixture
// hierarchy) is, depth first: Root > Arm (red post) > Hand (blue ball) > Finger (red
// ball); Root > Tower (blue post) > an unnamed red ball placed by a matrix; Root > Eye
// (the camera); Root > Lamp (a spot light). Scenes of thousands of nodes and of 256 levels
// are written by the test.
#include "paneltesting.h"
#include "pixels.h"
#include "quickfixture.h"
#include "testtimeouts.h"

#include <QAbstractItemModel>
#include <QRegularExpression>
#include <QtTest>

using namespace inspector;

namespace {

const QVector4D background(26 / 255.f, 26 / 255.f, 46 / 255.f, 1); // "#1a1a2e"

// The numbers written in `text` ("-2, 0, 0").
QList<double> numbersIn(const QString &text)
{
    QList<double> numbers;
    static const QRegularExpression number(QStringLiteral("[-+0-9.eE]+"));
    for (auto it = number.globalMatch(text); it.hasNext();)
        numbers.append(it.next().captured().toDouble());
    return numbers;
}

// A .gltf of empty nodes only: a chain `depth` deep (depth > 0) or `flat` roots, or one
// root holding `children` leaves.
QByteArray nodesGltf(int depth, int flat, int children)
{
    QStringList nodes;
    QStringList roots;
    for (int i = 0; i < depth; ++i)
        nodes << (i + 1 < depth ? QStringLiteral("{\"children\":[%1]}").arg(i + 1) : QStringLiteral("{}"));
    if (depth > 0)
        roots << QStringLiteral("0");
    for (int i = 0; i < flat; ++i) {
        roots << QString::number(nodes.size());
        nodes << QStringLiteral("{}");
    }
    if (children > 0) {
        QStringList leaves;
        for (int i = 1; i <= children; ++i)
            leaves << QString::number(i);
        roots << QStringLiteral("0");
        nodes << QStringLiteral("{\"children\":[%1]}").arg(leaves.join(QLatin1Char(',')));
        for (int i = 0; i < children; ++i)
            nodes << QStringLiteral("{}");
    }
    return QStringLiteral("{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[%1]}],"
                          "\"nodes\":[%2]}")
        .arg(roots.join(QLatin1Char(',')), nodes.join(QLatin1Char(',')))
        .toUtf8();
}

} // namespace

class NodeTreeTest : public PanelTest
{
    Q_OBJECT

    QAbstractItemModel *m_tree = nullptr;

public:
    NodeTreeTest() : PanelTest("nodeTreeSection") {}

private:
    int role(const char *name) { return m_tree->roleNames().key(name, -1); }
    QVariant rowData(int row, const char *name) { return m_tree->data(m_tree->index(row, 0), role(name)); }
    // The names of the rows, with their depth as leading dots (".Arm", "..Hand").
    QStringList rows()
    {
        QStringList out;
        for (int row = 0; row < m_tree->rowCount(); ++row)
            out << QString(rowData(row, "depth").toInt(), QLatin1Char('.')) + rowData(row, "name").toString();
        return out;
    }
    // The names of the rows for which `roleName` holds.
    QStringList rowsWith(const char *roleName)
    {
        QStringList out;
        for (int row = 0; row < m_tree->rowCount(); ++row) {
            if (rowData(row, roleName).toBool())
                out << rowData(row, "name").toString();
        }
        return out;
    }
    int rowNamed(const QString &name)
    {
        for (int row = 0; row < m_tree->rowCount(); ++row) {
            if (rowData(row, "name").toString() == name)
                return row;
        }
        return -1;
    }
    // The delegate of `row`, scrolled into the list's view (once the list has laid it out)
    // and the panel scrolled with the wheel until it shows the row.
    QQuickItem *rowItem(int row)
    {
        QQuickItem *list = control("nodeList");
        QQuickItem *delegate = nullptr;
        const bool laidOut = QTest::qWaitFor(
            [&] {
                QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row),
                                          Q_ARG(int, 2)); // ListView.Contain
                delegate = entry(list, row);
                return delegate != nullptr;
            },
            testtimeouts::scaledMs(30000));
        // Over the panel's right margin, beside the node tree's list (which would scroll
        // itself); then until the panel has come to rest.
        QQuickItem *panel = item("panel");
        QQuickItem *panelScroll = item("panelScroll");
        const bool inView = laidOut
                            && QTest::qWaitFor(
                                [&] {
                                    if (panelScroll->property("moving").toBool())
                                        return false;
                                    delegate = entry(list, row);
                                    if (!delegate || inPanelView(delegate))
                                        return true;
                                    wheel(panel, QPointF(panel->width() - 3, panel->height() / 2), -1);
                                    return false;
                                },
                                testtimeouts::scaledMs(30000));
        return inView ? delegate : nullptr;
    }
    // The control named `name` of the row's delegate in sight; the test stops without one.
    QQuickItem *rowChild(int row, const char *name)
    {
        QQuickItem *delegate = rowItem(row);
        QQuickItem *child = delegate ? delegate->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
        if (!child)
            qFatal("row %d has no %s", row, name);
        return child;
    }
    // Whether `item` lies wholly inside what the panel shows (its scroll view).
    bool inPanelView(QQuickItem *shown)
    {
        QQuickItem *panel = item("panelScroll");
        const QRectF inPanel = shown->mapRectToItem(panel, QRectF(0, 0, shown->width(), shown->height()));
        return inPanel.top() >= 0 && inPanel.bottom() <= panel->height() + 0.5;
    }
    void open(const QUrl &url)
    {
        openScene(url);
        waitForLoad();
        QVERIFY(m_fixture->waitFrames(3));
    }
    void openSection()
    {
        if (!item("nodeTreeSection")->property("open").toBool())
            click(control("nodeTreeTitle"));
        QTRY_VERIFY(control("nodeList")->isVisible() && control("nodeList")->height() > 0);
    }
    QObject *modelNamed(const QString &name)
    {
        for (QObject *model : models(m_loader)) {
            if (model->objectName() == name)
                return model;
        }
        return nullptr;
    }
    // The device pixel at the middle of the model of node `name` (the unnamed ball: the
    // last model), and the same point in the window's logical coordinates.
    QPoint pixelOf(QObject *model) { return facingPixel(item("view3d"), model, QVector3D()); }
    QPointF logical(QPoint devicePixel) { return QPointF(devicePixel) / m_fixture->window()->devicePixelRatio(); }
    bool showsBackground(const QImage &frame, QPoint p)
    {
        return pixels::maxRgbDiff(pixels::at(frame, p), background) < 0.02f;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(loadInspector());
        m_tree = m_fixture->byId<QAbstractItemModel>(QStringLiteral("sceneTree"));
        QVERIFY(m_tree);
        waitForLoad();
    }
    void init()
    {
        open(QUrl::fromLocalFile(fixturePath("hierarchy")));
        QCOMPARE(models(m_loader).size(), 5);
    }
    void closedAtFirstOpenedByItsTitle()
    {
        QVERIFY(item("nodeTreeSection")->isVisible());
        QVERIFY(!control("nodeList")->isVisible());
        click(control("nodeTreeTitle"));
        QTRY_VERIFY(control("nodeList")->isVisible());
        QCOMPARE(control("nodeTreeTitle")->property("text").toString(), QStringLiteral("▾ Nodes"));
        click(control("nodeTreeTitle"));
        QTRY_VERIFY(!control("nodeList")->isVisible());
    }

    void rowsOfTheFile()
    {
        QCOMPARE(rows(),
                 (QStringList { "Root", ".Arm", "..Hand", "...Finger", ".Tower", "..node 5", ".Eye", ".Lamp" }));
        QStringList contents;
        for (int row = 0; row < m_tree->rowCount(); ++row)
            contents << rowData(row, "contents").toString();
        QCOMPARE(contents, (QStringList { "", "mesh", "mesh", "mesh", "mesh", "mesh", "camera", "light" }));
    }

    void expandAndCollapse()
    {
        openSection();
        click(rowChild(rowNamed("Arm"), "expander"));
        QTRY_COMPARE(rows(), (QStringList { "Root", ".Arm", ".Tower", "..node 5", ".Eye", ".Lamp" }));
        QCOMPARE(rowChild(rowNamed("Arm"), "expander")->property("text").toString(), QStringLiteral("▸"));
        click(rowChild(rowNamed("Root"), "expander"));
        QTRY_COMPARE(rows(), QStringList { "Root" });
        // Expanding Root again shows Arm still collapsed.
        click(rowChild(rowNamed("Root"), "expander"));
        QTRY_COMPARE(rows(), (QStringList { "Root", ".Arm", ".Tower", "..node 5", ".Eye", ".Lamp" }));
        click(rowChild(rowNamed("Arm"), "expander"));
        QTRY_COMPARE(rows(),
                     (QStringList { "Root", ".Arm", "..Hand", "...Finger", ".Tower", "..node 5", ".Eye", ".Lamp" }));
        QCOMPARE(control("nodeList")->property("count").toInt(), 8);
    }

    void hidingANodeHidesItsSubtree()
    {
        openSection();
        const QStringList hidden { "Arm", "Hand", "Finger" };
        QList<QPoint> hiddenPixels;
        for (const QString &name : hidden)
            hiddenPixels << pixelOf(modelNamed(name));
        const QPoint towerPixel = pixelOf(modelNamed(QStringLiteral("Tower")));
        QImage frame = m_fixture->grab();
        for (QPoint p : std::as_const(hiddenPixels) + QList<QPoint> { towerPixel })
            QVERIFY2(!showsBackground(frame, p), toText(pixels::at(frame, p)).constData());

        QQuickItem *box = rowChild(rowNamed("Arm"), "visibilityBox");
        QVERIFY(inPanelView(box));
        click(box);
        QTRY_VERIFY(!box->property("checked").toBool());
        QTRY_VERIFY(!modelNamed(QStringLiteral("Arm"))->property("visible").toBool());
        QVERIFY(m_fixture->waitFrames(2));
        frame = m_fixture->grab();
        for (QPoint p : std::as_const(hiddenPixels))
            QVERIFY2(showsBackground(frame, p), toText(pixels::at(frame, p)).constData());
        QVERIFY(!showsBackground(frame, towerPixel));
        // The subtree's own switches stay on; their names grey as they do not show.
        QCOMPARE(rowsWith("nodeVisible"), (QStringList { "Root", "Hand", "Finger", "Tower", "node 5", "Eye", "Lamp" }));
        QCOMPARE(rowsWith("shown"), (QStringList { "Root", "Tower", "node 5", "Eye", "Lamp" }));

        click(rowChild(rowNamed("Arm"), "visibilityBox"));
        QTRY_VERIFY(modelNamed(QStringLiteral("Arm"))->property("visible").toBool());
        QVERIFY(m_fixture->waitFrames(2));
        frame = m_fixture->grab();
        for (QPoint p : std::as_const(hiddenPixels))
            QVERIFY(!showsBackground(frame, p));
        QCOMPARE(rowsWith("shown").size(), 8);
    }

    void clickInTheViewSelects_data()
    {
        QTest::addColumn<QString>("model"); // whose middle is clicked
        QTest::addColumn<QString>("row"); // the row selected
        QTest::addColumn<QStringList>("rowsAfter");
        QTest::newRow("finger, three levels down")
            << "Finger" << "Finger" << QStringList { "Root", ".Arm", "..Hand", "...Finger", ".Tower", ".Eye", ".Lamp" };
        QTest::newRow("the unnamed ball")
            << "" << "node 5" << QStringList { "Root", ".Arm", ".Tower", "..node 5", ".Eye", ".Lamp" };
        QTest::newRow("tower") << "Tower" << "Tower" << QStringList { "Root", ".Arm", ".Tower", ".Eye", ".Lamp" };
    }
    void clickInTheViewSelects()
    {
        QFETCH(QString, model);
        QFETCH(QString, row);
        QFETCH(QStringList, rowsAfter);
        // Everything collapsed and the section closed: the click opens and expands what it needs.
        openSection();
        for (const char *name : { "Arm", "Tower", "Root" })
            click(rowChild(rowNamed(QString::fromLatin1(name)), "expander"));
        QTRY_COMPARE(rows(), QStringList { "Root" });
        click(control("nodeTreeTitle"));
        QTRY_VERIFY(!control("nodeList")->isVisible());

        QObject *target = model.isEmpty() ? models(m_loader).last() : modelNamed(model);
        QVERIFY(target);
        QTest::mouseClick(m_fixture->window(), Qt::LeftButton, Qt::NoModifier, logical(pixelOf(target)).toPoint());
        QTRY_VERIFY(control("nodeList")->isVisible());
        QCOMPARE(rows(), rowsAfter);
        const int selected = rowNamed(row);
        QCOMPARE(m_tree->property("selectedRow").toInt(), selected);
        QCOMPARE(rowsWith("selected"), QStringList { row });
        // Highlighted, and the panel has scrolled to it (the list may make its delegate anew
        // as it scrolls, so it is looked up each time).
        auto shownRow = [&] { return entry(control("nodeList"), selected); };
        QTRY_VERIFY(shownRow() && colorOf(shownRow()->property("background").value<QObject *>()) == QColor("#4a4a7a"));
        QTRY_VERIFY(shownRow() && inPanelView(shownRow()));

        // A click on the background clears the selection, and leaves the rows.
        QTest::mouseClick(m_fixture->window(), Qt::LeftButton, Qt::NoModifier,
                          item("view3d")->mapToScene({ 4, 4 }).toPoint());
        QTRY_COMPARE(m_tree->property("selectedRow").toInt(), -1);
        QCOMPARE(rowsWith("selected"), QStringList());
        QCOMPARE(rows(), rowsAfter);
    }

    void materialSelectsItsNodes_data()
    {
        QTest::addColumn<QString>("material");
        QTest::addColumn<QStringList>("nodes");
        QTest::newRow("red") << "Red" << QStringList { "Arm", "Finger", "node 5" };
        QTest::newRow("blue") << "Blue" << QStringList { "Hand", "Tower" };
    }
    void materialSelectsItsNodes()
    {
        QFETCH(QString, material);
        QFETCH(QStringList, nodes);
        openSection();
        QQuickItem *materials = item("materialList");
        int entryIndex = -1;
        for (int i = 0; i < materials->property("count").toInt(); ++i) {
            if (findItem(entry(materials, i), "QQuickLabel")->property("text").toString() == material)
                entryIndex = i;
        }
        QVERIFY(entryIndex >= 0);
        click(entry(materials, entryIndex));
        QTRY_COMPARE(rowsWith("usesMaterial"), nodes);
        QQuickItem *delegate = rowItem(rowNamed(nodes.first()));
        QVERIFY(delegate);
        QCOMPARE(delegate->property("background")
                     .value<QObject *>()
                     ->property("border")
                     .value<QObject *>()
                     ->property("color")
                     .value<QColor>(),
                 QColor("#9a9ad8"));
        // The material list keeps its own behaviour: the entry is selected, a swatch recolours it.
        QCOMPARE(listProperty(m_root, "sceneMaterials").value(entryIndex),
                 m_root->property("selectedMaterial").value<QObject *>());
    }

    void transformOfTheSelectedNode_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QList<double>>>("values");
        const double h = std::sqrt(0.5); // the fixture's unit quaternion of 90 degrees
        QTest::newRow("Arm: translation, a quarter turn, scale")
            << "Arm" << QStringList { "Translation", "Rotation", "Euler (deg)", "Scale" }
            << QList<QList<double>> { { -2, 0, 0 }, { 0, h, 0, h }, { 0, 90, 0 }, { 0.8, 0.8, 0.8 } };
        QTest::newRow("Finger: a translation only")
            << "Finger" << QStringList { "Translation", "Rotation", "Euler (deg)", "Scale" }
            << QList<QList<double>> { { 0, 1, 0 }, { 0, 0, 0, 1 }, { 0, 0, 0 }, { 1, 1, 1 } };
        QTest::newRow("the unnamed ball: a matrix, by rows")
            << "node 5" << QStringList { "Matrix", "", "", "" }
            << QList<QList<double>> { { 1, 0, 0, 0 }, { 0, 1, 0, 1.5 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } };
    }
    void transformOfTheSelectedNode()
    {
        QFETCH(QString, node);
        QFETCH(QStringList, names);
        QFETCH(QList<QList<double>>, values);
        openSection();
        QVERIFY(!control("transformGrid")->isVisible()); // nothing selected
        QQuickItem *row = rowItem(rowNamed(node));
        QVERIFY(row);
        click(row);
        QTRY_VERIFY(control("transformGrid")->isVisible());
        QList<QQuickItem *> labels;
        for (QQuickItem *child : control("transformGrid")->childItems()) {
            if (child->inherits("QQuickLabel"))
                labels.append(child);
        }
        QCOMPARE(labels.size(), names.size() * 2);
        for (qsizetype i = 0; i < names.size(); ++i) {
            QCOMPARE(labels[2 * i]->property("text").toString(), names[i]);
            const QList<double> shown = numbersIn(labels[2 * i + 1]->property("text").toString());
            QCOMPARE(shown.size(), values[i].size());
            for (qsizetype c = 0; c < shown.size(); ++c)
                QVERIFY2(qAbs(shown[c] - values[i][c]) < 1e-3,
                         qPrintable(names[i] + QStringLiteral(": ") + labels[2 * i + 1]->property("text").toString()));
        }
    }

    // Scenes of many nodes open with their large subtrees collapsed: a chain of 256 levels
    // shows its first 200, a root of 3000 leaves shows closed, 3000 roots show as 3000 rows.
    void largeScenes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("rowsAtFirst");
        QTest::addColumn<int>("rowsExpanded"); // after expanding the last row
        QTest::newRow("256 levels") << nodesGltf(256, 0, 0) << 200 << 201;
        QTest::newRow("3000 leaves under a root") << nodesGltf(0, 0, 3000) << 1 << 3001;
        QTest::newRow("3000 roots") << nodesGltf(0, 3000, 0) << 3000 << 3000;
    }
    void largeScenes()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, rowsAtFirst);
        QFETCH(int, rowsExpanded);
        const QString file = writeFile(QStringLiteral("%1.gltf").arg(QTest::currentDataTag()), json);
        QVERIFY(!file.isEmpty());
        open(QUrl::fromLocalFile(file));
        openSection();
        QCOMPARE(m_tree->rowCount(), rowsAtFirst);
        const int last = rowsAtFirst - 1;
        QCOMPARE(rowData(last, "expanded").toBool(), false);
        if (rowData(last, "hasChildren").toBool())
            click(rowChild(last, "expander"));
        QTRY_COMPARE(m_tree->rowCount(), rowsExpanded);
        QTRY_COMPARE(control("nodeList")->property("count").toInt(), rowsExpanded);
    }
};

QTEST_MAIN(NodeTreeTest)
#include "tst_nodetree.moc"
