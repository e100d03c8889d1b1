#!/usr/bin/env python3
"""Checks the Mach-O contents of the built universal libtressel.dylib.

Usage: check_dylib_format.py DYLIB [--objdump P] [--nm P] [--readobj P] [--lipo P]

Reads the file with LLVM's tools (no macOS needed) and checks each slice: file
type, architecture, minimum system version, the libraries it loads, its
exports, the Objective-C classes and categories it defines, the window classes
it leaves to flat lookup, its unwind info and, on arm64, its code signature.
Prints one line per check and exits non-zero if any check failed.
"""

import argparse
import hashlib
import os
import re
import struct
import subprocess
import sys
import tempfile

SLICES = {
    "x86_64": {"cputype": "X86_64", "readobj_cpu": "X86-64", "minos": "10.7",
               "signed": False, "dwarf_mode": 0x04000000},
    "arm64": {"cputype": "ARM64", "readobj_cpu": "Arm64", "minos": "11.0",
              "signed": True, "dwarf_mode": 0x03000000},
}

LOADED_LIBRARIES = {
    "/System/Library/Frameworks/Cocoa.framework/Versions/A/Cocoa",
    "/System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation",
    "/usr/lib/libSystem.B.dylib",
    "/usr/lib/libobjc.A.dylib",
}

HOLDER = "WindowStyleMaskPatchMaskHolder"
EXPORTS = {"_OBJC_CLASS_$_" + HOLDER, "_OBJC_METACLASS_$_" + HOLDER}
WINDOW_CLASSES = {"AWTWindow_Normal", "AWTWindow_Panel"}
FLAT_SYMBOLS = {"_OBJC_CLASS_$_" + c for c in WINDOW_CLASSES}

CATEGORY_METHODS = [("setStyleMaskOverride:", "v24@0:8Q16"),
                    ("setStyleMask:", "v24@0:8Q16")]
HOLDER_METHODS = [("specifiedMask", "Q16@0:8"),
                  ("setSpecifiedMask:", "v24@0:8Q16")]
HOLDER_PROPERTIES = [("specifiedMask", "TQ,VspecifiedMask")]


class Report:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print(f"ok    {name}")
        else:
            self.failed += 1
            print(f"FAIL  {name}" + (f": {detail}" if detail else ""))
        return ok


def run(*args):
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} failed: {done.stderr.strip()}")
    return done.stdout


# ---------------------------------------------------------------------------
# Parsers for the tools' text output

def parse_load_commands(text):
    """llvm-objdump --private-headers -> list of {'cmd': ..., key: value}."""
    commands = []
    current = None
    for line in text.splitlines():
        if re.match(r"^Load command \d+$", line):
            current = {}
            commands.append(current)
            continue
        if current is None or line.startswith("Section"):
            continue
        parts = line.split(None, 1)
        if len(parts) == 2 and parts[0] not in current:
            current[parts[0]] = parts[1]
    return commands


def parse_binds(text):
    """llvm-objdump --bind -> list of (address, dylib, symbol)."""
    binds = []
    for line in text.splitlines():
        m = re.match(r"^\S+\s+\S+\s+0x([0-9A-Fa-f]+)\s+\S+\s+-?\d+\s+(\S+)\s+(\S+)$",
                     line)
        if m:
            binds.append((int(m.group(1), 16), m.group(2), m.group(3)))
    return binds


LIST_KEYS = {"baseMethods", "instanceMethods", "classMethods", "ivars",
             "baseProperties", "instanceProperties", "baseProtocols",
             "protocols"}
ITEM_KEYS = {"name", "types", "imp", "offset", "type", "alignment", "size",
             "attributes"}


