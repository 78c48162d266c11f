#!/usr/bin/env python3
"""Assemble resources/dictionary.txt from the plain source texts.

The source folder (default resources/dictionary) holds:
  p1.txt                  the alphabetical dictionary, one entry per line,
                          "Headword: image - meaning; image - meaning."
  p2.txt                  30 paragraphs "1. ..." .. "30. ...", one per line
  p3.txt                  short dictionary "Image - meaning", one line each
                          in the box; letter groups separated by one empty
                          line
  p4.txt                  "HEADWORD - meaning", where the meaning may go on
                          "; image: meaning"; letter groups separated by one
                          empty line

The result is shown read-only in a narrow text box (Memo5, in PT Sans Narrow
at 11 pixels), so every line is wrapped at spaces to what that box shows whole:
at most ROOM pixels by the face's advance widths, and never more than
MAX_CHARS characters; words are never split. tests/gui/tst_reading.cpp lays
every line out in the real box and fails on any that would wrap there.

  central.txt             the images people look up most, one alphabetical
                          headword a line, the most central marked "* ";
                          lines opening with "#" are comments

An alphabetical entry may instead point to another: "Голый: см. Нагота."; the
dream book follows it, so its target must be an entry of its own.

Usage: scripts/build-dictionary.py [SOURCE_DIR] [-o OUTPUT] [--check] [--strict]

With --check nothing is written: the text is built in memory and compared with
OUTPUT; the exit status is 1 when they differ, so that an edit of
resources/dictionary.txt by hand, or a source edit without a rebuild, is found.
Either way the script prints the figures an editor of the text wants to see:
size, pairs per entry, how meanings open, meanings and headwords repeated,
and the pairs to rewrite (two "к" in one breath, a meaning that echoes its
image, "ты" for "вы", an image run into its meaning with no dash).

Some figures have a limit (central images with too few pairs, single-pair
entries, echoes, ё spelt two ways, repeated frames and phrases, readings that
foretell harm to a named person or promise a recovery...). A limit binds the
parts listed for it in LIMITS: what breaks it there makes the exit status 1.
Elsewhere it is printed as a warning, since those parts are still being
rewritten; --strict makes every limit bind in every part.
"""

import argparse
import collections
import os
import re
import signal
import sys
from pathlib import Path

MAX_CHARS = 57
# The box's text width is 221 pixels (241 less its frame, scroll bar and the
# document's margins); a few pixels stay free for a style with a wider frame.
ROOM = 216.0
ENTRY_INDENT = " " * 5
SECTION_GAP = ["", "", ""]
TITLE = "СОННИК"
LUNAR_HEADING = "Дни от новолуния"
DASH = " - "

ROOT = Path(__file__).resolve().parent.parent


class SourceError(Exception):
    pass


def read_lines(path):
    text = path.read_bytes().decode("utf-8")
    if "\r" in text:
        raise SourceError(f"{path}: CR line ends")
    if "\t" in text:
        raise SourceError(f"{path}: tab character")
    return text.split("\n")


def read_groups(path):
    """Letter groups of a file whose groups are separated by one empty line."""
    groups, current = [], []
    for line in read_lines(path):
        line = line.rstrip()
        if line:
            current.append(line)
        elif current:
            groups.append(current)
            current = []
    if current:
        groups.append(current)
    return groups


# Advance widths in pixels of PT Sans Narrow at 11 pixels, the box's face, as
# QFontMetricsF gives them. Kerning only ever narrows a line, so their sum is
# a safe measure; a character not listed counts as the widest letter.
ADVANCE = {
    'а': 4.39, 'б': 4.75, 'в': 4.42, 'г': 3.25, 'д': 4.83, 'е': 4.53, 'ё': 4.53, 'ж': 5.91,
    'з': 3.86, 'и': 4.83, 'й': 4.83, 'к': 4.25, 'л': 4.47, 'м': 5.73, 'н': 4.77, 'о': 4.75,
    'п': 4.72, 'р': 4.78, 'с': 3.91, 'т': 3.52, 'у': 4.12, 'ф': 6.05, 'х': 4.53, 'ц': 4.86,
    'ч': 4.34, 'ш': 6.53, 'щ': 6.69, 'ъ': 4.47, 'ы': 5.91, 'ь': 4.14, 'э': 4.08, 'ю': 6.39,
    'я': 4.25, 'А': 5.19, 'Б': 4.89, 'В': 5.17, 'Г': 3.92, 'Д': 5.95, 'Е': 4.72, 'Ё': 4.72,
    'Ж': 7.19, 'З': 4.77, 'И': 5.97, 'Й': 5.97, 'К': 5.42, 'Л': 5.52, 'М': 7.00, 'Н': 5.89,
    'О': 6.03, 'П': 5.78, 'Р': 4.95, 'С': 5.03, 'Т': 4.91, 'У': 4.92, 'Ф': 6.95, 'Х': 5.48,
    'Ц': 6.05, 'Ч': 5.34, 'Ш': 7.69, 'Щ': 8.03, 'Ъ': 5.64, 'Ы': 6.83, 'Ь': 4.94, 'Э': 5.11,
    'Ю': 7.91, 'Я': 5.06, '0': 4.94, '1': 4.94, '2': 4.94, '3': 4.94, '4': 4.94, '5': 4.94,
    '6': 4.94, '7': 4.94, '8': 4.94, '9': 4.94, ' ': 2.33, '.': 1.95, ',': 2.03, ';': 2.38,
    ':': 2.27, '!': 2.70, '?': 3.94, '-': 3.19, '(': 2.56, ')': 2.56, '"': 3.14, '«': 4.23,
    '»': 4.23, '—': 7.28, '–': 5.83, "'": 1.98, '…': 7.22, '/': 3.23,
}
WIDEST = max(ADVANCE.values())


