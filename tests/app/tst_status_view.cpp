// The DRVSTATUS display on its own widgets: what each poll reply shows, on which text or lamp,
// at the screen's next frame, and the loadWatch sample it hands to the chart.
#include "app/file_commands.h"
#include "app/form_controls.h"
#include "app/load_chart.h"
#include "app/status_view.h"
#include "session/board_session.h"
#include "ui/new_led.h"

#include <QApplication>
#include <QTest>

#include <exception>

using namespace evalq74::app;
using namespace evalq74::status;

Q_DECLARE_METATYPE(PollReplyEffect)

namespace {

struct StatusFixture {
    StatusFixture()
    {
        // Dark, as the window's layout starts every lamp.
        for (TNewLed* lamp : {widgets.PhaseU, widgets.PhaseV, widgets.LwTestPin})
            lamp->SetLedColor(lcDarkGray);
        for (TNewLed* lamp : widgets.Flags)
            lamp->SetLedColor(lcDarkGray);
        chart.CreateBitmap();
    }

    /// The lamps in the order the element table shows them: U, V, the six flags, the LW_TST pin.
    QList<TNewLedColor> Lamps() const
    {
        QList<TNewLedColor> colours{widgets.PhaseU->LedColor(), widgets.PhaseV->LedColor()};
        for (const TNewLed* lamp : widgets.Flags)
            colours.append(lamp->LedColor());
        colours.append(widgets.LwTestPin->LedColor());
        return colours;
    }

    QWidget client;
    StatusWidgets widgets{.FluxTrim = new StaticText(QStringLiteral("0"), &client),
                          .LoadWatch = new StaticText(QStringLiteral("0"), &client),
                          .MicroStep = new StaticText(QStringLiteral("0"), &client),
                          .PhaseU = new TNewLed(&client),
                          .PhaseV = new TNewLed(&client),
                          .Flags = {new TNewLed(&client), new TNewLed(&client), new TNewLed(&client),
                                    new TNewLed(&client), new TNewLed(&client), new TNewLed(&client)},
                          .LwTestPin = new TNewLed(&client)};
    PaintBox graph{&client};
    PaintBox scale{&client};
    QWidget fluxTrimName{&client};
    QWidget loadWatchName{&client};
    LoadChart chart{graph, scale, fluxTrimName, loadWatchName};
    FileCommands files{client};
    evalq74::session::BoardSession session{[](std::exception_ptr) {}};
    DriverStatusView view{widgets, client, chart, files, [] { return ChartBars{}; }, session.Polling()};
};

PollReplyEffect reply(std::uint8_t parameter, std::uint16_t value = 0)
{
    PollReplyEffect effect;
    effect.Handled = parameter;
    effect.Value = value;
    return effect;
}

} // namespace

class TstStatusView : public QObject
{
    Q_OBJECT

private slots:
    void repliesShowAtTheNextFrame();
    void lampsFollowTheirReplies_data();
    void lampsFollowTheirReplies();
    void loadWatchSampleTakesTheLastFluxTrim();
};

void TstStatusView::repliesShowAtTheNextFrame()
{
    StatusFixture f;
    f.view.ShowPollReply(reply(ParamFluxTrim, 21));
    f.view.ShowPollReply(reply(ParamMicroStep, 700));
    // Taken at once, shown by the frame: nothing is painted inside the reply's handling.
    QCOMPARE(f.widgets.FluxTrim->text(), QString("0"));
    QTRY_COMPARE(f.widgets.FluxTrim->text(), QString("21"));
    QCOMPARE(f.widgets.MicroStep->text(), QString("700"));
    QCOMPARE(f.widgets.LoadWatch->text(), QString("0"));

    // A value decoded again and again before a frame shows its newest.
    for (std::uint16_t v = 1; v <= 5; ++v)
        f.view.ShowPollReply(reply(ParamFluxTrim, v));
    QTRY_COMPARE(f.widgets.FluxTrim->text(), QString("5"));
}

void TstStatusView::lampsFollowTheirReplies_data()
{
    QTest::addColumn<PollReplyEffect>("effect");
    QTest::addColumn<QList<TNewLedColor>>("lamps");
    const auto unlit = QList<TNewLedColor>(9, lcDarkGray);

    PollReplyEffect phases = reply(ParamMicroStep, 3);
    phases.PhaseURed = true;
    QList<TNewLedColor> phaseLamps = unlit;
    phaseLamps[0] = lcRed;
    phaseLamps[1] = lcGreen;
    QTest::newRow("microstep: U red, V green") << phases << phaseLamps;

    // One flag at a time finds a lamp that stands at another flag's place.
    for (std::size_t lit = 0; lit < FlagCount; ++lit) {
        PollReplyEffect flags = reply(ParamStatusFlags);
        flags.Flags[lit] = true;
        QList<TNewLedColor> flagLamps = unlit;
        for (std::size_t i = 0; i < FlagCount; ++i)
            flagLamps[qsizetype(2 + i)] = i == lit ? lcCyan : lcDarkCyan;
        QTest::newRow(qPrintable(QStringLiteral("flag %1 lit").arg(lit))) << flags << flagLamps;
    }

    PollReplyEffect pin = reply(ParamLwTestPin);
    pin.LwTestPin = true;
    QList<TNewLedColor> pinLamps = unlit;
    pinLamps[8] = lcCyan;
    QTest::newRow("LW_TST pin high") << pin << pinLamps;
}

void TstStatusView::lampsFollowTheirReplies()
{
    QFETCH(PollReplyEffect, effect);
    QFETCH(QList<TNewLedColor>, lamps);
    StatusFixture f;
    f.view.ShowPollReply(effect);
    QTRY_COMPARE(f.Lamps(), lamps);
}

void TstStatusView::loadWatchSampleTakesTheLastFluxTrim()
{
    StatusFixture f;
    f.view.ShowPollReply(reply(ParamFluxTrim, 17));
    f.view.ShowPollReply(reply(ParamLoadWatch, 640));
    QCOMPARE(f.chart.TimeStep(), 1u);
    QCOMPARE(int(f.chart.LWLine()[1]), 640);
    QCOMPARE(int(f.chart.FTLine()[1]), 17);
    QTRY_COMPARE(f.widgets.LoadWatch->text(), QString("640"));

    // A reply of another parameter adds no sample.
    f.view.ShowPollReply(reply(ParamMicroStep, 1));
    QCOMPARE(f.chart.TimeStep(), 1u);
}

QTEST_MAIN(TstStatusView)
#include "tst_status_view.moc"
