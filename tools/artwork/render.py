"""Small supersampled drawing kit on numpy arrays.

Images are float64 arrays (height, width, 4) holding premultiplied RGBA in 0..1.
Shapes are given as signed distance fields in design pixels and evaluated on a grid
of SS x SS samples per pixel, then box-averaged: that averaging is the antialiasing.
Everything is plain arithmetic with fixed seeds, so every run writes the same bytes.
"""
import numpy as np
from PIL import Image, ImageDraw, ImageFont
from scipy import ndimage

SS = 4  # samples per pixel along each axis

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
FONT_REGULAR = FONT_DIR + "DejaVuSans.ttf"
FONT_BOLD = FONT_DIR + "DejaVuSans-Bold.ttf"
FONT_CONDENSED_BOLD = FONT_DIR + "DejaVuSansCondensed-Bold.ttf"


# ---- grids and sampling ---------------------------------------------------------------

def sample_grid(width, height, x0=0.0, y0=0.0, ss=SS):
    """Sample positions (X, Y) in design pixels, ss x ss per pixel."""
    xs = x0 + (np.arange(width * ss) + 0.5) / ss
    ys = y0 + (np.arange(height * ss) + 0.5) / ss
    return np.meshgrid(xs, ys)


def pixel_grid(width, height, x0=0.0, y0=0.0):
    """Pixel centres (X, Y) in design pixels."""
    return sample_grid(width, height, x0, y0, ss=1)


def downsample(a, ss=SS):
    """Box average of ss x ss blocks: (H*ss, W*ss, ...) -> (H, W, ...)."""
    h, w = a.shape[0] // ss, a.shape[1] // ss
    return a.reshape(h, ss, w, ss, *a.shape[2:]).mean(axis=(1, 3))


def coverage(sdf, ss=SS):
    """Per-sample coverage of the inside (sdf < 0), with a one-sample soft edge."""
    return np.clip(0.5 - sdf * ss, 0.0, 1.0)


def smooth_mask(width, height, sdf_fn, x0=0.0, y0=0.0):
    """Antialiased area coverage of a shape at pixel resolution."""
    X, Y = sample_grid(width, height, x0, y0)
    return downsample(coverage(sdf_fn(X, Y)))


# ---- signed distance fields ------------------------------------------------------------

def sd_circle(X, Y, cx, cy, r):
    return np.hypot(X - cx, Y - cy) - r


def sd_ring(X, Y, cx, cy, r_inner, r_outer):
    d = np.hypot(X - cx, Y - cy)
    return np.maximum(r_inner - d, d - r_outer)


def sd_round_rect(X, Y, x0, y0, x1, y1, radius):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius
    qx = np.abs(X - cx) - hx
    qy = np.abs(Y - cy) - hy
    outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
    inside = np.minimum(np.maximum(qx, qy), 0)
    return outside + inside - radius


def sd_segment(X, Y, ax, ay, bx, by, half_width):
    px, py = X - ax, Y - ay
    vx, vy = bx - ax, by - ay
    t = np.clip((px * vx + py * vy) / (vx * vx + vy * vy), 0.0, 1.0)
    return np.hypot(px - t * vx, py - t * vy) - half_width


def sd_tapered_segment(X, Y, ax, ay, bx, by, half_a, half_b):
    """A stroke whose half width runs linearly from half_a at A to half_b at B."""
    px, py = X - ax, Y - ay
    vx, vy = bx - ax, by - ay
    t = np.clip((px * vx + py * vy) / (vx * vx + vy * vy), 0.0, 1.0)
    return np.hypot(px - t * vx, py - t * vy) - (half_a + (half_b - half_a) * t)


