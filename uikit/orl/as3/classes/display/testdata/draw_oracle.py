"""Draws what haxe/draw/Main.hx draws, with cairo, and compares the kit's frame with it.

Usage: draw_oracle.py FRAME.rgba WIDTH HEIGHT FAILED.png
FRAME.rgba holds the kit's frame as rows of RGBA bytes, top row first. Pixels within a pixel of
an edge are left out (the kit's fills carry no edge anti-aliasing, cairo's do): those that cairo
covers in part, or whose colour changes when the drawing moves by a pixel. The rest must agree
within 2 steps a channel, 4 inside the gradients. Prints the count of differing pixels; on a
difference writes the kit's frame and the expected one side by side to FAILED.png and exits 1.

Shapes follow the ActionScript 3 drawing API's definitions: circles and ellipses as true arcs,
quadratic curves as their cubic equals, gradient stops at ratio / 255, a gradient box mapping
the square of -16384..16384 units through (a, b, c, d) into twips, then (tx, ty) pixels.
"""
import math
import sys

import cairo
import numpy as np


def rgb(c):
    return ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0


def quad(ctx, cx, cy, ax, ay):
    x0, y0 = ctx.get_current_point()
    ctx.curve_to(x0 + 2 / 3 * (cx - x0), y0 + 2 / 3 * (cy - y0), ax + 2 / 3 * (cx - ax), ay + 2 / 3 * (cy - ay), ax, ay)


def ellipse(ctx, cx, cy, rx, ry):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(rx, ry)
    ctx.move_to(1, 0)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()
    ctx.close_path()


def round_rect(ctx, x, y, w, h, ew, eh):
    rx, ry = min(w / 2, ew / 2), min(h / 2, eh / 2)

    def corner(cx, cy, a0):
        ctx.save()
        ctx.translate(cx, cy)
        ctx.scale(rx, ry)
        ctx.arc(0, 0, 1, a0, a0 + math.pi / 2)
        ctx.restore()

    ctx.move_to(x + w, y + h - ry)
    corner(x + w - rx, y + h - ry, 0)
    ctx.line_to(x + rx, y + h)
    corner(x + rx, y + h - ry, math.pi / 2)
    ctx.line_to(x, y + ry)
    corner(x + rx, y + ry, math.pi)
    ctx.line_to(x + w - rx, y)
    corner(x + w - rx, y + ry, 1.5 * math.pi)
    ctx.close_path()


def round_rect_complex(ctx, x, y, w, h, tl, tr, bl, br):
    # Each corner as two quadratics: controls 2 - sqrt 2 and the middle anchor 1 - 1 / sqrt 2 of
    # the radius from the corner, along the edges and the diagonal.
    k, m = 2 - math.sqrt(2), 1 - 1 / math.sqrt(2)
    lim = 2 * min(w, h)
    tl, tr, bl, br = (min(r, lim) for r in (tl, tr, bl, br))

    def corner(cx, cy, r, ux, uy, vx, vy):
        quad(ctx, cx + k * r * ux, cy + k * r * uy, cx + m * r * (ux + vx), cy + m * r * (uy + vy))
        quad(ctx, cx + k * r * vx, cy + k * r * vy, cx + r * vx, cy + r * vy)

    ctx.move_to(x + w, y + h - br)
    corner(x + w, y + h, br, 0, -1, -1, 0)
    ctx.line_to(x + bl, y + h)
    corner(x, y + h, bl, 1, 0, 0, -1)
    ctx.line_to(x, y + tl)
    corner(x, y, tl, 0, 1, 1, 0)
    ctx.line_to(x + w - tr, y)
    corner(x + w, y, tr, -1, 0, 0, 1)
    ctx.close_path()


def gradient(pattern, colors, alphas, ratios, m):
    for c, a, r in zip(colors, alphas, ratios):
        pattern.add_color_stop_rgba(r / 255.0, *rgb(c), a)
    a, b, c, d, tx, ty = m
    s = 16384 / 20.0  # one gradient-square half width in twips, as pixels
    to_user = cairo.Matrix(a * s, b * s, c * s, d * s, tx, ty)
    to_user.invert()
    pattern.set_matrix(to_user)
    pattern.set_extend(cairo.EXTEND_PAD)
    return pattern


# Regions drawn with gradients: (x, y, w, h).
GRADIENT_BOXES = [(320, 95, 70, 70), (190, 220, 100, 60)]


