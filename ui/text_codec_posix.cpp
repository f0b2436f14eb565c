// Paths are bytes in the file-name encoding; comments and passwords are UTF-8 text.
#include <QFile>

#include "ui/shell.h"

namespace hn::ui {
namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0: overlong forms, surrogates and
// code points past U+10FFFF are not well formed.
std::size_t SequenceLength(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = at + 2; i < at + length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

// Shown, never parsed back: a byte that is not part of well-formed UTF-8 shows as \xFF, and a
// backslash as \\, so that two different names never look alike.
QString PathToQt(const std::string& path) {
    QString shown;
    shown.reserve(static_cast<qsizetype>(path.size()));
    std::size_t at = 0;
    while (at < path.size()) {
        if (path[at] == '\\') {
            shown += QStringLiteral("\\\\");
            ++at;
            continue;
        }
        const std::size_t length = SequenceLength(path, at);
        if (length == 0) {
            const auto byte = static_cast<unsigned char>(path[at]);
            shown += QStringLiteral("\\x") +
                     QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++at;
            continue;
        }
        shown += QString::fromUtf8(path.data() + at, static_cast<qsizetype>(length));
        at += length;
    }
    return shown;
}

std::string PathFromQt(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString ShownPath(const QString& qtPath) { return qtPath; }

QString TextToQt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string TextFromQt(const QString& text) { return text.toStdString(); }

}  // namespace hn::ui
