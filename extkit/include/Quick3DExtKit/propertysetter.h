// The one shape of a QML property's setter in our libraries: check the value first (clamp it
// or refuse it, with a warning that names Type.property, the value and what is allowed), then
// assign it only when it differs and emit its change signal, then do what the change needs:
//
//     void QuadTextureProvider::setWidth(int width)
//     {
//         if (extkit::assignProperty(this, m_width, width, &QuadTextureProvider::widthChanged))
//             markChanged();
//     }
//
// An unchanged value emits nothing and re-renders nothing, so a binding that re-evaluates to
// the same value costs a comparison.
#pragma once

#include <QtCore/qobjectdefs.h>
#include <utility>

namespace extkit {

// Assigns `value` to `member` of `object` and emits `changed` when they differ; returns
// whether it did.
template<typename Object, typename T, typename U>
bool assignProperty(Object *object, T &member, U &&value, void (Object::*changed)())
{
    if (member == value)
        return false;
    member = std::forward<U>(value);
    Q_EMIT(object->*changed)();
    return true;
}

} // namespace extkit
