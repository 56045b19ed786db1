#!/usr/bin/env python3
"""Every routine of the routine table has its page in the reference: its
arguments (by the names its registration declares, in that order), its value,
the public variables it reads and a one-line example that quern-demo runs (and
whose value is the one the page says, where it says one); Doxygen warns of no
undocumented routine and of nothing else.

  reference_test.py DOXYFILE QUERN_DEMO     (exit 77: no Doxygen, or the reference is not configured)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SECTIONS = {"Arguments:": "arguments", "Value:": "value", "Public variables read:": "reads", "Example:": "example"}


def routines(demo):
    """(module, name, [argument names]) of every routine quern-demo lists, the
    application's own left out (the application defines it, not the library)."""
    out = subprocess.run([demo, "--list"], check=True, capture_output=True, text=True).stdout
    found, module = [], None
    for line in out.splitlines():
        if re.fullmatch(r"[A-Z0-9_]+", line):
            module = line
            continue
        m = re.match(r"  ([A-Za-z0-9_]+)\(", line)
        if not m or module == "APPLICATION":
            continue
        # The arguments run to the bracket that closes the call's.
        depth, end = 1, m.end()
        while depth:
            depth += {"(": 1, ")": -1}.get(line[end], 0)
            end += 1
        names, piece, depth = [], "", 0
        for ch in line[m.end():end - 1] + ",":  # split at the commas outside {...}
            if ch == "{":
                depth += 1
            elif ch == "}":
                depth -= 1
            if ch == "," and depth == 0:
                piece = piece.strip().strip("[]").lstrip("@").strip("[] ")
                # An argument the listing writes by its shape ({{label}, ...}) has no name to check.
                if piece and not piece.startswith("{"):
                    names.append(piece)
                piece = ""
            else:
                piece += ch
        found.append((module, m.group(1), names))
    return found


def text_of(node):
    return "".join(node.itertext()) if node is not None else ""


def sections(member):
    """The parts of a member's comment: arguments (their code spans), return,
    reads, example (its code spans and text)."""
    parts = {}
    for sect in member.iter("simplesect"):
        if sect.get("kind") == "par":
            title = text_of(sect.find("title")).strip()
            if title in SECTIONS:
                body = [p for p in sect.findall("para")]
                parts[SECTIONS[title]] = {
                    "text": " ".join(text_of(p) for p in body).strip(),
                    "code": [text_of(c) for p in body for c in p.iter("computeroutput")],
                }
    return parts


def main():
    doxyfile, demo = sys.argv[1], sys.argv[2]
    doxygen = shutil.which("doxygen")
    if doxygen is None or not os.path.exists(doxyfile):
        print("no Doxygen, or the reference is not configured (apt-get install doxygen)")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        # The build's own configuration, with every undocumented member warned of.
        with open(doxyfile, encoding="utf-8") as f:
            config = f.read()
        config += f"""
OUTPUT_DIRECTORY = {tmp}
GENERATE_HTML = NO
GENERATE_XML = YES
XML_PROGRAMLISTING = NO
EXTRACT_ALL = NO
WARNINGS = YES
WARN_IF_UNDOCUMENTED = YES
WARN_LOGFILE = {tmp}/warnings.txt
"""
        subprocess.run([doxygen, "-"], input=config, text=True, check=True, capture_output=True)
        with open(f"{tmp}/warnings.txt", encoding="utf-8") as f:
            warnings = f.read().splitlines()
        members = {}
        for member in ET.parse(f"{tmp}/xml/namespacequern.xml").getroot().iter("memberdef"):
            if member.get("kind") == "function":
                members.setdefault(text_of(member.find("name")), []).append(member)

        table = routines(demo)
        names = {name for _, name, _ in table}
        for line in warnings:
            if "is not documented" not in line:
                failures.append(f"Doxygen: {line}")
                continue
            # Helpers and types the headers leave undocumented are no routines.
            undocumented = re.search(r"Member ([A-Za-z0-9_]+)\(", line)
            if undocumented is not None and undocumented.group(1) in names:
                failures.append(f"an undocumented routine: {line}")

        for module, name, arguments in table:
            where = f"{module} {name}"
            # One declaration of the name carries the page (an overload may add a variant).
            pages = [sections(m) for m in members.get(name, [])]
            page = next((p for p in pages if "example" in p), pages[0] if pages else None)
            if page is None:
                failures.append(f"{where}: no C++ function of this name in a public header")
                continue
            for part in ("arguments", "value", "reads", "example"):
                if part not in page:
                    failures.append(f"{where}: no {part}")
            if "arguments" in page:
                named = iter(page["arguments"]["code"])
                missing = [a for a in arguments if not any(a == c for c in named)]
                if missing:
                    failures.append(f"{where}: the arguments do not name {missing} in the declared order "
                                    f"(named: {page['arguments']['code']})")
            if "example" in page:
                failures += check_example(where, demo, page["example"], tmp)
    for f in failures:
        print("FAIL", f)
    print(f"{len(table)} routines, {len(failures)} failures")
    return 1 if failures else 0


def check_example(where, demo, example, folder):
    """The example's first code span runs in quern-demo (headless, keys typed
    as Esc) unless it is C++ (quern::...); "gives `V`" says the value it prints."""
    if not example["code"]:
        return [f"{where}: the example shows no call"]
    expression = example["code"][0]
    if expression.startswith("quern::"):
        return []  # a C++ call, for a routine whose arguments a script cannot write
    run = subprocess.run([demo, "--headless", "--", expression], capture_output=True, text=True, cwd=folder,
                         timeout=60)
    # 3: the keys ran out, as they do for a routine that waits for one.
    if run.returncode not in (0, 3):
        return [f"{where}: the example {expression} ends with {run.returncode}: {run.stderr.strip()}"]
    if " gives " in example["text"]:
        if len(example["code"]) < 2:
            return [f"{where}: the example says it gives a value but shows none"]
        value = run.stdout.splitlines()[0] if run.stdout else ""
        if value != example["code"][1]:
            return [f"{where}: the example {expression} gives {value}, the page says {example['code'][1]}"]
    return []


if __name__ == "__main__":
    sys.exit(main())
