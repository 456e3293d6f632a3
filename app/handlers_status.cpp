// DRVSTATUS and load chart handlers, run by the status display and the chart.
#include "app/form_evalq74_main.h"

#include "app/load_chart.h"
#include "app/register_tabs.h"
#include "app/status_view.h"
#include "link/datagram.h"

void TFormEvalQ74Main::PageControlChange(QObject*)
{
    // A change of tab acts on the polling only when the next loadWatch reply is handled.
}

void TFormEvalQ74Main::BtnDrvStatusResetClick(QObject*)
{
    // Tracking is suspended around both commands and resumed after them. They differ only in the
    // fifth argument, 0 and then 1; swapping them would leave 0 as the last value sent.
    Link.SuspendTracking();
    Link.SendCommand(1, cmdDriverEnable, 0, 0, 0, true, true);
    Link.SendCommand(1, cmdDriverEnable, 0, 0, 1, true, true);
    Link.ResumeTracking();
}

void TFormEvalQ74Main::AddGraphSample(quint16 loadWatch, quint8 fluxTrim)
{
    status_->AddGraphSample(loadWatch, fluxTrim);
}

void TFormEvalQ74Main::PBGraphPaint(QObject*)
{
    Chart().PaintGraph(registers_->Bars());
}

void TFormEvalQ74Main::PBScalePaint(QObject*)
{
    Chart().PaintScale();
}
