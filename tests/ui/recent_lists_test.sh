#!/usr/bin/env bash
# The real program, on a home folder made for the test, clears a folder it hides from the desktop's
# recent lists: GTK's and KIO's recently-used.xbel, the thumbnail cache (a failure's too) and KDE's
# RecentDocuments. Only the folder's entries go, every other one stays byte for byte; at the next
# start an entry made meanwhile for a file in the hidden folder goes too; and a truncated
# recently-used.xbel is left as it is while the hide itself still works. Driven by key presses on
# an X display without a window manager. Exits 77 (skipped) where xdotool is missing.
# Usage: recent_lists_test.sh PROGRAM   (inside an X display, e.g. under xvfb-run)
set -uo pipefail
program=$1
. "$(dirname "$0")/slow_drive_setup.sh"
command -v xdotool >/dev/null || { echo "SKIP: xdotool is missing" && exit 77; }
enter_sandbox
export XDG_CACHE_HOME=$sandbox/cache
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

files=$sandbox/files
secret=$files/Secret
mkdir -p "$secret" "$files/Secret2" "$files/Other" "$XDG_DATA_HOME/RecentDocuments" \
    "$XDG_CACHE_HOME/thumbnails/normal" "$XDG_CACHE_HOME/thumbnails/large" \
    "$XDG_CACHE_HOME/thumbnails/fail/gnome-thumbnail-factory"
printf '%s\r\n%s\r\n' "$secret" "the secret one" >"$XDG_DATA_HOME/hidenooks/Hn.mhn"

# Writes the recent lists' entries, each named by the path it refers to (relative to $files):
# xbel PATH..., thumbnail FOLDER NAME PATH, desktop NAME URL. Real PNGs; GLib's XBEL layout.
lists() {
    "$python" - "$files" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$@" <<'PY'
import struct, sys, urllib.parse, zlib
files, data, cache, what, args = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
uri = lambda path: "file://" + urllib.parse.quote(files + "/" + path)
if what in ("xbel", "truncated"):
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n<xbel version="1.0"\n'
            '      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"\n'
            '      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"\n>\n')
    for path in args:
        text += ('  <bookmark href="%s" added="2026-12-01T10:00:00.000000Z" '
                 'modified="2026-12-01T10:00:00.000000Z" visited="2026-12-01T10:00:00.000000Z">\n'
                 '    <info>\n      <metadata owner="http://freedesktop.org">\n'
                 '        <mime:mime-type type="text/plain"/>\n        <bookmark:applications>\n'
                 '          <bookmark:application name="gedit" exec="&apos;gedit %%u&apos;" '
                 'modified="2026-12-01T10:00:00.000000Z" count="1"/>\n'
                 '        </bookmark:applications>\n      </metadata>\n    </info>\n'
                 '  </bookmark>\n') % uri(path)
    text += "</xbel>"
    if what == "truncated":
        text = text[: len(text) * 2 // 3]
    open(data + "/recently-used.xbel", "w").write(text)
elif what == "thumbnail":
    folder, name, path = args
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
           + chunk(b"tEXt", b"Thumb::URI\0" + uri(path).encode())
           + chunk(b"tEXt", b"Thumb::MTime\0" + b"1700000000")
           + chunk(b"IDAT", zlib.compress(b"\0\0\0\0")) + chunk(b"IEND", b""))
    open("%s/thumbnails/%s/%s" % (cache, folder, name), "wb").write(png)
elif what == "desktop":
    name, url = args
    open("%s/RecentDocuments/%s" % (data, name), "w").write(
        "[Desktop Entry]\nName=%s\nType=Link\nURL[$e]=%s\n" % (name, url))
PY
}
xbel=$XDG_DATA_HOME/recently-used.xbel
thumbs=$XDG_CACHE_HOME/thumbnails
others=("$thumbs/normal/2.png" "$thumbs/normal/3.png" "$XDG_DATA_HOME/RecentDocuments/b.desktop")
mine=("$thumbs/normal/1.png" "$thumbs/fail/gnome-thumbnail-factory/4.png"
    "$XDG_DATA_HOME/RecentDocuments/a.desktop")
lists xbel Secret/a.txt "Secret/café menu.pdf" Secret Secret2/a.txt Other/a.txt
lists thumbnail normal 1.png Secret/a.txt
lists thumbnail normal 2.png Secret2/a.txt
lists thumbnail normal 3.png Other/a.txt
lists thumbnail fail/gnome-thumbnail-factory 4.png "Secret/café menu.pdf"
lists desktop a.desktop 'file://$HOME/files/Secret/a.txt'
lists desktop b.desktop 'file://$HOME/files/Other/a.txt'
mkdir "$sandbox/before"
for file in "${others[@]}"; do cp "$file" "$sandbox/before/$(basename "$file")"; done
(lists xbel Secret2/a.txt Other/a.txt && mv "$xbel" "$sandbox/before/kept.xbel"
    lists xbel Secret/a.txt "Secret/café menu.pdf" Secret Secret2/a.txt Other/a.txt)

