// The main window against its design: every control's kind, place, size, caption, items,
// range, start state and the DRVCTRL tab order; the window's size rules, menus, dialogs and
// start-up settings.
#include "app/app_resources.h"
#include "tests/support/named_widgets.h"
#include "app/error_guard.h"
#include "app/form_controls.h"
#include "app/form_evalq74_main.h"
#include "app/load_chart.h"
#include "status/graph_painter.h"
#include "status/polling_driver.h"
#include "status/tick_timer.h"
#include "link/comm32.h"
#include "ui/float_spin_edit.h"
#include "ui/int_spin_edit.h"
#include "ui/new_led.h"
#include "ui/vek_roto_label.h"
#include "tests/support/named_widgets.h"

#include <QApplication>
#include <QScopeGuard>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <limits>
#include <memory>

using namespace evalq74::test;

using namespace evalq74::status;
using namespace evalq74::app;
using namespace evalq74::ui;

namespace {

/// How a control's size is checked: exactly the design's, or sized to its text.
enum class Sizing { Exact, FitsText };

// Pairs the class a control must have with the way its size is judged. addControl copies both into
// a table row, and controlKindPlaceAndSize reads them back from there.
struct Kind
{
    // Handed to QObject::inherits, which compares it with the names in the meta-object. It must be
    // spelled as the class is declared to moc: with its namespace for IntSpinEdit or StaticText,
    // without one for TNewLed. A misspelt name fails the row even if the control is right.
    const char* className;
    Sizing sizing;
};

// Labels and check boxes are as wide as their text in the font in use, so their design size serves
// as a guide and not as an exact value. The kinds marked Exact must match the design to the pixel,
// apart from the column growth that controlKindPlaceAndSize allows for.
const Kind kLabel{"QLabel", Sizing::FitsText};
const Kind kCheck{"QCheckBox", Sizing::FitsText};
const Kind kList{"QComboBox", Sizing::Exact};
const Kind kSpin{"evalq74::ui::IntSpinEdit", Sizing::Exact};
const Kind kDecimal{"TFloatSpinEdit", Sizing::Exact};
const Kind kButton{"QPushButton", Sizing::Exact};
const Kind kValue{"evalq74::app::StaticText", Sizing::Exact};
const Kind kLamp{"TNewLed", Sizing::Exact};
const Kind kRotated{"TVekRotoLabel", Sizing::Exact};
const Kind kImage{"evalq74::app::ClickableImage", Sizing::Exact};
const Kind kGroup{"QGroupBox", Sizing::Exact};
const Kind kPaint{"evalq74::app::PaintBox", Sizing::Exact};
const Kind kPages{"QTabWidget", Sizing::Exact};

// Adds one row to the table of controlKindPlaceAndSize_data. The place is relative to the named
// parent, not to the window. The control's name doubles as the row's name, so a failure names the
// control.
void addControl(const char* name, Kind kind, const char* parent, int x, int y, int w, int h)
{
    // The values must be streamed in the order in which controlKindPlaceAndSize_data adds its
    // columns: name, kind, parent, rectangle, exact size. Qt Test checks the type of each value
    // against its column and aborts the run on a mismatch.
    QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind.className) << QString::fromLatin1(parent)
                        << QRect(x, y, w, h) << (kind.sizing == Sizing::Exact);
}

// Whether anything receives signal of object: QObject keeps isSignalConnected to its own
// kind, and a pointer to it named through a derived class is the way in.
struct SignalProbe : QObject {
    static bool Connected(const QObject& object, const QMetaMethod& signal)
    {
        // The member is found in QObject, so the pointer's type is that of a QObject member and it
        // can be applied to a plain QObject. No SignalProbe is ever created; the struct exists to
        // pass the protected access check.
        return (object.*(&SignalProbe::isSignalConnected))(signal);
    }
};

} // namespace

// The tests share one window, built in initTestCase and closed by the last test. Tests of start
// values stand before those that tick, type or switch tabs, and a test that changes a control puts
// it back before it ends. Keep to this when adding or moving a test.
class TstAppWindow : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase once the reporter and the locale are set, and destroyed in
    // cleanupTestCase while the reporter is still in place.
    std::unique_ptr<TFormEvalQ74Main> form;
    // The text of EditRSense as the constructor left it, taken before the window is shown.
    // rsenseShowsPointUnderCommaLocale compares it much later, when other tests have already run.
    QString rsenseTextAfterStart;
    // Error texts caught by the reporter during the whole run. cleanupTestCase requires it to be
    // empty, so an error that a test did not look for still fails the run.
    QStringList reports;

    // Searches the window's children at every depth by object name. The result is null when there
    // is no such child or when it is not a T, so a caller that gets its name from a table checks
    // the pointer first.
    template <class T = QWidget>
    T* control(const QString& name)
    {
        return form->findChild<T*>(name);
    }

private slots:
    // Qt Test runs the private slots in the order they are declared here, with initTestCase first
    // and cleanupTestCase last wherever they stand. A slot whose name ends in _data is no test
    // itself; it fills the table for the slot of the same name without the ending.
    void initTestCase();
    void cleanupTestCase();

    void windowCaptionSizeAndPlace();
    void windowCannotResizeOrMaximise();
    void controlKindPlaceAndSize_data();
    void controlKindPlaceAndSize();
    void captions_data();
    void captions();
    void listItems_data();
    void listItems();
    void spinRanges_data();
    void spinRanges();
    void startStates();
    void linkControlsStartDisabled();
    void tabsInOrderWithDrvCtrlOnView();
    void tabOrder_data();
    void tabOrder();
    void menus_data();
    void menus();
    void interfaceOpenIsASubmenu();
    void components();
    void fileDialogs_data();
    void fileDialogs();
    void rsenseShowsPointUnderCommaLocale();
    void graphLabels();
    void scaleNumbersStandOnTheirLines();
    void accessKeyLabelsFocusTheirBoxes();
    void logoClickOpensFeaturePage();
    void checkBoxSetFromCodeRunsItsHandler();
    void fullStepsRunsItsHandlersOnlyForTheUser();
    // Must stay the last test: it closes the window and frees the chart's bitmap, which the tests
    // above rely on.
    void exitClosesWindowAndFreesBitmap();
};

// The order matters: the reporter comes first so that errors raised while the window is built are
// caught, then the comma locale, then the window itself.
void TstAppWindow::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("KVXQ74 Eval"));
    evalq74::app::SetErrorReporter([this](const QString& text) { reports << text; });
    // A user whose locale writes "," as decimal separator.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Makes sure the comma is really in force. Without it, the point found later in EditRSense
    // would prove nothing about the window's handling of the locale.
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));

    // Built without arguments, so there is no DEVICE argument either; startStates counts on that
    // when it looks at the port items.
    form = std::make_unique<TFormEvalQ74Main>();
    rsenseTextAfterStart = control<TFloatSpinEdit>(QStringLiteral("EditRSense"))->text();
    form->show();
    // Frame geometry, grabbed pictures and keyboard focus depend on a window that is really on the
    // screen, so no test starts before it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

// The window goes first, while the reporter still records, so errors raised in its destructor
// count too. The reporter is then removed because its lambda points to this object. The check
// comes last, since a failing QVERIFY2 returns at once and would skip the rest.
void TstAppWindow::cleanupTestCase()
{
    form.reset();
    evalq74::app::SetErrorReporter({});
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join(u'\n')));
}

// Compares the outer window with the design. The centring part needs a screen at least as large as
// the frame; on a lower one the window is put at the area's top edge instead, as the table in
// tst_app_screen.cpp lays down.
void TstAppWindow::windowCaptionSizeAndPlace()
{
    QCOMPARE(form->objectName(), QStringLiteral("FormEvalQ74Main"));
    QCOMPARE(form->windowTitle(), QStringLiteral("KVXQ74-EVAL - V1.06"));
    // The client area, without the menu bar and the frame. In the design it holds PageControl,
    // which ends at x = 8 + 521 = 529 and y = 245 + 257 = 502.
    QCOMPARE(form->centralWidget()->size(), QSize(538, 508));
    // Centred on the desktop, the frame the platform adds counted.
    const QRect area = form->screen()->availableGeometry();
    // QRect::center rounds to whole points, so a frame that is perfectly placed may seem one off.
    // A frame 541 wide at x = 690 has its centre at (690 + 1230) / 2 = 960, while an area 1920
    // wide has it at (0 + 1919) / 2 = 959.
    QVERIFY(qAbs(form->frameGeometry().center().x() - area.center().x()) <= 1);
    QVERIFY(qAbs(form->frameGeometry().center().y() - area.center().y()) <= 1);
    QVERIFY(!form->windowIcon().isNull());
    for (const int size : {16, 32, 48, 128})
        QVERIFY2(form->windowIcon().availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
}

// Tries the ways a window can change size: its limits, its title bar buttons, a resize from code
// and a request to maximise.
void TstAppWindow::windowCannotResizeOrMaximise()
{
    // Equal limits are what fixes the size. Qt clamps later resize calls to them, which is why the
    // resize by 100 x 100 below changes nothing.
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QCOMPARE(form->size(), form->minimumSize());
    const Qt::WindowFlags flags = form->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);

    const QSize before = form->size();
    form->resize(before + QSize(100, 100));
    QCOMPARE(form->size(), before);
    // The platform may answer a request to maximise with events, so these are processed before the
    // size is read. showNormal then clears the maximised state for the tests that follow.
    form->showMaximized();
    QCoreApplication::processEvents();
    QCOMPARE(form->size(), before);
    form->showNormal();
}

