"""Placken in a real window, driven through the accessibility bus as assistive technology would.

Finds the window "Placken", reads its menus, menu items and buttons by name, opens the "About"
window from the Edit menu, closes it with a click, and quits with the Quit button.
    run-e2e placken_e2e.py PLACKEN [SCREENSHOT.png]
"""

import subprocess
import sys
import time

import pyatspi

from atspi_support import E2EFailure, find, press, run, start, stop, wait_for


def named_children(node, role):
    return [c.name for c in node if c is not None and c.getRole() == role]


def check(condition, what):
    if not condition:
        raise E2EFailure(what)


def test():
    program = sys.argv[1]
    screenshot = sys.argv[2] if len(sys.argv) > 2 else None
    proc = start([program])
    try:
        def own_application():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == proc.pid:
                    return app
            return None

        app = wait_for("placken on the accessibility bus", own_application)
        window = find(app, pyatspi.ROLE_FRAME, "Placken")

        # Each menu of the bar is an item holding its popup menu.
        bar = find(window, pyatspi.ROLE_MENU_BAR)
        menus = named_children(bar, pyatspi.ROLE_MENU_ITEM)
        check(menus == ["File", "Edit"], f"menus {menus}")

        def items(title):
            popup = find(find(bar, pyatspi.ROLE_MENU_ITEM, title), pyatspi.ROLE_POPUP_MENU)
            return popup, named_children(popup, pyatspi.ROLE_MENU_ITEM)

        _, file_items = items("File")
        check(file_items == ["Open .kml File", "Quit"], f"File menu {file_items}")
        edit_menu, edit_items = items("Edit")
        check(edit_items == ["Undo", "Cut", "Copy", "Paste", "Delete", "Select All", "About"],
              f"Edit menu {edit_items}")

        quit_button = find(window, pyatspi.ROLE_PUSH_BUTTON, "Quit")
        open_button = find(window, pyatspi.ROLE_PUSH_BUTTON, "Open")
        check(quit_button.description == "Quit the program", f"Quit tooltip {quit_button.description!r}")
        check(open_button.description == "Open a new .kml file to parse",
              f"Open tooltip {open_button.description!r}")
        find(window, pyatspi.ROLE_TEXT, "Log")

        if screenshot:
            time.sleep(0.5)
            subprocess.run(["import", "-window", "root", screenshot], check=False)

        press(find(edit_menu, pyatspi.ROLE_MENU_ITEM, "About"))
        def about_window():
            for node in app:
                if node is not None and node.name == "About" and node.getRole() in (
                        pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW):
                    return node
            return None

        about = wait_for('the window "About"', about_window)
        wait_for("the About window to show", lambda: about.getState().contains(pyatspi.STATE_SHOWING))
        labels = [find(about, pyatspi.ROLE_LABEL, text).name for text in ("Placken", "v. 2.0")]
        check(labels == ["Placken", "v. 2.0"], f"About labels {labels}")

        # A click anywhere in the About window closes it.
        box = about.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height - 10, pyatspi.MOUSE_B1C)
        wait_for("the About window to close", lambda: not about.getState().contains(pyatspi.STATE_SHOWING))

        press(quit_button)
        try:
            code = proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise E2EFailure("placken did not quit")
        check(code == 0, f"placken quit with status {code}")
    finally:
        stop(proc)


if __name__ == "__main__":
    run(test)
