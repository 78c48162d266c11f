"""A dream typed and never saved outlives a kill -9 of the program: the next start says where it
is, and "Сон" / "Вернуть несохранённое" puts it back into the editor. The real program, driven
through the accessibility bus.

Usage (under a private session bus): dbus-run-session -- python3 tst_killed.py PROGRAM
"""
import os
import shutil
import sys

try:
    import pyatspi  # noqa: F401  (Debian's python3-pyatspi)
    import atspi_session as s
except ImportError as error:
    print(f"SKIP: {error}")
    sys.exit(77)

DESCRIPTION = "Описание сна (действие) :"
DREAM = "Летал над морем, потом проснулся"
NOTE = "Несохранённый текст: Сон / Вернуть несохранённое"
failures = []


def text_of(session, name):
    node = session.find("text", name)
    return node.queryText().getText(0, -1) if node else None


def test(home):
    # A copy in a folder of our own keeps its diary, and its drafts, beside it.
    program = os.path.join(home, "velnora")
    shutil.copy(sys.argv[1], program)
    diary = os.path.join(home, "Save.vnx")
    drafts = os.path.join(home, "Save.vnx.drafts")

    with s.Session(program, home) as session:
        session.type_into("text", DESCRIPTION, DREAM)
        s.wait_for("the draft on disk", lambda: os.path.exists(drafts)
                   and DREAM.encode() in open(drafts, "rb").read(), seconds=20)
        session.process.kill()  # SIGKILL: nothing of the program runs after it
        session.process.wait()
    if os.path.exists(diary):
        failures.append("the diary was written although nothing was saved")
    if os.stat(drafts).st_mode & 0o777 != 0o600:
        failures.append(f"drafts file mode {oct(os.stat(drafts).st_mode & 0o777)}")

    with s.Session(program, home) as session:
        s.wait_for("the note in the status bar", lambda: session.find("label", NOTE))
        if text_of(session, DESCRIPTION) != "":
            failures.append("the dream came back into the editor by itself")
        session.press("Вернуть несохранённое")
        s.wait_for("the dream in the list", lambda: any(
            n.getRoleName() == "list item" and DREAM in n.name for n in session.nodes()))
        button = session.find("push button", "Вернуть")
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press"))
        s.wait_for("the dream back in the editor",
                   lambda: text_of(session, DESCRIPTION) == DREAM)
    if os.path.exists(diary):
        failures.append("putting the dream back saved it")


def main():
    return s.run_test(test, failures)


if __name__ == "__main__":
    sys.exit(main())
