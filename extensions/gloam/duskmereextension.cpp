// DuskmereExtension: GUI side of the froxel fog; see duskmereextension.h.
#include "duskmereextension.h"
#include "fog3dvolume.h"
#include "froxelfogrenderer.h"
#include "iesatlas.h"
#include "ieslightprofileindex.h"

#include <Quick3DExtKit/colorspace.h>

#include <QLoggingCategory>
#include <QQuickWindow>
#include <QtQuick3D/QQuick3DTextureData>
#include <QtQuick3D/private/qquick3dabstractlight_p.h>
#include <QtQuick3D/private/qquick3dpointlight_p.h>
#include <QtQuick3D/private/qquick3dscenemanager_p.h>
#include <QtQuick3D/private/qquick3dspotlight_p.h>
#include <QtQuick3D/private/qquick3dtexture_p.h>
#include <QtQuick3D/private/qquick3dviewport_p.h>
#include <QtQuick3D/ssg/qquick3dextensionhelpers.h>
#include <cmath>

Q_LOGGING_CATEGORY(lcFroxel, "gloam.froxel")

namespace gloam {

namespace {

// A light below a hidden node is hidden too, so the walk skips hidden subtrees.
void collectLights(QQuick3DObject *object, QList<QQuick3DAbstractLight *> *lights)
{
    if (auto *node = qobject_cast<QQuick3DNode *>(object); node && !node->visible())
        return;
    if (auto *light = qobject_cast<QQuick3DAbstractLight *>(object))
        lights->append(light);
    const QList<QQuick3DObject *> children = object->childItems();
    for (QQuick3DObject *child : children)
        collectLights(child, lights);
}

bool effectivelyVisible(const QQuick3DObject *object)
{
    for (; object; object = object->parentItem()) {
        if (auto *node = qobject_cast<const QQuick3DNode *>(object); node && !node->visible())
            return false;
    }
    return true;
}

FogLightData lightData(QQuick3DAbstractLight *light)
{
    FogLightData data;
    data.position = light->scenePosition();
    data.forward = light->forward().normalized();
    data.right = light->right().normalized();
    data.up = light->up().normalized();
    // The engine takes light and fog colours as sRGB and lights in linear space.
    data.color = extkit::linearFromSrgb(light->color()) * light->brightness();
    // Null until the engine has made the light's node (the first sync), after which the
    // next gather hands it over.
    data.node = quint64(QQuick3DExtensionHelpers::getNodeId(*light));
    data.castsShadow = light->castsShadow();
    if (auto *spot = qobject_cast<QQuick3DSpotLight *>(light)) {
        data.type = FogLightData::Spot;
        data.fade = { spot->constantFade(), spot->linearFade(), spot->quadraticFade() };
        // The engine's cone angles are measured from edge to edge.
        const float outer = qBound(0.0f, spot->coneAngle(), 180.0f);
        const float inner = qBound(0.0f, spot->innerConeAngle(), outer);
        data.cosOuterHalfAngle = std::cos(qDegreesToRadians(outer * 0.5f));
        data.cosInnerHalfAngle = std::cos(qDegreesToRadians(inner * 0.5f));
    } else if (auto *point = qobject_cast<QQuick3DPointLight *>(light)) {
        data.type = FogLightData::Point;
        data.fade = { point->constantFade(), point->linearFade(), point->quadraticFade() };
    } else {
        data.type = FogLightData::Directional;
    }
    return data;
}

} // namespace

DuskmereExtension::DuskmereExtension(QQuick3DObject *parent)
    : extkit::ProviderObject(&DuskmereExtension::staticMetaObject, parent)
{
    m_froxelTexture = new QQuick3DTexture(this);
    m_froxelTexture->setTextureProvider(this);
    // The effect filters bilinearly inside one tile, half a texel away from its edges.
    m_froxelTexture->setMinFilter(QQuick3DTexture::Linear);
    m_froxelTexture->setMagFilter(QQuick3DTexture::Linear);
    m_froxelTexture->setMipFilter(QQuick3DTexture::None);
    m_froxelTexture->setHorizontalTiling(QQuick3DTexture::ClampToEdge);
    m_froxelTexture->setVerticalTiling(QQuick3DTexture::ClampToEdge);
}

DuskmereExtension::~DuskmereExtension() = default;

int DuskmereExtension::clampedGridSize(int size, const char *property) const
{
    const int clamped = qBound(1, size, froxelMaxSize);
    if (clamped != size)
        qCWarning(lcFroxel, "DuskmereExtension.%s: %d is outside 1 to %d; using %d", property, size, froxelMaxSize,
                  clamped);
    return clamped;
}

// `value` within 0..`most`; a value outside (or not finite, which gives 0) is reported.
float DuskmereExtension::clampedFraction(float value, float most, const char *property) const
{
    const float clamped = std::isfinite(value) ? qBound(0.0f, value, most) : 0.0f;
    if (clamped != value)
        qCWarning(lcFroxel, "DuskmereExtension.%s: %g is outside 0 to %g; using %g", property, double(value),
                  double(most), double(clamped));
    return clamped;
}

void DuskmereExtension::setFroxelWidth(int width)
{
    width = clampedGridSize(width, "froxelWidth");
    if (m_froxelWidth == width)
        return;
    m_froxelWidth = width;
    emit froxelWidthChanged();
    gather();
}

void DuskmereExtension::setFroxelHeight(int height)
{
    height = clampedGridSize(height, "froxelHeight");
    if (m_froxelHeight == height)
        return;
    m_froxelHeight = height;
    emit froxelHeightChanged();
    gather();
}

void DuskmereExtension::setFroxelDepth(int depth)
{
    depth = clampedGridSize(depth, "froxelDepth");
    if (m_froxelDepth == depth)
        return;
    m_froxelDepth = depth;
    emit froxelDepthChanged();
    gather();
}

void DuskmereExtension::setNearPlane(float nearPlane)
{
    if (m_nearPlane == nearPlane)
        return;
    m_nearPlane = nearPlane;
    emit nearPlaneChanged();
    gather();
}

void DuskmereExtension::setFarPlane(float farPlane)
{
    if (m_farPlane == farPlane)
        return;
    m_farPlane = farPlane;
    emit farPlaneChanged();
    gather();
}

void DuskmereExtension::setDepthDistribution(float distribution)
{
    distribution = clampedFraction(distribution, 1.0f, "depthDistribution");
    if (m_depthDistribution == distribution)
        return;
    m_depthDistribution = distribution;
    emit depthDistributionChanged();
    gather();
}

void DuskmereExtension::setTemporalBlend(float blend)
{
    blend = clampedFraction(blend, 0.99f, "temporalBlend");
    if (m_temporalBlend == blend)
        return;
    m_temporalBlend = blend;
    emit temporalBlendChanged();
    gather();
}

void DuskmereExtension::setFogEnergy(int lightType, float energy)
{
    energy = std::isfinite(energy) ? std::max(energy, 0.0f) : 0.0f;
    if (m_fogEnergy[lightType] == energy)
        return;
    m_fogEnergy[lightType] = energy;
    emit fogEnergyChanged();
    gather();
}

void DuskmereExtension::setIesTexture(QQuick3DTexture *texture)
{
    if (m_iesTexture == texture)
        return;
    m_iesTexture = texture;
    emit iesTextureChanged();
    gather();
}

void DuskmereExtension::setIesCount(int count)
{
    if (m_iesCount == count)
        return;
    if (count < 0) {
        qCWarning(lcFroxel, "DuskmereExtension.iesCount: %d is negative; using 0", count);
        count = 0;
    }
    m_iesCount = count;
    emit iesCountChanged();
    gather();
}

QQmlListProperty<Fog3DVolume> DuskmereExtension::fogVolumes()
{
    return { this, nullptr, &appendVolume, &volumeCount, &volumeAt, &clearVolumes };
}

QQmlListProperty<IESLightProfileIndex> DuskmereExtension::iesLightProfiles()
{
    return { this, nullptr, &appendProfile, &profileCount, &profileAt, &clearProfiles };
}

void DuskmereExtension::appendVolume(QQmlListProperty<Fog3DVolume> *list, Fog3DVolume *volume)
{
    auto *self = static_cast<DuskmereExtension *>(list->object);
    self->m_volumes.append(volume);
    self->gather();
}
qsizetype DuskmereExtension::volumeCount(QQmlListProperty<Fog3DVolume> *list)
{
    return static_cast<DuskmereExtension *>(list->object)->m_volumes.size();
}
Fog3DVolume *DuskmereExtension::volumeAt(QQmlListProperty<Fog3DVolume> *list, qsizetype index)
{
    return static_cast<DuskmereExtension *>(list->object)->m_volumes.value(index);
}
void DuskmereExtension::clearVolumes(QQmlListProperty<Fog3DVolume> *list)
{
    auto *self = static_cast<DuskmereExtension *>(list->object);
    self->m_volumes.clear();
    self->gather();
}
void DuskmereExtension::appendProfile(QQmlListProperty<IESLightProfileIndex> *list, IESLightProfileIndex *profile)
{
    auto *self = static_cast<DuskmereExtension *>(list->object);
    self->m_profiles.append(profile);
    self->gather();
}
qsizetype DuskmereExtension::profileCount(QQmlListProperty<IESLightProfileIndex> *list)
{
    return static_cast<DuskmereExtension *>(list->object)->m_profiles.size();
}
IESLightProfileIndex *DuskmereExtension::profileAt(QQmlListProperty<IESLightProfileIndex> *list, qsizetype index)
{
    return static_cast<DuskmereExtension *>(list->object)->m_profiles.value(index);
}
void DuskmereExtension::clearProfiles(QQmlListProperty<IESLightProfileIndex> *list)
{
    auto *self = static_cast<DuskmereExtension *>(list->object);
    self->m_profiles.clear();
    self->gather();
}

void DuskmereExtension::itemChange(ItemChange change, const ItemChangeData &value)
{
    extkit::ProviderObject::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    QQuick3DSceneManager *manager = value.sceneManager;
    disconnect(m_sceneConnection);
    if (manager) {
        m_sceneConnection = connect(manager, &QQuick3DSceneManager::windowChanged, this,
                                    [this, manager] { setWindow(manager->window()); });
    }
    setWindow(manager ? manager->window() : nullptr);
}

void DuskmereExtension::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    disconnect(m_frameConnection);
    m_window = window;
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
        if (view->extensionList().contains(const_cast<DuskmereExtension *>(this)))
            return view;
    }
    return nullptr;
}