def parse_objc(text):
    """llvm-objdump --objc-meta-data -> classes and categories.

    Each entry: {'section', 'addr', 'symbol', 'fields', 'lists', 'meta'}, where
    lists maps a list name (baseMethods, ivars, ...) to its items, each a dict
    of the item's fields (name, types, attributes, ...).
    """
    entries = []
    section = None
    entry = None
    current_list = None

    def new_entry(addr, symbol):
        return {"section": section, "addr": addr, "symbol": symbol,
                "fields": {}, "lists": {}, "meta": None}

    for raw in text.splitlines():
        line = raw.strip()
        m = re.match(r"^Contents of \((\w+),(\w+)\) section$", line)
        if m:
            section, entry, current_list = m.group(2), None, None
            continue
        if section not in ("__objc_classlist", "__objc_catlist"):
            continue
        m = re.match(r"^[0-9a-f]{16} 0x([0-9a-f]+) (\S+)$", line)
        if m:
            entry = new_entry(int(m.group(1), 16), m.group(2))
            entries.append(entry)
            current_list = None
            continue
        if entry is None:
            continue
        if line == "Meta Class":
            meta = new_entry(None, None)
            entry["meta"] = meta
            entry = meta
            current_list = None
            continue
        parts = line.split(None, 1)
        key = parts[0]
        value = parts[1] if len(parts) > 1 else ""
        # "name 0xbf2 specifiedMask" -> "specifiedMask"
        shown = value.split(None, 1)
        if len(shown) == 2 and shown[0].startswith("0x"):
            value = shown[1]
        if key in LIST_KEYS:
            current_list = entry["lists"].setdefault(key, [])
        elif current_list is not None and key in ITEM_KEYS:
            first = "offset" if current_list is entry["lists"].get("ivars") else "name"
            if key == first or not current_list:
                current_list.append({})
            current_list[-1][key] = value
        elif current_list is not None and key in ("entsize", "count"):
            pass
        else:
            current_list = None
            entry["fields"].setdefault(key, value)
    return entries


def methods_of(entry, list_name):
    return [(m.get("name"), m.get("types"))
            for m in entry["lists"].get(list_name, [])]


# ---------------------------------------------------------------------------
# Code signature

def verify_code_signature(data):
    """Checks the ad-hoc signature of a thin Mach-O image against its bytes.

    Returns a list of problems (empty when every page hash matches).
    """
    magic, _, _, _, ncmds, _, _, _ = struct.unpack_from("<IiiIIIII", data, 0)
    if magic != 0xFEEDFACF:
        return [f"not a 64-bit Mach-O image (magic {magic:#x})"]
    offset = 32
    sig = None
    for _ in range(ncmds):
        cmd, cmdsize = struct.unpack_from("<II", data, offset)
        if cmd == 0x1D:  # LC_CODE_SIGNATURE
            sig = struct.unpack_from("<II", data, offset + 8)
        offset += cmdsize
    if sig is None:
        return ["no LC_CODE_SIGNATURE"]
    dataoff, datasize = sig
    problems = []
    if dataoff + datasize > len(data):
        return [f"signature {dataoff}+{datasize} runs past the file ({len(data)})"]

    blob_magic, _, count = struct.unpack_from(">III", data, dataoff)
    if blob_magic != 0xFADE0CC0:
        return [f"bad SuperBlob magic {blob_magic:#x}"]
    cd_offset = None
    for i in range(count):
        slot, off = struct.unpack_from(">II", data, dataoff + 12 + 8 * i)
        if slot == 0:  # CSSLOT_CODEDIRECTORY
            cd_offset = dataoff + off
    if cd_offset is None:
        return ["no CodeDirectory"]

    (cd_magic, _, _, flags, hash_offset, ident_offset, _, n_code,
     code_limit, hash_size, hash_type, _, page_shift) = struct.unpack_from(
        ">IIIIIIIIIBBBB", data, cd_offset)
    if cd_magic != 0xFADE0C02:
        return [f"bad CodeDirectory magic {cd_magic:#x}"]
    if not flags & 0x2:
        problems.append(f"CodeDirectory flags {flags:#x} lack CS_ADHOC")
    if hash_type != 2 or hash_size != 32:
        problems.append(f"hash type {hash_type}/size {hash_size}, expected SHA-256")
    if code_limit != dataoff:
        problems.append(f"code limit {code_limit} != signature offset {dataoff}")
    ident_end = data.index(b"\0", cd_offset + ident_offset)
    ident = data[cd_offset + ident_offset:ident_end].decode()
    if ident != "libtressel.dylib":
        problems.append(f"identifier {ident!r}")
    page = 1 << page_shift
    expected_slots = (code_limit + page - 1) // page
    if n_code != expected_slots:
        problems.append(f"{n_code} code slots for {expected_slots} pages")
    for i in range(min(n_code, expected_slots)):
        start = i * page
        digest = hashlib.sha256(data[start:min(start + page, code_limit)]).digest()
        stored = data[cd_offset + hash_offset + 32 * i:
                      cd_offset + hash_offset + 32 * (i + 1)]
        if digest != stored:
            problems.append(f"page {i} hash mismatch")
    return problems


# ---------------------------------------------------------------------------
# Checks of one slice

