// DuskmereExtension: GUI side of the froxel fog; see duskmereextension.h.
#include "duskmereextension.h"
#include "fog3dvolume.h"
#include "fogdensitytexture.h"
#include "froxelfogrenderer.h"
#include "iesatlas.h"
#include "foglightsettings.h"
#include "ieslightprofileindex.h"
#include "scenelightcollector.h"

#include <Quick3DExtKit/colorspace.h>
#include <Quick3DExtKit/propertysetter.h>

#include <QQuickWindow>
#include <QtQuick3D/QQuick3DTextureData>
#include <QtQuick3D/private/qquick3dsceneenvironment_p.h>
#include <QtQuick3D/private/qquick3dscenemanager_p.h>
#include <QtQuick3D/private/qquick3dtexture_p.h>
#include <QtQuick3D/private/qquick3dviewport_p.h>
#include <cmath>

namespace gloam {

namespace {

// A node's own visible flag does not tell whether a parent is hidden, so the parents are checked
// up to the root. A visible volume inside a hidden node gives false; parents that are no nodes
// have no flag and are skipped.
bool effectivelyVisible(const QQuick3DObject *object)
{
    for (; object; object = object->parentItem()) {
        if (auto *node = qobject_cast<const QQuick3DNode *>(object); node && !node->visible())
            return false;
    }
    return true;
}

} // namespace

// The object is its own texture provider: the scene uses m_froxelTexture like any texture, and its
// content comes from the renderer made in updateSpatialNode(). The texture has this object as its
// parent, which deletes it.
DuskmereExtension::DuskmereExtension(QQuick3DObject *parent)
    : extkit::ProviderObject(&DuskmereExtension::staticMetaObject, parent)
{
    m_froxelTexture = new QQuick3DTexture(this);
    m_froxelTexture->setTextureProvider(this);
    // The effect filters bilinearly inside one tile, half a texel away from its edges.
    m_froxelTexture->setMinFilter(QQuick3DTexture::Linear);
    m_froxelTexture->setMagFilter(QQuick3DTexture::Linear);
    m_froxelTexture->setMipFilter(QQuick3DTexture::None);
    // Clamping keeps a lookup at the border of the texture from wrapping round and mixing in
    // texels of the opposite side.
    m_froxelTexture->setHorizontalTiling(QQuick3DTexture::ClampToEdge);
    m_froxelTexture->setVerticalTiling(QQuick3DTexture::ClampToEdge);
}

DuskmereExtension::~DuskmereExtension() = default;

// Reports or clears one diagnostic per topic. Callers must also call it when the value is right,
// since that call is what clears an earlier warning; the message is used only when `wrong` is
// true.
void DuskmereExtension::reportSetting(const char *topic, bool wrong, const QString &message)
{
    const QString key = QString::fromLatin1(topic);
    if (!wrong) {
        m_settingDiagnostics.clear(extkit::Diagnostics::Cause::Setting, key);
        return;
    }
    // Named when reported: a setting may be wrong before the object is complete.
    m_settingDiagnostics.setObjectName(extkit::Diagnostics::describeObject(this, "DuskmereExtension"));
    m_settingDiagnostics.report(extkit::Diagnostics::Cause::Setting, key, message);
}

int DuskmereExtension::clampedCount(int count, int most, const char *property)
{
    // A count of 0 or less becomes 1, and one above `most` becomes `most`. The setters clamp
    // before they store, so the rest of the class can rely on at least one cell or step.
    const int clamped = qBound(1, count, most);
    reportSetting(property, clamped != count,
                  QStringLiteral("%1: %2 is outside 1 to %3; using %4")
                      .arg(QLatin1String(property))
                      .arg(count)
                      .arg(most)
                      .arg(clamped));
    return clamped;
}

// `value` within 0..`most`; a value outside (or not finite, which gives 0) is reported.
float DuskmereExtension::clampedFraction(float value, float most, const char *property)
{
    const float clamped = std::isfinite(value) ? qBound(0.0f, value, most) : 0.0f;
    // NaN compares unequal to everything, so it is reported as well, having been replaced by 0.
    reportSetting(property, clamped != value,
                  QStringLiteral("%1: %2 is outside 0 to %3; using %4")
                      .arg(QLatin1String(property))
                      .arg(double(value))
                      .arg(double(most))
                      .arg(double(clamped)));
    return clamped;
}

void DuskmereExtension::setFroxelWidth(int width)
{
    // The clamped value is what gets stored and compared, so the property reads back the value in
    // use, not the one asked for. As in the other setters, gather() runs only if the stored value
    // changed.
    width = clampedCount(width, froxelMaxSize, "froxelWidth");
    if (extkit::assignProperty(this, m_froxelWidth, width, &DuskmereExtension::froxelWidthChanged))
        gather();
}

void DuskmereExtension::setFroxelHeight(int height)
{
    height = clampedCount(height, froxelMaxSize, "froxelHeight");
    if (extkit::assignProperty(this, m_froxelHeight, height, &DuskmereExtension::froxelHeightChanged))
        gather();
}

void DuskmereExtension::setFroxelDepth(int depth)
{
    depth = clampedCount(depth, froxelMaxSize, "froxelDepth");
    if (extkit::assignProperty(this, m_froxelDepth, depth, &DuskmereExtension::froxelDepthChanged))
        gather();
}

void DuskmereExtension::setNearPlane(float nearPlane)
{
    // The planes are stored as given and not corrected here, because each is valid only in
    // relation to the other; collect() replaces a bad pair when it builds the frame.
    if (extkit::assignProperty(this, m_nearPlane, nearPlane, &DuskmereExtension::nearPlaneChanged))
        gather();
}

void DuskmereExtension::setFarPlane(float farPlane)
{
    if (extkit::assignProperty(this, m_farPlane, farPlane, &DuskmereExtension::farPlaneChanged))
        gather();
}

void DuskmereExtension::setDepthDistribution(float distribution)
{
    distribution = clampedFraction(distribution, 1.0f, "depthDistribution");
    if (extkit::assignProperty(this, m_depthDistribution, distribution, &DuskmereExtension::depthDistributionChanged))
        gather();
}

void DuskmereExtension::setTemporalBlend(float blend)
{
    // The limit is below 1 because a blend of 1 would keep the history alone, and new fog would
    // never show.
    blend = clampedFraction(blend, 0.99f, "temporalBlend");
    if (extkit::assignProperty(this, m_temporalBlend, blend, &DuskmereExtension::temporalBlendChanged))
        gather();
}

void DuskmereExtension::setSelfShadowing(bool selfShadowing)
{
    if (extkit::assignProperty(this, m_selfShadowing, selfShadowing, &DuskmereExtension::selfShadowingChanged))
        gather();
}

void DuskmereExtension::setSelfShadowSteps(int steps)
{
    steps = clampedCount(steps, selfShadowMaxSteps, "selfShadowSteps");
    // Shares its change signal with setSelfShadowing(), so a listener to that signal hears of both
    // properties. The steps are stored even while self-shadowing is off, when collect() passes 0
    // instead.
    if (extkit::assignProperty(this, m_selfShadowSteps, steps, &DuskmereExtension::selfShadowingChanged))
        gather();
}

// Not the checked setter: NaN (no scene clock) must compare equal to itself.
void DuskmereExtension::setSceneTime(double seconds)
{
    if (m_sceneTime == seconds || (std::isnan(m_sceneTime) && std::isnan(seconds)))
        return;
    m_sceneTime = seconds;
    emit sceneTimeChanged();
    // Not a change of the fog: the render side only needs the time when it next updates.
    queueSync();
}

void DuskmereExtension::setAmbientColor(const QColor &color)
{
    if (extkit::assignProperty(this, m_ambientColor, color, &DuskmereExtension::ambientChanged))
        gather();
}

void DuskmereExtension::setAmbientEnergy(float energy)
{
    // Negative and non-finite energies become 0 without a warning, unlike the counts and fractions
    // above. The finite test must come first, as std::max would let infinity through.
    energy = std::isfinite(energy) ? std::max(energy, 0.0f) : 0.0f;
    if (extkit::assignProperty(this, m_ambientEnergy, energy, &DuskmereExtension::ambientChanged))
        gather();
}

void DuskmereExtension::setAmbientFromEnvironment(bool fromEnvironment)
{
    if (extkit::assignProperty(this, m_ambientFromEnvironment, fromEnvironment, &DuskmereExtension::ambientChanged))
        gather();
}

void DuskmereExtension::setFogEnergy(int lightType, float energy)
{
    energy = std::isfinite(energy) ? std::max(energy, 0.0f) : 0.0f;
    if (extkit::assignProperty(this, m_fogEnergy[lightType], energy, &DuskmereExtension::fogEnergyChanged))
        gather();
}

void DuskmereExtension::setIesTexture(QQuick3DTexture *texture)
{
    if (extkit::assignProperty(this, m_iesTexture, texture, &DuskmereExtension::iesTextureChanged))
        gather();
}

void DuskmereExtension::setIesCount(int count)
{
    // Only the lower bound can be checked here. How many profiles there really are depends on the
    // texture, so collect() applies the upper bound.
    reportSetting("iesCount", count < 0, QStringLiteral("iesCount: %1 is negative; using 0").arg(count));
    count = std::max(count, 0);
    if (extkit::assignProperty(this, m_iesCount, count, &DuskmereExtension::iesCountChanged))
        gather();
}

// Builds the QML list for any of the three pointer lists, chosen at compile time by a member
// pointer. Appending and clearing both gather at once. An object deleted elsewhere leaves a null
// entry that still counts, so readers of these lists must expect null.
template<typename T, QList<QPointer<T>> DuskmereExtension::*List> QQmlListProperty<T> DuskmereExtension::gatheredList()
{
    struct Access
    {
        static DuskmereExtension *self(QQmlListProperty<T> *p) { return static_cast<DuskmereExtension *>(p->object); }
        static void append(QQmlListProperty<T> *p, T *item)
        {
            (self(p)->*List).append(item);
            self(p)->gather();
        }
        static qsizetype count(QQmlListProperty<T> *p) { return (self(p)->*List).size(); }
        // value() returns null for an index out of range, where at() would assert.
        static T *at(QQmlListProperty<T> *p, qsizetype index) { return (self(p)->*List).value(index); }
        static void clear(QQmlListProperty<T> *p)
        {
            (self(p)->*List).clear();
            self(p)->gather();
        }
    };
    return { this, nullptr, &Access::append, &Access::count, &Access::at, &Access::clear };
}

QQmlListProperty<Fog3DVolume> DuskmereExtension::fogVolumes()
{
    return gatheredList<Fog3DVolume, &DuskmereExtension::m_volumes>();
}

QQmlListProperty<IESLightProfileIndex> DuskmereExtension::iesLightProfiles()
{
    return gatheredList<IESLightProfileIndex, &DuskmereExtension::m_profiles>();
}

QQmlListProperty<FogLightSettings> DuskmereExtension::fogLightSettings()
{
    return gatheredList<FogLightSettings, &DuskmereExtension::m_lightSettings>();
}

void DuskmereExtension::itemChange(ItemChange change, const ItemChangeData &value)
{
    extkit::ProviderObject::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    QQuick3DSceneManager *manager = value.sceneManager;
    // The old connection goes first: it captures the previous manager, which must not go on
    // setting the window once the object has left that scene.
    disconnect(m_sceneConnection);
    if (manager) {
        m_sceneConnection = connect(manager, &QQuick3DSceneManager::windowChanged, this,
                                    [this, manager] { setWindow(manager->window()); });
    }
    // The manager may already have a window, in which case no signal would follow, so the current
    // one is taken right away. Without a scene the window becomes null.
    setWindow(manager ? manager->window() : nullptr);
}

void DuskmereExtension::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    disconnect(m_frameConnection);
    m_window = window;
    // The view was found in the previous window, so it is forgotten and collect() searches again.
    m_view = nullptr;
    if (window)
        m_frameConnection = connect(window, &QQuickWindow::afterAnimating, this, &DuskmereExtension::gather);
    gather();
}

