// recently-used.xbel read just well enough to know it is whole and where its bookmarks lie, so
// that removing some keeps every other byte.
#include <cstdint>
#include <vector>

#include "common/hex.h"
#include "folders/recent_formats_posix.h"

namespace hn::recent::formats {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Writes a code point as one to four UTF-8 bytes, chosen by its size; for example 0xE9 becomes
// 0xC3 0xA9. Unescape passes it only values from 1 to 0x10FFFF.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// An attribute value with XML's entities undone; nothing for an unknown or broken one.
std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        // An entity runs up to the next ';'. Without one, the whole value is refused rather than
        // kept half decoded.
        const std::size_t end = text.find(';', i);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view name = text.substr(i + 1, end - i - 1);
        static constexpr std::pair<std::string_view, char> kNamed[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        bool known = false;
        for (const auto& [entity, c] : kNamed) {
            // Named entities match only exactly, so "&amp;" gives '&' and "&AMP;" falls through to
            // the numeric check and fails.
            if (name == entity) out += c, known = true;
        }
        if (!known) {
            // A numeric reference is decimal, as in "&#233;", or hex after a lower-case x, as in
            // "&#xE9;". Both give 233.
            if (name.size() < 2 || name[0] != '#') return std::nullopt;
            const bool hex = name[1] == 'x';
            std::uint32_t code = 0;
            for (const char c : name.substr(hex ? 2 : 1)) {
                const int digit = hex ? HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
                // Checking the running value before each multiply stops the 32-bit code from
                // wrapping. It never exceeds 0x10FFFF * 16 + 15 before it is refused.
                if (digit < 0 || code > 0x10FFFF) return std::nullopt;
                code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
            }
            // "&#;" and "&#x;" have no digits and leave code at 0, so they are refused along with
            // NUL and values past Unicode's range.
            if (code == 0 || code > 0x10FFFF) return std::nullopt;
            AppendUtf8(out, code);
        }
        // Together with the loop's ++i, scanning resumes just after the ';'.
        i = end;
    }
    return out;
}

// Reads XML just well enough to know it is whole and where its bookmark elements lie.
struct Scanner {
    std::string_view text;
    std::size_t pos = 0;

    struct Bookmark {
        std::size_t begin, end;
        std::optional<std::string> href;
    };
    std::vector<Bookmark> bookmarks;

