#!/usr/bin/env python3
"""Names the failed and the slowest test cases from the GoogleTest XML reports in a folder.

ctest lists one entry per test program; this says which case inside one failed or was slow.
"""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path


def cases(folder):
    for report in sorted(Path(folder).glob("*.xml")):
        try:
            root = ET.parse(report).getroot()
        except ET.ParseError:
            print(f"  {report.stem}: no readable report (did the program end early?)")
            continue
        for suite in root.iter("testsuite"):
            for case in suite.iter("testcase"):
                failed = case.find("failure") is not None
                yield report.stem, f"{suite.get('name')}.{case.get('name')}", float(case.get("time", 0)), failed


def main():
    folder, slowest = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 10
    found = list(cases(folder))
    failed = [c for c in found if c[3]]
    print(f"Test cases: {len(found)} in {folder}, {len(failed)} failed")
    for program, name, seconds, _ in failed:
        print(f"  FAILED {program}: {name} ({seconds:.2f} s)")
    print(f"Slowest {slowest}:")
    for program, name, seconds, _ in sorted(found, key=lambda c: -c[2])[:slowest]:
        print(f"  {seconds:7.2f} s  {program}: {name}")


if __name__ == "__main__":
    main()
