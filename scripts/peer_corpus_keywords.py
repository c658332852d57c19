"""The keywords the ECLIPSE translator reports "translated".

The RUNSPEC, PROPS, REGIONS, SOLUTION and SCHEDULE keywords have rows in the ECLIPSE keyword table
(src/geo/ecl_keywords.cpp), read here as `zanimport --keyword-table` prints it: a row whose status is
"translated" or "imported" (read from the source deck by *SCHEDULE *IMPORT, reported "translated")
counts. The GRID / EDIT keywords, the PROPS end-point arrays and edits and the CO2STORE writer's
keywords get their report status in code (src/translate/ecl_*.cpp), read from the sources: an entry of
a keyword table (`{"PVDO", {..., "translated", ...}}`), a report call with the keyword written out
(`addEntry("PROPS", "ROCK", "translated", ...)`), or a report call for the keyword in hand (`k`)
under the condition that chose it (`k == "EQUIL"`, `in(dimensioningKeywords(), k)`,
`records.find(k)`, `geo::isEndPointArray(k)`). An `else` branch takes the keywords of its chain's
condition less those of the branches before it.

  translated_keywords(root) -> {keyword: "file:line"}
  keyword_table() -> [row dict]  (zanimport from ZAN_IMPORT_PROGRAM or `coverage ROOT ZANIMPORT`)
"""
import os
import pathlib
import re
import subprocess
import sys

TOKEN = re.compile(r'"(?:[^"\\]|\\.)*"|[A-Za-z_]\w*|::|->|==|!=|&&|\|\||\S')
KEYWORD = re.compile(r"^[A-Z][A-Z0-9_+-]{0,7}$")
SECTIONS = {"RUNSPEC", "GRID", "EDIT", "PROPS", "REGIONS", "SOLUTION", "SUMMARY", "SCHEDULE"}
# Structural words are not features.
STRUCTURAL = {"INCLUDE", "PATHS", "END"}
# The table's statuses that the translation report calls "translated".
TABLE_TRANSLATED = {"translated", "imported"}


def _zanimport():
    program = os.environ.get("ZAN_IMPORT_PROGRAM")
    if not program and len(sys.argv) == 4 and sys.argv[1] == "coverage":
        program = sys.argv[3]
    if not program:
        raise SystemExit("peer-corpus coverage: the ECLIPSE keyword table is read from `zanimport "
                         "--keyword-table`: give zanimport (coverage ROOT ZANIMPORT, or ZAN_IMPORT_PROGRAM)")
    return program


def keyword_table(zanimport=None):
    """The rows of the ECLIPSE keyword table, each a dict by the head line's column names."""
    out = subprocess.run([zanimport or _zanimport(), "--keyword-table"], check=True, capture_output=True,
                         text=True).stdout
    lines = out.splitlines()
    if not lines or not lines[0].startswith("keyword\t"):
        raise SystemExit("peer-corpus coverage: zanimport --keyword-table printed no table")
    head = lines[0].split("\t")
    rows = [dict(zip(head, line.split("\t"))) for line in lines[1:]]
    if any(len(r) != len(head) for r in rows):
        raise SystemExit("peer-corpus coverage: a row of zanimport --keyword-table has too few cells")
    return rows


def _strip_comments(text):
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif text[i] == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text[i] == "'" and i + 2 < n and text[i + 2] == "'":
            out.append("' '")  # a character literal such as '"' must not open a string
            i += 3
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


class Source:
    def __init__(self, path):
        self.path = path
        text = _strip_comments(path.read_text(encoding="utf-8"))
        self.tokens, self.lines = [], []
        for m in TOKEN.finditer(text):
            self.tokens.append(m.group(0))
            self.lines.append(text.count("\n", 0, m.start()) + 1)
        self.match = {}
        stack = []
        for i, t in enumerate(self.tokens):
            if t in "({[" and len(t) == 1:
                stack.append(i)
            elif t in ")}]" and len(t) == 1 and stack:
                j = stack.pop()
                self.match[i], self.match[j] = j, i
        self.parent = [None] * len(self.tokens)
        stack = []
        for i, t in enumerate(self.tokens):
            self.parent[i] = stack[-1] if stack else None
            if t in ("(", "{", "["):
                stack.append(i)
            elif t in (")", "}", "]") and stack:
                stack.pop()

    def literal(self, i):
        t = self.tokens[i]
        return t[1:-1] if t.startswith('"') else None


