// One uniform block of a baked shader with the buffer that feeds it: the layout is read
// from the shader once, when the program is built, and the block's bytes are staged by
// member name and uploaded in one piece each frame.
#pragma once

#include "extkitglobal.h"
#include <Quick3DExtKit/diagnostics.h>
#include <Quick3DExtKit/uniformlayout.h>

#include <memory>
#include <rhi/qrhi.h>

namespace extkit {

class QUICK3DEXTKIT_EXPORT UniformBlock
{
public:
    // The block at `binding` of `shader` and a dynamic buffer of its size (at least 16
    // bytes, so that a block whose members were all optimised out still binds). False,
    // reported through `diagnostics` as "could not create <what>", when the driver refuses
    // the buffer; the block is empty then.
    bool create(QRhi *rhi, const QShader &shader, int binding, Diagnostics *diagnostics);
    void reset();

    bool isValid() const { return bool(m_buffer); }
    const UniformLayout &layout() const { return m_layout; }
    QRhiBuffer *buffer() const { return m_buffer.get(); }

    // Stages `value` for member `name` (UniformLayout::write's conversions); a member the
    // shader does not use is skipped. Staged values stay until written again.
    void write(const QByteArray &name, const QVariant &value, int element = 0)
    {
        m_layout.write(m_bytes, name, value, element);
    }
    // Copies the staged bytes into the buffer with `batch`.
    void upload(QRhiResourceUpdateBatch *batch) const;

private:
    UniformLayout m_layout;
    QByteArray m_bytes;
    std::unique_ptr<QRhiBuffer> m_buffer;
};

} // namespace extkit
