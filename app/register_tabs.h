#pragma once

#include "app/load_chart.h"
#include "app/unsent_marks.h"
#include "app/window_controls.h"
#include "config/driver_fields.h"
#include "config/parameter_map.h"

class QTabWidget;
class QWidget;

namespace evalq74::link {
class BoardLink;
}

namespace evalq74::app {

/// The five register tabs over their controls: Get and Set of a register, the INTPOL reaction,
/// the current calculation, and the driver's values they keep (CS, FTIMIN, FTMIN, FTMAX, sense
/// voltage, microsteps, double edge, velocity) with the marks of what the board does not hold
/// yet. The Step/Dir panel works on the same controls and values. UI thread only.
class RegisterTabs
{
public:
    /// The controls under controlsRoot, the tabs of pages; link carries the exchanges.
    RegisterTabs(QWidget& controlsRoot, QTabWidget& pages, evalq74::link::BoardLink& link);

    /// Reads the register from the board into its controls.
    void Get(evalq74::config::RegisterId reg);
    /// Reads the register from a returned board, keeping each unsent edit with its mark.
    void GetKeepingEdits(evalq74::config::RegisterId reg);
    /// Writes the register's controls to the board.
    void Set(evalq74::config::RegisterId reg);
    /// INTPOL changed: the interpolation's reaction on the other controls.
    void IntpolChanged();
    /// The sense resistor changed: the current calculation.
    void SenseResistorChanged();
    /// A configuration file went into the controls: every register control is unsent.
    void Loaded() { marks_.Loaded(); }

    /// The register settings the chart draws as bars, as they stand now.
    ChartBars Bars() const;
    /// The driver's values kept by the operations, bound for an operation that changes them.
    evalq74::config::DriverFields Fields() { return values_.Refs(); }
    const evalq74::config::DriverFieldValues& Values() const { return values_; }
    evalq74::config::DriverFieldValues& Values() { return values_; }
    WindowControls& Controls() { return controls_; }

private:
    WindowControls controls_;
    evalq74::config::DriverFieldValues values_;
    evalq74::link::BoardLink& link_;
    UnsentMarks marks_;
};

} // namespace evalq74::app
