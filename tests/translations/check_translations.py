#!/usr/bin/env python3
"""Checks that every text of the program goes through the translation and is translated.

  check_translations.py ROOT        checks the tree at ROOT
  check_translations.py --self-test shows on small trees that each kind of fault is caught

Faults: a text of the program that the English translation does not hold (or holds no longer),
an unfinished or empty translation, a placeholder lost in translation, and a Chinese string
literal in the code outside the translation calls. The message list is refreshed with the same
script a developer runs (scripts/update-translations.sh), into a temporary file.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

CJK = re.compile(r"[\u3000-\u303f\u4e00-\u9fff\uff00-\uffef]")
LITERAL = re.compile(r'"(?:[^"\\\n]|\\.)*"')
# A literal is translated when it is the text argument of one of these calls.
TRANSLATED = re.compile(
    r"(?:\btranslate|\btr|\bQT_TRANSLATE_NOOP|\bQT_TR_NOOP)\s*\(\s*(?:\"[^\"]*\"\s*,\s*)?$")
# Font family names asked for by name; they are names, not texts.
FONT_NAMES = {"幼圆", "方正姚体"}


def messages(ts_path):
    """{(context, source): (translation, finished)} of a .ts file."""
    out = {}
    root = ET.parse(ts_path).getroot()
    for context in root.findall("context"):
        name = context.findtext("name")
        for m in context.findall("message"):
            t = m.find("translation")
            finished = t is not None and t.get("type") not in ("unfinished", "vanished", "obsolete")
            out[(name, m.findtext("source"))] = ((t.text or "") if t is not None else "", finished)
    return out


def strip_comments(code):
    """The code with comments blanked out, string literals kept, line breaks kept."""
    out = []
    i = 0
    n = len(code)
    while i < n:
        c = code[i]
        if code.startswith("//", i):
            j = code.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif code.startswith("/*", i):
            j = code.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * code.count("\n", i, j))
            i = j
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and code[j] != c and code[j] != "\n":
                j += 2 if code[j] == "\\" else 1
            out.append(code[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def untranslated_literals(src_root):
    faults = []
    for folder, _, files in os.walk(src_root):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                code = strip_comments(f.read())
            for m in LITERAL.finditer(code):
                text = m.group(0)[1:-1]
                if not CJK.search(text) or text in FONT_NAMES:
                    continue
                before = code[max(0, m.start() - 200):m.start()]
                if TRANSLATED.search(before):
                    continue
                line = code.count("\n", 0, m.start()) + 1
                faults.append(f"{os.path.relpath(path, src_root)}:{line}: Chinese text outside "
                              f"the translation: \"{text}\"")
    return faults


def check(root):
    faults = []
    ts = os.path.join(root, "translations", "tavix_en.ts")
    committed = messages(ts)
    with tempfile.TemporaryDirectory() as work:
        fresh_path = os.path.join(work, "tavix_en.ts")
        subprocess.run([os.path.join(root, "scripts", "update-translations.sh"), fresh_path],
                       check=True)
        fresh = messages(fresh_path)
    for key in sorted(set(fresh) - set(committed), key=str):
        faults.append(f"not in the translation: [{key[0]}] {key[1]}")
    for key in sorted(set(committed) - set(fresh), key=str):
        faults.append(f"in the translation but no longer in the program: [{key[0]}] {key[1]}")
    for key, (text, finished) in sorted(committed.items(), key=str):
        if key not in fresh:
            continue
        if not finished or not text.strip():
            faults.append(f"unfinished translation: [{key[0]}] {key[1]}")
        for placeholder in set(re.findall(r"%\d", key[1])):
            if placeholder not in text:
                faults.append(f"translation lost {placeholder}: [{key[0]}] {key[1]}")
    faults += untranslated_literals(os.path.join(root, "src"))
    return faults


def self_test():
    here = os.path.dirname(os.path.abspath(__file__))
    repo = os.path.dirname(os.path.dirname(here))
    good_code = ('#include <QCoreApplication>\n'
                 'QString a() { return QCoreApplication::translate("W", "放大"); }\n'
                 '// 注释 "不算"\n'
                 'const char* font = "幼圆";\n')
    good_ts = ('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n'
               '<TS version="2.1" language="en" sourcelanguage="zh_CN">\n<context>\n'
               '    <name>W</name>\n    <message>\n        <source>放大</source>\n'
               '        <translation>Zoom in</translation>\n    </message>\n</context>\n</TS>\n')
    cases = [
        ("a translated tree passes", good_code, good_ts, None),
        ("a new text not in the translation",
         good_code + 'QString b() { return QCoreApplication::translate("W", "缩小"); }\n',
         good_ts, "not in the translation: [W] 缩小"),
        ("a Chinese literal outside the translation",
         good_code + 'QString c() { return QStringLiteral("保存"); }\n', good_ts,
         'Chinese text outside the translation: "保存"'),
        ("an unfinished translation", good_code,
         good_ts.replace("<translation>Zoom in", '<translation type="unfinished">Zoom in'),
         "unfinished translation: [W] 放大"),
        ("an empty translation", good_code,
         good_ts.replace("<translation>Zoom in", "<translation>"),
         "unfinished translation: [W] 放大"),
        ("a text the program lost", good_code.replace("放大", "放 大"), good_ts,
         "no longer in the program: [W] 放大"),
    ]
    failed = 0
    for name, code, ts, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "src", "ui"))
            os.makedirs(os.path.join(root, "scripts"))
            os.makedirs(os.path.join(root, "translations"))
            shutil.copy(os.path.join(repo, "scripts", "update-translations.sh"),
                        os.path.join(root, "scripts"))
            with open(os.path.join(root, "src", "ui", "categories.tsv"), "w") as f:
                f.write("# key\tprefix\n")
            with open(os.path.join(root, "src", "ui", "a.cpp"), "w", encoding="utf-8") as f:
                f.write(code)
            with open(os.path.join(root, "translations", "tavix_en.ts"), "w",
                      encoding="utf-8") as f:
                f.write(ts)
            faults = check(root)
        ok = (not faults) if expected is None else any(expected in x for x in faults)
        print(("PASS " if ok else "FAIL ") + name + ("" if ok else f": {faults}"))
        failed += 0 if ok else 1
    return failed


def main():
    if sys.argv[1:] == ["--self-test"]:
        return 1 if self_test() else 0
    faults = check(sys.argv[1])
    for f in faults:
        print(f)
    if faults:
        print("Refresh the message list with scripts/update-translations.sh, then translate the "
              "new entries in translations/tavix_en.ts.")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