// The design as a table, grouped by parent. The variables top, tab and grp hold the object name of
// the direct parent for the rows below them; a row put under the wrong one fails on the parent and
// usually on the place too.
void TstAppWindow::controlKindPlaceAndSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("design");
    QTest::addColumn<bool>("exactSize");

    const char* top = "ClientArea";
    addControl("PBGraph", kPaint, top, 8, 8, 435, 225);
    addControl("PBScale", kPaint, top, 447, 8, 54, 225);
    addControl("LblFTLine", kRotated, top, 499, 165, 17, 73);
    addControl("LblLWLine", kRotated, top, 514, 176, 17, 64);
    addControl("PageControl", kPages, top, 8, 245, 521, 257);

    // From here on the places count from the tab page's own corner, not from that of PageControl.
    const char* tab = "TabDrvCtrl1";
    addControl("CheckDrvCtrlIntpol", kCheck, tab, 84, 16, 197, 17);
    addControl("CheckDrvCtrlDEdge", kCheck, tab, 84, 39, 221, 17);
    addControl("CbDrvCtrlMRes", kList, tab, 12, 62, 85, 21);
    addControl("LblDrvCtrlMRes", kLabel, tab, 103, 65, 136, 13);
    addControl("ImgAmpSaver", kImage, tab, 208, 112, 49, 65);
    addControl("BtnDrvCtrlGet", kButton, tab, 12, 200, 75, 25);
    addControl("BtnDrvCtrlSet", kButton, tab, 426, 200, 75, 25);

    tab = "TabChopConf";
    addControl("CbChopConfTbl", kList, tab, 12, 16, 85, 21);
    addControl("LblChopConfTbl", kLabel, tab, 103, 19, 120, 13);
    addControl("CbChopConfCSync", kList, tab, 12, 43, 85, 21);
    addControl("LblChopConfCSync", kLabel, tab, 103, 46, 160, 13);
    addControl("CbChopConfCDir", kList, tab, 12, 70, 85, 21);
    addControl("LblChopConfCDir", kLabel, tab, 103, 73, 118, 13);
    addControl("CheckChopConfNoSlowDecay", kCheck, tab, 84, 100, 165, 17);
    addControl("EditChopConfHyst", kSpin, tab, 12, 125, 85, 22);
    addControl("LblChopConfHyst", kLabel, tab, 103, 128, 137, 13);
    addControl("EditChopConfTOff", kSpin, tab, 12, 153, 85, 22);
    addControl("LblChopConfTOff", kLabel, tab, 103, 156, 199, 13);
    addControl("CheckChopConfRndTf", kCheck, tab, 336, 155, 145, 17);
    addControl("BtnChopConfGet", kButton, tab, 12, 200, 75, 25);
    addControl("BtnChopConfSet", kButton, tab, 426, 201, 75, 25);

    tab = "TabFtConf";
    addControl("CbFtConfFTIMin", kList, tab, 12, 16, 85, 21);
    addControl("LblFtConfFTIMin", kLabel, tab, 103, 19, 227, 13);
    addControl("CbFtConfFTDN", kList, tab, 12, 43, 85, 21);
    addControl("LbFtConfFTDN", kLabel, tab, 103, 46, 156, 13);
    addControl("EditFtConfFTMax", kSpin, tab, 12, 70, 85, 22);
    addControl("LblFtConfFTMax", kLabel, tab, 103, 73, 143, 13);
    addControl("CbFtConfFTUP", kList, tab, 12, 98, 85, 21);
    addControl("LblFtConfFTUP", kLabel, tab, 103, 101, 138, 13);
    addControl("EditFtConfFTMin", kSpin, tab, 12, 125, 85, 22);
    addControl("LblFtConfFTMin", kLabel, tab, 103, 128, 141, 13);
    addControl("BtnFtConfGet", kButton, tab, 12, 200, 75, 25);
    addControl("BtnFtConfSet", kButton, tab, 426, 200, 75, 25);

    tab = "TabLwsConf";
    addControl("CheckLWSConfSFilt", kCheck, tab, 84, 16, 169, 17);
    addControl("CheckLWSConfSSpd", kCheck, tab, 84, 39, 133, 17);
    addControl("EditLWSConfLWT", kSpin, tab, 12, 62, 85, 22);
    addControl("LblLWSConfLWT", kLabel, tab, 103, 65, 154, 13);
    addControl("EditLWSConfCurrentScale", kSpin, tab, 12, 89, 85, 22);
    addControl("LblLWSConfCurrentScale", kLabel, tab, 103, 92, 85, 13);
    addControl("GrpCurrent", kGroup, tab, 308, 74, 185, 96);
    addControl("BtnLWSConfGet", kButton, tab, 12, 200, 75, 25);
    addControl("BtnLWSConfSet", kButton, tab, 426, 200, 75, 25);
    // Controls inside a group box count from the box's corner. EditRSense at (99, 16) in
    // GrpCurrent, itself at (308, 74), stands at (407, 90) on the tab.
    const char* grp = "GrpCurrent";
    addControl("LblRSense", kLabel, grp, 12, 19, 76, 13);
    addControl("EditRSense", kDecimal, grp, 99, 16, 62, 22);
    addControl("LblCurrentRMS", kLabel, grp, 12, 44, 81, 13);
    addControl("StaticCurrentRMS", kValue, grp, 99, 44, 62, 17);
    addControl("LblCurrentPeak", kLabel, grp, 12, 67, 83, 13);
    addControl("StaticCurrentPeak", kValue, grp, 99, 67, 62, 17);

    tab = "TabDrvConf";
    addControl("CbDrvConfSLPH", kList, tab, 12, 16, 85, 21);
    // The names here do not follow the lists they stand beside: LblDrvConfSLPL sits next to
    // CbDrvConfSLPH, and Label16 next to CbDrvConfSLPL. captions_data expects the matching texts,
    // SLPH on the former and SLPL on the latter.
    addControl("LblDrvConfSLPL", kLabel, tab, 103, 19, 140, 13);
    addControl("CbDrvConfSLPL", kList, tab, 12, 43, 85, 21);
    addControl("Label16", kLabel, tab, 103, 46, 134, 13);
    addControl("CheckDrvConfDisS2G", kCheck, tab, 84, 68, 221, 17);
    addControl("CbDrvConfTS2G", kList, tab, 12, 90, 85, 21);
    addControl("LblDrvConfTS2G", kLabel, tab, 103, 93, 176, 13);
    addControl("CheckDrvConfSDOff", kCheck, tab, 84, 117, 181, 17);
    addControl("CbDrvConfVSense", kList, tab, 12, 139, 85, 21);
    addControl("LblDrvConfVSense", kLabel, tab, 103, 142, 258, 13);
    addControl("BtnDrvConfGet", kButton, tab, 12, 200, 75, 25);
    addControl("BtnDrvConfSet", kButton, tab, 426, 200, 75, 25);

    tab = "TabDrvStatus";
    addControl("LblDrvStatusPhA", kLabel, tab, 12, 17, 108, 13);
    addControl("LedDrvStatusPhA", kLamp, tab, 165, 16, 16, 16);
    addControl("LblDrvStatusPhB", kLabel, tab, 12, 39, 106, 13);
    addControl("LedDrvStatusPhB", kLamp, tab, 165, 38, 16, 16);
    addControl("LblDrvStatusMStep", kLabel, tab, 12, 61, 131, 13);
    addControl("StaticDrvStatusMStep", kValue, tab, 165, 60, 36, 17);
    addControl("LblDrvStatusLW", kLabel, tab, 12, 105, 71, 13);
    addControl("StaticDrvStatusLW", kValue, tab, 165, 104, 36, 17);
    addControl("LblDrvStatusFT", kLabel, tab, 12, 127, 87, 13);
    addControl("StaticDrvStatusFT", kValue, tab, 165, 126, 36, 17);
    addControl("LblDrvStatusSTST", kLabel, tab, 306, 17, 80, 13);
    addControl("LedDrvStatusSTST", kLamp, tab, 453, 16, 16, 16);
    addControl("LblDrvStatusOLA", kLabel, tab, 306, 39, 72, 13);
    addControl("LedDrvStatusOLA", kLamp, tab, 453, 38, 16, 16);
    addControl("LblDrvStatusS2GA", kLabel, tab, 306, 61, 92, 13);
    addControl("LedDrvStatusS2GA", kLamp, tab, 453, 60, 16, 16);
    addControl("LblDrvStatusOTPW", kLabel, tab, 306, 83, 143, 13);
    addControl("LedDrvStatusOTPW", kLamp, tab, 453, 82, 16, 16);
    addControl("LblDrvStatusOT", kLabel, tab, 306, 105, 105, 13);
    addControl("LedDrvStatusOT", kLamp, tab, 453, 104, 16, 16);
    addControl("LblDrvStatusFlagLW", kLabel, tab, 306, 127, 71, 13);
    addControl("LedDrvStatusLW", kLamp, tab, 453, 126, 16, 16);
    addControl("LblDrvStatusPinLW", kLabel, tab, 306, 201, 54, 13);
    addControl("LedDrvStatusLWPin", kLamp, tab, 453, 200, 16, 16);
    addControl("BtnDrvStatusReset", kButton, tab, 12, 200, 75, 25);

    tab = "TabStepDir";
    // The three group boxes stand side by side, so when GrpStepDir grows with its column,
    // GrpKVXP5x and GrpSpeed move right by the same amount. controlKindPlaceAndSize works this out
    // from their names.
    addControl("GrpStepDir", kGroup, tab, 8, 3, 213, 223);
    addControl("GrpKVXP5x", kGroup, tab, 228, 3, 185, 121);
    addControl("GrpSpeed", kGroup, tab, 228, 130, 185, 96);
    grp = "GrpStepDir";
    addControl("LblStepDirAcceleration", kLabel, grp, 12, 19, 100, 13);
    addControl("EditStepDirAcceleration", kSpin, grp, 126, 16, 75, 22);
    addControl("LblStepDirVelocity", kLabel, grp, 12, 47, 69, 13);
    addControl("EditStepDirVelocity", kSpin, grp, 126, 44, 75, 22);
    addControl("LblStepDirPosition", kLabel, grp, 12, 75, 103, 13);
    addControl("EditStepDirPosition", kSpin, grp, 126, 72, 75, 22);
    addControl("BtnStepDirMoveAbs", kButton, grp, 12, 110, 75, 25);
    addControl("BtnStepDirMoveRel", kButton, grp, 126, 110, 75, 25);
    addControl("BtnStepDirRun", kButton, grp, 12, 141, 75, 25);
    addControl("BtnStepDirStop", kButton, grp, 126, 141, 75, 25);
    grp = "GrpKVXP5x";
    addControl("BtnStepDirEnable", kButton, grp, 13, 16, 75, 25);
    addControl("BtnStepDirDisable", kButton, grp, 94, 16, 75, 25);
    addControl("LblClockFreq", kLabel, grp, 36, 59, 56, 13);
    addControl("CbClockFreq", kList, grp, 98, 56, 73, 21);
    grp = "GrpSpeed";
    addControl("LblMotorFullSteps", kLabel, grp, 12, 19, 49, 13);
    addControl("CbMotorFullSteps", kList, grp, 63, 16, 49, 21);
    addControl("LblMotorRPM", kLabel, grp, 12, 44, 22, 13);
    addControl("StaticMotorRPM", kValue, grp, 63, 43, 59, 17);
    addControl("LblMotorRPS", kLabel, grp, 12, 67, 19, 13);
    addControl("StaticMotorRPS", kValue, grp, 63, 66, 59, 17);
}

