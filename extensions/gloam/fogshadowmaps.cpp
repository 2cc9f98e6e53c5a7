// FogShadowMaps: the engine's shadow maps found for the fog's lights; see fogshadowmaps.h.
#include "fogshadowmaps.h"

#include <QtQuick3DRuntimeRender/private/qssglayerrenderdata_p.h>
#include <QtQuick3DRuntimeRender/private/qssgrenderlight_p.h>
#include <QtQuick3DRuntimeRender/private/qssgrendershadowmap_p.h>
#include <QtQuick3DRuntimeRender/ssg/qssgrendercontextcore.h>
#include <rhi/qrhi.h>
#include <cstring>

namespace gloam {

namespace {

// Depth offset before a froxel counts as behind an occluder, scene units: a fixed part, and
// two steps of the half-float texels over the view's depth range. A froxel is not a surface
// and cannot shadow itself; the offset only keeps the fog right at an occluder's lit face
// from flickering with the texels' rounding.
constexpr float biasUnits = 4.0f;
constexpr float biasPerRange = 2.0f / 2048.0f;

void put(float *&out, const QVector4D &v)
{
    for (int i = 0; i < 4; ++i)
        *out++ = v[i];
}

} // namespace

bool FogShadowMaps::update(QSSGFrameData &data, const QList<FogLightData> &lights)
{
    QByteArray block(blockBytes, '\0');
    QList<float> casters;
    QRhiTexture *atlas = nullptr;
    int shadowed = 0;
    quint32 shadowedMask = 0;

    QSSGLayerRenderData *layer = QSSGLayerRenderData::getCurrent(data);
    const QSSGRenderShadowMapPtr &manager = layer ? layer->getShadowMapManager() : QSSGRenderShadowMapPtr();
    if (layer && manager && layer->shadowMapPass.enabled)
        atlas = manager->shadowMapAtlasTexture();
    if (atlas) {
        float *lightOut = reinterpret_cast<float *>(block.data());
        float *viewOut = lightOut + fogMaxLights * 4;
        const QSize atlasSize = atlas->pixelSize();
        const bool yDown = !data.contextInterface()->rhiContext()->rhi()->isYUpInFramebuffer();
        int views = 0;
        for (qsizetype i = 0; i < std::min(lights.size(), qsizetype(fogMaxLights)); ++i) {
            const FogLightData &light = lights[i];
            if (!light.castsShadow || light.node == 0)
                continue;
            // The engine numbers its maps by the light's place in the layer's light list.
            qsizetype lightIndex = -1;
            for (qsizetype k = 0; k < layer->globalLights.size(); ++k) {
                const QSSGShaderLight &candidate = layer->globalLights[k];
                if (candidate.shadows && quint64(quintptr(candidate.light)) == light.node)
                    lightIndex = k;
            }
            const QSSGShadowMapEntry *entry = nullptr;
            for (qsizetype k = 0; lightIndex >= 0 && k < manager->shadowMapEntryCount() && !entry; ++k) {
                const QSSGShadowMapEntry *candidate = manager->shadowMapEntry(int(k));
                if (candidate && candidate->m_lightIndex == quint32(lightIndex)
                    && (light.type == FogLightData::Point) == (candidate->m_rhiDepthCube != nullptr))
                    entry = candidate;
            }
            if (!entry)
                continue;
            const int first = views;
            // One view of the map: where it lies in the atlas and how its texels store depth.
            auto putView = [&](const QMatrix4x4 &clipFromScene, const QVector3D &centre, int kind, float nearUnits,
                               float farUnits, const QSSGShadowMapEntry::AtlasEntry &place) {
                const float range = farUnits - nearUnits;
                if (!std::isfinite(range) || range <= 0.0f || views == maxViews)
                    return false;
                const float *m = clipFromScene.constData();
                for (int j = 0; j < 16; ++j)
                    *viewOut++ = m[j];
                put(viewOut, QVector4D(centre, float(kind)));
                put(viewOut, QVector4D(nearUnits, farUnits, float(place.layerIndex), biasUnits + biasPerRange * range));
                put(viewOut,
                    QVector4D(place.uOffset, place.vOffset, place.uvScale, float(atlasSize.width()) * place.uvScale));
                ++views;
                return true;
            };
            // The near end of a perspective view from its projection's z row, -(f+n)/(f-n) and
            // -2fn/(f-n) (well conditioned, unlike f from the same row); the far end is the
            // light's shadowMapFar, which the engine draws to.
            auto perspectiveNear = [](const QMatrix4x4 &projection) {
                return std::abs(projection(2, 3)) / (std::abs(projection(2, 2)) + 1.0f);
            };
            if (light.type == FogLightData::Point) {
                // Two hemispheres about the scene's z axis, centred on the light: the first
                // toward +z, the second toward -z, in the engine's cube-to-atlas layout.
                if (views + 2 > maxViews)
                    continue;
                const float nearUnits
                    = perspectiveNear(entry->m_lightViewProjection[0] * entry->m_lightCubeView[0].inverted());
                for (int h = 0; h < 2; ++h)
                    putView(QMatrix4x4(), light.position, kindHemisphere, nearUnits, entry->m_shadowMapFar,
                            entry->m_atlasInfo[h]);
            } else if (light.type == FogLightData::Spot) {
                const QMatrix4x4 sceneFromLight = entry->m_lightView.inverted();
                const QMatrix4x4 &clipFromScene = entry->m_lightViewProjection[0];
                putView(clipFromScene, sceneFromLight.map(QVector3D()), kindDistance,
                        perspectiveNear(clipFromScene * sceneFromLight), entry->m_shadowMapFar, entry->m_atlasInfo[0]);
            } else {
                // Each active cascade; an orthographic projection's z row is -2/(f-n) and
                // -(f+n)/(f-n).
                const QMatrix4x4 sceneFromLight = entry->m_lightView.inverted();
                const int cascades = int(std::clamp(entry->m_csmNumSplits + 1, 1u, 4u));
                for (int c = 0; c < cascades; ++c) {
                    if (c > 0 && entry->m_csmActive[c] <= 0.0f)
                        continue;
                    const QMatrix4x4 &clipFromScene = entry->m_lightViewProjection[c];
                    const QMatrix4x4 projection = clipFromScene * sceneFromLight;
                    const float p22 = projection(2, 2), p23 = projection(2, 3);
                    putView(clipFromScene, sceneFromLight.map(QVector3D()), kindNdcDepth, (p23 + 1.0f) / p22,
                            (p23 - 1.0f) / p22, entry->m_atlasInfo[c]);
                }
            }
            if (views == first)
                continue;
            // The engine draws its maps through the backend's clip-space correction, which on
            // a backend whose framebuffer has y down (Vulkan) turns them upside down against
            // the uncorrected view-projection it keeps.
            float *entryOut = lightOut + i * 4;
            put(entryOut, QVector4D(float(first), float(views - first), yDown ? 1.0f : 0.0f, 0.0f));
            ++shadowed;
            shadowedMask |= 1u << i;
        }
        // The casters the pass drew: a caster that moves or hides changes the maps without
        // any light or camera changing.
        for (const QSSGRenderableObjectHandle &handle : std::as_const(layer->shadowMapPass.shadowPassObjects)) {
            const QSSGBounds3 &bounds = handle.obj->globalBounds;
            casters << bounds.minimum.x() << bounds.minimum.y() << bounds.minimum.z() << bounds.maximum.x()
                    << bounds.maximum.y() << bounds.maximum.z();
        }
    }

    const quint64 atlasId = atlas ? atlas->globalResourceId() : 0;
    const bool changed = block != m_block || atlasId != m_atlasId || (shadowed > 0 && casters != m_casters);
    m_shadowingSwitched = shadowedMask != m_shadowedMask || (shadowed > 0 && casters.size() != m_casters.size());
    m_shadowedMask = shadowedMask;
    m_block = block;
    m_atlas = atlas;
    m_atlasId = atlasId;
    m_casters = casters;
    m_shadowedLights = shadowed;
    return changed;
}

} // namespace gloam
