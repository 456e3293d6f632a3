/*
 * Turns the argument list into a CommandLine value and writes the messages for a start without a
 * usable display. ParseCommandLine only returns texts and an exit status; it neither prints nor
 * exits, so its caller decides what happens. Its ToolkitArguments are rebuilt in a uniform
 * one-dash form, and LacksDisplay and DisplayFailureMessage search for exactly that form. Both
 * read environment variables through a function passed in, so they do not depend on the process's
 * real environment.
 */
#include "app/command_line.h"

#include "app/menu_shortcuts.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace evalq74::app {
namespace {

constexpr char kProgram[] = "evalq74";

// The toolkit's own options that a Qt program takes on its command line (QGuiApplication,
// QApplication, the xcb platform); they keep working and are left out of the help.
struct ToolkitOption
{
    // Without dashes: the parser takes the bare name, and ParseCommandLine puts one dash back when
    // it passes the option on.
    const char* name;
    bool takesValue;
};
constexpr std::array<ToolkitOption, 20> kToolkitOptions{{
    {"platform", true},    {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true},       {"qwindowicon", true},   {"icon", true},
    {"qwindowtitle", true}, {"title", true},             {"display", true},       {"style", true},
    {"stylesheet", true},  {"session", true},            {"reverse", false},      {"widgetcount", false},
    {"nograb", false},     {"dograb", false},            {"sync", false},         {"qmljsdebugger", true},
}};

// The window's keys as a table of the help. The manual page's copy opens with help2man's mark
// of a section of its own ("*Keys*"), the reader's with a heading.
QString KeysText(bool forManual)
{
    // The longest key text sets the column width, so it takes a pass of its own before the first
    // line can be written.
    int width = 0;
    for (const WindowKey& key : WindowKeys)
        width = std::max(width, static_cast<int>(std::strlen(key.Keys)));
    QString text = forManual ? QStringLiteral("\n*Keys*\n") : QStringLiteral("\nKeys:\n");
    // The negative field width pads on the right, which aligns the keys left and starts each
    // description in the same column.
    for (const WindowKey& key : WindowKeys)
        text += QStringLiteral("  %1  %2\n").arg(QString::fromLatin1(key.Keys), -width).arg(QString::fromLatin1(key.Text));
    return text;
}

QString HelpText(QCommandLineParser& parser, bool forManual)
{
    // The parser names the program after argv[0] (or not at all without an application
    // object); the help names it as it is installed.
    QString text = parser.helpText();
    // "Usage: " is 7 characters long, so the name runs from index 7 up to " [options]". In "Usage:
    // /usr/bin/evalq74 [options]" that index is 23, and the 16 characters between are replaced. A
    // usage line of another form stays as the parser wrote it.
    const qsizetype options = text.indexOf(QStringLiteral(" [options]"));
    if (text.startsWith(QStringLiteral("Usage: ")) && options > 0)
        text.replace(7, options - 7, QLatin1String(kProgram));
    return text + QStringLiteral(
               "\nWithout DEVICE arguments, Interface > Open lists the computer's serial ports only.\n"
               "Qt's own options (-platform NAME, -style NAME, ...) are passed to Qt.\n")
           + KeysText(forManual);
}

// Names an unknown option as it was written ("--bogus", "-x"); the parser drops the dashes.
QString ErrorText(const QCommandLineParser& parser, const QStringList& arguments)
{
    const QStringList unknown = parser.unknownOptionNames();
    // Parsing can also fail without an unknown option, for instance when an option's value is
    // missing; the parser's own text then serves.
    if (unknown.isEmpty())
        return parser.errorText();
    const QString& name = unknown.constFirst();
    // The fallback when no argument below matches the name; only the first unknown option is
    // reported.
    QString written = QStringLiteral("--") + name;
    for (const QString& argument : arguments) {
        if (argument == QLatin1Char('-') + name || argument == QStringLiteral("--") + name
            || argument.startsWith(QStringLiteral("--") + name + QLatin1Char('='))) {
            // Cuts off a value: "--bogus=3" is reported as "--bogus".
            written = argument.section(QLatin1Char('='), 0, 0);
            break;
        }
    }
    return QStringLiteral("unknown option %1").arg(written);
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Qt's options are written with one dash ("-platform"); "-h" and "-v" stay short names.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Configures and monitors the KVXQ74 stepper-motor driver on its evaluation board over a serial line."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the program's version and exit."));
    // The help as help2man reads it for the manual page; not listed.
    QCommandLineOption manualHelp(QStringLiteral("help-manual"));
    manualHelp.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(manualHelp);
    parser.addPositionalArgument(QStringLiteral("DEVICE"),
                                 QStringLiteral("A serial device path (a pseudo-terminal, a symbolic link such as "
                                                "/dev/kvxq74-eval), listed as one more Interface > Open item. "
                                                "Give \"--\" before a path that starts with \"-\"."),
                                 QStringLiteral("[DEVICE...]"));
    // Copies of the registered options, kept so that their values can be looked up once parsing is
    // done.
    std::vector<QCommandLineOption> toolkit;
    toolkit.reserve(kToolkitOptions.size());
    for (const ToolkitOption& option : kToolkitOptions) {
        QCommandLineOption qtOption(QString::fromLatin1(option.name));
        // A value name is what makes the parser take a value. Without it, "offscreen" in
        // "-platform offscreen" would be left over as a DEVICE.
        if (option.takesValue)
            qtOption.setValueName(QStringLiteral("value"));
        qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qtOption);
        toolkit.push_back(qtOption);
    }