// Finds the control by name, checks its class, corrects the design rectangle for the font in use,
// then compares parent, place and size. The correction must come before the comparisons, as both
// of them use the changed rectangle.
void TstAppWindow::controlKindPlaceAndSize()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, design);
    QFETCH(bool, exactSize);

    QWidget* widget = control(name);
    QVERIFY2(widget, "no control of that name");
    // inherits also accepts a class derived from the one named, so a subclass of QComboBox passes
    // as a list. On failure the message gives the class that was found.
    QVERIFY2(widget->inherits(kind.toLatin1().constData()), widget->metaObject()->className());

    // Where the font in use needs more room than the design gives, a column of lists and spin
    // boxes grows as one, by what its widest control needs, and what stands right of it moves
    // by as much; all else keeps the design's place.
    static const QStringList registerTabs{"TabDrvCtrl1", "TabChopConf", "TabFtConf", "TabLwsConf", "TabDrvConf"};
    // One control stands for each column: CbChopConfTbl, 85 wide in the design, for the five
    // register tabs, and EditStepDirPosition, 75 wide, for GrpStepDir. The rest of the column must
    // then show the same growth, or its own row fails.
    const int registerGrowth = control(QStringLiteral("CbChopConfTbl"))->width() - 85;
    const int stepDirGrowth = control(QStringLiteral("EditStepDirPosition"))->width() - 75;
    // A column may grow but not shrink below the design. A negative value would otherwise move the
    // expected places to the left and hide the difference.
    QVERIFY(registerGrowth >= 0 && stepDirGrowth >= 0);
    // Get buttons also stand at x = 12 but are no column controls, so they match no branch below
    // and keep their design size. TFloatSpinEdit is left out as well; it sits in GrpCurrent, which
    // does not grow.
    const bool columnControl = kind == u"QComboBox" || kind == u"evalq74::ui::IntSpinEdit";
    // With a growth of 10, the list CbChopConfTbl is expected 95 wide instead of 85, its label at
    // x = 113 instead of 103, and a check box at 94 instead of 84. What stands at 208 or further
    // right, such as ImgAmpSaver, GrpCurrent or the Set buttons, stays where it is.
    if (registerTabs.contains(parent) && design.x() == 12 && columnControl)
        design.setWidth(design.width() + registerGrowth);
    else if (registerTabs.contains(parent) && design.x() >= 84 && design.x() <= 103)
        design.translate(registerGrowth, 0);
    else if (parent == u"GrpStepDir" && (columnControl || kind == u"QPushButton"))
        design.setWidth(design.width() + stepDirGrowth);
    else if (name == u"GrpStepDir")
        design.setWidth(design.width() + stepDirGrowth);
    else if (name == u"GrpKVXP5x" || name == u"GrpSpeed")
        design.translate(stepDirGrowth, 0);

    // A value box is a label too, but a plain label must not be a value box.
    if (kind == u"QLabel")
        QVERIFY(!widget->inherits("evalq74::app::StaticText"));
    // pos() counts from the direct parent, so the parent is settled before the place is compared.
    QVERIFY(widget->parentWidget());
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->pos(), design.topLeft());
    // For exact kinds the size must equal the design's, with the growth added above. For the
    // others the design gives a lower bound for the height and none for the width, which follows
    // the text.
    if (exactSize) {
        QCOMPARE(widget->size(), design.size());
    } else {
        // Sized to the text: never clipped, never lower than the design, inside its parent.
        QVERIFY2(widget->width() >= widget->sizeHint().width(), qPrintable(QString::number(widget->width())));
        QVERIFY(widget->height() >= design.height());
        QVERIFY(widget->height() >= widget->sizeHint().height());
        // right() is the last column the control covers, x + width - 1, so it may be at most one
        // less than the parent's width. A control at x = 103 that is 137 wide ends at 239.
        QVERIFY2(widget->geometry().right() < widget->parentWidget()->width(), qPrintable(QString::number(widget->geometry().right())));
    }
}

