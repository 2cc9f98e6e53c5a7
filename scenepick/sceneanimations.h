// The animations of a loaded glTF file, played on the loaded scene's nodes one at a time.
// The 6.11 runtime loader makes a timeline of each animation and starts them all at once;
// load() stops them, and the animation chosen is read from the file (gltffile.h) and
// sampled here at `timeS`, by the glTF rules for step, linear (spherical for rotations)
// and cubic-spline keys, setting the translations, rotations and scales of the nodes its
// channels target. Morph-target weights are not animated.
//
// The loaded nodes are paired with the file's nodes by their order (scenenodes.h).
#pragma once

#include "scenefilecheck.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuaternion>
#include <QStringList>
#include <QVector3D>
#include <QtQml/qqmlregistration.h>

class SceneAnimations : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The file's animations by name ("Animation N" for one without), in the file's order.
    Q_PROPERTY(QStringList names READ names NOTIFY animationsChanged)
    // The animation shown, -1 for none: choosing another puts every animated node back
    // where the file placed it, then shows the chosen one at its start.
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)
    // The length of the current animation: the last key time of its channels.
    Q_PROPERTY(double durationS READ durationS NOTIFY currentChanged)
    // The moment of the current animation that the nodes show, in 0..durationS.
    Q_PROPERTY(double timeS READ timeS WRITE setTimeS NOTIFY timeChanged)

public:
    enum class Path { Translation, Rotation, Scale };
    enum class Interpolation { Step, Linear, CubicSpline };

    struct Channel
    {
        QPointer<QObject> node;
        Path path = Path::Translation;
        Interpolation interpolation = Interpolation::Linear;
        QList<float> timesS;
        QList<float> values; // per key: a value, or in-tangent, value and out-tangent (cubic spline)
    };
    struct Animation
    {
        QString name;
        QList<Channel> channels;
        double durationS = 0;
    };

    explicit SceneAnimations(QObject *parent = nullptr);

    QStringList names() const;
    int current() const { return m_current; }
    void setCurrent(int index);
    double durationS() const;
    double timeS() const { return m_timeS; }
    void setTimeS(double timeS);

    // Reads the animations of the file that `check` has let through and `loader` (a
    // RuntimeLoader) has loaded. Channels whose target node, path or data cannot be paired
    // or read are left out.
    Q_INVOKABLE void load(QObject *loader, SceneFileCheck *check);
    // Forgets the animations (before another file replaces the scene).
    Q_INVOKABLE void clear();
    // Moves the current animation on by `seconds`, from its end to its start again.
    Q_INVOKABLE void advance(double seconds);

    // The value of `channel` at `timeS` (clamped to its keys): 3 components, or a
    // quaternion's x, y, z, w for rotations.
    static QList<float> sample(const Channel &channel, double timeS);

signals:
    void animationsChanged();
    void currentChanged();
    void timeChanged();

private:
    struct RestPose
    {
        QPointer<QObject> node;
        QVector3D position;
        QQuaternion rotation;
        QVector3D scale;
    };

    void restorePoses();
    void apply();

    QList<Animation> m_animations;
    QList<RestPose> m_restPoses; // of the nodes that a channel targets
    int m_current = -1;
    double m_timeS = 0;
};
