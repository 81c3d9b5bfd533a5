#!/usr/bin/env python3
"""Writes the image readers' test files into a folder, each with the bytes an independent decoder
gives for it, and a manifest the C++ tests walk.

Manifest lines: kind file expected target levels tolerance compared
  kind      png, tga, dds, jpeg or jpegtables (file is then "tables+image")
  expected  tightly packed rows of every compared level
  target    format code to decode into (1 RGBA, 3 RGB, 0 the file's own)
Exit 77 when Pillow, numpy, ImageMagick or the libjpeg tools are missing."""
import os
import shutil
import struct
import subprocess
import sys
import zlib

try:
    import numpy as np
    from PIL import Image
except ImportError as e:
    print("missing:", e)
    sys.exit(77)
for tool in ("convert", "cjpeg", "djpeg"):
    if not shutil.which(tool):
        print("missing:", tool)
        sys.exit(77)

out = sys.argv[1]
manifest = []
rng = np.random.default_rng(7)


def add(kind, name, expected, target, levels=1, tolerance=0, compared=None):
    with open(os.path.join(out, name + ".expected"), "wb") as f:
        f.write(bytes(expected))
    manifest.append(f"{kind} {name} {name}.expected {target} {levels} {tolerance} {compared or levels}")


# ---- PNG: written here for every colour type and depth, so none is missed ----

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def pack_row(samples, depth):
    if depth == 8:
        return bytes(samples.astype(np.uint8))
    if depth == 16:
        return samples.astype(">u2").tobytes()
    per = 8 // depth
    padded = np.zeros(((len(samples) + per - 1) // per) * per, dtype=np.uint8)
    padded[: len(samples)] = samples
    padded = padded.reshape(-1, per)
    out_bytes = np.zeros(len(padded), dtype=np.uint8)
    for i in range(per):
        out_bytes |= (padded[:, i] << (8 - depth * (i + 1))).astype(np.uint8)
    return bytes(out_bytes)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def write_png(path, pixels, color, depth, extra=b"", interlace=False, palette=None):
    """pixels: h x w x channels samples."""
    h, w, c = pixels.shape
    raw = b""
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        sub = pixels[y0::dy, x0::dx]
        if sub.size == 0:
            continue
        for row in sub:
            raw += b"\0" + pack_row(row.reshape(-1), depth)
    body = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, color, 0, 0, 1 if interlace else 0))
    if palette is not None:
        body += chunk(b"PLTE", bytes(palette.astype(np.uint8).reshape(-1)))
    body += extra + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(body)


def pillow_rgba(path):
    return Image.open(path).convert("RGBA").tobytes()