// The texts are compared as stored, not as painted: "&" marks the access key, and the spaces
// around the group titles belong to the text. Values such as "0.0" in the static boxes are their
// start texts, so captions must run before a test that calculates them.
void TstAppWindow::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // Pairs of object name and expected text. The name becomes the row's name too, so a control
    // should be entered once.
    const char* rows[][2] = {
        {"CheckDrvCtrlIntpol", "INTPOL - enable step interpolation"},
        {"CheckDrvCtrlDEdge", "DEDGE - enable double edge step pulses"},
        {"LblDrvCtrlMRes", "MRES - micro step resolution"},
        {"BtnDrvCtrlGet", "&Get"},
        {"BtnDrvCtrlSet", "&Set"},
        {"LblChopConfTbl", "TBL - blank time selection"},
        {"LblChopConfCSync", "CSYNC - chopper synchronization"},
        {"LblChopConfCDir", "CDIR - chopper direction"},
        {"CheckChopConfNoSlowDecay", "NOSD - skip slow decay phase"},
        {"LblChopConfHyst", "HYST - DAC hysteresis value"},
        {"LblChopConfTOff", "TOFF - driver off time (0 = driver disable)"},
        {"CheckChopConfRndTf", "RNDTF - random off time"},
        {"BtnChopConfGet", "&Get"},
        {"BtnChopConfSet", "&Set"},
        {"LblFtConfFTIMin", "FTIMIN - trim current control minimum current"},
        {"LbFtConfFTDN", "FTDN - current down step speed"},
        {"LblFtConfFTMax", "FTMAX - loadWatch hysteresis"},
        {"LblFtConfFTUP", "FTUP - current up step width"},
        {"LblFtConfFTMin", "FTMIN - loadWatch hysteresis"},
        {"BtnFtConfGet", "&Get"},
        {"BtnFtConfSet", "&Set"},
        {"CheckLWSConfSFilt", "SFILT - enable loadWatch filter"},
        {"CheckLWSConfSSpd", "SSPD - loadWatch speed"},
        {"LblLWSConfLWT", "LWT - loadWatch threshold value"},
        {"LblLWSConfCurrentScale", "CS - current scale"},
        {"GrpCurrent", " Current calculation "},
        {"LblRSense", "RSense (ohms):"},
        {"LblCurrentRMS", "RMS current (A):"},
        {"StaticCurrentRMS", "0.0"},
        {"LblCurrentPeak", "Peak current (A):"},
        {"StaticCurrentPeak", "0.0"},
        {"BtnLWSConfGet", "&Get"},
        {"BtnLWSConfSet", "&Set"},
        {"LblDrvConfSLPL", "SLPH - slope control high side"},
        {"Label16", "SLPL - slope control low side"},
        {"CheckDrvConfDisS2G", "DISS2G - disable short to GND protection"},
        {"LblDrvConfTS2G", "TS2G - short to GND protection timer"},
        {"CheckDrvConfSDOff", "SDOFF - step/direction input off"},
        {"LblDrvConfVSense", "VSENSE - sense resistor voltage based current scaling"},
        {"BtnDrvConfGet", "&Get"},
        {"BtnDrvConfSet", "&Set"},
        {"LblDrvStatusPhA", "PHU - Phase polarity U"},
        {"LblDrvStatusPhB", "PHV - Phase polarity V"},
        {"LblDrvStatusMStep", "MSTEP - Micro step position"},
        {"StaticDrvStatusMStep", "0"},
        {"LblDrvStatusLW", "LW - loadWatch"},
        {"StaticDrvStatusLW", "0"},
        {"LblDrvStatusFT", "FT - Flux Trim"},
        {"StaticDrvStatusFT", "0"},
        {"LblDrvStatusSTST", "STST - Stand still"},
        {"LblDrvStatusOLA", "OL - Open load"},
        {"LblDrvStatusS2GA", "S2G - Short to GND"},
        {"LblDrvStatusOTPW", "OTPW - Overtemp. pre-warn."},
        {"LblDrvStatusOT", "OT- Overtemperature"},
        {"LblDrvStatusFlagLW", "LW - loadWatch"},
        {"LblDrvStatusPinLW", "LW_TST pin"},
        {"BtnDrvStatusReset", "&Reset"},
        {"GrpStepDir", " Step/Dir "},
        {"GrpKVXP5x", " KVXQ7x "},
        {"GrpSpeed", " Velocity calculations "},
        {"LblStepDirAcceleration", "&Acceleration (pps/s):"},
        {"LblStepDirVelocity", "&Velocity (pps):"},
        {"LblStepDirPosition", "&Position (microsteps):"},
        {"BtnStepDirMoveAbs", "Move (abs)"},
        {"BtnStepDirMoveRel", "Move (rel)"},
        {"BtnStepDirRun", "&Rotate"},
        {"BtnStepDirStop", "&Stop"},
        {"BtnStepDirEnable", "&Enable"},
        {"BtnStepDirDisable", "&Disable"},
        {"LblClockFreq", "Clock freq.:"},
        {"LblMotorFullSteps", "Full steps:"},
        {"LblMotorRPM", "rpm:"},
        {"StaticMotorRPM", "0"},
        {"LblMotorRPS", "rps:"},
        {"StaticMotorRPS", "0"},
    };
    for (const auto& row : rows)
        QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
}

// The text is read through the control's base class. Check boxes and push buttons are both
// QAbstractButton, and a StaticText answers as a QLabel.
void TstAppWindow::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QWidget* widget = control(name);
    QVERIFY(widget);
    // The last branch catches a table row that names a control of another kind, a list for
    // example. Without it such a row would pass with nothing compared.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QCOMPARE(button->text(), caption);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        QCOMPARE(label->text(), caption);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        QCOMPARE(group->title(), caption);
    else
        QFAIL("control without a caption");
}

// The order of the items counts as well as their texts, since other code can address them by
// index: checkBoxSetFromCodeRunsItsHandler expects "16" at index 4 of CbDrvCtrlMRes.
void TstAppWindow::listItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("editable");
    // Lists are fixed choices unless the row says otherwise; the default spares the twelve fixed
    // ones the extra argument.
    auto row = [](const char* name, QStringList items, bool editable = false) {
        QTest::newRow(name) << QString::fromLatin1(name) << items << editable;
    };
    row("CbDrvCtrlMRes", {"Fullstep", "2", "4", "8", "16", "32", "64", "128", "256"});
    row("CbChopConfTbl", {"16 clocks", "24 clocks", "36 clocks", "54 clocks"});
    row("CbChopConfCSync", {"free", "synchronized"});
    row("CbChopConfCDir", {"WVU", "UVW"});
    row("CbFtConfFTIMin", {"1/2 CS", "1/4 CS"});
    row("CbFtConfFTDN", {"32", "8", "2", "1"});
    row("CbFtConfFTUP", {"1", "2", "4", "8"});
    row("CbDrvConfSLPH", {"0 - min", "1 - min + tc", "2 - med + tc", "3 - max"});
    row("CbDrvConfSLPL", {"0 - min", "1 - min", "2 - med", "3 - max"});
    row("CbDrvConfTS2G", {QStringLiteral("2µs"), QStringLiteral("1µs"), QStringLiteral("0.75µs"), QStringLiteral("0.5µs")});
    row("CbDrvConfVSense", {"1/18 VDD", "1/36 VDD"});
    row("CbClockFreq", {"16 MHz", "8 MHz", "4 MHz", "2 MHz", "1 MHz", "500 kHz", "250 kHz"});
    // The one list that accepts typed values. fullStepsRunsItsHandlersOnlyForTheUser types into
    // it.
    row("CbMotorFullSteps", {"300", "600"}, true);
}

// Also checks the start choice, so it has to run before the tests that select or type something in
// these lists.
void TstAppWindow::listItems()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    QFETCH(bool, editable);
    auto* list = control<QComboBox>(name);
    QVERIFY(list);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->itemText(i);
    QCOMPARE(shown, items);
    // Index and text are checked apart because they can differ in an editable list: there the text
    // comes from its edit line, which may hold a value that is not among the items.
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(list->currentText(), items.constFirst());
    QCOMPARE(list->isEditable(), editable);
}

// Both limits are part of the allowed range. They are streamed as int, which must match the column
// type exactly.
void TstAppWindow::spinRanges_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::newRow("HYST") << "EditChopConfHyst" << 0 << 63;
    QTest::newRow("TOFF") << "EditChopConfTOff" << 0 << 15;
    QTest::newRow("FTMAX") << "EditFtConfFTMax" << 0 << 15;
    QTest::newRow("FTMIN") << "EditFtConfFTMin" << 0 << 15;
    QTest::newRow("LWT") << "EditLWSConfLWT" << -64 << 63;
    QTest::newRow("CS") << "EditLWSConfCurrentScale" << 0 << 31;
    QTest::newRow("acceleration") << "EditStepDirAcceleration" << 0 << 131000;
    QTest::newRow("velocity") << "EditStepDirVelocity" << -131000 << 131000;
    // The position uses the whole range of int, so code that adds to it or takes the difference of
    // the limits has to reckon with overflow.
    QTest::newRow("position") << "EditStepDirPosition" << std::numeric_limits<int>::min() << std::numeric_limits<int>::max();
}

