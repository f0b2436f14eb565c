#!/usr/bin/env python3
"""Reads the rows of the main window's folder list ("Current Hidenooks") of the program with
process id PID over AT-SPI, as a screen reader does: each row's path and the state its description
tells ("Visible", "Invisible", "Folder no longer exists", or "Checking" while it is not known).

  row_states.py PID                  prints "PATH<TAB>STATE" per row
  row_states.py PID PATH STATE [--key KEY] [--timeout S]
                                     presses KEY (xdotool), then reads PATH's row every 10 ms
                                     until it tells STATE; prints "changed_ms=N" from just
                                     before the key (xdotool's start included),
                                     or exits 1 when it did not within S seconds (10)
  row_states.py PID --centre NAME    prints the screen position "X,Y" of the middle of the
                                     button named NAME
"""
import subprocess
import sys
import time

import pyatspi


def find(pid, role, name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        todo = [app]
        while todo:
            node = todo.pop()
            if node is None:
                continue
            if node.getRoleName() == role and node.name == name:
                return node
            todo.extend(node.getChildAtIndex(k) for k in range(node.childCount))
    return None


def row(table, index):
    cell = table.queryTable().getAccessibleAt(index, 0)
    if hasattr(cell, "clear_cache"):
        cell.clear_cache()  # a row's state may change in place
    return cell.name, cell.description


def rows(table):
    return [row(table, index) for index in range(table.queryTable().nRows)]


def main():
    args = sys.argv[1:]
    key, timeout = None, 10.0
    while len(args) > 1 and args[-2] in ("--key", "--timeout"):
        if args[-2] == "--key":
            key = args[-1]
        else:
            timeout = float(args[-1])
        args = args[:-2]
    pid = int(args[0])
    if len(args) == 3 and args[1] == "--centre":
        button = find(pid, "push button", args[2])
        if button is None:
            return 1
        box = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print("%d,%d" % (box.x + box.width // 2, box.y + box.height // 2))
        return 0
    table = find(pid, "table", "Current Hidenooks")
    if table is None:
        print("no folder list in process %d" % pid, file=sys.stderr)
        return 1
    if len(args) == 1:
        for path, state in rows(table):
            print("%s\t%s" % (path, state))
        return 0
    path, state = args[1], args[2]
    names = [name for name, _ in rows(table)]
    if path not in names:
        print("no row %s" % path, file=sys.stderr)
        return 1
    index = names.index(path)
    # From before the key: xdotool's own start counts too, rather than a change missed.
    start = time.monotonic()
    if key:
        subprocess.run(["xdotool", "key", key], check=True)
    seen = None
    while time.monotonic() - start < timeout:
        try:
            name, seen = row(table, index)
            if name != path:  # the rows moved: find it again
                seen = dict(rows(table)).get(path)
        except Exception:  # a row replaced while it is read
            seen = None
        if seen == state:
            print("changed_ms=%.1f" % ((time.monotonic() - start) * 1000))
            return 0
        time.sleep(0.01)
    print("%s still reads %r, not %r" % (path, seen, state), file=sys.stderr)
    return 1


sys.exit(main())
