// The shared constants of the fog's C++ and shaders; see fogshaderdefines.h.
#include "fogshaderdefines.h"
#include "fogframedata.h"
#include "fogsceneblock.h"
#include "fogshadowmaps.h"
#include "froxelatlaslayout.h"
#include "iesatlas.h"

namespace gloam {

QByteArray fogShaderDefines()
{
    QByteArray out;
    // Appends one line per call, such as "#define FOG_MAX_VOLUMES 8", so the lines come out in
    // call order.
    auto define = [&out](const char *name, const QByteArray &value) {
        out += "#define " + QByteArray(name) + ' ' + value + '\n';
    };
    auto number = [](int value) { return QByteArray::number(value); };
    define("FOG_MAX_VOLUMES", number(fogMaxVolumes));
    define("FOG_MAX_LIGHTS", number(fogMaxLights));
    define("FOG_VOLUME_VEC4S", number(FogSceneBlock::volumeVec4s));
    // The values come from the enum itself, so reordering FogShape renumbers these macros too.
    // Sphere, value 0, gets no macro; Box is 1.
    define("FOG_SHAPE_BOX", number(int(FogShape::Box)));
    define("FOG_SHAPE_CYLINDER", number(int(FogShape::Cylinder)));
    define("FOG_SHAPE_CONE", number(int(FogShape::Cone)));
    define("FOG_SHAPE_WORLD", number(int(FogShape::World)));
    define("FOG_LIGHT_VEC4S", number(FogSceneBlock::lightVec4s));
    define("FOG_MAX_SHADOW_VIEWS", number(FogShadowMaps::maxViews));
    define("FOG_SHADOW_VIEW_VEC4S", number(FogShadowMaps::viewVec4s));
    // The suffix turns the integer into a floating-point literal, matching the kind that
    // FogShadowMaps stores as a float in each view's vec4.
    define("SHADOW_KIND_DISTANCE", number(FogShadowMaps::kindDistance) + ".0");
    define("SHADOW_KIND_NDC_DEPTH", number(FogShadowMaps::kindNdcDepth) + ".0");
    define("SHADOW_KIND_HEMISPHERE", number(FogShadowMaps::kindHemisphere) + ".0");
    define("FROXEL_GROUP_SIZE", number(FroxelAtlasLayout::groupSize));
    // Nine significant digits are enough for a 32-bit float to survive the trip through text
    // unchanged; fewer could give the shaders a slightly different value from the C++ one.
    define("FROXEL_ATLAS_MAGIC", QByteArray::number(double(FroxelAtlasLayout::headerMagic), 'g', 9));
    define("IES_ATLAS_WIDTH", number(iesAtlasWidth));
    define("IES_ATLAS_ROWS_PER_PROFILE", number(iesAtlasRowsPerProfile));
    return out;
}

} // namespace gloam
