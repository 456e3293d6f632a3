#include "app/form_evalq74_main.h"

#include "app/access_keys.h"
#include "app/error_guard.h"
#include "app/app_resources.h"
#include "app/desk_settings.h"
#include "app/form_controls.h"
#include "app/load_chart.h"
#include "app/menu_shortcuts.h"
#include "app/port_life.h"
#include "app/unsent_marks.h"
#include "app/window_controls.h"
#include "app/window_placement.h"
#include "config/calculators.h"
#include "session/board_session.h"
#include "status/polling_driver.h"
#include "config/control_table.h"
#include "link/comm32.h"
#include "status/display_pacer.h"
#include "ui/float_spin_edit.h"
#include "ui/int_spin_edit.h"
#include "ui/new_led.h"
#include "ui/vek_roto_label.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <initializer_list>

using namespace evalq74::link;
using namespace evalq74::config;
using namespace evalq74::status;
using namespace evalq74::app;
using namespace evalq74::ui;

using evalq74::Guarded;

namespace {

// An error that left the session's own event handling (the polling tick) is shown as a
// handler's error is, counted as a running handler while its report is up.
void ReportSessionError(std::exception_ptr error)
{
    const evalq74::RunningHandlerScope running;
    try {
        std::rethrow_exception(error);
    } catch (...) {
        evalq74::ReportCurrentException();
    }
}

constexpr int kClientWidth = 538;
constexpr int kClientHeight = 508;

/// "Tahoma" 8 points. Where it is missing, the desktop's sans font stands in at the same size,
/// narrowed to Tahoma's width when it runs wider, so that texts keep to the design's places.
QFont tahoma8()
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
    if (width > tahomaWidth)
        font.setStretch(std::max(75, tahomaWidth * 100 / width));
    return font;
}

template <class Widget>
Widget* placed(Widget* widget, const char* name, int x, int y, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, width, height);
    return widget;
}

// A label sizes itself to its text; the design sizes are those of the original font, so the
// given height is kept as a minimum and the width follows the text.
QLabel* label(QWidget* parent, const char* name, const QString& caption, int x, int y, int height = 13)
{
    auto* widget = new QLabel(caption, parent);
    widget->setObjectName(QString::fromLatin1(name));
    const QSize hint = widget->sizeHint();
    widget->setGeometry(x, y, hint.width(), std::max(height, hint.height()));
    return widget;
}

// A check box is at least its design width, and wider where its caption needs it.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, int x, int y, int width, int height)
{
    auto* widget = new QCheckBox(caption, parent);
    widget->setChecked(ControlRowOf(name, ControlKind::CheckBox).start != 0);
    const QSize hint = widget->sizeHint();
    return placed(widget, name, x, y, std::max(width, hint.width()), std::max(height, hint.height()));
}

QComboBox* listBox(QWidget* parent, const char* name, const ControlRow& row, int x, int y, int width, int height)
{
    auto* widget = new QComboBox(parent);
    widget->addItems(ControlItems(row));
    widget->setCurrentIndex(row.start);
    widget->view()->setMinimumWidth(widget->view()->sizeHintForColumn(0) + 8);
    return placed(widget, name, x, y, width, height);
}

QComboBox* list(QWidget* parent, const char* name, int x, int y, int width, int height)
{
    return listBox(parent, name, ControlRowOf(name, ControlKind::List), x, y, width, height);
}

QComboBox* editableList(QWidget* parent, const char* name, int x, int y, int width, int height)
{
    const auto& row = ControlRowOf(name, ControlKind::EditableList);
    auto* widget = listBox(parent, name, row, x, y, width, height);
    widget->setEditable(true);
    widget->setInsertPolicy(QComboBox::NoInsert);
    // No inline completion: "6" would show "600", and the box must show the number it holds.
    widget->setCompleter(nullptr);
    SelectListText(*widget, ControlText(row.text));
    return widget;
}

IntSpinEdit* spinEdit(QWidget* parent, const char* name, int x, int y, int width, int height)
{
    const auto& row = ControlRowOf(name, ControlKind::Integer);
    auto* widget = placed(new IntSpinEdit(row.minimum, row.maximum, parent), name, x, y, width, height);
    widget->SetValue(row.start);
    return widget;
}

TFloatSpinEdit* decimalBox(QWidget* parent, const char* name, int x, int y, int width, int height)
{
    const auto& settings = ControlRowOf(name, ControlKind::Decimal).decimal;
    auto* widget = placed(new TFloatSpinEdit(parent), name, x, y, width, height);
    widget->SetMinValue(settings.minimum);
    widget->SetMaxValue(settings.maximum);
    widget->SetIncrement(settings.increment);
    widget->SetMaxLength(settings.maxLength);
    widget->SetValue(settings.start);
    return widget;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, int x, int y, int width = 75, int height = 25)
{
    auto* widget = new QPushButton(caption, parent);
    widget->setAutoDefault(false);
    widget->setEnabled(false);
    return placed(widget, name, x, y, width, height);
}

StaticText* valueBox(QWidget* parent, const char* name, const QString& caption, int x, int y, int width, int height)
{
    return placed(new StaticText(caption, parent), name, x, y, width, height);
}

