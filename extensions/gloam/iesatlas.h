// Layout of the IES atlas, shared by IESTextureData (which writes it), the extension (which
// uploads it) and the froxel shader (which samples it; see shaders/froxel_lights.glsl).
//
// One R32F texture, IES_ATLAS_WIDTH texels wide; profile k fills rows
// k * IES_ATLAS_ROWS_PER_PROFILE up to (k + 1) * IES_ATLAS_ROWS_PER_PROFILE - 1.
//   column c: vertical angle   c * 180 / (IES_ATLAS_WIDTH - 1) degrees (0 = nadir, 180 = zenith)
//   row    r: horizontal angle r * 360 / IES_ATLAS_ROWS_PER_PROFILE degrees (wraps at 360)
// Each texel holds the candela toward that direction divided by the profile's peak candela,
// so 0..1. A profile that could not be read is all zeros.
#pragma once

#include <QByteArray>
#include <QList>

namespace gloam {

struct IesProfile;

constexpr int iesAtlasWidth = 128;            // vertical samples, 180/127 deg apart
constexpr int iesAtlasRowsPerProfile = 72;  // horizontal samples, 5 deg apart

// The atlas of `profiles` in list order (null entries stay empty), as R32F texel bytes.
QByteArray buildIesAtlas(const QList<const IesProfile *> &profiles);

} // namespace gloam
