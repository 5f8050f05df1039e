#!/usr/bin/env python3
"""Checks the documents against the code.

Everything is read out of the sources, never out of a list kept here:

- every switch of the switch table (cmdline/switches.cc) must have its
  line in the usage screen (cmdline/usage.txt), one name of each switch at
  least, and every name must be in OPTIONS of tolvane(1) and in the switch
  table of the user's guide (doc/guide.md);
- every word the tool answers outside the switch table (a "--word" literal
  of cmdline/ or run/, such as --help) must be in OPTIONS of tolvane(1) and
  in the guide's "Switches";
- every exit status of the ExitStatus enumeration (diag/abort.h) must be in
  EXIT STATUS of tolvane(1), in the exit status table of the guide and
  among the statuses that "The first run" of the README names;
- every reason form the tool writes as a "tolvane: " line must be in
  DIAGNOSTICS of tolvane(1);
- every exit status of tolvane-archiver (the kCompanion constants of
  companion/companion.h) must be in EXIT STATUS of tolvane-archiver(1).

A reason form is the text of a call of report_error, report_failure or
failure_reason in the tool's sources, with what the call takes its words
from: the string literals among its arguments, the named text constants it
passes, the literals of the functions of the same file whose result it
passes, and, when its format is nothing but conversions, the literals of the
function that composes the text. Each literal is split at its printf
conversions (%s, %d, %03d): the fixed words between them must stand in the
manual page in that order on one line (a paragraph or an entry's tag), with
anything between them, where the page shows the value as a placeholder
("tolvane: cannot read file: Permission denied").

Run: check_docs.py SOURCE_DIR. Prints each fault and ends with 1 when there
is one; prints what it checked and ends with 0 otherwise.
"""
import os
import re
import subprocess
import sys

# The folders of the tool's own code (the companion has its own page).
TOOL_FOLDERS = ("platform", "diag", "dos", "engine", "cmdline", "archiver", "locate", "run")
REPORTERS = ("report_error", "report_failure", "failure_reason")
# Where the reporters are defined, not called.
REPORTER_HOME = os.path.join("diag", "report.cc")

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
CONVERSION = re.compile(r"%[-+ #0]*\d*(?:\.\d+)?[a-zA-Z]+")
CONSTANT = re.compile(r"\bk[A-Z]\w*")
CALL = re.compile(r"\b([a-z_]\w*)\s*\(")
FUNCTION = re.compile(r"^[A-Za-z][\w:<>,\s\*&]*?\b(\w+)\(([^;{}()]*)\)\s*(?:const\s*)?\{", re.M)


def strip_comments(text):
    """The text with its comments blanked out, literals and offsets kept."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < len(text) and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = len(text) if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def closing(text, start, opening="(", close=")"):
    """The offset just after the bracket that closes the one at |start|."""
    depth = 0
    i = start
    while i < len(text):
        c = text[i]
        if c == '"':
            i = LITERAL.match(text, i).end()
            continue
        if c == "'":
            i = text.index("'", i + 2 if text[i + 1] == "\\" else i + 1) + 1
            continue
        if c == opening:
            depth += 1
        elif c == close:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    raise ValueError("unbalanced %s at %d" % (opening, start))


def unescape(literal):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), literal)


def literals(text):
    """The string literals of |text|, adjacent ones joined as C++ joins them."""
    found = []
    pos = 0
    while True:
        m = LITERAL.search(text, pos)
        if m is None:
            return found
        value = unescape(m.group(1))
        end = m.end()
        while True:
            n = re.compile(r'\s*"((?:[^"\\\n]|\\.)*)"').match(text, end)
            if n is None:
                break
            value += unescape(n.group(1))
            end = n.end()
        found.append(value)
        pos = end


class Source:
    """One source file: its text without comments, its functions and constants."""

    def __init__(self, path, rel):
        with open(path, encoding="utf-8") as f:
            self.text = strip_comments(f.read())
        self.rel = rel
        self.functions = []  # (name, parameters, body start, body end)
        for m in FUNCTION.finditer(self.text):
            brace = m.end() - 1
            try:
                end = closing(self.text, brace, "{", "}")
            except ValueError:
                continue
            params = [p.split()[-1].strip("*&") for p in m.group(2).split(",") if p.strip()]
            self.functions.append((m.group(1), params, brace, end))
        self.constants = {}
        for m in re.finditer(r"\b(k[A-Z]\w*)\s*\[\s*\]\s*=\s*((?:\"(?:[^\"\\\n]|\\.)*\"\s*)+);", self.text):
            self.constants[m.group(1)] = "".join(literals(m.group(2)))

    def line_of(self, offset):
        return self.text.count("\n", 0, offset) + 1

    def enclosing(self, offset):
        for function in self.functions:
            if function[2] < offset < function[3]:
                return function
        return None

    def body(self, name):
        for function in self.functions:
            if function[0] == name:
                return self.text[function[2]:function[3]]
        return None


def split_top_level(text, separator):
    """The parts of |text| between the |separator| characters that stand
    outside every literal and bracket."""
    parts, depth, start, i = [], 0, 0, 0
    while i < len(text):
        c = text[i]
        if c == '"':
            i = LITERAL.match(text, i).end()
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == separator and depth == 0:
            parts.append(text[start:i])
            start = i + 1
        i += 1
    parts.append(text[start:])
    return parts


def split_arguments(text):
    """The top-level arguments of a call's argument text (without brackets)."""
    return split_top_level(text, ",")


