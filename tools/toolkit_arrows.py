#!/usr/bin/env python3
"""Counts the #include arrows among the toolkit's files.

Usage: tools/toolkit_arrows.py [TOOLKIT_DIR] [--lower-names-from DIR]

A file and its header (x.cpp with x.h) are one node; a private header
without a .cpp is a node of its own; the public headers without a .cpp of
one include folder are one node, named after the folder. An arrow runs from
a node to a node whose header one of its files includes ("toolkit/x.h" or
"x.h"). Prints:
  - nodes and arrows;
  - arrows in circles: arrows whose two ends reach each other (the same
    strongly connected component), i.e. arrows that run from a file back up
    to one that stands on it;
  - arrows from the window layer up to the widgets, listed. A node is in the
    window layer when its files sit under a window/ folder, or, for a tree
    not yet split (--lower-names-from DIR), when its .cpp or header name is
    one of the names found under DIR.
TOOLKIT_DIR defaults to src/toolkit.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def files_under(top):
    for folder, _, names in os.walk(top):
        for name in names:
            if name.endswith((".cpp", ".h")):
                yield os.path.join(folder, name)


def build_graph(top, lower_names=None):
    files = sorted(files_under(top))
    stems_with_cpp = {os.path.basename(f)[:-4] for f in files if f.endswith(".cpp")}
    node_of = {}
    for f in files:
        base = os.path.basename(f)
        stem = base.rsplit(".", 1)[0]
        rel = os.path.relpath(f, top)
        if f.endswith(".cpp") or stem in stems_with_cpp:
            node_of[f] = stem
        elif "/include/" in "/" + rel:
            node_of[f] = rel[: rel.index("include/") + len("include/")]
            if lower_names is not None:  # one tree, its headers told apart by layer
                node_of[f] += " (window)" if stem in lower_names else " (widgets)"
        else:
            node_of[f] = base
    by_include = {}
    for f in files:
        rel = os.path.relpath(f, top)
        if "include/" in rel:
            by_include[rel.split("include/", 1)[1]] = f
        else:
            by_include.setdefault(os.path.basename(f), f)
    arrows = set()
    for f in files:
        with open(f, encoding="utf-8", errors="replace") as text:
            for written in INCLUDE.findall(text.read()):
                target = by_include.get(written)
                if target and node_of[target] != node_of[f]:
                    arrows.add((node_of[f], node_of[target]))
    return files, node_of, arrows


def components(nodes, arrows):
    """Strongly connected components (Tarjan), as a node -> index map."""
    successors = {n: [] for n in nodes}
    for a, b in arrows:
        successors[a].append(b)
    index, low, stack, on_stack, comp = {}, {}, [], set(), {}
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in successors[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            while True:
                w = stack.pop()
                on_stack.discard(w)
                comp[w] = v
                if w == v:
                    break

    sys.setrecursionlimit(10000)
    for n in sorted(nodes):
        if n not in index:
            visit(n)
    return comp


def main():
    args = sys.argv[1:]
    lower_names = None
    if "--lower-names-from" in args:
        i = args.index("--lower-names-from")
        lower_dir = args[i + 1]
        del args[i:i + 2]
        lower_names = {os.path.basename(f).rsplit(".", 1)[0] for f in files_under(lower_dir)}
    verbose = "-v" in args
    args = [a for a in args if a != "-v"]
    top = args[0] if args else "src/toolkit"
    files, node_of, arrows = build_graph(top, lower_names)
    nodes = set(node_of.values())

    def in_window_layer(node):
        members = [f for f in files if node_of[f] == node]
        if lower_names is not None:
            return all(os.path.basename(f).rsplit(".", 1)[0] in lower_names for f in members)
        return all("/window/" in "/" + os.path.relpath(f, top) for f in members)

    comp = components(nodes, arrows)
    in_circles = sorted((a, b) for a, b in arrows if comp[a] == comp[b])
    window = {n for n in nodes if in_window_layer(n)}
    upward = sorted((a, b) for a, b in arrows if a in window and b not in window)
    print(f"nodes: {len(nodes)} ({len(window)} in the window layer)")
    print(f"arrows: {len(arrows)}")
    print(f"arrows in circles: {len(in_circles)}")
    print(f"arrows from the window layer to the widgets: {len(upward)}")
    for a, b in upward:
        print(f"  {a} -> {b}")
    if verbose:
        for a, b in in_circles:
            print(f"  circle: {a} -> {b}")


if __name__ == "__main__":
    main()