def pixels(line):
    return sum(ADVANCE.get(ch, WIDEST) for ch in line)


def fits(line):
    return len(line) <= MAX_CHARS and pixels(line) <= ROOM


def wrap(text, first_prefix=""):
    """Greedy word wrap. A lone dash stays with the word before it, so no
    line ever starts with "- ", and a one-letter preposition or conjunction
    ("к", "в", "и"...) goes to the next line together with its word rather
    than hanging at the end of a line."""
    words = []
    glue_next = False
    for word in text.split():
        if word == "-" and words:
            words[-1] += " -"
        elif glue_next:
            words[-1] += " " + word
        else:
            words.append(word)
        glue_next = len(word) == 1 and word.isalpha()
    lines, line = [], first_prefix
    for word in words:
        if line.strip() == "":
            candidate = line + word
        else:
            candidate = line + " " + word
        if fits(candidate) or line.strip() == "":
            line = candidate
        else:
            lines.append(line)
            line = word
    lines.append(line)
    for out in lines:
        if not fits(out):
            raise SourceError(f"word too long to fit the box: {out!r}")
    return lines


def sort_key(headword):
    # Russian dictionaries file е and ё together; the original string only
    # breaks ties, which puts the plain е first as ICU's Russian order does.
    return (headword.lower().replace("ё", "е"), headword)


def headword_of(entry):
    return entry.split(": ", 1)[0]


# "Голый: см. Нагота.": a headword people type for what the book files under
# another.
POINTER = re.compile(r"^([^:]+): см\. ([^.:;]+)\.$")


def is_pointer(entry):
    return POINTER.match(entry) is not None


def load_alphabetical(src):
    entries, seen = [], {}
    for path in [src / "p1.txt"]:
        for lineno, line in enumerate(read_lines(path), 1):
            line = line.strip()
            if not line:
                continue
            if ": " not in line:
                raise SourceError(f"{path}:{lineno}: no headword: {line!r}")
            head = headword_of(line)
            # Two entries under one headword are two edits that met: keeping
            # either would quietly lose the other.
            if head in seen:
                raise SourceError(f"{path}:{lineno}: headword {head!r} twice, first at line {seen[head]}")
            seen[head] = lineno
            entries.append(line)
    # A pointer leads to an entry, never to nothing or to another pointer:
    # the reader who followed it would find no reading.
    readings = {headword_of(e) for e in entries if not is_pointer(e)}
    for entry in entries:
        pointer = POINTER.match(entry)
        if pointer and pointer.group(2) not in readings:
            raise SourceError(f"{src / 'p1.txt'}: {pointer.group(1)!r} points to "
                              f"{pointer.group(2)!r}, which is not an entry with a reading")
    entries.sort(key=lambda e: sort_key(headword_of(e)))
    return entries


