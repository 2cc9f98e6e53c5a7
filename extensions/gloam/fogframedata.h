// What the GUI side hands the render side each time the fog's inputs change: the grid, the
// volumes and the lights of the view's scene, gathered in one place (DuskmereExtension) and
// copied whole at synchronisation. Positions and directions are in the scene frame; colours
// are linear.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMatrix4x4>
#include <QSize>
#include <QVector3D>

namespace gloam {

// The most volumes and lights one froxel update takes; more are dropped with a warning.
constexpr int fogMaxVolumes = 8;
constexpr int fogMaxLights = 16;
// The most volumes of one update whose density a 3D texture shapes (each texture has a sampler
// of the injection's own); further textured volumes draw as without one, with a warning.
constexpr int fogMaxDensityTextures = 4;

// The volumes' shapes: Fog3DVolume::FogType in QML, FOG_SHAPE_* in the shaders.
enum class FogShape { Sphere, Box, Cylinder, Cone, World };

// A volume's density texture as its QQuick3DTextureData holds it (checked by
// fogdensitytexture.h: a single-channel format and as many bytes as its size asks), texels
// in rows along local +x, rows along +y, slices along +z.
struct FogDensityTextureData
{
    QByteArray texels; // implicitly shared with the texture data
    int width = 0, height = 0, depth = 0;
    int format = 0;    // QQuick3DTextureData::Format

    bool operator==(const FogDensityTextureData &) const = default;
};

struct FogVolumeData
{
    int type = 0;                 // Fog3DVolume::FogType
    QMatrix4x4 localFromScene;    // inverse of the volume node's scene transform
    QVector3D extents;            // half-sizes along the node's local axes, scene units
    QVector3D noiseOffset;        // scene units
    QVector3D color;              // linear scattering colour (albedo)
    float density = 0.0f;         // extinction per FOG_DENSITY_LENGTH scene units
    float noiseScale = 0.0f;      // noise frequency, cycles per 100 scene units; 0: no noise
    bool heightEnabled = false;
    float leastIntenseY = 0.0f, mostIntenseY = 0.0f, heightCurve = 1.0f; // scene units / exponent
    QVector3D emission;           // linear radiance per FOG_DENSITY_LENGTH scene units (colour x energy)
    float anisotropy = 0.3f;      // Henyey-Greenstein g, -0.9 .. 0.9
    float edgeFade = 0.1f;        // soft edge, fraction of the half-size
    int densityTexture = -1;      // index into FogFrameData::densityTextures, or -1

    bool operator==(const FogVolumeData &) const = default;
};

struct FogLightData
{
    enum Type { Directional = 0, Point = 1, Spot = 2 };
    int type = Point;
    QVector3D position;           // scene units
    QVector3D forward, right, up; // the light's scene axes; it shines along `forward`
    QVector3D color;              // linear colour times brightness
    QVector3D fade;               // constant, linear, quadratic fade (point and spot)
    float cosOuterHalfAngle = -1.0f, cosInnerHalfAngle = -1.0f; // spot cone
    int iesProfile = -1;          // row block of the atlas, or -1
    float iesIntensity = 0.0f;
    // The engine's node of the light (a QSSGNodeId), by which the render side finds the
    // shadow map the engine draws for it while castsShadow is on (fogshadowmaps.h).
    quint64 node = 0;
    bool castsShadow = false;

    bool operator==(const FogLightData &) const = default;
};

struct FogFrameData
{
    int froxelWidth = 0, froxelHeight = 0, froxelDepth = 0;
    float nearPlane = 1.0f, farPlane = 1000.0f; // scene units along the camera's forward
    float depthDistribution = 0.0f; // 0 linear .. 1 exponential slices (froxel_grid.glsl)
    float temporalBlend = 0.0f;     // weight of the reprojected previous grid; 0: no jitter, no history
    int selfShadowSteps = 0;        // steps of the march toward each light through the fog; 0: off
    QVector3D ambient;              // linear radiance that reaches the fog from every direction
    QList<FogVolumeData> volumes;
    QList<FogLightData> lights;
    QList<FogDensityTextureData> densityTextures; // at most fogMaxDensityTextures
    // The IES atlas as R32F bytes (implicitly shared with the texture data) and its size.
    QByteArray iesAtlas;
    QSize iesAtlasSize;
    int iesCount = 0;

    bool operator==(const FogFrameData &) const = default;
};

} // namespace gloam