    CommandLine result;
    // The parser takes the first element for the program name and rejects an empty list, so an
    // empty one is given the name here.
    const QString program = arguments.isEmpty() ? QString::fromLatin1(kProgram) : arguments.constFirst();
    result.ToolkitArguments << program;
    // parse() rather than process(), which would print and end the program itself. Errors are
    // handled before help and version, so "--help --bogus" fails instead of showing the help.
    if (!parser.parse(arguments.isEmpty() ? QStringList{program} : arguments)) {
        result.Action = CommandLineAction::Fail;
        result.ExitCode = CommandLineUsageError;
        result.Output = QStringLiteral("%1: %2\n\n%3").arg(QLatin1String(kProgram), ErrorText(parser, arguments), HelpText(parser, false));
        return result;
    }
    if (parser.isSet(help) || parser.isSet(manualHelp)) {
        result.Action = CommandLineAction::ShowHelp;
        // The manual's form is used only when --help-manual stands alone; given together with
        // --help, the reader's form wins.
        result.Output = HelpText(parser, !parser.isSet(help));
        return result;
    }
    if (parser.isSet(version)) {
        result.Action = CommandLineAction::ShowVersion;
        result.Output = QStringLiteral("%1 %2\n").arg(QLatin1String(kProgram), QStringLiteral(EVALQ74_VERSION));
        return result;
    }
    // Options are passed on in the table's order, not the order typed. "--style=fusion" becomes
    // the two arguments "-style" and "fusion", and an option given twice keeps both values in
    // their order.
    for (const QCommandLineOption& option : toolkit) {
        const QString dashed = QLatin1Char('-') + option.names().constFirst();
        if (option.valueName().isEmpty()) {
            if (parser.isSet(option))
                result.ToolkitArguments << dashed;
            continue;
        }
        for (const QString& value : parser.values(option))
            result.ToolkitArguments << dashed << value;
    }
    // What is left after the options, including everything behind "--", even if it starts with a
    // dash.
    result.Devices = parser.positionalArguments();
    return result;
}

// Expects the arguments as ParseCommandLine rebuilt them: "--platform" as typed would not be found
// here. The option's mere presence is enough, whatever its value.
bool LacksDisplay(const QStringList& toolkitArguments, QString (*environment)(const char* name))
{
    if (toolkitArguments.contains(QStringLiteral("-platform")))
        return false;
    // A variable that is set but empty counts as unset.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!environment(name).isEmpty())
            return false;
    return true;
}

QString DisplayFailureMessage(const QStringList& toolkitArguments, QString (*environment)(const char* name))
{
    // Reads the argument after the first occurrence of name; the result is empty when the option
    // is absent or stands last.
    const auto option = [&](const QString& name) {
        const qsizetype at = toolkitArguments.indexOf(name);
        return at >= 0 && at + 1 < toolkitArguments.size() ? toolkitArguments[at + 1] : QString();
    };
    QString display = option(QStringLiteral("-display"));
    // Each source is asked only while display is still empty, so "-display" beats DISPLAY, which
    // beats WAYLAND_DISPLAY.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (display.isEmpty())
            display = environment(name);
    QString platform = option(QStringLiteral("-platform"));
    if (platform.isEmpty())
        platform = environment("QT_QPA_PLATFORM");
    if (display.isEmpty() && platform.isEmpty())
        return QString::fromLatin1(NoDisplayMessage);
    // With display ":9" and platform "xcb" the text reads "cannot open the display :9 on the
    // platform xcb"; with the platform alone, "cannot open the display on the platform xcb".
    QString what = display.isEmpty() ? QStringLiteral("the display") : QStringLiteral("the display %1").arg(display);
    if (!platform.isEmpty())
        what += QStringLiteral(" on the platform %1").arg(platform);
    return QStringLiteral("evalq74: cannot open %1; set DISPLAY or WAYLAND_DISPLAY to one that can be reached, or use evalq74-cli\n")
        .arg(what);
}

} // namespace evalq74::app
