// A registry of our own: one plain-text file per user holds every root's keys and text values.
// Each call reads the file afresh and every change rewrites it atomically, so nothing stays open.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "common/hex.h"
#include "common/own_files.h"
#include "common/platform_files.h"
#include "settings/registry.h"

namespace hn::reg {
namespace {

struct Value {
    std::string name;
    std::string data;
};
struct KeyEntry {
    std::string name;                     // full path as first written
    std::map<std::string, Value> values;  // by folded name
};
using Store = std::map<std::string, KeyEntry>;  // by folded full path

// A failure of the store file; its cause is kept for StatusText. The customer bit keeps the code
// clear of the system's own.
constexpr long kStoreFailed = 0x20000001;
constexpr std::size_t kStoreLimit = std::size_t{16} << 20;

std::string& LastCause() {
    static std::string cause;
    return cause;
}

long StoreFailed(std::string cause) {
    LastCause() = std::move(cause);
    return kStoreFailed;
}

// The cause part of a file error ("Cannot write \"<path>\": <cause>").
std::string CauseOf(const std::string& reason, const std::string& path) {
    const std::string prefix = "\"" + path + "\": ";
    const auto at = reason.find(prefix);
    return at == std::string::npos ? reason : reason.substr(at + prefix.size());
}

std::string Fold(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

const char* RootName(Key root) {
    for (const auto& [name, key] : kRootNames) {
        if (key == root) return name.data();
    }
    return nullptr;
}

// Keys opened by this process: handle -> full path.
std::map<Key, std::string>& OpenKeys() {
    static std::map<Key, std::string> keys;
    return keys;
}

// Full path of `subKey` under `parent`, or empty when the parent is unknown or the sub-key has an
// empty element (a leading, trailing or doubled backslash).
std::string Resolve(Key parent, const std::string& subKey) {
    std::string base;
    if (const char* root = RootName(parent)) {
        base = root;
    } else {
        const auto it = OpenKeys().find(parent);
        if (it == OpenKeys().end()) return {};
        base = it->second;
    }
    if (subKey.empty()) return base;
    if (subKey.front() == '\\' || subKey.back() == '\\' ||
        subKey.find("\\\\") != std::string::npos) {
        return {};
    }
    return base + "\\" + subKey;
}

Key NewHandle(std::string path) {
    static Key next = 0x1000;
    const Key key = next;
    next += 4;
    OpenKeys().emplace(key, std::move(path));
    return key;
}

// Text escaping of the store file: printable ASCII stays, `\`, `"` and other bytes become \xHH.
std::string Escape(std::string_view raw) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(raw.size());
    for (const char c : raw) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '\\' && c != '"') {
            out += c;
        } else {
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 15];
        }
    }
    return out;
}

// Reads a quoted, escaped text at `pos`; false when malformed.
bool Unquote(std::string_view line, std::size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"') return false;
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos + 3 >= line.size() || line[pos + 1] != 'x') return false;
        const int high = HexDigitValue(line[pos + 2]);
        const int low = HexDigitValue(line[pos + 3]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        pos += 3;
    }
    return false;
}

std::optional<Store> Parse(std::string_view text) {
    Store store;
    KeyEntry* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line.front() == '#') continue;
        std::size_t at = 0;
        if (line.front() == '[') {
            std::string name;
            at = 1;
            if (!Unquote(line, at, name) || line.substr(at) != "]") return std::nullopt;
            current = &store[Fold(name)];
            current->name = name;
            continue;
        }
        std::string name, data;
        if (!current || !Unquote(line, at, name) || at >= line.size() || line[at] != '=') {
            return std::nullopt;
        }
        ++at;
        if (!Unquote(line, at, data) || at != line.size()) return std::nullopt;
        current->values[Fold(name)] = Value{name, data};
    }
    return store;
}

std::string Serialize(const Store& store) {
    std::string text = "# Hidenooks settings. Bytes outside printable ASCII are written \\xHH.\n";
    for (const auto& [folded, key] : store) {
        text.append("\n[\"").append(Escape(key.name)).append("\"]\n");
        for (const auto& [vfolded, value] : key.values) {
            text.append("\"").append(Escape(value.name)).append("\"=\"");
            text.append(Escape(value.data)).append("\"\n");
        }
    }
    return text;
}