QQuick3DViewport *DuskmereExtension::findView() const
{
    if (!m_window)
        return nullptr;
    const QList<QQuick3DViewport *> views = m_window->findChildren<QQuick3DViewport *>();
    for (QQuick3DViewport *view : views) {
        // The view that lists this object among its extensions is the one it belongs to; a window
        // may hold several. The cast only serves the comparison with non-const list entries.
        if (view->extensionList().contains(const_cast<DuskmereExtension *>(this)))
            return view;
    }
    return nullptr;
}

// The topic under which the density texture of the index-th gathered volume is reported.
QByteArray DuskmereExtension::densityTopic(qsizetype index)
{
    return "densityTexture" + QByteArray::number(index);
}

// Adds the volume's density texture to `textures` and returns its index there, or -1 if the volume
// has none or it cannot be used; the fog volume itself is kept either way. `index` is the volume's
// place among the gathered ones and selects the topic.
int DuskmereExtension::densityTextureOf(const Fog3DVolume &volume, qsizetype index,
                                        QList<FogDensityTextureData> &textures)
{
    QQuick3DTexture *texture = volume.densityTexture();
    if (!texture) {
        // The place may have belonged to a volume with a bad texture in an earlier frame, so its
        // report is cleared here.
        reportSetting(densityTopic(index).constData(), false, {});
        return -1;
    }
    const QString name = extkit::Diagnostics::describeObject(&volume, "Fog3DVolume");
    QQuick3DTextureData *data = texture->textureData();
    FogDensityTextureData read;
    QString error = data ? readDensityTexture(*data, read)
                         : QStringLiteral("its Texture has no textureData (a 3D QQuick3DTextureData)");
    // The limit is tested only for a readable texture, so a more specific read error is not hidden
    // by it.
    if (error.isEmpty() && textures.size() == fogMaxDensityTextures)
        error = QStringLiteral("more than %1 visible volumes have one").arg(fogMaxDensityTextures);
    reportSetting(densityTopic(index).constData(), !error.isEmpty(),
                  QStringLiteral("%1.densityTexture: %2; the volume's density is not shaped").arg(name, error));
    if (!error.isEmpty())
        return -1;
    textures.append(read);
    return int(textures.size() - 1);
}

