"""Every control of the diary, as a screen reader finds it on the accessibility bus: its role, its
Russian name and, where the design gives one, its hint as the description.

Usage (under a private session bus): dbus-run-session -- python3 tst_accessibility.py PROGRAM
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

# role, name, description (None: whatever it is), where to look: the main window or a reading one
MAIN_WINDOW = [
    ("frame", "Дневник сна", None),
    ("panel", "Сон", None),
    ("text", "Сон в ночь на", "Чтобы открыть запись выберите ее дату "),
    ("text", "Сон был", "В какое время вы видели сон"),
    ("text", "Личные ощущения :", "Личные ощущения : страх, радость, удовольствие и т.д."),
    ("text", "Описание сна (действие) :", "Описание того, что происходило на протяжении сна"),
    ("text", "Виденные во сне предметы, лица, цвета :",
     "Напишите какие вы видели предметы, лица, цвета, числа, символы"),
    ("text", "Трактовка сна :",
     "Как я объясняю мой сон, напоминает ли он что-то определенное или существенное"),
    ("slider", "Степень осознанности :", None),
    ("text", "Степень осознанности, число",
     "Насколько ясно или осознанно вы себя ощущали на протящении сна"),
    ("panel", "Сонник", None),
    ("text", "Сонник", "Толкования снов"),
    ("filler", "Строка состояния", None),
    ("menu bar", "Меню", None),
    ("menu item", "Сон", None),
    ("menu item", "Новый", None),
    ("menu item", "Сохранить", None),
    ("menu item", "Удалить", None),
    ("menu item", "Сонник", None),
    ("menu item", "Показать", None),
    ("menu item", "Убрать", None),
    ("menu item", "Помощь", None),
    ("menu item", "Статья", None),
    ("menu item", "О проге...", None),
    ("menu item", "Найти...", None),
    ("menu item", "Статистика", None),
    ("menu item", "Толковать виденное", None),
    ("menu item", "Вернуть несохранённое", None),
    ("menu item", "Ещё сон этой ночью", None),
]
# The status panels are named by what they show; the description says what that is.
STATUS_PANELS = [
    ("Записей - ", "Число записей в дневнике"),
    ("Сегодня ", "Сегодняшняя дата"),
    ("", "Текущее время"),
]
ARTICLE = [
    ("filler", "Статья", None),
    ("text", "Статья", "Как записывать сны"),
]
ABOUT = [
    ("filler", "О программе", None),
    ("label", "Velnora", None),
    ("image", "Ночное небо над спящим", "Ночное небо над спящим"),
    ("label", "проект Velnora", None),
    ("text", "E-Mail:", "Пишите насчет глюков и с предложениями"),
    ("push button", "Ok", None),
]

SEARCH = [
    ("filler", "Поиск по дневнику", None),
    ("text", "Найти:", "Слова в любой форме; запись находится, когда в ней есть все слова. "
                       "Можно искать и по дате: 12.2026"),
    ("tree", "Найденные записи", "Enter или двойной щелчок открывает запись"),
    ("push button", "Очистить", None),
    ("label", "Найдено записей: 1", "Сколько записей найдено"),
]
STATISTICS = [
    ("filler", "Статистика", None),
    ("page tab", "По месяцам", None),
    ("page tab", "Осознанность", None),
    ("page tab", "Время сна", None),
    ("page tab", "Виденное", None),
    ("filler", "Графики", None),
    ("filler", "Записей в месяц", None),
    ("filler", "Средняя степень осознанности", None),
    ("filler", "Когда снились сны", "Вскоре после засыпания: 0 %; Поздно ночью: 100 %; "
                                    "Перед пробуждением утром: 0 %; другое: 0 %"),
    ("filler", "Чаще всего виденное", "мост: 1"),
    ("label", "без даты: 0", "Записей, у которых нет даты"),
    ("label", "степень не от 0 до 10: 0",
     "Записей, у которых степень осознанности не число от 0 до 10"),
    ("label", "записей: 1", "Всего записей в дневнике"),
]
DRAFTS = [
    ("filler", "Несохранённый текст", None),
    ("list", "Несохранённый текст",
     "Когда текст был отложен, дата записи и первые слова; Enter возвращает его в редактор"),
    ("push button", "Вернуть", "Вернуть выбранный текст в редактор, несохранённым"),
    ("label", "Нет несохранённого текста", "Сколько текстов отложено"),
]
INTERPRETATION = [
    ("filler", "Толкование виденного", None),
    ("label", "Толкование виденного", "Что говорит сонник о виденном во сне"),
]

failures = []


def check(session, rows, where):
    for role, name, description in rows:
        node = session.find(role, name)
        if node is None:
            failures.append(f"{where}: no {role} named {name!r}")
        elif description is not None and node.description != description:
            failures.append(f"{where}: {role} {name!r} is described as {node.description!r}, "
                            f"not {description!r}")


def check_nothing_focusable_is_nameless(session, where):
    for node in session.nodes():
        state = node.getState()
        if (state.contains(pyatspi.STATE_FOCUSABLE) and state.contains(pyatspi.STATE_SHOWING)
                and node.getRoleName() not in ("combo box", "list item") and not node.name):
            failures.append(f"{where}: a focusable {node.getRoleName()} has no name")


def test(home):
    # A copy in a folder of our own keeps its diary beside it, away from the build.
    program = os.path.join(home, "velnora")
    shutil.copy(sys.argv[1], program)
    for module in sys.argv[2:]:  # the statistics, beside the program as in the build tree
        shutil.copy(module, home)
    with s.Session(program, home) as session:
        check(session, MAIN_WINDOW, "main window")
        for start, description in STATUS_PANELS:
            if not any(n.getRoleName() == "label" and n.description == description
                       and n.name.startswith(start) for n in session.nodes()):
                failures.append(f"status bar: no panel {start!r}… described {description!r}")
        check_nothing_focusable_is_nameless(session, "main window")

        session.press("Статья")
        s.wait_for("the article", lambda: session.find("filler", "Статья"))
        check(session, ARTICLE, "article")
        session.press("О проге...")
        s.wait_for("the About window", lambda: session.find("filler", "О программе"))
        check(session, ABOUT, "About")

        # An entry written and saved through the accessibility bus alone.
        session.type_into("text", "Описание сна (действие) :", "Шёл по мосту")
        session.type_into("text", "Виденные во сне предметы, лица, цвета :", "мост")
        session.press("Сохранить")
        diary = os.path.join(home, "Save.vnx")
        saved = "Описание=Шёл по мосту\r\n".encode("cp1251")
        s.wait_for("the entry in Save.vnx", lambda: os.path.exists(diary)
                   and saved in open(diary, "rb").read())

        # The windows opened from the menus, each checked while it is on screen.
        session.press("Найти...")
        session.type_into("text", "Найти:", "мосты")
        s.wait_for("the entry found", lambda: session.find("label", "Найдено записей: 1"))
        check(session, SEARCH, "search")
        check_nothing_focusable_is_nameless(session, "search")

        for command, title, rows, where in (
                ("Статистика", "Статистика", STATISTICS, "statistics"),
                ("Толковать виденное", "Толкование виденного", INTERPRETATION,
                 "reading of what was seen"),
                ("Вернуть несохранённое", "Несохранённый текст", DRAFTS, "unsaved text")):
            session.press(command)
            s.wait_for(f"the {where} window", lambda: session.find("filler", title))
            check(session, rows, where)
            check_nothing_focusable_is_nameless(session, where)

def main():
    return s.run_test(test, failures)


if __name__ == "__main__":
    sys.exit(main())
