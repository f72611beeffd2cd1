#!/usr/bin/env python3
"""Runs clang-tidy on the sources of a compile database that match a pattern,
skipping each file whose earlier run found nothing and whose inputs have not
changed since: the file as preprocessed with its headers and comments, its
compile flags, .clang-tidy and the clang-tidy version. A cold cache checks
everything; after that only what a change reaches is checked again.

    tidy-cached.py BUILD_DIR SOURCE_ROOT PATTERN JOBS

The cache lives in $HALVORIN_TIDY_CACHE, else ~/.cache/halvorin/tidy (one
empty file per clean result), so it outlasts the checkout. Exits 1 when any
file has a finding; the findings go to standard output.
"""

import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys


def flags_of(entry):
    args = entry.get("arguments") or shlex.split(entry["command"])
    out, skip = [], False
    for arg in args:
        if skip:
            skip = False
            continue
        # Where the object and its dependency file go says nothing about the code.
        if arg in ("-o", "-MT", "-MF", "-MQ"):
            skip = True
            continue
        if arg in ("-c", "-MD", "-MMD"):
            continue
        out.append(arg)
    return out


def key_of(entry, root, salt):
    flags = flags_of(entry)
    pre = subprocess.run(
        flags + ["-E", "-P", "-C", "-o", "-"],
        cwd=entry["directory"],
        stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL,
        check=False,
    )
    if pre.returncode != 0:
        return None  # clang-tidy will say what is wrong
    digest = hashlib.sha256(salt)
    # Paths of the checkout stand for themselves, so a fresh clone elsewhere
    # finds the same keys.
    digest.update(" ".join(flags).replace(root, "<root>").encode())
    digest.update(os.path.relpath(entry["file"], root).encode())
    digest.update(pre.stdout.replace(root.encode(), b"<root>"))
    return digest.hexdigest()


def check(entry, build_dir, root, salt, cache):
    key = key_of(entry, root, salt)
    if key and os.path.exists(os.path.join(cache, key)):
        return entry["file"], True, "", True
    run = subprocess.run(
        ["clang-tidy", "-p", build_dir, "--quiet", entry["file"]],
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
        check=False,
        text=True,
    )
    clean = run.returncode == 0 and not re.search(r"(warning|error):", run.stdout)
    if clean and key:
        open(os.path.join(cache, key), "w", encoding="utf-8").close()
    return entry["file"], clean, run.stdout, False


def main():
    build_dir, root, pattern, jobs = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3], int(sys.argv[4])
    cache = os.environ.get("HALVORIN_TIDY_CACHE") or os.path.join(os.path.expanduser("~"), ".cache", "halvorin", "tidy")
    os.makedirs(cache, exist_ok=True)
    with open(os.path.join(root, ".clang-tidy"), "rb") as config:
        salt = config.read()
    salt += subprocess.run(["clang-tidy", "--version"], stdout=subprocess.PIPE, check=True).stdout
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as db:
        entries = [e for e in json.load(db) if re.match(pattern, e["file"])]

    failed, reused = [], 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for name, clean, output, cached in pool.map(lambda e: check(e, build_dir, root, salt, cache), entries):
            reused += cached
            if not clean:
                failed.append(name)
                print(output, end="")
    print(f"tidy-cached: {len(entries)} files, {reused} unchanged since a clean run, "
          f"{len(entries) - reused} checked, {len(failed)} with findings", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
