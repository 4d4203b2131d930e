"""Reads option and subcommand lists out of the programs' --help texts and out of manual pages.

A --help text has sections headed "Options:" and "Subcommands:"; an entry starts with two blanks,
then the option's names joined by commas ("-h,--help") or the subcommand's name, then its
description. A manual page lists options as the tags of .TP paragraphs in its OPTIONS section
and subcommands the same way in its COMMANDS section.
"""
import os
import re
import subprocess

_OPTION_NAME = re.compile(r"^--?[A-Za-z0-9][A-Za-z0-9-]*$")
_ROFF_OPTION = re.compile(r"(?<![A-Za-z0-9-])(--?[A-Za-z0-9][A-Za-z0-9-]*)")


def run_help(command):
    """stdout of `command --help`, run with no display at all: a program that tried to open a
    window here would fail instead of printing."""
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env["QT_QPA_PLATFORM"] = "xcb"
    done = subprocess.run(command + ["--help"], capture_output=True, text=True, env=env,
                          timeout=60)
    if done.returncode != 0:
        raise SystemExit(f"{' '.join(command)} --help ended with status {done.returncode}: "
                         f"{done.stderr.strip()}")
    return done.stdout


def help_entries(text):
    """{"options": set, "subcommands": set, "choices": {option: set}} of one --help text; an
    option's choices are the words of its "{a,b}" type."""
    found = {"options": set(), "subcommands": set(), "choices": {}}
    section = None
    for line in text.splitlines():
        if line and not line.startswith(" "):
            heading = line.strip()
            section = {"Options:": "options", "Subcommands:": "subcommands"}.get(heading)
            continue
        if section is None or not line.startswith("  ") or line.startswith("   "):
            continue  # continuation lines of a description are indented further
        first = line.split()[0]
        if section == "options":
            names = first.split(",")
            for name in names:
                if not _OPTION_NAME.match(name):
                    raise SystemExit(f"unexpected option entry in --help: {line!r}")
                found["options"].add(name)
            choices = re.match(r"\s+\S+\s+\S*\{([^}]*)\}", line)
            if choices:
                for name in names:
                    found["choices"][name] = set(choices.group(1).split(","))
        else:
            found["subcommands"].add(first)
    return found


def _unescape(roff):
    text = roff.replace("\\-", "-").replace("\\e", "\\")
    text = re.sub(r"\\f[BIRP]", "", text)
    return text


def man_entries(page_text):
    """{"options": set, "subcommands": set}: the .TP tags of the OPTIONS and COMMANDS sections."""
    found = {"options": set(), "subcommands": set()}
    section = None
    lines = page_text.splitlines()
    for index, line in enumerate(lines):
        if line.startswith(".SH"):
            section = {"OPTIONS": "options", "COMMANDS": "subcommands"}.get(
                line[3:].strip().strip('"'))
            continue
        if section is None or line.strip() != ".TP" or index + 1 >= len(lines):
            continue
        tag = _unescape(lines[index + 1])
        tag = re.sub(r"^\.(B|I|BR|BI|IR|RB|IB|RI)\s+", "", tag)
        if section == "options":
            names = _ROFF_OPTION.findall(tag)
            if not names:
                raise SystemExit(f"OPTIONS entry without an option name: {lines[index + 1]!r}")
            # Only the names before the first value word: "--scale linear|log2" names one option.
            found["options"].update(names)
        else:
            found["subcommands"].add(tag.split()[0].strip('"'))
    return found
