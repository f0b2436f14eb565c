#!/usr/bin/env python3
"""Prints the accessibility tree of the program with process id PID, as a screen reader sees it
over AT-SPI: one line per object, indented by depth, "role: name" (a line break in a name as \\n),
and "description of NAME: TEXT" below an object that has a description."""
import sys

import pyatspi


def dump(node, depth, out):
    try:
        name = (node.name or "").replace("\n", "\\n")
        out.append("  " * depth + node.getRoleName() + ": " + name)
        if node.description:
            out.append("  " * (depth + 1) + "description of " + name + ": " + node.description)
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                dump(child, depth + 1, out)
    except Exception as error:  # an object gone while it is read
        out.append("  " * depth + "(gone: %s)" % error)


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    out = []
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                dump(app, 0, out)
        except Exception:
            continue
    print("\n".join(out))


main()
