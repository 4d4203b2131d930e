"""Usage: check_versions.py VERSION METAINFO CHANGELOG MAN_DIR PROGRAM...

Fails unless every PROGRAM prints "NAME VERSION" as the first line of its --version (without a
display, so a program that opened a window would fail), the metainfo's newest release (METAINFO
"-": none installed) and the changelog's newest entry (compressed, read by dpkg-parsechangelog)
are VERSION, and every manual page in MAN_DIR names "Kintrace VERSION" in its title line.
"""
import gzip
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def main(argv):
    version, metainfo, changelog, man_dir = argv[1:5]
    programs = argv[5:]
    problems = []
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["QT_QPA_PLATFORM"] = "xcb"
    for program in programs:
        done = subprocess.run([program, "--version"], capture_output=True, text=True, env=env,
                              timeout=60)
        wanted = f"{os.path.basename(program)} {version}\n"
        if done.returncode != 0 or done.stdout.partition("\n")[0] + "\n" != wanted:
            problems.append(f"{program} --version: status {done.returncode}, printed "
                            f"{done.stdout!r}, expected {wanted!r}")
    if metainfo != "-":
        releases = ElementTree.parse(metainfo).getroot().findall("./releases/release")
        if not releases or releases[0].get("version") != version:
            problems.append(f"{metainfo}: the newest release is not {version}")
    with gzip.open(changelog, "rb") as stream:
        done = subprocess.run(["dpkg-parsechangelog", "-l", "-", "-S", "Version"],
                              input=stream.read(), capture_output=True, timeout=60)
    if done.returncode != 0 or done.stdout.decode().strip() != version:
        problems.append(f"{changelog}: newest version {done.stdout.decode().strip()!r} "
                        f"{done.stderr.decode().strip()}")
    pages = sorted(name for name in os.listdir(man_dir) if name.endswith(".1.gz"))
    if not pages:
        problems.append(f"no manual page in {man_dir}")
    for name in pages:
        with gzip.open(os.path.join(man_dir, name), "rt", encoding="utf-8") as stream:
            title = stream.readline()
        if not title.startswith(".TH ") or f'"Kintrace {version}"' not in title:
            problems.append(f"{name}: title line {title.strip()!r} does not name {version}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
