// The engine's support of glTF extensions (see extensionsupport.h).
#include "extensionsupport.h"

#include <QHash>
#include <QImageReader>

namespace scenefile {

ExtensionSupport extensionSupport(const QString &name)
{
    // Read by assimp and passed on by Qt's plugin (material keys such as
    // "$mat.clearcoat.factor", "$mat.transmission.factor", "$tex.uvtrafo"), or, for the
    // lights and the metadata, shown as the file says.
    static const QHash<QString, ExtensionSupport> known = {
        { QStringLiteral("KHR_lights_punctual"), { true, {} } },
        { QStringLiteral("KHR_materials_pbrSpecularGlossiness"), { true, {} } },
        { QStringLiteral("KHR_materials_unlit"), { true, {} } },
        { QStringLiteral("KHR_materials_clearcoat"), { true, {} } },
        { QStringLiteral("KHR_materials_transmission"), { true, {} } },
        { QStringLiteral("KHR_materials_volume"), { true, {} } },
        { QStringLiteral("KHR_materials_ior"), { true, {} } },
        { QStringLiteral("KHR_texture_transform"), { true, {} } },
        { QStringLiteral("KHR_draco_mesh_compression"), { true, {} } },
        { QStringLiteral("KHR_xmp_json_ld"), { true, {} } },
        // Read by assimp but not passed on by Qt's plugin, or not read at all.
        { QStringLiteral("KHR_materials_emissive_strength"),
          { false, QStringLiteral("emission shows at its base strength") } },
        { QStringLiteral("KHR_materials_sheen"), { false, QStringLiteral("materials show without their sheen") } },
        { QStringLiteral("KHR_materials_specular"),
          { false, QStringLiteral("materials show without their specular strength and colour") } },
        { QStringLiteral("KHR_materials_anisotropy"),
          { false, QStringLiteral("materials show without their anisotropy") } },
        { QStringLiteral("KHR_materials_iridescence"),
          { false, QStringLiteral("materials show without their iridescence") } },
        { QStringLiteral("KHR_materials_dispersion"),
          { false, QStringLiteral("materials show without their dispersion") } },
        { QStringLiteral("KHR_materials_diffuse_transmission"),
          { false, QStringLiteral("materials show without their diffuse transmission") } },
        // The engine shows the default materials only; the panel's "Variants" section
        // shows the others through a copy of the file (scenechoices.h).
        { QStringLiteral("KHR_materials_variants"), { true, {} } },
        { QStringLiteral("KHR_animation_pointer"),
          { false, QStringLiteral("animations of material, camera and light properties are dropped") } },
        { QStringLiteral("KHR_texture_basisu"),
          { false, QStringLiteral("KTX2 (Basis Universal) textures are not decoded and show as missing") } },
        { QStringLiteral("KHR_mesh_quantization"),
          { false, QStringLiteral("meshes with integer (quantized) positions, normals or texture coordinates "
                                  "show no geometry") } },
        { QStringLiteral("EXT_meshopt_compression"), { false, QStringLiteral("compressed buffers are not decoded") } },
        { QStringLiteral("EXT_mesh_gpu_instancing"),
          { false, QStringLiteral("instancing is not applied: each instanced mesh shows once, at its node") } },
    };
    // WebP images go through Qt's image reader, which reads them when its WebP plugin is
    // installed.
    if (name == QLatin1String("EXT_texture_webp")) {
        if (QImageReader::supportedImageFormats().contains("webp"))
            return { true, {} };
        return { false, QStringLiteral("WebP textures are not decoded (no WebP image plugin) and show as missing") };
    }
    return known.value(name);
}

} // namespace scenefile
