#!/usr/bin/env python3
"""Checks that the test files of one test program can share a compilation unit.

The test programs compile their files in batches (one unit including several files), so a name a
file declares at namespace scope outside a namespace of its own (global, `zan`, an anonymous
namespace) is seen by every file after it in the batch. This reports, per test program:
  - a name declared at such a shared scope by two files (a redefinition, or an overload that
    silently wins the other file's calls), unless both declare the same alias the same way;
  - a name declared at a shared scope by one file and called unqualified by another file that does
    not declare it (the first file's helper would hide, or outbid, what the second one means);
  - a using-directive at a shared scope (every name of that namespace reaches the later files);
  - a test (suite and name) defined by two files.
A namespace is a file's own when no other file of the program opens a namespace of that name.
Files a folder's SEPARATE list names compile alone and are left out. With `--compile BUILD` it also
compiles each program's batch files as one unit (syntax only), whatever the batches' boundaries.
Exit code 1 when anything is reported; `--root` names the tree (default: this script's tree).
"""
import argparse
import concurrent.futures
import json
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile

TOKEN = re.compile(r"[A-Za-z_]\w*|::|->|\.\.\.|[{}()\[\];,=<>.:~&*]|\S")
TEST_MACROS = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P", "TYPED_TEST_SUITE", "TYPED_TEST_SUITE_P",
               "REGISTER_TYPED_TEST_SUITE_P", "INSTANTIATE_TEST_SUITE_P", "INSTANTIATE_TYPED_TEST_SUITE_P",
               "GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST"}
KEYWORDS = {"const", "constexpr", "static", "inline", "extern", "volatile", "unsigned", "signed", "long", "short",
            "int", "double", "float", "char", "bool", "void", "auto", "template", "typename", "struct", "class",
            "enum", "union", "operator", "return", "if", "for", "while", "switch", "sizeof", "decltype",
            "noexcept", "override", "final", "friend", "virtual", "explicit", "thread_local", "mutable",
            "consteval", "constinit", "new", "delete", "this", "true", "false", "nullptr", "std", "size_t",
            "using", "namespace", "typedef", "default", "public", "private", "protected", "requires"}
# Words after which a name is used, not declared.
NOT_TYPES = {"return", "case", "else", "new", "delete", "throw", "co_return", "co_yield", "do", "sizeof"}
# Using-directives that bring in only operators of the standard library.
HARMLESS_DIRECTIVES = re.compile(r"^std(::(chrono_literals|string_literals|string_view_literals|literals(::\w+)?))$")