W, H = 13, 7
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
cases = [(0, d) for d in (1, 2, 4, 8, 16)] + [(2, 8), (2, 16), (3, 1), (3, 2), (3, 4), (3, 8), (4, 8), (4, 16), (6, 8), (6, 16)]
for color, depth in cases:
    for interlace in (False, True):
        for trns in (False, True):
            if trns and not ((color == 0 and depth in (8, 16)) or (color == 2) or (color == 3 and depth >= 4)):
                continue
            name = f"png_c{color}_d{depth}{'_i' if interlace else ''}{'_t' if trns else ''}"
            path = os.path.join(out, name + ".png")
            top = (1 << depth) - 1
            palette = None
            if color == 3:
                count = 1 << depth
                samples = rng.integers(0, count, size=(H, W, 1))
                palette = rng.integers(0, 256, size=(count, 3))
            else:
                samples = rng.integers(0, top + 1, size=(H, W, CHANNELS[color]))
            extra = b""
            trns_value = None
            if trns:
                if color == 3:
                    alphas = rng.integers(0, 256, size=(1 << depth) // 2)
                    extra = chunk(b"tRNS", bytes(alphas.astype(np.uint8)))
                else:
                    trns_value = [int(v) for v in samples[1, 2]]
                    samples[3, 4] = samples[1, 2]
                    extra = chunk(b"tRNS", struct.pack(">" + "H" * len(trns_value), *trns_value))
            write_png(path, samples, color, depth, extra, interlace, palette)
            if depth == 16:
                # Pillow's own 16-bit conversion clips; compare with the samples' high bytes.
                hi = (samples >> 8).astype(np.uint8)
                if color == 0:
                    rgba = np.concatenate([hi, hi, hi, np.full_like(hi, 255)], axis=2)
                elif color == 2:
                    rgba = np.concatenate([hi, np.full_like(hi[:, :, :1], 255)], axis=2)
                elif color == 4:
                    rgba = np.concatenate([hi[:, :, :1]] * 3 + [hi[:, :, 1:]], axis=2)
                else:
                    rgba = hi
                if trns_value is not None:
                    rgba[(samples == trns_value).all(axis=2), 3] = 0
                pil = np.asarray(Image.open(path)).astype(np.uint32)
                pil_hi = (pil >> 8) if color == 0 else pil
                assert (np.asarray(pil_hi).reshape(H, W, -1)[:, :, 0] == rgba[:, :, 0]).all(), name
                expected = rgba.tobytes()
            else:
                expected = pillow_rgba(path)
            add("png", name + ".png", expected, 1)

# A file ImageMagick interlaced, without gamma or chromaticity chunks.
src = os.path.join(out, "png_c6_d8.png")
subprocess.run(["convert", src, "-interlace", "PNG", "-define", "png:exclude-chunk=gAMA,cHRM",
                os.path.join(out, "png_im_interlaced.png")], check=True)
add("png", "png_im_interlaced.png", pillow_rgba(os.path.join(out, "png_im_interlaced.png")), 1)

# Gamma: a linear file (gAMA 1.0) is corrected to a 2.2 screen, the alpha left alone.
samples = rng.integers(0, 256, size=(H, W, 4))
write_png(os.path.join(out, "png_gamma.png"), samples, 6, 8, chunk(b"gAMA", struct.pack(">I", 100000)))
corrected = np.round(255 * (samples[:, :, :3] / 255.0) ** (1 / 2.2))
add("png", "png_gamma.png", np.concatenate([corrected, samples[:, :, 3:]], axis=2).astype(np.uint8).tobytes(), 1, 1, 1)

# ---- TGA ----
rgba = rng.integers(0, 256, size=(9, 11, 4)).astype(np.uint8)
rgba[:, :, 3] = np.where(rgba[:, :, 3] > 128, 255, rgba[:, :, 3])
img = Image.fromarray(rgba, "RGBA")
for mode in ("RGB", "RGBA"):
    for orientation in (1, -1):
        name = f"tga_pil_{mode}_{'top' if orientation < 0 else 'bottom'}.tga"
        img.convert(mode).save(os.path.join(out, name), orientation=orientation)
        add("tga", name, pillow_rgba(os.path.join(out, name)), 1)
pal = img.convert("RGB").quantize(colors=40)
pal.save(os.path.join(out, "tga_pil_P.tga"))
add("tga", "tga_pil_P.tga", pillow_rgba(os.path.join(out, "tga_pil_P.tga")), 1)
png_src = os.path.join(out, "tga_src.png")
img.save(png_src)
for args, name in ((["-type", "Palette"], "tga_im_palette.tga"), (["-type", "PaletteAlpha"], "tga_im_palette_alpha.tga"),
                   (["-type", "TrueColor"], "tga_im_rgb.tga"), (["-type", "TrueColorAlpha"], "tga_im_rgba.tga")):
    subprocess.run(["convert", png_src] + args + ["-compress", "None", os.path.join(out, name)], check=True)
    add("tga", name, pillow_rgba(os.path.join(out, name)), 1)
os.remove(png_src)

# 16-bit X1R5G5B5, hand-built, in both row orders.
words = rng.integers(0, 1 << 15, size=(5, 6)).astype("<u2")
for descriptor in (0x00, 0x20):
    name = f"tga_16_{descriptor:02x}.tga"
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 6, 5, 16, descriptor)
    with open(os.path.join(out, name), "wb") as f:
        f.write(header + words.tobytes())
    # Pillow widens 5 bits as v * 255 / 31, the kit as (v << 3) | (v >> 2): at most 1 apart.
    add("tga", name, pillow_rgba(os.path.join(out, name)), 1, 1, 1)

