// Writes "torus_and_cone.glb", the scene the glTF inspector carries: four flat-shaded
// primitive shapes, two cameras and two spot lights (KHR_lights_punctual) in one
// binary glTF file. The output depends on nothing but this program, so running it
// again gives the same bytes; a test regenerates the file and compares it with the
// committed one.
//
// usage: gltf_make_scene [--light-only | --fixture KIND] OUTPUT.glb
// --light-only writes a test fixture instead: a scene of one spot light and nothing else
// (no mesh, material or camera). --fixture writes another of the inspector's fixtures:
//   bare            one sphere away from the origin, with no camera and no light
//   ring            a ring of 1 mm across (a unit torus under a node scaled to 1/1000)
//   city            400 towers on a square kilometre (under a node scaled by 50)
//   many-materials  167 cones of a material each and 14 cameras, no light
//   animated        a ball under an empty node, with three animations (see buildAnimatedScene)
//   hierarchy       a named tree of nodes four levels deep (see buildHierarchyScene)
//   scenes          two scenes, a blue ball and an orange tower; the second is the default
//   variants        a sand-coloured ball with two material variants, crimson and teal
//   findings        a file that opens with warnings and infos for the validation report
//                   (see buildFindingsScene)
#include "flatmesh.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int arrayBuffer = 34962;        // bufferView target of vertex attributes
constexpr int elementArrayBuffer = 34963; // bufferView target of indices