// Chooses the ambient source in order: the average of the light probe, then the background colour
// if there is no probe, then ambientColor. A probe that cannot be read goes straight to
// ambientColor, even with a colour background, as the warning says.
QVector3D DuskmereExtension::ambientRadiance()
{
    QQuick3DSceneEnvironment *environment = m_ambientFromEnvironment && m_view ? m_view->environment() : nullptr;
    QQuick3DTexture *probe = environment ? environment->lightProbe() : nullptr;
    QVector3D radiance;
    QString error;
    // The probe lights the scene whatever the background shows; its average is read once per
    // change of the probe.
    const bool probeRead = probe && m_probeRadiance.average(probe, radiance, error);
    reportSetting("lightProbe", probe && !probeRead,
                  QStringLiteral("ambientFromEnvironment: %1; using ambientColor").arg(error));
    if (probeRead)
        return radiance * environment->probeExposure();
    if (environment && !probe && environment->backgroundMode() == QQuick3DSceneEnvironment::Color)
        return extkit::linearFromSrgb(environment->clearColor());
    return extkit::linearFromSrgb(m_ambientColor);
}

// Takes a complete snapshot of settings, volumes, atlas and lights in plain data, so that the
// render side need not touch the QML objects and gather() can compare two frames as a whole.
FogFrameData DuskmereExtension::collect()
{
    FogFrameData frame;
    frame.froxelWidth = m_froxelWidth;
    frame.froxelHeight = m_froxelHeight;
    frame.froxelDepth = m_froxelDepth;
    // The depth slicing needs 0 < near < far; other values are replaced, with a warning for
    // each new bad pair (bindings may pass through one while both planes change).
    frame.nearPlane = std::isfinite(m_nearPlane) && m_nearPlane > 0.0f ? m_nearPlane : 1.0f;
    // Uses the near plane already corrected above. Near 0 and far 5000 give 1 and 5000; near 10
    // and far 5 give 10 and 10000.
    frame.farPlane = std::isfinite(m_farPlane) && m_farPlane > frame.nearPlane ? m_farPlane : frame.nearPlane * 1000.0f;
    frame.depthDistribution = m_depthDistribution;
    frame.temporalBlend = m_temporalBlend;
    frame.selfShadowSteps = m_selfShadowing ? m_selfShadowSteps : 0;
    reportSetting("planes", frame.nearPlane != m_nearPlane || frame.farPlane != m_farPlane,
                  QStringLiteral("nearPlane %1 and farPlane %2 need 0 < nearPlane < farPlane; using %3 and %4")
                      .arg(double(m_nearPlane))
                      .arg(double(m_farPlane))
                      .arg(double(frame.nearPlane))
                      .arg(double(frame.farPlane)));

    for (const QPointer<Fog3DVolume> &volume : std::as_const(m_volumes)) {
        // Deleted and hidden volumes are skipped before the limit is tested, so they take no
        // place. Past the limit, the order in the list decides which volumes are kept.
        if (!volume || !effectivelyVisible(volume))
            continue;
        if (frame.volumes.size() == fogMaxVolumes)
            break;
        FogVolumeData data;
        data.type = volume->type();
        // The inverse transform takes a scene position into the volume's own space, where the
        // extents apply.
        data.localFromScene = volume->sceneTransform().inverted();
        data.extents = volume->extents();
        data.noiseOffset = volume->noiseOffset();
        data.color = extkit::linearFromSrgb(volume->color());
        data.density = volume->density();
        data.noiseScale = volume->noiseScale();
        data.heightEnabled = volume->heightEnabled();
        data.leastIntenseY = volume->leastIntenseY();
        data.mostIntenseY = volume->mostIntenseY();
        // The curve is kept at 0.01 or more, so that a zero or negative value cannot flatten or
        // invert the falloff.
        data.heightCurve = std::max(volume->heightCurve(), 0.01f);
        data.emission = extkit::linearFromSrgb(volume->emissionColor()) * volume->emissionEnergy();
        data.anisotropy = volume->anisotropy();
        data.edgeFade = volume->edgeFade();
        // Called before the append, so that size() is this volume's own index. The list of
        // textures grows separately and may be shorter than that of the volumes.
        data.densityTexture = densityTextureOf(*volume, frame.volumes.size(), frame.densityTextures);
        frame.volumes.append(data);
    }
    // Clears the topics of places not filled this time. With two volumes gathered, places 2 and up
    // are cleared, or a warning would outlive its volume.
    for (qsizetype i = frame.volumes.size(); i < fogMaxVolumes; ++i)
        reportSetting(densityTopic(i).constData(), false, {});

    // The atlas: bytes as the texture data holds them, profiles stacked in rows.
    int atlasProfiles = 0;
    bool notAnAtlas = false;
    if (m_iesTexture) {
        QQuick3DTextureData *data = m_iesTexture->textureData();
        const QSize size = data ? data->size() : QSize();
        // R32F takes 4 bytes per texel, so the byte count is checked against width * height * 4.
        // The height must be a whole number of profiles, which the division below relies on.
        if (data && data->format() == QQuick3DTextureData::R32F && size.width() == iesAtlasWidth && size.height() > 0
            && size.height() % iesAtlasRowsPerProfile == 0
            && data->textureData().size() >= qsizetype(size.width()) * size.height() * 4) {
            frame.iesAtlas = data->textureData();
            frame.iesAtlasSize = size;
            // The smaller count wins: an atlas with room for 6 profiles gives 6 for an iesCount of
            // 10, and 3 for an iesCount of 3.
            atlasProfiles = std::min(m_iesCount, size.height() / iesAtlasRowsPerProfile);
        } else {
            notAnAtlas = true;
        }
    }
    reportSetting("iesTexture", notAnAtlas,
                  QStringLiteral("iesTexture: not an IES atlas (a Texture whose textureData is an IESTextureData); "
                                 "no profiles apply"));
    frame.iesCount = atlasProfiles;

    // The view may not exist yet when the window is set, so the search is repeated until it
    // succeeds. It must precede ambientRadiance(), which reads the view's environment.
    if (!m_view)
        m_view = findView();
    frame.ambient = ambientRadiance() * m_ambientEnergy;
    if (m_view) {
        SceneLightCollector::Result lights
            = SceneLightCollector::collect(*m_view, m_fogEnergy, m_profiles, m_lightSettings, atlasProfiles);
        reportSetting("lights", lights.truncated,
                      QStringLiteral("more than %1 visible lights; the rest light no fog").arg(fogMaxLights));
        frame.lights = std::move(lights.lights);
    }
    return frame;
}

