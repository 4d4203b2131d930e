"""Usage: check_man_options.py PAGE -- COMMAND... [-- COMMAND...]

Fails unless the manual page PAGE (roff, or gzip-compressed roff) lists exactly the options and
subcommands that the --help texts of the given commands list together.
"""
import gzip
import sys

from help_text import help_entries, man_entries, run_help


def main(argv):
    page, rest = argv[1], argv[2:]
    commands, current = [], None
    for word in rest:
        if word == "--":
            current = []
            commands.append(current)
        else:
            current.append(word)
    opener = gzip.open if page.endswith(".gz") else open
    with opener(page, "rt", encoding="utf-8") as stream:
        documented = man_entries(stream.read())
    offered = {"options": set(), "subcommands": set()}
    for command in commands:
        entries = help_entries(run_help(command))
        for kind in offered:
            offered[kind] |= entries[kind]
    failures = []
    for kind in ("options", "subcommands"):
        missing = sorted(offered[kind] - documented[kind])
        extra = sorted(documented[kind] - offered[kind])
        if missing:
            failures.append(f"{page}: {kind} of --help not in the page: {', '.join(missing)}")
        if extra:
            failures.append(f"{page}: {kind} in the page but not in --help: {', '.join(extra)}")
    if not offered["options"]:
        failures.append("the --help texts list no option at all")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