// Appends `bytes` to the single buffer as a view of its own, starting on a 4-byte
// boundary (the alignment of float accessors), and returns the view's index.
int addView(tinygltf::Model &model, const void *bytes, std::size_t size, int target)
{
    std::vector<unsigned char> &data = model.buffers[0].data;
    data.resize((data.size() + 3) / 4 * 4, 0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = data.size();
    view.byteLength = size;
    view.target = target;
    const auto *first = static_cast<const unsigned char *>(bytes);
    data.insert(data.end(), first, first + size);
    model.bufferViews.push_back(view);
    return int(model.bufferViews.size() - 1);
}

template<std::size_t N>
int addAttribute(tinygltf::Model &model, const std::vector<std::array<float, N>> &values, bool withBounds)
{
    tinygltf::Accessor accessor;
    accessor.bufferView = addView(model, values.data(), values.size() * sizeof(values[0]), arrayBuffer);
    accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    accessor.count = values.size();
    constexpr int types[] = { TINYGLTF_TYPE_SCALAR, TINYGLTF_TYPE_VEC2, TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4 };
    accessor.type = types[N - 1];
    if (withBounds) { // required for positions and animation times
        accessor.minValues.assign(N, std::numeric_limits<double>::max());
        accessor.maxValues.assign(N, std::numeric_limits<double>::lowest());
        for (const auto &v : values) {
            for (std::size_t c = 0; c < N; ++c) {
                accessor.minValues[c] = std::min(accessor.minValues[c], double(v[c]));
                accessor.maxValues[c] = std::max(accessor.maxValues[c], double(v[c]));
            }
        }
    }
    model.accessors.push_back(accessor);
    return int(model.accessors.size() - 1);
}

int addIndices(tinygltf::Model &model, const std::vector<std::uint16_t> &indices)
{
    tinygltf::Accessor accessor;
    accessor.bufferView = addView(model, indices.data(), indices.size() * sizeof(indices[0]), elementArrayBuffer);
    accessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    accessor.count = indices.size();
    accessor.type = TINYGLTF_TYPE_SCALAR;
    model.accessors.push_back(accessor);
    return int(model.accessors.size() - 1);
}

// A triangle primitive of `shape` with its own accessors, and `material`.
tinygltf::Primitive addPrimitive(tinygltf::Model &model, const FlatMesh &shape, int material)
{
    tinygltf::Primitive primitive;
    primitive.attributes["POSITION"] = addAttribute(model, shape.positions, true);
    primitive.attributes["NORMAL"] = addAttribute(model, shape.normals, false);
    primitive.attributes["TEXCOORD_0"] = addAttribute(model, shape.uvs, false);
    primitive.indices = addIndices(model, shape.indices);
    primitive.material = material;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    return primitive;
}

int addMesh(tinygltf::Model &model, const std::string &name, const tinygltf::Primitive &primitive)
{
    tinygltf::Mesh mesh;
    mesh.name = name;
    mesh.primitives.push_back(primitive);
    model.meshes.push_back(mesh);
    return int(model.meshes.size() - 1);
}

int addMesh(tinygltf::Model &model, const std::string &name, const FlatMesh &shape, int material)
{
    return addMesh(model, name, addPrimitive(model, shape, material));
}

// A double-sided metallic-roughness material, not metallic, of medium roughness;
// `baseColor` is linear RGB.
int addMaterial(tinygltf::Model &model, const std::string &name, std::array<double, 3> baseColor)
{
    tinygltf::Material material;
    material.name = name;
    material.doubleSided = true;
    material.pbrMetallicRoughness.baseColorFactor = { baseColor[0], baseColor[1], baseColor[2], 1.0 };
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    material.pbrMetallicRoughness.roughnessFactor = 0.5;
    model.materials.push_back(material);
    return int(model.materials.size() - 1);
}

// A white spot light with no range limit; intensity in candela, cone angles in radians.
int addSpotLight(tinygltf::Model &model, const std::string &name, double intensityCd, double innerConeRad,
                 double outerConeRad)
{
    tinygltf::Light light;
    light.name = name;
    light.type = "spot";
    light.color = { 1.0, 1.0, 1.0 };
    light.intensity = intensityCd;
    light.spot.innerConeAngle = innerConeRad;
    light.spot.outerConeAngle = outerConeRad;
    model.lights.push_back(light);
    return int(model.lights.size() - 1);
}

struct Placement
{
    std::vector<double> translation; // empty: none
    std::vector<double> rotation;    // unit quaternion (x, y, z, w); empty: none
};

// The rotations are written as unit quaternions: normalising here keeps them unit
// however their components were rounded.
std::vector<double> unitQuaternion(double x, double y, double z, double w)
{
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    return { x / length, y / length, z / length, w / length };
}

int addNode(tinygltf::Model &model, const std::string &name, const Placement &placement)
{
    tinygltf::Node node;
    node.name = name;
    node.translation = placement.translation;
    node.rotation = placement.rotation;
    model.nodes.push_back(node);
    return int(model.nodes.size() - 1);
}

// An empty model using and requiring KHR_lights_punctual.
tinygltf::Model emptyModel()
{
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "scenepick scene generator (tinygltf)";
    model.extensionsUsed = { "KHR_lights_punctual" };
    model.extensionsRequired = { "KHR_lights_punctual" };
    return model;
}

tinygltf::Model buildLightOnlyScene()
{
    tinygltf::Model model = emptyModel();
    const int light = addSpotLight(model, "Lamp", 54.35, 0.3338, 0.3927);
    const int node = addNode(model, "LampNode", { { 0.0, 5.0, 0.0 }, unitQuaternion(-0.7071, 0.0, 0.0, 0.7071) });
    model.nodes[node].light = light;
    tinygltf::Scene scene;
    scene.name = "Scene";
    scene.nodes = { node };
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    return model;
}

// A model with one scene of `nodes` as its default.
void addDefaultScene(tinygltf::Model &model, std::vector<int> nodes)
{
    tinygltf::Scene scene;
    scene.name = "Scene";
    scene.nodes = std::move(nodes);
    model.scenes.push_back(scene);
    model.defaultScene = int(model.scenes.size() - 1);
}

// A model without extensions and with one (empty) buffer.
tinygltf::Model plainModel()
{
    tinygltf::Model model = emptyModel();
    model.extensionsUsed.clear();
    model.extensionsRequired.clear();
    model.buffers.resize(1);
    return model;
}

// One orange sphere of radius 1 at (3, 1, -2), nothing to see it through, nothing to light it.
tinygltf::Model buildBareScene()
{
    tinygltf::Model model = plainModel();
    const int material = addMaterial(model, "Clay", { 0.8000, 0.3000, 0.0500 });
    const int mesh = addMesh(model, "Ball", sphereMesh(1.0, 32, 16), material);
    const int node = addNode(model, "Ball", { { 3.0, 1.0, -2.0 }, {} });
    model.nodes[node].mesh = mesh;
    addDefaultScene(model, { node });
    return model;
}

// A torus of 1 mm's diameter, scaled down by its node and moved off the origin by 2 mm.
tinygltf::Model buildRingScene()
{
    tinygltf::Model model = plainModel();
    const int material = addMaterial(model, "Gold", { 0.8000, 0.5000, 0.0500 });
    const int mesh = addMesh(model, "Ring", torusMesh(0.4, 0.1, 32, 12), material);
    const int node = addNode(model, "Ring", { { 0.002, 0.0, 0.0 }, unitQuaternion(0.3827, 0.0, 0.0, 0.9239) });
    model.nodes[node].mesh = mesh;
    model.nodes[node].scale = { 0.001, 0.001, 0.001 };
    addDefaultScene(model, { node });
    return model;
}

// 20 by 20 towers of 20 m by 20 m, 20 to 200 m tall, on a 1 km square: unit boxes placed
// and stretched in the units of a parent node that scales them by 50.
tinygltf::Model buildCityScene()
{
    constexpr int blocks = 20;
    constexpr double scale = 50.0;
    tinygltf::Model model = plainModel();
    const int material = addMaterial(model, "Concrete", { 0.6000, 0.6000, 0.5500 });
    const int mesh = addMesh(model, "Tower", cylinderMesh(0.7071, 0.5, 4), material);
    const int city = addNode(model, "City", {});
    model.nodes[city].scale = { scale, scale, scale };
    for (int i = 0; i < blocks * blocks; ++i) {
        const int row = i / blocks, column = i % blocks;
        const double heightUnits = (20.0 + 180.0 * ((row * 7 + column * 13) % 10) / 9.0) / scale;
        const double spacingUnits = 1000.0 / blocks / scale;
        const int tower = addNode(model, "Tower" + std::to_string(i),
                                  { { (column - (blocks - 1) / 2.0) * spacingUnits, heightUnits / 2,
                                      (row - (blocks - 1) / 2.0) * spacingUnits },
                                    unitQuaternion(0.0, 0.3827, 0.0, 0.9239) });
        model.nodes[tower].mesh = mesh;
        model.nodes[tower].scale = { 0.4, heightUnits, 0.4 };
        model.nodes[city].children.push_back(tower);
    }
    addDefaultScene(model, { city });
    return model;
}

// One channel of an animation: `values` (N components each) at `timesS` for `path` of `node`.
template<std::size_t N>
void addChannel(tinygltf::Model &model, tinygltf::Animation &animation, int node, const char *path,
                const char *interpolation, const std::vector<std::array<float, 1>> &timesS,
                const std::vector<std::array<float, N>> &values)
{
    tinygltf::AnimationSampler sampler;
    sampler.input = addAttribute(model, timesS, true);
    sampler.output = addAttribute(model, values, false);
    sampler.interpolation = interpolation;
    animation.samplers.push_back(sampler);
    tinygltf::AnimationChannel channel;
    channel.sampler = int(animation.samplers.size() - 1);
    channel.target_node = node;
    channel.target_path = path;
    animation.channels.push_back(channel);
}

// A ball of radius 0.5 at (0, 0.5, 0) under an empty node "Base", and three animations:
// "Hop" moves the ball up by 2 and down again (linear, keys at 0, 1 and 2 s), "Spin" turns
// the base about the vertical by 180 degrees in 2 s (linear, keys every 90 degrees) and
// "Pulse" scales the ball by 1.5 between 0.5 and 1 s (step). Its material has a white
// texture of 16 by 8 pixels.
tinygltf::Model buildAnimatedScene()
{
    tinygltf::Model model = plainModel();
    const int material = addMaterial(model, "Rubber", { 0.1000, 0.3000, 0.8000 });
    // A white base-colour texture of 16 by 8 pixels, embedded.
    tinygltf::Image image;
    image.name = "White";
    image.width = 16;
    image.height = 8;
    image.component = 4;
    image.bits = 8;
    image.pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image.image.assign(std::size_t(image.width) * image.height * image.component, 255);
    image.mimeType = "image/png";
    model.images.push_back(image);
    tinygltf::Texture texture;
    texture.source = 0;
    model.textures.push_back(texture);
    model.materials[material].pbrMetallicRoughness.baseColorTexture.index = 0;
    const int mesh = addMesh(model, "Ball", sphereMesh(0.5, 32, 16), material);
    const int base = addNode(model, "Base", {});
    const int ball = addNode(model, "Ball", { { 0.0, 0.5, 0.0 }, {} });
    model.nodes[ball].mesh = mesh;
    model.nodes[base].children = { ball };
    addDefaultScene(model, { base });

    const float s = std::sqrt(0.5f);
    tinygltf::Animation hop;
    hop.name = "Hop";
    addChannel<3>(model, hop, ball, "translation", "LINEAR", { { 0 }, { 1 }, { 2 } },
                  { { 0, 0.5f, 0 }, { 0, 2.5f, 0 }, { 0, 0.5f, 0 } });
    tinygltf::Animation spin;
    spin.name = "Spin";
    addChannel<4>(model, spin, base, "rotation", "LINEAR", { { 0 }, { 1 }, { 2 } },
                  { { 0, 0, 0, 1 }, { 0, s, 0, s }, { 0, 1, 0, 0 } });
    tinygltf::Animation pulse;
    pulse.name = "Pulse";
    addChannel<3>(model, pulse, ball, "scale", "STEP", { { 0 }, { 0.5f }, { 1 } },
                  { { 1, 1, 1 }, { 1.5f, 1.5f, 1.5f }, { 1, 1, 1 } });
    model.animations = { hop, spin, pulse };
    return model;
}

// A long panel: 167 cones in a row, each with a material of its own, sharing one set of
// accessors, and 14 perspective cameras looking at them from further and further away.
tinygltf::Model buildManyMaterialsScene()
{
    constexpr int materialCount = 167;
    constexpr int cameraCount = 14;
    tinygltf::Model model = plainModel();
    const tinygltf::Primitive cone = addPrimitive(model, coneMesh(0.4, 0.5, 8), -1);
    std::vector<int> roots;
    for (int i = 0; i < materialCount; ++i) {
        const double hue = double(i) / materialCount;
        tinygltf::Primitive primitive = cone;
        primitive.material = addMaterial(model, "Material" + std::to_string(i), { hue, 0.5, 1.0 - hue });
        const int node
            = addNode(model, "Cone" + std::to_string(i), { { i - (materialCount - 1) / 2.0, 0.0, 0.0 }, {} });
        model.nodes[node].mesh = addMesh(model, "Cone" + std::to_string(i), primitive);
        roots.push_back(node);
    }
    for (int i = 0; i < cameraCount; ++i) {
        tinygltf::Camera camera;
        camera.name = "View" + std::to_string(i);
        camera.type = "perspective";
        camera.perspective.yfov = 0.8;
        camera.perspective.znear = 0.1;
        camera.perspective.zfar = 1000.0;
        model.cameras.push_back(camera);
        const int node = addNode(model, "Camera" + std::to_string(i), { { 0.0, 2.0, 20.0 + 10.0 * i }, {} });
        model.nodes[node].camera = i;
        roots.push_back(node);
    }
    addDefaultScene(model, roots);
    return model;
}

// A tree of nodes under "Root", seen through the camera "Eye" and lit by the spot light
// "Lamp" (both children of Root): "Arm" (a red post at x = -2, turned by 90 degrees about
// the vertical and scaled by 0.8) holds "Hand" (a blue ball 1.5 above it), which holds
// "Finger" (a red ball 1 above that); "Tower" (a blue post at x = 2) holds an unnamed red
// ball placed 1.5 above it by a matrix. "Red" is used by Arm, Finger and the unnamed
// ball, "Blue" by Hand and Tower.
tinygltf::Model buildHierarchyScene()
{
    tinygltf::Model model = emptyModel();
    model.buffers.resize(1);
    const int red = addMaterial(model, "Red", { 0.8000, 0.0500, 0.0500 });
    const int blue = addMaterial(model, "Blue", { 0.0500, 0.1000, 0.8000 });
    const int redPost = addMesh(model, "RedPost", cylinderMesh(0.3, 0.5, 16), red);
    const int bluePost = addMesh(model, "BluePost", cylinderMesh(0.3, 0.5, 16), blue);
    const int redBall = addMesh(model, "RedBall", sphereMesh(0.3, 24, 12), red);
    const int blueBall = addMesh(model, "BlueBall", sphereMesh(0.4, 24, 12), blue);

    tinygltf::Camera camera;
    camera.name = "EyeCamera";
    camera.type = "perspective";
    camera.perspective.yfov = 0.8; // radians, vertical
    camera.perspective.znear = 0.1;
    camera.perspective.zfar = 100.0;
    model.cameras.push_back(camera);
    const int lamp = addSpotLight(model, "LampLight", 200.0, 0.6, 0.9);

    const int root = addNode(model, "Root", {});
    const int arm = addNode(model, "Arm", { { -2.0, 0.0, 0.0 }, unitQuaternion(0.0, 0.7071, 0.0, 0.7071) });
    model.nodes[arm].scale = { 0.8, 0.8, 0.8 };
    model.nodes[arm].mesh = redPost;
    const int hand = addNode(model, "Hand", { { 0.0, 1.5, 0.0 }, {} });
    model.nodes[hand].mesh = blueBall;
    const int finger = addNode(model, "Finger", { { 0.0, 1.0, 0.0 }, {} });
    model.nodes[finger].mesh = redBall;
    const int tower = addNode(model, "Tower", { { 2.0, 0.0, 0.0 }, {} });
    model.nodes[tower].mesh = bluePost;
    const int unnamed = addNode(model, "", {});
    model.nodes[unnamed].matrix = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1.5, 0, 1 }; // column by column
    model.nodes[unnamed].mesh = redBall;
    // Both look down their -z: the camera from in front, the lamp from above it.
    const int eye = addNode(model, "Eye", { { 0.0, 1.2, 8.0 }, {} });
    model.nodes[eye].camera = 0;
    const int lampNode = addNode(model, "Lamp", { { 0.0, 6.0, 6.0 }, unitQuaternion(-0.3827, 0.0, 0.0, 0.9239) });
    model.nodes[lampNode].light = lamp;

    model.nodes[root].children = { arm, tower, eye, lampNode };
    model.nodes[arm].children = { hand };
    model.nodes[hand].children = { finger };
    model.nodes[tower].children = { unnamed };
    addDefaultScene(model, { root });
    return model;
}