// A value box that the logic writes, with its start caption from the control table.
StaticText* valueBox(QWidget* parent, const char* name, int x, int y, int width, int height)
{
    return valueBox(parent, name, ControlText(ControlRowOf(name, ControlKind::Caption).text), x, y, width, height);
}

TNewLed* lamp(QWidget* parent, const char* name, int x, int y)
{
    auto* widget = placed(new TNewLed(parent), name, x, y, 16, 16);
    widget->SetLedColor(lcDarkGray);
    return widget;
}

QGroupBox* group(QWidget* parent, const char* name, const QString& caption, int x, int y, int width, int height)
{
    auto* widget = new QGroupBox(caption, parent);
    widget->setFocusPolicy(Qt::NoFocus);
    return placed(widget, name, x, y, width, height);
}

TVekRotoLabel* rotatedLabel(QWidget* parent, const char* name, const QString& caption, int x, int y, int width, int height)
{
    auto* widget = placed(new TVekRotoLabel(parent), name, x, y, width, height);
    widget->SetCaption(caption);
    widget->SetAngle(ag90);
    widget->SetTransparent(true);
    QFont font = tahoma8();
    widget->setFont(font);
    widget->SetFontColor(QColor(255, 0, 0));
    return widget;
}

// The design's sizes were made for another font. A column of lists or spin boxes is made as
// wide as its widest control needs for its longest item or value, and each follower (what
// stands right of it) moves by as much, so that order and alignment stay. Returns the growth.
int widenColumn(const QList<QWidget*>& column, const QList<QWidget*>& followers)
{
    int width = 0;
    for (const QWidget* widget : column)
        width = std::max({width, widget->width(), widget->sizeHint().width()});
    int grown = 0;
    for (QWidget* widget : column) {
        grown = std::max(grown, width - widget->width());
        widget->resize(width, widget->height());
    }
    for (QWidget* widget : followers)
        widget->move(widget->x() + grown, widget->y());
    return grown;
}

void chainTabOrder(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

} // namespace

TFormEvalQ74Main::TFormEvalQ74Main(QStringList commandLineDevices, QWidget* parent)
    : QMainWindow(parent)
    , CommandLineDevices(std::move(commandLineDevices))
    , Session(new evalq74::session::BoardSession(ReportSessionError, this))
    , Comm32(&Session->Comm())
    , Link(Session->Link())
    , Operations(Session->Operations())
    , Polling(&Session->Polling())
    , Files(*this)
{
    setObjectName(QStringLiteral("FormEvalQ74Main"));
    setWindowTitle(QString::fromLatin1(DesignCaption));
    setWindowIcon(evalq74::ProgramIcon());
    setFont(tahoma8());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    createControls();
    unsentMarks_ = std::make_unique<evalq74::app::UnsentMarks>(*this, *PageControl);
    createMenus();
    createComponents();
    Desk = new evalq74::app::DeskSettings(*this);
    setTabOrders();
    connectHandlers();

    Guarded([this] { FormCreate(this); })();
}

TFormEvalQ74Main::~TFormEvalQ74Main()
{
    // Destroying a shown window moves the focus away, and a box that loses it reports an edit
    // (the full-steps list takes a typed item, the decimal box normalises): no handler may
    // run on a window that is half gone.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    // The port closes here, while the handlers' state still exists; a line event that is
    // still on its way then finds no handler.
    Polling->Stop();
    Comm32->Close();
}

