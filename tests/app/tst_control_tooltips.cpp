// Every control explains itself: the register tabs' controls and captions name their register,
// a field's tooltip carries what the field table says of it, and the other tabs' controls and
// lamps have theirs too.
#include "app/form_evalq74_main.h"
#include "tests/support/named_widgets.h"
#include "app/form_controls.h"
#include "config/field_table.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <memory>

using namespace evalq74::config;

using namespace evalq74::test;

namespace {

QString text(std::string_view view)
{
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

/// The tooltip as the user reads it over widget, without the markup: a part of a composite
/// control with no tip of its own shows its control's, as Qt passes the event up.
QString plainTip(const QWidget& widget, const QWidget& page)
{
    const QWidget* shown = &widget;
    while (shown->toolTip().isEmpty() && shown->parentWidget() != nullptr && shown->parentWidget() != &page)
        shown = shown->parentWidget();
    return QTextDocumentFragment::fromHtml(shown->toolTip()).toPlainText();
}

/// The widgets of a page that the user can point at: everything named, without the toolkit's
/// own parts of a composite control and the marks the pointer passes through.
QList<QWidget*> pageWidgets(QWidget& page)
{
    QList<QWidget*> widgets;
    for (QWidget* widget : page.findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))
            && !widget->testAttribute(Qt::WA_TransparentForMouseEvents))
            widgets.append(widget);
    }
    return widgets;
}

} // namespace

class TestControlTooltips : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { window_ = std::make_unique<TFormEvalQ74Main>(); }
    void cleanupTestCase() { window_.reset(); }
    void registerTabNamesItsRegister_data();
    void registerTabNamesItsRegister();
    void fieldTipFromTable_data();
    void fieldTipFromTable();
    void otherTabsExplained_data();
    void otherTabsExplained();
    void hoverShowsTip();

private:
    std::unique_ptr<TFormEvalQ74Main> window_;
};

void TestControlTooltips::registerTabNamesItsRegister_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("reg");
    for (const RegisterInfo& reg : Registers)
        QTest::newRow(reg.name.data()) << text(reg.tab) << text(reg.name);
}

void TestControlTooltips::registerTabNamesItsRegister()
{
    QFETCH(QString, tab);
    QFETCH(QString, reg);
    auto* page = window_->findChild<QWidget*>(tab);
    QVERIFY(page != nullptr);
    const QList<QWidget*> widgets = pageWidgets(*page);
    QVERIFY(widgets.size() >= 4);
    for (QWidget* widget : widgets) {
        // The logo is a link to a web page, no control of the register.
        if (qobject_cast<evalq74::app::ClickableImage*>(widget))
            continue;
        const QString tip = plainTip(*widget, *page);
        QVERIFY2(!tip.isEmpty(), qPrintable(widget->objectName() + " has no tooltip"));
        QVERIFY2(tip.contains(reg), qPrintable(widget->objectName() + ": " + tip));
    }
}

void TestControlTooltips::fieldTipFromTable_data()
{
    // What the tip must say beyond the table's own sentence: the range or items with their
    // unit, the register with its bits and parameter, and the configuration key.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("INTPOL: one bit, check box")
        << "CheckDrvCtrlIntpol"
        << QStringList{"Ticked sends 1, clear sends 0.", "Register DRVCTRL, bit 9; parameter 160.",
                       "Configuration key Intpol in [DRVCTRL]."};
    QTest::newRow("MRES: list, code bits")
        << "CbDrvCtrlMRes"
        << QStringList{"Items: Fullstep, 2, 4, 8, 16, 32, 64, 128, 256.", "Register DRVCTRL, bits 3..0; parameter 140."};
    QTest::newRow("TBL: items with their unit")
        << "CbChopConfTbl"
        << QStringList{"Items: 16 clocks, 24 clocks, 36 clocks, 54 clocks.", "Register CHOPCONF, bits 16..15; parameter 162.",
                       "Configuration key Tbl in [CHOPCONF]."};
    QTest::newRow("HYST: range") << "EditChopConfHyst"
                                 << QStringList{"Range 0 to 63.", "Register CHOPCONF, bits 9..4; parameter 188."};
    QTest::newRow("LWT: signed range, file name of the register")
        << "EditLWSConfLWT"
        << QStringList{"Range -64 to 63.", "Register LWCSCONF, bits 14..8; parameter 174.",
                       "Configuration key LWThreshold in [LWSCONF]."};
    QTest::newRow("CS: parameter below 10") << "EditLWSConfCurrentScale"
                                            << QStringList{"Range 0 to 31.", "Register LWCSCONF, bits 4..0; parameter 6."};
    QTest::newRow("TS2G: microseconds")
        << "CbDrvConfTS2G"
        << QStringList{QString::fromUtf8("Items: 2\u00b5s, 1\u00b5s, 0.75\u00b5s, 0.5\u00b5s."),
                       "Register DRVCONF, bits 9..8; parameter 178."};
}