// Every box starts at 0, not at its minimum. The two differ where the range goes below zero: LWT
// runs from -64 to 63 and still starts at 0.
void TstAppWindow::spinRanges()
{
    QFETCH(QString, name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    auto* spin = control<IntSpinEdit>(name);
    QVERIFY(spin);
    QCOMPARE(spin->MinValue(), minimum);
    QCOMPARE(spin->MaxValue(), maximum);
    QCOMPARE(spin->Value(), 0);
    QCOMPARE(spin->text(), QStringLiteral("0"));
}

// Looks at the window as the constructor left it, so it must run before a test that ticks a box,
// types a value or closes the window.
void TstAppWindow::startStates()
{
    // Goes by type and not by a list of names, so a check box added later is covered without a
    // change here.
    for (QCheckBox* check : form->findChildren<QCheckBox*>())
        QVERIFY2(!check->isChecked() && check->isEnabled(), qPrintable(check->objectName()));
    const QList<TNewLed*> lamps = form->findChildren<TNewLed*>();
    // The number of lamp rows in controlKindPlaceAndSize_data. It also keeps the loop below from
    // passing on an empty list. A new lamp needs both places changed.
    QCOMPARE(lamps.size(), 9);
    for (TNewLed* lamp : lamps)
        QVERIFY2(lamp->LedColor() == lcDarkGray, qPrintable(lamp->objectName()));
    auto* rsense = control<TFloatSpinEdit>(QStringLiteral("EditRSense"));
    // QCOMPARE compares doubles with a small relative tolerance, so 0.165 need not match to the
    // last bit.
    QCOMPARE(rsense->Value(), 0.165);
    // The start text expected in rsenseShowsPointUnderCommaLocale, "0.165000000000", has 14
    // characters, so this limit of 6 does not shorten what is set at the start.
    QCOMPARE(rsense->MaxLength(), 6);
    QCOMPARE(rsense->MinValue(), 0.0);
    QCOMPARE(rsense->MaxValue(), 1000.0);
    QCOMPARE(rsense->Increment(), 0.01);
    auto* logo = control<ClickableImage>(QStringLiteral("ImgAmpSaver"));
    QVERIFY(!logo->pixmap().isNull());
    // The same size as the design gives the control, so the picture fills it without being scaled.
    QCOMPARE(logo->pixmap().size(), QSize(49, 65));
    // Value boxes are passed over by the tab key.
    for (StaticText* box : form->findChildren<StaticText*>())
        QVERIFY2(!(box->focusPolicy() & Qt::TabFocus), qPrintable(box->objectName()));
    QVERIFY(form->Chart().Bitmap());
    // The same size as PBGraph in the design, one bitmap pixel for each point of the box.
    QCOMPARE(form->Chart().Bitmap()->size(), QSize(435, 225));
    // With this attribute Qt does not fill the background before a paint event, which avoids
    // flicker. In return the paint code must cover the whole box, or old contents show through.
    QVERIFY(Widget<PaintBox>(form, "PBGraph")->testAttribute(Qt::WA_OpaquePaintEvent));
    // No DEVICE argument: no port item beyond the enumerated ports.
    for (QAction* port : Widget<QMenu>(form, "ItemInterfaceOpen")->actions())
        QVERIFY2(port->data().toString().startsWith(QStringLiteral("/dev/")), qPrintable(port->data().toString()));
}

// Checks both sides: the named controls are off and the window's other controls are on. A new
// control that needs the board must be added here, or the second loop reports it as wrongly
// disabled.
void TstAppWindow::linkControlsStartDisabled()
{
    // tabOrder keeps a copy of this list to switch the same controls on and off. Change both
    // together.
    const QStringList linkControls = {
        "BtnDrvCtrlGet", "BtnDrvCtrlSet", "BtnChopConfGet", "BtnChopConfSet", "BtnFtConfGet", "BtnFtConfSet",
        "BtnLWSConfGet", "BtnLWSConfSet", "BtnDrvConfGet", "BtnDrvConfSet", "BtnStepDirRun", "BtnStepDirStop",
        "BtnStepDirMoveAbs", "BtnStepDirMoveRel", "BtnDrvStatusReset", "BtnStepDirEnable", "BtnStepDirDisable",
        "LblClockFreq", "CbClockFreq"};
    // isEnabled also answers false when a parent is disabled, so switching off a whole group box
    // would satisfy this loop, but the second loop would then report the group itself.
    for (const QString& name : linkControls) {
        QWidget* widget = control(name);
        QVERIFY2(widget && !widget->isEnabled(), qPrintable(name));
    }
    // Every other control can be used without a board.
    for (QWidget* widget : form->centralWidget()->findChildren<QWidget*>()) {
        // The window's own controls by their name prefixes; Qt's inner widgets are left out.
        static const QRegularExpression component(QStringLiteral("^(Btn|Cb|Check|Edit|Lbl|Lb|Label|Led|Static|Tab|Grp|PB|Img|PageControl)"));
        // Widgets without a name or with one of Qt's own, such as the line edit inside a spin box,
        // do not match the prefixes. "Lb" is listed beside "Lbl" for LbFtConfFTDN.
        if (!component.match(widget->objectName()).hasMatch() || linkControls.contains(widget->objectName()))
            continue;
        QVERIFY2(widget->isEnabled(), qPrintable(widget->objectName()));
    }
    QVERIFY(!Action(form, "ItemInterfaceClose")->isEnabled());
    QVERIFY(!Action(form, "ItemFileStopLogging")->isEnabled());
}

// A page's index is its place on the tab bar, so comparing index by index checks the order as well
// as the captions. The names differ from the captions in places: TabLwsConf shows LWCSCONF.
void TstAppWindow::tabsInOrderWithDrvCtrlOnView()
{
    const QStringList names = {"TabDrvCtrl1", "TabChopConf", "TabFtConf", "TabLwsConf", "TabDrvConf", "TabDrvStatus", "TabStepDir"};
    const QStringList captions = {"DRVCTRL", "CHOPCONF", "FTCONF", "LWCSCONF", "DRVCONF", "DRVSTATUS", "Step/Dir"};
    QTabWidget* pages = Widget<QTabWidget>(form, "PageControl");
    // Stops the test before names[i] and captions[i] could run past their seven entries.
    QCOMPARE(pages->count(), 7);
    for (int i = 0; i < pages->count(); ++i) {
        QCOMPARE(pages->widget(i)->objectName(), names[i]);
        QCOMPARE(pages->tabText(i), captions[i]);
    }
    QCOMPARE(pages->currentWidget(), Widget<QWidget>(form, "TabDrvCtrl1"));
}

// Each order starts with the control that gets the focus first and lists the stops of the tab key
// until it leaves the tab. It need not follow the layout: CheckChopConfNoSlowDecay stands in the
// middle of its page but comes last.
void TstAppWindow::tabOrder_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("boardOpen");
    QTest::addColumn<QStringList>("order");
    // Disabled buttons take no focus, so without a board the walk ends after the three settings.
    QTest::newRow("DRVCTRL, no board: the buttons are passed over")
        << "TabDrvCtrl1" << false << QStringList{"CheckDrvCtrlIntpol", "CheckDrvCtrlDEdge", "CbDrvCtrlMRes"};
    QTest::newRow("DRVCTRL, board open: then Get and Set")
        << "TabDrvCtrl1" << true << QStringList{"CheckDrvCtrlIntpol", "CheckDrvCtrlDEdge", "CbDrvCtrlMRes", "BtnDrvCtrlGet", "BtnDrvCtrlSet"};
    QTest::newRow("CHOPCONF") << "TabChopConf" << true
                              << QStringList{"CbChopConfTbl", "CbChopConfCSync", "CbChopConfCDir", "EditChopConfHyst", "EditChopConfTOff",
                                             "BtnChopConfGet", "BtnChopConfSet", "CheckChopConfRndTf", "CheckChopConfNoSlowDecay"};
    QTest::newRow("FTCONF") << "TabFtConf" << true
                            << QStringList{"CbFtConfFTIMin", "CbFtConfFTDN", "EditFtConfFTMax", "CbFtConfFTUP", "EditFtConfFTMin",
                                           "BtnFtConfGet", "BtnFtConfSet"};
    // EditRSense is a child of GrpCurrent, not of the page. Its place in the list shows where the
    // group as a whole comes: after Set and before CheckLWSConfSSpd.
    QTest::newRow("LWCSCONF: the group's box at the group's place")
        << "TabLwsConf" << true
        << QStringList{"CheckLWSConfSFilt", "EditLWSConfLWT", "EditLWSConfCurrentScale", "BtnLWSConfGet", "BtnLWSConfSet", "EditRSense",
                       "CheckLWSConfSSpd"};
    QTest::newRow("DRVCONF") << "TabDrvConf" << true
                             << QStringList{"CbDrvConfSLPH", "CbDrvConfSLPL", "CheckDrvConfDisS2G", "CbDrvConfTS2G", "CheckDrvConfSDOff",
                                            "CbDrvConfVSense", "BtnDrvConfGet", "BtnDrvConfSet"};
    QTest::newRow("Step/Dir: group by group") << "TabStepDir" << true
                                              << QStringList{"EditStepDirAcceleration", "EditStepDirVelocity", "BtnStepDirRun", "BtnStepDirStop",
                                                             "EditStepDirPosition", "BtnStepDirMoveAbs", "BtnStepDirMoveRel", "BtnStepDirEnable",
                                                             "BtnStepDirDisable", "CbClockFreq", "CbMotorFullSteps"};
}

