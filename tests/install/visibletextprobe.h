// A Qt generic plugin for black-box tests: loaded into an unchanged program through Qt's
// own means (QT_QPA_GENERIC_PLUGINS=visibletextprobe, with its folder's parent on
// QT_PLUGIN_PATH), it prints every text that a visible Qt Quick text item of the program's
// windows shows, once each, one a line on standard output, as it appears. A test reads what
// a panel lists without any help from the program.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class QQuickItem;

class VisibleTextProbe : public QObject
{
    Q_OBJECT

public:
    explicit VisibleTextProbe(QObject *parent);

private:
    void printNewTexts();
    void visit(const QQuickItem *item);

    QTimer m_timer;
    QSet<QString> m_printed;
};
