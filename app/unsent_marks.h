#pragma once

#include "config/parameter_map.h"
#include "config/reported_values.h"

#include <QObject>

#include <utility>
#include <vector>

class QTabWidget;
class QWidget;

namespace evalq74::app {

class WindowControls;

/// A dot beside each register control whose value differs from the board's last report, and
/// the tab of its register in the mark's colour, so that an edit not yet Set shows; the
/// captions stay as they are.
class UnsentMarks
{
public:
    /// Places a hidden mark left of each register field's control and follows the controls'
    /// changes while this exists; controls and pages must outlive it.
    UnsentMarks(QTabWidget &pages, const WindowControls &controls);

    /// The register's Get or Set completed: its controls hold what the board holds.
    void Reported(evalq74::config::RegisterId reg);
    /// Reads the register from the board after its return, each control that held an unsent
    /// edit keeping it (GetRegisterKeepingEdits), and shows the marks for the board's values.
    void ReadKeepingEdits(evalq74::config::RegisterId reg, evalq74::config::BoardExchange &link,
                          evalq74::config::ControlAccess &controls, const evalq74::config::DriverFields &fields);
    /// A configuration file was loaded into the controls: all of them are unsent.
    void Loaded();
    /// Shows or hides each mark and colours the tabs for the controls' values now.
    void Refresh();

private:
    QTabWidget &pages_;
    const WindowControls &controls_;
    evalq74::config::ReportedValues reported_;
    std::vector<std::pair<const evalq74::config::ParameterField *, QWidget *>> marks_;
    std::vector<std::pair<evalq74::config::RegisterId, QWidget *>> tabs_;
    // The context of the controls' connections, so that they end with the marks.
    QObject context_;
};

} // namespace evalq74::app
