#!/usr/bin/env python3
"""The executable's command line: bad options are refused before anything is opened, and every
environment variable the code reads is in --help. Usage: command_line_test.py KORVANE SOURCE_DIR"""
import os
import re
import subprocess
import sys
import tempfile

exe, source = sys.argv[1], sys.argv[2]
failures = []


def run(*args, env=None):
    e = dict(os.environ)
    e.update(env or {})
    p = subprocess.run([exe, *args], capture_output=True, text=True, timeout=60, env=e)
    return p.returncode, p.stdout, p.stderr


def check(what, ok, detail=""):
    if not ok:
        failures.append(f"{what}: {detail}")


with tempfile.TemporaryDirectory() as tmp:
    data = os.path.join(tmp, "data")
    home = os.path.join(tmp, "home")
    # (arguments, exit status, text on stderr)
    cases = [
        (["--channel", "Nope", "--data-dir", data, "--headless"], 2,
         ["unknown channel 'Nope'", "valid: Unknown, Channel1", "Channel31", "LumioSdk"]),
        (["--data-dir", "", "--headless"], 2, ["--data-dir needs a folder"]),
        (["--check-assets", tmp], 1, [tmp + ": nothing to check"]),
        (["--check-assets", os.path.join(tmp, "none")], 1, ["no such folder"]),
        (["--vertical", "--headless"], 2, ["--vertical go with --autoplay"]),
        (["--autoplay", "--vertical", "--replay"], 2, ["--vertical climbs the endless mode"]),
    ]
    for args, status, texts in cases:
        code, out, err = run(*args, env={"HOME": home, "XDG_DATA_HOME": os.path.join(home, "xdg")})
        check(" ".join(args), code == status, f"exit {code}, stderr {err!r}")
        for t in texts:
            check(" ".join(args), t in err, f"{t!r} not in {err!r}")
    # Nothing was created: neither the folder given nor the default store.
    check("store", not os.path.exists(data), "the --data-dir folder was created")
    check("store", not os.path.exists(home), "the default data folder was created")

# Every variable the code reads is documented in --help.
code, help_text, _ = run("--help")
check("--help", code == 0, f"exit {code}")
names = set()
for folder in ("app", "engine", "game"):
    for root, _, files in os.walk(os.path.join(source, folder)):
        for f in files:
            if not f.endswith((".cpp", ".h")):
                continue
            text = open(os.path.join(root, f), encoding="utf-8").read()
            names.update(re.findall(r'(?:getenv|Env|Setting)\("([A-Z_][A-Z0-9_]*)"', text))
            names.update("KORVANE_" + n for n in re.findall(r'Secret\("([A-Z0-9_]+)"\)', text))
check("variables found", "KORVANE_ASSETS" in names and "KORVANE_CHANNEL" in names, str(sorted(names)))
for n in sorted(names):
    check("--help", n in help_text, f"{n} is read but not listed")

for f in failures:
    print("FAIL", f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