void DuskmereExtension::gather()
{
    FogFrameData frame = collect();
    // A light whose engine node is not made yet cannot be matched with its shadow map: ask
    // for another frame, whose gather takes the node (a still scene would make none).
    if (std::any_of(frame.lights.cbegin(), frame.lights.cend(),
                    [](const FogLightData &l) { return l.castsShadow && l.node == 0; }))
        queueSync();
    // This runs in every frame, so an unchanged scene has to end here; otherwise each frame would
    // mark a change and cause the next.
    if (frame == m_frame)
        return;
    // Stored before the signal, so that a listener reading back from this object finds the new
    // frame.
    m_frame = std::move(frame);
    emit gathered();
    markChanged();
}

QSSGRenderGraphObject *DuskmereExtension::updateSpatialNode(QSSGRenderGraphObject *node)
{
    // The node is made on the first call and handed back on later ones, so the cast below relies
    // on this function being the only one to create it.
    if (!node)
        node = new FroxelFogRenderer;
    auto *renderer = static_cast<FroxelFogRenderer *>(node);
    // The new state first: the renderer then has work pending, so that syncNode() keeps
    // frames coming after this one for the settling the update starts.
    renderer->setSceneTime(m_sceneTime);
    // The frame data is passed on only after a gather found a change, while the time above is
    // passed on every call, since setSceneTime() does not mark one.
    if (takeChanged())
        renderer->setFrameData(m_frame);
    syncNode(renderer, snapshot());
    return QQuick3DTextureProviderExtension::updateSpatialNode(node);
}

} // namespace gloam
