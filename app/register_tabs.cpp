/*
 * Each board operation wraps the link in a BoardLinkExchange that lives for that one call and
 * works on the same controls and driver's values. Get and Set report to the marks only after the
 * register function returns, so an exception from it skips the report.
 */
#include "app/register_tabs.h"

#include "config/board_link_exchange.h"
#include "config/calculators.h"
#include "config/register_ops.h"

using namespace evalq74::config;

namespace evalq74::app {

// marks_ is built over controls_, so controls_ must stay declared before it.
RegisterTabs::RegisterTabs(QWidget& controlsRoot, QTabWidget& pages, evalq74::link::BoardLink& link)
    : controls_(controlsRoot)
    , link_(link)
    , marks_(pages, controls_)
{
}

void RegisterTabs::Get(RegisterId reg)
{
    BoardLinkExchange exchange(link_);
    GetRegister(reg, exchange, controls_, values_.Refs());
    marks_.Reported(reg);
}

void RegisterTabs::GetKeepingEdits(RegisterId reg)
{
    BoardLinkExchange exchange(link_);
    marks_.ReadKeepingEdits(reg, exchange, controls_, values_.Refs());
}

void RegisterTabs::Set(RegisterId reg)
{
    BoardLinkExchange exchange(link_);
    SetRegister(reg, exchange, controls_, values_.Refs());
    marks_.Reported(reg);
}

void RegisterTabs::IntpolChanged()
{
    ApplyIntpolReaction(controls_);
}

void RegisterTabs::SenseResistorChanged()
{
    RecalculateCurrent(controls_, values_.Refs());
}

ChartBars RegisterTabs::Bars() const
{
    return {values_.CurrentScale, values_.CurrentMinIndex, values_.FTMin, values_.FTMax};
}

} // namespace evalq74::app