def _literal_sets(sources):
    """Names of string sets and maps (function or variable) -> their keys."""
    sets = {}
    for s in sources:
        t = s.tokens
        for i in range(len(t) - 2):
            # `const Names& name() { static const Names names = {...}` and `static const X name = {...}`
            if t[i] == "=" and t[i + 1] == "{" and i + 1 in s.match:
                end = s.match[i + 1]
                name = t[i - 1]
                if name == "names":
                    # the function that returns it: the identifier before the nearest `(` `)` `{` back
                    k = i
                    while k > 0 and not (t[k] == "{" and t[k - 1] == ")" and t[k - 2] == "("):
                        k -= 1
                    name = t[k - 3] if k > 2 else name
                keys = []
                j = i + 2
                while j < end:
                    if t[j] == "{" and j in s.match:  # a map entry: its first literal is the key
                        lit = s.literal(j + 1)
                        if lit is not None:
                            keys.append(lit)
                        j = s.match[j] + 1
                        continue
                    lit = s.literal(j)
                    if lit is not None and s.parent[j] == i + 1:
                        keys.append(lit)
                    j += 1
                if keys:
                    sets.setdefault(name, []).extend(keys)
    return sets


def _predicates(sources, sets):
    """`bool f(const std::string& name) { return X().count(name) ... }` -> keys of the sets it reads."""
    preds = {}
    for s in sources:
        t = s.tokens
        for i in range(len(t) - 3):
            if t[i] == "bool" and re.match(r"[A-Za-z_]\w*$", t[i + 1]) and t[i + 2] == "(" and i + 2 in s.match:
                close = s.match[i + 2]
                if close + 1 < len(t) and t[close + 1] == "{" and close + 1 in s.match:
                    body = t[close + 2:s.match[close + 1]]
                    keys = [k for name in body if name in sets for k in sets[name]]
                    if keys:
                        preds[t[i + 1]] = keys
    return preds


def _condition_keywords(s, open_paren, sets, preds):
    """The keywords a condition `( ... )` selects by `k`; None when it does not look at `k`."""
    t = s.tokens
    body = list(range(open_paren + 1, s.match[open_paren]))
    found, looks = [], False
    for j in body:
        if t[j] == "k":
            looks = True
            if j + 2 <= body[-1] and t[j + 1] == "==" and s.literal(j + 2) is not None:
                found.append(s.literal(j + 2))
        if t[j] in sets and any(t[x] == "k" for x in body):
            found.extend(sets[t[j]])
        if t[j] in preds and j + 2 < len(t) and t[j + 1] == "(" and t[j + 2] == "k":
            found.extend(preds[t[j]])
    return found if looks else None


def _statement_start(s, last):
    """The first token of the statement or block that ends at token `last` (`;` or `}`)."""
    t = s.tokens
    j = last
    if t[j] == "}":
        j = s.match[j]
    else:
        j -= 1
        while j > 0 and t[j - 1] not in (";", "{", "}", ")") and not (t[j - 1] == "else"):
            j = s.match.get(j - 1, j - 1) if t[j - 1] in (")", "]") else j - 1
        # a call `f(...)` after an `if (...)` condition: stop at the condition
        if j > 0 and t[j - 1] == ")" and t[s.match[j - 1] - 1] != "if":
            j = s.match[j - 1]
            while j > 0 and t[j - 1] not in (";", "{", "}", ")", "else"):
                j -= 1
    return j