def sd_polygon(X, Y, points):
    """Exact signed distance to a simple polygon (list of (x, y))."""
    pts = np.asarray(points, dtype=float)
    d = np.full(X.shape, np.inf)
    inside = np.zeros(X.shape, dtype=bool)
    n = len(pts)
    for i in range(n):
        ax, ay = pts[i - 1]
        bx, by = pts[i]
        ex, ey = bx - ax, by - ay
        wx, wy = X - ax, Y - ay
        t = np.clip((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0)
        d = np.minimum(d, np.hypot(wx - t * ex, wy - t * ey))
        crosses = ((ay > Y) != (by > Y)) & (X < ax + (Y - ay) * ex / np.where(ey == 0, 1e-12, ey))
        inside ^= crosses
    return np.where(inside, -d, d)


def sd_arc(X, Y, cx, cy, radius, start, end, half_width):
    """Stroke along a circle between two angles (radians, clockwise from 12 o'clock)."""
    ang = np.arctan2(X - cx, -(Y - cy))
    mid, half_span = (start + end) / 2, (end - start) / 2
    rel = np.angle(np.exp(1j * (ang - mid)))
    along = np.abs(np.hypot(X - cx, Y - cy) - radius) - half_width
    ends = []
    for a in (start, end):
        ex, ey = cx + radius * np.sin(a), cy - radius * np.cos(a)
        ends.append(np.hypot(X - ex, Y - ey) - half_width)
    return np.where(np.abs(rel) <= half_span, along, np.minimum(*ends))


# ---- colour and compositing -------------------------------------------------------------

def rgb(hex_or_tuple):
    if isinstance(hex_or_tuple, str):
        h = hex_or_tuple.lstrip("#")
        return np.array([int(h[i:i + 2], 16) for i in (0, 2, 4)], dtype=float) / 255.0
    return np.asarray(hex_or_tuple, dtype=float) / 255.0


def solid(mask, colour, opacity=1.0):
    """Premultiplied layer of one colour over a coverage mask."""
    a = np.clip(mask * opacity, 0.0, 1.0)
    c = np.asarray(colour, dtype=float)
    out = np.empty(mask.shape + (4,))
    out[..., :3] = a[..., None] * c
    out[..., 3] = a
    return out


def shaded(mask, colour_map, opacity=1.0):
    """Premultiplied layer whose colour varies per pixel (colour_map is (H, W, 3))."""
    a = np.clip(mask * opacity, 0.0, 1.0)
    out = np.empty(mask.shape + (4,))
    out[..., :3] = a[..., None] * np.clip(colour_map, 0.0, 1.0)
    out[..., 3] = a
    return out


def over(dst, src, x=0, y=0):
    """Composite src over dst in place, src's top-left at (x, y); clipped to dst."""
    h, w = src.shape[:2]
    x0, y0 = max(x, 0), max(y, 0)
    x1, y1 = min(x + w, dst.shape[1]), min(y + h, dst.shape[0])
    if x0 >= x1 or y0 >= y1:
        return dst
    s = src[y0 - y:y1 - y, x0 - x:x1 - x]
    d = dst[y0:y1, x0:x1]
    d *= (1.0 - s[..., 3:4])
    d += s
    return dst


def blur(a, sigma):
    """Gaussian blur over the first two axes (shadows and glows)."""
    if a.ndim == 2:
        return ndimage.gaussian_filter(a, sigma, mode="constant")
    return np.stack([ndimage.gaussian_filter(a[..., i], sigma, mode="constant")
                     for i in range(a.shape[2])], axis=-1)


def shift(mask, dx, dy):
    """Integer shift with zero fill."""
    out = np.zeros_like(mask)
    h, w = mask.shape[:2]
    xs, xd = (slice(0, w - dx), slice(dx, w)) if dx >= 0 else (slice(-dx, w), slice(0, w + dx))
    ys, yd = (slice(0, h - dy), slice(dy, h)) if dy >= 0 else (slice(-dy, h), slice(0, h + dy))
    out[yd, xd] = mask[ys, xs]
    return out


def drop_shadow(mask, dx, dy, sigma, opacity):
    """Black premultiplied shadow of a mask, offset and blurred (same array size)."""
    m = blur(shift(mask, dx, dy), sigma) if sigma > 0 else shift(mask, dx, dy)
    return solid(m, (0.0, 0.0, 0.0), opacity)


def mix(a, b, t):
    """Blend colours a -> b by a per-pixel amount t (colours on the last axis)."""
    t = np.asarray(t, dtype=float)
    if t.ndim:
        t = t[..., None]
    return a + (b - a) * t


# ---- text ----------------------------------------------------------------------------------

def text_mask(width, height, text, font_path, size, cx, cy, tracking=0.0, anchor="centre"):
    """Coverage mask of a line of text whose capitals are centred vertically on cy.

    anchor "centre" centres the ink horizontally on cx, "left" starts it at cx.
    tracking adds that many design pixels after each character.
    """
    font = ImageFont.truetype(font_path, int(round(size * SS)))
    advances = [font.getlength(ch) + tracking * SS for ch in text]
    total = sum(advances) - tracking * SS
    cap_top, cap_bottom = font.getbbox("H", anchor="ls")[1], 0
    img = Image.new("L", (width * SS, height * SS), 0)
    draw = ImageDraw.Draw(img)
    x = cx * SS - (total / 2 if anchor == "centre" else 0)
    baseline = cy * SS - (cap_top + cap_bottom) / 2
    for ch, adv in zip(text, advances):
        draw.text((x, baseline), ch, font=font, fill=255, anchor="ls")
        x += adv
    return downsample(np.asarray(img, dtype=float) / 255.0)


# ---- output ----------------------------------------------------------------------------------

def to_image(px, with_alpha=True):
    """Premultiplied float RGBA -> 8-bit PIL image (straight alpha)."""
    a = px[..., 3]
    colour = np.where(a[..., None] > 1e-9, px[..., :3] / np.maximum(a[..., None], 1e-9), 0.0)
    if not with_alpha:
        colour = px[..., :3]
    rgb8 = np.clip(np.rint(colour * 255.0), 0, 255).astype(np.uint8)
    if not with_alpha:
        return Image.fromarray(rgb8, "RGB")
    a8 = np.clip(np.rint(a * 255.0), 0, 255).astype(np.uint8)
    rgb8[a8 == 0] = 0
    return Image.fromarray(np.dstack([rgb8, a8]), "RGBA")


def save_png(image, path):
    # No text chunks or timestamps: the bytes depend only on the pixels.
    image.save(path, format="PNG", optimize=True)


def stack_frames(frames):
    return np.concatenate(frames, axis=0)
