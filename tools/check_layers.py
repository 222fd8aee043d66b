#!/usr/bin/env python3
"""The include structure of the client's sources (src/), checked against its layers.

    python3 tools/check_layers.py [PROJECT_ROOT] [--allowed FILE]

Fails (exit status 1) on any of:
  - an include from the lower layers (src/utils, src/models, src/services) of anything under
    src/widgets or src/screens;
  - an include from one folder under src/screens/ of a header in another folder there; the route
    table (src/screens/app_routes.*) and the home screen's page table (src/screens/page_table.* or
    src/screens/home/home_pages.*) may include the pages they list;
  - an include cycle between class pairs (X.h and X.cpp are one node).
Prints the count of each, and every finding. Python 3 standard library only.

FILE (by default tools/check_layers_allowed.txt under PROJECT_ROOT, when there is one) lists
includes that are known and let through for now, one "including -> included" a line (paths under
src/, "#" starts a comment). An entry that no longer matches an include fails the check too, so
that the list only shrinks.
"""

import argparse
import os
import re
import sys

LOWER_LAYERS = ("utils", "models", "services")
UPPER_LAYERS = ("widgets", "screens")
# Files that list pages and may therefore include them from any screen folder.
PAGE_TABLES = ("screens/app_routes", "screens/page_table", "screens/home/home_pages")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_SUFFIXES = (".h", ".cpp")


def source_files(src):
    """Paths of the sources under src, relative to it, with "/" separators, sorted."""
    found = []
    for directory, _, names in os.walk(src):
        for name in names:
            if name.endswith(SOURCE_SUFFIXES):
                relative = os.path.relpath(os.path.join(directory, name), src)
                found.append(relative.replace(os.sep, "/"))
    return sorted(found)


def node(path):
    """The class pair a file belongs to: its path without .h or .cpp."""
    return re.sub(r"\.(h|cpp)$", "", path)


def resolve(including, target, known):
    """The file an include names: relative to the including file first, then to src/."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), target)).replace(os.sep, "/")
    if beside in known:
        return beside
    if target in known:
        return target
    return None


def screen_folder(path):
    """The folder under screens/ a file lies in, or None for a file directly in screens/."""
    parts = path.split("/")
    if len(parts) > 2 and parts[0] == "screens":
        return parts[1]
    return None


def includes_of(src, files):
    """(including file, included file) for every include of one source by another."""
    known = set(files)
    pairs = []
    for path in files:
        with open(os.path.join(src, path), encoding="utf-8") as handle:
            text = handle.read()
        for target in INCLUDE.findall(text):
            resolved = resolve(path, target, known)
            if resolved:
                pairs.append((path, resolved))
    return pairs


def layer_violations(pairs):
    """Upward and cross-screen includes, as text lines."""
    found = []
    for path, target in pairs:
        top, target_top = path.split("/")[0], target.split("/")[0]
        if top in LOWER_LAYERS and target_top in UPPER_LAYERS:
            found.append(f"{path} -> {target} (upward)")
            continue
        source_folder, target_folder = screen_folder(path), screen_folder(target)
        if (source_folder and target_folder and source_folder != target_folder
                and node(path) not in PAGE_TABLES):
            found.append(f"{path} -> {target} (another screen folder)")
    return found


def cycles(pairs):
    """Strongly connected groups of more than one class pair, each sorted, in a stable order."""
    edges = {}
    for path, target in pairs:
        source, destination = node(path), node(target)
        edges.setdefault(source, set())
        edges.setdefault(destination, set())
        if source != destination:
            edges[source].add(destination)

    # Tarjan's algorithm without recursion.
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = 0
    for root in sorted(edges):
        if root in index:
            continue
        work = [(root, iter(sorted(edges[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            vertex, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = counter
                    counter += 1
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(edges[successor]))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[vertex] = min(low[vertex], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[vertex])
            if low[vertex] == index[vertex]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == vertex:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return sorted(groups)


def check(root):
    """(layer violations, cycles) of the sources under root/src."""
    src = os.path.join(root, "src")
    files = source_files(src)
    pairs = includes_of(src, files)
    return layer_violations(pairs), cycles(pairs)


def read_allowed(path):
    """The entries of an allowed-includes file."""
    entries = []
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            line = line.split("#", 1)[0].strip()
            if line:
                entries.append(" ".join(line.split()))
    return entries


def split_allowed(violations, allowed):
    """(violations not allowed, violations allowed, allowed entries that match none)."""
    def key(line):
        return line.rsplit(" (", 1)[0]

    present = {key(line) for line in violations}
    refused = [line for line in violations if key(line) not in allowed]
    let_through = [line for line in violations if key(line) in allowed]
    stale = [entry for entry in allowed if entry not in present]
    return refused, let_through, stale


def main(argv):
    parser = argparse.ArgumentParser(description="Checks the include structure of src/ against its layers.")
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                        help="the project's root directory (holding src/)")
    parser.add_argument("--allowed", help="a file of includes let through for now")
    arguments = parser.parse_args(argv[1:])
    root = arguments.root
    if not os.path.isdir(os.path.join(root, "src")):
        print(f"no src/ in {root}", file=sys.stderr)
        return 2
    allowed_file = arguments.allowed
    if allowed_file is None:
        default = os.path.join(root, "tools", "check_layers_allowed.txt")
        allowed_file = default if os.path.isfile(default) else None
    allowed = read_allowed(allowed_file) if allowed_file else []

    violations, groups = check(root)
    refused, let_through, stale = split_allowed(violations, allowed)
    print("upward or cross-screen includes:", len(refused))
    for line in refused:
        print("  " + line)
    print("include cycles:", len(groups))
    for group in groups:
        print("  " + " <-> ".join(group))
    if allowed_file:
        print("allowed for now:", len(let_through))
        for line in let_through:
            print("  " + line)
        print("stale allowed includes:", len(stale))
        for entry in stale:
            print(f"  {entry} (no such include any more: remove it from {allowed_file})")
    return 1 if refused or groups or stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
