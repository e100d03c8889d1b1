#!/usr/bin/env python3
"""Writes the stamp tests' inputs into this directory:
  pe/    a minimal launcher-shaped PE image (seed.exe) and damaged variants
  ico/   a small valid icon (seed.ico) and damaged or hostile variants
Run it again after changing a case; the files are committed."""
import os
import struct
import zlib

here = os.path.dirname(os.path.abspath(__file__))
IMAGE_BASE = 0x140000000


def resource_section(rva, manifest):
    """A three-level tree with one manifest (24/1/1033), as a linker lays it out."""
    tables = struct.pack('<IIHHHH', 0, 0, 0, 0, 0, 1) + struct.pack('<II', 24, 0x80000000 | 0x18)
    tables += struct.pack('<IIHHHH', 0, 0, 0, 0, 0, 1) + struct.pack('<II', 1, 0x80000000 | 0x30)
    tables += struct.pack('<IIHHHH', 0, 0, 0, 0, 0, 1) + struct.pack('<II', 1033, 0x48)
    data_at = 0x58
    tables += struct.pack('<IIII', rva + data_at, len(manifest), 0, 0)
    body = tables + manifest
    return body + b'\0' * (-len(body) % 8)


def pad(block, alignment):
    return block + b'\0' * (-len(block) % alignment)