def words_of(expression, source, sources):
    """The texts that |expression| takes its words from: its literals, the
    named text constants it names, and the literals of the functions of the
    same file whose result it passes."""
    texts = list(literals(expression))
    for name in CONSTANT.findall(expression):
        for s in [source] + sources:
            if name in s.constants:
                texts.append(s.constants[name])
                break
    for m in CALL.finditer(expression):
        body = source.body(m.group(1))
        if body is not None:
            texts.extend(literals(body))
    return texts


def as_format(expression, source=None, given=None):
    """An argument as a format: a literal as it is, a concatenation with its
    other operands as %s, the call of a function of |source| that returns
    one concatenation as that concatenation with its parameters filled in,
    anything else as %s; None for nullptr. |given| maps parameter names to
    their formats."""
    given = given or {}
    expression = expression.strip()
    if expression == "nullptr":
        return None
    if expression.endswith(".c_str()"):
        expression = expression[:-len(".c_str()")].strip()
    while expression.startswith("(") and closing(expression, 0) == len(expression):
        expression = expression[1:-1].strip()
    if expression in given:
        return given[expression]
    call = re.match(r"(\w+)\s*\(", expression)
    if call and source is not None and closing(expression, call.end() - 1) == len(expression):
        for name, params, start, end in source.functions:
            body = source.text[start + 1:end - 1].strip()
            if name == call.group(1) and body.startswith("return ") and body.count(";") == 1:
                arguments = split_arguments(expression[call.end():-1])
                inner = {p: as_format(a, source) or "" for p, a in zip(params, arguments)}
                return as_format(body[len("return "):-1], source, inner)
    if not expression.startswith('"') and " + " not in expression:
        return "%s"
    pieces = []
    operands = split_top_level(expression, "+")
    for operand in operands:
        operand = operand.strip()
        inner = re.match(r"std::string\((.*)\)$", operand)
        if inner:
            operand = inner.group(1).strip()
        found = literals(operand) if operand.startswith('"') else []
        pieces.append(found[0] if found else given.get(operand, "%s"))
    return "".join(pieces)