// Puts the focus on the first control, presses the tab key as often as there are controls and
// notes where the focus lands. That makes one stop more than the table has, and this extra one
// must lie outside the list.
void TstAppWindow::tabOrder()
{
    QFETCH(QString, tab);
    QFETCH(bool, boardOpen);
    QFETCH(QStringList, order);
    const QStringList linkControls = {
        "BtnDrvCtrlGet", "BtnDrvCtrlSet", "BtnChopConfGet", "BtnChopConfSet", "BtnFtConfGet", "BtnFtConfSet",
        "BtnLWSConfGet", "BtnLWSConfSet", "BtnDrvConfGet", "BtnDrvConfSet", "BtnStepDirRun", "BtnStepDirStop",
        "BtnStepDirMoveAbs", "BtnStepDirMoveRel", "BtnDrvStatusReset", "BtnStepDirEnable", "BtnStepDirDisable",
        "LblClockFreq", "CbClockFreq"};
    // Imitates an open board by enabling its controls directly; no port is opened. The names come
    // from the fixed list above, so the pointer is used without a check.
    auto setLink = [&](bool enabled) {
        for (const QString& name : linkControls)
            control(name)->setEnabled(enabled);
    };
    Widget<QTabWidget>(form, "PageControl")->setCurrentWidget(control(tab));
    setLink(boardOpen);
    form->activateWindow();
    // QApplication::focusWidget returns null while no window of the program is active, and the
    // lines below use its result at once.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));

    control(order.constFirst())->setFocus(Qt::OtherFocusReason);
    QStringList visited{QApplication::focusWidget()->objectName()};
    // Counts key presses, not list entries, hence from 1 up to and including the size. With three
    // controls there are three presses and four names in visited.
    for (qsizetype i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The focus may rest in a control's inner editor; name the control.
        QWidget* focused = QApplication::focusWidget();
        // The editor inside a spin box has a name that starts with "qt_". Going up to the first
        // parent with another name gives the control that the table lists.
        while (focused && focused->objectName().startsWith(u"qt_"))
            focused = focused->parentWidget();
        visited << (focused ? focused->objectName() : QString());
    }
    // Undone before the checks, because a failing check returns from the function at once and the
    // next row or test would find the buttons enabled and another tab on view.
    setLink(false);
    Widget<QTabWidget>(form, "PageControl")->setCurrentWidget(Widget<QWidget>(form, "TabDrvCtrl1"));
    // After the tab's last control the focus leaves the tab's controls.
    QVERIFY2(!order.contains(visited.constLast()), qPrintable(visited.join(u',')));
    // Removes the extra stop outside the tab, just checked, so that what remains can be compared
    // with the table entry by entry.
    visited.removeLast();
    QCOMPARE(visited, order);
}

// The four lists of a row run in parallel, one entry for each action, separators included. A
// separator has an empty caption and an empty shortcut but still needs its entry and its name.
// Lists of different lengths would make menus read past an end.
void TstAppWindow::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<QStringList>("shortcuts");
    QTest::newRow("File") << "MenuFile"
                          << QStringList{"ItemFileLoad", "ItemFileSave", "N1", "ItemFileExport", "ItemFileSaveGraph", "N2",
                                         "ItemFileStartLogging", "ItemFileStopLogging", "N3", "ItemFileExit"}
                          << QStringList{"&Load...", "&Save...", "", "&Export...", "Save &graph image...", "", "S&tart file logging...",
                                         "St&op file logging", "", "E&xit"}
                          << QList<bool>{true, true, true, true, true, true, true, false, true, true}
                          << QStringList{"Ctrl+O", "Ctrl+S", "", "Ctrl+E", "", "", "", "", "", "Ctrl+Q"};
    // An entry that opens a submenu has an action and a menu with separate names: ItemViewSpanItem
    // is the action in this menu, ItemViewSpan the menu it opens, which has the next row to
    // itself.
    QTest::newRow("View") << "MenuView" << QStringList{"ItemViewPause", "ItemViewSpanItem", "N5", "ItemViewTraffic"}
                          << QStringList{"&Pause", "&Span", "", "&Board traffic"} << QList<bool>{true, true, true, true}
                          << QStringList{"Ctrl+P", "", "", ""};
    // QStringList(5) is a list of five empty strings: none of the five items has a shortcut.
    QTest::newRow("View > Span") << "ItemViewSpan"
                                 << QStringList{"ItemViewSpanEvery", "ItemViewSpan5s", "ItemViewSpan20s", "ItemViewSpan60s",
                                                "ItemViewSpan5min"}
                                 << QStringList{"&Every sample", "&5 s", "&20 s", "&60 s", "5 &min"}
                                 << QList<bool>{true, true, true, true, true} << QStringList(5);
    // Close starts disabled as no port is open; linkControlsStartDisabled checks the same from the
    // side of the board.
    QTest::newRow("Interface") << "MenuInterface"
                               << QStringList{"ItemInterfaceOpenItem", "ItemInterfaceClose", "N4", "ItemInterfaceReopen",
                                              "ItemInterfaceOpenLast"}
                               << QStringList{"&Open", "&Close", "", "&Reopen a returning board", "Open the last port at &start"}
                               << QList<bool>{true, false, true, true, true} << QStringList{"", "", "", "", ""};
}

// Walks the menu's actions beside the lists of the row. The menu bar at the end does not depend on
// the row and is simply checked again each time.
void TstAppWindow::menus()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, names);
    QFETCH(QStringList, captions);
    QFETCH(QList<bool>, enabled);
    QFETCH(QStringList, shortcuts);
    auto* popup = form->findChild<QMenu*>(menu);
    QVERIFY(popup);
    const QList<QAction*> actions = popup->actions();
    // Must come before the loop, which uses the action's index on the lists. It also catches an
    // item added to the menu but not to the table.
    QCOMPARE(actions.size(), names.size());
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QCOMPARE(actions[i]->objectName(), names[i]);
        // Ties the two together: an empty caption in the table means a separator, and an action
        // with a caption must not be one.
        QCOMPARE(actions[i]->isSeparator(), captions[i].isEmpty());
        if (!actions[i]->isSeparator())
            QCOMPARE(actions[i]->text(), captions[i]);
        QCOMPARE(actions[i]->isEnabled(), enabled[i]);
        // PortableText writes "Ctrl+O" whatever the platform or language. An action without a
        // shortcut gives an empty string, as the table has it.
        QCOMPARE(actions[i]->shortcut().toString(QKeySequence::PortableText), shortcuts[i]);
    }
    // The menu bar: File, View, then Interface, each with its access key.
    const QList<QAction*> bar = Widget<QMenuBar>(form, "MainMenu")->actions();
    QCOMPARE(bar.size(), 3);
    QCOMPARE(bar[0]->text(), QStringLiteral("&File"));
    // The access key is W; "&Velocity" on the Step/Dir tab has V.
    QCOMPARE(bar[1]->text(), QStringLiteral("Vie&w"));
    QCOMPARE(bar[2]->text(), QStringLiteral("&Interface"));
}

