// FogShadowMaps: the engine's own shadow maps, as the froxel injection samples them to shadow the
// fog (shaders/froxel_shadows.glsl).
//
// The engine draws a depth map for every light whose castsShadow is on, into one texture
// array (its shadow map atlas), in the frame's shadow pass, which runs before the texture
// providers of the frame; so the maps are this frame's when the fog is filled, match the
// shadows of the lit surfaces exactly and cost the fog no depth pass of its own. This class
// finds, on the render thread, the map of each of the fog's lights (by the light's engine
// node) and packs where it lies and how its depth is stored into the injection's `Shadows` block:
//   - spot lights: a perspective view from the light; a texel holds the distance from the
//     view's centre to the nearest occluder, as (distance - near) / (far - near);
//   - directional lights: one orthographic view per active cascade, fitted by the engine
//     around the shadow casters; a texel holds the depth as NDC z * 0.5 + 0.5;
//   - point lights: the engine draws a cube map and folds it into two hemispheres about the
//     scene's z axis (dual paraboloid, the +z half first), each a square of the atlas; a texel
//     holds the distance from the light as for a spot.
// The layout of that storage is the engine's (its private shadow-map entries); the fog's
// tests render occluders and compare with the geometry, so a change of it shows there.
#pragma once

#include "fogframedata.h"

#include <QByteArray>
#include <QList>
#include <QMatrix4x4>
#include <QVector4D>

class QRhiTexture;
class QSSGFrameData;

namespace gloam {

class FogShadowMaps
{
public:
    // Bytes of the injection shader's `Shadows` block (FOG_MAX_LIGHTS light entries, then
    // FOG_MAX_SHADOW_VIEWS views; layout in froxel_shadows.glsl).
    static constexpr int maxViews = 24;  // FOG_MAX_SHADOW_VIEWS
    static constexpr int viewVec4s = 7;  // FOG_SHADOW_VIEW_VEC4S
    static constexpr int blockBytes = (fogMaxLights + maxViews * viewVec4s) * 16;
    // What a view's texels hold (SHADOW_KIND_...): the distance from the view's centre as
    // (distance - near) / (far - near); NDC z * 0.5 + 0.5 of an orthographic view; the distance
    // as for the first, in a paraboloid map of a hemisphere.
    static constexpr int kindDistance = 1;
    static constexpr int kindNdcDepth = 2;
    static constexpr int kindHemisphere = 3;

    // Looks up this frame's maps of `lights` in the engine's shadow pass; returns whether
    // anything the fog reads of them changed since the last call (a light's view, the atlas,
    // or the casters that the pass drew).
    bool update(QSSGFrameData &data, const QList<FogLightData> &lights);

    // The engine's atlas (a 2D texture array, one channel), or null while no light casts.
    QRhiTexture *atlas() const { return m_atlas; }
    // The `Shadows` block for this frame's maps.
    const QByteArray &block() const { return m_block; }
    // How many of the lights got a map this frame (tests, benchmark).
    int shadowedLights() const { return m_shadowedLights; }
    // Whether the last update changed which lights have a map or how many casters the maps
    // show: a shadow or a caster switched on or off, a change made by hand rather than motion,
    // which the fog's history must not carry over (blended, the light a newly shown caster
    // blocks would linger in its shadow for the blend's time).
    bool shadowingSwitched() const { return m_shadowingSwitched; }

private:
    QRhiTexture *m_atlas = nullptr;
    QByteArray m_block = QByteArray(blockBytes, '\0');
    int m_shadowedLights = 0;
    quint32 m_shadowedMask = 0; // bit i: lights[i] got a map
    bool m_shadowingSwitched = false;
    // Everything update() compares: the block, the atlas's identity and the casters' bounds.
    QList<float> m_casters;
    quint64 m_atlasId = 0;
};

} // namespace gloam
