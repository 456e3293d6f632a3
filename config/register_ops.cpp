/*
 * Moves register fields between the board and the window's controls. A Get reads each parameter,
 * decodes the reply and puts it into the control; a Set takes the control's value, encodes it and
 * writes it. Both walk the register's fields in exchange order between SuspendTracking and
 * ResumeTracking. The follow-up then copies control values into the shared DriverFields and starts
 * the recalculations that use them.
 */
#include "config/register_ops.h"

#include "config/calculators.h"
#include "link/datagram.h"

namespace evalq74::config {

namespace {

constexpr int kIntpolMResIndex = 4; // "16"

} // namespace

QString ControlName(std::string_view control)
{
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(control.data(), static_cast<qsizetype>(control.size()));
}

int FieldControlValue(const ControlAccess &controls, const ParameterField &field)
{
    const auto name = ControlName(field.control);
    switch (field.encoding) {
    case FieldEncoding::CheckBox:
        return controls.IsChecked(name) ? 1 : 0;
    case FieldEncoding::List:
        return controls.ListIndex(name);
    case FieldEncoding::BoundedInteger:
    case FieldEncoding::SignedInteger32:
        return controls.IntegerValue(name);
    }
    return 0;
}

void SetFieldControlValue(ControlAccess &controls, const ParameterField &field, int value)
{
    const auto name = ControlName(field.control);
    switch (field.encoding) {
    case FieldEncoding::CheckBox:
        // A changed tick runs the click reaction inside this call. In a Get of DRVCTRL, INTPOL
        // comes before MRES, so an index chosen by ApplyIntpolReaction is then replaced by the
        // board's own MRES value.
        controls.SetChecked(name, value != 0);
        break;
    case FieldEncoding::List:
        controls.SetListIndex(name, value);
        break;
    case FieldEncoding::BoundedInteger:
    case FieldEncoding::SignedInteger32:
        controls.SetIntegerValue(name, value);
        break;
    }
}

void GetRegister(RegisterId reg, BoardExchange &link, ControlAccess &controls, const DriverFields &fields)
{
    link.SuspendTracking();
    for (const auto &field : FieldsOf(reg)) {
        const auto reply = link.Exchange(cmdReadParameter, field.parameter, 0);
        SetFieldControlValue(controls, field, DecodeField(field, reply));
        // The graph's current bar follows FTIMIN as soon as it is known.
        if (field.control == "CbFtConfFTIMin")
            fields.CurrentMinIndex = static_cast<std::uint32_t>(controls.ListIndex(ControlName(field.control)));
    }
    // The follow-up reads the controls, not the replies, so every decoded value has to be in its
    // control by now.
    RunRegisterFollowUp(reg, RegisterOperation::Get, controls, fields);
    link.ResumeTracking();
}

void SetRegister(RegisterId reg, BoardExchange &link, ControlAccess &controls, const DriverFields &fields)
{
    link.SuspendTracking();
    for (const auto &field : FieldsOf(reg))
        link.Exchange(cmdWriteParameter, field.parameter, EncodeField(field, FieldControlValue(controls, field)));
    RunRegisterFollowUp(reg, RegisterOperation::Set, controls, fields);
    link.ResumeTracking();
}

// The operation matters only for FTCONF; the other registers are handled alike after a Get and a
// Set.
void RunRegisterFollowUp(RegisterId reg, RegisterOperation op, ControlAccess &controls, const DriverFields &fields)
{
    switch (reg) {
    case RegisterId::DrvCtrl:
        fields.MotorMicroSteps = MicroStepsFromText(controls.ListText(QStringLiteral("CbDrvCtrlMRes")));
        fields.DoubleEdge = controls.IsChecked(QStringLiteral("CheckDrvCtrlDEdge"));
        // Comes after both assignments so that the recalculation is handed the new step settings.
        RecalculateSpeed(controls, fields);
        break;
    case RegisterId::ChopConf:
        // No window field is refreshed from this register, so its operations end with the
        // exchanges.
        break;
    case RegisterId::FtConf:
        // A Get took the FTIMIN index right after its exchange already.
        if (op == RegisterOperation::Set)
            fields.CurrentMinIndex = static_cast<std::uint32_t>(controls.ListIndex(QStringLiteral("CbFtConfFTIMin")));
        fields.FTMax = static_cast<std::uint32_t>(controls.IntegerValue(QStringLiteral("EditFtConfFTMax")));
        fields.FTMin = static_cast<std::uint32_t>(controls.IntegerValue(QStringLiteral("EditFtConfFTMin")));
        break;
    case RegisterId::LwsConf:
        fields.CurrentScale = static_cast<std::uint32_t>(controls.IntegerValue(QStringLiteral("EditLWSConfCurrentScale")));
        RecalculateCurrent(controls, fields);
        break;
    case RegisterId::DrvConf:
        fields.SenseVoltage = SenseVoltageForIndex(controls.ListIndex(QStringLiteral("CbDrvConfVSense")));
        RecalculateCurrent(controls, fields);
        break;
    }
}

void ApplyIntpolReaction(ControlAccess &controls)
{
    const auto list = QStringLiteral("CbDrvCtrlMRes");
    const auto label = QStringLiteral("LblDrvCtrlMRes");
    if (controls.IsChecked(QStringLiteral("CheckDrvCtrlIntpol"))) {
        controls.SetListIndex(list, kIntpolMResIndex);
        controls.SetEnabled(list, false);
        controls.SetEnabled(label, false);
    } else {
        // The list stays at the index that ticking selected; the selection before that is not
        // remembered.
        controls.SetEnabled(list, true);
        controls.SetEnabled(label, true);
    }
}

} // namespace evalq74::config
