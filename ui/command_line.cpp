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

}  // namespace

std::optional<int> ReadEarlyCommandLine(int& argc, char** argv) {
    if (argc < 2) return std::nullopt;
    // The parser names the program from an application object; a plain one needs no display.
    const QCoreApplication core(argc, argv);
    Parser p;
    (void)p.parser.parse(QCoreApplication::arguments());  // toolkit options are not known yet
    return p.Answer();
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
