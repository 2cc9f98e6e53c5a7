// The warnings of one object (a texture provider, a sky) about what it could not do with its
// own resources: a shader file that cannot be used, a shader that does not compile, a GPU
// resource that cannot be created. Each warning starts with the object's name and says what
// failed and why.
//
// A cause is reported once while it lasts, however often the object meets it again (a
// pipeline rebuilt for a new format, a render retried after an input changed), and again when
// its message changes or it comes back after clear(). Two objects that meet the same cause
// each report it: nothing is shared between objects.
//
// Not thread-safe: an object's render node owns one and uses it on the render thread (or
// during sync, while the GUI thread is blocked).
#pragma once

#include "extkitglobal.h"

#include <QtCore/qhash.h>
#include <QtCore/qstring.h>

class QObject;

namespace extkit {

class QUICK3DEXTKIT_EXPORT Diagnostics
{
public:
    // Setting: an input the object cannot work with (a value out of range, a texture or a
    // camera of the wrong kind), repaired or left out.
    enum class Cause { ShaderFile, ShaderCompile, GpuResource, Setting };

    // `objectName` as describeObject() gives it; messages before it is set name no object.
    void setObjectName(const QString &objectName) { m_objectName = objectName; }
    QString objectName() const { return m_objectName; }

    // Warns "<object name>: <message>" unless `message` is what was last reported for
    // `cause`. Returns whether it warned.
    bool report(Cause cause, const QString &message);
    // The object no longer meets `cause` (the resource was made after all, the shader
    // compiled): the next occurrence is reported again.
    void clear(Cause cause) { m_reported.remove(key(cause, {})); }
    // The same for one of several things of one cause that the object reports apart (a
    // property by name, one of its inputs): each `topic` is reported once while it lasts,
    // whatever the others report in between.
    bool report(Cause cause, const QString &topic, const QString &message);
    void clear(Cause cause, const QString &topic) { m_reported.remove(key(cause, topic)); }

    // `<typeName> "<id>" (<document url>)`: the id a document gave the object (else its
    // objectName; neither is left out) and the document it was declared in. Call on the GUI
    // thread, or in sync.
    static QString describeObject(const QObject *object, const char *typeName);

private:
    static QString key(Cause cause, const QString &topic) { return QString::number(int(cause)) + u'/' + topic; }

    QString m_objectName;
    QHash<QString, QString> m_reported;   // by key(cause, topic)
};

} // namespace extkit