def strip(text):
    """The text without comments, string and character literals, and preprocessor lines."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            while i < n and (text[i] != "\n" or text[i - 1] == "\\"):
                i += 1
            continue
        if c == "/" and text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if c == "/" and text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            continue
        raw = re.match(r'(?:u8|[uUL])?R"([^()\\\s]{0,16})\(', text[i:i + 24])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            end = text.find(")" + raw.group(1) + '"', i + raw.end())
            i = n if end < 0 else end + len(raw.group(1)) + 2
            out.append('""')
            continue
        if c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append('""')
            i = j + 1
            continue
        if c == "\n":
            line_start = True
        elif not c.isspace():
            line_start = False
        out.append(c)
        i += 1
    return "".join(out)


def skip_balanced(tokens, i, open_, close):
    """The index after the token that closes tokens[i] (an open_ token)."""
    depth = 0
    while i < len(tokens):
        if tokens[i] == open_:
            depth += 1
        elif tokens[i] == close:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def declared_name(decl):
    """(kind, name) of one namespace-scope declaration given as tokens, or None."""
    if not decl:
        return None
    if decl[0] in TEST_MACROS:
        return None
    if decl[0] == "using":
        if len(decl) > 1 and decl[1] == "namespace":
            return ("directive", "".join(decl[2:]))
        if "=" in decl:
            return ("alias", decl[1])
        names = [t for t in decl if re.match(r"[A-Za-z_]\w*$", t) and t != "typename"]
        return ("using", names[-1]) if names else None
    if decl[0] == "namespace" and "=" in decl:
        return ("alias", decl[1])
    t = list(decl)
    if t[0] == "template":
        t = t[skip_balanced(t, 1, "<", ">"):]
    if t and t[0] in ("static_assert", "extern"):
        return None
    for k, tok in enumerate(t):
        if tok in ("struct", "class", "union", "enum"):
            rest = [x for x in t[k + 1:] if x not in ("class", "struct")]
            if rest and re.match(r"[A-Za-z_]\w*$", rest[0]):
                return ("type", rest[0])
            return None
        if tok in ("(", "=", "{}", ";", "[", "{"):
            break
    depth = 0
    prev = None
    for tok in t:
        if tok == "<":
            depth += 1
        elif tok == ">":
            depth -= 1
        elif depth == 0 and tok in ("(", "=", "{}", "[", "{"):
            if prev == "operator" or prev is None:
                return None
            return ("name", prev) if re.match(r"[A-Za-z_]\w*$", prev) and prev not in KEYWORDS else None
        if depth == 0 and re.match(r"[A-Za-z_]\w*$", tok):
            prev = tok
        elif depth == 0 and tok not in ("::", "*", "&", "&&", "<", ">", ","):
            prev = tok
    if depth == 0 and prev and re.match(r"[A-Za-z_]\w*$", prev) and prev not in KEYWORDS:
        return ("name", prev)
    return None


def scan(path):
    """The namespace-scope declarations of one file: (namespace path, kind, name, text), the namespaces
    it opens, its tests and the identifiers it calls unqualified."""
    tokens = TOKEN.findall(strip(path.read_text(encoding="utf-8", errors="replace")))
    decls, namespaces, tests = [], set(), []
    stack = []  # namespace names; "" for an anonymous one
    decl = []
    i = 0
    while i < len(tokens):
        tok = tokens[i]
        if tok == "namespace" and not decl:
            j = i + 1
            names = []
            while j < len(tokens) and tokens[j] not in ("{", "="):
                if tokens[j] != "::" and tokens[j] != "inline":
                    names.append(tokens[j])
                j += 1
            if j < len(tokens) and tokens[j] == "{":
                stack.append(names or [""])
                namespaces.update(names)
                i = j + 1
                continue
        if tok == "}" and not decl:
            if stack:
                stack.pop()
            i += 1
            continue
        if tok == "{":
            end = skip_balanced(tokens, i, "{", "}")
            decl.append("{}")
            i = end
            first = decl[0] if decl else ""
            if first in TEST_MACROS:
                paren = skip_balanced(decl, 1, "(", ")")
                args = [a for a in decl[2:paren - 1] if a != ","]
                if len(args) >= 2:
                    tests.append((args[0], args[1]))
                decl = []
                continue
            is_type = any(x in ("struct", "class", "union", "enum") for x in decl[:decl.index("(")]) \
                if "(" in decl else True
            if "(" in decl and not is_type and "=" not in decl[:decl.index("(")]:
                result = declared_name(decl)
                if result:
                    decls.append(([n for s in stack for n in s], result[0], result[1], " ".join(decl)))
                decl = []
            continue
        if tok == ";":
            result = declared_name(decl)
            if result:
                decls.append(([n for s in stack for n in s], result[0], result[1], " ".join(decl)))
            decl = []
            i += 1
            continue
        decl.append(tok)
        i += 1
    # Unqualified calls, and the names the file declares inside a body or a class (a local variable,
    # a lambda, a member: these are found before any namespace-scope name).
    calls, local = set(), set()
    for k in range(1, len(tokens) - 1):
        if not re.match(r"[A-Za-z_]\w*$", tokens[k]):
            continue
        before, after = tokens[k - 1], tokens[k + 1]
        declaring = (re.match(r"[A-Za-z_]\w*$", before) and before not in NOT_TYPES) or before in (">", "&", "*")
        if declaring and after in ("=", "(", "{", ";", "[", ","):
            local.add(tokens[k])
        elif after in ("(", "<") and before not in (".", "->", "::", "struct", "class"):
            calls.add(tokens[k])
    return decls, namespaces, tests, calls - local


def programs(root):
    """Test folders that build one program from their *_test.cpp files, with the files of the
    program's batches (those its SEPARATE list does not name: these compile alone)."""
    for cmake in sorted(root.glob("tests/**/CMakeLists.txt")):
        text = re.sub(r"#.*", "", cmake.read_text(encoding="utf-8"))
        call = re.search(r"zan_add_test_folder\(([^)]*)\)", text)
        if call:
            words = call.group(1).split()
            alone = set(words[words.index("SEPARATE") + 1:]) if "SEPARATE" in words else set()
            files = sorted(f for f in cmake.parent.glob("*_test.cpp") if f.name not in alone)
            if files:
                yield cmake.parent, files


