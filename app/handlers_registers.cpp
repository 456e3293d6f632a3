// Register map, calculators and Step/Dir panel handlers: the window binds its controls and
// fields to the widget-free logic in config/.
#include "app/form_evalq74_main.h"

#include "config/board_link_exchange.h"
#include "config/calculators.h"
#include "config/register_ops.h"
#include "config/step_dir.h"
#include "link/board_link.h"
#include "ui/float_spin_edit.h"
#include "ui/int_spin_edit.h"
#include "ui/msg_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <algorithm>
#include <stdexcept>

namespace {

// The window's controls found by component name (every widget's objectName is its name).
class WindowControls final : public ControlAccess
{
public:
    explicit WindowControls(QWidget &window) : window_(window) {}

    int ListIndex(const QString &name) const override { return find<QComboBox>(name)->currentIndex(); }

    void SetListIndex(const QString &name, int index) override
    {
        auto *list = find<QComboBox>(name);
        list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
    }

    QString ListText(const QString &name) const override { return find<QComboBox>(name)->currentText(); }

    bool IsChecked(const QString &name) const override { return find<QCheckBox>(name)->isChecked(); }

    // QCheckBox::setChecked emits toggled only on a change, which runs the click handler.
    void SetChecked(const QString &name, bool checked) override { find<QCheckBox>(name)->setChecked(checked); }

    int IntegerValue(const QString &name) const override
    {
        const auto *box = find<TSpinEdit>(name);
        return clamped(*box, box->Value());
    }

    std::optional<int> WholeNumber(const QString &name) const override
    {
        const auto *box = find<TSpinEdit>(name);
        // A whole number reads the same whatever the minimum; other text reads as the minimum.
        const int a = TSpinEdit::ValueFromText(box->text(), 0);
        const int b = TSpinEdit::ValueFromText(box->text(), 1);
        if (a != b)
            return std::nullopt;
        return clamped(*box, a);
    }

    void SetIntegerValue(const QString &name, qint64 value) override { find<TSpinEdit>(name)->SetValue(value); }

    double DecimalValue(const QString &name) const override { return find<TFloatSpinEdit>(name)->Value(); }

    QString Caption(const QString &name) const override { return find<QLabel>(name)->text(); }

    void SetCaption(const QString &name, const QString &text) override { find<QLabel>(name)->setText(text); }

    bool IsEnabled(const QString &name) const override { return find<QWidget>(name)->isEnabled(); }

    void SetEnabled(const QString &name, bool enabled) override { find<QWidget>(name)->setEnabled(enabled); }

private:
    template <typename T>
    T *find(const QString &name) const
    {
        auto *control = window_.findChild<T *>(name);
        if (!control)
            throw std::invalid_argument("the window has no control " + name.toStdString() + " of that kind");
        return control;
    }

    // A typed number beyond the range reads as the nearest limit, as the box shows it when editing ends.
    static int clamped(const TSpinEdit &box, int value)
    {
        return box.MinValue() == box.MaxValue() ? value : std::clamp(value, box.MinValue(), box.MaxValue());
    }

    QWidget &window_;
};

DriverFields fieldsOf(TFormEvalQ74Main &w)
{
    return {w.CurrentScale, w.CurrentMinIndex, w.FTMin,     w.FTMax,
            w.SenseVoltage, w.MotorMicroSteps, w.DoubleEdge, w.ActualVelocity};
}

void getRegister(TFormEvalQ74Main &w, RegisterId reg)
{
    WindowControls controls(w);
    BoardLinkExchange link(w.Link);
    GetRegister(reg, link, controls, fieldsOf(w));
}

void setRegister(TFormEvalQ74Main &w, RegisterId reg)
{
    WindowControls controls(w);
    BoardLinkExchange link(w.Link);
    SetRegister(reg, link, controls, fieldsOf(w));
}

void stepDir(TFormEvalQ74Main &w, StepDirOperation op)
{
    WindowControls controls(w);
    BoardLinkExchange link(w.Link);
    if (const auto refusal = RunStepDir(op, link, controls, fieldsOf(w)))
        ShowMessageDialog(*refusal, MessageKind::Error, MessageButtons{MessageButton::OK}, 0);
}

} // namespace

void TFormEvalQ74Main::BtnDrvCtrlGetClick(QObject *) { getRegister(*this, RegisterId::DrvCtrl); }
void TFormEvalQ74Main::BtnDrvCtrlSetClick(QObject *) { setRegister(*this, RegisterId::DrvCtrl); }
void TFormEvalQ74Main::BtnChopConfGetClick(QObject *) { getRegister(*this, RegisterId::ChopConf); }
void TFormEvalQ74Main::BtnChopConfSetClick(QObject *) { setRegister(*this, RegisterId::ChopConf); }
void TFormEvalQ74Main::BtnFtConfGetClick(QObject *) { getRegister(*this, RegisterId::FtConf); }
void TFormEvalQ74Main::BtnFtConfSetClick(QObject *) { setRegister(*this, RegisterId::FtConf); }
void TFormEvalQ74Main::BtnLWSConfGetClick(QObject *) { getRegister(*this, RegisterId::LwsConf); }
void TFormEvalQ74Main::BtnLWSConfSetClick(QObject *) { setRegister(*this, RegisterId::LwsConf); }
void TFormEvalQ74Main::BtnDrvConfGetClick(QObject *) { getRegister(*this, RegisterId::DrvConf); }
void TFormEvalQ74Main::BtnDrvConfSetClick(QObject *) { setRegister(*this, RegisterId::DrvConf); }

void TFormEvalQ74Main::CheckDrvCtrlIntpolClick(QObject *)
{
    WindowControls controls(*this);
    ApplyIntpolReaction(controls);
}

void TFormEvalQ74Main::EditRSenseChange(QObject *)
{
    WindowControls controls(*this);
    RecalculateCurrent(controls, fieldsOf(*this));
}

void TFormEvalQ74Main::CbMotorFullStepsChange(QObject *)
{
    WindowControls controls(*this);
    RecalculateSpeed(controls, fieldsOf(*this));
}

void TFormEvalQ74Main::CbMotorFullStepsKeyPress(QObject *, QChar &Key)
{
    Key = QChar(FilterFullStepsKey(Key.unicode()));
}

void TFormEvalQ74Main::BtnStepDirRunClick(QObject *) { stepDir(*this, StepDirOperation::Rotate); }
void TFormEvalQ74Main::BtnStepDirStopClick(QObject *) { stepDir(*this, StepDirOperation::Stop); }
void TFormEvalQ74Main::BtnStepDirMoveAbsClick(QObject *) { stepDir(*this, StepDirOperation::MoveAbs); }
void TFormEvalQ74Main::BtnStepDirMoveRelClick(QObject *) { stepDir(*this, StepDirOperation::MoveRel); }
void TFormEvalQ74Main::BtnStepDirEnableClick(QObject *) { stepDir(*this, StepDirOperation::Enable); }
void TFormEvalQ74Main::BtnStepDirDisableClick(QObject *) { stepDir(*this, StepDirOperation::Disable); }
void TFormEvalQ74Main::CbClockFreqClick(QObject *) { stepDir(*this, StepDirOperation::ClockSelect); }
