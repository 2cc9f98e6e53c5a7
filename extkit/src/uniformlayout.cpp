// Uniform block layout read from a baked shader, and typed writes into it.
#include <Quick3DExtKit/uniformlayout.h>

#include <QtGui/qcolor.h>
#include <QtGui/qmatrix4x4.h>
#include <QtGui/qvector2d.h>
#include <QtGui/qvector3d.h>
#include <QtGui/qvector4d.h>
#include <cmath>
#include <cstring>

namespace extkit {

// Records where each member of one uniform block lies, taken from the baked shader's reflection,
// and writes QVariant values to those places in a byte buffer. fromShader() builds the table,
// find() looks a name up in it, and write() converts the value to the member's type before
// copying. An unknown name or unsuitable value makes write() return false and leaves the member's
// bytes as they were.
UniformLayout UniformLayout::fromShader(const QShader &shader, int binding)
{
    UniformLayout layout;
    const auto blocks = shader.description().uniformBlocks();
    for (const auto &block : blocks) {
        if (block.binding != binding)
            continue;
        layout.m_size = block.size;
        for (const auto &m : block.members) {
            // Dimensions multiply into one flat count, so a [2][3] array has 6 elements; a member
            // that is no array keeps 1.
            int elements = 1;
            for (int dim : m.arrayDims)
                elements *= dim;
            // The reflection leaves the stride of a matrix array at 0; its size is the whole array.
            const int stride = m.arrayStride > 0 ? m.arrayStride : m.size / elements;
            // For a mat4[3] of 192 bytes with no reported stride, the stride is 192 / 3 = 64. For
            // a single member it equals the member's size.
            layout.m_members.append({ m.name, m.type, m.offset, m.size, elements, stride });
        }
    }
    return layout;
}

const UniformLayout::Member *UniformLayout::find(const QByteArray &name) const
{
    for (const Member &m : m_members) {
        if (m.name == name)
            return &m;
    }
    return nullptr;
}

bool UniformLayout::contains(const QByteArray &name) const
{
    return find(name) != nullptr;
}

namespace {

bool toFloats(const QVariant &v, float *out, int count)
{
    switch (v.metaType().id()) {
    case QMetaType::QVector2D: {
        const auto x = v.value<QVector2D>();
        out[0] = x.x();
        out[1] = x.y();
        return count == 2;
    }
    case QMetaType::QVector3D: {
        const auto x = v.value<QVector3D>();
        out[0] = x.x();
        out[1] = x.y();
        out[2] = x.z();
        return count == 3;
    }
    case QMetaType::QVector4D: {
        const auto x = v.value<QVector4D>();
        out[0] = x.x();
        out[1] = x.y();
        out[2] = x.z();
        out[3] = x.w();
        return count == 4;
    }
    case QMetaType::QColor: {
        const QColor c = v.value<QColor>();
        out[0] = c.redF();
        out[1] = c.greenF();
        out[2] = c.blueF();
        out[3] = c.alphaF();
        return count == 4;
    }
    default: break;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || count != 1)
        return false;
    out[0] = float(d);
    return true;
}

} // namespace

bool UniformLayout::write(QByteArray &buffer, const QByteArray &name, const QVariant &value, int element) const
{
    const Member *m = find(name);
    if (!m || element < 0 || element >= m->elements)
        return false;
    // Grown with zeros to the full block, so the copy below stays inside the buffer and members
    // not yet written read as 0.
    if (buffer.size() < m_size)
        buffer.resize(m_size, '\0');
    // The stride, not the element's own size, separates elements: std140 puts a float array's
    // entries 16 bytes apart, so element 2 starts at offset + 32.
    char *dst = buffer.data() + m->offset + element * m->arrayStride;

    switch (m->type) {
    case QShaderDescription::Float:
    case QShaderDescription::Vec2:
    case QShaderDescription::Vec3:
    case QShaderDescription::Vec4: {
        const int count = m->type == QShaderDescription::Float  ? 1
                          : m->type == QShaderDescription::Vec2 ? 2
                          : m->type == QShaderDescription::Vec3 ? 3
                                                                : 4;
        float f[4] = {};
        // Converted into a local first, so a failed conversion leaves the destination untouched.
        if (!toFloats(value, f, count))
            return false;
        std::memcpy(dst, f, sizeof(float) * count);
        return true;
    }
    case QShaderDescription::Int2:
    case QShaderDescription::Int3:
    case QShaderDescription::Int4: {
        const int count = m->type == QShaderDescription::Int2 ? 2 : m->type == QShaderDescription::Int3 ? 3 : 4;
        float f[4] = {};
        if (!toFloats(value, f, count))
            return false;
        qint32 i[4] = {};
        // Integer vectors arrive as float vectors; lround() takes the nearest integer, with halves
        // away from zero, so 2.5 becomes 3.
        for (int k = 0; k < count; ++k)
            i[k] = qint32(std::lround(f[k]));
        std::memcpy(dst, i, sizeof(qint32) * count);
        return true;
    }
    case QShaderDescription::Int:
    case QShaderDescription::Uint:
    case QShaderDescription::Bool: {
        bool ok = false;
        qint32 i = 0;
        // A bool is taken directly; anything else must convert to double and is rounded.
        if (value.metaType().id() == QMetaType::Bool)
            i = value.toBool() ? 1 : 0, ok = true;
        else
            i = qint32(qRound64(value.toDouble(&ok)));
        if (!ok)
            return false;
        // Reduced to 0 or 1 after rounding: 2 gives 1, but 0.4 has already become 0. A GLSL bool
        // fills 4 bytes in the block, hence the full qint32 copy.
        if (m->type == QShaderDescription::Bool)
            i = i != 0;
        std::memcpy(dst, &i, sizeof(i));
        return true;
    }
    case QShaderDescription::Mat4: {
        if (value.metaType().id() != QMetaType::QMatrix4x4)
            return false;
        const QMatrix4x4 mat = value.value<QMatrix4x4>();
        std::memcpy(dst, mat.constData(), sizeof(float) * 16);   // column-major, as std140
        return true;
    }
    // Other member types, such as mat3 or structs, cannot be written here.
    default: return false;
    }
}

} // namespace extkit
