#pragma once

#include "app/form_controls.h"
#include "status/graph_span_painter.h"
#include "tests/support/named_widgets.h"

#include <QAction>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QString>
#include <QWidget>

namespace evalq74::test {

/// A port is open, as the menu shows it: Interface > Close is enabled.
template <typename Window>
bool PortOpen(const Window& window)
{
    return Action(window, "ItemInterfaceClose")->isEnabled();
}

/// The caption without the name of a load log being written, which ends it: the design's
/// caption, the port and its state.
template <typename Window>
QString PortCaption(const Window& window)
{
    const QString caption = static_cast<const QWidget&>(RootObject(window)).windowTitle();
    const qsizetype logging = caption.lastIndexOf(QStringLiteral(" - logging to "));
    return logging < 0 ? caption : caption.left(logging);
}

/// The caption says that the polling stopped after an operation the board did not complete.
/// The caption follows the link a few times a second, so a test waits for it (QTRY_VERIFY).
template <typename Window>
bool PollingStopped(const Window& window)
{
    return PortCaption(window).endsWith(QStringLiteral(" (polling stopped)"));
}

/// A port is open and the caption tells of no trouble: the board answers the polling.
template <typename Window>
bool PollingOn(const Window& window)
{
    return PortOpen(window) && !PortCaption(window).endsWith(u')');
}

/// File > Stop file logging is enabled: a load log is being written.
template <typename Window>
bool FileLogging(const Window& window)
{
    return Action(window, "ItemFileStopLogging")->isEnabled();
}

/// The checked port item of Interface > Open: the port opened last, or nullptr.
template <typename Window>
QAction* CheckedPortItem(const Window& window)
{
    return CheckedItem(*Widget<QMenu>(window, "ItemInterfaceOpen"));
}

/// The View > Span items in the menu's order ("Every sample" first).
template <typename Window>
QList<QAction*> SpanItems(const Window& window)
{
    QList<QAction*> items;
    for (QAction* action : Widget<QMenu>(window, "ItemViewSpan")->actions())
        if (action->isCheckable())
            items << action;
    return items;
}

/// The load graph on the screen shows the "Paused" mark: the pixels the mark covers whole are
/// there as the mark draws them.
template <typename Window>
bool GraphShowsPausedMark(const Window& window)
{
    QWidget* graph = Widget<evalq74::app::PaintBox>(window, "PBGraph");
    const QImage shown = graph->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The mark over black and over white: where both agree, the mark covers the pixel whole.
    QImage overBlack(shown.size(), QImage::Format_RGB32);
    QImage overWhite(shown.size(), QImage::Format_RGB32);
    overBlack.fill(Qt::black);
    overWhite.fill(Qt::white);
    evalq74::status::DrawGraphPausedMark(overBlack, graph->font());
    evalq74::status::DrawGraphPausedMark(overWhite, graph->font());
    int covered = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            if (overBlack.pixel(x, y) != overWhite.pixel(x, y))
                continue;
            ++covered;
            if (shown.pixel(x, y) != overBlack.pixel(x, y))
                return false;
        }
    return covered > 0;
}

/// The controls that only an open port enables, by their names.
inline constexpr const char* LinkControlNames[] = {
    "BtnDrvCtrlGet",    "BtnDrvCtrlSet",     "BtnChopConfGet",    "BtnChopConfSet",    "BtnFtConfGet",
    "BtnFtConfSet",     "BtnLWSConfGet",     "BtnLWSConfSet",     "BtnDrvConfGet",     "BtnDrvConfSet",
    "BtnStepDirRun",    "BtnStepDirStop",    "BtnStepDirMoveAbs", "BtnStepDirMoveRel", "BtnDrvStatusReset",
    "BtnStepDirEnable", "BtnStepDirDisable", "LblClockFreq",      "CbClockFreq"};

/// The controls of LinkControlNames in window.
template <typename Window>
QList<QWidget*> LinkControls(const Window& window)
{
    QList<QWidget*> controls;
    for (const char* name : LinkControlNames)
        controls << Widget<QWidget>(window, name);
    return controls;
}

/// The index of the checked View > Span item, or -1.
template <typename Window>
int SpanOnView(const Window& window)
{
    const QList<QAction*> items = SpanItems(window);
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return i;
    return -1;
}

} // namespace evalq74::test
