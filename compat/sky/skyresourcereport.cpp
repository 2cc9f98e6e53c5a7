// Once-per-request reports of refused GPU resources of the sky.
#include "skyresourcereport.h"

#include <QtCore/qlogging.h>

namespace compat {

bool ResourceReport::check(bool created, const char *what, QSize size)
{
    if (created)
        return true;
    // The default QSize counts as empty, which leaves the dimensions out.
    const QString message = size.isEmpty()
            ? QStringLiteral("%1: could not create the %2").arg(m_owner, QLatin1String(what))
            : QStringLiteral("%1: could not create the %2 of %3 x %4 RGBA16F")
                      .arg(m_owner, QLatin1String(what)).arg(size.width()).arg(size.height());
    // The key is the whole text, so the same resource warns again at another size or under another
    // owner; a repeat is silent but still returns false.
    if (!m_reported.contains(message)) {
        m_reported.insert(message);
        qWarning("%s", qPrintable(message));
    }
    return false;
}

} // namespace compat
