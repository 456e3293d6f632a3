#pragma once

#include "app/file_commands.h"
#include "app/form_ui.h"
#include "link/board_link.h"
#include "link/operation_gate.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class TComm32;
namespace evalq74::session { class BoardSession; }
namespace evalq74::status { class PollingDriver; }
namespace evalq74::app {
void HoldPolling(QMainWindow& window, bool hold);
class DeskSettings;
class DriverStatusView;
class LoadChart;
class PortLife;
class RegisterTabs;
class StepDirPanel;
class TuneBench;
class TrafficWindow;
}

/// The program's main window: assembles the named widgets (FormUi), the board's components and
/// the parts that do the work, and connects each command the user gives, as one operation under
/// the error guard, to its handler. UI thread only.
class TFormEvalQ74Main : public QMainWindow, private evalq74::app::FormUi
{
    Q_OBJECT
public:
    /// Builds the window with its design values, then runs FormCreate. commandLineDevices are
    /// the DEVICE paths of the command line, listed after the enumerated ports.
    explicit TFormEvalQ74Main(QStringList commandLineDevices = {}, QWidget* parent = nullptr);
    ~TFormEvalQ74Main() override; // closes the port while the handlers' state still exists

    /// The window's caption; the port and its state follow it while one is open or lost.
    static constexpr char DesignCaption[] = "KVXQ74-EVAL - V1.06";

protected:
    /// Runs FormClose through the error guard, then lets the window close.
    void closeEvent(QCloseEvent* event) override;
    /// Refuses the maximised and full-screen states, which a fixed-size window never takes.
    void changeEvent(QEvent* event) override;
    /// Escape that no control took stops the motor while a port is open.
    void keyPressEvent(QKeyEvent* event) override;
    /// Passes typed characters of CbMotorFullSteps through its key filter.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Holds or restarts the polling for a bench that drives the window as a user does.
    friend void evalq74::app::HoldPolling(QMainWindow& window, bool hold);
    friend struct WindowTestSeam; // the window's own tests: the chart's bitmap, which no user sees

    const QStringList CommandLineDevices;
    /// The serial component, the link, the operation gate (every command of the user's and the
    /// window's close) and the polling driver, as the tool has them; errors go to the report.
    evalq74::session::BoardSession* const Session;
    TComm32* const Comm32;
    evalq74::link::BoardLink& Link;
    evalq74::link::OperationGate& Operations;
    evalq74::status::PollingDriver* const Polling;
    evalq74::app::FileCommands Files;
    std::unique_ptr<evalq74::app::PortLife> Ports;
    evalq74::app::LoadChart& Chart() { return *chart_; }

    // Handlers: each takes the sending component (the window when another handler calls it);
    // where a part does the work they hand it on.
    /// Start-up steps after the controls exist; ends with the port list and the settings.
    void FormCreate(QObject* Sender);
    /// The window closes: stops polling, frees the chart's bitmap, closes the log.
    void FormClose(QObject* Sender);
    void PageControlChange(QObject* Sender);
    void BtnDrvStatusResetClick(QObject* Sender);
    void BtnDrvCtrlGetClick(QObject* Sender);
    void BtnDrvCtrlSetClick(QObject* Sender);
    void BtnChopConfGetClick(QObject* Sender);
    void BtnChopConfSetClick(QObject* Sender);
    void BtnFtConfGetClick(QObject* Sender);
    void BtnFtConfSetClick(QObject* Sender);
    void BtnLWSConfGetClick(QObject* Sender);
    void BtnLWSConfSetClick(QObject* Sender);
    void BtnDrvConfGetClick(QObject* Sender);
    void BtnDrvConfSetClick(QObject* Sender);
    void CheckDrvCtrlIntpolClick(QObject* Sender); // by the user or from code
    void EditRSenseChange(QObject* Sender);
    void CbMotorFullStepsChange(QObject* Sender); // typed or chosen
    /// A character typed into CbMotorFullSteps; setting Key to 0 drops it.
    void CbMotorFullStepsKeyPress(QObject* Sender, QChar& Key);
    void BtnStepDirRunClick(QObject* Sender);
    void BtnStepDirStopClick(QObject* Sender);
    void BtnStepDirMoveAbsClick(QObject* Sender);
    void BtnStepDirMoveRelClick(QObject* Sender);
    void BtnStepDirEnableClick(QObject* Sender);
    void BtnStepDirDisableClick(QObject* Sender);
    void CbClockFreqClick(QObject* Sender);
    // Inside the paint events of PBGraph and PBScale.
    void PBGraphPaint(QObject* Sender);
    void PBScalePaint(QObject* Sender);
    /// One sample into the chart's histories and, while logging, the log.
    void AddGraphSample(quint16 loadWatch, quint8 fluxTrim);
    void ItemFileLoadClick(QObject* Sender);
    void ItemFileSaveClick(QObject* Sender);
    void ItemFileExportClick(QObject* Sender);
    void ItemFileStartLoggingClick(QObject* Sender);
    void ItemFileStopLoggingClick(QObject* Sender);
    void ImgAmpSaverClick(QObject* Sender); // opens the feature page
    void ItemFileExitClick(QObject* Sender); // as the close box does
    void BuildPortList();
    void ItemPortClick(QObject* Sender);
    void ItemCloseClick(QObject* Sender);
    /// The serial component lost its device.
    void Comm32Lost(QObject* Sender);

    /// A command from Sender as a slot: handler runs under the error guard as one operation.
    /// Asked for while another runs, it waits for its turn and is dropped then if the window
    /// closed, Sender is gone or disabled, or the port opened or closed meanwhile.
    std::function<void()> AsOperation(QObject* Sender, std::function<void()> handler);
    /// What the chart's mark calls the operation of Sender that just changed the board: "Set
    /// CHOPCONF", "Rotate 3200 pps", "Load", ...; else the sender's caption.
    QString OperationMarkText(const QObject& Sender) const;

    /// View > Board traffic: shows the traffic window, made the first time it is asked for.
    void ItemViewTrafficClick(QObject* Sender);
    /// Shows the caption port life gives and, while a log is written, its name.
    void showCaption();

    void createComponents();
    void createTrafficItem();
    void createPortLife();
    void connectHandlers();
    void closeForm();

    bool formClosed_ = false;
    /// The caption port life shows: the design's, the port and its state.
    QString portCaption_ = QString::fromLatin1(DesignCaption);
    QAction* itemViewTraffic_ = nullptr;
    evalq74::app::TrafficWindow* traffic_ = nullptr;
    evalq74::app::DeskSettings* Desk = nullptr;
    std::unique_ptr<evalq74::app::LoadChart> chart_;
    std::unique_ptr<evalq74::app::RegisterTabs> registers_;
    std::unique_ptr<evalq74::app::StepDirPanel> stepDir_;
    std::unique_ptr<evalq74::app::DriverStatusView> status_;
    std::unique_ptr<evalq74::app::TuneBench> tune_;
};