void TFormEvalQ74Main::createControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    PBGraph = placed(new PaintBox(client), "PBGraph", 8, 8, 435, 225);
    PBScale = placed(new PaintBox(client), "PBScale", 447, 8, 54, 225);
    LblFTLine = rotatedLabel(client, "LblFTLine", QStringLiteral("fluxTrim"), 499, 165, 17, 73);
    LblLWLine = rotatedLabel(client, "LblLWLine", QStringLiteral("loadWatch"), 514, 176, 17, 64);
    chart_ = std::make_unique<evalq74::app::LoadChart>(*PBGraph, *PBScale, *LblFTLine, *LblLWLine);

    PageControl = placed(new QTabWidget(client), "PageControl", 8, 245, 521, 257);
    PageControl->tabBar()->setAttribute(Qt::WA_Hover);
    auto* tabStyle = new CompactTabStyle;
    tabStyle->setParent(PageControl->tabBar());
    PageControl->tabBar()->setStyle(tabStyle);
    auto addTab = [this](const char* name, const QString& caption) {
        auto* sheet = new QWidget;
        sheet->setObjectName(QString::fromLatin1(name));
        PageControl->addTab(sheet, caption);
        return sheet;
    };
    TabDrvCtrl1 = addTab("TabDrvCtrl1", QStringLiteral("DRVCTRL"));
    TabChopConf = addTab("TabChopConf", QStringLiteral("CHOPCONF"));
    TabFtConf = addTab("TabFtConf", QStringLiteral("FTCONF"));
    TabLwsConf = addTab("TabLwsConf", QStringLiteral("LWCSCONF"));
    TabDrvConf = addTab("TabDrvConf", QStringLiteral("DRVCONF"));
    TabDrvStatus = addTab("TabDrvStatus", QStringLiteral("DRVSTATUS"));
    TabStepDir = addTab("TabStepDir", QStringLiteral("Step/Dir"));
    // The stored design has DRVCONF on view; FormCreate brings DRVCTRL forward.
    PageControl->setCurrentWidget(TabDrvConf);

    // DRVCTRL
    QWidget* tab = TabDrvCtrl1;
    CheckDrvCtrlIntpol = checkBox(tab, "CheckDrvCtrlIntpol", QStringLiteral("INTPOL - enable step interpolation"), 84, 16, 197, 17);
    CheckDrvCtrlDEdge = checkBox(tab, "CheckDrvCtrlDEdge", QStringLiteral("DEDGE - enable double edge step pulses"), 84, 39, 221, 17);
    CbDrvCtrlMRes = list(tab, "CbDrvCtrlMRes", 12, 62, 85, 21);
    LblDrvCtrlMRes = label(tab, "LblDrvCtrlMRes", ControlText(ControlRowOf("LblDrvCtrlMRes", ControlKind::Caption).text), 103, 65);
    ImgAmpSaver = placed(new ClickableImage(tab), "ImgAmpSaver", 208, 112, 49, 65);
    ImgAmpSaver->setPixmap(QPixmap(QStringLiteral(":/evalq74/images/amp_saver.png")));
    BtnDrvCtrlGet = button(tab, "BtnDrvCtrlGet", QStringLiteral("&Get"), 12, 200);
    BtnDrvCtrlSet = button(tab, "BtnDrvCtrlSet", QStringLiteral("&Set"), 426, 200);

    // CHOPCONF
    tab = TabChopConf;
    CbChopConfTbl = list(tab, "CbChopConfTbl", 12, 16, 85, 21);
    LblChopConfTbl = label(tab, "LblChopConfTbl", QStringLiteral("TBL - blank time selection"), 103, 19);
    CbChopConfCSync = list(tab, "CbChopConfCSync", 12, 43, 85, 21);
    LblChopConfCSync = label(tab, "LblChopConfCSync", QStringLiteral("CSYNC - chopper synchronization"), 103, 46);
    CbChopConfCDir = list(tab, "CbChopConfCDir", 12, 70, 85, 21);
    LblChopConfCDir = label(tab, "LblChopConfCDir", QStringLiteral("CDIR - chopper direction"), 103, 73);
    CheckChopConfNoSlowDecay = checkBox(tab, "CheckChopConfNoSlowDecay", QStringLiteral("NOSD - skip slow decay phase"), 84, 100, 165, 17);
    EditChopConfHyst = spinEdit(tab, "EditChopConfHyst", 12, 125, 85, 22);
    LblChopConfHyst = label(tab, "LblChopConfHyst", QStringLiteral("HYST - DAC hysteresis value"), 103, 128);
    EditChopConfTOff = spinEdit(tab, "EditChopConfTOff", 12, 153, 85, 22);
    LblChopConfTOff = label(tab, "LblChopConfTOff", QStringLiteral("TOFF - driver off time (0 = driver disable)"), 103, 156);
    CheckChopConfRndTf = checkBox(tab, "CheckChopConfRndTf", QStringLiteral("RNDTF - random off time"), 336, 155, 145, 17);
    BtnChopConfGet = button(tab, "BtnChopConfGet", QStringLiteral("&Get"), 12, 200);
    BtnChopConfSet = button(tab, "BtnChopConfSet", QStringLiteral("&Set"), 426, 201);

    // FTCONF
    tab = TabFtConf;
    CbFtConfFTIMin = list(tab, "CbFtConfFTIMin", 12, 16, 85, 21);
    LblFtConfFTIMin = label(tab, "LblFtConfFTIMin", QStringLiteral("FTIMIN - trim current control minimum current"), 103, 19);
    CbFtConfFTDN = list(tab, "CbFtConfFTDN", 12, 43, 85, 21);
    LbFtConfFTDN = label(tab, "LbFtConfFTDN", QStringLiteral("FTDN - current down step speed"), 103, 46);
    EditFtConfFTMax = spinEdit(tab, "EditFtConfFTMax", 12, 70, 85, 22);
    LblFtConfFTMax = label(tab, "LblFtConfFTMax", QStringLiteral("FTMAX - loadWatch hysteresis"), 103, 73);
    CbFtConfFTUP = list(tab, "CbFtConfFTUP", 12, 98, 85, 21);
    LblFtConfFTUP = label(tab, "LblFtConfFTUP", QStringLiteral("FTUP - current up step width"), 103, 101);
    EditFtConfFTMin = spinEdit(tab, "EditFtConfFTMin", 12, 125, 85, 22);
    LblFtConfFTMin = label(tab, "LblFtConfFTMin", QStringLiteral("FTMIN - loadWatch hysteresis"), 103, 128);
    BtnFtConfGet = button(tab, "BtnFtConfGet", QStringLiteral("&Get"), 12, 200);
    BtnFtConfSet = button(tab, "BtnFtConfSet", QStringLiteral("&Set"), 426, 200);

    // LWCSCONF
    tab = TabLwsConf;
    CheckLWSConfSFilt = checkBox(tab, "CheckLWSConfSFilt", QStringLiteral("SFILT - enable loadWatch filter"), 84, 16, 169, 17);
    CheckLWSConfSSpd = checkBox(tab, "CheckLWSConfSSpd", QStringLiteral("SSPD - loadWatch speed"), 84, 39, 133, 17);
    EditLWSConfLWT = spinEdit(tab, "EditLWSConfLWT", 12, 62, 85, 22);
    LblLWSConfLWT = label(tab, "LblLWSConfLWT", QStringLiteral("LWT - loadWatch threshold value"), 103, 65);
    EditLWSConfCurrentScale = spinEdit(tab, "EditLWSConfCurrentScale", 12, 89, 85, 22);
    LblLWSConfCurrentScale = label(tab, "LblLWSConfCurrentScale", QStringLiteral("CS - current scale"), 103, 92);
    GrpCurrent = group(tab, "GrpCurrent", QStringLiteral(" Current calculation "), 308, 74, 185, 96);
    LblRSense = label(GrpCurrent, "LblRSense", QStringLiteral("RSense (ohms):"), 12, 19);
    EditRSense = decimalBox(GrpCurrent, "EditRSense", 99, 16, 62, 22);
    LblCurrentRMS = label(GrpCurrent, "LblCurrentRMS", QStringLiteral("RMS current (A):"), 12, 44);
    StaticCurrentRMS = valueBox(GrpCurrent, "StaticCurrentRMS", 99, 44, 62, 17);
    LblCurrentPeak = label(GrpCurrent, "LblCurrentPeak", QStringLiteral("Peak current (A):"), 12, 67);
    StaticCurrentPeak = valueBox(GrpCurrent, "StaticCurrentPeak", 99, 67, 62, 17);
    BtnLWSConfGet = button(tab, "BtnLWSConfGet", QStringLiteral("&Get"), 12, 200);
    BtnLWSConfSet = button(tab, "BtnLWSConfSet", QStringLiteral("&Set"), 426, 200);

    // DRVCONF
    tab = TabDrvConf;
    CbDrvConfSLPH = list(tab, "CbDrvConfSLPH", 12, 16, 85, 21);
    LblDrvConfSLPL = label(tab, "LblDrvConfSLPL", QStringLiteral("SLPH - slope control high side"), 103, 19);
    CbDrvConfSLPL = list(tab, "CbDrvConfSLPL", 12, 43, 85, 21);
    Label16 = label(tab, "Label16", QStringLiteral("SLPL - slope control low side"), 103, 46);
    CheckDrvConfDisS2G = checkBox(tab, "CheckDrvConfDisS2G", QStringLiteral("DISS2G - disable short to GND protection"), 84, 68, 221, 17);
    CbDrvConfTS2G = list(tab, "CbDrvConfTS2G", 12, 90, 85, 21);
    LblDrvConfTS2G = label(tab, "LblDrvConfTS2G", QStringLiteral("TS2G - short to GND protection timer"), 103, 93);
    CheckDrvConfSDOff = checkBox(tab, "CheckDrvConfSDOff", QStringLiteral("SDOFF - step/direction input off"), 84, 117, 181, 17);
    CbDrvConfVSense = list(tab, "CbDrvConfVSense", 12, 139, 85, 21);
    LblDrvConfVSense = label(tab, "LblDrvConfVSense", QStringLiteral("VSENSE - sense resistor voltage based current scaling"), 103, 142);
    BtnDrvConfGet = button(tab, "BtnDrvConfGet", QStringLiteral("&Get"), 12, 200);
    BtnDrvConfSet = button(tab, "BtnDrvConfSet", QStringLiteral("&Set"), 426, 200);

    // DRVSTATUS
    tab = TabDrvStatus;
    LblDrvStatusPhA = label(tab, "LblDrvStatusPhA", QStringLiteral("PHU - Phase polarity U"), 12, 17);
    LedDrvStatusPhA = lamp(tab, "LedDrvStatusPhA", 165, 16);
    LblDrvStatusPhB = label(tab, "LblDrvStatusPhB", QStringLiteral("PHV - Phase polarity V"), 12, 39);
    LedDrvStatusPhB = lamp(tab, "LedDrvStatusPhB", 165, 38);
    LblDrvStatusMStep = label(tab, "LblDrvStatusMStep", QStringLiteral("MSTEP - Micro step position"), 12, 61);
    StaticDrvStatusMStep = valueBox(tab, "StaticDrvStatusMStep", QStringLiteral("0"), 165, 60, 36, 17);
    LblDrvStatusLW = label(tab, "LblDrvStatusLW", QStringLiteral("LW - loadWatch"), 12, 105);
    StaticDrvStatusLW = valueBox(tab, "StaticDrvStatusLW", QStringLiteral("0"), 165, 104, 36, 17);
    LblDrvStatusFT = label(tab, "LblDrvStatusFT", QStringLiteral("FT - Flux Trim"), 12, 127);
    StaticDrvStatusFT = valueBox(tab, "StaticDrvStatusFT", QStringLiteral("0"), 165, 126, 36, 17);
    LblDrvStatusSTST = label(tab, "LblDrvStatusSTST", QStringLiteral("STST - Stand still"), 306, 17);
    LedDrvStatusSTST = lamp(tab, "LedDrvStatusSTST", 453, 16);
    LblDrvStatusOLA = label(tab, "LblDrvStatusOLA", QStringLiteral("OL - Open load"), 306, 39);
    LedDrvStatusOLA = lamp(tab, "LedDrvStatusOLA", 453, 38);
    LblDrvStatusS2GA = label(tab, "LblDrvStatusS2GA", QStringLiteral("S2G - Short to GND"), 306, 61);
    LedDrvStatusS2GA = lamp(tab, "LedDrvStatusS2GA", 453, 60);
    LblDrvStatusOTPW = label(tab, "LblDrvStatusOTPW", QStringLiteral("OTPW - Overtemp. pre-warn."), 306, 83);
    LedDrvStatusOTPW = lamp(tab, "LedDrvStatusOTPW", 453, 82);
    LblDrvStatusOT = label(tab, "LblDrvStatusOT", QStringLiteral("OT- Overtemperature"), 306, 105);
    LedDrvStatusOT = lamp(tab, "LedDrvStatusOT", 453, 104);
    LblDrvStatusFlagLW = label(tab, "LblDrvStatusFlagLW", QStringLiteral("LW - loadWatch"), 306, 127);
    LedDrvStatusLW = lamp(tab, "LedDrvStatusLW", 453, 126);
    LblDrvStatusPinLW = label(tab, "LblDrvStatusPinLW", QStringLiteral("LW_TST pin"), 306, 201);
    LedDrvStatusLWPin = lamp(tab, "LedDrvStatusLWPin", 453, 200);
    BtnDrvStatusReset = button(tab, "BtnDrvStatusReset", QStringLiteral("&Reset"), 12, 200);

    // Step/Dir
    tab = TabStepDir;
    GrpStepDir = group(tab, "GrpStepDir", QStringLiteral(" Step/Dir "), 8, 3, 213, 223);
    GrpKVXP5x = group(tab, "GrpKVXP5x", QStringLiteral(" KVXQ7x "), 228, 3, 185, 121);
    GrpSpeed = group(tab, "GrpSpeed", QStringLiteral(" Velocity calculations "), 228, 130, 185, 96);

    QWidget* grp = GrpStepDir;
    LblStepDirAcceleration = label(grp, "LblStepDirAcceleration", QStringLiteral("&Acceleration (pps/s):"), 12, 19);
    EditStepDirAcceleration = spinEdit(grp, "EditStepDirAcceleration", 126, 16, 75, 22);
    LblStepDirVelocity = label(grp, "LblStepDirVelocity", QStringLiteral("&Velocity (pps):"), 12, 47);
    EditStepDirVelocity = spinEdit(grp, "EditStepDirVelocity", 126, 44, 75, 22);
    LblStepDirPosition = label(grp, "LblStepDirPosition", QStringLiteral("&Position (microsteps):"), 12, 75);
    EditStepDirPosition = spinEdit(grp, "EditStepDirPosition", 126, 72, 75, 22);
    LblStepDirAcceleration->setBuddy(EditStepDirAcceleration);
    LblStepDirVelocity->setBuddy(EditStepDirVelocity);
    LblStepDirPosition->setBuddy(EditStepDirPosition);
    BtnStepDirMoveAbs = button(grp, "BtnStepDirMoveAbs", QStringLiteral("Move (abs)"), 12, 110);
    BtnStepDirMoveRel = button(grp, "BtnStepDirMoveRel", QStringLiteral("Move (rel)"), 126, 110);
    BtnStepDirRun = button(grp, "BtnStepDirRun", QStringLiteral("&Rotate"), 12, 141);
    BtnStepDirStop = button(grp, "BtnStepDirStop", QStringLiteral("&Stop"), 126, 141);

    grp = GrpKVXP5x;
    BtnStepDirEnable = button(grp, "BtnStepDirEnable", QStringLiteral("&Enable"), 13, 16);
    BtnStepDirDisable = button(grp, "BtnStepDirDisable", QStringLiteral("&Disable"), 94, 16);
    LblClockFreq = label(grp, "LblClockFreq", QStringLiteral("Clock freq.:"), 36, 59);
    LblClockFreq->setEnabled(false);
    CbClockFreq = list(grp, "CbClockFreq", 98, 56, 73, 21);
    CbClockFreq->setEnabled(false);

    grp = GrpSpeed;
    LblMotorFullSteps = label(grp, "LblMotorFullSteps", QStringLiteral("Full steps:"), 12, 19);
    CbMotorFullSteps = editableList(grp, "CbMotorFullSteps", 63, 16, 49, 21);
    LblMotorRPM = label(grp, "LblMotorRPM", QStringLiteral("rpm:"), 12, 44);
    StaticMotorRPM = valueBox(grp, "StaticMotorRPM", 63, 43, 59, 17);
    LblMotorRPS = label(grp, "LblMotorRPS", QStringLiteral("rps:"), 12, 67);
    StaticMotorRPS = valueBox(grp, "StaticMotorRPS", 63, 66, 59, 17);

    fitTexts();
}

