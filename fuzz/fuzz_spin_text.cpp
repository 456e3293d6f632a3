// Any text as the contents of the spin boxes: set by code, typed key by key and pasted. The
// decimal box reads what its text holds (its minimum when none), shows a clamped value after
// normalising, and lets only number characters be typed; the integer box reads whole numbers
// or its minimum and keeps its value in range.
#include "ui/float_spin_edit.h"
#include "ui/int_spin_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QKeyEvent>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace evalq74::ui;

namespace {

[[noreturn]] void Fail(const char* what, const QString& text)
{
    std::fprintf(stderr, "fuzz_spin_text: %s [%s]\n", what, text.toUtf8().constData());
    std::abort();
}

struct Boxes
{
    TFloatSpinEdit* sense = nullptr;   // limits 0 to 1000, like the sense resistor box
    TFloatSpinEdit* free = nullptr;    // equal limits: no limits
    IntSpinEdit* hysteresis = nullptr;   // 0 to 63
    IntSpinEdit* threshold = nullptr;    // -64 to 63
};

Boxes& TheBoxes()
{
    static Boxes boxes = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_spin_text";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        Boxes b;
        b.sense = new TFloatSpinEdit;
        b.sense->SetMinValue(0.0);
        b.sense->SetMaxValue(1000.0);
        b.sense->SetIncrement(0.001);
        b.free = new TFloatSpinEdit;
        b.hysteresis = new IntSpinEdit(0, 63);
        b.threshold = new IntSpinEdit(-64, 63);
        return b;
    }();
    return boxes;
}

// Presses and releases one key per character, as a keyboard would send it; QTest's own
// typing takes plain ASCII only.
void Type(QWidget& widget, const QString& text)
{
    for (const QChar ch : text) {
        int key = Qt::Key_unknown;
        switch (ch.unicode()) {
        case u'\r': key = Qt::Key_Return; break;
        case u'\n': key = Qt::Key_Enter; break;
        case u'\b': key = Qt::Key_Backspace; break;
        case u'\t': key = Qt::Key_Tab; break;
        case 0x7F: key = Qt::Key_Delete; break;
        default:
            if (ch.unicode() >= 32 && ch.unicode() < 127)
                key = ch.toUpper().unicode();
            break;
        }
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&widget, &release);
    }
}

bool NumberCharacter(QChar ch)
{
    return ch == u'+' || ch == u'-' || ch == u'.' || (ch >= u'0' && ch <= u'9');
}

void CheckDecimalParse(const QString& text)
{
    const auto value = ParseDecimalText(text);
    if (!value)
        return;
    if (!std::isfinite(*value))
        Fail("decimal text read as no finite number", text);
    const QString shown = FormatDecimalText(*value);
    const auto again = ParseDecimalText(shown);
    if (!again)
        Fail("the shown text of a value does not read back", shown);
    // Twelve decimals are shown, so the value comes back to half a unit of the last one.
    if (std::fabs(*again - *value) > 5e-13 + std::fabs(*value) * 1e-15)
        Fail("the shown text of a value reads back as another value", shown);
}

void CheckDecimalBox(TFloatSpinEdit& box, const QString& text, int maxLength)
{
    box.setText(text);
    const double read = box.Value();
    if (read != ParseDecimalText(text).value_or(box.MinValue()))
        Fail("the decimal box reads other than its text", text);
    box.Normalize();
    const double clamped = box.ClampValue(read);
    if (box.text() != FormatDecimalText(clamped))
        Fail("normalising shows other than the clamped value", text);
    if (box.MinValue() != box.MaxValue() && (box.Value() < box.MinValue() || box.Value() > box.MaxValue()))
        Fail("normalised value outside the limits", text);
    box.StepUp();
    box.StepDown();
    if (!std::isfinite(box.Value()))
        Fail("stepping gave no finite value", text);

    // Typed key by key into an empty box.
    box.SetMaxLength(maxLength);
    box.setText(QString());
    Type(box, text);
    const bool entered = text.contains(u'\r') || text.contains(u'\n') || text.contains(u'\t');
    for (const QChar ch : box.text())
        if (!NumberCharacter(ch) && ch.unicode() >= 32)
            Fail("typing let a character other than a number's in", text);
    if (!entered && maxLength > 0) {
        qsizetype printable = 0;
        for (const QChar ch : box.text())
            printable += ch.unicode() >= 32 ? 1 : 0;
        if (printable > maxLength)
            Fail("typing went past MaxLength", text);
    }

    // Pasted into an empty box: the first line only, cut to MaxLength.
    box.setText(QString());
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    if (box.text().contains(u'\r') || box.text().contains(u'\n'))
        Fail("a paste brought a line end into the box", text);
    if (maxLength > 0 && box.text().size() > maxLength)
        Fail("a paste went past MaxLength", text);
    box.SetMaxLength(0);
}

void CheckIntegerBox(IntSpinEdit& box, const QString& text)
{
    box.SetText(text);
    const int read = box.Value();
    if (read != IntSpinEdit::ValueFromText(text, box.MinValue()))
        Fail("the integer box reads other than its text", text);
    if (read != box.MinValue() && IntSpinEdit::ValueFromText(QString::number(read), box.MinValue() - 1) != read)
        Fail("a whole number read does not read back from its decimal text", text);
    box.SetValue(read);
    if (box.Value() < box.MinValue() || box.Value() > box.MaxValue())
        Fail("a value set lies outside the range", text);

    // Typed key by key; ending the edit leaves a value in range.
    box.SetText(QString());
    Type(box, text);
    box.interpretText();
    if (box.value() < box.MinValue() || box.value() > box.MaxValue())
        Fail("typing left the value outside the range", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 256)
        return 0;
    Boxes& boxes = TheBoxes();
    const int maxLength = data[0] % 24;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));

    CheckDecimalParse(text);
    CheckDecimalBox(*boxes.sense, text, maxLength);
    CheckDecimalBox(*boxes.free, text, maxLength);
    CheckIntegerBox(*boxes.hysteresis, text);
    CheckIntegerBox(*boxes.threshold, text);
    return 0;
}
