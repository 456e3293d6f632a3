/*
 * Builds the fixed-size client area of the main window from two constant tables, one of widgets
 * and one of menu entries, and stores a pointer to what each row makes in the FormUi member the
 * row names. SetupFormUi walks the widget table once and keeps a hash of finished widgets by name,
 * through which later rows find their parents. It then corrects sizes for the real font, links the
 * focus chains and adds the menus. Start values, limits and list items come from the control
 * table. FindFormUi walks the same tables again to recover the pointers of an existing window by
 * object name.
 */
#include "app/form_ui.h"

#include "app/form_controls.h"
#include "app/window_controls.h"
#include "config/control_table.h"
#include "ui/float_spin_edit.h"
#include "ui/int_spin_edit.h"
#include "ui/new_led.h"
#include "ui/vek_roto_label.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

using namespace evalq74::config;
using namespace evalq74::ui;

namespace evalq74::app {

namespace {

// A pointer to a data member of FormUi of type Widget*. It lets a constant table say which member
// a row fills, and its type is enough to choose the matching make() overload at compile time.
template <class Widget>
using Slot = Widget* FormUi::*;

// The member a row fills; its type says what kind of widget the row makes.
using WidgetSlot = std::variant<Slot<QWidget>, Slot<PaintBox>, Slot<TVekRotoLabel>, Slot<QTabWidget>, Slot<QCheckBox>,
                                Slot<QComboBox>, Slot<QLabel>, Slot<ClickableImage>, Slot<QPushButton>, Slot<IntSpinEdit>,
                                Slot<TFloatSpinEdit>, Slot<StaticText>, Slot<TNewLed>, Slot<QGroupBox>>;

// One widget of the design. A caption of nullptr comes from the control table; a label's
// width follows its text, and its height and a check box's size are minimums.
struct WidgetPlace {
    // Must point to a member whose type is an alternative of WidgetSlot and has a make() overload
    // in WidgetMaker. A new kind of widget needs both, and std::visit does not compile while an
    // overload is lacking.
    WidgetSlot slot;
    // Used four ways: as the object name, as the key by which child rows and the focus chains find
    // the widget, as the key into the control table, and as what FindFormUi searches for. It must
    // therefore be unique in the window and agree with the control table.
    const char* name;
    // The name of a row further up, or "ClientArea". A name not yet made looks up as a null
    // parent, so a container's row has to stand before the rows of its children.
    const char* parent;
    // Only labels and value boxes take the nullptr route to the control table. For a
    // ClickableImage this is the path of its picture. Lists and spin boxes do not read it, since
    // their contents come from the control table anyway.
    const char* caption;
    // In pixels, relative to the parent and not to the window: EditRSense at x 99 lies 99 pixels
    // inside GrpCurrent, which itself stands at x 308 of its tab. Sheets have zeros because the
    // tab widget sets their geometry.
    int x, y, width, height;
};

// In the order of creation, which is the order of stacking and of the default focus chain.
// A sheet of the page control (parent "PageControl") is a tab with the caption as its text.
const WidgetPlace kLayout[] = {
    {&FormUi::PBGraph, "PBGraph", "ClientArea", "", 8, 8, 435, 225},
    {&FormUi::PBScale, "PBScale", "ClientArea", "", 447, 8, 54, 225},
    {&FormUi::LblFTLine, "LblFTLine", "ClientArea", "fluxTrim", 499, 165, 17, 73},
    {&FormUi::LblLWLine, "LblLWLine", "ClientArea", "loadWatch", 514, 176, 17, 64},
    {&FormUi::PageControl, "PageControl", "ClientArea", "", 8, 245, 521, 257},
    {&FormUi::TabDrvCtrl1, "TabDrvCtrl1", "PageControl", "DRVCTRL", 0, 0, 0, 0},
    {&FormUi::TabChopConf, "TabChopConf", "PageControl", "CHOPCONF", 0, 0, 0, 0},
    {&FormUi::TabFtConf, "TabFtConf", "PageControl", "FTCONF", 0, 0, 0, 0},
    {&FormUi::TabLwsConf, "TabLwsConf", "PageControl", "LWCSCONF", 0, 0, 0, 0},
    {&FormUi::TabDrvConf, "TabDrvConf", "PageControl", "DRVCONF", 0, 0, 0, 0},
    {&FormUi::TabDrvStatus, "TabDrvStatus", "PageControl", "DRVSTATUS", 0, 0, 0, 0},
    {&FormUi::TabStepDir, "TabStepDir", "PageControl", "Step/Dir", 0, 0, 0, 0},

    {&FormUi::CheckDrvCtrlIntpol, "CheckDrvCtrlIntpol", "TabDrvCtrl1", "INTPOL - enable step interpolation", 84, 16, 197, 17},
    {&FormUi::CheckDrvCtrlDEdge, "CheckDrvCtrlDEdge", "TabDrvCtrl1", "DEDGE - enable double edge step pulses", 84, 39, 221, 17},
    {&FormUi::CbDrvCtrlMRes, "CbDrvCtrlMRes", "TabDrvCtrl1", nullptr, 12, 62, 85, 21},
    {&FormUi::LblDrvCtrlMRes, "LblDrvCtrlMRes", "TabDrvCtrl1", nullptr, 103, 65, 0, 13},
    {&FormUi::ImgAmpSaver, "ImgAmpSaver", "TabDrvCtrl1", ":/evalq74/images/amp_saver.png", 208, 112, 49, 65},
    {&FormUi::BtnDrvCtrlGet, "BtnDrvCtrlGet", "TabDrvCtrl1", "&Get", 12, 200, 75, 25},
    {&FormUi::BtnDrvCtrlSet, "BtnDrvCtrlSet", "TabDrvCtrl1", "&Set", 426, 200, 75, 25},

    {&FormUi::CbChopConfTbl, "CbChopConfTbl", "TabChopConf", nullptr, 12, 16, 85, 21},
    {&FormUi::LblChopConfTbl, "LblChopConfTbl", "TabChopConf", "TBL - blank time selection", 103, 19, 0, 13},
    {&FormUi::CbChopConfCSync, "CbChopConfCSync", "TabChopConf", nullptr, 12, 43, 85, 21},
    {&FormUi::LblChopConfCSync, "LblChopConfCSync", "TabChopConf", "CSYNC - chopper synchronization", 103, 46, 0, 13},
    {&FormUi::CbChopConfCDir, "CbChopConfCDir", "TabChopConf", nullptr, 12, 70, 85, 21},
    {&FormUi::LblChopConfCDir, "LblChopConfCDir", "TabChopConf", "CDIR - chopper direction", 103, 73, 0, 13},
    {&FormUi::CheckChopConfNoSlowDecay, "CheckChopConfNoSlowDecay", "TabChopConf", "NOSD - skip slow decay phase", 84, 100, 165, 17},
    {&FormUi::EditChopConfHyst, "EditChopConfHyst", "TabChopConf", nullptr, 12, 125, 85, 22},
    {&FormUi::LblChopConfHyst, "LblChopConfHyst", "TabChopConf", "HYST - DAC hysteresis value", 103, 128, 0, 13},
    {&FormUi::EditChopConfTOff, "EditChopConfTOff", "TabChopConf", nullptr, 12, 153, 85, 22},
    {&FormUi::LblChopConfTOff, "LblChopConfTOff", "TabChopConf", "TOFF - driver off time (0 = driver disable)", 103, 156, 0, 13},
    {&FormUi::CheckChopConfRndTf, "CheckChopConfRndTf", "TabChopConf", "RNDTF - random off time", 336, 155, 145, 17},
    {&FormUi::BtnChopConfGet, "BtnChopConfGet", "TabChopConf", "&Get", 12, 200, 75, 25},
    {&FormUi::BtnChopConfSet, "BtnChopConfSet", "TabChopConf", "&Set", 426, 201, 75, 25},

    {&FormUi::CbFtConfFTIMin, "CbFtConfFTIMin", "TabFtConf", nullptr, 12, 16, 85, 21},
    {&FormUi::LblFtConfFTIMin, "LblFtConfFTIMin", "TabFtConf", "FTIMIN - trim current control minimum current", 103, 19, 0, 13},
    {&FormUi::CbFtConfFTDN, "CbFtConfFTDN", "TabFtConf", nullptr, 12, 43, 85, 21},
    {&FormUi::LbFtConfFTDN, "LbFtConfFTDN", "TabFtConf", "FTDN - current down step speed", 103, 46, 0, 13},
    {&FormUi::EditFtConfFTMax, "EditFtConfFTMax", "TabFtConf", nullptr, 12, 70, 85, 22},
    {&FormUi::LblFtConfFTMax, "LblFtConfFTMax", "TabFtConf", "FTMAX - loadWatch hysteresis", 103, 73, 0, 13},
    {&FormUi::CbFtConfFTUP, "CbFtConfFTUP", "TabFtConf", nullptr, 12, 98, 85, 21},
    {&FormUi::LblFtConfFTUP, "LblFtConfFTUP", "TabFtConf", "FTUP - current up step width", 103, 101, 0, 13},
    {&FormUi::EditFtConfFTMin, "EditFtConfFTMin", "TabFtConf", nullptr, 12, 125, 85, 22},
    {&FormUi::LblFtConfFTMin, "LblFtConfFTMin", "TabFtConf", "FTMIN - loadWatch hysteresis", 103, 128, 0, 13},
    {&FormUi::BtnFtConfGet, "BtnFtConfGet", "TabFtConf", "&Get", 12, 200, 75, 25},
    {&FormUi::BtnFtConfSet, "BtnFtConfSet", "TabFtConf", "&Set", 426, 200, 75, 25},

    {&FormUi::CheckLWSConfSFilt, "CheckLWSConfSFilt", "TabLwsConf", "SFILT - enable loadWatch filter", 84, 16, 169, 17},
    {&FormUi::CheckLWSConfSSpd, "CheckLWSConfSSpd", "TabLwsConf", "SSPD - loadWatch speed", 84, 39, 133, 17},
    {&FormUi::EditLWSConfLWT, "EditLWSConfLWT", "TabLwsConf", nullptr, 12, 62, 85, 22},
    {&FormUi::LblLWSConfLWT, "LblLWSConfLWT", "TabLwsConf", "LWT - loadWatch threshold value", 103, 65, 0, 13},
    {&FormUi::EditLWSConfCurrentScale, "EditLWSConfCurrentScale", "TabLwsConf", nullptr, 12, 89, 85, 22},
    {&FormUi::LblLWSConfCurrentScale, "LblLWSConfCurrentScale", "TabLwsConf", "CS - current scale", 103, 92, 0, 13},
    {&FormUi::GrpCurrent, "GrpCurrent", "TabLwsConf", " Current calculation ", 308, 74, 185, 96},
    {&FormUi::LblRSense, "LblRSense", "GrpCurrent", "RSense (ohms):", 12, 19, 0, 13},
    {&FormUi::EditRSense, "EditRSense", "GrpCurrent", nullptr, 99, 16, 62, 22},
    {&FormUi::LblCurrentRMS, "LblCurrentRMS", "GrpCurrent", "RMS current (A):", 12, 44, 0, 13},
    {&FormUi::StaticCurrentRMS, "StaticCurrentRMS", "GrpCurrent", nullptr, 99, 44, 62, 17},
    {&FormUi::LblCurrentPeak, "LblCurrentPeak", "GrpCurrent", "Peak current (A):", 12, 67, 0, 13},
    {&FormUi::StaticCurrentPeak, "StaticCurrentPeak", "GrpCurrent", nullptr, 99, 67, 62, 17},
    {&FormUi::BtnLWSConfGet, "BtnLWSConfGet", "TabLwsConf", "&Get", 12, 200, 75, 25},
    {&FormUi::BtnLWSConfSet, "BtnLWSConfSet", "TabLwsConf", "&Set", 426, 200, 75, 25},

    {&FormUi::CbDrvConfSLPH, "CbDrvConfSLPH", "TabDrvConf", nullptr, 12, 16, 85, 21},
    {&FormUi::LblDrvConfSLPL, "LblDrvConfSLPL", "TabDrvConf", "SLPH - slope control high side", 103, 19, 0, 13},
    {&FormUi::CbDrvConfSLPL, "CbDrvConfSLPL", "TabDrvConf", nullptr, 12, 43, 85, 21},
    {&FormUi::Label16, "Label16", "TabDrvConf", "SLPL - slope control low side", 103, 46, 0, 13},
    {&FormUi::CheckDrvConfDisS2G, "CheckDrvConfDisS2G", "TabDrvConf", "DISS2G - disable short to GND protection", 84, 68, 221, 17},
    {&FormUi::CbDrvConfTS2G, "CbDrvConfTS2G", "TabDrvConf", nullptr, 12, 90, 85, 21},
    {&FormUi::LblDrvConfTS2G, "LblDrvConfTS2G", "TabDrvConf", "TS2G - short to GND protection timer", 103, 93, 0, 13},
    {&FormUi::CheckDrvConfSDOff, "CheckDrvConfSDOff", "TabDrvConf", "SDOFF - step/direction input off", 84, 117, 181, 17},
    {&FormUi::CbDrvConfVSense, "CbDrvConfVSense", "TabDrvConf", nullptr, 12, 139, 85, 21},
    {&FormUi::LblDrvConfVSense, "LblDrvConfVSense", "TabDrvConf", "VSENSE - sense resistor voltage based current scaling", 103, 142, 0, 13},
    {&FormUi::BtnDrvConfGet, "BtnDrvConfGet", "TabDrvConf", "&Get", 12, 200, 75, 25},
    {&FormUi::BtnDrvConfSet, "BtnDrvConfSet", "TabDrvConf", "&Set", 426, 200, 75, 25},

    {&FormUi::LblDrvStatusPhA, "LblDrvStatusPhA", "TabDrvStatus", "PHU - Phase polarity U", 12, 17, 0, 13},
    {&FormUi::LedDrvStatusPhA, "LedDrvStatusPhA", "TabDrvStatus", "", 165, 16, 16, 16},
    {&FormUi::LblDrvStatusPhB, "LblDrvStatusPhB", "TabDrvStatus", "PHV - Phase polarity V", 12, 39, 0, 13},
    {&FormUi::LedDrvStatusPhB, "LedDrvStatusPhB", "TabDrvStatus", "", 165, 38, 16, 16},
    {&FormUi::LblDrvStatusMStep, "LblDrvStatusMStep", "TabDrvStatus", "MSTEP - Micro step position", 12, 61, 0, 13},
    {&FormUi::StaticDrvStatusMStep, "StaticDrvStatusMStep", "TabDrvStatus", "0", 165, 60, 36, 17},
    {&FormUi::LblDrvStatusLW, "LblDrvStatusLW", "TabDrvStatus", "LW - loadWatch", 12, 105, 0, 13},
    {&FormUi::StaticDrvStatusLW, "StaticDrvStatusLW", "TabDrvStatus", "0", 165, 104, 36, 17},
    {&FormUi::LblDrvStatusFT, "LblDrvStatusFT", "TabDrvStatus", "FT - Flux Trim", 12, 127, 0, 13},
    {&FormUi::StaticDrvStatusFT, "StaticDrvStatusFT", "TabDrvStatus", "0", 165, 126, 36, 17},
    {&FormUi::LblDrvStatusSTST, "LblDrvStatusSTST", "TabDrvStatus", "STST - Stand still", 306, 17, 0, 13},
    {&FormUi::LedDrvStatusSTST, "LedDrvStatusSTST", "TabDrvStatus", "", 453, 16, 16, 16},
    {&FormUi::LblDrvStatusOLA, "LblDrvStatusOLA", "TabDrvStatus", "OL - Open load", 306, 39, 0, 13},
    {&FormUi::LedDrvStatusOLA, "LedDrvStatusOLA", "TabDrvStatus", "", 453, 38, 16, 16},
    {&FormUi::LblDrvStatusS2GA, "LblDrvStatusS2GA", "TabDrvStatus", "S2G - Short to GND", 306, 61, 0, 13},
    {&FormUi::LedDrvStatusS2GA, "LedDrvStatusS2GA", "TabDrvStatus", "", 453, 60, 16, 16},
    {&FormUi::LblDrvStatusOTPW, "LblDrvStatusOTPW", "TabDrvStatus", "OTPW - Overtemp. pre-warn.", 306, 83, 0, 13},
    {&FormUi::LedDrvStatusOTPW, "LedDrvStatusOTPW", "TabDrvStatus", "", 453, 82, 16, 16},
    {&FormUi::LblDrvStatusOT, "LblDrvStatusOT", "TabDrvStatus", "OT- Overtemperature", 306, 105, 0, 13},
    {&FormUi::LedDrvStatusOT, "LedDrvStatusOT", "TabDrvStatus", "", 453, 104, 16, 16},
    {&FormUi::LblDrvStatusFlagLW, "LblDrvStatusFlagLW", "TabDrvStatus", "LW - loadWatch", 306, 127, 0, 13},
    {&FormUi::LedDrvStatusLW, "LedDrvStatusLW", "TabDrvStatus", "", 453, 126, 16, 16},
    {&FormUi::LblDrvStatusPinLW, "LblDrvStatusPinLW", "TabDrvStatus", "LW_TST pin", 306, 201, 0, 13},
    {&FormUi::LedDrvStatusLWPin, "LedDrvStatusLWPin", "TabDrvStatus", "", 453, 200, 16, 16},
    {&FormUi::BtnDrvStatusReset, "BtnDrvStatusReset", "TabDrvStatus", "&Reset", 12, 200, 75, 25},

    {&FormUi::GrpStepDir, "GrpStepDir", "TabStepDir", " Step/Dir ", 8, 3, 213, 223},
    {&FormUi::GrpKVXP5x, "GrpKVXP5x", "TabStepDir", " KVXQ7x ", 228, 3, 185, 121},
    {&FormUi::GrpSpeed, "GrpSpeed", "TabStepDir", " Velocity calculations ", 228, 130, 185, 96},
    {&FormUi::LblStepDirAcceleration, "LblStepDirAcceleration", "GrpStepDir", "&Acceleration (pps/s):", 12, 19, 0, 13},
    {&FormUi::EditStepDirAcceleration, "EditStepDirAcceleration", "GrpStepDir", nullptr, 126, 16, 75, 22},
    {&FormUi::LblStepDirVelocity, "LblStepDirVelocity", "GrpStepDir", "&Velocity (pps):", 12, 47, 0, 13},
    {&FormUi::EditStepDirVelocity, "EditStepDirVelocity", "GrpStepDir", nullptr, 126, 44, 75, 22},
    {&FormUi::LblStepDirPosition, "LblStepDirPosition", "GrpStepDir", "&Position (microsteps):", 12, 75, 0, 13},
    {&FormUi::EditStepDirPosition, "EditStepDirPosition", "GrpStepDir", nullptr, 126, 72, 75, 22},
    {&FormUi::BtnStepDirMoveAbs, "BtnStepDirMoveAbs", "GrpStepDir", "Move (abs)", 12, 110, 75, 25},
    {&FormUi::BtnStepDirMoveRel, "BtnStepDirMoveRel", "GrpStepDir", "Move (rel)", 126, 110, 75, 25},
    {&FormUi::BtnStepDirRun, "BtnStepDirRun", "GrpStepDir", "&Rotate", 12, 141, 75, 25},
    {&FormUi::BtnStepDirStop, "BtnStepDirStop", "GrpStepDir", "&Stop", 126, 141, 75, 25},
    {&FormUi::BtnStepDirEnable, "BtnStepDirEnable", "GrpKVXP5x", "&Enable", 13, 16, 75, 25},
    {&FormUi::BtnStepDirDisable, "BtnStepDirDisable", "GrpKVXP5x", "&Disable", 94, 16, 75, 25},
    {&FormUi::LblClockFreq, "LblClockFreq", "GrpKVXP5x", "Clock freq.:", 36, 59, 0, 13},
    {&FormUi::CbClockFreq, "CbClockFreq", "GrpKVXP5x", nullptr, 98, 56, 73, 21},
    {&FormUi::LblMotorFullSteps, "LblMotorFullSteps", "GrpSpeed", "Full steps:", 12, 19, 0, 13},
    {&FormUi::CbMotorFullSteps, "CbMotorFullSteps", "GrpSpeed", nullptr, 63, 16, 49, 21},
    {&FormUi::LblMotorRPM, "LblMotorRPM", "GrpSpeed", "rpm:", 12, 44, 0, 13},
    {&FormUi::StaticMotorRPM, "StaticMotorRPM", "GrpSpeed", nullptr, 63, 43, 59, 17},
    {&FormUi::LblMotorRPS, "LblMotorRPS", "GrpSpeed", "rps:", 12, 67, 0, 13},
    {&FormUi::StaticMotorRPS, "StaticMotorRPS", "GrpSpeed", nullptr, 63, 66, 59, 17},
};

// Each tab's focus chain. Group boxes, value boxes, labels and lamps take no focus; a group's
// children stand at the group's own place in its parent's order.
const std::initializer_list<const char*> kTabOrders[] = {
    {"CheckDrvCtrlIntpol", "CheckDrvCtrlDEdge", "CbDrvCtrlMRes", "BtnDrvCtrlGet", "BtnDrvCtrlSet"},
    {"CbChopConfTbl", "CbChopConfCSync", "CbChopConfCDir", "EditChopConfHyst", "EditChopConfTOff", "BtnChopConfGet",
     "BtnChopConfSet", "CheckChopConfRndTf", "CheckChopConfNoSlowDecay"},
    {"CbFtConfFTIMin", "CbFtConfFTDN", "EditFtConfFTMax", "CbFtConfFTUP", "EditFtConfFTMin", "BtnFtConfGet", "BtnFtConfSet"},
    {"CheckLWSConfSFilt", "EditLWSConfLWT", "EditLWSConfCurrentScale", "BtnLWSConfGet", "BtnLWSConfSet", "EditRSense",
     "CheckLWSConfSSpd"},
    {"CbDrvConfSLPH", "CbDrvConfSLPL", "CheckDrvConfDisS2G", "CbDrvConfTS2G", "CheckDrvConfSDOff", "CbDrvConfVSense",
     "BtnDrvConfGet", "BtnDrvConfSet"},
    {"EditStepDirAcceleration", "EditStepDirVelocity", "BtnStepDirRun", "BtnStepDirStop", "EditStepDirPosition",
     "BtnStepDirMoveAbs", "BtnStepDirMoveRel", "BtnStepDirEnable", "BtnStepDirDisable", "CbClockFreq", "CbMotorFullSteps"},
};

// One menu or one entry, in the order of appearance. The alternative held by slot decides between
// the two.
struct MenuPlace {
    std::variant<Slot<QMenu>, Slot<QAction>> slot;
    const char* name;
    // The name of a menu row further up. An entry with a QAction slot must name one, because it is
    // added through that menu and there is no path that puts it on the bar itself.
    const char* menu; // nullptr: the menu bar
    // The & marks the access key. Only rows with a QAction slot may leave this null; a menu row
    // needs its title.
    const char* caption; // nullptr: a separator
};

// Access keys: unique within each menu, and the menu bar's clash with no tab's controls.
const MenuPlace kMenus[] = {
    {&FormUi::MenuFile, "MenuFile", nullptr, "&File"},
    {&FormUi::ItemFileLoad, "ItemFileLoad", "MenuFile", "&Load..."},
    {&FormUi::ItemFileSave, "ItemFileSave", "MenuFile", "&Save..."},
    {&FormUi::N1, "N1", "MenuFile", nullptr},
    {&FormUi::ItemFileExport, "ItemFileExport", "MenuFile", "&Export..."},
    {&FormUi::ItemFileSaveGraph, "ItemFileSaveGraph", "MenuFile", "Save &graph image..."},
    {&FormUi::N2, "N2", "MenuFile", nullptr},
    {&FormUi::ItemFileStartLogging, "ItemFileStartLogging", "MenuFile", "S&tart file logging..."},
    {&FormUi::ItemFileStopLogging, "ItemFileStopLogging", "MenuFile", "St&op file logging"},
    {&FormUi::N3, "N3", "MenuFile", nullptr},
    {&FormUi::ItemFileExit, "ItemFileExit", "MenuFile", "E&xit"},
    {&FormUi::MenuInterface, "MenuInterface", nullptr, "&Interface"},
    {&FormUi::ItemInterfaceOpen, "ItemInterfaceOpen", "MenuInterface", "&Open"},
    {&FormUi::ItemInterfaceClose, "ItemInterfaceClose", "MenuInterface", "&Close"},
};

// Captions are read as UTF-8; nullptr gives an empty string.
QString text(const char* caption) { return QString::fromUtf8(caption); }

// Finds the control table's row for a combo box. A combo box may be listed under either of two
// kinds, so the search accepts both and the caller reads row.kind to learn which it got. The
// result points into ControlTable.
const ControlRow* listRow(std::string_view name)
{
    for (const ControlRow& row : ControlTable)
        if (row.name == name && (row.kind == ControlKind::List || row.kind == ControlKind::EditableList))
            return &row;
    // A missing row ends the building of the window here, so the result is never null and the
    // caller uses it without a check.
    throw std::invalid_argument("no list of that name in the control table");
}

// Gives the widget exactly the rectangle of its row and hands it back with its own type, so that a
// maker can go on setting it up. Kinds that must grow with their text set their geometry
// themselves instead.
template <class Widget>
Widget* placed(Widget* widget, const WidgetPlace& place)
{
    widget->setGeometry(place.x, place.y, place.width, place.height);
    return widget;
}

// Makes the widget of one row under parent; the member's type picks the kind.
struct WidgetMaker {
    // A reference to the table row, so a maker must not outlive it. SetupFormUi makes a fresh one
    // for each row of the static table.
    const WidgetPlace& place;
    QWidget* parent;

