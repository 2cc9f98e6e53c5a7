// The layout of one uniform block as the baked shader reports it (QShaderDescription),
// and writing values into a buffer of that layout by member name. Offsets and sizes are
// never computed by hand, so std140 padding rules cannot drift from what the shader uses.
#pragma once

#include "extkitglobal.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qvariant.h>
#include <rhi/qshader.h>
#include <rhi/qshaderdescription.h>

namespace extkit {

class QUICK3DEXTKIT_EXPORT UniformLayout
{
public:
    UniformLayout() = default;
    // The block at `binding` of `shader`; an empty layout when there is none.
    static UniformLayout fromShader(const QShader &shader, int binding);

    bool isEmpty() const { return m_members.isEmpty(); }
    int size() const { return m_size; }        // bytes, as the shader declares the block
    bool contains(const QByteArray &name) const;

    // Writes `value` to member `name` of `buffer` (resized to size() if smaller), converting
    // it to the member's type: numbers to float/int/uint/bool, QVector2D/3D/4D (and QColor,
    // taken as it is: convert sRGB colours first) to vectors (rounded for ivecN), QMatrix4x4 to
    // mat4. `element` picks one element of an array member (`mat4 m[6]`: 0..5). False when
    // there is no such member or element, or the value does not convert.
    bool write(QByteArray &buffer, const QByteArray &name, const QVariant &value, int element = 0) const;

private:
    struct Member
    {
        QByteArray name;
        QShaderDescription::VariableType type;
        int offset;
        int size;
        int elements;      // 1 unless an array
        int arrayStride;   // bytes between elements
    };
    const Member *find(const QByteArray &name) const;

    QList<Member> m_members;
    int m_size = 0;
};

} // namespace extkit
