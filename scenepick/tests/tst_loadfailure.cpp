// The inspector's main.qml when its carried scene file cannot be loaded: built into this
// test with a truncated file, or with none, in place of "torus_and_cone.glb". The file
// check refuses it before the loader sees it; the error label shows the reason
// (EXPECTED_REASON), the panel its empty state, the view only its background, and the
// program keeps running.
#include "paneltesting.h"
#include "pixels.h"
#include "quickfixture.h"

#include <QtTest>

using namespace inspector;

class LoadFailureTest : public QObject
{
    Q_OBJECT

private slots:
    void showsErrorAndEmptyPanel()
    {
        QuickFixture fixture;
        QVERIFY(fixture.load(QUrl(QStringLiteral("qrc:/main.qml"))));
        QObject *root = fixture.root();
        QObject *loader = fixture.byId(QStringLiteral("loader"));
        auto *errorLabel = fixture.byId<QQuickItem>(QStringLiteral("errorLabel"));
        QTRY_VERIFY(errorLabel->isVisible());
        QVERIFY(fixture.waitFrames(3));

        const QString text = errorLabel->property("text").toString();
        QVERIFY2(text.startsWith(QStringLiteral("Error: " EXPECTED_REASON)), qPrintable(text));
        QCOMPARE(loader->property("source").toUrl(), QUrl()); // the loader never saw the file
        QVERIFY(loader->property("status").toInt() != 1);     // RuntimeLoader.Success

        for (const char *list : { "sceneMaterials", "sceneCameras", "sceneLights" })
            QVERIFY2(listProperty(root, list).isEmpty(), list);
        QCOMPARE(root->property("selectedMaterial").value<QObject *>(), nullptr);
        QCOMPARE(fixture.byId(QStringLiteral("view3d"))->property("camera").value<QObject *>(), nullptr);
        QVERIFY(!fixture.byId<QQuickItem>(QStringLiteral("swatches"))->isVisible());

        // The placeholders show, with room to be read.
        const struct
        {
            const char *list;
            const char *text;
        } placeholders[] = { { "materialList", "No materials" }, { "lightList", "No lights" } };
        const QImage image = fixture.grab();
        for (const auto &p : placeholders) {
            auto *list = fixture.byId<QQuickItem>(QString::fromLatin1(p.list));
            QCOMPARE(list->property("count").toInt(), 0);
            QQuickItem *label = nullptr;
            for (QQuickItem *child : list->childItems()) {
                if (child->inherits("QQuickLabel"))
                    label = child;
            }
            QVERIFY(label);
            QVERIFY(label->isVisible());
            QCOMPARE(label->property("text").toString(), QString::fromLatin1(p.text));
            QVERIFY(list->height() >= label->implicitHeight());
            const QRect area = label->mapRectToScene(label->boundingRect()).toAlignedRect();
            QVERIFY2(pixels::spread(image.copy(area)) > 0.01, "the placeholder text is not drawn");
        }

        // Outside the label the view shows only its clear colour #1a1a2e (the engine's
        // colour pipeline moves it by a few steps of 8 bits).
        const QRect label = errorLabel->mapRectToScene(errorLabel->boundingRect()).toAlignedRect();
        const QImage view = image.copy(0, 0, 700, 600);
        const QVector4D clear = pixels::at(view, QPoint(2, 2));
        QVERIFY2(pixels::maxRgbDiff(clear, QVector4D(0x1a / 255.0f, 0x1a / 255.0f, 0x2e / 255.0f, 1)) < 4.0f / 255,
                 toText(clear));
        for (const QRect &band :
             { QRect(0, 0, 700, label.top()), QRect(0, label.bottom() + 1, 700, 599 - label.bottom()) })
            QVERIFY2(pixels::spread(view.copy(band)) < 0.5 / 255, "the view shows more than its background");
    }
};

QTEST_MAIN(LoadFailureTest)
#include "tst_loadfailure.moc"