void TFormEvalQ74Main::fitTexts()
{
    // The register tabs share one column of lists and spin boxes at the left; the captions
    // beside it and the check boxes whose text lines up with them follow it.
    constexpr int columnLeft = 12;
    constexpr int firstFollower = 84;
    constexpr int lastFollower = 103;
    QList<QWidget*> column;
    QList<QWidget*> followers;
    for (QWidget* tab : {TabDrvCtrl1, TabChopConf, TabFtConf, TabLwsConf, TabDrvConf}) {
        for (QWidget* widget : tab->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (widget->x() == columnLeft && (qobject_cast<QComboBox*>(widget) || qobject_cast<IntSpinEdit*>(widget)))
                column.append(widget);
            else if (widget->x() >= firstFollower && widget->x() <= lastFollower)
                followers.append(widget);
        }
    }
    widenColumn(column, followers);

    // Step/Dir: the boxes' column and the buttons below keep one width; the group grows and the
    // groups beside it move.
    const int grown = widenColumn({EditStepDirAcceleration, EditStepDirVelocity, EditStepDirPosition}, {GrpKVXP5x, GrpSpeed});
    for (QWidget* widget : {BtnStepDirMoveAbs, BtnStepDirMoveRel, BtnStepDirRun, BtnStepDirStop})
        widget->resize(widget->width() + grown, widget->height());
    GrpStepDir->resize(GrpStepDir->width() + grown, GrpStepDir->height());
}

