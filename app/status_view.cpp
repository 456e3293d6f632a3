/*
 * Takes decoded poll replies in at once but paints them later. ShowPollReply stores each reply's
 * values in values_ and marks the pacer, whose callback showFrame then writes the waiting values
 * to the texts and lamps and lets the chart draw its new samples. A loadWatch reply also goes to
 * the chart and the log on arrival, paired with the flux trim of the last reply that carried one.
 */
#include "app/status_view.h"

#include "app/error_guard.h"
#include "app/file_commands.h"
#include "app/form_controls.h"
#include "platform/tick_counter.h"
#include "status/polling_driver.h"
#include "ui/new_led.h"

#include <QScreen>
#include <QWidget>

using namespace evalq74::status;

namespace evalq74::app {

namespace {

TNewLedColor flagColor(bool lit)
{
    return lit ? lcCyan : lcDarkCyan;
}

StatusDisplayValues startValues()
{
    std::array<int, StatusElementCount> initial{};
    // The elements before ShowPhaseU are texts and start at 0; from ShowPhaseU on the values are
    // lamp colours, so this order of StatusElement must hold.
    for (std::size_t e = ShowPhaseU; e < StatusElementCount; ++e)
        initial[e] = lcDarkGray;
    return StatusDisplayValues(initial);
}

} // namespace

DriverStatusView::DriverStatusView(const StatusWidgets& widgets, QWidget& shownOn, LoadChart& chart, FileCommands& files,
                                   std::function<ChartBars()> bars, PollingDriver& polling)
    : widgets_(widgets)
    , chart_(chart)
    , files_(files)
    , bars_(std::move(bars))
    , values_(startValues())
    , pacer_([this] { showFrame(); },
             [&shownOn] {
                 // A widget may have no screen; the pacer then gets a rate of 0.0.
                 const QScreen* shown = shownOn.screen();
                 return shown ? shown->refreshRate() : 0.0;
             })
{
    connect(&polling, &PollingDriver::pollReplyDecoded, this,
            evalq74::app::Guarded([this](const PollReplyEffect& effect) { ShowPollReply(effect); }));
}

void DriverStatusView::ShowPollReply(const PollReplyEffect& effect)
{
    switch (effect.Handled) {
    case ParamFluxTrim:
        values_.Set(ShowFluxTrim, effect.Value);
        // Kept because a loadWatch reply is charted and logged with a flux trim it does not bring
        // itself; until the first flux trim reply that is 0.
        fluxTrim_ = static_cast<quint8>(effect.Value);
        break;
    case ParamLoadWatch:
        values_.Set(ShowLoadWatch, effect.Value);
        AddGraphSample(effect.Value, fluxTrim_);
        break;
    case ParamMicroStep:
        values_.Set(ShowMicroStep, effect.Value);
        values_.Set(ShowPhaseU, effect.PhaseURed ? lcRed : lcGreen);
        values_.Set(ShowPhaseV, effect.PhaseVRed ? lcRed : lcGreen);
        break;
    case ParamStatusFlags:
        for (std::size_t flag = 0; flag < FlagCount; ++flag)
            values_.Set(static_cast<StatusElement>(ShowFirstFlag + flag), flagColor(effect.Flags[flag]));
        break;
    case ParamLwTestPin:
        values_.Set(ShowLwTestPin, flagColor(effect.LwTestPin));
        break;
    default:
        break;
    }
    if (values_.Waiting())
        pacer_.Mark();
}

void DriverStatusView::AddGraphSample(quint16 loadWatch, quint8 fluxTrim)
{
    // A paused chart keeps what it shows; the poll replies mark the texts and lamps themselves.
    if (chart_.AddSample(evalq74::platform::TickCountMs(), loadWatch, fluxTrim))
        pacer_.Mark();
    // Outside the test above, so a sample the chart does not take still goes to the log.
    files_.WriteLogSample(loadWatch, fluxTrim);
}

void DriverStatusView::showFrame()
{
    // The flags must end right before ShowLwTestPin, or the copy below would leave a gap or run
    // into that lamp's place.
    static_assert(ShowFirstFlag + std::size_t{FlagCount} == ShowLwTestPin);
    // Indexed by StatusElement: the three null places are the texts, which the switch below
    // handles before its default case looks up a lamp.
    std::array<TNewLed*, StatusElementCount> lamps{nullptr, nullptr, nullptr, widgets_.PhaseU, widgets_.PhaseV};
    std::copy(widgets_.Flags.begin(), widgets_.Flags.end(), lamps.begin() + ShowFirstFlag);
    lamps[ShowLwTestPin] = widgets_.LwTestPin;
    values_.ShowWaiting([&](StatusElement element, int value) {
        switch (element) {
        case ShowFluxTrim:
            widgets_.FluxTrim->setText(QString::number(value));
            break;
        case ShowLoadWatch:
            widgets_.LoadWatch->setText(QString::number(value));
            break;
        case ShowMicroStep:
            widgets_.MicroStep->setText(QString::number(value));
            break;
        default:
            lamps[element]->SetLedColor(static_cast<TNewLedColor>(value));
            break;
        }
    });
    // bars_ is called anew here, so a register setting changed since the last frame shows with
    // this one.
    chart_.ShowUnshownSamples(bars_());
}

} // namespace evalq74::app
