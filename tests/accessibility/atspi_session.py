"""The program on a private X server, seen through the accessibility bus as a screen reader sees it.

Run under a private session bus (dbus-run-session): the bus starts the accessibility bus and its
registry itself when the program and pyatspi ask for them.
"""
import os
import shutil
import subprocess
import tempfile
import time

import pyatspi

SKIPPED = 77  # what CTest is told means "skipped"


class Timeout(Exception):
    pass


def wait_for(what, condition, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise Timeout(f"waited {seconds} s for {what}")


def missing_tools():
    return [tool for tool in ("Xvfb", "dbus-run-session") if not shutil.which(tool)]


def run_test(body, failures):
    """Runs body(home) in a fresh folder, removed afterwards; prints what failed and returns the
    exit code CTest reads (77 when the tools are missing)."""
    if missing_tools():
        print(f"SKIP: not installed: {', '.join(missing_tools())}")
        return SKIPPED
    home = tempfile.mkdtemp()
    try:
        body(home)
    except (Timeout, RuntimeError, LookupError, ValueError) as error:
        failures.append(str(error))
    finally:
        shutil.rmtree(home, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print("PASS" if not failures else "FAILED")
    return 1 if failures else 0


class Session:
    """Xvfb, then the program with accessibility on; both are stopped on leaving the block."""

    def __init__(self, program, home, extra_env=None):
        self.program = program
        self.home = home
        self.extra_env = extra_env or {}
        self.xvfb = None
        self.process = None
        self.app = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        # The server picks a free display and writes its number to the descriptor it is given.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
             "-screen", "0", "1024x768x24"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            self.__exit__(None, None, None)
            raise RuntimeError("Xvfb did not start")
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "DISPLAY": ":" + number,
            "DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"],
            "XDG_RUNTIME_DIR": runtime,
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "LC_ALL": "C.UTF-8",
            "TZ": "UTC",
        }
        # A sanitizer build is told what the test run was told.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(self.extra_env)
        self.process = subprocess.Popen([self.program], env=env, cwd=self.home)
        self.app = wait_for("the program on the accessibility bus", self._find_app)
        wait_for("the main window", lambda: self.find("frame", "Дневник сна"))
        return self

    def __exit__(self, *exc):
        for child in (self.process, self.xvfb):
            if child and child.poll() is None:
                child.terminate()
                try:
                    child.wait(10)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()
        return False

    def _find_app(self):
        if self.process.poll() is not None:
            raise RuntimeError(f"the program ended with code {self.process.returncode}")
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def nodes(self, root=None):
        """Every accessible object under root (the application by default), depth first."""
        stack = [root or self.app]
        while stack:
            node = stack.pop()
            yield node
            stack.extend(reversed([child for child in node if child is not None]))

    def find(self, role, name, root=None):
        for node in self.nodes(root):
            if node.getRoleName() == role and node.name == name:
                return node
        return None

    def press(self, menu_item):
        """Chooses a menu item, as a screen reader's "activate" does."""
        item = self.find("menu item", menu_item)
        if item is None:
            raise LookupError(f"no menu item {menu_item!r}")
        action = item.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press"))

    def type_into(self, role, name, text):
        node = wait_for(f"{role} {name!r}", lambda: self.find(role, name))
        node.queryEditableText().setTextContents(text)
        wait_for(f"{name!r} to hold the text",
                 lambda: node.queryText().getText(0, -1) == text)


def shows(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)
