#!/usr/bin/env python3
"""The peer corpus's comparison rules (scripts/peer_corpus/comparison.py) on small made-up runs:
a zansim run and a Flow run of one producer and one injector, equal unless a case changes one."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from peer_corpus import comparison  # noqa: E402

TIMES = [0.01] + [10.0 * n for n in range(1, 11)]


def runs():
    """(zansim, Flow) series of a steady oil producer P1 and water injector I1, no breakthrough."""
    oil = [1000.0] * len(TIMES)
    flow = {"TIME": list(TIMES), "FOPR": list(oil), "WOPR:P1": list(oil), "WWPR:P1": [0.0] * len(TIMES),
            "WGPR:P1": [0.0] * len(TIMES), "WBHP:P1": [3000.0] * len(TIMES), "WWIR:I1": [1200.0] * len(TIMES),
            "WBHP:I1": [5000.0] * len(TIMES), "FOPT": [t * 1000.0 for t in TIMES],
            "WOPT:P1": [t * 1000.0 for t in TIMES], "WWIT:I1": [t * 1200.0 for t in TIMES],
            "FPR": [4000.0] * len(TIMES), "FOIP": [1e7] * len(TIMES)}
    # zansim: its own producer vectors; the injector's rates are its water "production" with the
    # injector's sign, as runners.zansim_series gives them.
    zan = {"TIME": list(TIMES), "FOPR": list(oil), "WOPR:P1": list(oil), "WWPR:P1": [0.0] * len(TIMES),
           "WGPR:P1": [0.0] * len(TIMES), "WBHP:P1": [3000.0] * len(TIMES), "WWPR:I1": [1200.0] * len(TIMES),
           "WBHP:I1": [5000.0] * len(TIMES), "FOPT": [t * 1000.0 for t in TIMES],
           "WOPT:P1": [t * 1000.0 for t in TIMES], "WWPT:I1": [t * 1200.0 for t in TIMES],
           "FPR": [4000.0] * len(TIMES)}
    return {"series": zan, "inplace": {"FOIP": 1e7}}, {"series": flow}


def scaled(key, factor, since=0.0):
    def change(zan, flow):
        zan["series"][key] = [v * factor if t >= since else v for v, t in zip(zan["series"][key], TIMES)]
    return change


def verdict_of(change=None, phases=("OIL", "WATER"), hold=None):
    zan, flow = runs()
    if change:
        change(zan, flow)
    figures, notes = comparison.compare(zan, flow, set(phases), hold)
    row = {"name": "made_up", "error": None, "figures": figures, "notes": notes, "pressure_hold": hold}
    return comparison.verdict(row)


class PeerComparison(unittest.TestCase):
    def test_verdicts(self):
        def drop_inplace(zan, flow):
            del zan["inplace"]["FOIP"]

        def pressure_drift(zan, flow):
            zan["series"]["FPR"] = [4000.0 + (3.0 if t > 50 else 0.0) for t in TIMES]

        def extra_zansim_rows(zan, flow):
            # zansim's own steps between the report steps are not compared.
            for key in zan["series"]:
                zan["series"][key].insert(3, -1.0 if key != "TIME" else 25.0)

        cases = [
            ("equal runs", None, None, True, []),
            ("oil in place 0.4 % apart", lambda z, f: z["inplace"].update(FOIP=1.004e7), None, True, []),
            ("oil in place 1 % apart", lambda z, f: z["inplace"].update(FOIP=1.01e7), None, False, ["inplace FOIP"]),
            ("no oil in place in zansim's log", drop_inplace, None, False, ["zansim's log gives no oil in place"]),
            ("FOPT 3 % low from day 50", scaled("FOPT", 0.97, 50), None, False, ["cum FOPT -3.00 %"]),
            ("injected water 1.5 % high", scaled("WWPT:I1", 1.015), None, True, []),
            ("producer BHP 6 % high", scaled("WBHP:P1", 1.06), None, False, ["rate WBHP:P1 +6.00 %"]),
            ("injection rate 4 % low", scaled("WWPR:I1", 0.96), None, True, []),
            ("FPR 3 psi apart late, 5 allowed", pressure_drift, (5.0, 0.0), True, []),
            ("FPR 3 psi apart late, 2 allowed", pressure_drift, (2.0, 0.0), False, ["pressure FPR +3"]),
            ("zansim rows between report steps", extra_zansim_rows, None, True, []),
        ]
        for name, change, hold, ok, reasons in cases:
            with self.subTest(name):
                got_ok, got = verdict_of(change, hold=hold)
                self.assertEqual(got_ok, ok, got)
                for reason in reasons:
                    self.assertTrue(any(reason in r for r in got), (reason, got))

    def test_report_times_that_differ_fail(self):
        def short_run(zan, flow):
            for key in zan["series"]:
                del zan["series"][key][-2:]
        ok, reasons = verdict_of(short_run)
        self.assertFalse(ok)
        self.assertIn("report times differ: zansim ends at 80, Flow at 100 (9 of 11 matched)", reasons)

    def test_end_differences_leave_out_noise_by_kind(self):
        zan = {"FOPT": 1000.0, "FWPT": 0.05, "FGPT": 2.0}
        flow = {"FOPT": 990.0, "FWPT": 0.01, "FGPT": 1.0}
        diffs = comparison.end_differences(zan, flow, ["FOPT", "FWPT", "FGPT"], 1e-4)
        self.assertAlmostEqual(diffs["FOPT"], 0.01)
        self.assertEqual(diffs["FWPT"], 0.0)  # below 1e-4 of FOPT, the largest liquid total
        self.assertAlmostEqual(diffs["FGPT"], 0.5)  # gas is its own kind: not noise beside FOPT
        self.assertTrue(comparison.within_table_limits(0.009, {"FOPT": 0.029, "FGPT": -0.03}))
        self.assertFalse(comparison.within_table_limits(0.0, {"FOPT": 0.0, "FGPT": 0.031}))


if __name__ == "__main__":
    unittest.main()
