#!/usr/bin/env python3
"""Checks that the engine's folders include one way.

Usage: check_layering.py <installer folder> <folder>... (bottom first)

A unit in a folder may include headers of its own folder and of the folders
named before it; the program's own files at the top (the installer folder
itself) may include any. A test or fuzz folder belongs to its group's folder.
Prints each include that points upward and exits 1 when there is one.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip())
        return 2
    root, order = argv[1], argv[2:]
    rank = {folder: i for i, folder in enumerate(order)}
    top = len(order)

    def folder_of(path):
        first = os.path.relpath(path, root).split(os.sep)[0]
        return first if first in rank else None

    headers = {}
    for directory, _, files in os.walk(root):
        for name in files:
            if name.endswith('.h'):
                headers.setdefault(name, []).append(os.path.join(directory, name))
    faults = []
    for name, places in headers.items():
        owners = {folder_of(p) for p in places if folder_of(p) is not None}
        if len(places) > 1 and len(owners) > 1:
            faults.append(f'{name}: stands in several folders: {", ".join(sorted(places))}')

    for directory, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(directory, name)
            own = folder_of(path)
            own_rank = top if own is None else rank[own]
            with open(path, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = os.path.basename(m.group(1))
                    places = headers.get(target)
                    if not places:
                        continue  # a header from outside the engine
                    target_folder = folder_of(places[0])
                    target_rank = top if target_folder is None else rank[target_folder]
                    if target_rank > own_rank:
                        faults.append(f'{os.path.relpath(path, root)}:{number}: includes "{m.group(1)}" '
                                      f'of {target_folder or "the program"}, above {own}')
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} include(s) run against the order {" < ".join(order)} < program')
        return 1
    print(f'the includes run one way: {" < ".join(order)} < program')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
