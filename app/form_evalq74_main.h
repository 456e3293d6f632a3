#pragma once

#include "app/file_commands.h"
#include "app/file_dialogs.h"
#include "app/form_ui.h"
#include "config/driver_fields.h"
#include "link/board_link.h"
#include "link/operation_gate.h"
#include "status/polling_cycle.h"
#include "status/status_display.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;

class TComm32;
class TFloatSpinEdit;
class TNewLed;
class TVekRotoLabel;
namespace evalq74::ui {
class IntSpinEdit;
}
namespace evalq74::status {
class PollingDriver;
}

namespace evalq74::app {
class ClickableImage;
class LoadChart;
class PaintBox;
class PortLife;
class RegisterTabs;
class DeskSettings;
class DriverStatusView;
class StaticText;
}

/// The program's main window: every control, the board link, the timer, the dialogs and the
/// window's state. Its handlers run on the UI thread; each is connected through the error guard.
class TFormEvalQ74Main : public QMainWindow, private evalq74::app::FormUi
{
    Q_OBJECT
public:
    /// Builds the window with its design values, then runs FormCreate. commandLineDevices are
    /// the DEVICE paths of the command line, listed after the enumerated ports.
    explicit TFormEvalQ74Main(QStringList commandLineDevices = {}, QWidget* parent = nullptr);
    /// Destroys the window and with it the serial component, which closes the port.
    ~TFormEvalQ74Main() override;

    /// Device paths given on the command line, in order.
    const QStringList CommandLineDevices;
    /// The window's caption; the port and its state follow it while one is open or lost.
    static constexpr char DesignCaption[] = "KVXQ74-EVAL - V1.06";

    // Non-visual components
    /// Serial port component, 115200 baud, watching received characters only; owned by the window.
    TComm32* const Comm32;
    /// Link and polling state (RxData, ReplyReady, WaitForAsyncReply, ActualParameterIndex,
    /// TrackingEnabled) and the exchanges over Comm32.
    evalq74::link::BoardLink Link;
    /// Admits one operation at a time: every command the user gives and the window's close.
    evalq74::link::OperationGate Operations;
    /// The polling cycle over Link with its 1 ms tick (Timer, TimeStamp, InTimer); the tick
    /// rests while no port is open.
    evalq74::status::PollingDriver* Polling = nullptr;
    /// File > Load, Save, Export and the load log, with their dialogs and the log's state.
    evalq74::app::FileCommands Files;

    /// The driver's values the register operations keep (CS, FTIMIN, FTMIN, FTMAX, sense
    /// voltage, microsteps, double edge, velocity), held by the register tabs.
    evalq74::config::DriverFieldValues& DriverState();
    const evalq74::config::DriverFieldValues& DriverState() const;

    // Load chart: histories, spans, pause, the View menu, readout, picture and paint
    /// The load chart on PBGraph and PBScale; exists for the window's whole life.
    evalq74::app::LoadChart& Chart() { return *chart_; }
    const evalq74::app::LoadChart& Chart() const { return *chart_; }

    // Ports
    /// The nineteen controls enabled only while a port is open, in the order they are switched.
    std::array<QWidget*, 19> LinkControls() const;
    /// The port's life: Interface > Open kept current, opening, closing, a lost port, its return,
    /// and the caption. Made with the components, its menu built by BuildPortList.
    std::unique_ptr<evalq74::app::PortLife> Ports;
    /// The remembered settings: the last port, the span, the reopen setting, folders, place.
    evalq74::app::DeskSettings* Desk = nullptr;
    /// The serial component lost its device.
    void Comm32Lost(QObject* Sender);

    /// A command from Sender (a button, a menu item, the clock list, a port item) as a slot: handler runs
    /// under the error guard as one operation of Operations. Asked for while another runs, it waits for
    /// its turn and is dropped then if the window closed, Sender is gone or disabled, or the port opened
    /// or closed meanwhile.
    std::function<void()> AsOperation(QObject* Sender, std::function<void()> handler);

