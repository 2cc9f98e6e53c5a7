/*
 * Prints the texts shown in the program's visible Qt Quick windows to standard output: a repeating
 * timer walks each window's item tree, and m_printed, kept between passes, lets each distinct text
 * out once.
 */
#include "visibletextprobe.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

VisibleTextProbe::VisibleTextProbe(QObject *parent) : QObject(parent)
{
    // Polled: the probe knows nothing of the program's objects or of when they change.
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &VisibleTextProbe::printNewTexts);
    m_timer.start();
}

void VisibleTextProbe::printNewTexts()
{
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (auto *quickWindow = qobject_cast<QQuickWindow *>(window); quickWindow && quickWindow->isVisible())
            visit(quickWindow->contentItem());
}

void VisibleTextProbe::visit(const QQuickItem *item)
{
    // Children of an invisible item are invisible too, so the whole subtree can be skipped.
    if (!item->isVisible())
        return;
    if (item->inherits("QQuickText")) {
        const QString text = item->property("text").toString();
        if (!text.isEmpty() && !m_printed.contains(text)) {
            m_printed.insert(text);
            std::printf("%s\n", qPrintable(text));
            // Output to a pipe is block-buffered, so a reader would otherwise get the text late.
            std::fflush(stdout);
        }
    }
    for (const QQuickItem *child : item->childItems())
        visit(child);
}
