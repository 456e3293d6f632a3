#pragma once

#include "app/load_chart.h"
#include "status/display_pacer.h"
#include "status/polling_cycle.h"
#include "status/status_display.h"

#include <QObject>

#include <array>
#include <functional>

class QWidget;
class TNewLed;

namespace evalq74::status {
class PollingDriver;
}

namespace evalq74::app {

class FileCommands;
class StaticText;

/// The DRVSTATUS tab's texts and lamps, the flags in StatusFlag order.
struct StatusWidgets {
    StaticText* FluxTrim = nullptr;
    StaticText* LoadWatch = nullptr;
    StaticText* MicroStep = nullptr;
    TNewLed* PhaseU = nullptr;
    TNewLed* PhaseV = nullptr;
    std::array<TNewLed*, evalq74::status::FlagCount> Flags{};
    TNewLed* LwTestPin = nullptr;
};

/// What the polling decodes, on the screen: the DRVSTATUS texts and lamps, and each loadWatch
/// sample into the chart and the load log. Values are taken at once and shown at the screen's
/// next frame (the pacer), so however fast the board answers, each frame paints once.
/// UI thread only.
class DriverStatusView final : public QObject
{
public:
    /// Bars: the register settings the chart draws as bars, as they stand at each frame.
    /// Frames follow the refresh rate of the screen that shows widgets' window.
    DriverStatusView(const StatusWidgets& widgets, QWidget& shownOn, LoadChart& chart, FileCommands& files,
                     std::function<ChartBars()> bars, evalq74::status::PollingDriver& polling);

    /// Takes what a poll reply decoded to; the polling's pollReplyDecoded runs it.
    void ShowPollReply(const evalq74::status::PollReplyEffect& effect);
    /// One loadWatch sample, stamped now, into the chart (unless paused) and the log.
    void AddGraphSample(quint16 loadWatch, quint8 fluxTrim);

private:
    void showFrame();

    StatusWidgets widgets_;
    LoadChart& chart_;
    FileCommands& files_;
    std::function<ChartBars()> bars_;
    evalq74::status::StatusDisplayValues values_;
    evalq74::status::DisplayPacer pacer_;
    quint8 fluxTrim_ = 0;
};

} // namespace evalq74::app
