#pragma once

#include "app/file_commands.h"
#include "app/file_dialogs.h"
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
class DisplayPacer;
class PollingDriver;
}
namespace evalq74::session {
class BoardSession;
}

namespace evalq74::app {
class ClickableImage;
class LoadChart;
class PaintBox;
class PortLife;
class UnsentMarks;
class DeskSettings;
class StaticText;
}

/// The program's main window: every control, the board link, the timer, the dialogs and the
/// window's state. Its handlers run on the UI thread; each is connected through the error guard.
class TFormEvalQ74Main : public QMainWindow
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

    // Top of the window
    /// Load graph (435 x 225), drawn by PBGraphPaint from the chart's Bitmap.
    evalq74::app::PaintBox* PBGraph = nullptr;
    /// Scale numbers beside the graph, drawn by PBScalePaint.
    evalq74::app::PaintBox* PBScale = nullptr;
    /// Vertical "fluxTrim" label, red.
    TVekRotoLabel* LblFTLine = nullptr;
    /// Vertical "loadWatch" label, in the loadWatch line's blue.
    TVekRotoLabel* LblLWLine = nullptr;
    /// The seven tabs.
    QTabWidget* PageControl = nullptr;
    /// Tab "DRVCTRL".
    QWidget* TabDrvCtrl1 = nullptr;
    /// Tab "CHOPCONF".
    QWidget* TabChopConf = nullptr;
    /// Tab "FTCONF".
    QWidget* TabFtConf = nullptr;
    /// Tab "LWCSCONF".
    QWidget* TabLwsConf = nullptr;
    /// Tab "DRVCONF".
    QWidget* TabDrvConf = nullptr;
    /// Tab "DRVSTATUS".
    QWidget* TabDrvStatus = nullptr;
    /// Tab "Step/Dir".
    QWidget* TabStepDir = nullptr;

    // DRVCTRL tab
    /// INTPOL check box.
    QCheckBox* CheckDrvCtrlIntpol = nullptr;
    /// DEDGE check box.
    QCheckBox* CheckDrvCtrlDEdge = nullptr;
    /// MRES list ("Fullstep" ... "256").
    QComboBox* CbDrvCtrlMRes = nullptr;
    /// Label of the MRES list.
    QLabel* LblDrvCtrlMRes = nullptr;
    /// Current-saving feature logo; a click opens the feature page.
    evalq74::app::ClickableImage* ImgAmpSaver = nullptr;
    /// DRVCTRL Get (link control).
    QPushButton* BtnDrvCtrlGet = nullptr;
    /// DRVCTRL Set (link control).
    QPushButton* BtnDrvCtrlSet = nullptr;

    // CHOPCONF tab
    /// TBL list.
    QComboBox* CbChopConfTbl = nullptr;
    /// Label of the TBL list.
    QLabel* LblChopConfTbl = nullptr;
    /// CSYNC list.
    QComboBox* CbChopConfCSync = nullptr;
    /// Label of the CSYNC list.
    QLabel* LblChopConfCSync = nullptr;
    /// CDIR list.
    QComboBox* CbChopConfCDir = nullptr;
    /// Label of the CDIR list.
    QLabel* LblChopConfCDir = nullptr;
    /// NOSD check box.
    QCheckBox* CheckChopConfNoSlowDecay = nullptr;
    /// HYST, 0 to 63.
    evalq74::ui::IntSpinEdit* EditChopConfHyst = nullptr;
    /// Label of HYST.
    QLabel* LblChopConfHyst = nullptr;
    /// TOFF, 0 to 15.
    evalq74::ui::IntSpinEdit* EditChopConfTOff = nullptr;
    /// Label of TOFF.
    QLabel* LblChopConfTOff = nullptr;
    /// RNDTF check box.
    QCheckBox* CheckChopConfRndTf = nullptr;
    /// CHOPCONF Get (link control).
    QPushButton* BtnChopConfGet = nullptr;
    /// CHOPCONF Set (link control).
    QPushButton* BtnChopConfSet = nullptr;

    // FTCONF tab
    /// FTIMIN list.
    QComboBox* CbFtConfFTIMin = nullptr;
    /// Label of FTIMIN.
    QLabel* LblFtConfFTIMin = nullptr;
    /// FTDN list.
    QComboBox* CbFtConfFTDN = nullptr;
    /// Label of FTDN.
    QLabel* LbFtConfFTDN = nullptr;
    /// FTMAX, 0 to 15.
    evalq74::ui::IntSpinEdit* EditFtConfFTMax = nullptr;
    /// Label of FTMAX.
    QLabel* LblFtConfFTMax = nullptr;
    /// FTUP list.
    QComboBox* CbFtConfFTUP = nullptr;
    /// Label of FTUP.
    QLabel* LblFtConfFTUP = nullptr;
    /// FTMIN, 0 to 15.
    evalq74::ui::IntSpinEdit* EditFtConfFTMin = nullptr;
    /// Label of FTMIN.
    QLabel* LblFtConfFTMin = nullptr;
    /// FTCONF Get (link control).
    QPushButton* BtnFtConfGet = nullptr;
    /// FTCONF Set (link control).
    QPushButton* BtnFtConfSet = nullptr;

    // LWCSCONF tab
    /// SFILT check box.
    QCheckBox* CheckLWSConfSFilt = nullptr;
    /// SSPD check box.
    QCheckBox* CheckLWSConfSSpd = nullptr;
    /// LWT, -64 to 63.
    evalq74::ui::IntSpinEdit* EditLWSConfLWT = nullptr;
    /// Label of LWT.
    QLabel* LblLWSConfLWT = nullptr;
    /// CS, 0 to 31.
    evalq74::ui::IntSpinEdit* EditLWSConfCurrentScale = nullptr;
    /// Label of CS.
    QLabel* LblLWSConfCurrentScale = nullptr;
    /// " Current calculation " group.
    QGroupBox* GrpCurrent = nullptr;
    /// Label of the sense resistor.
    QLabel* LblRSense = nullptr;
    /// Sense resistor in ohms, 0 to 1000, step 0.01.
    TFloatSpinEdit* EditRSense = nullptr;
    /// Label of the RMS current.
    QLabel* LblCurrentRMS = nullptr;
    /// RMS current in amperes.
    evalq74::app::StaticText* StaticCurrentRMS = nullptr;
    /// Label of the peak current.
    QLabel* LblCurrentPeak = nullptr;
    /// Peak current in amperes.
    evalq74::app::StaticText* StaticCurrentPeak = nullptr;
    /// LWCSCONF Get (link control).
    QPushButton* BtnLWSConfGet = nullptr;
    /// LWCSCONF Set (link control).
    QPushButton* BtnLWSConfSet = nullptr;

    // DRVCONF tab
    /// SLPH list.
    QComboBox* CbDrvConfSLPH = nullptr;
    /// Label of the SLPH list (named SLPL).
    QLabel* LblDrvConfSLPL = nullptr;
    /// SLPL list.
    QComboBox* CbDrvConfSLPL = nullptr;
    /// Label of the SLPL list.
    QLabel* Label16 = nullptr;
    /// DISS2G check box.
    QCheckBox* CheckDrvConfDisS2G = nullptr;
    /// TS2G list.
    QComboBox* CbDrvConfTS2G = nullptr;
    /// Label of TS2G.
    QLabel* LblDrvConfTS2G = nullptr;
    /// SDOFF check box.
    QCheckBox* CheckDrvConfSDOff = nullptr;
    /// VSENSE list.
    QComboBox* CbDrvConfVSense = nullptr;
    /// Label of VSENSE.
    QLabel* LblDrvConfVSense = nullptr;
    /// DRVCONF Get (link control).
    QPushButton* BtnDrvConfGet = nullptr;
    /// DRVCONF Set (link control).
    QPushButton* BtnDrvConfSet = nullptr;

    // DRVSTATUS tab
    /// Label of phase U.
    QLabel* LblDrvStatusPhA = nullptr;
    /// Phase U polarity lamp.
    TNewLed* LedDrvStatusPhA = nullptr;
    /// Label of phase V.
    QLabel* LblDrvStatusPhB = nullptr;
    /// Phase V polarity lamp.
    TNewLed* LedDrvStatusPhB = nullptr;
    /// Label of the microstep position.
    QLabel* LblDrvStatusMStep = nullptr;
    /// Microstep position.
    evalq74::app::StaticText* StaticDrvStatusMStep = nullptr;
    /// Label of the loadWatch value.
    QLabel* LblDrvStatusLW = nullptr;
    /// loadWatch value.
    evalq74::app::StaticText* StaticDrvStatusLW = nullptr;
    /// Label of the fluxTrim value.
    QLabel* LblDrvStatusFT = nullptr;
    /// fluxTrim value.
    evalq74::app::StaticText* StaticDrvStatusFT = nullptr;
    /// Label of stand still.
    QLabel* LblDrvStatusSTST = nullptr;
    /// Stand-still lamp.
    TNewLed* LedDrvStatusSTST = nullptr;
    /// Label of open load.
    QLabel* LblDrvStatusOLA = nullptr;
    /// Open-load lamp.
    TNewLed* LedDrvStatusOLA = nullptr;
    /// Label of short to GND.
    QLabel* LblDrvStatusS2GA = nullptr;
    /// Short-to-GND lamp.
    TNewLed* LedDrvStatusS2GA = nullptr;
    /// Label of over-temperature pre-warning.
    QLabel* LblDrvStatusOTPW = nullptr;
    /// Over-temperature pre-warning lamp.
    TNewLed* LedDrvStatusOTPW = nullptr;
    /// Label of over-temperature.
    QLabel* LblDrvStatusOT = nullptr;
    /// Over-temperature lamp.
    TNewLed* LedDrvStatusOT = nullptr;
    /// Label of the loadWatch flag.
    QLabel* LblDrvStatusFlagLW = nullptr;
    /// loadWatch flag lamp.
    TNewLed* LedDrvStatusLW = nullptr;
    /// Label of the LW_TST pin.
    QLabel* LblDrvStatusPinLW = nullptr;
    /// LW_TST pin lamp.
    TNewLed* LedDrvStatusLWPin = nullptr;
    /// Driver reset (link control).
    QPushButton* BtnDrvStatusReset = nullptr;

    // Step/Dir tab
    /// " Step/Dir " group.
    QGroupBox* GrpStepDir = nullptr;
    /// " KVXQ7x " group.
    QGroupBox* GrpKVXP5x = nullptr;
    /// " Velocity calculations " group.
    QGroupBox* GrpSpeed = nullptr;
    /// Label of the acceleration, access key A.
    QLabel* LblStepDirAcceleration = nullptr;
    /// Acceleration in pps/s, 0 to 131000.
    evalq74::ui::IntSpinEdit* EditStepDirAcceleration = nullptr;
    /// Label of the velocity, access key V.
    QLabel* LblStepDirVelocity = nullptr;
    /// Velocity in pps, -131000 to 131000.
    evalq74::ui::IntSpinEdit* EditStepDirVelocity = nullptr;
    /// Label of the position, access key P.
    QLabel* LblStepDirPosition = nullptr;
    /// Position in microsteps, full 32-bit range.
    evalq74::ui::IntSpinEdit* EditStepDirPosition = nullptr;
    /// Move to the absolute position (link control).
    QPushButton* BtnStepDirMoveAbs = nullptr;
    /// Move by the relative position (link control).
    QPushButton* BtnStepDirMoveRel = nullptr;
    /// Rotate at the velocity (link control).
    QPushButton* BtnStepDirRun = nullptr;
    /// Stop the motor (link control).
    QPushButton* BtnStepDirStop = nullptr;
    /// Switch the driver on (link control).
    QPushButton* BtnStepDirEnable = nullptr;
    /// Switch the driver off (link control).
    QPushButton* BtnStepDirDisable = nullptr;
    /// Label of the clock list (link control).
    QLabel* LblClockFreq = nullptr;
    /// Clock frequency list (link control).
    QComboBox* CbClockFreq = nullptr;
    /// Label of the full steps.
    QLabel* LblMotorFullSteps = nullptr;
    /// Motor full steps per revolution, editable list ("300", "600").
    QComboBox* CbMotorFullSteps = nullptr;
    /// Label of rpm.
    QLabel* LblMotorRPM = nullptr;
    /// Revolutions per minute.
    evalq74::app::StaticText* StaticMotorRPM = nullptr;
    /// Label of rps.
    QLabel* LblMotorRPS = nullptr;
    /// Revolutions per second.
    evalq74::app::StaticText* StaticMotorRPS = nullptr;

    // Menus
    /// The menu bar.
    QMenuBar* MainMenu = nullptr;
    /// "File".
    QMenu* MenuFile = nullptr;
    /// "Load...".
    QAction* ItemFileLoad = nullptr;
    /// "Save...".
    QAction* ItemFileSave = nullptr;
    /// Separator after Save.
    QAction* N1 = nullptr;
    /// "Export...".
    QAction* ItemFileExport = nullptr;
    /// Separator after Export.
    QAction* N2 = nullptr;
    /// "Start file logging...".
    QAction* ItemFileStartLogging = nullptr;
    /// "Stop file logging", enabled while logging.
    QAction* ItemFileStopLogging = nullptr;
    /// Separator before Exit.
    QAction* N3 = nullptr;
    /// "Exit".
    QAction* ItemFileExit = nullptr;
    /// "Interface".
    QMenu* MenuInterface = nullptr;
    /// "Open" submenu with one radio item per port.
    QMenu* ItemInterfaceOpen = nullptr;
    /// "Close", enabled while a port is open.
    QAction* ItemInterfaceClose = nullptr;

    // Non-visual components
    /// The board session: the serial component, the link, the operation gate and the polling
    /// driver, as the tool has them too; a child of the window. Its errors go to the error report.
    evalq74::session::BoardSession* const Session;
    /// The session's serial component, 115200 baud, watching received characters only.
    TComm32* const Comm32;
    /// The session's link and polling state (RxData, ReplyReady, WaitForAsyncReply,
    /// ActualParameterIndex, TrackingEnabled) and the exchanges over Comm32.
    evalq74::link::BoardLink& Link;
    /// The session's gate: one operation at a time, every command the user gives and the window's close.
    evalq74::link::OperationGate& Operations;
    /// The session's polling cycle over Link with its 1 ms tick (Timer, TimeStamp, InTimer); the
    /// tick rests while no port is open.
    evalq74::status::PollingDriver* const Polling;
    /// File > Load, Save, Export and the load log, with their dialogs and the log's state.
    evalq74::app::FileCommands Files;

    // State fields (zero or false at creation; UI thread only)
    /// Last fluxTrim value.
    quint8 FluxTrim = 0;
    /// Last loadWatch value.
    quint16 LoadWatch = 0;
    /// CS value last read or written.
    quint32 CurrentScale = 0;
    /// FTIMIN list index last read or written.
    quint32 CurrentMinIndex = 0;
    /// FTMIN value last read or written.
    quint32 FTMin = 0;
    /// FTMAX value last read or written.
    quint32 FTMax = 0;
    /// Sense voltage of the VSENSE range, volts.
    double SenseVoltage = 0.0;
    /// Microsteps per full step.
    quint32 MotorMicroSteps = 0;
    /// Double-edge step pulses.
    bool DoubleEdge = false;
    /// Velocity last commanded, pulses per second.
    qint32 ActualVelocity = 0;

    // Registers
    // (members of the register map, calculators and Step/Dir panel go here)

    // Status
    /// Shows what a poll reply decoded to; the polling's pollReply runs it.
    void ShowPollReply(const evalq74::status::PollReplyEffect& effect);
    /// Coalesces the DRVSTATUS texts and lamps and the chart's repaints to the screen's rate.
    std::unique_ptr<evalq74::status::DisplayPacer> StatusPacer;
    /// The DRVSTATUS texts and lamps as last decoded, and which of them the screen does not show yet.
    evalq74::status::StatusDisplayValues StatusValues;
    /// Creates StatusPacer, its frames as long as the window's screen refreshes.
    void CreateStatusPacer();
    /// Shows what the polling decoded since the last frame: changed texts and lamps, and the chart with its new samples.
    void ShowStatusFrame();

    // Load chart: histories, spans, pause, the View menu, readout, picture and paint
    /// The load chart on PBGraph and PBScale; exists for the window's whole life.
    evalq74::app::LoadChart& Chart() { return *chart_; }
    const evalq74::app::LoadChart& Chart() const { return *chart_; }
    /// The marks of the register controls whose value the board does not hold yet.
    evalq74::app::UnsentMarks& UnsentEdits() { return *unsentMarks_; }
    /// "Save graph image..." of the File menu.
    QAction* ItemFileSaveGraph = nullptr;
    /// "Save graph image": a PNG of the chart with its scale and names.
    FileDialog GraphImageDialog{FileDialog::Kind::Save, QStringLiteral("Save graph image"),
                                 QStringLiteral("PNG images (*.png)|*.png|All files (*.*)|*.*"), QStringLiteral("png"),
                                 {.OverwritePrompt = true, .PathMustExist = true, .FileMustExist = false, .Resizable = true}};
    /// View > Pause toggled.
    void ItemViewPauseClick(QObject* Sender);
    /// A View > Span item chosen.
    void ItemViewSpanClick(QObject* Sender);
    /// File > Save graph image...
    void ItemFileSaveGraphClick(QObject* Sender);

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
    void createControls();
    /// Widens the controls whose texts the design's sizes cut at the font in use.
    void fitTexts();
    void createMenus();
    void createComponents();
    void createPortLife();
    void connectHandlers();
    void setTabOrders();
    /// Adds File > Save graph image... and the chart's View menu, and wires their items.
    void createGraphViewItems();

    void closeForm();

    bool formClosed_ = false;
    std::unique_ptr<evalq74::app::LoadChart> chart_;
    std::unique_ptr<evalq74::app::UnsentMarks> unsentMarks_;
};
