/*
 * Creates the text probe, passing the application as parent.
 */
#include "visibletextprobeplugin.h"

#include "visibletextprobe.h"

#include <QGuiApplication>

QObject *VisibleTextProbePlugin::create(const QString &name, const QString &)
{
    // The match is case-sensitive; other names give null.
    return name == QLatin1String("visibletextprobe") ? new VisibleTextProbe(qApp) : nullptr;
}
