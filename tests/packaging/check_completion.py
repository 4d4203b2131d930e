"""Usage: check_completion.py COMPLETION_SCRIPT KINTRACE_CLI

Fails unless the bash completion offers exactly the subcommands of `kintrace-cli --help` after the
program's name, exactly the options of each `kintrace-cli SUBCOMMAND --help` after "-" (and the
top-level options after "-" before any subcommand), and exactly an option's choices ("{a,b}" in
--help) after that option.
"""
import shlex
import subprocess
import sys

from help_text import help_entries, run_help


def offered(script, words):
    """The completions bash offers for the last word of `words` (the word being typed)."""
    program = (f"source {shlex.quote(script)}\n"
               f"COMP_WORDS=({' '.join(shlex.quote(w) for w in words)})\n"
               f"COMP_CWORD={len(words) - 1}\n"
               "COMP_LINE=\"${COMP_WORDS[*]}\"\n"
               "_kintrace_cli\n"
               "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
    done = subprocess.run(["bash", "--norc", "--noprofile", "-c", program], capture_output=True,
                          text=True, timeout=60)
    if done.returncode != 0:
        raise SystemExit(f"the completion failed for {words}: {done.stderr.strip()}")
    return {line for line in done.stdout.splitlines() if line}


def compare(what, expected, got):
    problems = []
    if expected - got:
        problems.append(f"{what}: not offered: {', '.join(sorted(expected - got))}")
    if got - expected:
        problems.append(f"{what}: offered but not in --help: {', '.join(sorted(got - expected))}")
    return problems


def main(argv):
    script, cli = argv[1], argv[2]
    top = help_entries(run_help([cli]))
    if not top["subcommands"]:
        raise SystemExit(f"{cli} --help lists no subcommand")
    problems = compare("subcommands", top["subcommands"], offered(script, ["kintrace-cli", ""]))
    problems += compare("options before a subcommand", top["options"],
                        offered(script, ["kintrace-cli", "-"]))
    for subcommand in sorted(top["subcommands"]):
        entries = help_entries(run_help([cli, subcommand]))
        expected = entries["options"]
        for option, choices in sorted(entries["choices"].items()):
            problems += compare(f"choices of {subcommand} {option}", choices,
                                offered(script, ["kintrace-cli", subcommand, option, ""]))
        # Options are offered right after the subcommand and after a positional argument alike.
        for words in (["kintrace-cli", subcommand, "-"],
                      ["kintrace-cli", subcommand, "some-file", "-"]):
            problems += compare(f"options of {subcommand} ({' '.join(words)})", expected,
                                offered(script, words))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
