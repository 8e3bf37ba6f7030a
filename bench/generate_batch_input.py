#!/usr/bin/env python3
"""Writes a batch input of N complete calculations, all four kinds in turn,
then menu choice 5: the title screen's Enter, and for each calculation the
menu choice, its fields and the Enter at the closing prompt. With a blank
count, that many spaces go before every number typed into a field; with a
list of kinds (menu choices, say "2"), only those kinds are made."""

import sys


def calculation(i: int, pad: str, kinds: str) -> str:
    value = (i * 7919) % 9973 + 1  # varied, never zero
    frequency = (i * 104729) % 99991 + 1
    kind = int(kinds[i % len(kinds)]) - 1
    if kind == 0:
        unit = "p" if i % 8 == 0 else "u"
        return f"1\n{unit}\n{pad}{value}\n{pad}{frequency}\n\n"
    if kind == 1:
        return f"2\n{pad}{value}\n{pad}{frequency}\n\n"
    if kind == 2:
        return f"3\n{pad}{value / 1000}\n{pad}{frequency}\n\n"
    return f"4\n{pad}{value}\n{pad}{frequency}\n\n"


def main() -> None:
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    blanks = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    kinds = sys.argv[3] if len(sys.argv) > 3 else "1234"
    pad = " " * blanks
    out = sys.stdout
    out.write("\n")
    for i in range(count):
        out.write(calculation(i, pad, kinds))
    out.write("5\n")


if __name__ == "__main__":
    main()