// A submenu shows up in its parent menu through its menuAction. The last check compares that very
// action with the first entry of MenuInterface, so the menu is really hung there and not just
// created.
void TstAppWindow::interfaceOpenIsASubmenu()
{
    QVERIFY(Widget<QMenu>(form, "ItemInterfaceOpen"));
    QCOMPARE(Widget<QMenu>(form, "ItemInterfaceOpen")->objectName(), QStringLiteral("ItemInterfaceOpen"));
    QCOMPARE(Widget<QMenu>(form, "ItemInterfaceOpen")->menuAction()->menu(), Widget<QMenu>(form, "ItemInterfaceOpen"));
    QCOMPARE(Widget<QMenu>(form, "MenuInterface")->actions().constFirst(), Widget<QMenu>(form, "ItemInterfaceOpen")->menuAction());
}

// The parts of the window that cannot be seen: the serial port and the timer, with the settings
// they have before a port is opened.
void TstAppWindow::components()
{
    auto* comm = Named<TComm32>(form, "Comm32");
    QCOMPARE(comm->objectName(), QStringLiteral("Comm32"));
    QCOMPARE(comm->DeviceName(), QStringLiteral("COM2"));
    QCOMPARE(comm->BaudRate(), cbr115200);
    // The set must hold this event and no other, so adding a further one to the window's setup
    // fails here.
    QVERIFY(comm->MonitorEvents() == TC32EventType{evRxChar});
    QCOMPARE(comm->FlowControl(), fcNone);
    QVERIFY(comm->Options().IsEmpty());
    QVERIFY(!comm->Simple());
    QVERIFY(!comm->Enabled());
    // Received data reaches the window through this signal. The check shows that something is
    // connected to it, not what.
    QVERIFY(SignalProbe::Connected(*comm, QMetaMethod::fromSignal(&TCustomComm32::OnRxChar)));

    const TickTimer* timer = Named<TickTimer>(form, "Timer");
    QCOMPARE(timer->objectName(), QStringLiteral("Timer"));
    QCOMPARE(timer->interval(), 1);
    // While polling is off the timer may rest; ResumeTracking wakes it.
}

// What each menu item must ask for. A filter is a row of pairs, description then pattern, parted
// by "|", so "C files (*.c)|*.c|All files (*.*)|*.*" offers two choices. Load and Save share one
// filter.
void TstAppWindow::fileDialogs_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("defaultExt");
    const QString configuration = QStringLiteral("KVXQ74 configuration files (*.Q74)|*.Q74|All files (*.*)|*.*");
    QTest::newRow("Save") << "ItemFileSave" << false << "Save KVXQ74 configuration" << configuration << "Q74";
    QTest::newRow("Load") << "ItemFileLoad" << true << "Load KVXQ74 configuration file" << configuration << "Q74";
    QTest::newRow("Export") << "ItemFileExport" << false << "Export KVXQ74 configuration"
                            << "C files (*.c)|*.c|All files (*.*)|*.*" << "c";
    // The default extension is expected with its dot here and without one in the rows above; the
    // texts are compared literally.
    QTest::newRow("Start file logging") << "ItemFileStartLogging" << false << "Create new log file"
                                        << "Log files (*.log)|*.log|All files (*.*)|*.*" << ".log";
}

// Triggers the menu item and looks at the dialog it asks for. The answerer takes the place of the
// real dialog, so the test does not wait for a user, and its empty answer stands for Cancel, so no
// file name is handed back.
void TstAppWindow::fileDialogs()
{
    QFETCH(QString, item);
    QFETCH(bool, open);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    QFETCH(QString, defaultExt);
    // The dialog the menu item asks, answered with Cancel.
    std::vector<FileDialog> asked;
    evalq74::app::SetFileDialogAnswerer([&](const FileDialog& dialog) -> std::optional<QString> {
        asked.push_back(dialog);
        return std::nullopt;
    });
    // Takes the answerer away again even when a check below fails and returns early. It is
    // declared after asked and so destroyed before it; the lambda, which refers to asked, is gone
    // by then.
    const auto answerer = qScopeGuard([] { evalq74::app::SetFileDialogAnswerer({}); });
    Action(form, item.toLatin1().constData())->trigger();
    // trigger() runs the item's handler before it returns, so the dialog has been recorded by now.
    // The check also protects front() from an empty list.
    QCOMPARE(asked.size(), std::size_t{1});
    const FileDialog* d = &asked.front();
    QCOMPARE(d->DialogKind == FileDialog::Kind::Open, open);
    QCOMPARE(d->Title, title);
    QCOMPARE(d->Filter, filter);
    QCOMPARE(d->DefaultExt, defaultExt);
    // The two options are opposites: saving asks before it replaces a file, loading insists on one
    // that exists. The table's open column therefore decides both.
    QCOMPARE(d->DialogOptions.OverwritePrompt, !open);
    QCOMPARE(d->DialogOptions.FileMustExist, open);
    QVERIFY(d->DialogOptions.PathMustExist);
    QVERIFY(d->DialogOptions.Resizable);
}

// initTestCase set a German default locale before it built the window. That QLocale() now has a
// point shows that building the window changed the default for the whole program, not just for
// this box.
void TstAppWindow::rsenseShowsPointUnderCommaLocale()
{
    QCOMPARE(rsenseTextAfterStart, QStringLiteral("0.165000000000"));
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral("."));
    QCOMPARE(QLocale().groupSeparator(), QStringLiteral(","));
    // Written without group separators: 1234.5 and not 1,234.5, so numbers turned into text this
    // way can be read back as plain decimals.
    QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1234.5"));
    // A widget has a locale of its own beside the default one, and an edit box works with that.
    // Hence the separate check.
    QCOMPARE(Widget<TFloatSpinEdit>(form, "EditRSense")->locale().decimalPoint(), QStringLiteral("."));
}

// The two captions beside the graph, turned by 90 degrees and drawn without a background of their
// own.
void TstAppWindow::graphLabels()
{
    TVekRotoLabel* fluxTrim = Widget<TVekRotoLabel>(form, "LblFTLine");
    TVekRotoLabel* loadWatch = Widget<TVekRotoLabel>(form, "LblLWLine");
    QCOMPARE(fluxTrim->Caption(), QStringLiteral("fluxTrim"));
    QCOMPARE(loadWatch->Caption(), QStringLiteral("loadWatch"));
    QCOMPARE(fluxTrim->Angle(), ag90);
    QCOMPARE(loadWatch->Angle(), ag90);
    QVERIFY(fluxTrim->Transparent() && loadWatch->Transparent());
    // These are the design's colours, as stored in the label. What is painted on a dark theme may
    // be a lighter tint of them, as tst_app_theme.cpp checks.
    QCOMPARE(fluxTrim->FontColor(), QColor(255, 0, 0));
    QCOMPARE(loadWatch->FontColor(), QColor(0, 77, 185));
    QCOMPARE(fluxTrim->font().pointSize(), 8);
    QVERIFY(!fluxTrim->font().bold());
}

