#!/usr/bin/env python3
"""scripts/check-test-names.py on small fake test folders, one per clash it must find."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

from fake_tree import run_on_tree

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-test-names.py")

CMAKE = "zan_add_test_folder(a_tests DEPS zan_a)\n"

# Two files that may share a unit: each file's helpers in a namespace of its own, a test suite each,
# an alias both declare the same way, locals and members of the same names as the other's helpers.
GOOD = {
    "tests/a/CMakeLists.txt": CMAKE,
    "tests/a/one_test.cpp": (
        '#include <gtest/gtest.h>\n#include "a/a.hpp"\n\n'
        "namespace zan {\nnamespace one_test {\n\nusing namespace zan::atest;\n\n"
        "const char* kDeck = R\"(*TIME 1 // not a comment { not a brace\n)\";\n\n"
        "std::string errorOf(int code) { return code ? \"bad\" : \"\"; }\n"
        "struct Fixture : ::testing::Test {};\n\n"
        "TEST_F(Fixture, One) { EXPECT_EQ(errorOf(0), \"\"); }\n\n"
        "}  // namespace one_test\n}  // namespace zan\n"),
    "tests/a/two_test.cpp": (
        "#include <gtest/gtest.h>\n\nnamespace {\n\nnamespace fs = std::filesystem;\n\n"
        "struct Reader {\n    int errorOf(int c) const { return c; }\n};\n\n"
        "TEST(Two, Calls) {\n    const auto kDeck = [](int c) { return c; };\n"
        "    EXPECT_EQ(kDeck(1), 1);\n    EXPECT_EQ(Reader{}.errorOf(2), 2);\n}\n\n}  // namespace\n"),
    "tests/a/three_test.cpp": (
        "#include <gtest/gtest.h>\n\nnamespace {\n\nnamespace fs = std::filesystem;\n"
        "using namespace std::string_literals;\n\n"
        "TEST(Three, Empty) { EXPECT_TRUE(fs::path(\"a\"s).has_filename()); }\n\n}  // namespace\n"),
}


def run(files):
    return run_on_tree(SCRIPT, files)


def with_files(**changes):
    files = dict(GOOD)
    for name, text in changes.items():
        files[f"tests/a/{name}.cpp"] = text
    return files


class CheckTestNames(unittest.TestCase):
    def test_files_with_own_namespaces_pass(self):
        code, out = run(GOOD)
        self.assertEqual(code, 0, out)
        self.assertIn("3 test files, 0 problem(s)", out)

    def test_clashes_are_reported(self):
        cases = [
            # The same helper in two files' anonymous namespaces: a redefinition or a second overload.
            ("helper in two anonymous namespaces",
             {"four_test": "namespace {\nint helper(int a) { return a; }\n}  // namespace\n",
              "five_test": "namespace zan {\nnamespace {\nint helper(double a) { return 1; }\n}\n}\n"
                           "namespace {\nint helper(double a) { return 2; }\n}\n"},
             "'helper' is declared outside a namespace of its own by tests/a/five_test.cpp, "
             "tests/a/four_test.cpp"),
            # A using-declaration beside a same-named helper: the helper may win the other file's calls.
            ("using-declaration and helper",
             {"four_test": "namespace zan {\nnamespace {\nusing zan::testing::messageOf;\n}\n}\n",
              "five_test": "namespace zan {\nnamespace {\nstd::string messageOf(int) { return {}; }\n}\n}\n"},
             "'zan::messageOf' is declared outside a namespace of its own by tests/a/five_test.cpp, "
             "tests/a/four_test.cpp"),
            # A project namespace's names reach every later file of the batch.
            ("using-directive",
             {"four_test": "namespace {\nusing namespace zan::atest;\n}\n"},
             "tests/a/four_test.cpp: 'using namespace zan::atest;' outside a namespace of its own"),
            # A helper that hides what another file calls by the same name from a header.
            ("unqualified call of another file's helper",
             {"four_test": "namespace {\nint readDeck(int a) { return a; }\n}\n",
              "five_test": "namespace five_test {\nTEST(Five, A) { EXPECT_EQ(readDeck(1), 1); }\n}\n"},
             "'readDeck' of tests/a/four_test.cpp (outside a namespace of its own) is called unqualified by "
             "tests/a/five_test.cpp"),
            # Two classes of one name (a fixture) and one test defined twice.
            ("fixture of one name",
             {"four_test": "namespace {\nclass Fixture : public ::testing::Test {};\n}\n",
              "five_test": "namespace {\nstruct Fixture {};\n}\n"},
             "'Fixture' is declared outside a namespace of its own by"),
            ("test defined twice",
             {"four_test": "namespace four_test {\nTEST(Two, Calls) {}\n}\n"},
             "test Two.Calls is defined by"),
            # A namespace two files open is no file's own.
            ("namespace opened by two files",
             {"four_test": "namespace shared {\nint helper() { return 1; }\n}\n",
              "five_test": "namespace shared {\nint helper() { return 2; }\n}\n"},
             "'shared::helper' is declared outside a namespace of its own"),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                code, out = run(with_files(**changes))
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_a_file_of_the_separate_list_is_left_out(self):
        files = with_files(four_test="namespace {\nint errorOf(int a) { return a; }\n}\n",
                           five_test="namespace {\nint errorOf(double a) { return 1; }\n}\n")
        code, out = run(files)
        self.assertEqual(code, 1, out)
        files["tests/a/CMakeLists.txt"] = ("# alone\nzan_add_test_folder(a_tests DEPS zan_a\n"
                                           "  SEPARATE five_test.cpp)\n")
        code, out = run(files)
        self.assertEqual(code, 0, out)
        self.assertIn("4 test files, 0 problem(s)", out)

    def test_compile_finds_a_clash_the_scan_cannot_see(self):
        # A helper made by a macro: the scan sees no declaration, one unit of both files fails.
        files = {
            "tests/a/CMakeLists.txt": CMAKE,
            "tests/a/one_test.cpp": "#define HELPER(n) int n() { return 1; }\nnamespace {\nHELPER(helper)\n}\n",
            "tests/a/two_test.cpp": "namespace {\nint helper() { return 2; }\n}\nint main() { return helper(); }\n",
        }
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            build = os.path.join(root, "build")
            unit = os.path.join(build, "tests", "a", "CMakeFiles", "a_tests.dir", "Unity", "unity_0_cxx.cxx")
            os.makedirs(os.path.dirname(unit))
            with open(os.path.join(build, "compile_commands.json"), "w", encoding="utf-8") as f:
                json.dump([{"directory": build, "file": unit,
                            "command": f"c++ -std=c++20 -o {unit}.o -c {unit}"}], f)
            r = subprocess.run([sys.executable, SCRIPT, "--root", root, "--compile", build],
                               capture_output=True, text=True)
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assertIn("1 test programs compiled as one unit each", r.stdout)
        self.assertIn("tests/a: its batch files do not compile as one unit:", r.stdout)
        self.assertIn("redefinition", r.stdout)


if __name__ == "__main__":
    unittest.main()
