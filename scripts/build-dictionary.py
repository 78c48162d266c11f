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

Usage: scripts/build-dictionary.py [SOURCE_DIR] [-o OUTPUT] [--check]

With --check nothing is written: the text is built in memory and compared with
OUTPUT; the exit status is 1 when they differ, so that an edit of
resources/dictionary.txt by hand, or a source edit without a rebuild, is found.
Either way the script prints the figures an editor of the text wants to see:
size, pairs per entry, how meanings open, meanings and headwords repeated,
and the pairs to rewrite (two "к" in one breath, a meaning that echoes its
image, "ты" for "вы", an image run into its meaning with no dash).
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
    entries.sort(key=lambda e: sort_key(headword_of(e)))
    return entries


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
        "alphabetical": alphabetical,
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


def echoes(image, meaning):
    """Words of the image that the meaning only repeats ("потерять кепку -
    к мелкой потере")."""
    def stems(text):
        return {w[:5] for w in re.findall(r"[а-яё]+", text.lower().replace("ё", "е")) if len(w) >= 5}
    return stems(image) & stems(meaning)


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
    show("meanings that echo their image", [f"{i.strip()} - {m.strip()}" for name, line in every
                                           for i, m in pairs_of(name, line) if echoes(i, m)])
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
                       r"принадлежать|привыкнуть|стремиться|тянуться)$")
# An image is named by an adjective or participle ("мутная", "разбитое") or an
# action in the infinitive ("потерять", "упасть").
IMAGE_WORD = re.compile(r"(ая|яя|ое|ее|ый|ий|ой|ые|ие|ую|юю|ть|ти|чь|ться|тись)$")


def undashed_meanings(line):
    """Images of a capital entry that run into their meaning with "к" and no
    dash: "ВОДА - чистая к здоровью, мутная к болезни", "ГРЯЗЬ - сплетни;
    упасть в грязь к позору". A clause of plain prose with a "к" in it is not
    one: the image is a few words that open with an adjective, a participle,
    an infinitive or the headword itself, and nothing in them takes "к"."""
    head, _, body = line.partition(DASH)
    stem = first_word(head)[:4]
    found = []
    for clause in re.split(r"[,;:] ", body):
        clause = clause.strip()
        k = K.search(clause)
        if not k:
            continue
        image = re.findall(r"[а-яё-]+", clause[:k.start()].lower())
        if not 1 <= len(image) <= 4 or any(GOVERNS_K.search(w) for w in image):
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source", nargs="?", default=ROOT / "resources" / "dictionary", type=Path)
    parser.add_argument("-o", "--output", type=Path, default=ROOT / "resources" / "dictionary.txt")
    parser.add_argument("--check", action="store_true",
                        help="compare the built text with OUTPUT instead of writing it")
    args = parser.parse_args()

    try:
        lines, parts = build(args.source)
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
    return 0


if __name__ == "__main__":
    # The figures are often piped into head or less; a closed pipe just ends the run.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
