#!/usr/bin/env python3
"""Time to pack jEdit with halyard-pack against the same steps done by hand.

    run-pack-bench.py [--rounds N] --halyard-pack EXE --dist DIR
                      [--apps DIR] [--windows-runtime DIR] [--jdk DIR]

jEdit comes from Debian's package, unpacked by tools/setup-pack-apps; its
manifest is test/pack/apps/jedit/jedit.ini. Three jobs, each made by
halyard-pack and by the hand chain, interleaved in every round after one
warm-up round:

  windows-x64  folder, zip and msi, with the Windows Java 21 runtime copied
  linux-x64    folder, tar.gz and deb, with a runtime jlink'd once before
               the rounds from the JDK (the manifest's jdk= becomes copy=,
               so both sides copy the same runtime)
  image        the folder alone, for both targets

The hand chain is what a packager types without halyard-pack: cp -a of the
runtime and the jars, the configuration file written out, ImageMagick for
the .ico and the hicolor sizes, halyard-stamp, zip -r, tar czf, a .wxs
written by hand with the file list from wixl-heat and wixl, and a staging
tree for dpkg-deb --root-owner-group --build (xz, as halyard-pack). Prints
the medians, their ratio (goal: at most 1.0; the image alone under 1 s),
the output sizes and the trimmed runtime's size against the whole JDK.
"""
import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MANIFEST = os.path.join(SOURCE_DIR, "test", "pack", "apps", "jedit", "jedit.ini")

NAME, VERSION, LAUNCHER = "jEdit", "5.5.0", "jEdit"
IDENTIFIER, PACKAGE = "org.jedit.jEdit", "jedit-halyard"
VENDOR, DESCRIPTION = "jEdit developers", "Programmer's text editor"
COPYRIGHT = "Copyright (C) 1998-2018 Slava Pestov and others"
TOP = f"{NAME}-{VERSION}"
HICOLOR = (16, 24, 32, 48, 64, 128, 256)

CFG = """[Application]
app.mainclass=org.gjt.sp.jedit.jEdit
app.classpath=$APPDIR/jedit.jar

[JavaOptions]
java-options=--add-opens=java.desktop/sun.awt=ALL-UNNAMED
java-options=-Djava.net.preferIPv4Stack=true
"""

DESKTOP = f"""[Desktop Entry]
Type=Application
Version=1.4
Name={NAME}
Comment={DESCRIPTION}
Exec={PACKAGE} %f
Icon={IDENTIFIER}
Terminal=false
Categories=Development;TextEditor;
StartupWMClass=org-gjt-sp-jedit-jEdit
MimeType=text/plain;
"""

# The hand-written installer source; wixl-heat lists the image's files into
# a second source (component group "Image") at every run.
WXS = f"""<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="{NAME}" Language="1033" Version="{VERSION}" Manufacturer="{VENDOR}"
           UpgradeCode="3551B022-9F9B-532F-ADCC-B9C4260AD9AB">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perUser" Description="{DESCRIPTION}"/>
    <MajorUpgrade DowngradeErrorMessage="A newer version of {NAME} is already installed."/>
    <Media Id="1" Cabinet="app.cab" EmbedCab="yes"/>
    <Icon Id="app.ico" SourceFile="app.ico"/>
    <Property Id="ARPPRODUCTICON" Value="app.ico"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="LocalAppDataFolder">
        <Directory Id="ProgramsDir" Name="Programs">
          <Directory Id="INSTALLDIR" Name="{NAME}"/>
        </Directory>
      </Directory>
      <Directory Id="ProgramMenuFolder"/>
    </Directory>
    <DirectoryRef Id="ProgramMenuFolder">
      <Component Id="Shortcut" Guid="6C0D5E0C-3E0B-4F57-9A8E-2B1F0C3A7E11">
        <Shortcut Id="StartMenu" Name="{NAME}" Target="[INSTALLDIR]{LAUNCHER}.exe" WorkingDirectory="INSTALLDIR"/>
        <RegistryValue Root="HKCU" Key="Software\\{VENDOR}\\{NAME}" Name="shortcut" Type="integer" Value="1" KeyPath="yes"/>
      </Component>
    </DirectoryRef>
    <Feature Id="Main" Level="1">
      <ComponentGroupRef Id="Image"/>
      <ComponentRef Id="Shortcut"/>
    </Feature>
  </Product>
</Wix>
"""