    // Handlers: each takes the sending component (the window when another handler calls it).
    /// Start-up steps after the controls exist; ends with BuildPortList.
    void FormCreate(QObject* Sender);
    /// The window closes: stops polling, frees Bitmap, closes the log.
    void FormClose(QObject* Sender);
    /// Builds the port list and the Interface > Open submenu.
    void BuildPortList();
    /// A port item was chosen.
    void ItemPortClick(QObject* Sender);
    /// Interface > Close.
    void ItemCloseClick(QObject* Sender);
    /// Bytes arrived at Comm32; Count is how many were waiting.
    void Comm32RxChar(QObject* Sender, int Count);
    /// Timer tick.
    void TimerTimer(QObject* Sender);
    /// The page control changed its page.
    void PageControlChange(QObject* Sender);
    /// Reset on DRVSTATUS.
    void BtnDrvStatusResetClick(QObject* Sender);
    /// DRVCTRL Get.
    void BtnDrvCtrlGetClick(QObject* Sender);
    /// DRVCTRL Set.
    void BtnDrvCtrlSetClick(QObject* Sender);
    /// CHOPCONF Get.
    void BtnChopConfGetClick(QObject* Sender);
    /// CHOPCONF Set.
    void BtnChopConfSetClick(QObject* Sender);
    /// FTCONF Get.
    void BtnFtConfGetClick(QObject* Sender);
    /// FTCONF Set.
    void BtnFtConfSetClick(QObject* Sender);
    /// LWCSCONF Get.
    void BtnLWSConfGetClick(QObject* Sender);
    /// LWCSCONF Set.
    void BtnLWSConfSetClick(QObject* Sender);
    /// DRVCONF Get.
    void BtnDrvConfGetClick(QObject* Sender);
    /// DRVCONF Set.
    void BtnDrvConfSetClick(QObject* Sender);
    /// INTPOL changed state (by the user or from code).
    void CheckDrvCtrlIntpolClick(QObject* Sender);
    /// EditRSense's text changed: current calculation.
    void EditRSenseChange(QObject* Sender);
    /// Full steps changed (typed or chosen): velocity calculation.
    void CbMotorFullStepsChange(QObject* Sender);
    /// A character is typed into CbMotorFullSteps; setting Key to 0 drops it.
    void CbMotorFullStepsKeyPress(QObject* Sender, QChar& Key);
    /// Rotate.
    void BtnStepDirRunClick(QObject* Sender);
    /// Stop.
    void BtnStepDirStopClick(QObject* Sender);
    /// Move (abs).
    void BtnStepDirMoveAbsClick(QObject* Sender);
    /// Move (rel).
    void BtnStepDirMoveRelClick(QObject* Sender);
    /// Enable the driver.
    void BtnStepDirEnableClick(QObject* Sender);
    /// Disable the driver.
    void BtnStepDirDisableClick(QObject* Sender);
    /// The user chose a clock frequency.
    void CbClockFreqClick(QObject* Sender);
    /// Paints the graph (inside PBGraph's paint event).
    void PBGraphPaint(QObject* Sender);
    /// Paints the scale (inside PBScale's paint event).
    void PBScalePaint(QObject* Sender);
    /// Appends one sample to the graph history (and the log while logging).
    void AddGraphSample(quint16 loadWatch, quint8 fluxTrim);
    /// File > Load...
    void ItemFileLoadClick(QObject* Sender);
    /// File > Save...
    void ItemFileSaveClick(QObject* Sender);
    /// File > Export...
    void ItemFileExportClick(QObject* Sender);
    /// File > Start file logging...
    void ItemFileStartLoggingClick(QObject* Sender);
    /// File > Stop file logging.
    void ItemFileStopLoggingClick(QObject* Sender);
    /// The feature logo was clicked: opens the feature page.
    void ImgAmpSaverClick(QObject* Sender);
    /// File > Exit: closes the window like its close box.
    void ItemFileExitClick(QObject* Sender);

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
    void createComponents();
    void createPortLife();
    void connectHandlers();

    void closeForm();

    bool formClosed_ = false;
    std::unique_ptr<evalq74::app::LoadChart> chart_;
    std::unique_ptr<evalq74::app::RegisterTabs> registers_;
    std::unique_ptr<evalq74::app::DriverStatusView> status_;
};
