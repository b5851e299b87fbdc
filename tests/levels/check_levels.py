#!/usr/bin/env python3
"""Holds the levels of src/: every folder includes only the folders allowed_edges.txt lets it,
and no two folders reach each other. Run with --graph to print the folder graph as it is."""
import argparse
import collections
import os
import re
import sys

# Quoted or angled: src/ is on the include path, so <app/program.h> reaches app as well.
INCLUDE = re.compile(r'^\s*#\s*include\s+["<]([^"<>/]+)/[^"<>]+[">]', re.M)

# The whole run's record lives in app, and only app may name it: a folder below that needs
# another folder's record takes it as a parameter.
AGGREGATE = re.compile(r"\bRunState\b")


def read_allowed(path):
    allowed = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            if ":" not in line:
                sys.exit("%s:%d: expected 'folder: folders it may use'" % (path, number))
            folder, uses = line.split(":", 1)
            allowed[folder.strip()] = set(uses.split())
    return allowed


def read_edges(src):
    """folder -> {used folder -> [files that include it]}"""
    edges = collections.defaultdict(lambda: collections.defaultdict(list))
    folders = {f for f in os.listdir(src) if os.path.isdir(os.path.join(src, f))}
    for folder in sorted(os.listdir(src)):
        top = os.path.join(src, folder)
        if not os.path.isdir(top):
            continue
        for dirpath, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                edges[folder]  # every folder appears, even one that uses nothing
                for used in INCLUDE.findall(text):
                    if used != folder and used in folders:  # <sys/...> is not ours
                        edges[folder][used].append(os.path.relpath(path, src))
    return edges


def names_of_the_run_outside_app(src):
    """Every file below app that names the whole run's record."""
    found = []
    for folder in sorted(os.listdir(src)):
        if folder == "app" or not os.path.isdir(os.path.join(src, folder)):
            continue
        for dirpath, _, files in os.walk(os.path.join(src, folder)):
            for name in sorted(files):
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    if AGGREGATE.search(f.read()):
                        found.append("%s names RunState: only app may" % os.path.relpath(path, src))
    return found


def find_cycles(edges):
    """Strongly connected components of more than one folder (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in edges.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return found


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", default=os.path.join(here, "..", "..", "src"))
    parser.add_argument("--allowed", default=os.path.join(here, "allowed_edges.txt"))
    parser.add_argument("--graph", action="store_true")
    args = parser.parse_args()

    allowed = read_allowed(args.allowed)
    edges = read_edges(args.src)
    if args.graph:
        for folder in sorted(edges):
            print("%-9s -> %s" % (folder, " ".join(sorted(edges[folder])) or "(nothing)"))

    faults = []
    for folder in sorted(edges):
        if folder not in allowed:
            faults.append("%s/ is not in %s" % (folder, os.path.basename(args.allowed)))
            continue
        for used, files in sorted(edges[folder].items()):
            if used not in allowed[folder]:
                faults.append("%s -> %s is not allowed (%s)" % (folder, used, ", ".join(files)))
    for cycle in find_cycles(edges):
        faults.append("these folders reach each other: %s" % " ".join(cycle))
    faults += names_of_the_run_outside_app(args.src)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("levels hold: %d folders, %d edges" % (len(edges), sum(len(u) for u in edges.values())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