CONTROL = f"""Package: {PACKAGE}
Version: {VERSION}-1
Architecture: amd64
Maintainer: halyard packaging tests <pack-tests@example.org>
Installed-Size: {{size}}
Depends: libc6 (>= 2.28), libasound2, libfreetype6, libgcc-s1, libgif7, libharfbuzz0b, libjpeg62-turbo, liblcms2-2, libpng16-16, libstdc++6, libx11-6, libxext6, libxi6, libxrender1, libxtst6, zlib1g
Section: editors
Priority: optional
Homepage: http://www.jedit.org/
Description: {DESCRIPTION}
 {NAME} {VERSION} from {VENDOR}, with the Java runtime it runs on.
"""


def run(command, cwd=None):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed with {result.returncode}:\n"
                 f"{result.stdout.decode('utf-8', 'replace')}")
    return result.stdout.decode("utf-8", "replace")


def tree_size(path):
    """Bytes of the regular files below path (links not followed)."""
    total = 0
    for folder, _, files in os.walk(path):
        for name in files:
            full = os.path.join(folder, name)
            if not os.path.islink(full):
                total += os.path.getsize(full)
    return total


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


class Bench:
    def __init__(self, args, scratch):
        self.args = args
        self.scratch = scratch
        self.jedit = os.path.join(args.apps, "jedit")
        self.icon = os.path.join(self.jedit, "usr/share/doc/jedit/jedit.png")
        self.content = os.path.join(self.jedit, "usr/share/jedit")
        self.license = os.path.join(self.jedit, "usr/share/doc/jedit/copyright")
        self.linux_runtime = os.path.join(scratch, "linux-runtime")
        self.out = os.path.join(scratch, "out")
        self.stage = os.path.join(scratch, "stage")

    def prepare(self):
        if not os.path.isfile(os.path.join(self.jedit, ".halyard-debs")):
            sys.exit(f"{self.jedit} is missing: tools/setup (tools/setup-pack-apps) unpacks it")
        # The modules halyard-pack's jdeps step finds, linked once.
        modules = run([os.path.join(self.args.jdk, "bin", "jdeps"), "--print-module-deps",
                       "--ignore-missing-deps", "--multi-release", "17",
                       os.path.join(self.content, "jedit.jar")]).strip().splitlines()[-1]
        run([os.path.join(self.args.jdk, "bin", "jlink"), "--add-modules", modules,
             "--strip-debug", "--no-header-files", "--no-man-pages", "--output", self.linux_runtime])
        self.modules = modules
        # The manifest beside a link to the unpacked package, as in the
        # tests, with the runtimes of this run.
        os.makedirs(self.stage)
        os.symlink(self.jedit, os.path.join(self.stage, "pkg"))
        with open(MANIFEST, encoding="utf-8") as source:
            lines = source.read().splitlines()
        section = None
        manifest = []
        for line in lines:
            if line.startswith("["):
                section = line
            if section == "[Runtime windows-x64]" and line.startswith("copy="):
                line = "copy=" + self.args.windows_runtime
            if section == "[Runtime linux-x64]" and line.startswith("jdk="):
                line = "copy=" + self.linux_runtime
            manifest.append(line)
        self.manifest = os.path.join(self.stage, "jedit.ini")
        write(self.manifest, "\n".join(manifest) + "\n")

    def fresh_out(self):
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)

    # halyard-pack ----------------------------------------------------------

    def pack(self, targets, formats):
        command = [self.args.halyard_pack, "--out", self.out, "--launchers", self.args.dist]
        for target in targets:
            command += ["--target", target]
        for fmt in formats:
            command += ["--format", fmt]
        run(command + [self.manifest])

    # by hand ---------------------------------------------------------------

    def hand_image(self, root, target):
        os.makedirs(os.path.join(root, "app"))
        runtime = self.args.windows_runtime if target == "windows-x64" else self.linux_runtime
        run(["cp", "-a", runtime, os.path.join(root, "runtime")])
        run(["cp", "-a", self.content + "/.", os.path.join(root, "app")])
        write(os.path.join(root, "app", LAUNCHER + ".cfg"), CFG)
        write(os.path.join(root, "app", ".package"), IDENTIFIER + "\n")
        if target == "windows-x64":
            ico = os.path.join(self.out, "app.ico")
            run(["convert", self.icon, "-define", "icon:auto-resize=256,128,64,48,32,24,16", ico])
            run([os.path.join(self.args.dist, "linux-x64", "halyard-stamp"), "--app-icon", ico,
                 "--app-name", NAME, "--app-version", VERSION, "--app-vendor", VENDOR,
                 "--app-copyright", COPYRIGHT, "--app-description", DESCRIPTION,
                 os.path.join(self.args.dist, "windows-x64", "halyard.exe"),
                 os.path.join(root, LAUNCHER + ".exe")])
        else:
            shutil.copy2(os.path.join(self.args.dist, "linux-x64", "halyard"), os.path.join(root, LAUNCHER))
            write(os.path.join(root, "share", "applications", IDENTIFIER + ".desktop"), DESKTOP)
            for size in HICOLOR:
                png = os.path.join(root, "share", "icons", "hicolor", f"{size}x{size}", "apps",
                                   IDENTIFIER + ".png")
                os.makedirs(os.path.dirname(png))
                run(["convert", self.icon, "-resize", f"{size}x{size}", png])

    def hand_windows(self, with_packages=True):
        top = os.path.join(self.out, "windows", TOP)
        self.hand_image(top, "windows-x64")
        if not with_packages:
            return
        run(["zip", "-qr", os.path.join(self.out, f"{TOP}-windows-x64.zip"), TOP],
            cwd=os.path.dirname(top))
        files = run(["find", top, "-type", "f"])
        heat = subprocess.run(["wixl-heat", "-p", top + "/", "--component-group", "Image",
                               "--directory-ref", "INSTALLDIR", "--var", "var.SourceDir", "--win64"],
                              input=files.encode(), stdout=subprocess.PIPE, check=True)
        write(os.path.join(self.out, "image.wxs"), heat.stdout.decode())
        write(os.path.join(self.out, "main.wxs"), WXS)
        run(["wixl", "-a", "x64", "-D", "SourceDir=" + os.path.relpath(top, self.out), "-D", "Win64=yes", "-o",
             os.path.join(self.out, f"{TOP}-windows-x64.msi"), "main.wxs", "image.wxs"], cwd=self.out)

    def hand_linux(self, with_packages=True):
        top = os.path.join(self.out, "linux", TOP)
        self.hand_image(top, "linux-x64")
        if not with_packages:
            return
        run(["tar", "czf", os.path.join(self.out, f"{TOP}-linux-x64.tar.gz"), "-C",
             os.path.dirname(top), TOP])
        staging = os.path.join(self.out, "deb")
        opt = os.path.join(staging, "opt", PACKAGE)
        os.makedirs(os.path.dirname(opt))
        run(["cp", "-a", top, opt])
        os.makedirs(os.path.join(staging, "usr", "bin"))
        os.symlink(f"../../opt/{PACKAGE}/{LAUNCHER}", os.path.join(staging, "usr", "bin", PACKAGE))
        os.makedirs(os.path.join(staging, "usr", "share", "doc", PACKAGE))
        shutil.copy(self.license, os.path.join(staging, "usr", "share", "doc", PACKAGE, "copyright"))
        run(["cp", "-a", os.path.join(top, "share", "applications"), os.path.join(staging, "usr", "share")])
        run(["cp", "-a", os.path.join(top, "share", "icons"), os.path.join(staging, "usr", "share")])
        sums = []
        for folder, _, names in os.walk(staging):
            for name in sorted(names):
                full = os.path.join(folder, name)
                if not os.path.islink(full):
                    with open(full, "rb") as data:
                        sums.append(f"{hashlib.md5(data.read()).hexdigest()}  "
                                    f"{os.path.relpath(full, staging)}\n")
        write(os.path.join(staging, "DEBIAN", "md5sums"), "".join(sums))
        write(os.path.join(staging, "DEBIAN", "control"),
              CONTROL.format(size=tree_size(staging) // 1024))
        run(["dpkg-deb", "--root-owner-group", "-Zxz", "--build", staging,
             os.path.join(self.out, f"{PACKAGE}_{VERSION}-1_amd64.deb")])

    def hand_images(self):
        self.hand_windows(with_packages=False)
        self.hand_linux(with_packages=False)

    def output_sizes(self):
        """Bytes of each output by its kind: folder, zip, msi, tar.gz, deb."""
        sizes = {}
        for folder in (self.out, os.path.join(self.out, "windows"), os.path.join(self.out, "linux")):
            if not os.path.isdir(folder):
                continue
            for name in os.listdir(folder):
                path = os.path.join(folder, name)
                if os.path.isdir(path) and name.startswith(TOP):
                    sizes["folder"] = sizes.get("folder", 0) + tree_size(path)
                for kind in ("zip", "tar.gz", "msi", "deb"):
                    if os.path.isfile(path) and name.endswith("." + kind):
                        sizes[kind] = os.path.getsize(path)
        return sizes


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--halyard-pack", required=True)
    parser.add_argument("--dist", required=True, help="the dist tree with the launchers and halyard-stamp")
    parser.add_argument("--apps", default=os.environ.get("HALYARD_PACK_APPS", "/var/cache/halyard/apps"))
    parser.add_argument("--windows-runtime", default="/var/cache/halyard/windows-runtimes/jdk21")
    parser.add_argument("--jdk", default="/usr/lib/jvm/default-java")
    parser.add_argument("--keep", help="a folder to keep the last outputs of both sides in")
    args = parser.parse_args()
    for tool in ("convert", "zip", "tar", "wixl", "wixl-heat", "dpkg-deb", "cp", "find"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (tools/setup installs it)")

    with tempfile.TemporaryDirectory(prefix="halyard-pack-bench-") as scratch:
        bench = Bench(args, scratch)
        bench.prepare()
        jobs = [
            ("windows-x64 folder+zip+msi", lambda: bench.pack(["windows-x64"], ["folder", "zip", "msi"]),
             bench.hand_windows),
            ("linux-x64 folder+tar.gz+deb", lambda: bench.pack(["linux-x64"], ["folder", "tar.gz", "deb"]),
             bench.hand_linux),
            ("image alone, both targets", lambda: bench.pack(["windows-x64", "linux-x64"], ["folder"]),
             bench.hand_images),
        ]
        times = {(job, side): [] for job, _, _ in jobs for side in ("pack", "hand")}
        sizes = {}
        print(f"halyard-pack against the hand chain, jEdit {VERSION}, {args.rounds} rounds "
              f"after one warm-up, {len(os.sched_getaffinity(0))} cores", flush=True)
        for round_number in range(args.rounds + 1):
            for job, pack, hand in jobs:
                # Alternating which side goes first evens out what one
                # leaves behind for the other (page cache, dirty pages).
                sides = [("pack", pack), ("hand", hand)]
                if round_number % 2:
                    sides.reverse()
                for side, action in sides:
                    bench.fresh_out()
                    start = time.perf_counter()
                    action()
                    elapsed = time.perf_counter() - start
                    if round_number > 0:
                        times[(job, side)].append(elapsed)
                    sizes[(job, side)] = bench.output_sizes()
                    if args.keep and round_number == args.rounds:
                        kept = os.path.join(args.keep, side, job.split()[0])
                        shutil.rmtree(kept, ignore_errors=True)
                        shutil.copytree(bench.out, kept, symlinks=True)
            print(f"  round {round_number}{' (warm-up)' if round_number == 0 else ''} done", flush=True)

        print()
        print(f"{'job':30} {'halyard-pack':>13} {'by hand':>9} {'ratio':>7}")
        for job, _, _ in jobs:
            pack = statistics.median(times[(job, "pack")])
            hand = statistics.median(times[(job, "hand")])
            print(f"{job:30} {pack:12.2f}s {hand:8.2f}s {pack / hand:7.2f}")
        image = statistics.median(times[("image alone, both targets", "pack")])
        print(f"goal: every ratio at most 1.0; the image alone under 1 s "
              f"({'met' if image < 1.0 else 'not met'}: {image:.2f} s)")
        print()
        print("output sizes, halyard-pack / by hand:")
        for job, _, _ in jobs[:2]:
            pack, hand = sizes[(job, "pack")], sizes[(job, "hand")]
            shown = ", ".join(f"{kind} {pack[kind] / 1e6:.1f} / {hand.get(kind, 0) / 1e6:.1f} MB" for kind in pack)
            print(f"  {job.split()[0]}: {shown}")
        full = tree_size(os.path.realpath(args.jdk))
        trimmed = tree_size(bench.linux_runtime)
        print(f"trimmed Linux runtime ({bench.modules}): {trimmed / 1e6:.1f} MB of the JDK's "
              f"{full / 1e6:.1f} MB ({100 * trimmed / full:.0f} %); Windows runtime copied: "
              f"{tree_size(args.windows_runtime) / 1e6:.1f} MB")


if __name__ == "__main__":
    main()