def _controlling(s, start):
    """(if-paren, else-siblings) of the statement starting at token `start`: the condition that
    guards it directly, or None when it is not guarded (an enclosing block is asked next)."""
    t = s.tokens
    before = start - 1
    if before < 0:
        return None, []
    if t[before] == ")" and t[s.match[before] - 1] == "if":
        return s.match[before], []
    if t[before] == "else":
        siblings = []
        j = before - 1
        while j >= 0:
            first = _statement_start(s, j)
            cond = first - 1
            if t[cond] != ")" or t[s.match[cond] - 1] != "if":
                break
            siblings.append(s.match[cond])
            if_token = s.match[cond] - 1
            if if_token > 0 and t[if_token - 1] == "else":
                j = if_token - 2
            else:
                break
        return "else", siblings
    return None, []


def _guard_keywords(s, i, sets, preds):
    """The keywords selected by the conditions around token i (the report call)."""
    t = s.tokens
    start = i
    minus = set()
    while start is not None and start > 0:
        # the start of the statement holding `start`
        j = start
        while j > 0 and t[j - 1] not in (";", "{", "}") and not (t[j - 1] == ")" and t[s.match[j - 1] - 1] == "if") \
                and t[j - 1] != "else":
            j = s.match.get(j - 1, j - 1) if t[j - 1] in (")", "]") else j - 1
        guard, siblings = _controlling(s, j)
        if guard == "else":
            for sib in siblings:
                minus.update(_condition_keywords(s, sib, sets, preds) or [])
            # the chain's first `if`: climb to it, then ask what guards the chain
            first_if = siblings[-1] - 1 if siblings else j
            start = first_if
            continue
        if guard is not None:
            found = _condition_keywords(s, guard, sets, preds)
            if found is not None:
                return [k for k in found if k not in minus]
            start = guard - 1  # the `if` token: what guards the if statement itself
            continue
        block = s.parent[j]
        if block is None or t[block] != "{":
            return []
        start = block + 1 if False else block
        # a block `{` opened after `)` of an if, or after else: its guard is that of the block
        if t[block - 1] == ")" and t[s.match[block - 1] - 1] == "if":
            found = _condition_keywords(s, s.match[block - 1], sets, preds)
            if found is not None:
                return [k for k in found if k not in minus]
            start = s.match[block - 1] - 1
        elif t[block - 1] == "else":
            start = block
            guard, siblings = _controlling(s, block)
            for sib in siblings:
                minus.update(_condition_keywords(s, sib, sets, preds) or [])
            start = siblings[-1] - 1 if siblings else None
        else:
            return []  # a function or lambda body
    return []


def translated_keywords(root, imported_only=False):
    """Keyword -> where it is translated. Every imported SCHEDULE keyword has its report row now, so
    `imported_only` (the keywords once excused from having one) gives none."""
    if imported_only:
        return {}
    root = pathlib.Path(root)
    paths = sorted((root / "src" / "translate").glob("ecl_*.cpp")) + [root / "src" / "geo" / "data_deck_reader.cpp"]
    sources = [Source(p) for p in paths if p.exists()]
    sets = _literal_sets(sources)
    preds = _predicates(sources, sets)
    found = {}

    def keep(name, s, i):
        word = name.split()[0] if name else ""
        if KEYWORD.match(word) and word not in SECTIONS and word not in STRUCTURAL:
            found.setdefault(word, "%s:%d" % (s.path.relative_to(root), s.lines[i]))

    for s in sources:
        if s.path.parent.name != "translate":
            continue
        t = s.tokens
        for i, tok in enumerate(t):
            if tok != '"translated"':
                continue
            p = s.parent[i]
            if p is None:
                continue
            if t[p] == "(" and t[p - 1] in ("add", "addEntry"):
                args, depth, cur = [], 0, []
                for j in range(p + 1, s.match[p]):
                    if t[j] == "," and s.parent[j] == p:
                        args.append(cur)
                        cur = []
                    else:
                        cur.append(j)
                args.append(cur)
                at = [a for a in args if i in a][0]
                index = args.index(at)
                key = args[index - 1] if index >= 1 else None
                if key is not None and len(key) == 1 and s.literal(key[0]) is not None:
                    keep(s.literal(key[0]), s, i)
                elif key is None or (len(key) == 1 and t[key[0]] == "k"):
                    for k in _guard_keywords(s, p - 1, sets, preds):
                        keep(k, s, i)
                continue
            # a table entry: the nearest enclosing brace group that starts with a literal
            while p is not None and not (t[p] == "{" and s.literal(p + 1) is not None):
                p = s.parent[p]
            if p is not None:
                keep(s.literal(p + 1), s, i)
    for row in keyword_table():
        k = row["keyword"]
        if row["status"] in TABLE_TRANSLATED and k not in SECTIONS and k not in STRUCTURAL:
            found.setdefault(k, "src/geo/ecl_keywords.cpp (%s, %s)" % (row["sections"], row["status"]))
    return found