def launcher_like(rsrc_of=None):
    """.rdata (the export of jvmLauncherGetAPI and a pointer into itself),
    .rsrc (a manifest, or what rsrc_of(rva) makes), .reloc (one DIR64 for
    the pointer)."""
    rdata_rva, rsrc_rva = 0x1000, 0x2000
    name = b'seed.exe\0'
    function = b'jvmLauncherGetAPI\0'
    export = struct.pack('<IIHHIIIIIII', 0, 0, 0, 0, rdata_rva + 0x60, 1, 1, 1,
                         rdata_rva + 0x40, rdata_rva + 0x48, rdata_rva + 0x50)
    rdata = pad(export, 0x40)
    rdata += struct.pack('<I', rdata_rva + 0x80).ljust(8, b'\0')      # functions
    rdata += struct.pack('<I', rdata_rva + 0x70).ljust(8, b'\0')      # names
    rdata += struct.pack('<H', 0).ljust(16, b'\0')                    # ordinals
    rdata += name.ljust(16, b'\0') + function.ljust(16, b'\0')
    rdata += b'\xc3'.ljust(16, b'\0')                                 # the "function"
    rdata += struct.pack('<Q', IMAGE_BASE + rdata_rva)                # relocated pointer
    pointer_at = len(rdata) - 8
    manifest = b'<assembly manifestVersion="1.0"/>\n'
    rsrc = rsrc_of(rsrc_rva) if rsrc_of else resource_section(rsrc_rva, manifest)
    reloc_rva = rsrc_rva + len(pad(rsrc, 0x1000))
    reloc = struct.pack('<IIHH', rdata_rva, 12, 0xA000 | pointer_at, 0)

    sections = [(b'.rdata', rdata_rva, rdata, 0x40000040),
                (b'.rsrc', rsrc_rva, rsrc, 0x40000040),
                (b'.reloc', reloc_rva, reloc, 0x42000040)]
    headers_size = 0x200
    optional_size = 240
    coff = struct.pack('<HHIIIHH', 0x8664, len(sections), 0, 0, 0, optional_size, 0x22)
    dirs = [(0, 0)] * 16
    dirs[0] = (rdata_rva, len(export))
    dirs[2] = (rsrc_rva, len(rsrc))
    dirs[5] = (reloc_rva, len(reloc))
    size_of_image = reloc_rva + 0x1000
    optional = struct.pack('<HBBIIIII', 0x20B, 14, 0, 0, 0x600, 0, rdata_rva + 0x80, 0x1000)
    optional += struct.pack('<QII', IMAGE_BASE, 0x1000, 0x200)
    optional += struct.pack('<HHHHHHI', 6, 0, 0, 0, 6, 0, 0)
    optional += struct.pack('<IIIHH', size_of_image, headers_size, 0, 2, 0x160)
    optional += struct.pack('<QQQQII', 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    optional += b''.join(struct.pack('<II', *d) for d in dirs)
    assert len(optional) == optional_size
    table = b''
    raw = headers_size
    bodies = b''
    for name_, rva, body, flags in sections:
        raw_size = len(pad(body, 0x200))
        table += struct.pack('<8sIIIIIIHHI', name_, len(body), rva, raw_size, raw, 0, 0, 0, 0, flags)
        raw += raw_size
        bodies += pad(body, 0x200)
    dos = b'MZ'.ljust(0x3C, b'\0') + struct.pack('<I', 0x40)
    head = pad(dos + b'PE\0\0' + coff + optional + table, headers_size)
    return bytearray(head + bodies)


def ico(images):
    """images: (width, height, planes, bits, data); offsets follow the directory."""
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for w, h, planes, bits, data in images:
        out += struct.pack('<BBBBHHII', w, h, 0, 0, planes, bits, len(data), offset)
        offset += len(data)
    return bytearray(out + b''.join(d for *_, d in images))


def dib(size, bits=32, planes=1, height=None, pixels=True):
    """A square bitmap image: the header, the colour rows and the mask rows."""
    height = size * 2 if height is None else height
    header = struct.pack('<IiiHHIIiiII', 40, size, height, planes, bits, 0, 0, 0, 0, 0, 0)
    if not pixels:
        return header
    return header + b'\x80' * (size * size * bits // 8) + b'\0' * (((size + 31) // 32) * 4 * size)


def png(width, height, depth=8, colour=6):
    """A PNG stream: the signature, an IHDR chunk and an empty IEND chunk."""
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    ihdr = struct.pack('>IIBBBBB', width, height, depth, colour, 0, 0, 0)
    return bytes.fromhex('89504e470d0a1a0a') + chunk(b'IHDR', ihdr) + chunk(b'IEND', b'')


PNG = png(256, 256)


def write(kind, name, data):
    os.makedirs(os.path.join(here, kind), exist_ok=True)
    with open(os.path.join(here, kind, name), 'wb') as f:
        f.write(bytes(data))


seed = launcher_like()
write('pe', 'seed.exe', seed)
pe_at = 0x40
optional = pe_at + 24
section_table = optional + 240


def variant(name, *patches, cut=None):
    data = bytearray(seed if cut is None else seed[:cut])
    for offset, fmt, value in patches:
        struct.pack_into(fmt, data, offset, value)
    write('pe', name, data)


variant('truncated-headers.exe', cut=0x90)
variant('lfanew-outside.exe', (0x3C, '<I', 0x7FFFFFF0))
variant('pe32.exe', (optional, '<H', 0x10B))
variant('too-many-directories.exe', (optional + 108, '<I', 0x1000))
variant('section-outside-file.exe', (section_table + 40 + 16, '<I', 0x100000))
variant('signed.exe', (optional + 112 + 4 * 8, '<I', len(seed)), (optional + 112 + 4 * 8 + 4, '<I', 8))
variant('no-export.exe', (optional + 112, '<I', 0), (optional + 112 + 4, '<I', 0))
variant('i386.exe', (pe_at + 4, '<H', 0x14C))
rsrc_file = 0x400
variant('resource-loop.exe', (rsrc_file + 16 + 4, '<I', 0x80000000))
variant('resource-data-outside.exe', (rsrc_file + 0x48, '<I', 0x2000 + 0x100000))
variant('resource-too-deep.exe', (rsrc_file + 0x30 + 16 + 4, '<I', 0x80000000 | 0x30))
variant('reloc-block-size.exe', (0x600 + 4, '<I', 0xFFFFFFF0))
variant('no-resources.exe', (optional + 112 + 16, '<I', 0))

write('ico', 'seed.ico', ico([(16, 16, 1, 32, dib(16)), (0, 0, 1, 32, PNG)]))
good = ico([(16, 16, 1, 32, dib(16))])
write('ico', 'empty-file.ico', b'')
write('ico', 'header-only.ico', good[:6])
write('ico', 'not-an-icon.ico', b'GIF89a' + bytes(40))
write('ico', 'cursor.ico', struct.pack('<HHH', 0, 2, 1) + good[6:])
write('ico', 'no-images.ico', struct.pack('<HHH', 0, 1, 0))
write('ico', 'count-beyond-file.ico', struct.pack('<HHH', 0, 1, 0xFFFF) + good[6:])
hostile = bytearray(good); struct.pack_into('<I', hostile, 6 + 12, 0xFFFFFFF0)
write('ico', 'offset-beyond-file.ico', hostile)
hostile = bytearray(good); struct.pack_into('<I', hostile, 6 + 8, 0xFFFFFFFF)
write('ico', 'size-beyond-file.ico', hostile)
hostile = bytearray(good); struct.pack_into('<I', hostile, 6 + 12, 2)
write('ico', 'image-inside-directory.ico', hostile)
hostile = bytearray(good); struct.pack_into('<I', hostile, 6 + 8, 0)
write('ico', 'empty-image.ico', hostile)
hostile = bytearray(good); struct.pack_into('<I', hostile, 22, 0x7FFFFFFF)
write('ico', 'bitmap-header-too-long.ico', hostile)
write('ico', 'neither-png-nor-bitmap.ico', ico([(16, 16, 1, 32, b'\x01' * 64)]))

# Layouts the writer cannot move exactly, and headers that would make it
# copy without bound.
variant('file-alignment-huge.exe', (optional + 32, '<I', 0xF0000000), (optional + 36, '<I', 0xF0000000))
variant('section-alignment-huge.exe', (optional + 32, '<I', 0xF0000000))
variant('file-alignment-small.exe', (optional + 36, '<I', 0x100))
variant('exception-table-in-resources.exe', (optional + 112 + 3 * 8, '<I', 0x2000),
        (optional + 112 + 3 * 8 + 4, '<I', 0x10))
variant('debug-directory-in-resources.exe', (optional + 112 + 6 * 8, '<I', 0x2010),
        (optional + 112 + 6 * 8 + 4, '<I', 28))
variant('import-table-reaches-resources.exe', (optional + 112 + 1 * 8, '<I', 0x1F00),
        (optional + 112 + 1 * 8 + 4, '<I', 0x200), (section_table + 8, '<I', 0x1000))
# A debug entry in .rdata whose data is the resource section's.
variant('debug-data-in-resources.exe', (section_table + 8, '<I', 0x200),
        (optional + 112 + 6 * 8, '<I', 0x10A0), (optional + 112 + 6 * 8 + 4, '<I', 28),
        (0x2A0 + 12, '<I', 2), (0x2A0 + 16, '<I', 0x80), (0x2A0 + 20, '<I', 0x2000), (0x2A0 + 24, '<I', 0x400))
variant('raw-ranges-overlap.exe', (section_table + 16, '<I', 0x400))
variant('raw-data-in-headers.exe', (section_table + 20, '<I', 0x100))
# .reloc ends just below 4 GiB: grown resources would push it past.
variant('section-near-4gib.exe', (section_table + 80 + 12, '<I', 0xFFFFE000),
        (optional + 112 + 5 * 8, '<I', 0xFFFFE000), (optional + 56, '<I', 0xFFFFF000))
variant('section-beyond-4gib.exe', (section_table + 80 + 12, '<I', 0xFFFFF000),
        (optional + 112 + 5 * 8, '<I', 0xFFFFF000), (optional + 56, '<I', 0))
# .rdata comes first in the table but its data is stored after .reloc.
stored_after = bytearray(seed + seed[0x200:0x400])
struct.pack_into('<I', stored_after, section_table + 20, len(seed))
write('pe', 'section-stored-after-resources.exe', stored_after)
# A section name with a line feed and an escape sequence, outside the file.
variant('section-name-control.exe', (section_table + 40, '<8s', b'.r\nsr\x1b[2J'),
        (section_table + 40 + 16, '<I', 0x100000))


def repeated_entry(rva, languages=2048, size=0x10000):
    """A manifest whose language table names one data entry again and again."""
    tables = struct.pack('<IIHHHH', 0, 0, 0, 0, 0, 1) + struct.pack('<II', 24, 0x80000000 | 0x18)
    tables += struct.pack('<IIHHHH', 0, 0, 0, 0, 0, 1) + struct.pack('<II', 1, 0x80000000 | 0x30)
    entry_at = 0x30 + 16 + 8 * languages
    tables += struct.pack('<IIHHHH', 0, 0, 0, 0, 0, languages)
    tables += b''.join(struct.pack('<II', 1 + i, entry_at) for i in range(languages))
    data_at = entry_at + 16
    return pad(tables + struct.pack('<IIII', rva + data_at, size, 0, 0) + b'<' * size, 8)


write('pe', 'resource-entry-repeated.exe', launcher_like(repeated_entry))

write('ico', 'png-garbage.ico', ico([(0, 0, 1, 32, PNG[:8] + b'\x01' * 40)]))
write('ico', 'png-257.ico', ico([(0, 0, 1, 32, png(257, 257))]))
write('ico', 'png-size-not-the-entry.ico', ico([(16, 16, 1, 32, png(32, 32))]))
write('ico', 'png-bad-colour-type.ico', ico([(0, 0, 1, 32, png(256, 256, 16, 3))]))
hostile = bytearray(ico([(0, 0, 1, 32, PNG)])); hostile[-20] ^= 1
write('ico', 'png-bad-crc.ico', hostile)
write('ico', 'bitmap-without-pixels.ico', ico([(16, 16, 1, 32, dib(16, pixels=False))]))
write('ico', 'bitmap-bit-count-0.ico', ico([(16, 16, 1, 32, dib(16, bits=0))]))
write('ico', 'bitmap-bit-count-99.ico', ico([(16, 16, 1, 32, dib(16, bits=99, pixels=False) + bytes(4096))]))
write('ico', 'bitmap-zero-planes.ico', ico([(16, 16, 1, 32, dib(16, planes=0))]))
write('ico', 'bitmap-257.ico', ico([(0, 0, 1, 32, dib(257))]))
write('ico', 'bitmap-odd-height.ico', ico([(16, 16, 1, 32, dib(16, height=33))]))
write('ico', 'bitmap-size-not-the-entry.ico', ico([(32, 32, 1, 32, dib(16))]))
hostile = bytearray(ico([(16, 16, 1, 32, dib(16))])); struct.pack_into('<I', hostile, 22 + 16, 3)
write('ico', 'bitmap-compressed.ico', hostile)


def repeated_image(count, image):
    """count directory entries that all name the same image."""
    out = struct.pack('<HHH', 0, 1, count)
    offset = 6 + 16 * count
    out += struct.pack('<BBBBHHII', 16, 16, 0, 0, 1, 32, len(image), offset) * count
    return out + image


write('ico', 'too-many-images.ico', repeated_image(2000, dib(1)))
write('ico', 'images-too-large.ico', repeated_image(20, dib(16) + bytes(0x100000)))
variant('sections-overlap-in-memory.exe', (section_table + 8, '<I', 0x1800))


def with_debug_entry_at_end(rva):
    """A manifest, then padding to 4 KiB whose last 28 bytes are a debug entry."""
    body = bytearray(pad(resource_section(rva, b'<assembly manifestVersion="1.0"/>\n'), 0x1000))
    struct.pack_into('<IIII', body, len(body) - 28 + 12, 2, 0x10, rva, 0x400)
    return bytes(body)


# Once the resources shrink, the entry's old place lies beyond the new file.
hostile = launcher_like(with_debug_entry_at_end)
struct.pack_into('<II', hostile, optional + 112 + 6 * 8, 0x2000 + 0x1000 - 28, 28)
write('pe', 'debug-directory-ends-resources.exe', hostile)
write('pe', 'too-many-resources.exe', launcher_like(lambda rva: repeated_entry(rva, languages=5000, size=8)))
