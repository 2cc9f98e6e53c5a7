// Shared helpers of the inspector's in-process tests: the window's objects by id, the
// lists on `root` as C++ lists, clicks on items through the window, where a model of the
// loaded scene shows in the view, the generator's fixtures and GLB files edited from them;
// and PanelTest, the fixture of the tests that drive a section of the panel.
#pragma once

#include "quickfixture.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QUrl>
#include <QVector3D>
#include <QVector4D>
#include <functional>
#include <memory>

namespace inspector {

// The objects of a `var` list property on `root` (sceneMaterials, sceneCameras, sceneLights).
QList<QObject *> listProperty(QObject *root, const char *name);
// The delegate of entry `index` of the ListView `list`, or null.
QQuickItem *entry(QQuickItem *list, int index);
// The first item below `item` whose class inherits `className` (e.g. "QQuickSwitch").
QQuickItem *findItem(QQuickItem *item, const char *className);
// A left click at `pos` (item coordinates, default its centre) through the window.
void click(QQuickItem *item, QPointF pos = QPointF(-1, -1));
// The wheel turned by `notches` (positive: away from the user) at `pos` in `item`.
void wheel(QQuickItem *item, QPointF pos, int notches);
// The colour of the Label text or Rectangle fill of an item.
QColor colorOf(QObject *item);
// The loaded scene's models below `loader`, depth first.
QList<QObject *> models(QObject *loader);
// The window pixel (device pixels) that shows a point of `model`'s surface facing the
// view's camera: the model's centre moved by offset.x() horizontally and offset.z() in
// all directions towards the camera, and by offset.y() upwards (scene units).
QPoint facingPixel(QQuickItem *view, QObject *model, QVector3D offset);
// Channels divided by their sum (a colour's chromaticity); (1/3, 1/3, 1/3) for black.
QVector3D chromaticity(const QVector3D &linear);

// The path of the generator's fixture `name` (`--fixture name`, written at build time).
QString fixturePath(const char *name);
// The bytes of the GLB file `path` with its JSON replaced by `edit(json)` (and padded to
// four bytes) and its binary chunk as it was; empty when the file cannot be read as a GLB.
QByteArray editedGlb(const QString &path, const std::function<void(QJsonObject &)> &edit);

// The fixture of a test that drives one section of the panel as a user does: the inspector's
// main.qml loaded in-process with its carried scene, its root and loader, the items by id,
// the controls of the section by object name, a folder for the files the test writes. The
// test class derives from it; its cleanupTestCase (a private slot, which QtTest runs for the
// derived class too) closes the window.
class PanelTest : public QObject
{
    Q_OBJECT

protected:
    // `section`: the QML id of the section whose controls control() finds (null: none).
    explicit PanelTest(const char *section = nullptr);
    ~PanelTest() override;

    // Loads main.qml; false when it (its errors logged), its root or its loader is missing,
    // or the folder could not be made. Call it as QVERIFY(loadInspector()) in initTestCase.
    bool loadInspector();
    QQuickItem *item(const char *id) const;
    // The item with object name `name` below the section.
    QQuickItem *control(const char *name) const;
    // Opens `url` as the program's Open does; a test waits for what it expects after it.
    void openScene(const QUrl &url);
    // Until the loader has loaded (RuntimeLoader.Success).
    void waitForLoad();
    // `bytes` written to the file `name` in the test's folder: its path, empty on failure.
    QString writeFile(const QString &name, const QByteArray &bytes);

    std::unique_ptr<QuickFixture> m_fixture;
    QObject *m_root = nullptr;
    QObject *m_loader = nullptr;
    QTemporaryDir m_folder;

private slots:
    void cleanupTestCase();

private:
    const char *m_section;
};

} // namespace inspector
