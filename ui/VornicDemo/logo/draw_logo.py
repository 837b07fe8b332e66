#!/usr/bin/env python3
# Draws the maker's 153 x 44 logo in the 16-colour palette and prints it as the Picture
# block of the window description: width and height (16 bits little-endian), the palette as
# RRGGBB, then one row of pixels per line, one hex digit (a palette index) per pixel.
W, H = 153, 44
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(16)
img = [[SILVER] * W for _ in range(H)]

def rect(x0, y0, x1, y1, c):
    for y in range(max(0, y0), min(H, y1)):
        for x in range(max(0, x0), min(W, x1)):
            img[y][x] = c

FONT = {
 'K': ["10001","10010","10100","11000","10100","10010","10001"],
 'O': ["01110","10001","10001","10001","10001","10001","01110"],
 'R': ["11110","10001","10001","11110","10100","10010","10001"],
 'V': ["10001","10001","10001","10001","10001","01010","00100"],
 'A': ["01110","10001","10001","11111","10001","10001","10001"],
 'T': ["11111","00100","00100","00100","00100","00100","00100"],
 'H': ["10001","10001","10001","11111","10001","10001","10001"],
 'I': ["111","010","010","010","010","010","111"],
 'N': ["10001","11001","10101","10011","10001","10001","10001"],
 'S': ["01111","10000","10000","01110","00001","00001","11110"],
 'U': ["10001","10001","10001","10001","10001","10001","01110"],
 'M': ["10001","11011","10101","10101","10001","10001","10001"],
 'E': ["11111","10000","10000","11110","10000","10000","11111"],
 ' ': ["000","000","000","000","000","000","000"],
}

def text(s, x, y, scale, c, shadow=None):
    for ch in s:
        glyph = FONT[ch]
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row):
                if bit == '1':
                    if shadow is not None:
                        rect(x + gx*scale + 1, y + gy*scale + 1, x + (gx+1)*scale + 1, y + (gy+1)*scale + 1, shadow)
                    rect(x + gx*scale, y + gy*scale, x + (gx+1)*scale, y + (gy+1)*scale, c)
        x += (len(glyph[0]) + 1) * scale
    return x

# Badge: a navy square with a rounded feel and a teal signal wave through it.
rect(2, 2, 42, 42, NAVY)
for (x, y) in [(2,2),(41,2),(2,41),(41,41)]:
    img[y][x] = SILVER
rect(4, 4, 40, 40, BLUE)
import math
for x in range(6, 38):
    y = int(22 - 9 * math.sin((x - 6) / 31 * 2 * math.pi))
    rect(x, y - 1, x + 1, y + 2, AQUA)
    rect(x, y + 2, x + 1, y + 3, TEAL)
# Two connector pins under the wave.
rect(12, 33, 16, 38, YELLOW)
rect(28, 33, 32, 38, YELLOW)

end = text("KORVATH", 48, 6, 2, NAVY, shadow=GRAY)
rect(48, 23, end - 2, 25, TEAL)
text("INSTRUMENTS", 48, 29, 1, BLACK)
PALETTE = ["000000", "800000", "008000", "808000", "000080", "800080", "008080", "C0C0C0",
           "808080", "FF0000", "00FF00", "FFFF00", "0000FF", "FF00FF", "00FFFF", "FFFFFF"]

indent = "      "
print("    Picture = {")
print(indent + "%02X%02X %02X%02X" % (W & 0xFF, W >> 8, H & 0xFF, H >> 8))
print(indent + " ".join(PALETTE[:8]))
print(indent + " ".join(PALETTE[8:]))
for row in img:
    digits = "".join("%X" % c for c in row)
    if len(row) % 2:
        digits += "0"
    print(indent + digits)
print("    }")
