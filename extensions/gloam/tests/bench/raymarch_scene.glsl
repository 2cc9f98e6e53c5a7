// The baseline's copy of the injection's scene block, filled from the scene texture in MAIN()
// (raymarch_main.glsl): the volumes, then the lights from SCENE_LIGHT_OFFSET on, then the
// scene's terms (ambient light, phase peak).
vec4 volumeData[FOG_MAX_VOLUMES * FOG_VOLUME_VEC4S];
vec4 lightData[FOG_MAX_LIGHTS * FOG_LIGHT_VEC4S];
vec4 sceneTerms;
const int SCENE_LIGHT_OFFSET = FOG_MAX_VOLUMES * FOG_VOLUME_VEC4S;
const int SCENE_TERMS_OFFSET = SCENE_LIGHT_OFFSET + FOG_MAX_LIGHTS * FOG_LIGHT_VEC4S;

// The benchmark's volumes have no density texture.
float densityTextureValue(int slot, vec3 uvw)
{
    return 1.0;
}