void TFormEvalQ74Main::createMenus()
{
    MainMenu = menuBar();
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // The menu bar stays in the window: a desktop's global menu would change the fixed size.
    MainMenu->setNativeMenuBar(false);
    // Access keys: unique within each menu, and the menu bar's clash with no tab's controls.
    MenuFile = MainMenu->addMenu(QStringLiteral("&File"));
    MenuFile->setObjectName(QStringLiteral("MenuFile"));
    auto item = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setMenuRole(QAction::NoRole);
        return action;
    };
    auto separator = [](QMenu* menu, const char* name) {
        QAction* action = menu->addSeparator();
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    ItemFileLoad = item(MenuFile, "ItemFileLoad", QStringLiteral("&Load..."));
    ItemFileSave = item(MenuFile, "ItemFileSave", QStringLiteral("&Save..."));
    N1 = separator(MenuFile, "N1");
    ItemFileExport = item(MenuFile, "ItemFileExport", QStringLiteral("&Export..."));
    N2 = separator(MenuFile, "N2");
    ItemFileStartLogging = item(MenuFile, "ItemFileStartLogging", QStringLiteral("S&tart file logging..."));
    ItemFileStopLogging = item(MenuFile, "ItemFileStopLogging", QStringLiteral("St&op file logging"));
    ItemFileStopLogging->setEnabled(false);
    N3 = separator(MenuFile, "N3");
    ItemFileExit = item(MenuFile, "ItemFileExit", QStringLiteral("E&xit"));

    MenuInterface = MainMenu->addMenu(QStringLiteral("&Interface"));
    MenuInterface->setObjectName(QStringLiteral("MenuInterface"));
    ItemInterfaceOpen = MenuInterface->addMenu(QStringLiteral("&Open"));
    ItemInterfaceOpen->setObjectName(QStringLiteral("ItemInterfaceOpen"));
    ItemInterfaceOpen->menuAction()->setObjectName(QStringLiteral("ItemInterfaceOpenItem"));
    ItemInterfaceClose = item(MenuInterface, "ItemInterfaceClose", QStringLiteral("&Close"));
    ItemInterfaceClose->setEnabled(false);

    createGraphViewItems();
    evalq74::ApplyMenuShortcuts(MainMenu);
}

