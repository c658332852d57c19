"""A corpus deck: its sections, each a list of (keyword, data text) in order, written as ECLIPSE text
with the corpus's report steps.
"""
SECTION_ORDER = ["RUNSPEC", "GRID", "EDIT", "PROPS", "REGIONS", "SOLUTION", "SUMMARY", "SCHEDULE"]
FIRST_STEP = 0.01  # the first report step (days): the initial state, as Flow writes no summary at time 0


class Deck:
    """A deck being built: `steps` report steps of `step` days follow the first one."""

    def __init__(self, title, steps, step):
        self.sections = {s: [] for s in SECTION_ORDER}
        self.title = title
        self.steps, self.step = steps, step  # report steps after the first one, and their length

    def set(self, section, keyword, data=""):
        """Replaces the keyword's data (all its occurrences) or appends it to the section."""
        rows = self.sections[section]
        for n, (k, _) in enumerate(rows):
            if k == keyword:
                rows[n] = (keyword, data)
                self.sections[section] = [r for m, r in enumerate(rows) if m <= n or r[0] != keyword]
                return self
        rows.append((keyword, data))
        return self

    def add(self, section, keyword, data=""):
        self.sections[section].append((keyword, data))
        return self

    def insert_after(self, section, after, keyword, data=""):
        rows = self.sections[section]
        at = max(n for n, (k, _) in enumerate(rows) if k == after)
        rows.insert(at + 1, (keyword, data))
        return self

    def drop(self, section, keyword):
        self.sections[section] = [r for r in self.sections[section] if r[0] != keyword]
        return self

    def get(self, section, keyword):
        for k, d in self.sections[section]:
            if k == keyword:
                return d
        raise KeyError(keyword)

    def schedule_steps(self):
        """The report steps at the end of the schedule: the initial one, then the fixed ones."""
        return "TSTEP\n %g %d*%g /\n" % (FIRST_STEP, self.steps, self.step)

    def text(self):
        out = ["-- Peer corpus deck (scripts/peer-corpus.py): %s\n" % self.title]
        for s in SECTION_ORDER:
            rows = self.sections[s]
            if not rows and s not in ("RUNSPEC", "GRID", "PROPS", "SOLUTION", "SUMMARY", "SCHEDULE"):
                continue
            out.append(s + "\n")
            for k, d in rows:
                out.append(k + "\n" + (d.rstrip("\n") + "\n" if d.strip() else ""))
            if s == "SOLUTION":
                out.append("RPTRST\n 'BASIC=0' /\n")  # no restart files: only the summary is compared
            if s == "SCHEDULE" and not any(k == "TSTEP*" for k, _ in rows):
                out.append(self.schedule_steps())
        out.append("END\n")
        return "".join(out).replace("TSTEP*\n", "")


def fine_steps(d, step=1.0):
    """The deck at report steps of `step` days over the same length (decks whose breakthrough is not
    converged at 5-day steps: see the help text of scripts/peer-corpus.py)."""
    end = d.steps * d.step
    d.steps, d.step = int(round(end / step)), step
    return d
