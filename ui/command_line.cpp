#include "ui/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace hn::ui {
namespace {

struct Parser {
    Parser() {
        parser.setApplicationDescription(QStringLiteral(
            "Keeps a list of folders and hides them from ordinary browsing. The list and its "
            "windows are guarded by a password of the program's own."));
        parser.addOption(help);
        parser.addOption(version);
    }
    void Print(FILE* stream, const QString& text) const {
        const QByteArray bytes = text.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
        std::fflush(stream);
    }
    // --help or --version, when given.
    std::optional<int> Answer() const {
        if (parser.isSet(help)) {
            Print(stdout, parser.helpText());
            return 0;
        }
        if (parser.isSet(version)) {
            Print(stdout, QCoreApplication::applicationName() + QLatin1Char(' ') +
                              QCoreApplication::applicationVersion() + QLatin1Char('\n'));
            return 0;
        }
        return std::nullopt;
    }

    QCommandLineParser parser;
    // Not the parser's own help option, which also offers the toolkit's options.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Displays this help.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Displays the version.")};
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
    if (parsed && p.parser.positionalArguments().isEmpty()) return std::nullopt;
    const QString problem = parsed ? QStringLiteral("Unexpected argument '%1'.")
                                         .arg(p.parser.positionalArguments().constFirst())
                                   : p.parser.errorText();
    p.Print(stderr, QCoreApplication::applicationName() + QStringLiteral(": ") + problem +
                        QStringLiteral("\n\n") + p.parser.helpText());
    return 2;
}

}  // namespace hn::ui
