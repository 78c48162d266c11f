"""Saves an entry in the installed program through the accessibility bus, as its user, finds
it in the user's data folder and opens the statistics. Runs under a private session bus, with HOME
set to a fresh folder.

Usage: dbus-run-session -- python3 save_entry.py /usr/bin/velnora
"""
import os
import stat
import sys

import atspi_session as s


def main():
    program = sys.argv[1]
    home = os.environ["HOME"]
    folder = os.path.join(home, ".local", "share", "velnora")
    diary = os.path.join(folder, "Save.vnx")
    failures = []
    with s.Session(program, home) as session:
        if os.path.exists(folder):
            failures.append("the data folder was made before anything was saved")
        session.type_into("text", "Описание сна (действие) :", "Шёл по мосту")
        session.type_into("text", "Трактовка сна :", "К переменам")
        session.press("Сохранить")
        s.wait_for("the entry in " + diary, lambda: os.path.exists(diary)
                   and b"\xce\xef\xe8\xf1\xe0\xed\xe8\xe5" in open(diary, "rb").read())
        # The charts come in a module of their own, installed in the program's library folder.
        session.press("Статистика")
        s.wait_for("the statistics window", lambda: session.find("filler", "Статистика"))
    content = open(diary, "rb").read().decode("cp1251")
    for line in ("Описание=Шёл по мосту\r\n", "Трактовка=К переменам\r\n", "Степень ОС=0\r\n"):
        if line not in content:
            failures.append(f"{diary} lacks {line!r}: {content!r}")
    for path, mode in ((folder, 0o700), (diary, 0o600)):
        actual = stat.S_IMODE(os.stat(path).st_mode)
        if actual != mode:
            failures.append(f"{path} has mode {actual:o}, not {mode:o}")
    beside = os.path.join(os.path.dirname(program), "Save.vnx")
    if os.path.exists(beside):
        failures.append(f"{beside} exists")
    for failure in failures:
        print("FAIL:", failure)
    print("PASS: the entry is in " + diary if not failures else "FAILED")
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as error:  # pyatspi's own errors among them
        # A save the program refused shows a modal message box, which holds up its answer on
        # the bus: a missing reply then means the entry was not saved.
        print("FAIL: the entry could not be saved through the accessibility bus:", error)
        sys.exit(1)
