#include <cctype>
#include <string_view>

#include "folders/drives.h"

namespace hn::attr {
namespace {

bool Separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

struct DriveMap::Impl {};

DriveMap::DriveMap() : impl_(std::make_unique<Impl>()) {}
DriveMap::~DriveMap() = default;
DriveMap::DriveMap(DriveMap&&) noexcept = default;
DriveMap& DriveMap::operator=(DriveMap&&) noexcept = default;

// The drive letter, or \\server\share for a network path; a relative path lies on the current
// drive, named by the empty text.
std::string DriveMap::DriveOf(const std::string& path) const {
    std::size_t start = 0;
    while (start < path.size() && path[start] == ' ') ++start;  // Windows ignores leading spaces
    const std::string_view text = std::string_view(path).substr(start);
    if (text.size() >= 2 && text[1] == ':') {
        return {static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))), ':'};
    }
    if (text.size() >= 2 && Separator(text[0]) && Separator(text[1])) {
        // Server and share, in any case, as one name.
        std::string name = "\\\\";
        int parts = 0;
        for (std::size_t i = 2; i < text.size() && parts < 2; ++i) {
            if (Separator(text[i])) {
                if (++parts == 2) break;
                name += '\\';
            } else {
                name += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
            }
        }
        return name;
    }
    return {};
}

}  // namespace hn::attr
