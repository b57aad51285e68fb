"""Driving a real program through the accessibility bus, as a screen reader or a GUI robot would.

Used by the end-to-end tests: start the program, find its application and windows by name, find
controls by role and name, read tables and texts, press buttons and menu items by name.
"""

import os
import subprocess
import sys
import time

import pyatspi


class E2EFailure(Exception):
    pass


def start(argv, env_extra=None):
    """Starts a program with Qt's accessibility bridge on, once the accessibility bus and its
    registry are up (a program started before them is never seen)."""
    wait_for("the accessibility registry", lambda: pyatspi.Registry.getDesktop(0) is not None, 20)
    time.sleep(0.5)
    env = dict(os.environ)
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    env["QT_ACCESSIBILITY"] = "1"
    env.pop("QT_QPA_PLATFORM", None)  # a real X server, not the offscreen platform
    if env_extra:
        env.update(env_extra)
    return subprocess.Popen(argv, env=env)


def wait_for(what, probe, timeout=30.0, interval=0.2):
    """Calls probe() until it returns something true; fails naming `what` after `timeout` seconds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            found = probe()
        except Exception:  # the tree changes under our feet while the program works
            found = None
        if found:
            return found
        time.sleep(interval)
    raise E2EFailure(f"timed out after {timeout:.0f} s waiting for {what}")


def application(name, timeout=30.0):
    """The accessible application whose name is `name` (case-insensitive)."""
    def probe():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and (app.name or "").lower() == name.lower():
                return app
        return None
    return wait_for(f"application {name}", probe, timeout)


def descendants(root):
    """(parent, node) pairs below `root`, breadth first, without entering tables: their cells are
    many and never looked for."""
    level = [root]
    while level:
        following = []
        for parent in level:
            for i in range(parent.childCount):
                node = parent.getChildAtIndex(i)
                if node is None:
                    continue
                yield parent, node
                if node.getRole() != pyatspi.ROLE_TABLE:
                    following.append(node)
        level = following


def find(root, role=None, name=None, contains=None, timeout=20.0):
    """The first descendant of `root` with the given role and exact name (or name part)."""
    def matches(node):
        if role is not None and node.getRole() != role:
            return False
        if name is not None and node.name != name:
            return False
        if contains is not None and contains not in (node.name or ""):
            return False
        return True

    def probe():
        return next((node for _, node in descendants(root) if matches(node)), None)
    label = f"{pyatspi.Role(role) if role is not None else 'node'} named {name or contains!r}"
    return wait_for(label, probe, timeout)


def unnamed_controls(root, roles):
    """Controls of the given roles without an accessible name, as "role under parent" texts."""
    return [f"{node.getRoleName()} under {parent.getRoleName()} {parent.name!r}"
            for parent, node in descendants(root)
            if node.getRole() in roles and not (node.name or "").strip()]


def press(node):
    """Runs the node's first action (press, click, activate)."""
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "click", "activate", "Press", "SetFocus", "toggle"):
            action.doAction(i)
            return
    action.doAction(0)


def menu_item(frame, name, timeout=20.0):
    """A menu item of the window's menu bar, found by its text."""
    return find(frame, role=pyatspi.ROLE_MENU_ITEM, name=name, timeout=timeout)


def text_of(node):
    t = node.queryText()
    return t.getText(0, t.characterCount)


def table_rows(node):
    return node.queryTable().nRows


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def run(test):
    """Runs test() and exits 0 on success, 1 with the reason otherwise."""
    try:
        test()
    except E2EFailure as e:
        print(f"e2e: FAILED: {e}", file=sys.stderr)
        sys.exit(1)
    print("e2e: ok")