# The GRID and EDIT keywords the geology import applies: its cell arrays and the keyword set it
# applies besides them (src/geo/data_deck_reader.cpp). The translator reports them all as one
# "GRID/EDIT" line, so the coverage asks for them by name.
APPLIED_GRID_SETS = ("cellArrays", "appliedGridKeywords")


def applied_grid_keywords(root):
    path = pathlib.Path(root) / "src" / "geo" / "data_deck_reader.cpp"
    if not path.exists():
        return {}
    sets = _literal_sets([Source(path)])
    found = {}
    for name in APPLIED_GRID_SETS:
        for k in sets.get(name, []):
            if k not in SECTIONS and k not in STRUCTURAL:
                found.setdefault(k, "%s (%s)" % (path.relative_to(root), name))
    return found


# Applied GRID keywords that no deck of the corpus uses, with the reason (as measured).
KEYWORDS_NOT_COMPARED = {
    "IMPORT": "reads a binary grid file written by another program; the corpus's decks are text only",
    "KRWR": "three-point relative-permeability scaling is refused (two-point only)",
    "KRORW": "three-point relative-permeability scaling is refused (two-point only)",
    "KRORG": "three-point relative-permeability scaling is refused (two-point only)",
    "KRGR": "three-point relative-permeability scaling is refused (two-point only)",
    "IKRWR": "three-point relative-permeability scaling is refused (two-point only)",
    "IKRORW": "three-point relative-permeability scaling is refused (two-point only)",
    "IKRORG": "three-point relative-permeability scaling is refused (two-point only)",
    "IKRGR": "three-point relative-permeability scaling is refused (two-point only)",
    "KRNUMX": "in REGIONS refused (\"the region array KRNUMX is not supported yet\"), and SATOPTS DIRECT too",
    "KRNUMY": "in REGIONS refused as KRNUMX is; directional tables (SATOPTS DIRECT) are refused",
    "KRNUMZ": "in REGIONS refused as KRNUMX is; directional tables (SATOPTS DIRECT) are refused",
    "ENDNUM": "in REGIONS refused (\"the region array ENDNUM is not supported yet\")",
    "MISCNUM": "in REGIONS refused (\"the region array MISCNUM is not supported yet\")",
    "ROCKNUM": "in REGIONS refused (\"the region array ROCKNUM is not supported yet\")",
    "SWATINIT": "in PROPS refused (\"the PROPS keyword SWATINIT is not supported yet\")",
    "THCONR": "a thermal conductivity: the translated black-oil and compositional models are isothermal",
}


if __name__ == "__main__":
    # peer_corpus_keywords.py [ROOT [ZANIMPORT]]
    if len(sys.argv) > 2:
        os.environ["ZAN_IMPORT_PROGRAM"] = sys.argv[2]
    for k, where in sorted(translated_keywords(sys.argv[1] if len(sys.argv) > 1 else ".").items()):
        print(k, where)