    // Moves pos just past the next `mark`. When `mark` is absent, pos stays where it was and the
    // caller treats the document as broken.
    bool Until(std::string_view mark) {
        const std::size_t found = text.find(mark, pos);
        if (found == std::string_view::npos) return false;
        pos = found + mark.size();
        return true;
    }
    // May return an empty name, as when pos sits on '>' or at the end of the text. Every caller
    // refuses an empty name.
    std::string_view Name() {
        const std::size_t begin = pos;
        while (pos < text.size() && !IsSpace(text[pos]) && text[pos] != '>' && text[pos] != '/' &&
               text[pos] != '=' && text[pos] != '<') {
            ++pos;
        }
        return text.substr(begin, pos - begin);
    }
    void Spaces() {
        while (pos < text.size() && IsSpace(text[pos])) ++pos;
    }
    // A start tag's name and attributes after its '<'; `closed` tells "/>".
    bool StartTag(std::string_view& name, bool& closed, std::optional<std::string>& href) {
        name = Name();
        if (name.empty()) return false;
        for (;;) {
            const std::size_t before = pos;
            Spaces();
            if (pos >= text.size()) return false;
            if (text[pos] == '>') return ++pos, closed = false, true;
            if (text.substr(pos, 2) == "/>") return pos += 2, closed = true, true;
            // `before` catches attributes with no space between them: in `a="1"b="2"` Spaces()
            // moves nothing after the first value, so the tag is refused.
            if (pos == before) return false;  // attributes are separated by space
            const std::string_view attribute = Name();
            Spaces();
            if (attribute.empty() || pos >= text.size() || text[pos] != '=') return false;
            ++pos;
            Spaces();
            if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\'')) return false;
            // The value ends at the next quote of the same kind, so a single quote may sit inside
            // a double-quoted value.
            const std::size_t end = text.find(text[pos], pos + 1);
            if (end == std::string_view::npos) return false;
            const std::string_view value = text.substr(pos + 1, end - pos - 1);
            if (value.find('<') != std::string_view::npos) return false;
            // A later href replaces an earlier one. An href that fails to unescape becomes empty,
            // and StripBookmarks then keeps that bookmark.
            if (attribute == "href") href = Unescape(value);
            pos = end + 1;
        }
    }

    // Each pass handles the text up to the next '<' and then one construct. `open` holds the names
    // of unclosed elements. The result is true only when exactly one xbel root was seen and every
    // element was closed.
    bool Run() {
        std::vector<std::string_view> open;
        bool rootSeen = false;
        std::size_t bookmarkDepth = 0;  // depth of the open bookmark element, 0 when none
        for (;;) {
            const std::size_t lt = text.find('<', pos);
            // When no '<' remains, lt is npos and the substring takes the rest of the text, so
            // trailing text after the root is still checked.
            const std::string_view between = text.substr(pos, lt - pos);
            if (open.empty()) {
                for (const char c : between) {
                    if (!IsSpace(c)) return false;  // text outside the root
                }
            }
            if (lt == std::string_view::npos) return rootSeen && open.empty();
            pos = lt;
            const std::string_view rest = text.substr(pos);
            if (rest.starts_with("<?")) {
                if (!Until("?>")) return false;
            } else if (rest.starts_with("<!--")) {
                if (!Until("-->")) return false;
            } else if (rest.starts_with("<![CDATA[")) {
                // CDATA is accepted only inside an element; its contents are skipped unread.
                if (open.empty() || !Until("]]>")) return false;
            } else if (rest.starts_with("<!")) {
                // A document type without an internal subset, before the root.
                if (rootSeen || !Until(">")) return false;
                // The span from '<!' to its '>' must hold no '[', so any document type with an
                // internal subset is refused.
                if (text.substr(lt, pos - lt).find('[') != std::string_view::npos) return false;
            } else if (rest.starts_with("</")) {
                pos += 2;
                const std::string_view name = Name();
                Spaces();
                if (open.empty() || name != open.back() || pos >= text.size() || text[pos] != '>') {
                    return false;
                }
                ++pos;
                // The depth matches only when this end tag closes the outermost open bookmark. Its
                // range then ends just past '>'.
                if (bookmarkDepth == open.size()) {
                    bookmarks.back().end = pos;
                    bookmarkDepth = 0;
                }
                open.pop_back();
            } else {
                ++pos;
                std::string_view name;
                bool closed = false;
                std::optional<std::string> href;
                if (!StartTag(name, closed, href)) return false;
                if (open.empty()) {
                    if (rootSeen || name != "xbel") return false;
                    rootSeen = true;
                }
                // A bookmark nested in another is not listed on its own, because it goes with the
                // outer one.
                const bool bookmark = name == "bookmark" && bookmarkDepth == 0;
                // The range starts at '<' and for now ends just past the start tag. For a
                // self-closing bookmark that is already the whole element.
                if (bookmark) bookmarks.push_back({lt, pos, std::move(href)});
                if (!closed) {
                    open.push_back(name);
                    if (bookmark) bookmarkDepth = open.size();
                } else if (open.empty()) {
                    return false;  // <xbel/> holds no bookmarks; leave such a file alone
                }
            }
        }
    }
};

// Widens [begin, end) to whole lines when the element stands on lines of its own.
void WholeLines(std::string_view text, std::size_t& begin, std::size_t& end) {
    std::size_t b = begin;
    while (b > 0 && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    // The start of the text counts as the start of a line.
    if (b != 0 && text[b - 1] != '\n') return;
    std::size_t e = end;
    while (e < text.size() && (text[e] == ' ' || text[e] == '\t' || text[e] == '\r')) ++e;
    if (e < text.size() && text[e] != '\n') return;
    begin = b;
    // On a last line with no newline, end stops at the end of the text.
    end = e < text.size() ? e + 1 : e;
}

}  // namespace

// Copies the bytes between the dropped bookmarks. Returns nothing when the scan rejects the file,
// so a file that was not understood is never rewritten.
std::optional<Stripped> StripBookmarks(std::string_view xbel,
                                       const std::function<bool(const std::string& path)>& drop) {
    Scanner scanner{xbel, 0, {}};
    if (!scanner.Run()) return std::nullopt;
    Stripped out;
    std::size_t kept = 0;
    for (Scanner::Bookmark& bookmark : scanner.bookmarks) {
        // A bookmark without an href, or with one that is not a file URI, is always kept.
        if (!bookmark.href) continue;
        const std::optional<std::string> path = PathOfFileUri(*bookmark.href);
        if (!path || !drop(*path)) continue;
        WholeLines(xbel, bookmark.begin, bookmark.end);
        // Clamps begin so the slice never starts before bytes already copied, in case two widened
        // ranges ever meet.
        if (bookmark.begin < kept) bookmark.begin = kept;
        out.bytes.append(xbel.substr(kept, bookmark.begin - kept));
        kept = bookmark.end;
        ++out.removed;
    }
    // The tail after the last dropped bookmark. When nothing is dropped, the output equals the
    // input byte for byte.
    out.bytes.append(xbel.substr(kept));
    return out;
}

}  // namespace hn::recent::formats
