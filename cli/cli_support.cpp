/*
 * Turns a command's arguments into positionals, values and flags, and holds the number checks,
 * stdout writing and error text the commands share. A command parses first, answers help next, and
 * only then calls RequirePositionals, whose exact count is what lets it index the positionals. Bad
 * input leaves through UsageError and a failed write through CliFailure, so the exit status
 * travels with the exception.
 */
#include "cli/cli_support.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace evalq74::cli {

namespace {

// Needs a digit or a point right after the dash, so "-500" and "-.5" count as numbers while "-o"
// and a lone "-" do not.
bool IsNegativeNumber(const QString& arg)
{
    return arg.size() > 1 && arg[0] == u'-' && (arg[1].isDigit() || arg[1] == u'.');
}

std::string Text(const QString& s)
{
    return s.toLocal8Bit().toStdString();
}

} // namespace

// The command name brings its own trailing space, so an empty one gives "evalq74-cli --help"
// without a double space.
UsageError::UsageError(std::string_view command, const std::string& message)
    : CliFailure(ExitUsage, message + "\nTry 'evalq74-cli " + std::string(command) + (command.empty() ? "" : " ")
                                + "--help'.")
{
}

std::optional<QString> Arguments::Value(std::string_view name) const
{
    const auto it = values.find(std::string(name));
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

Arguments ParseArguments(std::string_view command, const QStringList& args, std::initializer_list<OptionRule> options)
{
    Arguments result;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // This test comes before the option lookup, so negative numbers and "-" never reach it as
        // unknown options.
        if (optionsEnded || !arg.startsWith(u'-') || arg == QStringLiteral("-") || IsNegativeNumber(arg)) {
            result.positionals << arg;
            continue;
        }
        if (arg == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
            result.help = true;
            continue;
        }
        // Only arguments with two dashes are split at "=", so "--vel=5" gives name "--vel" and
        // value "5".
        const qsizetype equals = arg.startsWith(QStringLiteral("--")) ? arg.indexOf(u'=') : -1;
        const std::string name = Text(equals < 0 ? arg : arg.left(equals));
        const OptionRule* known = nullptr;
        for (const OptionRule& option : options)
            if (option.name == name || (!option.alias.empty() && option.alias == name))
                known = &option;
        if (known == nullptr)
            throw UsageError(command, "unknown option " + name);
        // Values and flags are stored under the rule's first name, so a command asks for "-o" even
        // when "--output" was typed.
        const std::string key(known->name);
        if (!known->takesValue) {
            if (equals >= 0)
                throw UsageError(command, name + " takes no value");
            result.flags.insert(key);
            continue;
        }
        if (equals >= 0) {
            result.values[key] = arg.mid(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, which lets "--vel -500" work; a
            // repeated option keeps its last value.
            result.values[key] = args[++i];
        } else {
            throw UsageError(command, name + " needs a value");
        }
    }
    return result;
}

void RequirePositionals(std::string_view command, const Arguments& arguments, int count, std::string_view names)
{
    if (arguments.positionals.size() < count)
        throw UsageError(command, "missing " + std::string(names));
    if (arguments.positionals.size() > count)
        throw UsageError(command, "unexpected argument " + Text(arguments.positionals[count]));
}

std::int32_t ParseWholeNumber(std::string_view command, const QString& text, std::int64_t minimum,
                              std::int64_t maximum, std::string_view what)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    // The range is checked in 64 bits before the narrowing below, so the bounds passed in must
    // themselves fit 32 bits.
    if (!ok || value < minimum || value > maximum)
        throw UsageError(command, std::string(what) + " must be a whole number from " + std::to_string(minimum)
                                      + " to " + std::to_string(maximum) + ", not '" + Text(text) + "'");
    return static_cast<std::int32_t>(value);
}

int WriteOut(std::string_view text)
{
    // write may take only part of the text, so the rest is offered again until none is left.
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno, so EIO stands in as the reason.
        if (n <= 0)
            throw CliFailure(ExitFileError, "stdout: cannot be written: " + SystemReason(n < 0 ? errno : EIO));
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return ExitSuccess;
}

std::string SystemReason(int error)
{
    return std::strerror(error);
}

void PrintError(std::string_view message)
{
    std::fprintf(stderr, "evalq74-cli: %.*s\n", static_cast<int>(message.size()), message.data());
}

} // namespace evalq74::cli