def check_program(root, files):
    problems = []
    scanned = {f: scan(f) for f in files}
    opened = {}
    for f, (_, namespaces, _, _) in scanned.items():
        for name in namespaces:
            opened.setdefault(name, set()).add(f)
    shared = {}  # (namespace, name) -> list of (file, kind, text); an anonymous namespace adds nothing
    declares = {}  # name -> files that declare it at any namespace scope
    for f, (decls, _, _, _) in scanned.items():
        for path, kind, name, text in decls:
            declares.setdefault(name, set()).add(f)
            own = any(n and len(opened.get(n, ())) == 1 for n in path)
            if own:
                continue
            rel = f.relative_to(root)
            if kind == "directive":
                if not HARMLESS_DIRECTIVES.match(name):
                    problems.append(f"{rel}: 'using namespace {name};' outside a namespace of its own")
                continue
            shared.setdefault(("::".join(n for n in path if n), name), []).append((f, kind, text))
    for (space, name), where in sorted(shared.items()):
        files_of = sorted({f for f, _, _ in where})
        shown = f"{space}::{name}" if space else name
        if len(files_of) > 1:
            same_alias = all(k in ("alias", "using") for _, k, _ in where) and \
                len({re.sub(r"^using (:: )?(zan :: )?", "using ", t) for _, _, t in where}) == 1
            if not same_alias:
                listed = ", ".join(str(f.relative_to(root)) for f in files_of)
                problems.append(f"'{shown}' is declared outside a namespace of its own by {listed}")
                continue
        if all(k in ("alias", "using") for _, k, _ in where):
            continue
        for g, (_, _, _, calls) in scanned.items():
            if g not in declares[name] and name in calls:
                problems.append(f"'{shown}' of {files_of[0].relative_to(root)} (outside a namespace of its own) "
                                f"is called unqualified by {g.relative_to(root)}")
    seen = {}
    for f, (_, _, tests, _) in scanned.items():
        for test in tests:
            if test in seen and seen[test] != f:
                problems.append(f"test {test[0]}.{test[1]} is defined by {seen[test].relative_to(root)} "
                                f"and {f.relative_to(root)}")
            seen.setdefault(test, f)
    return problems


def compile_programs(root, build, jobs):
    """Compiles, syntax only, all batch files of each test program as one unit with the flags of its
    batches (from BUILD/compile_commands.json): a clash breaks it whatever the batches' boundaries."""
    commands = {}
    for entry in json.loads((build / "compile_commands.json").read_text(encoding="utf-8")):
        unit = pathlib.Path(entry["file"])
        if unit.parent.name == "Unity":
            commands.setdefault(unit.parent.parent.parent.parent, entry)  # <build>/tests/<folder>
    problems, runs = [], []
    with tempfile.TemporaryDirectory() as scratch:
        for folder, files in programs(root):
            entry = commands.get(build / folder.relative_to(root))
            if not entry:
                continue
            unit = pathlib.Path(scratch) / (folder.relative_to(root).as_posix().replace("/", "_") + "_all.cpp")
            unit.write_text("".join(f'#include "{f}"\n' for f in files), encoding="utf-8")
            words = shlex.split(entry["command"])
            out = words.index("-o")
            words = words[:out] + words[out + 2:]
            words[words.index("-c") + 1] = str(unit)
            runs.append((folder, words + ["-fsyntax-only"], entry["directory"]))
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            results = pool.map(lambda r: subprocess.run(r[1], cwd=r[2], capture_output=True, text=True), runs)
            for (folder, _, _), r in zip(runs, results):
                if r.returncode != 0:
                    errors = [line for line in r.stderr.splitlines() if " error: " in line]
                    problems.append(f"{folder.relative_to(root)}: its batch files do not compile as one unit: " +
                                    (errors[0] if errors else r.stderr.strip()[:400]))
    return problems, len(runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent, type=pathlib.Path)
    parser.add_argument("--compile", metavar="BUILD", type=pathlib.Path,
                        help="also compile each test program's batch files as one unit, syntax only")
    parser.add_argument("--jobs", type=int, default=3, help="compilers at once with --compile (default 3)")
    args = parser.parse_args()
    problems = []
    count = 0
    for _, files in programs(args.root):
        count += len(files)
        problems += check_program(args.root, files)
    if args.compile:
        found, compiled = compile_programs(args.root, args.compile.resolve(), args.jobs)
        problems += found
        print(f"check-test-names: {compiled} test programs compiled as one unit each")
    for p in problems:
        print(p)
    print(f"check-test-names: {count} test files, {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
