#!/usr/bin/python3
"""Reads Keyhollow's window the way a screen reader does, through AT-SPI.

Starts its own X server (Xvfb), session bus and AT-SPI registry, runs the program given as the
first argument (kh_atspi_app) and then, through python3-pyatspi only:
  - finds the lock screen's password box and the Unlock button,
  - types the master password and presses Unlock through its action,
  - finds the entries of the open vault and the details pane's named buttons, and follows the
    focus from row to row in the entry list,
  - activates "Copy password" through its action and hears the status strip announce the copy once
    (the countdown's ticks are not announced again, a second copy is),
  - locks with the "Lock vault" button and hears the lock screen say so,
  - checks that the masked password was never exposed: not as a name, a description or a text,
    not as the length of a text, and not in a text-change event.
Everything it started is stopped again, also when a check fails or time runs out. It never prints
a password.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

MASTER_PASSWORD = "reader-sample-master-9"
# The samples of kh_atspi_app (AtspiApp.cpp).
ENTRY_TITLES = ["Bank", "GitHub"]
ENTRY_PASSWORDS = ["gh-sample-Secret-42", "bank-sample-Secret-7"]
DETAIL_BUTTONS = ["Edit", "Delete entry", "Copy username", "Copy password", "Show password", "Copy URL",
                  "Open in browser"]
OVERALL_SECONDS = 150
STEP_SECONDS = 30

started = []  # processes to stop, newest last


def fail(message):
    print("atspi_reader: FAILED: " + message, file=sys.stderr, flush=True)
    raise SystemExit(1)


def start(command, **options):
    process = subprocess.Popen(command, **options)
    started.append(process)
    return process


def stop_all():
    for process in reversed(started):
        if process.poll() is None:
            process.terminate()
    deadline = time.monotonic() + 5
    for process in reversed(started):
        try:
            process.wait(timeout=max(deadline - time.monotonic(), 0.1))
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def on_alarm(_signum, _frame):
    fail("no result after %d s" % OVERALL_SECONDS)


def start_x_server():
    read_end, write_end = os.pipe()
    start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
          pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        fail("Xvfb did not start")
    os.environ["DISPLAY"] = ":" + number


def start_session_bus():
    bus = start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE, text=True)
    address = bus.stdout.readline().strip()
    if not address:
        fail("the session bus did not start")
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address


def start_registry():
    launcher = None
    for candidate in ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"):
        if os.path.exists(candidate):
            launcher = candidate
    if launcher is None:
        fail("at-spi-bus-launcher is missing (Debian package at-spi2-core)")
    start([launcher, "--launch-immediately"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Reader:
    def __init__(self, pyatspi, glib):
        self.pyatspi = pyatspi
        self.glib = glib
        self.events = []
        pyatspi.Registry.registerEventListener(self.events.append, "object:property-change:accessible-name",
                                               "object:text-changed", "object:state-changed:focused")

    def pump(self, seconds=0.05):
        end = time.monotonic() + seconds
        context = self.glib.MainContext.default()
        while time.monotonic() < end:
            while context.pending():
                context.iteration(False)
            time.sleep(0.01)

    def wait_for(self, what, found):
        deadline = time.monotonic() + STEP_SECONDS
        while time.monotonic() < deadline:
            self.pump()
            try:
                result = found()
            except Exception:  # the tree changes under the reader while the window builds
                result = None
            if result:
                return result
        fail("not found in time: " + what)

    def application(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == "Keyhollow":
                return app
        return None

    def walk(self, node, depth=0):
        if node is None or depth > 40:
            return
        yield node
        for child in node:
            yield from self.walk(child, depth + 1)

    def find(self, role, name):
        app = self.application()
        if app is None:
            return None
        for node in self.walk(app):
            if node.getRole() == role and node.name == name and self.showing(node):
                return node
        return None

    def showing(self, node):
        return node.getState().contains(self.pyatspi.STATE_SHOWING)

    def press(self, node, action_name="press"):
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i).lower() == action_name:
                action.doAction(i)
                return
        fail("%s has no %s action" % (node.name, action_name))

    def texts_of(self, node):
        """Everything a reader can get out of a node as text, and the length of its text."""
        texts = [node.name or "", node.description or ""]
        length = 0
        try:
            text = node.queryText()
            length = text.characterCount
            texts.append(text.getText(0, -1))
        except NotImplementedError:
            pass
        try:
            texts.append(str(node.queryValue().currentValue))
        except NotImplementedError:
            pass
        return texts, length

    def check_nothing_exposed(self, secrets, where):
        app = self.application()
        for node in self.walk(app):
            texts, length = self.texts_of(node)
            for secret in secrets:
                if any(secret in text for text in texts):
                    fail("%s: a password is exposed by a %s named %r" % (where, node.getRoleName(), node.name))
            if node.getRole() == self.pyatspi.ROLE_PASSWORD_TEXT and length != 0:
                fail("%s: the masked password box tells the length of its text" % where)
        for event in self.events:
            data = event.any_data if isinstance(event.any_data, str) else ""
            if any(secret in data or (data and data in secret) for secret in secrets):
                fail("%s: a text-change event carried typed password characters" % where)


def main():
    app_path = sys.argv[1]
    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(OVERALL_SECONDS)
    for tool in ("Xvfb", "dbus-daemon", "xdotool"):
        if shutil.which(tool) is None:
            fail(tool + " is missing (Debian packages xvfb, dbus-daemon, xdotool)")
    home = tempfile.mkdtemp(prefix="kh-atspi-")
    try:
        os.environ["XDG_DATA_HOME"] = home
        os.environ["XDG_RUNTIME_DIR"] = home
        os.environ["XDG_CONFIG_HOME"] = home
        os.environ.pop("QT_QPA_PLATFORM", None)
        start_x_server()
        start_session_bus()
        start_registry()

        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import GLib
        import pyatspi
        reader = Reader(pyatspi, GLib)

        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        program = start([app_path], stdin=subprocess.PIPE, env=env, text=True)
        program.stdin.write(MASTER_PASSWORD + "\n")
        program.stdin.close()

        # The lock screen
        box = reader.wait_for("the password box",
                              lambda: reader.find(pyatspi.ROLE_PASSWORD_TEXT, "Master password"))
        unlock = reader.wait_for("the Unlock button", lambda: reader.find(pyatspi.ROLE_PUSH_BUTTON, "Unlock"))
        # There is no window manager to give the window the keyboard focus when it opens: do its part.
        subprocess.run(["xdotool", "search", "--sync", "--name", "^Keyhollow", "windowfocus", "--sync"],
                       check=True, timeout=STEP_SECONDS, stdout=subprocess.DEVNULL)
        box.queryComponent().grabFocus()
        reader.wait_for("the focus in the password box", lambda: box.getState().contains(pyatspi.STATE_FOCUSED))
        pyatspi.Registry.generateKeyboardEvent(0, MASTER_PASSWORD, pyatspi.KEY_STRING)
        reader.pump(0.5)
        reader.check_nothing_exposed([MASTER_PASSWORD], "typing the master password")
        reader.press(unlock)

        # The open vault
        entries = reader.wait_for("the entry list", lambda: reader.find(pyatspi.ROLE_LIST, "Entries"))
        reader.wait_for("the listed entries", lambda: [item.name for item in entries] == ENTRY_TITLES)
        for item in entries:
            if item.getRole() != pyatspi.ROLE_LIST_ITEM:
                fail("an entry row is a %s, not a list item" % item.getRoleName())
        for name in DETAIL_BUTTONS:
            reader.wait_for("the details button " + name, lambda: reader.find(pyatspi.ROLE_PUSH_BUTTON, name))
        reader.check_nothing_exposed([MASTER_PASSWORD] + ENTRY_PASSWORDS, "the open vault")

        # In the entry list the screen reader follows the selected row: the focus goes to the row,
        # and the arrow keys move it there.
        reader.events.clear()
        entries.queryComponent().grabFocus()
        reader.wait_for("the focus on the first entry", lambda: any(
            e.type.startswith("object:state-changed:focused") and e.detail1 == 1 and e.source.name == "Bank"
            and e.source.getRole() == pyatspi.ROLE_LIST_ITEM for e in reader.events))
        pyatspi.Registry.generateKeyboardEvent(0xff54, None, pyatspi.KEY_SYM)  # Down
        reader.wait_for("the focus moving to the next entry", lambda: any(
            e.type.startswith("object:state-changed:focused") and e.detail1 == 1 and e.source.name == "GitHub"
            for e in reader.events))

        # Copy the password through the button's action; the status strip announces it.
        strip = reader.wait_for("the status strip", lambda: next(
            (n for n in reader.walk(reader.application()) if n.getRole() == pyatspi.ROLE_STATUS_BAR), None))
        reader.events.clear()
        reader.press(reader.find(pyatspi.ROLE_PUSH_BUTTON, "Copy password"))
        copied = "Copied \u2014 clipboard clears in 20 s"
        reader.wait_for("the announcement of the copy", lambda: any(
            e.type.startswith("object:property-change:accessible-name") and e.source == strip and
            strip.name == copied for e in reader.events))
        # The countdown goes on on the strip without being announced again every second.
        reader.pump(2.5)
        if strip.name == copied:
            fail("the countdown did not go on")
        heard = [e for e in reader.events
                 if e.type.startswith("object:property-change:accessible-name") and e.source == strip]
        if len(heard) != 1:
            fail("the copy was announced %d times, not once" % len(heard))
        # A second copy during the countdown starts it again, and that is news.
        reader.press(reader.find(pyatspi.ROLE_PUSH_BUTTON, "Copy username"))
        reader.wait_for("the announcement of the second copy", lambda: len(
            [e for e in reader.events
             if e.type.startswith("object:property-change:accessible-name") and e.source == strip]) == 2)

        # The reader does hear typing where the text is shown: the search box reports what is typed
        # (so the silence of the masked box above means something) and the list follows the search.
        search = reader.find(pyatspi.ROLE_TEXT, "Search vault")
        if search is None:
            fail("the search box is not found")
        search.queryComponent().grabFocus()
        reader.wait_for("the focus in the search box", lambda: search.getState().contains(pyatspi.STATE_FOCUSED))
        reader.events.clear()
        pyatspi.Registry.generateKeyboardEvent(0, "Git", pyatspi.KEY_STRING)
        reader.wait_for("the typed search", lambda: any(e.type.startswith("object:text-changed:insert")
                                                        and e.source == search for e in reader.events))
        reader.wait_for("the searched list", lambda: [item.name for item in entries] == ["GitHub"])

        # Lock with the sidebar's button: the lock screen says so and offers the password box again.
        reader.events.clear()
        reader.press(reader.find(pyatspi.ROLE_PUSH_BUTTON, "Lock vault"))
        reader.wait_for("the announcement of the lock", lambda: any(
            e.type.startswith("object:property-change:accessible-name") and e.source.name == "Vault locked"
            for e in reader.events))
        reader.wait_for("the password box again", lambda: reader.find(pyatspi.ROLE_PASSWORD_TEXT, "Master password"))
        print("atspi_reader: password box, Unlock, %d entries, %d named buttons, copy announced, search heard, "
              "lock announced" % (len(ENTRY_TITLES), len(DETAIL_BUTTONS)), flush=True)
    finally:
        signal.alarm(0)
        stop_all()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