// Two scenes of one shape each at the origin: "Ball scene" a blue sphere of radius 1,
// "Tower scene" (the default) an orange upright box of 1.4 by 2 by 1.4.
tinygltf::Model buildScenesScene()
{
    tinygltf::Model model = plainModel();
    const int blue = addMaterial(model, "Blue", { 0.0500, 0.2000, 0.8000 });
    const int orange = addMaterial(model, "Orange", { 0.8000, 0.3500, 0.0500 });
    const int ball = addNode(model, "Ball", {});
    model.nodes[ball].mesh = addMesh(model, "Ball", sphereMesh(1.0, 32, 16), blue);
    const int tower = addNode(model, "Tower", {});
    model.nodes[tower].mesh = addMesh(model, "Tower", cylinderMesh(1.0, 1.0, 4), orange);
    tinygltf::Scene ballScene;
    ballScene.name = "Ball scene";
    ballScene.nodes = { ball };
    tinygltf::Scene towerScene;
    towerScene.name = "Tower scene";
    towerScene.nodes = { tower };
    model.scenes = { ballScene, towerScene };
    model.defaultScene = 1;
    return model;
}

// A sphere of radius 1 in "Sand", with the variants "Crimson paint" and "Teal paint"
// (KHR_materials_variants) mapping its primitive to the materials "Crimson" and "Teal".
tinygltf::Model buildVariantsScene()
{
    using tinygltf::Value;
    tinygltf::Model model = plainModel();
    const int sand = addMaterial(model, "Sand", { 0.8000, 0.6000, 0.3000 });
    const int crimson = addMaterial(model, "Crimson", { 0.8000, 0.0500, 0.0500 });
    const int teal = addMaterial(model, "Teal", { 0.0500, 0.5000, 0.6000 });
    tinygltf::Primitive primitive = addPrimitive(model, sphereMesh(1.0, 32, 16), sand);
    auto mapping = [](int material, int variant) {
        return Value(
            Value::Object { { "material", Value(material) }, { "variants", Value(Value::Array { Value(variant) }) } });
    };
    primitive.extensions["KHR_materials_variants"]
        = Value(Value::Object { { "mappings", Value(Value::Array { mapping(crimson, 0), mapping(teal, 1) }) } });
    const int node = addNode(model, "Ball", {});
    model.nodes[node].mesh = addMesh(model, "Ball", primitive);
    auto variant = [](const char *name) { return Value(Value::Object { { "name", Value(name) } }); };
    model.extensions["KHR_materials_variants"] = Value(
        Value::Object { { "variants", Value(Value::Array { variant("Crimson paint"), variant("Teal paint") }) } });
    model.extensionsUsed = { "KHR_materials_variants" };
    addDefaultScene(model, { node });
    return model;
}

