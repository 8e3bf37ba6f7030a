#!/usr/bin/env python3
"""Writes a batch input of N complete calculations, all four kinds in turn,
then menu choice 5: the title screen's Enter, and for each calculation the
menu choice, its fields and the Enter at the closing prompt."""

import sys


def calculation(i: int) -> str:
    value = (i * 7919) % 9973 + 1  # varied, never zero
    frequency = (i * 104729) % 99991 + 1
    kind = i % 4
    if kind == 0:
        unit = "p" if i % 8 == 0 else "u"
        return f"1\n{unit}\n{value}\n{frequency}\n\n"
    if kind == 1:
        return f"2\n{value}\n{frequency}\n\n"
    if kind == 2:
        return f"3\n{value / 1000}\n{frequency}\n\n"
    return f"4\n{value}\n{frequency}\n\n"


def main() -> None:
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    out = sys.stdout
    out.write("\n")
    for i in range(count):
        out.write(calculation(i))
    out.write("5\n")


if __name__ == "__main__":
    main()