# The items of translated keywords that change the answer, numbered as in the ECLIPSE manual, each
# with its default (None: any value given counts as set), from what the translator and the schedule
# import read (src/translate/ecl_*.cpp, src/geo/schedule_*.cpp, src/geo/vfp_file.cpp). Items read
# but without an effect, or refused, are in ITEMS_NOT_COMPARED with the reason. An item numbered
# (record, item) is that of one record of a keyword whose records differ (TUNING's three; the first
# record of WELSEGS and COMPSEGS, then their rows: RECORD_ROWS). Keywords of tables (PVTO, SWOF, RSVD,
# ...) and arrays have no items: a table column is never defaulted in the corpus's tables, and the
# translator refuses a defaulted value it cannot interpolate. The dimensioning keywords (DIMENS,
# TABDIMS, EQLDIMS, COMPS, START, TITLE) size or name the model and have no item that changes it.
ITEMS = {
    "WELSPECS": {2: None, 3: None, 4: None, 5: None, 10: "YES"},
    "COMPDAT": {2: None, 3: None, 4: None, 5: None, 6: "OPEN", 8: None, 9: None, 10: None, 11: 0.0,
                13: "Z", 14: None},
    "WCONPROD": {2: "OPEN", 3: None, 4: None, 5: None, 6: None, 7: None, 8: None, 9: None, 10: None,
                 11: None},
    "WCONINJE": {2: None, 3: "OPEN", 4: None, 5: None, 6: None, 7: None, 8: None, 9: None},
    "WCONHIST": {2: "OPEN", 3: None, 4: None, 5: None, 6: None, 10: None},
    "WCONINJH": {2: None, 3: "OPEN", 4: None, 5: None, 12: "RATE"},
    "GCONPROD": {2: None, 3: None, 4: None, 5: None, 6: None, 8: "YES", 9: None, 10: None, 14: None},
    "GCONINJE": {2: "WATER", 3: None, 4: None, 5: None, 6: None, 7: None, 8: "YES", 9: None, 11: None,
                 12: None},
    "WGRUPCON": {2: "YES", 3: None, 4: None},
    "WELOPEN": {2: "OPEN", 3: None, 4: None, 5: None},
    "WELTARG": {2: None, 3: None},
    "GRUPTREE": {1: None, 2: "FIELD"},
    "EQUIL": {1: None, 2: None, 3: None, 5: None, 7: 0.0, 8: 0.0, 9: -5.0},
    # PROPS records (the default of an item in the deck's units is None: any value given counts).
    "PVTW": {1: None, 2: 1.0, 3: None, 4: 0.5, 5: 0.0},
    "PVCDO": {1: None, 2: None, 3: None, 4: None, 5: 0.0},
    "DENSITY": {1: None, 2: None, 3: None},
    "ROCK": {1: None, 2: 0.0},
    "EHYSTR": {1: 0.1, 2: 0.0, 5: "BOTH"},
    "JFUNC": {1: "BOTH", 2: None, 3: None, 4: 0.5, 5: 0.5, 6: "XY"},
    "EOS": {1: "PR"},
    "STCOND": {1: None, 2: None},
    "RTEMP": {1: None},
    "SALINITY": {1: None},
    "ACTCO2S": {1: None},
    "LBCCOEF": {1: None, 2: None, 3: None, 4: None, 5: None},
    # SCHEDULE records.
    "DRSDT": {1: None, 2: "ALL"},
    "DRVDT": {1: None},
    "TUNING": {(1, 1): None, (1, 2): None, (1, 3): None, (2, 2): None, (2, 3): None, (2, 4): None,
               (3, 1): None, (3, 2): None},
    # The table's units (header item 8) default to the deck's; every corpus deck with a table is
    # FIELD, so a METRIC table is the one that sets it.
    "VFPPROD": {(1, 1): None, (1, 2): None, (1, 3): "OIL", (1, 4): "WCT", (1, 5): "GOR", (1, 8): "FIELD"},
    "VFPINJ": {(1, 1): None, (1, 2): None, (1, 3): "WAT"},
    "WELSEGS": {(1, 1): None, (1, 2): None, (1, 3): None, (1, 5): "INC", (1, 6): "HFA",
                (2, 1): None, (2, 2): None, (2, 3): 1.0, (2, 4): None, (2, 5): None, (2, 6): None,
                (2, 7): None, (2, 8): None, (2, 9): None},
    "COMPSEGS": {(1, 1): None, (2, 1): None, (2, 2): None, (2, 3): None, (2, 4): 1.0, (2, 5): None, (2, 6): None,
                 (2, 9): 0.0, (2, 11): None},
    "WINJGAS": {1: None, 3: None},
    "WELLSTRE": {1: None, 2: None, 3: None},
    "WELTRAJ": {1: None, 3: None, 4: None, 5: None, 6: None},
    "COMPTRAJ": {1: None, 3: None, 4: None, 7: "OPEN", 9: None, 10: None, 11: None, 12: 0.0},
    "WPIMULT": {1: None, 2: 1.0, 3: None, 4: None, 5: None},
    # GRID and EDIT keywords the geology import applies (src/geo/data_deck_reader.cpp and
    # deck_faults.cpp, deck_edits.cpp); a box defaults to the current BOX or the whole grid.
    "MULTFLT": {1: None, 2: 1.0},
    "FAULTS": {1: None, 2: None, 3: None, 4: None, 5: None, 6: None, 7: None, 8: None},
    "MULTREGT": {1: None, 2: None, 3: 1.0, 4: "XYZ", 5: "ALL", 6: "M"},
    "NNC": {1: None, 2: None, 3: None, 4: None, 5: None, 6: None, 7: 0.0},
    "PINCH": {1: 0.001, 2: "GAP", 3: 1e20, 4: "TOPBOT", 5: "TOP"},
    "MINPV": {1: 1e-6},
    "MINPORV": {1: 1e-6},
    "BOX": {1: None, 2: None, 3: None, 4: None, 5: None, 6: None},
    "EQUALS": {1: None, 2: None, 3: None, 4: None, 5: None, 6: None, 7: None, 8: None},
    "MULTIPLY": {1: None, 2: None, 3: None, 4: None, 5: None, 6: None, 7: None, 8: None},
    "ADD": {1: None, 2: None, 3: None, 4: None, 5: None, 6: None, 7: None, 8: None},
    "MINVALUE": {1: None, 2: None, 3: None, 4: None, 5: None, 6: None, 7: None, 8: None},
    "MAXVALUE": {1: None, 2: None, 3: None, 4: None, 5: None, 6: None, 7: None, 8: None},
    "COPY": {1: None, 2: None, 3: None, 4: None, 5: None, 6: None, 7: None, 8: None},
    "OPERATE": {1: None, 2: None, 3: None, 4: None, 5: None, 6: None, 7: None, 8: None, 9: None, 10: None},
    "EQUALREG": {1: None, 2: None, 3: None, 4: "M"},
    "MULTIREG": {1: None, 2: None, 3: None, 4: "M"},
    "ADDREG": {1: None, 2: None, 3: None, 4: "M"},
    "COPYREG": {1: None, 2: None, 3: None, 4: "M"},
    "MAPAXES": {1: None},
}
# Keywords whose first record differs from the rest: records from this one on are numbered as it.
RECORD_ROWS = {"WELSEGS": 2, "COMPSEGS": 2}
ITEMS_NOT_COMPARED = {
    ("WELSPECS", 6): "the preferred phase is kept but changes no answer of the run",
    ("COMPDAT", 12): "the D-factor is refused with a note: non-Darcy flow is not modelled",
    ("WCONPROD", 12): "the artificial-lift quantity acts only through a VFPPROD table with more than one "
                      "ALQ value, and the corpus's table has one (a deck with such a table is still to come)",
    ("WCONHIST", 7): "a history producer has no THP limit: its VFP table is read and not used",
    ("WCONHIST", 8): "a history producer has no THP limit: its lift quantity is read and not used",
    ("WCONINJH", 7): "a history injector has no THP limit: its VFP table is read and not used",
    ("GCONPROD", 7): "every limit action is taken as RATE (a note names the others)",
    ("EQUIL", 4): "a capillary pressure at the water-oil contact is not translated (refused)",
    ("EQUIL", 6): "a capillary pressure at the gas-oil contact is not translated (refused)",
    ("ENDSCALE", 1): "directional end-point scaling (DIRECT) is refused: NODIR only",
    ("ENDSCALE", 2): "irreversible end-point scaling (IRREVERS) is refused: REVERS only",
    ("SCALECRS", 1): "three-point end-point scaling (YES) is refused: two-point only",
    ("EHYSTR", 6): "a capillary pressure shape option other than RETR is refused",
    ("VFPPROD", (1, 6)): "the THP type is not read: every table is tabulated against THP",
    ("VFPPROD", (1, 7)): "the artificial-lift quantity acts only through a table with more than one ALQ "
                         "value, and the corpus's table has one",
    ("VFPPROD", (1, 9)): "a tabulated quantity other than BHP (TEMP) is refused",
    ("VFPINJ", (1, 4)): "the THP type is not read: every table is tabulated against THP",
    ("VFPINJ", (1, 6)): "a tabulated quantity other than BHP (TEMP) is refused",
    ("WELSEGS", (1, 4)): "the top segment's volume is not read: segments hold no fluid volume",
    ("WELSEGS", (1, 7)): "a flow model other than HO is named in a note and HO is used",
    ("COMPSEGS", (2, 7)): "the penetration direction is not read: the segment is found by its branch and "
                          "length (items 4 to 6) or given by number (item 11)",
    ("WINJGAS", 2): "an injection fluid other than STREAM is refused",
    ("WELTRAJ", 2): "a branch other than 1 is refused",
    ("COMPTRAJ", 2): "a branch other than 1 is refused",
    ("COMPTRAJ", 5): "the perforation reference is read as a number and not used",
    ("COMPTRAJ", 6): "the completion number is read as a number and not used",
    ("WPIMULT", 6): "completion numbers are refused: the connections are chosen by I, J and K",
    ("WPIMULT", 7): "completion numbers are refused: the connections are chosen by I, J and K",
}