std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config";
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        return std::string(pw->pw_dir) + "/.config";
    }
    return "/tmp";
}

// The saved store; absent, unreadable or damaged, it reads as empty.
Store Load() {
    const FileBytes text = ReadOwnFile(StoreLocation(), kStoreLimit);
    if (!text) return {};
    return Parse(text.bytes).value_or(Store{});
}

// The saved store before a change. One that exists but cannot be read fails, so the change does
// not overwrite settings it never saw; a damaged one is replaced.
long LoadForChange(Store& store) {
    const std::string path = StoreLocation();
    const FileBytes text = ReadOwnFile(path, kStoreLimit);
    if (!text) {
        if (!IsAbsent(path)) return StoreFailed(CauseOf(text.result.reason(), path));
        store = {};
        return kSuccess;
    }
    store = Parse(text.bytes).value_or(Store{});
    return kSuccess;
}

long Save(const Store& store) {
    const std::string path = StoreLocation();
    if (const Result made = MakePrivateFolder(path.substr(0, path.rfind('/'))); !made) {
        return StoreFailed(made.reason());
    }
    // Whatever mode the store had, it holds the password: only its owner may read it.
    const Result written = WriteOwnFile(path, Serialize(store));
    return written ? kSuccess : StoreFailed(CauseOf(written.reason(), path));
}

}  // namespace

std::string StoreLocation() { return ConfigHome() + "/hidenooks/settings.reg"; }

std::string StatusText(long status) {
    return status == kStoreFailed ? LastCause() : "error " + std::to_string(status);
}

long CreateKey(Key root, const std::string& subKey, Key* result) {
    const std::string path = Resolve(root, subKey);
    if (path.empty()) return kInvalidParameter;
    Store store;
    if (const long status = LoadForChange(store); status != kSuccess) return status;
    bool changed = false;
    // Every level from the root down exists afterwards.
    for (std::size_t cut = path.find('\\');; cut = path.find('\\', cut + 1)) {
        const std::string level = path.substr(0, cut);
        auto [it, inserted] = store.try_emplace(Fold(level));
        if (inserted) it->second.name = level;
        changed |= inserted;
        if (cut == std::string::npos) break;
    }
    if (changed) {
        if (const long status = Save(store); status != kSuccess) return status;
    }
    *result = NewHandle(path);
    return kSuccess;
}

long OpenKey(Key root, const std::string& subKey, std::uint32_t, Key* result) {
    const std::string path = Resolve(root, subKey);
    if (path.empty()) return kInvalidParameter;
    if (!RootName(root) || !subKey.empty()) {
        if (!Load().contains(Fold(path))) return kFileNotFound;
    }
    *result = NewHandle(path);
    return kSuccess;
}

long QueryValue(Key key, const std::string& name, char* data, std::uint32_t* size) {
    const auto open = OpenKeys().find(key);
    if (open == OpenKeys().end()) return kInvalidParameter;
    const Store store = Load();
    const auto entry = store.find(Fold(open->second));
    if (entry == store.end()) return kFileNotFound;
    const auto value = entry->second.values.find(Fold(name));
    if (value == entry->second.values.end()) return kFileNotFound;
    const std::string& bytes = value->second.data;
    if (bytes.size() > *size) {
        *size = static_cast<std::uint32_t>(bytes.size() + 1);
        return kMoreData;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    std::uint32_t copied = static_cast<std::uint32_t>(bytes.size());
    if (copied < *size) data[copied++] = '\0';
    *size = copied;
    return kSuccess;
}

long SetValue(Key key, const std::string& name, const char* data, std::uint32_t size) {
    const auto open = OpenKeys().find(key);
    if (open == OpenKeys().end()) return kInvalidParameter;
    Store store;
    if (const long status = LoadForChange(store); status != kSuccess) return status;
    const auto entry = store.find(Fold(open->second));
    if (entry == store.end()) return kFileNotFound;
    entry->second.values[Fold(name)] = Value{name, std::string(data, size)};
    return Save(store);
}

long CloseKey(Key key) {
    if (RootName(key)) return kSuccess;
    return OpenKeys().erase(key) ? kSuccess : kInvalidParameter;
}

}  // namespace hn::reg