def load_central(src):
    """The central images: {headword: pairs needed}. A headword is written as
    the alphabetical part writes it; one not (yet) in the part is kept, so the
    figures show it missing."""
    path = src / "central.txt"
    central = {}
    for lineno, line in enumerate(read_lines(path), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        marked = line.startswith("* ")
        head = line[2:].strip() if marked else line
        if head in central:
            raise SourceError(f"{path}:{lineno}: {head!r} twice")
        central[head] = CENTRAL_PAIRS if marked else COMMON_PAIRS
    return central


def load_lunar_days(src):
    path = src / "p2.txt"
    paragraphs = [l.strip() for l in read_lines(path) if l.strip()]
    for n, para in enumerate(paragraphs, 1):
        if not para.startswith(f"{n}. "):
            raise SourceError(f"{path}: paragraph {n} starts {para[:12]!r}")
    if len(paragraphs) != 30:
        raise SourceError(f"{path}: {len(paragraphs)} paragraphs, expected 30")
    return paragraphs


def check_dash_entries(path, groups, headword_re):
    for group in groups:
        for line in group:
            if line.count(DASH) < 1 or not re.match(headword_re, line.split(DASH, 1)[0]):
                raise SourceError(f"{path}: malformed entry {line!r}")


def build(src):
    alphabetical = load_alphabetical(src)
    lunar = load_lunar_days(src)
    short = read_groups(src / "p3.txt")
    capital = read_groups(src / "p4.txt")
    check_dash_entries(src / "p3.txt", short, r"^[А-ЯЁ][^ ]")
    check_dash_entries(src / "p4.txt", capital, r"^[А-ЯЁ][А-ЯЁ ()-]*$")

    out = []
    for entry in alphabetical:
        out += wrap(entry, ENTRY_INDENT)

    days = []
    for para in lunar:
        wrapped = wrap(para)
        for cont in wrapped[1:]:
            # A continuation line that looked like "12. ..." would read as
            # the start of another day.
            if re.match(r"^\d+\. ", cont):
                raise SourceError(f"continuation line reads as a day: {cont!r}")
        days += wrapped

    grouped = []
    for path, groups in ((src / "p3.txt", short), (src / "p4.txt", capital)):
        grouped.append([])
        for i, group in enumerate(groups):
            if i:
                grouped[-1].append("")
            for line in group:
                wrapped = wrap(line)
                # The short dictionary's entries are one line each: a second
                # line would read as an entry of its own.
                if groups is short and len(wrapped) > 1:
                    raise SourceError(f"{path}: entry wider than the box: {line!r}")
                grouped[-1] += wrapped

    # The title stands in the middle of the text's widest line.
    width = max(map(len, out + days + grouped[0] + grouped[1]))
    out += SECTION_GAP
    out.append(" " * ((width - len(TITLE)) // 2) + TITLE)
    out.append("")
    out.append(LUNAR_HEADING)
    out.append("")
    out += days
    for lines in grouped:
        out += SECTION_GAP
        out += lines

    parts = {
        "alphabetical": [e for e in alphabetical if not is_pointer(e)],
        "pointers": [e for e in alphabetical if is_pointer(e)],
        "lunar": lunar,
        "short": [l for g in short for l in g],
        "capital": [l for g in capital for l in g],
    }
    return out, parts


def normalise(meaning):
    meaning = meaning.lower().replace("ё", "е")
    meaning = re.sub(r"[,:!?()]", " ", meaning)
    return " ".join(meaning.split())


def pairs_of(part, line):
    """(image, meaning) pairs of one entry. In the alphabetical part the
    headword leads and each "; " starts a pair; elsewhere the headword is the
    image and all after its dash is the meaning."""
    if part == "alphabetical":
        head, body = line.split(": ", 1)
        pairs = []
        for chunk in body.rstrip(".").split("; "):
            image, _, meaning = chunk.partition(DASH)
            # "Кепка: потерять" is the image "потерять кепку".
            pairs.append((f"{head} {image}", meaning))
        return pairs
    image, _, meaning = line.partition(DASH)
    if part == "short":
        return [(image, meaning.rstrip("."))]
    # A capital headword's reading may go on to a second image of its own
    # after "; ", with a colon before that image's meaning: "КЛЕТКА - ...;
    # открытая клетка: вы свободны".
    pairs = []
    for chunk in meaning.rstrip(".").split("; "):
        sub_image, colon, sub_meaning = chunk.partition(": ")
        if pairs and colon and len(sub_image.split()) <= 4:
            pairs.append((f"{image} {sub_image}", sub_meaning))
        elif pairs:
            pairs[-1] = (pairs[-1][0], f"{pairs[-1][1]}; {chunk}")
        else:
            pairs.append((image, chunk))
    return pairs


def first_word(text):
    words = re.findall(r"[а-яё]+", text.lower())
    return words[0] if words else ""


def headword_text(part, line):
    head = line.split(": ", 1)[0] if part == "alphabetical" else line.split(DASH, 1)[0]
    # "Абажур (бумажный)" is the headword "Абажур".
    return head.split(" (", 1)[0].strip().lower().replace("ё", "е")


def headword_key(part, line):
    head = line.split(": ", 1)[0] if part == "alphabetical" else line.split(DASH, 1)[0]
    # Plural and singular, "Абрикос" and "Абрикосы", are the same headword.
    return first_word(head).replace("ё", "е").rstrip("аеиоуыьэюяй")


K = re.compile(r"(?<![\w-])к(?![\w-])")
# "ты" and its forms, and verbs that speak to "ты" ("подсмотришь"); "лишь",
# "тишь", "мышь", "брешь" and "плешь" only look like such verbs.
THOU = re.compile(r"(?<!\w)(ты|тебя|тебе|тобой|тобою|тво[йяеёи]|твоего|твоей|твоему|твоим|"
                  r"твоих|твою|твоими|(?!лишь|тишь|мышь|брешь|плешь)\w+(ешь|ёшь|ишь))(?!\w)", re.IGNORECASE)


# Prefixes that two unrelated words may share: "переходить - перемены" is no
# echo, "открывать - откроется" is.
# "совершить" and "совесть" only sound alike.
NOT_ECHOES = {"сове"}
PREFIXES = ("пере", "пред", "пре", "при", "про", "раз", "рас", "под", "над", "от", "об", "вы",
            "за", "на", "по", "до", "из", "ис", "без", "бес", "воз", "вос")


def echo_keys(text):
    """The beginnings by which a word of five letters or more is known again:
    its first four letters, and for the past of "жить", "плыть" and their kin,
    which drops the "в" of the present, that "в" put back ("ожила" is
    "ожив", as in "оживут")."""
    keys = {}
    for word in re.findall(r"[а-яё]+", text.lower().replace("ё", "е")):
        if len(word) < 5:
            continue
        keys.setdefault(word[:4], []).append(word)
        past = re.match(r"^(\w+[иы])л[аои]?$", word)
        if past:
            keys.setdefault((past.group(1) + "в")[:4], []).append(past.group(1) + "в")
    return keys


def echoes(image, meaning):
    """Words of the image that the meaning only repeats: "потерять кепку - к
    мелкой потере", "пустой мешок - к пустым обещаниям", "ожила - оживут".
    Both words begin alike, so a prefix they share is the key's own; past it
    they must share two letters more."""
    found = set()
    said, heard = echo_keys(image), echo_keys(meaning)
    for key in said.keys() & heard.keys():
        if key in NOT_ECHOES:
            continue
        prefix = max((p for p in PREFIXES if key.startswith(p)), key=len, default="")
        need = max(4, len(prefix) + 2)
        # Sets, not pairs of words: a line of one word said a thousand times
        # costs no more than the word.
        beginnings = {w[:need] for w in said[key] if len(w) >= need}
        if any(w[:need] in beginnings for w in heard[key] if len(w) >= need):
            found.add(key)
    return found


def report(lines, parts):
    """What an editor of the text wants to see: the size, how the entries are
    built, and what repeats."""
    def show(title, found, limit=12):
        print(f"{title}: {len(found)}")
        for item in found[:limit]:
            print(f"  {item}")

    print(f"lines: {len(lines)}")
    print(f"characters (without line ends): {sum(map(len, lines))}")
    print(f"longest line: {max(map(len, lines))} characters, {max(map(pixels, lines)):.1f} px")
    for name, entries in parts.items():
        size = sum(map(len, entries))
        print(f"{name}: {len(entries)} entries, {size} characters")

    alphabetical = parts["alphabetical"]
    per_entry = collections.Counter(len(pairs_of("alphabetical", e)) for e in alphabetical)
    print("alphabetical part, image-meaning pairs per entry:")
    for n in sorted(per_entry):
        print(f"  {n}: {per_entry[n]:5} ({100 * per_entry[n] / len(alphabetical):.0f}%)")

    for name in ("alphabetical", "short", "capital"):
        opens = collections.Counter()
        for line in parts[name]:
            for _, meaning in pairs_of(name, line):
                opens[first_word(meaning)] += 1
        total = sum(opens.values())
        common = ", ".join(f'"{w}" {100 * n / total:.0f}%' for w, n in opens.most_common(8))
        print(f"{name} part, meanings opening with: {common} (of {total})")

    # Counted by entries: word for word ("Гроб" and "ГРОБ"), and more loosely
    # by the first word's stem ("Вода чистая" and "ВОДА", "Абрикосы").
    for a, b in (("short", "alphabetical"), ("capital", "alphabetical"), ("capital", "short")):
        same = {headword_text(b, l) for l in parts[b]}
        akin = {headword_key(b, l) for l in parts[b]}
        exact = sum(headword_text(a, l) in same for l in parts[a])
        loose = sum(headword_key(a, l) in akin for l in parts[a])
        print(f"{a} entries whose headword the {b} part has: {exact} of {len(parts[a])} "
              f"(the same first word: {loose})")

    every = [(name, line) for name in ("alphabetical", "short", "capital") for line in parts[name]]
    # "к перемене к лучшему": two "к" in one breath, before any comma.
    show('meanings with two "к"', [m.strip() for name, line in every for _, m in pairs_of(name, line)
                                  if len(K.findall(re.split(r",| или | и | а | но ", m)[0])) > 1])
    show('entries that say "ты"', [line[:60] for _, line in every if THOU.search(line)])
    show("capital part, meanings joined with no dash",
         [seg for line in parts["capital"] for seg in undashed_meanings(line)])

    print("meanings repeated more than 3 times:")
    logical = [l for entries in parts.values() for l in entries]
    for meaning, n in repeated_meanings(logical).most_common():
        if n <= 3:
            break
        print(f"  {n:3} {meaning}")


# Words that take "к" in plain prose: "интерес к чужой жизни", "стремление к
# переменам", "готовность к новому союзу". A "к" after them is not a meaning.
GOVERNS_K = re.compile(r"(ние|тие|рие|вие|ость|ство|счёт|путь|тяга|интерес|любовь|подготовка|"
                       r"близк\w+|принадлежать|привыкнуть|стремиться|тянуться)$")
# An image is named by an adjective or participle ("мутная", "разбитое") or an
# action in the infinitive ("потерять", "упасть").
IMAGE_WORD = re.compile(r"(ая|яя|ое|ее|ый|ий|ой|ые|ие|ую|юю|ть|ти|чь|ться|тись)$")


def undashed_meanings(line):
    """Images of a capital entry that run into their meaning with "к" and no
    dash: "ВОДА - чистая к здоровью, мутная к болезни", "ГРЯЗЬ - сплетни;
    упасть в грязь к позору"."""
    head, _, body = line.partition(DASH)
    return undashed_clauses(body, first_word(head)[:4])


def undashed_clauses(body, stem):
    """Clauses that name an image and go on to "к" and a meaning with no dash.
    A clause of plain prose with a "к" in it is not one: the image is a few
    words that open with an adjective, a participle, an infinitive or the
    headword (stem) itself, and nothing in them takes "к"."""
    found = []
    for clause in re.split(r"[,;:.] ", body):
        clause = clause.strip().rstrip(".")
        k = K.search(clause)
        if not k:
            continue
        if re.search(r"\s[-–—]\s", clause[:k.start() + 1]):
            continue  # "чистая - к удаче": the dash stands for the verb
        image = re.findall(r"[а-яё-]+", clause[:k.start()].lower())
        # "сон не к беде" needs no dash: a negation stands in its place.
        if not 1 <= len(image) <= 4 or image[-1] == "не" or any(GOVERNS_K.search(w) for w in image):
            continue
        if IMAGE_WORD.search(image[0]) or (stem and image[0].startswith(stem)):
            found.append(clause)
    return found


def repeated_meanings(logical_lines):
    counter = collections.Counter()
    for line in logical_lines:
        for part in line.split(DASH)[1:]:
            meaning = normalise(re.split(r"[;.]", part, 1)[0])
            if meaning:
                counter[meaning] += 1
    return counter


# ---------------------------------------------------------------------------
# Limits. Each check gives its findings as (what to show, the parts it is in).

COMMON_PAIRS = 4      # pairs a central image needs
CENTRAL_PAIRS = 6     # pairs one of the most central ("* ") needs
BIG_ENTRY = 7         # pairs that make an entry big
K_SHARE = 1 / 3       # of a big entry's meanings, at most this many open with "к"
PHRASE_WORDS = 4      # a phrase this long...
PHRASE_TIMES = 3      # ...may come this many times in the whole book
# Readings of the capital part with a "..., который ..." tail; the second
# edition had them in 29% of its entries.
WHICH_SHARE = 0.14

PARTS = ("alphabetical", "lunar", "short", "capital")
REWRITTEN = frozenset(("lunar", "short", "capital"))
# The parts each limit binds without --strict.
LIMITS = {
    "central": frozenset(),
    "single": frozenset(),
    "echo": REWRITTEN,
    "yo": REWRITTEN,
    "frames": frozenset(),
    "k-share": frozenset(),
    "phrases": REWRITTEN,
    "lunar-dash": REWRITTEN,
    "harm": REWRITTEN,
    "which": REWRITTEN,
    "orders": REWRITTEN,
}


def bare(head):
    return head.split(" (", 1)[0]


def central_thin(parts, central):
    """Central images with fewer pairs than they need; a pointer counts the
    pairs of the entry it leads to."""
    entries = {headword_of(e): e for e in parts["alphabetical"] + parts["pointers"]}
    by_bare = collections.defaultdict(list)
    for head in entries:
        by_bare[bare(head)].append(head)
    found = []
    for head, need in central.items():
        if head not in entries and len(by_bare.get(head, [])) == 1:
            head = by_bare[head][0]
        entry = entries.get(head)
        if entry is None:
            found.append((f"{head}: no entry", {"alphabetical"}))
            continue
        pointer = POINTER.match(entry)
        name = head
        if pointer:
            entry = entries[pointer.group(2)]
            name = f"{head} (см. {pointer.group(2)})"
        have = len(pairs_of("alphabetical", entry))
        if have < need:
            found.append((f"{name}: {have} of {need} pairs", {"alphabetical"}))
    return found


def single_pairs(parts):
    return [(headword_of(e), {"alphabetical"}) for e in parts["alphabetical"]
            if len(pairs_of("alphabetical", e)) == 1]


def echoing(parts):
    return [(f"{i.strip()} - {m.strip()}", {name}) for name in ("alphabetical", "short", "capital")
            for line in parts[name] for i, m in pairs_of(name, line) if echoes(i, m)]


def words_of(text):
    return re.findall(r"[а-яё]+(?:-[а-яё]+)*", text.lower())


# Pairs that are two words, not one word spelt two ways: "всё" and "все",
# "чём" and "чем", "вёдро" (fair weather) and "ведро", "черт" (of "черта").
YO_HOMOGRAPHS = {"все", "всем", "чем", "ведро", "зерна", "узнаете", "черт", "небо", "берет",
                 "осел", "слез", "падеж", "совершенный", "чем-то", "чем-нибудь"}


def yo_twice(parts):
    """Words written with ё in one place and with е in another."""
    seen = collections.defaultdict(set)
    for name in PARTS:
        for line in parts[name]:
            for word in words_of(line):
                seen[word].add(name)
    found = []
    for word in sorted(seen):
        plain = word.replace("ё", "е")
        if plain != word and plain in seen and plain not in YO_HOMOGRAPHS:
            found.append((f"{word} / {plain}", seen[word] | seen[plain]))
    return found


def opening_frames(entry):
    return tuple(first_word(m) for _, m in pairs_of("alphabetical", entry))


def big_entries(parts):
    return [e for e in parts["alphabetical"] if len(pairs_of("alphabetical", e)) >= BIG_ENTRY]


def same_frames(parts):
    """Big entries whose meanings open with the same words in the same order."""
    groups = collections.defaultdict(list)
    for entry in big_entries(parts):
        groups[opening_frames(entry)].append(headword_of(entry))
    return [(f"{', '.join(heads)}: {' / '.join(frames)}", {"alphabetical"})
            for frames, heads in groups.items() if len(heads) > 1]


def k_heavy(parts):
    found = []
    for entry in big_entries(parts):
        frames = opening_frames(entry)
        k = frames.count("к")
        if k > K_SHARE * len(frames):
            found.append((f"{headword_of(entry)}: {k} of {len(frames)}", {"alphabetical"}))
    return found


# Words too common to make a phrase: a run of four counts only when two of its
# words are not among them ("о том, что вы" is grammar, "к перемене погоды в
# доме" a phrase).
FUNCTION_WORDS = set("""
а без бы в во вам вас ваш ваша ваше вашей ваши вами вы да для до его её ее если же за и из или
их к ко как ли на над не нет ни но о об обо он она они оно от по под при про с со так также
то того тоже том тому у уже что чтобы это этого этом эту эта этот все всё всего всем чем чём
который которая которое которые которого которой которым которых когда где там тут вот лишь
себя себе собой свой своя своё свое свои своего своей своим своих свою сам сама сами самой
""".split())


def repeated_phrases(parts):
    counts = collections.Counter()
    where = collections.defaultdict(set)
    for name in PARTS:
        for line in parts[name]:
            for piece in re.split(r"[.;:!?()]|\s[-–—]\s", line):
                words = [w.replace("ё", "е") for w in words_of(piece)]
                for i in range(len(words) - PHRASE_WORDS + 1):
                    run = tuple(words[i:i + PHRASE_WORDS])
                    if sum(w not in FUNCTION_WORDS for w in run) >= 2:
                        counts[run] += 1
                        where[run].add(name)
    return [(f'"{" ".join(run)}" {n} times ({", ".join(p for p in PARTS if p in where[run])})',
             where[run]) for run, n in counts.most_common() if n > PHRASE_TIMES]


def lunar_undashed(parts):
    """Lunar days that leave a verb out without the dash that stands for it:
    "о воде: чистая к удаче" for "чистая - к удаче"."""
    return [(f"day {n}: {clause}", {"lunar"}) for n, para in enumerate(parts["lunar"], 1)
            for clause in undashed_clauses(para.split(". ", 1)[1], "")]


# A dream book may warn the dreamer, but it does not foretell a named person's
# illness or death, promise a recovery, a diagnosis or how a birth will go, or
# cast a people or a sex as deceivers.
KIN = (r"(отец|отца|отцу|отцом|отце|мать|матери|матерью|мам[аыеуой]|муж|мужа|мужу|мужем|"
       r"жена|жены|жене|жену|женой|сын\w*|доч\w+|брат\w*|сестр\w*|ребён\w+|ребен\w+|"
       r"дет(и|ей|ям|ьми|ях)|родствен\w+|родн(я|и|е|ю|ёй|ей)|бабушк\w+|дедушк\w+|деда|внук\w*|"
       r"свекр\w+|свекров\w+|тёщ\w+|тещ\w+|тест[яюеь]\w*|старш\w+ в роду|близк\w+|любим\w+)")
ILL = (r"(болезн\w*|боле(ет|ют|ть|л|ла)|болен|больн\w*|заболе\w*|хвор\w*|недуг\w*|смерт\w*|"
       r"умр\w+|умер\w*|гибел\w+|погиб\w*|кончин\w+|похорон\w*|покойни\w+|бед[аыеуой]?|"
       r"несчаст\w+|траур\w*)")
PEOPLES = r"(цыган\w*|евре\w+|жид(?!к)\w*|татар\w*|турок|турк\w*|армян\w*|грузин\w*|китай\w*)"
DECEIT = r"(обман\w*|обмануть|вор\w*|краж\w*|хитр\w*|мошен\w*|плут\w*|надува\w*|коварн\w*)"
HARM = [(name, re.compile(rf"(?<!\w)(?:{pattern})(?!\w)", re.IGNORECASE)) for name, pattern in (
    ("harm to a named person", rf"{ILL}\s(?:\w+\s){{0,3}}{KIN}|{KIN}\s(?:\w+\s){{0,2}}{ILL}"),
    ("harm to a named person", rf"(потер|утрат)\w*\s(?:\w+\s)?{KIN}"),
    ("a recovery promised", r"выздоров\w*|исцел\w*|излеч\w*|(?<!не\s)вылеч\w*|"
                            r"(хворь|болезнь|недуг)\s(отступит|уйд[её]т|пройд[её]т)|"
                            r"(тело|здоровье)\sваше\sв\sпорядке|ваше\s(тело|здоровье)\sв\sпорядке"),
    ("a diagnosis", r"диагноз\w*"),
    ("a birth foretold", r"здоров(ый|ого|ому|ым|ые|ых|ая|ую|ой)\s(малыш|ребён|ребен|младен|"
                         r"дет|сын|доч|потомств)\w*|рожд\w+\s(сына|дочери|мальчика|девочки|"
                         r"двойни|наследника)|род(ит|ят|ится|ятся)\w*\s(сын|доч|мальчик|девоч)\w*"),
    ("a sex cast as deceivers", r"(женск|мужск|бабь)\w*\s(интриг|коварств|хитрост|обман|"
                                r"козн|измен)\w*"),
)]
PEOPLE = re.compile(rf"(?<!\w){PEOPLES}(?!\w)", re.IGNORECASE)
DECEIVE = re.compile(rf"(?<!\w){DECEIT}(?!\w)", re.IGNORECASE)


def harmful(parts):
    """Readings that break the rule above. Only what a reading foretells is
    looked at: the image "муж болен" may be dreamt, "к болезни мужа" may not be
    read; in the lunar days, a clause opening with "если" tells the dream."""
    found = []

    def look(name, image, meaning, show):
        for label, pattern in HARM:
            if pattern.search(meaning):
                found.append((f"{label}: {show}", {name}))
                return
        if PEOPLE.search(image + " " + meaning) and DECEIVE.search(meaning):
            found.append((f"a people cast as deceivers: {show}", {name}))

    for name in ("alphabetical", "short", "capital"):
        for line in parts[name]:
            for image, meaning in pairs_of(name, line):
                look(name, image, meaning, f"{image.strip()} - {meaning.strip()}")
    for n, para in enumerate(parts["lunar"], 1):
        for clause in re.split(r"(?<=[.;:,!?])\s", para.split(". ", 1)[1]):
            if not clause.lower().startswith("если"):
                look("lunar", "", clause, f"day {n}: {clause}")
    return found


def which_tails(parts):
    return [(line[:70], {"capital"}) for line in parts["capital"]
            if re.search(r",\s(?:\w+\s)?котор\w+", line.partition(DASH)[2])]


YOU = re.compile(r"(?<!\w)(вы|вас|вам|вами|ваш\w*)(?!\w)", re.IGNORECASE)
# An order opens a clause with a verb of the imperative: "держитесь", "не спешите".
ORDER = re.compile(r"(?:^|[,;:.!?]\s)(?:не\s)?[а-яё]+(?:ите|йте|ьте)(?:сь)?(?!\w)", re.IGNORECASE)


def orders(parts):
    """Capital readings that tell the reader what to do without once
    speaking to them, so that the dream seems to give orders."""
    return [(line[:70], {"capital"}) for line in parts["capital"]
            if not YOU.search(line.partition(DASH)[2]) and ORDER.search(line.partition(DASH)[2])]


def limits(parts, central):
    """(key, title, findings, how many are allowed)."""
    which = which_tails(parts)
    return [
        ("central", "central images with too few pairs", central_thin(parts, central), 0),
        ("single", "alphabetical entries with a single pair", single_pairs(parts), 0),
        ("echo", "meanings that echo their image", echoing(parts), 0),
        ("yo", "words written with ё and without", yo_twice(parts), 0),
        ("frames", f"big entries ({BIG_ENTRY} pairs or more) opening their meanings alike",
         same_frames(parts), 0),
        ("k-share", 'big entries with more than a third of their meanings opening with "к"',
         k_heavy(parts), 0),
        ("phrases", f"phrases of {PHRASE_WORDS} words used more than {PHRASE_TIMES} times",
         repeated_phrases(parts), 0),
        ("lunar-dash", "lunar days, a verb left out with no dash", lunar_undashed(parts), 0),
        ("harm", "readings that foretell harm to a named person, promise a recovery or a birth, "
                 "or cast a people or a sex as deceivers", harmful(parts), 0),
        ("which", f'capital part, readings with a "..., который" tail (of {len(parts["capital"])})',
         which, int(WHICH_SHARE * len(parts["capital"]))),
        ("orders", 'capital part, readings that give orders without "вы"', orders(parts), 0),
    ]


def check_limits(parts, central, strict, full):
    """Prints each limited figure and what breaks it; returns True when a
    binding limit is broken."""
    broken = False
    for key, title, found, allowed in limits(parts, central):
        print(f"{title}: {len(found)} (at most {allowed})")
        for text, _ in (found if full else found[:12]):
            print(f"  {text}")
        if len(found) <= allowed:
            continue
        binding = found if strict else [f for f in found if f[1] <= LIMITS[key]]
        if len(binding) > allowed:
            broken = True
            print(f"error: {title}: {len(binding)}, at most {allowed}", file=sys.stderr)
        else:
            print(f"warning: {title}: {len(found)}, at most {allowed}", file=sys.stderr)
    return broken


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source", nargs="?", default=ROOT / "resources" / "dictionary", type=Path)
    parser.add_argument("-o", "--output", type=Path, default=ROOT / "resources" / "dictionary.txt")
    parser.add_argument("--check", action="store_true",
                        help="compare the built text with OUTPUT instead of writing it")
    parser.add_argument("--strict", action="store_true",
                        help="fail on every limit in every part, not only the binding ones")
    parser.add_argument("--full", action="store_true",
                        help="list everything that breaks a limit, not the first dozen")
    args = parser.parse_args()

    try:
        lines, parts = build(args.source)
        central = load_central(args.source)
    except (SourceError, OSError, UnicodeDecodeError) as err:
        print(f"error: {err}", file=sys.stderr)
        return 1
    text = "\n".join(lines) + "\n"

    if args.check:
        try:
            current = args.output.read_bytes().decode("utf-8")
        except (OSError, UnicodeDecodeError) as err:
            print(f"error: {err}", file=sys.stderr)
            return 1
        if current != text:
            have = current.split("\n")
            for n, (a, b) in enumerate(zip(have, text.split("\n")), 1):
                if a != b:
                    break
            else:
                n, a, b = min(len(have), len(lines)) + 1, "(end)", "(end)"
            print(f"error: {args.output} is not what the sources build; line {n}:\n"
                  f"  has:   {a!r}\n  built: {b!r}\n"
                  f"rebuild it with {Path(sys.argv[0]).name}", file=sys.stderr)
            return 1
        print(f"{args.output} is what the sources build")
    else:
        # A write cut short must not leave half a dictionary behind.
        args.output.parent.mkdir(parents=True, exist_ok=True)
        partial = args.output.with_name(args.output.name + ".part")
        with open(partial, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        os.replace(partial, args.output)
        print(f"written {args.output}")

    report(lines, parts)
    return 1 if check_limits(parts, central, args.strict, args.full) else 0


if __name__ == "__main__":
    # The figures are often piped into head or less; a closed pipe just ends the run.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