    // An empty caption in the row is a real, empty text and stays so; nullptr alone leads to the
    // control table, where the row is looked up by the widget's name and the given kind.
    QString caption(ControlKind kind) const
    {
        return place.caption ? text(place.caption) : ControlText(ControlRowOf(place.name, kind).text);
    }

    // A sheet of the page control. The parent is cast without a check, so a row with a TabXxx kind
    // of slot must name a QTabWidget as its parent. Sheets appear as tabs in table order.
    QWidget* make(Slot<QWidget>) const
    {
        // Made without a parent, since addTab on the next line puts the sheet under the tab
        // widget, which then owns it.
        auto* sheet = new QWidget;
        static_cast<QTabWidget*>(parent)->addTab(sheet, text(place.caption));
        return sheet;
    }
    QWidget* make(Slot<PaintBox>) const { return placed(new PaintBox(parent), place); }
    QWidget* make(Slot<TVekRotoLabel>) const
    {
        auto* widget = placed(new TVekRotoLabel(parent), place);
        widget->SetCaption(text(place.caption));
        // The captions stand beside the graph and run vertically, which is why their rows are
        // narrow and tall, such as 17 by 73 for fluxTrim.
        widget->SetAngle(ag90);
        widget->SetTransparent(true);
        widget->setFont(DesignFont());
        widget->SetFontColor(QColor(255, 0, 0));
        return widget;
    }
    QWidget* make(Slot<QTabWidget>) const
    {
        auto* widget = placed(new QTabWidget(parent), place);
        widget->tabBar()->setAttribute(Qt::WA_Hover);
        // QWidget::setStyle takes no ownership of the style. Making the tab bar its parent ties
        // the two lifetimes together, so the style is deleted with the bar that uses it.
        auto* tabStyle = new CompactTabStyle;
        tabStyle->setParent(widget->tabBar());
        widget->tabBar()->setStyle(tabStyle);
        return widget;
    }
    QWidget* make(Slot<QCheckBox>) const
    {
        auto* widget = new QCheckBox(text(place.caption), parent);
        // The control table keeps the start state as a number: 0 is unchecked, anything else
        // checked.
        widget->setChecked(ControlRowOf(place.name, ControlKind::CheckBox).start != 0);
        const QSize hint = widget->sizeHint();
        // The larger of design size and size hint wins on each axis. With a design width of 197
        // and a hint of 210 the box becomes 210 wide; with a hint of 180 it stays at 197, so the
        // text is not cut off.
        widget->setGeometry(place.x, place.y, std::max(place.width, hint.width()), std::max(place.height, hint.height()));
        return widget;
    }
    QWidget* make(Slot<QComboBox>) const
    {
        // Covers plain and editable lists. The steps depend on their order: the items must be
        // present before an index can be selected or the popup measured, and the box must be
        // editable before its completer can be removed.
        const ControlRow* row = listRow(place.name);
        auto* widget = placed(new QComboBox(parent), place);
        widget->addItems(ControlItems(*row));
        // For a list, start is the index of an item, counted from 0, and not the item's value.
        widget->setCurrentIndex(row->start);
        // The popup may be wider than the closed box, so that long items are readable in full. The
        // width is that of the widest item plus 8 pixels, measured once; items added later would
        // not widen it.
        widget->view()->setMinimumWidth(widget->view()->sizeHintForColumn(0) + 8);
        if (row->kind == ControlKind::EditableList) {
            // Creates the line edit inside the box. The completer belongs to that line edit, so
            // this call has to come before setCompleter. NoInsert keeps a typed number from being
            // added to the list when Enter is pressed.
            widget->setEditable(true);
            widget->setInsertPolicy(QComboBox::NoInsert);
            // No inline completion: "6" would show "600", and the box must show the number it holds.
            widget->setCompleter(nullptr);
            // An editable list starts from the text of its row in the control table, set after the
            // index above, so the text has the last word.
            SelectListText(*widget, ControlText(row->text));
        }
        return widget;
    }
    QWidget* make(Slot<QLabel>) const
    {
        // The design sizes are those of the original font: the height is kept as a minimum and
        // the width follows the text.
        auto* widget = new QLabel(caption(ControlKind::Caption), parent);
        // The design width of a label is 0 in the table and is not used. The height is at least
        // the 13 pixels of the row, which keeps the text level with the control beside it as long
        // as the font is no taller.
        const QSize hint = widget->sizeHint();
        widget->setGeometry(place.x, place.y, hint.width(), std::max(place.height, hint.height()));
        return widget;
    }
    QWidget* make(Slot<ClickableImage>) const
    {
        // The widget keeps the size of its row whatever the size of the picture.
        auto* widget = placed(new ClickableImage(parent), place);
        widget->setPixmap(QPixmap(text(place.caption)));
        return widget;
    }
    QWidget* make(Slot<QPushButton>) const
    {
        auto* widget = new QPushButton(text(place.caption), parent);
        widget->setAutoDefault(false);
        // Push buttons start disabled because they act on the board, and no port is open yet.
        // LinkControls lists all of them, so a button added to the table stays grey until it is
        // added there too or enabled elsewhere.
        widget->setEnabled(false);
        return placed(widget, place);
    }
    QWidget* make(Slot<IntSpinEdit>) const
    {
        const auto& row = ControlRowOf(place.name, ControlKind::Integer);
        // The limits go in with the constructor, before the start value is set, so the value never
        // meets limits other than its own.
        auto* widget = placed(new IntSpinEdit(row.minimum, row.maximum, parent), place);
        widget->SetValue(row.start);
        return widget;
    }
    QWidget* make(Slot<TFloatSpinEdit>) const
    {
        const auto& settings = ControlRowOf(place.name, ControlKind::Decimal).decimal;
        auto* widget = placed(new TFloatSpinEdit(parent), place);
        // Limits, step and length come first and the start value last, so that the value is set
        // once the box has its final settings.
        widget->SetMinValue(settings.minimum);
        widget->SetMaxValue(settings.maximum);
        widget->SetIncrement(settings.increment);
        widget->SetMaxLength(settings.maxLength);
        widget->SetValue(settings.start);
        return widget;
    }
    QWidget* make(Slot<StaticText>) const { return placed(new StaticText(caption(ControlKind::Caption), parent), place); }
    QWidget* make(Slot<TNewLed>) const
    {
        auto* widget = placed(new TNewLed(parent), place);
        // The lamps start dark grey, before any status has been read.
        widget->SetLedColor(lcDarkGray);
        return widget;
    }
    QWidget* make(Slot<QGroupBox>) const
    {
        auto* widget = new QGroupBox(text(place.caption), parent);
        widget->setFocusPolicy(Qt::NoFocus);
        return placed(widget, place);
    }
};

// The design's sizes were made for another font. A column of lists or spin boxes is made as
// wide as its widest control needs for its longest item or value, and each follower (what
// stands right of it) moves by as much, so that order and alignment stay. Returns the growth.
int widenColumn(const QList<QWidget*>& column, const QList<QWidget*>& followers)
{
    // Starts at 0, so an empty column yields a growth of 0 and leaves the followers where they
    // are.
    int width = 0;
    // The current width counts as well as the hint, so a column can grow but never shrinks below
    // the design.
    for (const QWidget* widget : column)
        width = std::max({width, widget->width(), widget->sizeHint().width()});
    // The growth is that of the narrowest widget. With boxes of 85 pixels and one that needs 97,
    // all become 97, the result is 12, and a caption at x 103 moves to 115.
    int grown = 0;
    for (QWidget* widget : column) {
        grown = std::max(grown, width - widget->width());
        widget->resize(width, widget->height());
    }
    for (QWidget* widget : followers)
        widget->move(widget->x() + grown, widget->y());
    return grown;
}

// Adapts the design to the widths the real font needs. It works from current positions and adds to
// them, so it has to run after all widgets exist and once only; it recognises what belongs
// together by the x positions of the table.
void fitTexts(FormUi& ui)
{
    // The register tabs share one column of lists and spin boxes at the left; the captions
    // beside it and the check boxes whose text lines up with them follow it.
    constexpr int columnLeft = 12;
    // Check boxes of the register tabs stand at x 84 and captions at x 103. A control placed
    // between these two bounds moves with the column, so a new one that should stay put must lie
    // outside them.
    constexpr int firstFollower = 84;
    constexpr int lastFollower = 103;
    QList<QWidget*> column;
    QList<QWidget*> followers;
    // The status and Step/Dir tabs are left out because they do not have this column.
    for (QWidget* tab : {ui.TabDrvCtrl1, ui.TabChopConf, ui.TabFtConf, ui.TabLwsConf, ui.TabDrvConf}) {
        // Direct children only: the boxes inside GrpCurrent have x 99 within their group, which
        // would fall between the bounds and shift them although the group itself stays.
        for (QWidget* widget : tab->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // The type is tested as well as the position, because the Get buttons also stand at x
            // 12 and must keep their size.
            if (widget->x() == columnLeft && (qobject_cast<QComboBox*>(widget) || qobject_cast<IntSpinEdit*>(widget)))
                column.append(widget);
            else if (widget->x() >= firstFollower && widget->x() <= lastFollower)
                followers.append(widget);
        }
    }
    // One call for all five tabs, so they share one width and one shift, and the column does not
    // jump when the user changes tabs.
    widenColumn(column, followers);

    // Step/Dir: the boxes' column and the buttons below keep one width; the group grows and the
    // groups beside it move.
    const int grown = widenColumn({ui.EditStepDirAcceleration, ui.EditStepDirVelocity, ui.EditStepDirPosition},
                                  {ui.GrpKVXP5x, ui.GrpSpeed});
    // The left buttons end at 12 + 75 = 87 and the right ones begin at 126, which leaves 39 pixels
    // for growth before they would touch.
    for (QWidget* widget : {ui.BtnStepDirMoveAbs, ui.BtnStepDirMoveRel, ui.BtnStepDirRun, ui.BtnStepDirStop})
        widget->resize(widget->width() + grown, widget->height());
    // The right column ends at 126 + 75 = 201 in a group of 213. Growing the group by the same
    // amount keeps the margin of 12 pixels.
    ui.GrpStepDir->resize(ui.GrpStepDir->width() + grown, ui.GrpStepDir->height());
}

// Links the widgets of each chain pairwise, in the order of kTabOrders. Names are looked up in one
// flat hash, so a chain can run into a group box and out again, as the one with EditRSense does.
void chainTabOrders(const QHash<QString, QWidget*>& made)
{
    for (const auto& chain : kTabOrders) {
        // Starts afresh for each chain: the last widget of one tab is not linked to the first of
        // the next.
        QWidget* previous = nullptr;
        for (const char* name : chain) {
            // A misspelt or removed name looks up as null and stops the window's creation with
            // that name in the message, instead of silently breaking the focus order.
            QWidget* widget = made.value(QString::fromLatin1(name));
            if (!widget)
                throw std::logic_error(std::string("the tab order names no widget ") + name);
            if (previous)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    }
}

// Fills the menu bar in table order, so the order of the rows is what the user sees. QMainWindow
// makes the bar on the first call of menuBar() and owns it.
void buildMenus(QMainWindow& window, FormUi& ui)
{
    ui.MainMenu = window.menuBar();
    ui.MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // The menu bar stays in the window: a desktop's global menu would change the fixed size.
    ui.MainMenu->setNativeMenuBar(false);
    QHash<QString, QMenu*> menus;
    for (const MenuPlace& place : kMenus) {
        // Null means the menu bar. A menu that has no row yet also looks up as null, so menu rows
        // must come before their entries.
        QMenu* into = place.menu ? menus.value(QString::fromLatin1(place.menu)) : nullptr;
        const QString name = QString::fromLatin1(place.name);
        if (const auto* slot = std::get_if<Slot<QMenu>>(&place.slot)) {
            QMenu* menu = into ? into->addMenu(text(place.caption)) : ui.MainMenu->addMenu(text(place.caption));
            menu->setObjectName(name);
            if (into)
                menu->menuAction()->setObjectName(name + QStringLiteral("Item"));
            // Entered at once, so that the rows that follow can name this menu as theirs.
            menus.insert(name, menu);
            ui.*(*slot) = menu;
            continue;
        }
        // Reached by QAction rows only, which is why into is used without a check. The menu owns
        // the action or separator it returns.
        QAction* action = place.caption ? into->addAction(text(place.caption)) : into->addSeparator();
        action->setObjectName(name);
        // On macOS Qt otherwise guesses a role from the text and moves entries such as Exit into
        // the application menu. NoRole keeps each entry in the menu its row names.
        if (place.caption)
            action->setMenuRole(QAction::NoRole);
        ui.*std::get<Slot<QAction>>(place.slot) = action;
    }
    // Nothing is being logged and no port is open when the window is built, so there is nothing to
    // stop or close.
    ui.ItemFileStopLogging->setEnabled(false);
    ui.ItemInterfaceClose->setEnabled(false);
}

} // namespace

// The font the design's pixel sizes are meant for, or the nearest the system has: the families are
// tried in order, and the style hint guides the choice if none is installed. A substitute that
// runs wider is condensed.
QFont DesignFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Arial"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    font.setWeight(QFont::Normal);
    // Tahoma 8 pt at 96 dpi sets this label of the DRVCTRL tab in 136 pixels.
    constexpr int tahomaWidth = 136;
    const int width = QFontMetrics(font).horizontalAdvance(
        ControlText(ControlRowOf("LblDrvCtrlMRes", ControlKind::Caption).text));
    // Only a wider font is changed. If the label takes 160 pixels, the stretch is 136 * 100 / 160
    // = 85 percent; at 200 pixels it would be 68, and the floor of 75 applies so that the text
    // stays legible. What still does not fit is left to fitTexts.
    if (width > tahomaWidth)
        font.setStretch(std::max(75, tahomaWidth * 100 / width));
    return font;
}

// Meant for a window that has not been set up yet. Everything made here ends up below the window
// in Qt's object tree, which deletes it; ui holds plain pointers that must not be used after the
// window is gone.
void SetupFormUi(QMainWindow& window, FormUi& ui)
{
    ui.ClientArea = new QWidget(&window);
    ui.ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ui.ClientArea->setFixedSize(kClientWidth, kClientHeight);
    window.setCentralWidget(ui.ClientArea);

    // The client area has no row of its own, so it is entered by hand for the rows that name it as
    // their parent.
    QHash<QString, QWidget*> made{{QStringLiteral("ClientArea"), ui.ClientArea}};
    for (const WidgetPlace& place : kLayout) {
        const WidgetMaker maker{place, made.value(QString::fromLatin1(place.parent))};
        std::visit(
            [&](auto slot) {
                // make() returns a plain QWidget*, and the cast restores the type of the member.
                // It holds because each overload creates exactly the class its Slot parameter
                // names; an overload that made another class would go unnoticed here.
                auto* widget = static_cast<std::remove_pointer_t<std::remove_reference_t<decltype(ui.*slot)>>*>(maker.make(slot));
                // Set before the insertion below, which takes its key from the object name.
                widget->setObjectName(QString::fromLatin1(place.name));
                ui.*slot = widget;
                made.insert(widget->objectName(), widget);
            },
            place.slot);
    }
    // The stored design has DRVCONF on view; the window brings DRVCTRL forward at its creation.
    ui.PageControl->setCurrentWidget(ui.TabDrvConf);
    // Done after the loop because each of these labels is made before its box. The buddy is what
    // makes the access key work: Alt+A moves the focus to the acceleration box, and the & is no
    // longer shown as a character.
    for (auto [label, box] : {std::pair{ui.LblStepDirAcceleration, ui.EditStepDirAcceleration},
                              {ui.LblStepDirVelocity, ui.EditStepDirVelocity},
                              {ui.LblStepDirPosition, ui.EditStepDirPosition}})
        label->setBuddy(box);
    // Enabled with the clock list, which only a board's opening enables.
    ui.LblClockFreq->setEnabled(false);
    ui.CbClockFreq->setEnabled(false);

    // Needs the finished widgets with their items and limits, since the size hints it reads depend
    // on them.
    fitTexts(ui);
    chainTabOrders(made);
    buildMenus(window, ui);
}

// Controls that start disabled: the 17 push buttons, switched off as they are made, and the clock
// list with its label, switched off in SetupFormUi. The count is part of the return type, so
// adding a control means changing it here and in the declaration.
std::array<QWidget*, 19> LinkControls(const FormUi& ui)
{
    return {ui.BtnDrvCtrlGet,     ui.BtnDrvCtrlSet,     ui.BtnChopConfGet,    ui.BtnChopConfSet,    ui.BtnFtConfGet,
            ui.BtnFtConfSet,      ui.BtnLWSConfGet,     ui.BtnLWSConfSet,     ui.BtnDrvConfGet,     ui.BtnDrvConfSet,
            ui.BtnStepDirRun,     ui.BtnStepDirStop,    ui.BtnStepDirMoveAbs, ui.BtnStepDirMoveRel, ui.BtnDrvStatusReset,
            ui.BtnStepDirEnable,  ui.BtnStepDirDisable, ui.LblClockFreq,      ui.CbClockFreq};
}

// Gives code that has only the window the same set of pointers SetupFormUi filled in. They are
// borrowed from the window, and the search covers all levels below it.
FormUi FindFormUi(const QWidget& window)
{
    FormUi ui;
    ui.ClientArea = window.findChild<QWidget*>(QStringLiteral("ClientArea"));
    ui.MainMenu = window.findChild<QMenuBar*>(QStringLiteral("MainMenu"));
    for (const WidgetPlace& place : kLayout)
        std::visit(
            [&](auto slot) {
                using Widget = std::remove_pointer_t<std::remove_reference_t<decltype(ui.*slot)>>;
                // Matches type and name together. If the window has no such widget the member
                // becomes null and no error is raised, so a caller that may be given another
                // window has to check.
                ui.*slot = window.findChild<Widget*>(QString::fromLatin1(place.name));
            },
            place.slot);
    for (const MenuPlace& place : kMenus)
        std::visit(
            [&](auto slot) {
                using Item = std::remove_pointer_t<std::remove_reference_t<decltype(ui.*slot)>>;
                // Entries are found because each action is a child of its menu, and separators
                // because they carry object names as well.
                ui.*slot = window.findChild<Item*>(QString::fromLatin1(place.name));
            },
            place.slot);
    return ui;
}

} // namespace evalq74::app
