// Sampling a glTF file's animations onto the loaded nodes (see sceneanimations.h).
#include "sceneanimations.h"

#include "scenefilecheck.h"
#include "scenenodes.h"

#include <QJsonArray>
#include <QVariant>

#include <algorithm>

namespace {

QVector3D vector(const QList<float> &v)
{
    // value(i) gives 0 past the end of the list, so a short list yields zero components rather
    // than an assertion.
    return { v.value(0), v.value(1), v.value(2) };
}

QVector3D vector(const QJsonValue &value, QVector3D missing)
{
    // A value that is absent or not an array becomes an empty array here, so it gets `missing`
    // just as an array of the wrong length does.
    const QJsonArray a = value.toArray();
    return a.size() == 3 ? QVector3D(float(a[0].toDouble()), float(a[1].toDouble()), float(a[2].toDouble())) : missing;
}

// Stops the timelines that the loader makes of the file's animations: it starts all of
// them at once, and they would fight over the nodes with the one shown here.
void stopLoadersTimelines(QObject *loader)
{
    // findChildren searches the whole tree below the loader, not just its direct children. The
    // types are then matched by class name, which needs no timeline header; an animation is
    // stopped through `running`, a timeline through `enabled`.
    const QList<QObject *> objects = loader->findChildren<QObject *>();
    for (QObject *object : objects) {
        if (object->inherits("QQuickTimelineAnimation"))
            object->setProperty("running", false);
        else if (object->inherits("QQuickTimeline"))
            object->setProperty("enabled", false);
    }
}

} // namespace

SceneAnimations::SceneAnimations(QObject *parent) : QObject(parent) {}

QStringList SceneAnimations::names() const
{
    QStringList names;
    for (const Animation &animation : m_animations)
        names.append(animation.name);
    return names;
}

double SceneAnimations::durationS() const
{
    return m_current >= 0 ? m_animations.at(m_current).durationS : 0;
}

// An index out of range or equal to the current one changes nothing and emits nothing, so
// m_current is either -1 or a valid index, which durationS() and apply() rely on.
void SceneAnimations::setCurrent(int index)
{
    if (index < -1 || index >= m_animations.size() || index == m_current)
        return;
    // The rest poses come first because the new animation may not target every node the old one
    // moved; those nodes would otherwise keep their last animated pose. With -1, apply() does
    // nothing and the rest poses stay.
    restorePoses();
    m_current = index;
    m_timeS = 0;
    apply();
    emit currentChanged();
    emit timeChanged();
}

void SceneAnimations::setTimeS(double timeS)
{
    // Without a current animation durationS() is 0, so every finite time clamps to 0.
    timeS = std::clamp(timeS, 0.0, durationS());
    if (timeS == m_timeS)
        return;
    // Stored before apply(), which samples at m_timeS.
    m_timeS = timeS;
    apply();
    emit timeChanged();
}

void SceneAnimations::advance(double seconds)
{
    const double duration = durationS();
    if (duration <= 0)
        return;
    setTimeS(std::fmod(m_timeS + seconds, duration));
}

void SceneAnimations::clear()
{
    // Must run before m_restPoses is emptied, as that list is what tells restorePoses() where the
    // nodes belong.
    restorePoses();
    m_animations.clear();
    m_restPoses.clear();
    m_current = -1;
    m_timeS = 0;
    emit animationsChanged();
    emit currentChanged();
    emit timeChanged();
}

