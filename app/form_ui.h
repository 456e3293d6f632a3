#pragma once

#include <QFont>

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QWidget;

class TFloatSpinEdit;
class TNewLed;
class TVekRotoLabel;
namespace evalq74::ui {
class IntSpinEdit;
}

namespace evalq74::app {

class ClickableImage;
class PaintBox;
class StaticText;

/// The window's named widgets, each also its objectName. Filled by SetupFormUi; the window
/// owns the widgets (Qt parents), this only points at them.
struct FormUi {
    QWidget* ClientArea = nullptr;
    PaintBox* PBGraph = nullptr;
    PaintBox* PBScale = nullptr;
    TVekRotoLabel* LblFTLine = nullptr;
    TVekRotoLabel* LblLWLine = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* TabDrvCtrl1 = nullptr;
    QWidget* TabChopConf = nullptr;
    QWidget* TabFtConf = nullptr;
    QWidget* TabLwsConf = nullptr;
    QWidget* TabDrvConf = nullptr;
    QWidget* TabDrvStatus = nullptr;
    QWidget* TabStepDir = nullptr;

    // DRVCTRL
    QCheckBox* CheckDrvCtrlIntpol = nullptr;
    QCheckBox* CheckDrvCtrlDEdge = nullptr;
    QComboBox* CbDrvCtrlMRes = nullptr;
    QLabel* LblDrvCtrlMRes = nullptr;
    ClickableImage* ImgAmpSaver = nullptr;
    QPushButton* BtnDrvCtrlGet = nullptr;
    QPushButton* BtnDrvCtrlSet = nullptr;

    // CHOPCONF
    QComboBox* CbChopConfTbl = nullptr;
    QLabel* LblChopConfTbl = nullptr;
    QComboBox* CbChopConfCSync = nullptr;
    QLabel* LblChopConfCSync = nullptr;
    QComboBox* CbChopConfCDir = nullptr;
    QLabel* LblChopConfCDir = nullptr;
    QCheckBox* CheckChopConfNoSlowDecay = nullptr;
    evalq74::ui::IntSpinEdit* EditChopConfHyst = nullptr;
    QLabel* LblChopConfHyst = nullptr;
    evalq74::ui::IntSpinEdit* EditChopConfTOff = nullptr;
    QLabel* LblChopConfTOff = nullptr;
    QCheckBox* CheckChopConfRndTf = nullptr;
    QPushButton* BtnChopConfGet = nullptr;
    QPushButton* BtnChopConfSet = nullptr;

    // FTCONF
    QComboBox* CbFtConfFTIMin = nullptr;
    QLabel* LblFtConfFTIMin = nullptr;
    QComboBox* CbFtConfFTDN = nullptr;
    QLabel* LbFtConfFTDN = nullptr;
    evalq74::ui::IntSpinEdit* EditFtConfFTMax = nullptr;
    QLabel* LblFtConfFTMax = nullptr;
    QComboBox* CbFtConfFTUP = nullptr;
    QLabel* LblFtConfFTUP = nullptr;
    evalq74::ui::IntSpinEdit* EditFtConfFTMin = nullptr;
    QLabel* LblFtConfFTMin = nullptr;
    QPushButton* BtnFtConfGet = nullptr;
    QPushButton* BtnFtConfSet = nullptr;

    // LWCSCONF, with the current calculation
    QCheckBox* CheckLWSConfSFilt = nullptr;
    QCheckBox* CheckLWSConfSSpd = nullptr;
    evalq74::ui::IntSpinEdit* EditLWSConfLWT = nullptr;
    QLabel* LblLWSConfLWT = nullptr;
    evalq74::ui::IntSpinEdit* EditLWSConfCurrentScale = nullptr;
    QLabel* LblLWSConfCurrentScale = nullptr;
    QGroupBox* GrpCurrent = nullptr;
    QLabel* LblRSense = nullptr;
    TFloatSpinEdit* EditRSense = nullptr;
    QLabel* LblCurrentRMS = nullptr;
    StaticText* StaticCurrentRMS = nullptr;
    QLabel* LblCurrentPeak = nullptr;
    StaticText* StaticCurrentPeak = nullptr;
    QPushButton* BtnLWSConfGet = nullptr;
    QPushButton* BtnLWSConfSet = nullptr;

    // DRVCONF; the established names pair LblDrvConfSLPL with SLPH and Label16 with SLPL
    QComboBox* CbDrvConfSLPH = nullptr;
    QLabel* LblDrvConfSLPL = nullptr;
    QComboBox* CbDrvConfSLPL = nullptr;
    QLabel* Label16 = nullptr;
    QCheckBox* CheckDrvConfDisS2G = nullptr;
    QComboBox* CbDrvConfTS2G = nullptr;
    QLabel* LblDrvConfTS2G = nullptr;
    QCheckBox* CheckDrvConfSDOff = nullptr;
    QComboBox* CbDrvConfVSense = nullptr;
    QLabel* LblDrvConfVSense = nullptr;
    QPushButton* BtnDrvConfGet = nullptr;
    QPushButton* BtnDrvConfSet = nullptr;

