// FroxelFogRenderer: render side of the froxel fog; see froxelfogrenderer.h.
#include "froxelfogrenderer.h"

struct FroxelFogRenderer::Gpu {};

FroxelFogRenderer::FroxelFogRenderer() = default;
FroxelFogRenderer::~FroxelFogRenderer() = default;

void FroxelFogRenderer::setFrameData(const FogFrameData &frame)
{
    m_frame = frame;
    m_frameDirty = true;
}

bool FroxelFogRenderer::ensureResources(QRhi *) { return false; }
bool FroxelFogRenderer::prepareData(QSSGFrameData &) { return false; }
void FroxelFogRenderer::prepareRender(QSSGFrameData &) {}
void FroxelFogRenderer::render(QSSGFrameData &) {}
void FroxelFogRenderer::resetForFrame() {}