void SceneAnimations::load(QObject *loader, SceneFileCheck *check)
{
    // Clearing before the checks means that a call without a loader or a checked file still drops
    // the previous file's animations.
    clear();
    const std::shared_ptr<const scenefile::GltfFile> checked = check ? check->file() : nullptr;
    if (!loader || !checked)
        return;
    stopLoadersTimelines(loader);
    const scenefile::GltfFile &file = *checked;
    const QJsonArray nodes = file.json().value(QLatin1String("nodes")).toArray();
    QHash<int, QObject *> nodeOfIndex;
    // Maps the file's node indices to loaded objects, which is how a channel finds its target.
    // Nodes without a loaded counterpart stay out, so looking them up gives null and the channel
    // is skipped.
    for (const scenefile::SceneNode &node : scenefile::sceneNodes(file.json(), check->shownScene(), loader)) {
        if (node.loaded)
            nodeOfIndex.insert(node.index, node.loaded);
    }

    // These tables also act as filters: a path or interpolation that is not a key here, such as
    // "weights", drops its channel.
    static const QHash<QString, Path> paths { { QStringLiteral("translation"), Path::Translation },
                                              { QStringLiteral("rotation"), Path::Rotation },
                                              { QStringLiteral("scale"), Path::Scale } };
    static const QHash<QString, Interpolation> interpolations { { QStringLiteral("STEP"), Interpolation::Step },
                                                                { QStringLiteral("LINEAR"), Interpolation::Linear },
                                                                { QStringLiteral("CUBICSPLINE"),
                                                                  Interpolation::CubicSpline } };
    const QJsonArray animations = file.json().value(QLatin1String("animations")).toArray();
    for (qsizetype a = 0; a < animations.size(); ++a) {
        const QJsonObject json = animations.at(a).toObject();
        Animation animation;
        animation.name = json.value(QLatin1String("name")).toString();
        if (animation.name.isEmpty())
            animation.name = tr("Animation %1").arg(a + 1);
        const QJsonArray samplers = json.value(QLatin1String("samplers")).toArray();
        for (const QJsonValue &value : json.value(QLatin1String("channels")).toArray()) {
            const QJsonObject channelJson = value.toObject();
            const QJsonObject target = channelJson.value(QLatin1String("target")).toObject();
            // A missing or out-of-range sampler index gives an empty object instead of an
            // assertion.
            const QJsonObject sampler = samplers.at(channelJson.value(QLatin1String("sampler")).toInt(-1)).toObject();
            const QString path = target.value(QLatin1String("path")).toString();
            const QString interpolation
                = sampler.value(QLatin1String("interpolation")).toString(QStringLiteral("LINEAR"));
            Channel channel;
            channel.node = nodeOfIndex.value(target.value(QLatin1String("node")).toInt(-1));
            if (!channel.node || !paths.contains(path) || !interpolations.contains(interpolation))
                continue;
            channel.path = paths.value(path);
            channel.interpolation = interpolations.value(interpolation);
            const int components = channel.path == Path::Rotation ? 4 : 3;
            channel.timesS = file.floats(sampler.value(QLatin1String("input")).toInt(-1), 1);
            channel.values = file.floats(sampler.value(QLatin1String("output")).toInt(-1), components);
            const qsizetype valuesPerKey = channel.interpolation == Interpolation::CubicSpline ? 3 : 1;
            // sample() indexes the values without checking, so the counts must match exactly: 5
            // rotation keys need 20 floats, or 60 for a cubic spline. The times must be ascending
            // for its binary search; equal neighbours are accepted.
            if (channel.timesS.isEmpty() || channel.values.size() != channel.timesS.size() * components * valuesPerKey
                || !std::is_sorted(channel.timesS.cbegin(), channel.timesS.cend()))
                continue;
            // The times are sorted, so the last is the largest. Channels rejected above do not
            // lengthen the animation.
            animation.durationS = std::max(animation.durationS, double(channel.timesS.last()));
            // A node gets one rest pose however many channels and animations target it, because
            // the list is shared by all animations.
            const bool posed = std::any_of(m_restPoses.cbegin(), m_restPoses.cend(),
                                           [&](const RestPose &pose) { return pose.node == channel.node; });
            if (!posed) {
                // Where the file places the node (the loader's timelines may have moved it).
                const QJsonObject node = nodes.at(target.value(QLatin1String("node")).toInt()).toObject();
                // glTF stores x, y, z, w while QQuaternion takes the scalar first, hence r[3] in
                // front. Without a four-element rotation the node gets the identity.
                const QJsonArray r = node.value(QLatin1String("rotation")).toArray();
                const QQuaternion rotation = r.size() == 4 ? QQuaternion(float(r[3].toDouble()), float(r[0].toDouble()),
                                                                         float(r[1].toDouble()), float(r[2].toDouble()))
                                                           : QQuaternion();
                m_restPoses.append({ channel.node, vector(node.value(QLatin1String("translation")), QVector3D()),
                                     rotation, vector(node.value(QLatin1String("scale")), QVector3D(1, 1, 1)) });
            }
            animation.channels.append(channel);
        }
        // Appended even when no channel survived, so that positions in m_animations and names()
        // match the file's order.
        m_animations.append(animation);
    }
    // m_current is still -1 after clear(), so the nodes stand in the file's own pose until an
    // animation is chosen.
    restorePoses();
    emit animationsChanged();
}

