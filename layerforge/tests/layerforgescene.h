// Shared by the layerforge tests: loads the real Main in-process, pins its three
// animations at their start (the test stops them, the program never does), evaluates
// QML in Main's context, and projects scene points to window pixels through the scene's
// camera, whose placement is fixed here independently of the document: at (0, 180, 300),
// looking along -z, vertical field of view 60 degrees.
#pragma once

#include "quickfixture.h"

#include <QPointF>
#include <QSize>
#include <QVariant>
#include <QVector3D>

class LayerforgeScene
{
public:
    // Loads Main, waits for its first frames and pins the animations at time 0.
    bool load();

    QuickFixture &fixture() { return m_fixture; }
    QObject *byId(const QString &id) const { return m_fixture.byId(id); }

    // Evaluates `expression` in Main's context (ids and imports of Main are in scope);
    // fails the running test with the engine's message on an error.
    QVariant eval(const QString &expression);

    // Renders a frame after changes and returns the window's contents.
    QImage frame();

    // The window pixel (device-independent) that shows scene point `p`.
    static QPointF project(const QVector3D &p, const QSize &window);
    // Where the view ray through window pixel `pixel` meets the plane y = 0.
    static QVector3D groundHit(const QPointF &pixel, const QSize &window);

    static constexpr float cameraFovDeg = 60.0f;
    static const QVector3D cameraPosition;

private:
    QuickFixture m_fixture;
};