    // DRVSTATUS
    QLabel* LblDrvStatusPhA = nullptr;
    TNewLed* LedDrvStatusPhA = nullptr;
    QLabel* LblDrvStatusPhB = nullptr;
    TNewLed* LedDrvStatusPhB = nullptr;
    QLabel* LblDrvStatusMStep = nullptr;
    StaticText* StaticDrvStatusMStep = nullptr;
    QLabel* LblDrvStatusLW = nullptr;
    StaticText* StaticDrvStatusLW = nullptr;
    QLabel* LblDrvStatusFT = nullptr;
    StaticText* StaticDrvStatusFT = nullptr;
    QLabel* LblDrvStatusSTST = nullptr;
    TNewLed* LedDrvStatusSTST = nullptr;
    QLabel* LblDrvStatusOLA = nullptr;
    TNewLed* LedDrvStatusOLA = nullptr;
    QLabel* LblDrvStatusS2GA = nullptr;
    TNewLed* LedDrvStatusS2GA = nullptr;
    QLabel* LblDrvStatusOTPW = nullptr;
    TNewLed* LedDrvStatusOTPW = nullptr;
    QLabel* LblDrvStatusOT = nullptr;
    TNewLed* LedDrvStatusOT = nullptr;
    QLabel* LblDrvStatusFlagLW = nullptr;
    TNewLed* LedDrvStatusLW = nullptr;
    QLabel* LblDrvStatusPinLW = nullptr;
    TNewLed* LedDrvStatusLWPin = nullptr;
    QPushButton* BtnDrvStatusReset = nullptr;

    // Step/Dir
    QGroupBox* GrpStepDir = nullptr;
    QGroupBox* GrpKVXP5x = nullptr;
    QGroupBox* GrpSpeed = nullptr;
    QLabel* LblStepDirAcceleration = nullptr;
    evalq74::ui::IntSpinEdit* EditStepDirAcceleration = nullptr;
    QLabel* LblStepDirVelocity = nullptr;
    evalq74::ui::IntSpinEdit* EditStepDirVelocity = nullptr;
    QLabel* LblStepDirPosition = nullptr;
    evalq74::ui::IntSpinEdit* EditStepDirPosition = nullptr;
    QPushButton* BtnStepDirMoveAbs = nullptr;
    QPushButton* BtnStepDirMoveRel = nullptr;
    QPushButton* BtnStepDirRun = nullptr;
    QPushButton* BtnStepDirStop = nullptr;
    QPushButton* BtnStepDirEnable = nullptr;
    QPushButton* BtnStepDirDisable = nullptr;
    QLabel* LblClockFreq = nullptr;
    QComboBox* CbClockFreq = nullptr;
    QLabel* LblMotorFullSteps = nullptr;
    QComboBox* CbMotorFullSteps = nullptr;
    QLabel* LblMotorRPM = nullptr;
    StaticText* StaticMotorRPM = nullptr;
    QLabel* LblMotorRPS = nullptr;
    StaticText* StaticMotorRPS = nullptr;

    // Menus; the chart adds its View menu itself
    QMenuBar* MainMenu = nullptr;
    QMenu* MenuFile = nullptr;
    QAction* ItemFileLoad = nullptr;
    QAction* ItemFileSave = nullptr;
    QAction* N1 = nullptr;
    QAction* ItemFileSaveGraph = nullptr;
    QAction* ItemFileExport = nullptr;
    QAction* N2 = nullptr;
    QAction* ItemFileStartLogging = nullptr;
    QAction* ItemFileStopLogging = nullptr;
    QAction* N3 = nullptr;
    QAction* ItemFileExit = nullptr;
    QMenu* MenuInterface = nullptr;
    QMenu* ItemInterfaceOpen = nullptr;
    QAction* ItemInterfaceClose = nullptr;
};

/// "Tahoma" 8 points, or the desktop's sans font at that size narrowed to Tahoma's width where
/// it runs wider, so that texts keep to the design's places.
QFont DesignFont();

/// The window's client size in pixels; it never changes.
inline constexpr int kClientWidth = 538;
inline constexpr int kClientHeight = 508;

/// Builds every named widget of window from the layout table (place, size, caption, start
/// value from the control table), widens what the font in use would cut, chains the tab
/// orders and builds the menus. Connects nothing.
void SetupFormUi(QMainWindow& window, FormUi& ui);

/// The nineteen controls enabled only while a port is open, in the order they are switched.
std::array<QWidget*, 19> LinkControls(const FormUi& ui);

/// The named widgets of a window that SetupFormUi built, found by their objectNames as a
/// user's tool finds them; a widget that is not there stays null.
FormUi FindFormUi(const QWidget& window);

} // namespace evalq74::app
