#!/usr/bin/python3
"""Placken in a real window, driven through the accessibility bus as assistive technology would.

Starts the program, finds its window "Placken", reads its menus and buttons by name, opens the
"About" window from the Edit menu, closes it with a click, and quits with the Quit button.
Run under an X server and a session bus: run-placken-e2e.sh does both.
    placken_e2e.py PLACKEN [SCREENSHOT.png]
"""

import os
import subprocess
import sys
import time

import pyatspi


def wait_for(what, find, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return []


def descendants(node, depth=0):
    for child in children(node):
        if child is None:
            continue
        yield child
        if depth < 12:
            yield from descendants(child, depth + 1)


def find(node, role, name):
    for child in descendants(node):
        try:
            if child.getRoleName() == role and child.name == name:
                return child
        except Exception:
            continue
    return None


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def names(node, role):
    return [c.name for c in children(node) if c is not None and c.getRoleName() == role]


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "click", "Press", "Click", "activate", "Activate", "Toggle", "toggle"):
            action.doAction(i)
            return
    action.doAction(0)


def main():
    program = sys.argv[1]
    screenshot = sys.argv[2] if len(sys.argv) > 2 else None
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    env.pop("QT_QPA_PLATFORM", None)  # a real window on the X server
    proc = subprocess.Popen([program], env=env)
    try:
        app = wait_for("placken on the accessibility bus", lambda: application(proc.pid))
        window = wait_for('the window "Placken"', lambda: find(app, "frame", "Placken"))

        menubar = wait_for("the menu bar", lambda: next(
            (c for c in descendants(window) if c.getRoleName() == "menu bar"), None))
        # Each menu of the bar is an item holding its popup menu.
        menus = names(menubar, "menu item")
        assert menus == ["File", "Edit"], menus

        def items(title):
            popup = next(c for c in children(find(menubar, "menu item", title)) if c.getRoleName() == "popup menu")
            return popup, names(popup, "menu item")

        file_menu, file_items = items("File")
        assert file_items == ["Open .kml File", "Quit"], file_items
        edit_menu, edit_items = items("Edit")
        assert edit_items == ["Undo", "Cut", "Copy", "Paste", "Delete", "Select All", "About"], edit_items

        quit_button = find(window, "push button", "Quit")
        open_button = find(window, "push button", "Open")
        assert quit_button is not None and open_button is not None
        assert quit_button.description == "Quit the program", quit_button.description
        assert open_button.description == "Open a new .kml file to parse", open_button.description
        assert find(window, "text", "Log") is not None, "no log area"

        if screenshot:
            time.sleep(0.5)
            subprocess.run(["import", "-window", "root", screenshot], check=False)

        press(find(edit_menu, "menu item", "About"))
        about = wait_for('the window "About"', lambda: find(app, "dialog", "About") or find(app, "frame", "About"))
        labels = [c.name for c in descendants(about) if c.getRoleName() == "label"]
        assert labels[:2] == ["Placken", "v. 2.0"], labels

        # A click anywhere in the About window closes it.
        extents = about.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 2, extents.y + extents.height - 10,
                                            pyatspi.MOUSE_B1C)
        wait_for("the About window to close",
                 lambda: None if about.getState().contains(pyatspi.STATE_SHOWING) else True)

        press(quit_button)
        assert proc.wait(timeout=20) == 0, "placken did not quit cleanly"
        print("e2e placken: ok")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


if __name__ == "__main__":
    main()