void TFormEvalQ74Main::createComponents()
{
    Comm32->SetDeviceName(QStringLiteral("COM2"));
    CreateStatusPacer();
    createPortLife();
}

void TFormEvalQ74Main::setTabOrders()
{
    // Group boxes, value boxes, labels and lamps take no focus; a group's children stand at
    // the group's own place in its parent's order.
    chainTabOrder({CheckDrvCtrlIntpol, CheckDrvCtrlDEdge, CbDrvCtrlMRes, BtnDrvCtrlGet, BtnDrvCtrlSet});
    chainTabOrder({CbChopConfTbl, CbChopConfCSync, CbChopConfCDir, EditChopConfHyst, EditChopConfTOff,
                   BtnChopConfGet, BtnChopConfSet, CheckChopConfRndTf, CheckChopConfNoSlowDecay});
    chainTabOrder({CbFtConfFTIMin, CbFtConfFTDN, EditFtConfFTMax, CbFtConfFTUP, EditFtConfFTMin, BtnFtConfGet, BtnFtConfSet});
    chainTabOrder({CheckLWSConfSFilt, EditLWSConfLWT, EditLWSConfCurrentScale, BtnLWSConfGet, BtnLWSConfSet, EditRSense,
                   CheckLWSConfSSpd});
    chainTabOrder({CbDrvConfSLPH, CbDrvConfSLPL, CheckDrvConfDisS2G, CbDrvConfTS2G, CheckDrvConfSDOff, CbDrvConfVSense,
                   BtnDrvConfGet, BtnDrvConfSet});
    chainTabOrder({BtnDrvStatusReset});
    chainTabOrder({EditStepDirAcceleration, EditStepDirVelocity, BtnStepDirRun, BtnStepDirStop, EditStepDirPosition,
                   BtnStepDirMoveAbs, BtnStepDirMoveRel, BtnStepDirEnable, BtnStepDirDisable, CbClockFreq,
                   CbMotorFullSteps});
}