def reason_forms(root):
    """Every reason form of the tool: (file:line, its texts)."""
    sources = []
    for folder in TOOL_FOLDERS:
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if name.endswith(".cc") and not name.endswith("_test.cc"):
                rel = os.path.join(folder, name)
                sources.append(Source(os.path.join(root, rel), rel))
    forms = []
    for source in sources:
        if source.rel == REPORTER_HOME:
            continue
        for m in re.finditer(r"\b(%s)\s*\(" % "|".join(REPORTERS), source.text):
            open_at = m.end() - 1
            arguments = source.text[open_at + 1:closing(source.text, open_at) - 1]
            texts = words_of(arguments, source, sources)
            function = source.enclosing(m.start())
            given = split_arguments(arguments)
            first = given[0]
            format_literals = literals(first)
            if m.group(1) != "report_error" and len(given) == 3:
                # "what name: reason", each part's literals in their places.
                parts = [as_format(part, source) for part in given]
                form = " ".join(p for p in parts[:2] if p is not None)
                if parts[2] is not None:
                    form += ": " + parts[2]
                texts = [form] + [t for t in texts if t not in form]
            if format_literals and not CONVERSION.sub("", format_literals[0]).strip() and function:
                # The format is only conversions: the text is composed in the
                # function that calls it.
                texts = [t for t in texts if t not in format_literals]
                texts.extend(literals(source.text[function[2]:function[3]]))
            if function:
                # A parameter passed on: the words its callers give it.
                for index, parameter in enumerate(function[1]):
                    if not re.search(r"\b%s\b" % re.escape(parameter), arguments):
                        continue
                    for other in sources:
                        for call in re.finditer(r"\b%s\s*\(" % re.escape(function[0]), other.text):
                            if other is source and function[2] <= call.start() < function[3]:
                                continue
                            if other.enclosing(call.start()) is None:
                                continue  # the definition itself
                            at = call.end() - 1
                            given = split_arguments(other.text[at + 1:closing(other.text, at) - 1])
                            if index < len(given):
                                texts.extend(words_of(given[index], other, sources))
            where = "%s:%d" % (source.rel, source.line_of(m.start()))
            texts = [t for t in texts if re.search(r"[A-Za-z]{2}", CONVERSION.sub("", t))]
            if texts:
                forms.append((where, texts))
    return forms


def fixed_words(text):
    """The pieces of a format between its conversions, as the page shows them."""
    pieces = []
    for piece in CONVERSION.split(text.replace("%%", "%")):
        piece = " ".join(piece.split()).strip(" :;,")
        if re.search(r"[A-Za-z]", piece):
            pieces.append(piece)
    return pieces


