// The injection's `Scene` uniform block: the volumes and lights of a FogFrameData as plain vec4
// arrays (volumeData then lightData), each volume volumeVec4s and each light lightVec4s of them
// (layouts in shaders/froxel_medium.glsl and shaders/froxel_lights.glsl), then one vec4 of the
// scene's terms (sceneTerms: the ambient radiance, and the largest peak of the volumes' phase
// functions, which bounds what a light can add). The benchmark's per-pixel baseline reads the
// same packing from a texture.
#pragma once

#include "fogframedata.h"

#include <QByteArray>

namespace gloam {

class FogSceneBlock
{
public:
    static constexpr int volumeVec4s = 10; // FOG_VOLUME_VEC4S
    static constexpr int lightVec4s = 6;  // FOG_LIGHT_VEC4S
    static constexpr int volumeDataVec4s = fogMaxVolumes * volumeVec4s;
    static constexpr int lightDataVec4s = fogMaxLights * lightVec4s;
    static constexpr int vec4s = volumeDataVec4s + lightDataVec4s + 1;
    static constexpr int bytes = vec4s * 16;

    // The block for `frame`'s volumes and lights (at most fogMaxVolumes and fogMaxLights).
    static QByteArray pack(const FogFrameData &frame);

    // The peak of the Henyey-Greenstein phase function of asymmetry g, per steradian (at the
    // forward direction for g >= 0, the backward one below).
    static float phasePeak(float g);
};

} // namespace gloam
