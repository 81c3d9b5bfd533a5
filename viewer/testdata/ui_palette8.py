# Writes ui_palette8.png (an 8-bit palette PNG with a transparency chunk) with Pillow, and
# ui_palette8.rgba, Pillow's own RGBA reading of it, which the movie manager's image decoding is
# compared with. Run with Debian's python3 (python3-pil) from this folder.
from PIL import Image

w, h = 7, 5
colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (250, 200, 10), (12, 34, 56), (200, 200, 200), (0, 0, 0), (255, 255, 255)]
image = Image.new("P", (w, h))
palette = [c for colour in colours for c in colour]
image.putpalette(palette + [0] * (768 - len(palette)))
image.putdata([(x * 3 + y * 5) % 8 for y in range(h) for x in range(w)])
image.save("ui_palette8.png", transparency=bytes([255, 255, 128, 255, 0, 255, 255, 255]))
with open("ui_palette8.rgba", "wb") as out:
    out.write(Image.open("ui_palette8.png").convert("RGBA").tobytes())
