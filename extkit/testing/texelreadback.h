// Test support: the texels of a texture provider's output (QuadTextureProvider, the sky
// material's radiance cube, or any extkit::ProviderObject) as float RGBA, read back after
// the next frame. Link Quick3DExtKitTesting.
//
// Texel (x, y) of the result has its centre at uv ((x + 0.5) / w, (y + 0.5) / h): row 0 is
// at v near 0, the bottom; INPUT_UV [1,1] is texel (w - 1, h - 1). RGBA16F and RGBA32F
// come as they are stored, RGBA8 and R8/R16 as 0..1; single-channel formats fill x only.
#pragma once

#include <Quick3DExtKit/providernode.h>

class QObject;
class QQuickWindow;

namespace extkit::testing {

// Renders a frame of `window` and returns `provider`'s texels of `layer` (cube face 0..5:
// +X, -X, +Y, -Y, +Z, -Z) and mip `level`. Null on time-out or when `provider` is not a
// compat provider or has no output (e.g. its shader failed). The time-out is scaled by
// DEV_TEST_TIMEOUT_SCALE (tests/harness/testtimeouts.h).
TexelImage readTexels(QQuickWindow *window, QObject *provider, int layer = 0, int level = 0, int timeoutMs = 60000);

// Renders of `provider`'s output so far; -1 if it is not a compat provider.
qint64 renderCount(QObject *provider);

} // namespace extkit::testing
