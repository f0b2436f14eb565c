#include "ui/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include "common/text.h"
#include "ui/console.h"
#include "ui/folder_command.h"

namespace hn::ui {
namespace {

struct Parser {
    Parser() {
        parser.setApplicationDescription(QStringLiteral(
            "Keeps a list of folders and hides them from ordinary browsing. The list and its "
            "windows are guarded by a password of the program's own.\n\n"
            "Uninstalling reveals nothing: before you uninstall, run `hidenooks --reveal-all`.\n"
            "--list and --reveal-all ask for the viewer password (from standard input when it is "
            "not a terminal) and open no window. Exit status: 0 done, 1 a folder failed, 2 a "
            "wrong option, 3 a wrong password, 4 the window is running for the same list."));
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(list);
        parser.addOption(revealAll);
    }
    // Where there is no console to print to, the text is shown in a message box. The program's
    // name and the arguments in it are the user's: they show no control character.
    static void Print(bool error, const QString& text) {
        const std::string shown = ShownText(text.toStdString(), Escape::Lines);
        const QByteArray bytes =
            QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())).toLocal8Bit();
        const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (!console::Reachable()) {
            console::Alert(view);
        } else if (error) {
            console::Err(view);
        } else {
            console::Out(view);
        }
    }
    // --help or --version, when given.
    std::optional<int> Answer() const {
        if (parser.isSet(help)) {
            Print(false, parser.helpText());
            return 0;
        }
        if (parser.isSet(version)) {
            Print(false, QCoreApplication::applicationName() + QLatin1Char(' ') +
                             QCoreApplication::applicationVersion() + QLatin1Char('\n'));
            return 0;
        }
        return std::nullopt;
    }
    // --list or --reveal-all, when given alone.
    std::optional<int> Run() const {
        const bool listing = parser.isSet(list);
        if (!listing && !parser.isSet(revealAll)) return std::nullopt;
        if (!console::Reachable()) {
            Print(true, QStringLiteral("Hidenooks: run --list and --reveal-all from a command "
                                       "prompt, where the password can be asked.\n"));
            return 2;
        }
        return RunFolderCommand(listing ? FolderCommand::List : FolderCommand::RevealAll);
    }

    QCommandLineParser parser;
    // Not the parser's own help option, which also offers the toolkit's options.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Displays this help.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Displays the version.")};
    // One line each: Qt wraps a longer text, and the manual page repeats these.
    QCommandLineOption list{QStringLiteral("list"),
                            QStringLiteral("Prints each listed folder: state, path, comment.")};
    QCommandLineOption revealAll{QStringLiteral("reveal-all"),
                                 QStringLiteral("Makes every listed folder visible again.")};
};

// The options the toolkit takes for itself on one platform or another, with one or two dashes,
// and whether each takes a value. Reading before start-up passes over them; the reading after it
// refuses those that the platform in use left.
struct ToolkitOption {
    const char* name;
    bool value;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true},
    {"qwindowtitle", true},    {"title", true},
    {"qwindowicon", true},     {"icon", true},
    {"session", true},         {"style", true},
    {"stylesheet", true},      {"qmljsdebugger", true},
    {"display", true},         {"name", true},
    {"visual", true},          {"reverse", false},
    {"testability", false},    {"widgetcount", false},
    {"nograb", false},         {"dograb", false},
    {"qdevel", false},         {"qdebug", false},
};

// How many arguments from `arguments[i]` on the toolkit takes: 0, 1 or 2.
qsizetype ToolkitArguments(const QStringList& arguments, qsizetype i) {
    QStringView arg(arguments[i]);
    if (!arg.startsWith(QLatin1Char('-'))) return 0;
    arg = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    for (const ToolkitOption& option : kToolkitOptions) {
        const QLatin1String name(option.name);
        if (arg == name) return option.value && i + 1 < arguments.size() ? 2 : 1;
        if (option.value && arg.startsWith(name + QLatin1Char('='))) return 1;
    }
    return 0;
}

QStringList WithoutToolkitOptions(const QStringList& arguments) {
    QStringList left;
    for (qsizetype i = 0; i < arguments.size();) {
        const qsizetype taken = i == 0 ? 0 : ToolkitArguments(arguments, i);
        if (taken == 0) left.append(arguments[i++]);
        i += taken;
    }
    return left;
}

}  // namespace

std::optional<int> ReadEarlyCommandLine(int& argc, char** argv) {
    if (argc < 2) return std::nullopt;
    // The parser names the program from an application object; a plain one needs no display.
    const QCoreApplication core(argc, argv);
    return ReadCommandLine(WithoutToolkitOptions(QCoreApplication::arguments()));
}

std::optional<int> ReadCommandLine(const QStringList& arguments) {
    Parser p;
    const bool parsed = p.parser.parse(arguments);
    if (const std::optional<int> answered = p.Answer()) return answered;
    const QStringList extra = p.parser.positionalArguments();
    const bool both = parsed && p.parser.isSet(p.list) && p.parser.isSet(p.revealAll);
    if (parsed && extra.isEmpty() && !both) return p.Run();
    const QString problem =
        !parsed ? p.parser.errorText()
        : both  ? QStringLiteral("--list and --reveal-all go one at a time.")
                : QStringLiteral("Unexpected argument '%1'.").arg(extra.constFirst());
    Parser::Print(true, QCoreApplication::applicationName() + QStringLiteral(": ") + problem +
                            QStringLiteral("\n\n") + p.parser.helpText());
    return 2;
}

}  // namespace hn::ui
