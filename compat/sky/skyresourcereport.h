// Reports GPU resources the driver refused: once per object and request, naming the
// object, the resource and the size asked for.
#pragma once

#include <QtCore/qset.h>
#include <QtCore/qsize.h>
#include <QtCore/qstring.h>

namespace compat {

class ResourceReport
{
public:
    void setOwner(const QString &owner) { m_owner = owner; }
    // True when `created`; otherwise warns (the first time for this message) and returns false.
    bool check(bool created, const char *what, QSize size = {});

private:
    QString m_owner = QStringLiteral("CompatSkyMaterial");
    QSet<QString> m_reported;
};

} // namespace compat