def check_slice(report, tools, arch, path):
    want = SLICES[arch]
    p = f"[{arch}] "

    headers = run(tools.readobj, "--file-headers", "--macho-version-min", path)
    report.check(p + "file type is dylib",
                 "FileType: DynamicLibrary (0x6)" in headers)
    report.check(p + "architecture",
                 re.search(r"CpuType: %s \(" % want["readobj_cpu"], headers) is not None)

    commands = parse_load_commands(run(tools.objdump, "--macho", "--private-headers", path))
    by_cmd = {}
    for c in commands:
        by_cmd.setdefault(c.get("cmd"), []).append(c)
    header = run(tools.objdump, "--macho", "--private-header", path)
    report.check(p + "Mach header cputype and filetype",
                 re.search(r"MH_MAGIC_64\s+%s\s+\S+\s+\S+\s+DYLIB\s" % want["cputype"],
                           header) is not None, header.strip().splitlines()[-1])

    if arch == "x86_64":
        vmin = by_cmd.get("LC_VERSION_MIN_MACOSX", [])
        report.check(p + "LC_VERSION_MIN_MACOSX 10.7",
                     len(vmin) == 1 and vmin[0].get("version") == want["minos"]
                     and "LC_BUILD_VERSION" not in by_cmd, str(vmin))
    else:
        build = by_cmd.get("LC_BUILD_VERSION", [])
        report.check(p + "LC_BUILD_VERSION macos minos 11.0",
                     len(build) == 1 and build[0].get("platform") == "macos"
                     and build[0].get("minos") == want["minos"]
                     and "LC_VERSION_MIN_MACOSX" not in by_cmd, str(build))

    loaded = [c.get("name", "").split(" (offset")[0]
              for c in by_cmd.get("LC_LOAD_DYLIB", [])]
    others = [k for k in by_cmd if k and k.startswith(("LC_LOAD_WEAK_DYLIB",
                                                      "LC_REEXPORT_DYLIB",
                                                      "LC_LAZY_LOAD_DYLIB",
                                                      "LC_LOAD_UPWARD_DYLIB"))]
    report.check(p + "loads exactly Cocoa, CoreFoundation, libSystem, libobjc",
                 sorted(loaded) == sorted(LOADED_LIBRARIES) and not others,
                 f"{loaded} {others}")
    ident = [c.get("name", "").split(" (offset")[0] for c in by_cmd.get("LC_ID_DYLIB", [])]
    report.check(p + "install name @rpath/libtressel.dylib",
                 ident == ["@rpath/libtressel.dylib"], str(ident))

    # Exports: what dyld sees (the export trie) and the external symbols.
    trie = set(re.findall(r"^0x[0-9A-Fa-f]+\s+(\S+)$",
                          run(tools.objdump, "--macho", "--exports-trie", path), re.M))
    report.check(p + "export trie holds only the holder class and metaclass",
                 trie == EXPORTS, str(sorted(trie)))
    defined = set(run(tools.nm, "-g", "--defined-only", "-j", path).split())
    report.check(p + "external defined symbols are only the holder's",
                 defined == EXPORTS, str(sorted(defined)))

    # Undefined symbols: the window classes by flat lookup, the rest two-level.
    nm_m = run(tools.nm, "-m", "-u", path)
    flat = set()
    two_level = {}
    for line in nm_m.splitlines():
        m = re.match(r"^\s*\(undefined\) external (\S+) \((.+)\)$", line)
        if not m:
            continue
        if m.group(2) == "dynamically looked up":
            flat.add(m.group(1))
        else:
            two_level[m.group(1)] = m.group(2)
    report.check(p + "window classes are dynamically looked up",
                 flat == FLAT_SYMBOLS, str(sorted(flat)))
    report.check(p + "other imports come from libobjc or libSystem",
                 bool(two_level) and all(v in ("from libobjc", "from libSystem")
                                         for v in two_level.values()),
                 str(two_level))

    binds = parse_binds(run(tools.objdump, "--macho", "--bind", "--lazy-bind", path))
    flat_binds = {(a, s) for a, d, s in binds if d == "flat-namespace"}
    report.check(p + "only the window classes are bound through the flat namespace",
                 {s for _, s in flat_binds} == FLAT_SYMBOLS, str(sorted(flat_binds)))

    # Objective-C metadata.
    objc = parse_objc(run(tools.objdump, "--macho", "--objc-meta-data", path))
    classes = [e for e in objc if e["section"] == "__objc_classlist"]
    categories = [e for e in objc if e["section"] == "__objc_catlist"]

    report.check(p + "one class, the holder",
                 [c["fields"].get("name") for c in classes] == [HOLDER],
                 str([c["fields"].get("name") for c in classes]))
    holder = next((c for c in classes if c["fields"].get("name") == HOLDER), None)
    if holder:
        report.check(p + "holder derives from NSObject",
                     holder["fields"].get("superclass", "").endswith("_OBJC_CLASS_$_NSObject"),
                     holder["fields"].get("superclass"))
        report.check(p + "holder methods and type encodings",
                     methods_of(holder, "baseMethods") == HOLDER_METHODS,
                     str(methods_of(holder, "baseMethods")))
        ivars = [(i.get("name"), i.get("type")) for i in holder["lists"].get("ivars", [])]
        report.check(p + "holder ivar specifiedMask of type Q",
                     ivars == [("specifiedMask", "Q")], str(ivars))
        props = [(i.get("name"), i.get("attributes"))
                 for i in holder["lists"].get("baseProperties", [])]
        report.check(p + "holder property attributes TQ,VspecifiedMask",
                     props == HOLDER_PROPERTIES, str(props))
        meta = holder["meta"] or {"lists": {}}
        report.check(p + "holder has no class methods",
                     not meta["lists"].get("baseMethods"),
                     str(methods_of(meta, "baseMethods")))

    # A category's second word is its class: find the symbol bound there.
    bound_at = {a: s for a, s in flat_binds}
    on_classes = set()
    for cat in categories:
        cls_symbol = bound_at.get(cat["addr"] + 8, "")
        cls = cls_symbol.replace("_OBJC_CLASS_$_", "")
        on_classes.add(cls)
        q = p + f"category on {cls or '?'}: "
        report.check(q + "named WindowStyleMaskPatch",
                     cat["fields"].get("name") == "WindowStyleMaskPatch"
                     and cat["symbol"].endswith(f"_{cls}_$_WindowStyleMaskPatch"),
                     f"{cat['fields'].get('name')} {cat['symbol']}")
        report.check(q + "instance methods and type encodings",
                     methods_of(cat, "instanceMethods") == CATEGORY_METHODS,
                     str(methods_of(cat, "instanceMethods")))
        report.check(q + "no class methods or properties",
                     not cat["lists"].get("classMethods")
                     and not cat["lists"].get("instanceProperties"))
    report.check(p + "categories on AWTWindow_Normal and AWTWindow_Panel",
                 len(categories) == 2 and on_classes == WINDOW_CLASSES,
                 str(sorted(on_classes)))

    # Unwinding must not depend on DWARF info (see macos/CMakeLists.txt).
    sections = run(tools.objdump, "--macho", "--section-headers", path)
    report.check(p + "no __eh_frame section", "__eh_frame" not in sections)
    unwind = run(tools.objdump, "--macho", "--unwind-info", path)
    encodings = [int(e, 16) for e in
                 re.findall(r"encoding(?:\[\d+\])?[:=]\s*(0x[0-9a-fA-F]+)", unwind)]
    report.check(p + "compact unwind entries, none in DWARF mode",
                 bool(encodings) and all(e & 0x0F000000 != want["dwarf_mode"]
                                         for e in encodings),
                 str([hex(e) for e in encodings]))

    if want["signed"]:
        signed = "LC_CODE_SIGNATURE" in by_cmd
        report.check(p + "has LC_CODE_SIGNATURE", signed)
        if signed:
            with open(path, "rb") as f:
                problems = verify_code_signature(f.read())
            report.check(p + "ad-hoc signature matches every page", not problems,
                         "; ".join(problems))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dylib")
    parser.add_argument("--objdump", default="llvm-objdump-14")
    parser.add_argument("--nm", default="llvm-nm-14")
    parser.add_argument("--readobj", default="llvm-readobj-14")
    parser.add_argument("--lipo", default="llvm-lipo-14")
    tools = parser.parse_args()

    report = Report()
    if not report.check("dylib exists", os.path.isfile(tools.dylib), tools.dylib):
        print(f"{report.passed} passed, {report.failed} failed")
        return 1

    universal = run(tools.objdump, "--macho", "--universal-headers", tools.dylib)
    report.check("universal file (fat header)", "fat_magic FAT_MAGIC" in universal)
    archs = run(tools.lipo, "-archs", tools.dylib).split()
    report.check("slices are x86_64 and arm64", sorted(archs) == sorted(SLICES),
                 str(archs))

    with tempfile.TemporaryDirectory() as tmp:
        for arch in SLICES:
            if arch not in archs:
                continue
            thin = os.path.join(tmp, f"libtressel-{arch}.dylib")
            run(tools.lipo, "-thin", arch, tools.dylib, "-output", thin)
            check_slice(report, tools, arch, thin)

    print(f"{report.passed} passed, {report.failed} failed")
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
