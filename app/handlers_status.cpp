// Polling cycle and load graph handlers.
#include "app/form_evalq74_main.h"

#include "app/form_controls.h"
#include "app/load_chart.h"
#include "link/comm32.h"
#include "link/datagram.h"
#include "platform/tick_counter.h"
#include "status/display_pacer.h"
#include "status/polling_cycle.h"
#include "status/polling_driver.h"
#include "ui/new_led.h"

#include <QScreen>
#include <QTabWidget>

using namespace evalq74::status;
using namespace evalq74::platform;

namespace {

TNewLedColor FlagColor(bool lit)
{
    return lit ? lcCyan : lcDarkCyan;
}

/// The register settings the chart's bars show, as the register operations keep them.
evalq74::app::ChartBars ChartBarsOf(const TFormEvalQ74Main& form)
{
    return {form.CurrentScale, form.CurrentMinIndex, form.FTMin, form.FTMax};
}

} // namespace

void TFormEvalQ74Main::ShowPollReply(const PollReplyEffect& effect)
{
    // The values are taken at once; the screen shows them at its next frame.
    switch (effect.Handled) {
    case ParamFluxTrim:
        StatusValues.Set(ShowFluxTrim, effect.Value);
        FluxTrim = static_cast<quint8>(effect.Value);
        break;
    case ParamLoadWatch:
        StatusValues.Set(ShowLoadWatch, effect.Value);
        LoadWatch = effect.Value;
        AddGraphSample(LoadWatch, FluxTrim);
        break;
    case ParamMicroStep:
        StatusValues.Set(ShowMicroStep, effect.Value);
        StatusValues.Set(ShowPhaseU, effect.PhaseURed ? lcRed : lcGreen);
        StatusValues.Set(ShowPhaseV, effect.PhaseVRed ? lcRed : lcGreen);
        break;
    case ParamStatusFlags:
        for (std::size_t flag = 0; flag < FlagCount; ++flag)
            StatusValues.Set(static_cast<StatusElement>(ShowFirstFlag + flag), FlagColor(effect.Flags[flag]));
        break;
    case ParamLwTestPin:
        StatusValues.Set(ShowLwTestPin, FlagColor(effect.LwTestPin));
        break;
    default:
        break;
    }
    if (StatusValues.Waiting())
        StatusPacer->Mark();
}

void TFormEvalQ74Main::CreateStatusPacer()
{
    std::array<int, StatusElementCount> initial{};
    for (std::size_t e = ShowPhaseU; e < StatusElementCount; ++e)
        initial[e] = lcDarkGray;
    StatusValues = StatusDisplayValues(initial);
    StatusPacer = std::make_unique<DisplayPacer>([this] { ShowStatusFrame(); },
                                                 [this] {
                                                     const QScreen *shown = screen();
                                                     return shown ? shown->refreshRate() : 0.0;
                                                 });
}

void TFormEvalQ74Main::ShowStatusFrame()
{
    static_assert(ShowFirstFlag + std::size_t{FlagCount} == ShowLwTestPin);
    const std::array<TNewLed *, StatusElementCount> lamps{
        nullptr, nullptr, nullptr, LedDrvStatusPhA, LedDrvStatusPhB, LedDrvStatusSTST, LedDrvStatusOLA,
        LedDrvStatusS2GA, LedDrvStatusOTPW, LedDrvStatusOT, LedDrvStatusLW, LedDrvStatusLWPin};
    StatusValues.ShowWaiting([&](StatusElement element, int value) {
        switch (element) {
        case ShowFluxTrim:
            StaticDrvStatusFT->setText(QString::number(value));
            break;
        case ShowLoadWatch:
            StaticDrvStatusLW->setText(QString::number(value));
            break;
        case ShowMicroStep:
            StaticDrvStatusMStep->setText(QString::number(value));
            break;
        default:
            lamps[element]->SetLedColor(static_cast<TNewLedColor>(value));
            break;
        }
    });
    Chart().ShowUnshownSamples(ChartBarsOf(*this));
}

void TFormEvalQ74Main::PageControlChange(QObject*)
{
    // A change of tab acts on the polling only when the next loadWatch reply is handled.
}

void TFormEvalQ74Main::BtnDrvStatusResetClick(QObject*)
{
    Link.SuspendTracking();
    Link.SendCommand(1, cmdDriverEnable, 0, 0, 0, true, true);
    Link.SendCommand(1, cmdDriverEnable, 0, 0, 1, true, true);
    Link.ResumeTracking();
}

void TFormEvalQ74Main::AddGraphSample(quint16 loadWatch, quint8 fluxTrim)
{
    // A paused chart keeps what it shows; the poll replies mark the texts and lamps themselves.
    if (Chart().AddSample(TickCountMs(), loadWatch, fluxTrim))
        StatusPacer->Mark();
    Files.WriteLogSample(loadWatch, fluxTrim);
}

void TFormEvalQ74Main::PBGraphPaint(QObject*)
{
    Chart().PaintGraph(ChartBarsOf(*this));
}

void TFormEvalQ74Main::PBScalePaint(QObject*)
{
    Chart().PaintScale();
}