def render(page):
    """The manual page as text, one line for each paragraph or tag."""
    result = subprocess.run(["groff", "-man", "-Tascii", "-rLL=5000n", "-rHY=0", "-P-cbou", page],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    return result.stdout.decode("ascii", "replace")


def section(text, title):
    """The lines of the section |title| of a rendered page."""
    m = re.search(r"^%s\n(.*?)(?=^[A-Z][A-Z ]+\n|\Z)" % re.escape(title), text, re.M | re.S)
    return m.group(1) if m else ""


def markdown_section(text, title):
    m = re.search(r"^## %s\n(.*?)(?=^## |\Z)" % re.escape(title), text, re.M | re.S)
    return m.group(1) if m else ""


def main():
    root = sys.argv[1]
    faults = []
    read = lambda rel: open(os.path.join(root, rel), encoding="utf-8").read()
    page = render(os.path.join(root, "doc", "tolvane.1"))
    options, statuses, diagnostics = (section(page, t) for t in ("OPTIONS", "EXIT STATUS", "DIAGNOSTICS"))
    guide = read(os.path.join("doc", "guide.md"))
    usage = read(os.path.join("cmdline", "usage.txt"))

    switches_cc = strip_comments(read(os.path.join("cmdline", "switches.cc")))
    table = switches_cc[switches_cc.index("switch_table[]"):]
    table = table[:table.index("};")]
    rows = re.findall(r'\{"(\w+)",\s*\d+,\s*(\w+)\}', table)
    if not rows:
        faults.append("cmdline/switches.cc: no row found in switch_table")
    guide_switches = markdown_section(guide, "Switches")
    by_code = {}
    for name, code in rows:
        by_code.setdefault(code, []).append(name)
        switch = "/" + name
        token = re.escape(switch) + r"(?![A-Za-z])"
        if not re.search(token, options):
            faults.append("switch %s: not in OPTIONS of doc/tolvane.1" % switch)
        if not re.search(r"^\| `" + token, guide_switches, re.M):
            faults.append("switch %s: no row in the switch table of doc/guide.md" % switch)
    # The words outside the switch table that the tool answers (--help and
    # the like): every "--word" literal of the command line's code.
    words = set()
    for folder in ("cmdline", "run"):
        for name in os.listdir(os.path.join(root, folder)):
            if name.endswith((".cc", ".h")) and not name.endswith("_test.cc"):
                text = strip_comments(read(os.path.join(folder, name)))
                words.update(w for w in literals(text) if re.fullmatch(r"--[a-z][a-z-]*", w))
    for word in sorted(words):
        if not re.search(re.escape(word) + r"(?![a-z-])", options):
            faults.append("the word %s: not in OPTIONS of doc/tolvane.1" % word)
        if not re.search("`[^`]*" + re.escape(word) + r"(?![a-z-])", guide_switches):
            faults.append("the word %s: not in \"Switches\" of doc/guide.md" % word)
    for code, names in by_code.items():
        if not any(re.search(re.escape("/" + n) + r"(?![A-Za-z])", usage) for n in names):
            faults.append("switch %s: not in the usage screen cmdline/usage.txt" % "/".join("/" + n for n in names))

    abort_h = strip_comments(read(os.path.join("diag", "abort.h")))
    enum = re.search(r"enum\s+ExitStatus\b[^{]*\{(.*?)\}", abort_h, re.S)
    codes = sorted({int(v) for v in re.findall(r"=\s*(\d+)", enum.group(1))}) if enum else []
    if not codes:
        faults.append("diag/abort.h: no status found in ExitStatus")
    guide_statuses = markdown_section(guide, "Exit statuses")
    readme_statuses = markdown_section(read("README.md"), "The first run")
    for code in codes:
        if not re.search(r"(?<![\w.])%d(?![\w.])" % code, readme_statuses):
            faults.append("exit status %d: not named in \"The first run\" of README.md" % code)
        if not re.search(r"^ {7}%d(?: |$)" % code, statuses, re.M):
            faults.append("exit status %d: not in EXIT STATUS of doc/tolvane.1" % code)
        if not re.search(r"^\| %d \|" % code, guide_statuses, re.M):
            faults.append("exit status %d: no row in the exit status table of doc/guide.md" % code)

    companion_h = strip_comments(read(os.path.join("companion", "companion.h")))
    companion_codes = sorted({int(v) for v in re.findall(r"constexpr int kCompanion\w+ = (\d+);", companion_h)})
    if not companion_codes:
        faults.append("companion/companion.h: no kCompanion status found")
    companion_page = render(os.path.join(root, "doc", "tolvane-archiver.1"))
    companion_statuses = section(companion_page, "EXIT STATUS")
    for code in companion_codes:
        if not re.search(r"^ {7}%d(?: |$)" % code, companion_statuses, re.M):
            faults.append("tolvane-archiver's exit status %d: not in EXIT STATUS of doc/tolvane-archiver.1" % code)

    forms = reason_forms(root)
    lines = [" ".join(line.split()) for line in diagnostics.splitlines()]
    pieces_checked = 0
    for where, texts in forms:
        for text in texts:
            pieces = fixed_words(text)
            pieces_checked += len(pieces)
            pattern = re.compile(".*?".join(re.escape(p) for p in pieces))
            if not any(pattern.search(line) for line in lines):
                faults.append("%s: the reason form %r is not in DIAGNOSTICS of doc/tolvane.1 (looked for, in order: %s)"
                              % (where, text, " ... ".join(repr(p) for p in pieces)))

    for fault in faults:
        print(fault)
    print("checked %d switches, %d words (%s), %d exit statuses of tolvane and %d of tolvane-archiver, and %d reason forms "
          "(%d texts, %d fixed pieces)" % (len(rows), len(words), " ".join(sorted(words)), len(codes), len(companion_codes), len(forms),
                                           sum(len(t) for _, t in forms), pieces_checked))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
