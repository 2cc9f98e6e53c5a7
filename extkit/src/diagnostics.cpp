// Per-object warnings; see diagnostics.h.
#include <Quick3DExtKit/diagnostics.h>

#include <QtCore/qobject.h>
#include <QtQml/qqmlcontext.h>
#include <QtQml/qqmlengine.h>

namespace extkit {

// Prints warnings for one object and holds back repeats. Both overloads end in the same check,
// where cause and topic form the key and the last message printed under it is remembered.
bool Diagnostics::report(Cause cause, const QString &message)
{
    return report(cause, QString(), message);
}

bool Diagnostics::report(Cause cause, const QString &topic, const QString &message)
{
    const QString reported = key(cause, topic);
    const auto it = m_reported.constFind(reported);
    // Only the last message counts: A, A, B, A under one key prints A, B, A.
    if (it != m_reported.cend() && *it == message)
        return false;
    m_reported.insert(reported, message);
    if (m_objectName.isEmpty())
        qWarning("%s", qPrintable(message));
    else
        qWarning("%s: %s", qPrintable(m_objectName), qPrintable(message));
    return true;
}

QString Diagnostics::describeObject(const QObject *object, const char *typeName)
{
    QString out = QString::fromLatin1(typeName);
    const QQmlContext *context = qmlContext(object);
    // An object without a QML context, or without an id there, falls back to its objectName.
    QString name = context ? context->nameForObject(object) : QString();
    if (name.isEmpty())
        name = object->objectName();
    if (!name.isEmpty())
        out += QStringLiteral(" \"%1\"").arg(name);
    if (context && context->baseUrl().isValid())
        out += QStringLiteral(" (%1)").arg(context->baseUrl().toString());
    return out;
}

} // namespace extkit