# Waits up to 30 s until none of the files named is left.
all_gone() {
    local file
    for _ in $(seq 300); do
        for file in "$@"; do [ -e "$file" ] && break; done
        [ -e "$file" ] || return 0
        sleep 0.1
    done
    return 1
}
# Every other entry byte for byte as it was.
others_kept() {
    local file
    for file in "${others[@]}"; do
        cmp -s "$file" "$sandbox/before/$(basename "$file")" || fail "$1: $file changed or went"
    done
}
# Starts the program up to the main window; its standard error goes to $sandbox/err.
open_main() {
    xdotool mousemove 0 0
    "$program" >/dev/null 2>"$sandbox/err" &
    pid=$!
    window "Enter Password" >/dev/null && typed nook && keys Return
    window Hidenooks >/dev/null || fail "$1: no main window"
}
hide_secret() {
    ask_to_hide_first_row || fail "$1: Make Folder Invisible asked nothing"
    keys Return
    for _ in $(seq 300); do
        [ "$(word "$secret")" = 0x6 ] && return 0
        sleep 0.1
    done
    fail "$1: Secret was not hidden"
}

# A first start stores the viewer password; Secret is listed but not hidden, and keeps its entries.
first_start "$program" || { fail "the first start did not reach the main window" && exit 1; }

echo "== hiding Secret"
open_main "hiding"
[ -e "${mine[0]}" ] || fail "an entry of Secret went while Secret was not hidden"
hide_secret "hiding"
all_gone "${mine[@]}" || fail "hiding: entries of Secret are left: $(ls "${mine[@]}" 2>/dev/null)"
for _ in $(seq 300); do cmp -s "$xbel" "$sandbox/before/kept.xbel" && break; sleep 0.1; done
cmp -s "$xbel" "$sandbox/before/kept.xbel" || fail "hiding: recently-used.xbel is not the expected one:
$(diff "$sandbox/before/kept.xbel" "$xbel")"
[ "$(stat -c %a "$xbel")" = 600 ] || fail "recently-used.xbel has mode $(stat -c %a "$xbel")"
# GLib itself still reads it, with the two other bookmarks.
uris=$("$python" - "$xbel" <<'PY'
import ctypes, sys
glib = ctypes.CDLL("libglib-2.0.so.0")
glib.g_bookmark_file_new.restype = ctypes.c_void_p
glib.g_bookmark_file_get_uris.restype = ctypes.POINTER(ctypes.c_char_p)
bookmarks = ctypes.c_void_p(glib.g_bookmark_file_new())
if not glib.g_bookmark_file_load_from_file(bookmarks, sys.argv[1].encode(), None):
    sys.exit("GLib cannot read it")
count = ctypes.c_size_t()
uris = glib.g_bookmark_file_get_uris(bookmarks, ctypes.byref(count))
print(" ".join(sorted(uris[i].decode().rsplit("/", 2)[1] for i in range(count.value))))
PY
)
[ "$uris" = "Other Secret2" ] || fail "GLib reads recently-used.xbel as: $uris"
others_kept "hiding"
stop_program

echo "== the next start"
lists xbel Secret2/a.txt Secret/later.txt Other/a.txt
lists thumbnail large 5.png Secret/later.txt
open_main "next start"
all_gone "$thumbs/large/5.png" || fail "next start: the new thumbnail of Secret is left"
for _ in $(seq 300); do cmp -s "$xbel" "$sandbox/before/kept.xbel" && break; sleep 0.1; done
cmp -s "$xbel" "$sandbox/before/kept.xbel" || fail "next start: the new bookmark of Secret is left"
others_kept "next start"
stop_program

echo "== a truncated recently-used.xbel"
mark_visible "$secret" && rm -f "$files/.hidden"
lists truncated Secret/a.txt Other/a.txt
cp "$xbel" "$sandbox/before/truncated.xbel"
lists thumbnail normal 6.png Secret/a.txt
open_main "truncated"
hide_secret "truncated"
all_gone "$thumbs/normal/6.png" || fail "truncated: the thumbnail of Secret is left"
for _ in $(seq 300); do grep -q "recently-used.xbel" "$sandbox/err" && break; sleep 0.1; done
grep "recent lists" "$sandbox/err" || fail "truncated: nothing was said about recently-used.xbel"
cmp -s "$xbel" "$sandbox/before/truncated.xbel" || fail "truncated: recently-used.xbel changed"
others_kept "truncated"
stop_program

[ "$failures" -eq 0 ] && echo "hiding cleared the recent lists of the hidden folder only" && exit 0
exit 1