void TFormEvalQ74Main::connectHandlers()
{
    // Every command the user gives runs as one operation: none starts inside another's wait.
    auto click = [this](QPushButton* sender, void (TFormEvalQ74Main::*handler)(QObject*)) {
        connect(sender, &QPushButton::clicked, this, AsOperation(sender, [this, sender, handler] { (this->*handler)(sender); }));
        evalq74::app::ImmediateAccessKeys::Install(sender);
    };
    click(BtnDrvCtrlGet, &TFormEvalQ74Main::BtnDrvCtrlGetClick);
    click(BtnDrvCtrlSet, &TFormEvalQ74Main::BtnDrvCtrlSetClick);
    click(BtnChopConfGet, &TFormEvalQ74Main::BtnChopConfGetClick);
    click(BtnChopConfSet, &TFormEvalQ74Main::BtnChopConfSetClick);
    click(BtnFtConfGet, &TFormEvalQ74Main::BtnFtConfGetClick);
    click(BtnFtConfSet, &TFormEvalQ74Main::BtnFtConfSetClick);
    click(BtnLWSConfGet, &TFormEvalQ74Main::BtnLWSConfGetClick);
    click(BtnLWSConfSet, &TFormEvalQ74Main::BtnLWSConfSetClick);
    click(BtnDrvConfGet, &TFormEvalQ74Main::BtnDrvConfGetClick);
    click(BtnDrvConfSet, &TFormEvalQ74Main::BtnDrvConfSetClick);
    click(BtnDrvStatusReset, &TFormEvalQ74Main::BtnDrvStatusResetClick);
    click(BtnStepDirRun, &TFormEvalQ74Main::BtnStepDirRunClick);
    click(BtnStepDirStop, &TFormEvalQ74Main::BtnStepDirStopClick);
    click(BtnStepDirMoveAbs, &TFormEvalQ74Main::BtnStepDirMoveAbsClick);
    click(BtnStepDirMoveRel, &TFormEvalQ74Main::BtnStepDirMoveRelClick);
    click(BtnStepDirEnable, &TFormEvalQ74Main::BtnStepDirEnableClick);
    click(BtnStepDirDisable, &TFormEvalQ74Main::BtnStepDirDisableClick);

    auto menuItem = [this](QAction* sender, void (TFormEvalQ74Main::*handler)(QObject*)) {
        connect(sender, &QAction::triggered, this, AsOperation(sender, [this, sender, handler] { (this->*handler)(sender); }));
    };
    menuItem(ItemFileLoad, &TFormEvalQ74Main::ItemFileLoadClick);
    menuItem(ItemFileSave, &TFormEvalQ74Main::ItemFileSaveClick);
    menuItem(ItemFileExport, &TFormEvalQ74Main::ItemFileExportClick);
    menuItem(ItemFileStartLogging, &TFormEvalQ74Main::ItemFileStartLoggingClick);
    menuItem(ItemFileStopLogging, &TFormEvalQ74Main::ItemFileStopLoggingClick);
    menuItem(ItemFileExit, &TFormEvalQ74Main::ItemFileExitClick);
    menuItem(ItemInterfaceClose, &TFormEvalQ74Main::ItemCloseClick);
    connect(&Files, &evalq74::app::FileCommands::LoggingChanged, this, [this](bool on) {
        ItemFileStartLogging->setEnabled(!on);
        ItemFileStopLogging->setEnabled(on);
    });

    // A check box set from code runs its handler as a click would, whenever the state changes.
    connect(CheckDrvCtrlIntpol, &QCheckBox::toggled, this, Guarded([this](bool) { CheckDrvCtrlIntpolClick(CheckDrvCtrlIntpol); }));
    // Only the user's choice of a clock runs the handler, not an index set from code.
    connect(CbClockFreq, &QComboBox::activated, this, AsOperation(CbClockFreq, [this] { CbClockFreqClick(CbClockFreq); }));
    // Typing or choosing an item changes the full steps; an index set from code does not.
    // A paste, a drop or a middle click passes by the key filter, so a user's edit keeps only
    // the digits.
    connect(CbMotorFullSteps->lineEdit(), &QLineEdit::textEdited, this, Guarded([this](const QString& text) {
        QLineEdit* edit = CbMotorFullSteps->lineEdit();
        const auto [digits, cursor] = KeepFullStepsDigits(text, edit->cursorPosition());
        if (digits != text) {
            edit->setText(digits);
            edit->setCursorPosition(cursor);
        }
        CbMotorFullStepsChange(CbMotorFullSteps);
    }));
    connect(CbMotorFullSteps, &QComboBox::activated, this, Guarded([this](int) { CbMotorFullStepsChange(CbMotorFullSteps); }));
    // Keys go to the focused combo box, which hands them to its line edit unfiltered.
    CbMotorFullSteps->installEventFilter(this);
    CbMotorFullSteps->lineEdit()->installEventFilter(this);

    new MenuShortcutKeeper(this, MainMenu);
    connect(EditRSense, &TFloatSpinEdit::OnChange, this, Guarded([this] { EditRSenseChange(EditRSense); }));

    connect(PageControl, &QTabWidget::currentChanged, this, Guarded([this](int) { PageControlChange(PageControl); }));
    // The polling reads the DRVSTATUS values too while that tab is the active page.
    Polling->SetStatusOnView(PageControl->currentWidget() == TabDrvStatus);
    connect(PageControl, &QTabWidget::currentChanged, Polling,
            [this](int) { Polling->SetStatusOnView(PageControl->currentWidget() == TabDrvStatus); });
    connect(ImgAmpSaver, &ClickableImage::clicked, this, Guarded([this] { ImgAmpSaverClick(ImgAmpSaver); }));
    connect(PBGraph, &PaintBox::OnPaint, this, Guarded([this] { PBGraphPaint(PBGraph); }));
    connect(PBScale, &PaintBox::OnPaint, this, Guarded([this] { PBScalePaint(PBScale); }));

    connect(Polling, &evalq74::status::PollingDriver::pollReply, this,
            Guarded([this](const PollReplyEffect& effect) { ShowPollReply(effect); }));
}

