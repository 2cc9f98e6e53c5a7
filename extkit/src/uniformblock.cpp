// UniformBlock: a shader's uniform block and its buffer.
#include <Quick3DExtKit/uniformblock.h>

#include <Quick3DExtKit/rhiutil.h>

namespace extkit {

// Pairs a shader's uniform block with a zero-filled CPU copy and a GPU buffer of the same size;
// create() clears earlier state first, and upload() sends the whole copy, doing nothing without a
// buffer.
bool UniformBlock::create(QRhi *rhi, const QShader &shader, int binding, Diagnostics *diagnostics)
{
    reset();
    m_layout = UniformLayout::fromShader(shader, binding);
    // A missing block has size 0; the minimum still gives a buffer to bind.
    const int size = qMax(16, m_layout.size());
    m_buffer.reset(rhi->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, size));
    if (!createOrReport(m_buffer.get(), QStringLiteral("a %1-byte uniform buffer").arg(size), diagnostics)) {
        reset();
        return false;
    }
    m_bytes = QByteArray(size, '\0');
    return true;
}

void UniformBlock::reset()
{
    m_buffer.reset();
    m_layout = UniformLayout();
    m_bytes.clear();
}

void UniformBlock::upload(QRhiResourceUpdateBatch *batch) const
{
    if (m_buffer)
        batch->updateDynamicBuffer(m_buffer.get(), 0, m_bytes.size(), m_bytes.constData());
}

} // namespace extkit
