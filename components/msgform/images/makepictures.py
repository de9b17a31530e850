#!/usr/bin/env python3
"""Draws the message window's pictures and button images as XPM files.

Run it from this folder after changing a drawing; the XPM files it writes are what the
program compiles in. The four message pictures keep to the 16-colour palette, with the
corners left transparent.
"""

import math

# The classic 16-colour palette (only the entries a drawing uses are written).
PALETTE = {
    'k': '#000000', 'm': '#800000', 'g': '#008000', 'o': '#808000',
    'n': '#000080', 'p': '#800080', 't': '#008080', 's': '#C0C0C0',
    'd': '#808080', 'r': '#FF0000', 'l': '#00FF00', 'y': '#FFFF00',
    'b': '#0000FF', 'f': '#FF00FF', 'a': '#00FFFF', 'w': '#FFFFFF',
}
TRANSPARENT = ' '


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[TRANSPARENT] * width for _ in range(height)]

    def fill(self, inside, colour):
        """Paints every pixel whose centre lies inside the shape."""
        for y in range(self.height):
            for x in range(self.width):
                if inside(x + 0.5, y + 0.5):
                    self.pixels[y][x] = colour

    def xpm(self, name, extra_colours=None):
        colours = dict(PALETTE)
        colours.update(extra_colours or {})
        used = sorted({c for row in self.pixels for c in row if c != TRANSPARENT})
        lines = ['/* XPM */', f'static const char *{name}[] = {{']
        lines.append(f'"{self.width} {self.height} {len(used) + 1} 1",')
        lines.append(f'"{TRANSPARENT} c None",')
        for c in used:
            lines.append(f'"{c} c {colours[c]}",')
        rows = [''.join(row) for row in self.pixels]
        lines += [f'"{row}",' for row in rows[:-1]] + [f'"{rows[-1]}"', '};', '']
        return '\n'.join(lines)


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def thick_line(x0, y0, x1, y1, half_width):
    length = math.hypot(x1 - x0, y1 - y0)

    def inside(x, y):
        t = ((x - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) / (length * length)
        if t < 0 or t > 1:
            return False
        px, py = x0 + t * (x1 - x0), y0 + t * (y1 - y0)
        return math.hypot(x - px, y - py) <= half_width
    return inside


def both(a, b):
    return lambda x, y: a(x, y) or b(x, y)


def shrink(points, cx, cy, by):
    return [(cx + (px - cx) * by, cy + (py - cy) * by) for px, py in points]


def pattern(rows, scale, left, top):
    """A small hand-drawn glyph ('#' = ink), enlarged by `scale`."""
    def inside(x, y):
        col, row = int((x - left) // scale), int((y - top) // scale)
        return 0 <= row < len(rows) and 0 <= col < len(rows[row]) and x >= left and y >= top \
            and rows[row][col] == '#'
    return inside


QUESTION = [
    '.####.',
    '##..##',
    '....##',
    '...##.',
    '..##..',
    '..##..',
    '......',
    '..##..',
]


def warning():
    c = Canvas(35, 38)
    outer = [(17.5, 1), (34.5, 37), (0.5, 37)]
    c.fill(polygon(outer), 'k')
    c.fill(polygon(shrink(outer, 17.5, 25, 0.86)), 'y')
    c.fill(rect(15.5, 12, 19.5, 27), 'k')
    c.fill(rect(15.5, 29, 19.5, 33), 'k')
    return c


def confirmation():
    c = Canvas(42, 43)
    tail = polygon([(8, 30), (18, 36), (4, 43)])
    c.fill(both(ellipse(21, 19, 20.5, 19), tail), 'n')
    c.fill(both(ellipse(21, 19, 18.5, 17), polygon([(9, 31), (16, 35), (7, 40)])), 'b')
    c.fill(pattern(QUESTION, 3, 12, 7), 'w')
    return c


def error():
    c = Canvas(37, 37)
    c.fill(ellipse(18.5, 18.5, 18.5, 18.5), 'm')
    c.fill(ellipse(18.5, 18.5, 16.5, 16.5), 'r')
    cross = both(thick_line(11, 11, 26, 26, 2.6), thick_line(26, 11, 11, 26, 2.6))
    c.fill(cross, 'w')
    return c


def information():
    c = Canvas(37, 33)
    balloon = both(ellipse(18.5, 13.5, 18.5, 13.5), polygon([(8, 22), (16, 25), (5, 33)]))
    c.fill(balloon, 'n')
    inner = both(ellipse(18.5, 13.5, 16.8, 11.8), polygon([(9, 23), (14, 25), (7, 30)]))
    c.fill(inner, 'w')
    c.fill(ellipse(18.5, 6, 2.2, 2.2), 'b')
    c.fill(rect(16.5, 10, 20.5, 21), 'b')
    c.fill(rect(14.5, 10, 17, 12), 'b')
    c.fill(rect(14.5, 19, 22.5, 21), 'b')
    return c


def two_frames(draw):
    """A button image: the normal frame, then its greyed disabled frame, 18 x 18 each."""
    c = Canvas(36, 18)
    draw(c, 0, {'main': 'r', 'dark': 'm', 'light': 'w', 'extra': 'g'})
    draw(c, 18, {'main': 'd', 'dark': 'd', 'light': 'w', 'extra': 'd'})
    return c


def no_sign(c, left, ink):
    shift = lambda f: (lambda x, y: f(x - left, y))
    ring = lambda x, y: ellipse(9, 9, 8, 8)(x, y) and not ellipse(9, 9, 5.6, 5.6)(x, y)
    bar = thick_line(4.5, 4.5, 13.5, 13.5, 1.6)
    c.fill(shift(lambda x, y: ring(x, y) or (bar(x, y) and ellipse(9, 9, 8, 8)(x, y))), ink['main'])


def close_sign(c, left, ink):
    shift = lambda f: (lambda x, y: f(x - left, y))
    c.fill(shift(rect(3, 2, 11, 16)), ink['dark'])
    c.fill(shift(rect(4, 3, 10, 16)), ink['light'] if ink['main'] == 'd' else 'o')
    c.fill(shift(rect(7, 8, 9, 10)), ink['dark'])
    arrow = polygon([(8, 8), (12, 8), (12, 5), (17, 9), (12, 13), (12, 10), (8, 10)])
    c.fill(shift(arrow), ink['extra'])


def main():
    drawings = {
        'warning': warning(),
        'confirmation': confirmation(),
        'error': error(),
        'information': information(),
        'nobutton': two_frames(no_sign),
        'closebutton': two_frames(close_sign),
    }
    for name, canvas in drawings.items():
        with open(f'{name}.xpm', 'w', encoding='ascii') as out:
            out.write(canvas.xpm(name))


if __name__ == '__main__':
    main()
