// Resampling of IES profiles onto the regular angle grid of the atlas; see iesatlas.h.
#include "iesatlas.h"
#include "iesprofile.h"

#include <cstring>

namespace gloam {

QByteArray buildIesAtlas(const QList<const IesProfile *> &profiles)
{
    const qsizetype texelsPerProfile = qsizetype(iesAtlasWidth) * iesAtlasRowsPerProfile;
    QByteArray bytes(profiles.size() * texelsPerProfile * qsizetype(sizeof(float)), Qt::Uninitialized);
    // The buffer starts uninitialized and a skipped profile never writes its tile, so this fill is
    // what leaves that tile zero.
    std::memset(bytes.data(), 0, size_t(bytes.size()));
    float *texels = reinterpret_cast<float *>(bytes.data());
    for (qsizetype k = 0; k < profiles.size(); ++k) {
        const IesProfile *profile = profiles[k];
        const double peak = profile ? profile->peakCandela() : 0.0;
        // Also catches a profile whose candela values are all 0, where the division below would
        // give 0/0, a NaN texel.
        if (!(peak > 0.0))
            continue;
        float *tile = texels + k * texelsPerProfile;
        for (int row = 0; row < iesAtlasRowsPerProfile; ++row) {
            // Row 71 is 355 degrees, since 360 would repeat row 0; the columns divide by width - 1
            // instead, so column 127 lands on 180.
            const double horizontalDeg = row * 360.0 / iesAtlasRowsPerProfile;
            for (int column = 0; column < iesAtlasWidth; ++column) {
                const double verticalDeg = column * 180.0 / (iesAtlasWidth - 1);
                tile[row * iesAtlasWidth + column] = float(profile->sample(verticalDeg, horizontalDeg) / peak);
            }
        }
    }
    return bytes;
}

} // namespace gloam