// A file that opens, of which the validation report has something to say:
//   meshes[0] "Ball" (sphere) has positions without min and max     info
//   meshes[1] "Dots" is a primitive of points                       warning
//   materials[1] "Spare" is used by nothing                         info
//   nodes[0] "Ball" has a rotation of length 1.01                   info
//   nodes[1] (Dots) has no name                                     info
//   nodes[2] "Mirror" shows the ball mirrored (scale -1 in x)       warning
tinygltf::Model buildFindingsScene()
{
    tinygltf::Model model = plainModel();
    const int clay = addMaterial(model, "Clay", { 0.8000, 0.3000, 0.0500 });
    addMaterial(model, "Spare", { 0.2000, 0.8000, 0.2000 });
    const FlatMesh sphere = sphereMesh(1.0, 16, 8);
    tinygltf::Primitive unbounded = addPrimitive(model, sphere, clay);
    unbounded.attributes["POSITION"] = addAttribute(model, sphere.positions, false);
    tinygltf::Primitive dots = addPrimitive(model, sphere, clay);
    dots.mode = TINYGLTF_MODE_POINTS;
    dots.indices = -1;
    const int ball = addNode(model, "Ball", { {}, { 0.0, 0.0, 0.0, 1.01 } });
    model.nodes[ball].mesh = addMesh(model, "Ball", unbounded);
    const int dotsNode = addNode(model, "", { { 0.0, 2.5, 0.0 }, {} });
    model.nodes[dotsNode].mesh = addMesh(model, "Dots", dots);
    const int mirror = addNode(model, "Mirror", { { 3.0, 0.0, 0.0 }, {} });
    model.nodes[mirror].mesh = model.nodes[ball].mesh;
    model.nodes[mirror].scale = { -1.0, 1.0, 1.0 };
    addDefaultScene(model, { ball, dotsNode, mirror });
    return model;
}