_ITEM_TOKEN = re.compile(r"'[^']*'|\"[^\"]*\"|[^\s']+")


def item_name(number):
    """An item number as the coverage lines write it: 5, or (2, 3) as "record 2 item 3"."""
    if isinstance(number, tuple):
        return "record %d item %d" % number
    return "item %d" % number


def records_of(data, keep_empty=False):
    """The records of a keyword's data: lists of item texts, None for a defaulted item (with
    keep_empty, an empty record such as TUNING's defaulted second one is kept in its place)."""
    out = []
    text = "\n".join(line.split("--", 1)[0] for line in data.splitlines())
    for raw in text.split("/"):
        items = []
        for tok in _ITEM_TOKEN.findall(raw):
            m = re.match(r"^(\d+)\*(.*)$", tok)
            if m:
                items.extend([m.group(2) or None] * int(m.group(1)))
            else:
                items.append(tok.strip("'\""))
        if items or keep_empty:
            out.append(items)
    return out


def items_set(keyword, data):
    """The item numbers of ITEMS[keyword] that some record of `data` sets to a value other than
    its default."""
    table = ITEMS.get(keyword, {})
    found = set()
    by_record = any(isinstance(n, tuple) for n in table)
    for at, record in enumerate(records_of(data, keep_empty=by_record), 1):
        at = min(at, RECORD_ROWS.get(keyword, at))
        for number, default in table.items():
            if isinstance(number, tuple):
                if number[0] != at:
                    continue
                position = number[1]
            else:
                position = number
            if position > len(record) or record[position - 1] is None:
                continue
            value = record[position - 1]
            if default is None:
                found.add(number)
            elif isinstance(default, float):
                try:
                    if float(value) != default:
                        found.add(number)
                except ValueError:
                    found.add(number)
            elif value.upper() != default:
                found.add(number)
    return found