void TestControlTooltips::fieldTipFromTable()
{
    QFETCH(QString, control);
    QFETCH(QStringList, parts);
    const FieldRow& row = FieldRowOf(control.toStdString());
    auto* widget = window_->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    const QString tip = QTextDocumentFragment::fromHtml(widget->toolTip()).toPlainText();
    QVERIFY2(tip.startsWith(text(row.caption)), qPrintable(tip));
    QVERIFY2(tip.contains(text(row.description)), qPrintable(tip));
    for (const QString& part : parts)
        QVERIFY2(tip.contains(part), qPrintable(tip + "\nlacks: " + part));
    // The caption beside a list or box explains the same field.
    if (!row.label.empty()) {
        auto* label = window_->findChild<QLabel*>(text(row.label));
        QVERIFY(label != nullptr);
        QCOMPARE(label->toolTip(), widget->toolTip());
    }
}

void TestControlTooltips::otherTabsExplained_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("Reset says what it sends")
        << "TabDrvStatus" << "BtnDrvStatusReset" << QStringList{"cmdDriverEnable (64) with value 0, then with value 1"};
    QTest::newRow("a lamp names its bit")
        << "TabDrvStatus" << "LedDrvStatusOT" << QStringList{"bit 1 of the status flags, parameter 208"};
    QTest::newRow("a lamp's caption too")
        << "TabDrvStatus" << "LblDrvStatusOT" << QStringList{"bit 1 of the status flags, parameter 208"};
    QTest::newRow("velocity with its range")
        << "TabStepDir" << "EditStepDirVelocity" << QStringList{"parameter 4", "Range -131000 to 131000."};
    QTest::newRow("clock items") << "TabStepDir" << "CbClockFreq"
                                 << QStringList{"cmdClockSelect (65)", "Items: 16 MHz, 8 MHz"};
    QTest::newRow("Stop's acceleration") << "TabStepDir" << "BtnStepDirStop"
                                         << QStringList{"65535 when it is 0", "cmdStop (3)"};
}

void TestControlTooltips::otherTabsExplained()
{
    QFETCH(QString, tab);
    QFETCH(QString, control);
    QFETCH(QStringList, parts);
    auto* page = window_->findChild<QWidget*>(tab);
    QVERIFY(page != nullptr);
    for (QWidget* widget : pageWidgets(*page))
        QVERIFY2(!plainTip(*widget, *page).isEmpty(), qPrintable(widget->objectName() + " has no tooltip"));
    auto* widget = page->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    const QString tip = plainTip(*widget, *page);
    for (const QString& part : parts)
        QVERIFY2(tip.contains(part), qPrintable(tip + "\nlacks: " + part));
}

void TestControlTooltips::hoverShowsTip()
{
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    Widget<QTabWidget>(window_, "PageControl")->setCurrentWidget(Widget(window_, "TabChopConf"));
    QWidget* label = Widget(window_, "LblChopConfTbl");
    const QPoint at = label->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, label->mapToGlobal(at));
    QApplication::sendEvent(label, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText().contains("parameter 162"),
             qPrintable(QToolTip::text()));
    QToolTip::hideText();
}

QTEST_MAIN(TestControlTooltips)
#include "tst_control_tooltips.moc"
