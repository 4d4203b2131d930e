"""Usage: check_licence.py LICENSE COPYRIGHT METAINFO PROGRAM...

Fails unless LICENSE holds the GNU GPL version 3 as Debian ships it
(/usr/share/common-licenses/GPL-3), COPYRIGHT is a machine-readable Debian copyright file whose
every Files paragraph names a licence given in full below it, under GPL-3+ pointing to that file,
the metainfo (METAINFO "-": none installed) names GPL-3.0-or-later as the project's licence, and
every PROGRAM's --version names GPL-3.0-or-later after its first line.
"""
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

SPDX = "GPL-3.0-or-later"
DEBIAN_GPL3 = "/usr/share/common-licenses/GPL-3"
DEP5_FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


def paragraphs(text):
    """The paragraphs of a Debian control-style file, each a dict of field to value (a field's
    continuation lines joined to it with newlines)."""
    found = []
    for block in text.split("\n\n"):
        fields, last = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and last:
                fields[last] += "\n" + line.strip()
            elif ":" in line:
                last, _, value = line.partition(":")
                fields[last] = value.strip()
        if fields:
            found.append(fields)
    return found


def main(argv):
    licence, copyright_file, metainfo = argv[1:4]
    programs = argv[4:]
    problems = []
    with open(licence, "rb") as ours, open(DEBIAN_GPL3, "rb") as debian:
        if ours.read() != debian.read():
            problems.append(f"{licence} is not the text of {DEBIAN_GPL3}")

    with open(copyright_file, encoding="utf-8") as stream:
        parts = paragraphs(stream.read())
    if not parts or parts[0].get("Format") != DEP5_FORMAT:
        problems.append(f"{copyright_file}: the first paragraph has no Format: {DEP5_FORMAT}")
    given = {p["License"].split("\n")[0]: p["License"] for p in parts
             if "License" in p and "Files" not in p}
    files = [p for p in parts if "Files" in p]
    if not files:
        problems.append(f"{copyright_file}: no Files paragraph")
    for part in files:
        name = part.get("License", "").split("\n")[0]
        if "Copyright" not in part:
            problems.append(f"{copyright_file}: Files {part['Files']} without Copyright")
        if name not in given:
            problems.append(f"{copyright_file}: licence {name!r} of {part['Files']} not given")
    if "GPL-3+" not in given or DEBIAN_GPL3 not in given["GPL-3+"]:
        problems.append(f"{copyright_file}: no GPL-3+ paragraph pointing to {DEBIAN_GPL3}")

    if metainfo != "-":
        found = ElementTree.parse(metainfo).getroot().findtext("project_license")
        if found != SPDX:
            problems.append(f"{metainfo}: project_license {found!r}, expected {SPDX}")

    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    for program in programs:
        done = subprocess.run([program, "--version"], capture_output=True, text=True, env=env,
                              timeout=60)
        if done.returncode != 0 or SPDX not in done.stdout.partition("\n")[2]:
            problems.append(f"{program} --version names no {SPDX}: {done.stdout!r}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
