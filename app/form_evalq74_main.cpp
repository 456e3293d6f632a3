#include "app/form_evalq74_main.h"

#include "app/access_keys.h"
#include "app/error_guard.h"
#include "app/app_resources.h"
#include "app/control_tooltips.h"
#include "app/desk_settings.h"
#include "app/form_controls.h"
#include "app/load_chart.h"
#include "app/menu_shortcuts.h"
#include "app/port_life.h"
#include "app/status_view.h"
#include "app/register_tabs.h"
#include "app/step_dir_panel.h"
#include "app/tune_window.h"
#include "app/window_placement.h"
#include "config/calculators.h"
#include "config/parameter_map.h"
#include "session/board_session.h"
#include "status/polling_driver.h"
#include "link/comm32.h"
#include "platform/tick_counter.h"
#include "ui/float_spin_edit.h"
#include "ui/vek_roto_label.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>

using namespace evalq74::link;
using namespace evalq74::config;
using namespace evalq74::status;
using namespace evalq74::app;

using evalq74::app::Guarded;

namespace {

// An error that left the session's own event handling (the polling tick) is shown as a
// handler's error is, counted as a running handler while its report is up.
void ReportSessionError(std::exception_ptr error)
{
    const evalq74::app::RunningHandlerScope running;
    try {
        std::rethrow_exception(error);
    } catch (...) {
        evalq74::app::ReportCurrentException();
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
    setWindowIcon(evalq74::app::ProgramIcon());
    setFont(DesignFont());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    SetupFormUi(*this, *this);
    chart_ = std::make_unique<evalq74::app::LoadChart>(*PBGraph, *PBScale, *LblFTLine, *LblLWLine);
    registers_ = std::make_unique<RegisterTabs>(*this, *PageControl, Link);
    stepDir_ = std::make_unique<StepDirPanel>(registers_->Controls(), registers_->Values(), Link);
    Chart().AddViewMenu(*MainMenu, MenuInterface->menuAction());
    createTrafficItem();
    createComponents();
    tune_ = std::make_unique<TuneBench>(
        TuneWiring{.Link = Link,
                   .Operations = Operations,
                   .PortOpen = [this] { return Comm32->Enabled(); },
                   .SenseResistor = [this] { return EditRSense->Value(); },
                   .WriteLwt = [this](int lwt) { registers_->WriteField(*FieldByControl("EditLWSConfLWT"), lwt); },
                   .ShowStatus = [this](const PollReplyEffect& effect) { status_->ShowPollReply(effect); },
                   .MarkPoint = [this](const QString& text) { Chart().AddMark(evalq74::platform::TickCountMs(), text); }},
        *this, *MainMenu, MenuInterface->menuAction());
    evalq74::app::ApplyMenuShortcuts(MainMenu);
    Desk = new DeskSettings({.Dialogs = {{"configurationSave", &Files.SaveDialog},
                                         {"configurationLoad", &Files.OpenDialog},
                                         {"export", &Files.ExportDialog},
                                         {"log", &Files.LogDialog},
                                         {"graphImage", &Chart().GraphImageDialog}},
                             .SpanItems = Chart().SpanItems(),
                             .ChooseSpan = [this](QAction* item) { Chart().ChooseSpanItem(item); },
                             .InterfaceMenu = MenuInterface,
                             .OpenMenu = ItemInterfaceOpen,
                             .CloseItem = ItemInterfaceClose,
                             .Window = this});
    connectHandlers();
    evalq74::app::ApplyControlTooltips(*this);

    Guarded([this] { FormCreate(this); })();
}

TFormEvalQ74Main::~TFormEvalQ74Main()
{
    // Destroying a shown window moves the focus away, and a box that loses it reports an edit
    // (the full-steps list takes a typed item, the decimal box normalises): no handler may
    // run on a window that is half gone.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    // A sweep under way ends on the board it runs on: the motor stopped, the field back.
    tune_.reset();
    // The port closes here, while the handlers' state still exists; a line event that is
    // still on its way then finds no handler.
    Polling->Stop();
    Comm32->Close();
}

void TFormEvalQ74Main::createComponents()
{
    Comm32->SetDeviceName(QStringLiteral("COM2"));
    status_ = std::make_unique<DriverStatusView>(
        StatusWidgets{StaticDrvStatusFT, StaticDrvStatusLW, StaticDrvStatusMStep, LedDrvStatusPhA, LedDrvStatusPhB,
                      {LedDrvStatusSTST, LedDrvStatusOLA, LedDrvStatusS2GA, LedDrvStatusOTPW, LedDrvStatusOT, LedDrvStatusLW},
                      LedDrvStatusLWPin},
        *TabDrvStatus, Chart(), Files, [this] { return registers_->Bars(); }, *Polling);
    createPortLife();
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
    // Saving asks for a name in a modal dialog, so it waits for any command that talks to the board.
    connect(ItemFileSaveGraph, &QAction::triggered, this, AsOperation(ItemFileSaveGraph, [this] { Chart().SaveGraphImage(); }));
    connect(&Files, &evalq74::app::FileCommands::loggingChanged, this, [this](bool on) {
        ItemFileStartLogging->setEnabled(!on);
        ItemFileStopLogging->setEnabled(on);
        ItemFileStopLogging->setText(evalq74::app::StopLoggingItemText(Files.LogName()));
        showCaption();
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
    connect(PBGraph, &PaintBox::paintRequested, this, Guarded([this] { PBGraphPaint(PBGraph); }));
    connect(PBScale, &PaintBox::paintRequested, this, Guarded([this] { PBScalePaint(PBScale); }));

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
        move(evalq74::app::PlacedWindowCorner(desktop->availableGeometry(), frame));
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

    Desk->Restore(Ports->ReopenItem());
}

void TFormEvalQ74Main::closeEvent(QCloseEvent* event)
{
    if (!formClosed_) {
        tune_->MainWindowClosing();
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
    evalq74::app::OpenAddress(evalq74::app::FeaturePageAddress());
}

void TFormEvalQ74Main::ItemFileExitClick(QObject*)
{
    close();
}