def draw(ctx):
    ctx.set_source_rgb(1, 1, 1)
    ctx.paint()

    def fill(color, alpha=1.0):
        ctx.set_source_rgba(*rgb(color), alpha)
        ctx.fill()

    ctx.rectangle(10, 10, 60, 50)
    fill(0xFF0000)
    ctx.rectangle(40, 30, 60, 50)
    fill(0x0000FF, 0.5)
    ellipse(ctx, 150, 45, 30, 30)
    fill(0x00AA00)
    ellipse(ctx, 195 + 45, 15 + 27.5, 45, 27.5)
    fill(0x8844CC)
    round_rect(ctx, 300, 10, 90, 70, 40, 30)
    fill(0xCC8800)
    round_rect_complex(ctx, 10, 100, 90, 70, 20, 5, 10, 30)
    fill(0x0088CC)
    ctx.move_to(120, 170)
    quad(ctx, 160, 80, 200, 170)
    ctx.close_path()
    fill(0xAA0000)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.rectangle(220, 100, 80, 70)
    ctx.rectangle(240, 115, 40, 40)
    fill(0x226622)
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)

    ctx.rectangle(320, 95, 70, 70)
    ctx.set_source(gradient(cairo.LinearGradient(-1, 0, 1, 0), [0xFF0000, 0xFFFF00, 0x0000FF], [1, 1, 1], [0, 100, 255],
                            (0.0431, 0.0431, -0.0216, 0.0216, 370, 130)))
    ctx.fill()
    ctx.rectangle(190, 220, 100, 60)
    ctx.set_source(gradient(cairo.RadialGradient(0.5, 0, 0, 0, 0, 1), [0xFFFFFF, 0x003366], [1, 1], [0, 255],
                            (0.0610, 0, 0, 0.0366, 240, 250)))
    ctx.fill()

    caps = [cairo.LINE_CAP_BUTT, cairo.LINE_CAP_ROUND, cairo.LINE_CAP_SQUARE]
    joints = [cairo.LINE_JOIN_MITER, cairo.LINE_JOIN_ROUND, cairo.LINE_JOIN_BEVEL]
    ctx.set_miter_limit(3)
    for i in range(3):
        x = 15 + i * 58
        ctx.set_line_width(10)
        ctx.set_line_cap(caps[i])
        ctx.set_line_join(joints[i])
        ctx.move_to(x, 280)
        ctx.line_to(x + 25, 240)
        ctx.line_to(x + 50, 280)
        ctx.set_source_rgb(*rgb(0x333333))
        ctx.stroke()
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(4)
    ctx.move_to(300, 190)
    ctx.line_to(390, 190)
    ctx.set_source_rgb(*rgb(0x0066FF))
    ctx.stroke()
    ctx.set_line_width(1)
    ctx.move_to(300, 210)
    ctx.line_to(390, 290)
    ctx.set_source_rgb(0, 0, 0)
    ctx.stroke()


def render(width, height, antialias, dx=0, dy=0):
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, width, height)
    ctx = cairo.Context(surface)
    ctx.set_antialias(antialias)
    ctx.translate(dx, dy)
    draw(ctx)
    surface.flush()
    bgrx = np.frombuffer(surface.get_data(), np.uint8).reshape(height, surface.get_stride() // 4, 4)[:, :width]
    return bgrx[:, :, 2::-1].astype(np.int32)


def near_edges(width, height, smooth):
    # Partly covered pixels, and those that the drawing moved by a pixel in any direction
    # changes: every pixel within a pixel of an edge.
    hard = render(width, height, cairo.ANTIALIAS_NONE)
    mask = np.abs(smooth - hard).max(axis=2) > 0
    for dx in (-1, 0, 1):
        for dy in (-1, 0, 1):
            if dx or dy:
                moved = render(width, height, cairo.ANTIALIAS_DEFAULT, dx, dy)
                mask |= np.abs(moved - hard).max(axis=2) > 0
    return mask


def write_png(path, rgb_rows):
    h, w, _ = rgb_rows.shape
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, w, h)
    view = np.ndarray((h, surface.get_stride() // 4, 4), np.uint8, surface.get_data())
    view[:, :w, 2::-1] = rgb_rows.astype(np.uint8)
    surface.mark_dirty()
    surface.write_to_png(path)


def main():
    frame_path, width, height, failed_path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    kit = np.fromfile(frame_path, np.uint8).reshape(height, width, 4)[:, :, :3].astype(np.int32)
    smooth = render(width, height, cairo.ANTIALIAS_DEFAULT)
    edges = near_edges(width, height, smooth)
    tolerance = np.full((height, width), 2)
    for x, y, w, h in GRADIENT_BOXES:
        tolerance[y:y + h, x:x + w] = 4
    differs = (np.abs(kit - smooth).max(axis=2) > tolerance) & ~edges
    count = int(differs.sum())
    compared = int((~edges).sum())
    print(f"{count} of {compared} compared pixels differ")
    if count:
        ys, xs = np.nonzero(differs)
        for y, x in list(zip(ys, xs))[:10]:
            print(f"  ({x}, {y}): kit {kit[y, x].tolist()} cairo {smooth[y, x].tolist()}")
        write_png(failed_path, np.concatenate([kit, smooth], axis=1))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
