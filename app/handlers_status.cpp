// Polling cycle and load graph handlers.
#include "app/form_evalq74_main.h"

#include "app/form_controls.h"
#include "status/tick_timer.h"
#include "link/comm32.h"
#include "link/datagram.h"
#include "platform/tick_counter.h"
#include "status/graph_painter.h"
#include "status/poll_tick.h"
#include "status/polling_cycle.h"
#include "ui/new_led.h"

#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QTabWidget>

namespace {

TNewLedColor FlagColor(bool lit)
{
    return lit ? lcCyan : lcDarkCyan;
}

} // namespace

void TFormEvalQ74Main::Comm32RxChar(QObject*, int Count)
{
    Link.ReceiveReply(Count);
}

void TFormEvalQ74Main::ShowPollReply()
{
    const bool drvStatusOnView = PageControl->currentWidget() == TabDrvStatus;
    const PollReplyEffect effect = DecodePollReply(Link.ActualParameterIndex, Link.RxData, drvStatusOnView);
    switch (effect.Handled) {
    case ParamFluxTrim:
        StaticDrvStatusFT->setText(QString::number(effect.Value));
        FluxTrim = static_cast<quint8>(effect.Value);
        break;
    case ParamLoadWatch:
        StaticDrvStatusLW->setText(QString::number(effect.Value));
        LoadWatch = effect.Value;
        AddGraphSample(LoadWatch, FluxTrim);
        break;
    case ParamMicroStep:
        StaticDrvStatusMStep->setText(QString::number(effect.Value));
        LedDrvStatusPhA->SetLedColor(effect.PhaseURed ? lcRed : lcGreen);
        LedDrvStatusPhB->SetLedColor(effect.PhaseVRed ? lcRed : lcGreen);
        break;
    case ParamStatusFlags:
        LedDrvStatusSTST->SetLedColor(FlagColor(effect.Flags[FlagStandStill]));
        LedDrvStatusOLA->SetLedColor(FlagColor(effect.Flags[FlagOpenLoad]));
        LedDrvStatusS2GA->SetLedColor(FlagColor(effect.Flags[FlagShortToGround]));
        LedDrvStatusOTPW->SetLedColor(FlagColor(effect.Flags[FlagOverTempPreWarning]));
        LedDrvStatusOT->SetLedColor(FlagColor(effect.Flags[FlagOverTemp]));
        LedDrvStatusLW->SetLedColor(FlagColor(effect.Flags[FlagLoadWatch]));
        break;
    case ParamLwTestPin:
        LedDrvStatusLWPin->SetLedColor(FlagColor(effect.LwTestPin));
        break;
    default:
        break;
    }
    Link.ActualParameterIndex = effect.Next;
}

void TFormEvalQ74Main::TimerTimer(QObject*)
{
    if (InTimer)
        return;
    InTimer = true;
    const auto leave = qScopeGuard([this] { InTimer = false; });

    // With no port open the polling cannot run (opening restarts the timer), so the timer rests
    // and an idle program stays off the processor.
    if (!Link.TrackingEnabled && !Comm32->Enabled()) {
        Timer->stop();
        return;
    }
    RunPollTick(Link, TimeStamp, TickCountMs());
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
    AppendGraphSample(LWLine, FTLine, TimeStep, loadWatch, fluxTrim);
    GraphRendered = false;
    PBGraph->update();
    if (FileLogging)
        WriteLogSample(loadWatch, fluxTrim);
}

void TFormEvalQ74Main::PBGraphPaint(QObject*)
{
    // After FormClose the bitmap is gone; a late paint leaves the box as it was.
    if (!Bitmap)
        return;
    // A paint with no new sample and the same bars (an expose) shows the chart already rendered.
    const std::array<quint32, 4> bars{CurrentScale, CurrentMinIndex, FTMin, FTMax};
    if (!GraphRendered || bars != RenderedGraphBars) {
        RenderLoadGraph(*Bitmap, {LWLine, FTLine, TimeStep, CurrentScale, CurrentMinIndex, FTMin, FTMax});
        GraphRendered = true;
        RenderedGraphBars = bars;
    }
    QPainter painter(PBGraph);
    painter.drawImage(0, 0, *Bitmap);
}

void TFormEvalQ74Main::PBScalePaint(QObject*)
{
    QPainter painter(PBScale);
    painter.setFont(PBScale->font());
    PaintGraphScale(painter, PBScale->height());
}
