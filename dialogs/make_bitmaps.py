#!/usr/bin/env python3
"""Writes data/资源文件/RuleType.bmp: the icons of the score item types, 16 x 16 each,
left to right in the order of their icon index (0 graphic, 1 layer, 2 text style,
3 dimension style, 4 linetype, 5 system variable, 6 included object, 7 centre line,
8 and 9 spare, 10 subjective), then the result tree's own: 11 the result and a paper,
12 an object, 13 a detail item. Plain 24-bit BMP, same bytes on every run."""
import os
import struct

SIZE = 16
COUNT = 14
COLOURS = [(70, 110, 190), (60, 150, 90), (180, 120, 40), (150, 70, 160), (90, 90, 90),
           (30, 140, 150), (200, 80, 60), (200, 160, 30), (120, 120, 160), (120, 160, 120),
           (170, 60, 100), (60, 90, 140), (40, 130, 70), (140, 100, 60)]
# A small mark per icon: '#' foreground, '.' background, 16 x 16 but drawn from 8 x 8.
MARKS = [
    ["........", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.", "........"],
    ["........", ".######.", "........", ".######.", "........", ".######.", "........", "........"],
    ["........", ".######.", "...##...", "...##...", "...##...", "...##...", "...##...", "........"],
    ["........", "#......#", "########", "#......#", "...##...", "..#..#..", "...##...", "........"],
    ["........", "........", "##.##.##", "........", "........", "########", "........", "........"],
    ["........", "..####..", ".#......", "..###...", ".....#..", ".####...", "........", "........"],
    ["........", ".######.", ".#....#.", ".#.##.#.", ".#.##.#.", ".#....#.", ".######.", "........"],
    ["...#....", "...#....", "...#....", "########", "...#....", "...#....", "...#....", "...#...."],
    ["........", "..####..", "..#..#..", "..####..", "..#..#..", "..####..", "........", "........"],
    ["........", "..####..", "..#.....", "..###...", "..#.....", "..#.....", "........", "........"],
    ["........", "..###...", ".#...#..", ".....#..", "....#...", "...#....", "........", "...#...."],
    [".#####..", ".#...##.", ".#....#.", ".#.##.#.", ".#....#.", ".#.##.#.", ".#....#.", ".######."],
    ["........", "...##...", "..#..#..", ".#....#.", ".#....#.", "..#..#..", "...##...", "........"],
    ["........", "........", "...##...", "..####..", "..####..", "...##...", "........", "........"],
]


def pixel(icon, x, y):
    if x == 0 or y == 0 or x == SIZE - 1 or y == SIZE - 1:
        return COLOURS[icon]
    if MARKS[icon][y // 2][x // 2] == "#":
        return COLOURS[icon]
    return (255, 255, 255)


def main():
    width, height = SIZE * COUNT, SIZE
    row_bytes = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(height - 1, -1, -1):  # bottom-up rows
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x // SIZE, x % SIZE, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        pixels += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "资源文件",
                       "RuleType.bmp")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "wb") as f:
        f.write(header + info + pixels)


if __name__ == "__main__":
    main()