void TstAppWindow::scaleNumbersStandOnTheirLines()
{
    // In the window's own font and places: the centre of each number's ink, read from the
    // painted scale, lies within a pixel of the row that the chart, drawn at that value, puts
    // its line on. Both are read from the pictures.
    auto* scaleBox = control<PaintBox>(QStringLiteral("PBScale"));
    auto* graphBox = control<PaintBox>(QStringLiteral("PBGraph"));
    QVERIFY(scaleBox && graphBox);
    const QImage scale = scaleBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Whatever differs from this colour counts as ink, softened edges of the digits included.
    const QRgb background = scaleBox->palette().color(scaleBox->backgroundRole()).rgb();
    // Turns a row of the chart into a row of the scale picture. It works because both boxes have
    // the same parent; in the design both stand at y = 8, which gives 0.
    const int chartTop = graphBox->y() - scaleBox->y();

    // The runs of rows with ink in columns [left, right), from the top down.
    auto inkBands = [&](int left, int right) {
        // Each band holds its first and last row, both included. Rows that touch form one band, so
        // two numbers need at least one empty row between them to be told apart.
        std::vector<std::pair<int, int>> bands;
        bool inBand = false;
        for (int y = 0; y < scale.height(); ++y) {
            bool ink = false;
            for (int x = left; x < right && !ink; ++x)
                ink = scale.pixel(x, y) != background;
            // The first row with ink opens a band that starts and ends on it; the rows after it
            // move the end down until an empty row closes the band.
            if (ink && !inBand)
                bands.emplace_back(y, y);
            if (ink)
                bands.back().second = y;
            inBand = ink;
        }
        return bands;
    };
    // The row of the chart's line with both histories at value.
    auto lineRow = [](int value, bool loadWatch) {
        // Both histories are filled with one value throughout, which makes the lines level. The
        // series not asked for gets a value past the top number of its scale: 5000 against 1000
        // for loadWatch, 200 against 30 for fluxTrim.
        std::array<quint16, GraphHistoryLength> lw{};
        std::array<quint8, GraphHistoryLength> ft{};
        lw.fill(loadWatch ? quint16(value) : quint16(5000));
        ft.fill(loadWatch ? quint8(200) : quint8(value));
        QImage chart(GraphWidth, GraphHeight, QImage::Format_RGB32);
        RenderLoadGraph(chart, {lw, ft, GraphWidth, 0, 0, 0, 0});
        // On a level line one column is as good as another, so a single one is searched from the
        // top for the line's exact colour.
        for (int y = 0; y < chart.height(); ++y)
            if (chart.pixel(100, y) == (loadWatch ? LoadWatchColor : FluxTrimColor).rgb())
                return y;
        // A row far outside the picture. If no line is drawn, the distance to the number is then
        // much more than 1, and the check fails with both rows in its message.
        return -1000;
    };
    // One scale: its columns from left up to but without right, and the numbers it shows, in
    // rising order.
    struct Series {
        const char* name;
        int left;
        int right;
        QList<int> values;
        bool loadWatch;
    };
    // The two scales share the box, parted at column 20. tst_app_theme.cpp uses the same border to
    // tell their colours apart, so moving it means changing both.
    const Series series[] = {
        {"fluxTrim", 0, 20, {0, 5, 10, 15, 20, 25, 30}, false},
        // loadWatch 0 lies below the chart's last row, where its number would hang off the box.
        {"loadWatch", 20, scaleBox->width(), {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}, true},
    };
    for (const Series& s : series) {
        const auto bands = inkBands(s.left, s.right);
        // Must hold before the bands are matched with the values by index. Two numbers that run
        // into each other, or one cut off, show up here as a wrong count.
        QVERIFY2(bands.size() == std::size_t(s.values.size()), qPrintable(QString("%1: %2 numbers").arg(s.name).arg(bands.size())));
        for (qsizetype i = 0; i < s.values.size(); ++i) {
            // The bands run from the top down but the values rise from the bottom up, so the index
            // is reversed. With the seven fluxTrim values, 0 belongs to bands[6] and 30 to
            // bands[0].
            const auto [first, last] = bands[std::size_t(s.values.size() - 1 - i)];
            // Half rows are kept: ink on rows 10 to 17 has its centre at 13.5, so with the
            // tolerance of 1 a line on row 13 or 14 passes.
            const double centre = (first + last) / 2.0;
            const int row = chartTop + lineRow(s.values[i], s.loadWatch);
            QVERIFY2(std::abs(centre - row) <= 1.0,
                     qPrintable(QString("%1 %2: number on row %3, line on row %4").arg(s.name).arg(s.values[i]).arg(centre).arg(row)));
        }
    }
}

// A label cannot take input itself; its access key, such as the A of "&Acceleration", works by
// passing the focus to the buddy. Without one the key would do nothing.
void TstAppWindow::accessKeyLabelsFocusTheirBoxes()
{
    QCOMPARE(Widget<QLabel>(form, "LblStepDirAcceleration")->buddy(), Widget<IntSpinEdit>(form, "EditStepDirAcceleration"));
    QCOMPARE(Widget<QLabel>(form, "LblStepDirVelocity")->buddy(), Widget<IntSpinEdit>(form, "EditStepDirVelocity"));
    QCOMPARE(Widget<QLabel>(form, "LblStepDirPosition")->buddy(), Widget<IntSpinEdit>(form, "EditStepDirPosition"));
}

// Replaces the function that opens addresses, so that no browser starts and the address can be
// read. One full click and one broken-off press are made, and just one address may come out.
void TstAppWindow::logoClickOpensFeaturePage()
{
    QStringList opened;
    evalq74::app::SetAddressOpener([&opened](const QString& address) { opened << address; });
    Widget<QTabWidget>(form, "PageControl")->setCurrentWidget(Widget<QWidget>(form, "TabDrvCtrl1"));
    QTest::mouseClick(Widget<ClickableImage>(form, "ImgAmpSaver"), Qt::LeftButton);
    // A press that ends outside the picture is no click.
    QTest::mousePress(Widget<ClickableImage>(form, "ImgAmpSaver"), Qt::LeftButton);
    // The point counts from the picture's own corner, so (-5, -5) lies above and to the left of
    // it.
    QTest::mouseRelease(Widget<ClickableImage>(form, "ImgAmpSaver"), Qt::LeftButton, {}, QPoint(-5, -5));
    // The opener refers to the local list, so it is removed before the checks, which may return
    // early and leave it pointing at a list that no longer exists.
    evalq74::app::SetAddressOpener({});
    QCOMPARE(opened.size(), 1);
    // The build tree and the source tree both hold the shipped page.
    QVERIFY2(opened.constFirst().startsWith(u"file:///") && opened.constFirst().endsWith(u"/feature/index.html"),
             qPrintable(opened.constFirst()));
}

// setChecked emits toggled but not clicked. The handler must therefore hang on a signal that a
// change from code sends too, or loading settings into the box would leave the list as it was.
void TstAppWindow::checkBoxSetFromCodeRunsItsHandler()
{
    // The INTPOL reaction locks the microstep list to "16" while ticked.
    Widget<QCheckBox>(form, "CheckDrvCtrlIntpol")->setChecked(true);
    QVERIFY(!Widget<QComboBox>(form, "CbDrvCtrlMRes")->isEnabled());
    // Index 4 is "16": Fullstep, 2, 4 and 8 come before it.
    QCOMPARE(Widget<QComboBox>(form, "CbDrvCtrlMRes")->currentIndex(), 4);
    Widget<QCheckBox>(form, "CheckDrvCtrlIntpol")->setChecked(false);
    QVERIFY(Widget<QComboBox>(form, "CbDrvCtrlMRes")->isEnabled());
    // Puts the list back to its first item, as it was at the start.
    Widget<QComboBox>(form, "CbDrvCtrlMRes")->setCurrentIndex(0);
}

// The opposite of the check box test: a choice made from code must not start the calculation,
// typing must. The text "0" in the speed boxes means that it has not run, an empty one that it
// has.
void TstAppWindow::fullStepsRunsItsHandlersOnlyForTheUser()
{
    QComboBox* fullSteps = Widget<QComboBox>(form, "CbMotorFullSteps");
    // Before any DRVCTRL Get the velocity calculation empties the speed texts, which shows
    // whether it ran.
    fullSteps->setCurrentIndex(1);
    // Index 1 was just chosen from code, and the text is still the one from the start.
    QCOMPARE(Widget<StaticText>(form, "StaticMotorRPM")->text(), QStringLiteral("0"));

    fullSteps->lineEdit()->clear();
    // Sends real key events to the edit line, as a user would. The letter is refused and the
    // digits remain, so "6a0" gives "60", a number that is not among the list's items.
    QTest::keyClicks(fullSteps->lineEdit(), QStringLiteral("6a0"));
    QCOMPARE(fullSteps->currentText(), QStringLiteral("60"));
    QCOMPARE(Widget<StaticText>(form, "StaticMotorRPM")->text(), QString());
    QCOMPARE(Widget<StaticText>(form, "StaticMotorRPS")->text(), QString());

    // Restores the start texts, then the first item. The edit text is set as well, because the
    // list is editable and the typed "60" must not stay in it.
    Widget<StaticText>(form, "StaticMotorRPM")->setText(QStringLiteral("0"));
    Widget<StaticText>(form, "StaticMotorRPS")->setText(QStringLiteral("0"));
    fullSteps->setCurrentIndex(0);
    fullSteps->setEditText(QStringLiteral("300"));
}

// Exit closes the window but does not destroy it: the object lives on until cleanupTestCase. That
// is why the bitmap can be asked for afterwards and must be gone already at closing, not just in
// the destructor.
void TstAppWindow::exitClosesWindowAndFreesBitmap()
{
    QVERIFY(form->isVisible());
    Action(form, "ItemFileExit")->trigger();
    QVERIFY(!form->isVisible());
    QVERIFY(!form->Chart().Bitmap());
}

// Supplies main: it creates the QApplication that the widgets need and runs the slots of the
// class. The moc file included after it holds the code for the Q_OBJECT class declared in this
// source file.
QTEST_MAIN(TstAppWindow)
#include "tst_app_window.moc"

