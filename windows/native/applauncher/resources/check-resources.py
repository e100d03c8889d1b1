#!/usr/bin/env python3
"""Checks the resources of a built launcher: one icon group of three images,
the manifest's settings and both version blocks.
    check-resources.py <halyard.exe> <application name> <application version>
"""
import subprocess
import sys

exe, app_name, app_version = sys.argv[1:4]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


listing = subprocess.run(["llvm-readobj-14", "--coff-resources", exe],
                         check=True, capture_output=True, text=True).stdout
types = [line.split("Type: ")[1].split(" [")[0].strip()
         for line in listing.splitlines() if "Type: " in line]
check(types.count("ICON (ID 3)") == 1, "one ICON type")
check(listing.count("Language: (ID 1033)") >= 6, "three icons, a group, a version and a manifest")
for kind in ("GROUP_ICON (ID 14)", "VERSIONINFO (ID 16)", "MANIFEST (ID 24)"):
    check(kind in types, kind)
icon_section = listing.split("Type: ICON (ID 3)")[1].split("Type: ")[0]
check(icon_section.count("Name: (ID") == 3, "three images in the icon group")

data = open(exe, "rb").read()
for text in ('level="asInvoker"', 'uiAccess="false"', "PerMonitorV2, PerMonitor, system",
             "true/PM", 'name="Microsoft.Windows.Common-Controls"', 'version="6.0.0.0"',
             'processorArchitecture="*"',
             "e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
             "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
             "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"):
    check(text.encode() in data, "manifest: " + text)
for text in ("040904b0", "000004b0", "halyard application launcher", app_name, app_version,
             "OriginalFilename", "LegalCopyright"):
    check(text.encode("utf-16-le") in data, "version resource: " + text)

if failures:
    print("missing:\n  " + "\n  ".join(failures))
    sys.exit(1)
print("resources complete")