tinygltf::Model buildScene()
{
    tinygltf::Model model = emptyModel();
    model.buffers.resize(1);

    // Materials in the file's order; base colours are linear.
    const int sphereMaterial = addMaterial(model, "SphereMaterial", { 0.1141, 0.8000, 0.7096 });
    const int cylinderMaterial = addMaterial(model, "CylinderMaterial", { 0.8000, 0.1034, 0.2255 });
    const int torusMaterial = addMaterial(model, "TorusMaterial", { 0.1781, 0.0864, 0.8000 });
    const int coneMaterial = addMaterial(model, "ConeMaterial", { 0.1055, 0.8000, 0.0346 });

    const int torusMeshIndex = addMesh(model, "Torus", torusMesh(1.0, 0.25, 48, 12), torusMaterial);
    const int cylinderMeshIndex = addMesh(model, "Cylinder", cylinderMesh(1.0, 1.0, 32), cylinderMaterial);
    const int sphereMeshIndex = addMesh(model, "Sphere", sphereMesh(1.0, 32, 16), sphereMaterial);
    const int coneMeshIndex = addMesh(model, "Cone", coneMesh(1.0, 1.0, 32), coneMaterial);

    tinygltf::Camera perspective;
    perspective.name = "PerspectiveCamera";
    perspective.type = "perspective";
    perspective.perspective.yfov = 0.3996; // radians, vertical
    perspective.perspective.aspectRatio = 16.0 / 9.0;
    perspective.perspective.znear = 0.1;
    perspective.perspective.zfar = 100.0;
    model.cameras.push_back(perspective);
    tinygltf::Camera orthographic;
    orthographic.name = "OrthographicCamera";
    orthographic.type = "orthographic";
    orthographic.orthographic.xmag = 50.0; // half-width
    orthographic.orthographic.ymag = 28.125; // half-height
    orthographic.orthographic.znear = 0.1;
    orthographic.orthographic.zfar = 100.0;
    model.cameras.push_back(orthographic);

    const int spotA = addSpotLight(model, "Spot", 54.35, 0.5388, 0.6338);
    const int spotB = addSpotLight(model, "Spot.001", 54.35, 0.3338, 0.3927);

    // Nodes: the camera looks down its -z, a spot light shines down its -z.
    const int mainCamera
        = addNode(model, "MainCamera", { { 7.359, 4.958, 6.926 }, unitQuaternion(-0.2100, 0.3858, 0.0906, 0.8938) });
    const int torus = addNode(model, "Torus", {});
    const int cylinder = addNode(model, "Cylinder", { { 0.0, 0.0, -2.55 }, {} });
    const int sphere = addNode(model, "Sphere", { { 0.0, 1.84, 0.0 }, {} });
    const int cone = addNode(model, "Cone", {});
    const int secondaryCamera
        = addNode(model, "SecondaryCamera", { { -25.23, 0.0, -12.33 }, unitQuaternion(0.0, -0.8305, 0.0, 0.5570) });
    const int spotANode
        = addNode(model, "SpotA", { { -25.23, 3.959, -12.33 }, unitQuaternion(-0.5867, -0.5848, 0.2981, 0.4743) });
    const int spotBNode
        = addNode(model, "SpotB", { { -0.1219, 9.260, 19.36 }, unitQuaternion(-0.2386, 0.1949, 0.6081, 0.7317) });

    model.nodes[mainCamera].camera = 0;
    model.nodes[secondaryCamera].camera = 1;
    model.nodes[torus].mesh = torusMeshIndex;
    model.nodes[cylinder].mesh = cylinderMeshIndex;
    model.nodes[sphere].mesh = sphereMeshIndex;
    model.nodes[cone].mesh = coneMeshIndex;
    model.nodes[spotANode].light = spotA;
    model.nodes[spotBNode].light = spotB;
    model.nodes[torus].children = { cylinder };
    model.nodes[cylinder].children = { sphere };

    tinygltf::Scene scene;
    scene.name = "Scene";
    scene.nodes = { mainCamera, torus, cone, secondaryCamera, spotANode, spotBNode };
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    return model;
}

} // namespace

