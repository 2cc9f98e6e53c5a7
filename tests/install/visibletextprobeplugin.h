// The generic plugin "visibletextprobe" that makes a VisibleTextProbe in the program that
// loads it (see visibletextprobe.h).
#pragma once

#include <QGenericPlugin>

class VisibleTextProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "visibletextprobe.json")

public:
    QObject *create(const QString &name, const QString &parameters) override;
};