// Needs at least one key, ascending times and a full set of values per key; load() keeps only
// channels that meet this.
QList<float> SceneAnimations::sample(const Channel &channel, double timeS)
{
    const int components = channel.path == Path::Rotation ? 4 : 3;
    const bool cubic = channel.interpolation == Interpolation::CubicSpline;
    // The floats per key. A cubic translation has 9, so the value of key 2 starts at 2 * 9 + 3 =
    // 21.
    const qsizetype stride = components * (cubic ? 3 : 1);
    const qsizetype keys = channel.timesS.size();
    auto valueAt = [&](qsizetype key, int part) { // part: 0 in-tangent, 1 value, 2 out-tangent
        return channel.values.mid(key * stride + (cubic ? part : 0) * components, components);
    };
    // The last key at or before timeS.
    const qsizetype k
        = std::max<qsizetype>(0, std::upper_bound(channel.timesS.cbegin(), channel.timesS.cend(), float(timeS))
                                     - channel.timesS.cbegin() - 1);
    // With keys at 0, 1 and 2 s, a time of 1.5 gives k = 1. Times outside the keys hold the first
    // or last value, and this return also ensures that key k + 1 exists below. Among keys with
    // equal times the last one counts.
    if (k >= keys - 1 || timeS <= channel.timesS.first() || channel.interpolation == Interpolation::Step)
        return valueAt(timeS <= channel.timesS.first() ? 0 : k, 1);
    const double spanS = channel.timesS.at(k + 1) - channel.timesS.at(k);
    // The fraction of the way to the next key: with keys at 1 and 3 s, a time of 1.5 gives 0.25.
    const double t = spanS > 0 ? (timeS - channel.timesS.at(k)) / spanS : 0;
    QList<float> result(components);
    if (channel.interpolation == Interpolation::Linear) {
        const QList<float> a = valueAt(k, 1), b = valueAt(k + 1, 1);
        if (channel.path == Path::Rotation) {
            const QQuaternion q = QQuaternion::slerp(QQuaternion(a[3], a[0], a[1], a[2]),
                                                     QQuaternion(b[3], b[0], b[1], b[2]), float(t));
            return { q.x(), q.y(), q.z(), q.scalar() };
        }
        for (int c = 0; c < components; ++c)
            result[c] = float(a[c] + (b[c] - a[c]) * t);
        return result;
    }
    // Cubic Hermite spline between the two keys' values, with their tangents scaled by the span.
    const QList<float> p0 = valueAt(k, 1), m0 = valueAt(k, 2), p1 = valueAt(k + 1, 1), m1 = valueAt(k + 1, 0);
    // With zero tangents and values 0 and 10, t = 0.25 weights the second value by 0.15625 and
    // gives 1.5625, where linear interpolation would give 2.5.
    const double t2 = t * t, t3 = t2 * t;
    for (int c = 0; c < components; ++c) {
        result[c] = float((2 * t3 - 3 * t2 + 1) * p0[c] + (t3 - 2 * t2 + t) * spanS * m0[c] + (-2 * t3 + 3 * t2) * p1[c]
                          + (t3 - t2) * spanS * m1[c]);
    }
    // Blending the four components separately does not keep the quaternion at unit length, so it
    // is normalised.
    if (channel.path == Path::Rotation) {
        const QQuaternion q = QQuaternion(result[3], result[0], result[1], result[2]).normalized();
        return { q.x(), q.y(), q.z(), q.scalar() };
    }
    return result;
}

void SceneAnimations::restorePoses()
{
    for (const RestPose &pose : std::as_const(m_restPoses)) {
        if (!pose.node) // gone with its scene
            continue;
        pose.node->setProperty("position", pose.position);
        pose.node->setProperty("rotation", pose.rotation);
        pose.node->setProperty("scale", pose.scale);
    }
}

void SceneAnimations::apply()
{
    if (m_current < 0)
        return;
    for (const Channel &channel : std::as_const(m_animations.at(m_current).channels)) {
        if (!channel.node)
            continue;
        const QList<float> v = sample(channel, m_timeS);
        switch (channel.path) {
        case Path::Translation: channel.node->setProperty("position", vector(v)); break;
        case Path::Rotation:
            // Step keys and times at or beyond the end keys return the file's numbers as they are,
            // so the length is made 1 here too.
            channel.node->setProperty("rotation", QQuaternion(v[3], v[0], v[1], v[2]).normalized());
            break;
        case Path::Scale: channel.node->setProperty("scale", vector(v)); break;
        }
    }
}