int main(int argc, char **argv)
{
    using Builder = tinygltf::Model (*)();
    const struct
    {
        const char *name;
        Builder build;
    } fixtures[] = { { "bare", buildBareScene },         { "ring", buildRingScene },
                     { "city", buildCityScene },         { "many-materials", buildManyMaterialsScene },
                     { "animated", buildAnimatedScene }, { "hierarchy", buildHierarchyScene },
                     { "scenes", buildScenesScene },     { "variants", buildVariantsScene },
                     { "findings", buildFindingsScene } };
    Builder build = argc == 2 ? buildScene : nullptr;
    if (argc == 3 && std::strcmp(argv[1], "--light-only") == 0)
        build = buildLightOnlyScene;
    for (const auto &fixture : fixtures) {
        if (argc == 4 && std::strcmp(argv[1], "--fixture") == 0 && std::strcmp(argv[2], fixture.name) == 0)
            build = fixture.build;
    }
    if (!build) {
        std::fprintf(stderr, "usage: %s [--light-only | --fixture KIND] OUTPUT.glb\n", argv[0]);
        return 2;
    }
    const char *output = argv[argc - 1];
    try {
        const tinygltf::Model model = build();
        tinygltf::TinyGLTF writer;
        if (!writer.WriteGltfSceneToFile(&model, output, true, true, false, true)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], output);
            return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