FogFrameData DuskmereExtension::collect()
{
    FogFrameData frame;
    frame.froxelWidth = m_froxelWidth;
    frame.froxelHeight = m_froxelHeight;
    frame.froxelDepth = m_froxelDepth;
    // The depth slicing needs 0 < near < far; other values are replaced, with a warning for
    // each new bad pair (bindings may pass through one while both planes change).
    frame.nearPlane = std::isfinite(m_nearPlane) && m_nearPlane > 0.0f ? m_nearPlane : 1.0f;
    frame.farPlane = std::isfinite(m_farPlane) && m_farPlane > frame.nearPlane ? m_farPlane : frame.nearPlane * 1000.0f;
    frame.depthDistribution = m_depthDistribution;
    frame.temporalBlend = m_temporalBlend;
    const QPair<float, float> planes(m_nearPlane, m_farPlane);
    if ((frame.nearPlane != m_nearPlane || frame.farPlane != m_farPlane) && planes != m_warnedPlanes) {
        qCWarning(lcFroxel,
                  "DuskmereExtension: nearPlane %g and farPlane %g need 0 < nearPlane < farPlane; using %g and %g",
                  double(m_nearPlane), double(m_farPlane), double(frame.nearPlane), double(frame.farPlane));
        m_warnedPlanes = planes;
    }

    for (const QPointer<Fog3DVolume> &volume : std::as_const(m_volumes)) {
        if (!volume || !effectivelyVisible(volume))
            continue;
        if (frame.volumes.size() == fogMaxVolumes)
            break;
        FogVolumeData data;
        data.type = volume->type();
        data.localFromScene = volume->sceneTransform().inverted();
        data.extents = volume->extents();
        data.noiseOffset = volume->noiseOffset();
        data.color = extkit::linearFromSrgb(volume->color());
        data.density = volume->density();
        data.noiseScale = volume->noiseScale();
        data.heightEnabled = volume->heightEnabled();
        data.leastIntenseY = volume->leastIntenseY();
        data.mostIntenseY = volume->mostIntenseY();
        data.heightCurve = std::max(volume->heightCurve(), 0.01f);
        frame.volumes.append(data);
    }

    // The atlas: bytes as the texture data holds them, profiles stacked in rows.
    int atlasProfiles = 0;
    if (m_iesTexture) {
        QQuick3DTextureData *data = m_iesTexture->textureData();
        const QSize size = data ? data->size() : QSize();
        if (data && data->format() == QQuick3DTextureData::R32F && size.width() == iesAtlasWidth && size.height() > 0
            && size.height() % iesAtlasRowsPerProfile == 0
            && data->textureData().size() >= qsizetype(size.width()) * size.height() * 4) {
            frame.iesAtlas = data->textureData();
            frame.iesAtlasSize = size;
            atlasProfiles = std::min(m_iesCount, size.height() / iesAtlasRowsPerProfile);
        } else if (m_warnedAtlas != m_iesTexture) {
            qCWarning(lcFroxel, "DuskmereExtension.iesTexture: not an IES atlas (a Texture whose textureData is an "
                                "IESTextureData); no profiles apply");
            m_warnedAtlas = m_iesTexture;
        }
    }
    frame.iesCount = atlasProfiles;

    QList<QQuick3DAbstractLight *> lights;
    if (!m_view)
        m_view = findView();
    if (m_view) {
        collectLights(m_view->scene(), &lights);
        if (QQuick3DNode *imported = m_view->importScene())
            collectLights(imported, &lights);
    }
    for (QQuick3DAbstractLight *light : std::as_const(lights)) {
        if (light->brightness() <= 0.0f)
            continue;
        FogLightData data = lightData(light);
        data.color *= m_fogEnergy[data.type];
        if (data.color.isNull())
            continue; // a light the fog does not show (fog energy 0, or black)
        if (frame.lights.size() == fogMaxLights) {
            if (!m_warnedLights)
                qCWarning(lcFroxel, "DuskmereExtension: more than %d visible lights; the rest light no fog",
                          fogMaxLights);
            m_warnedLights = true;
            break;
        }
        for (const QPointer<IESLightProfileIndex> &profile : std::as_const(m_profiles)) {
            if (profile && profile->light() == light && profile->index() >= 0 && profile->index() < atlasProfiles) {
                data.iesProfile = profile->index();
                data.iesIntensity = profile->intensity();
            }
        }
        frame.lights.append(data);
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
    if (frame == m_frame)
        return;
    m_frame = std::move(frame);
    emit gathered();
    markChanged();
}

QSSGRenderGraphObject *DuskmereExtension::updateSpatialNode(QSSGRenderGraphObject *node)
{
    if (!node)
        node = new FroxelFogRenderer;
    auto *renderer = static_cast<FroxelFogRenderer *>(node);
    syncNode(renderer, snapshot());
    if (takeChanged())
        renderer->setFrameData(m_frame);
    return QQuick3DTextureProviderExtension::updateSpatialNode(node);
}

} // namespace gloam
