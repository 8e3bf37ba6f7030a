"""Random lines for the form: values in every notation it reads and many it
refuses, in pairs, alone, in threes, with comments and blank lines.

    form_differential_input.py lines seed
"""
import random
import sys

PREFIXES = ["", "", "", "f", "p", "n", "u", "\u00b5", "\u03bc", "m", "k", "K", "M", "G", "P", "meg", "N"]
UNITS = ["", "", "", "F", "H", "Hz", "hz", "\u03a9", "\u2126", "ohm", "ohms", "R", "f", "x"]


def mantissa(rng):
    kind = rng.randrange(10)
    if kind == 0:
        return str(rng.randrange(1, 10))
    if kind == 1:
        return str(rng.randrange(1, 1000000))
    if kind == 2:
        return str(rng.randrange(1, 10 ** rng.randrange(1, 25)))
    if kind == 3:
        return "%d.%s" % (rng.randrange(0, 10000), str(rng.randrange(0, 10 ** rng.randrange(1, 8))))
    if kind == 4:
        return "." + str(rng.randrange(1, 100000))
    if kind == 5:
        return "%de%d" % (rng.randrange(1, 1000), rng.randrange(-50, 50))
    if kind == 6:
        return "%d%s%d" % (rng.randrange(0, 100), rng.choice("pnukMR"), rng.randrange(0, 100))
    if kind == 7:
        return rng.choice(["0", "-1", "+5", "1,5", "abc", "1e", "1.2.3", "", "1e400", "1e-400"])
    if kind == 8:
        return "%d00000" % rng.randrange(1, 100)
    return "%.*g" % (rng.randrange(1, 9), rng.uniform(0, 1) * 10 ** rng.randrange(-15, 12))


def value(rng):
    if rng.randrange(4) != 0:
        return mantissa(rng) + rng.choice(PREFIXES[:14])
    return mantissa(rng) + rng.choice(PREFIXES) + rng.choice(UNITS)


def line(rng):
    kind = rng.randrange(40)
    if kind == 0:
        return ""
    if kind == 1:
        return "# a comment"
    if kind == 2:
        return value(rng)
    if kind == 3:
        return " ".join(value(rng) for _ in range(3))
    if kind == 4:
        return value(rng) + " " + value(rng) + "  # note"
    if kind == 5:
        return "%dp %d" % (rng.randrange(1, 100000), rng.randrange(1, 1000000))
    if kind == 6:
        text = value(rng) + " " + value(rng)
        at = rng.randrange(len(text) + 1)
        return text[:at] + rng.choice(["\x01", "\x7f", "\x1f", "\v", "\f", "\"", "\\", "\xff"]) + text[at:]
    if kind == 7:
        return " " * rng.randrange(1, 30) + value(rng) + "\t" * rng.randrange(1, 3) + value(rng) + " " * rng.randrange(0, 20)
    return value(rng) + rng.choice([" ", "\t", "  "]) + value(rng)


def main():
    lines, seed = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    out = sys.stdout.buffer
    for _ in range(lines):
        out.write(line(rng).encode("utf-8", "surrogateescape") + rng.choice([b"\n", b"\n", b"\n", b"\r\n", b"\r"]))


main()