# ---- DDS ----
big = rng.integers(0, 256, size=(16, 32, 4)).astype(np.uint8)
Image.fromarray(big, "RGBA").save(os.path.join(out, "dds_src.png"))
for comp, name, header_bytes in (("dxt1", "dds_dxt1.dds", 128), ("dxt5", "dds_dxt5.dds", 128)):
    subprocess.run(["convert", os.path.join(out, "dds_src.png"), "-define", f"dds:compression={comp}",
                    "-define", "dds:mipmaps=3", os.path.join(out, name)], check=True)
    with open(os.path.join(out, name), "rb") as f:
        data = f.read()
    levels = struct.unpack_from("<I", data, 28)[0]
    add("dds", name, data[header_bytes:], 0, levels)
subprocess.run(["convert", os.path.join(out, "dds_src.png"), "-define", "dds:compression=none", "-define", "dds:mipmaps=2",
                os.path.join(out, "dds_masked.dds")], check=True)
# Pillow reads the first level only.
add("dds", "dds_masked.dds", pillow_rgba(os.path.join(out, "dds_masked.dds")), 1, 3, 0, 1)
os.remove(os.path.join(out, "dds_src.png"))

# ---- JPEG, decoded by djpeg ----
photo = np.zeros((37, 45, 3), dtype=np.uint8)
yy, xx = np.mgrid[0:37, 0:45]
photo[:, :, 0] = (xx * 5) % 256
photo[:, :, 1] = (yy * 7) % 256
photo[:, :, 2] = ((xx + yy) * 3) % 256
photo = np.clip(photo.astype(int) + rng.integers(-20, 20, size=photo.shape), 0, 255).astype(np.uint8)
ppm = os.path.join(out, "jpeg_src.ppm")
Image.fromarray(photo, "RGB").save(ppm)


def djpeg(path):
    # Exit status 2 is a warning (a truncated file): the rows still come.
    run = subprocess.run(["djpeg", "-rgb", "-ppm", path], capture_output=True)
    assert run.returncode in (0, 2), run.stderr
    data = run.stdout
    # P6 header: magic, width, height, maximum, then the pixels.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    return data[at + 1:]


for args, name in (([], "jpeg_base.jpg"), (["-progressive"], "jpeg_progressive.jpg"), (["-grayscale"], "jpeg_grey.jpg")):
    with open(os.path.join(out, name), "wb") as f:
        f.write(subprocess.run(["cjpeg", "-quality", "85"] + args + [ppm], check=True, capture_output=True).stdout)
    add("jpeg", name, djpeg(os.path.join(out, name)), 3)
os.remove(ppm)

with open(os.path.join(out, "jpeg_base.jpg"), "rb") as f:
    base = f.read()
with open(os.path.join(out, "jpeg_truncated.jpg"), "wb") as f:
    f.write(base[: len(base) * 3 // 5])
add("jpeg", "jpeg_truncated.jpg", djpeg(os.path.join(out, "jpeg_truncated.jpg")), 3)

# The base file split by hand: its quantisation and Huffman tables as a tables-only stream,
# the rest (without them) as the image.
tables, image, at = b"\xFF\xD8", b"\xFF\xD8", 2
while at < len(base):
    marker = base[at + 1]
    if marker == 0xDA:
        image += base[at:]
        break
    length = struct.unpack_from(">H", base, at + 2)[0]
    segment = base[at:at + 2 + length]
    if marker in (0xDB, 0xC4):
        tables += segment
    else:
        image += segment
    at += 2 + length
tables += b"\xFF\xD9"
with open(os.path.join(out, "jpeg_split.tables"), "wb") as f:
    f.write(tables)
with open(os.path.join(out, "jpeg_split.jpg"), "wb") as f:
    f.write(image)
add("jpegtables", "jpeg_split.tables+jpeg_split.jpg", djpeg(os.path.join(out, "jpeg_base.jpg")), 3)

with open(os.path.join(out, "manifest.txt"), "w") as f:
    f.write("\n".join(manifest) + "\n")