void TFormEvalQ74Main::FormCreate(QObject*)
{
    // 1. Neither resize nor maximise: fixed client size, and no maximise button (set in the
    // design flags); a window manager offers no size command for a fixed-size window.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    centralWidget()->setFixedSize(kClientWidth, kClientHeight);
    setFixedSize(sizeHint());
    if (const QScreen* desktop = screen()) {
        // The frame is known once the window exists, on some platforms only after its first
        // show: a title bar's height stands in for it until then.
        create();
        QSize frame = frameGeometry().size();
        if (frame == size())
            frame.rheight() += style()->pixelMetric(QStyle::PM_TitleBarHeight);
        move(evalq74::PlacedWindowCorner(desktop->availableGeometry(), frame));
    }

    // 2. "." as decimal separator and "," for thousands, process-wide, whatever the locale;
    // the window takes it too, so controls built before this step follow.
    QLocale::setDefault(QLocale::c());
    setLocale(QLocale::c());

    // 3. The design value was formatted before step 2.
    EditRSense->SetValue(ControlRowOf("EditRSense", ControlKind::Decimal).decimal.start);

    // 4.
    PageControl->setCurrentWidget(TabDrvCtrl1);

    // 5. The loadWatch line's blue.
    LblLWLine->SetFontColor(QColor(0, 77, 185));

    // 6. The graph paints every pixel itself.
    PBGraph->setAttribute(Qt::WA_OpaquePaintEvent);

    // 7.
    Chart().CreateBitmap();

    Polling->Start();

    BuildPortList();

    Desk->Restore();
}

void TFormEvalQ74Main::closeEvent(QCloseEvent* event)
{
    if (!formClosed_) {
        // FormClose waits for the polling to stop; that wait must not run inside another
        // operation's. A close asked for during one (a timer, a queued event) closes after it.
        if (Operations.Busy()) {
            event->ignore();
            Operations.Run(&formClosed_, [this] {
                closeForm();
                close();
            });
            return;
        }
        Operations.Run(&formClosed_, [this] { closeForm(); });
    }
    event->accept();
}

void TFormEvalQ74Main::closeForm()
{
    formClosed_ = true;
    Desk->WindowClosing();
    Guarded([this] { FormClose(this); })();
}

void TFormEvalQ74Main::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A window manager or a platform may still try to maximise (a double click on the title,
    // a keyboard shortcut); the window stays at its fixed size.
    constexpr Qt::WindowStates refused = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (event->type() == QEvent::WindowStateChange && (windowState() & refused)) {
        setWindowState(windowState() & ~refused);
        setFixedSize(sizeHint());
    }
}

bool TFormEvalQ74Main::eventFilter(QObject* watched, QEvent* event)
{
    const bool fullSteps = CbMotorFullSteps && (watched == CbMotorFullSteps || watched == CbMotorFullSteps->lineEdit());
    if (fullSteps && event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const QString text = keyEvent->text();
        // Only typed characters are filtered. A paste is none: the edit that follows keeps the
        // pasted digits. Nor are the editing shortcuts (Ctrl+A brings the control character 1,
        // Delete 127); Escape goes on to the window, which stops the motor.
        const bool shortcut = keyEvent->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        const bool typed = text.size() == 1 && (text.front().isPrint() || text.front() == u'\b' || text.front() == u'\t' || text.front() == u'\r');
        if (typed && !shortcut && !keyEvent->matches(QKeySequence::Paste) && keyEvent->key() != Qt::Key_Escape) {
            QChar key = text.front();
            bool dropped = false;
            Guarded([this, &key, &dropped] {
                CbMotorFullStepsKeyPress(CbMotorFullSteps, key);
                dropped = key.isNull();
            })();
            if (dropped)
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormEvalQ74Main::keyPressEvent(QKeyEvent* event)
{
    // Only a key that no control, open list, menu or dialog took arrives here: Escape then
    // stops the motor, as the Step/Dir tab's Stop does, from any tab.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (Comm32->Enabled() && BtnStepDirStop->isEnabled())
            BtnStepDirStop->click();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TFormEvalQ74Main::ImgAmpSaverClick(QObject*)
{
    evalq74::OpenAddress(evalq74::FeaturePageAddress());
}

void TFormEvalQ74Main::ItemFileExitClick(QObject*)
{
    close();
}
