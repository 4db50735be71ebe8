"""Reads `tmux capture-pane -p -e` output back into rows of cells with their colours."""

import re
from dataclasses import dataclass

_SGR = re.compile(r"\x1b\[([0-9;:]*)m")
_OTHER_ESCAPE = re.compile(r"\x1b(\[[0-9;?]*[A-Za-z]|\][^\x07\x1b]*(\x07|\x1b\\)|[()][0-9A-Za-z]|.)")


@dataclass(frozen=True)
class Style:
    """Colours as SGR numbers: fg "92" is bright green, bg "40" black, "" the terminal default."""
    fg: str = ""
    bg: str = ""
    blink: bool = False
    bold: bool = False


@dataclass(frozen=True)
class Cell:
    char: str
    style: Style


def _apply(style, params):
    fg, bg, blink, bold = style.fg, style.bg, style.blink, style.bold
    codes = [int(p) if p else 0 for p in params.replace(":", ";").split(";")] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            fg, bg, blink, bold = "", "", False, False
        elif c == 1:
            bold = True
        elif c == 22:
            bold = False
        elif c == 5:
            blink = True
        elif c == 25:
            blink = False
        elif 30 <= c <= 37 or 90 <= c <= 97:
            fg = str(c)
        elif c == 39:
            fg = ""
        elif 40 <= c <= 47 or 100 <= c <= 107:
            bg = str(c)
        elif c == 49:
            bg = ""
        elif c in (38, 48) and i + 1 < len(codes):
            width = 3 if codes[i + 1] == 5 else 5
            value = ";".join(str(x) for x in codes[i:i + width])
            if c == 38:
                fg = value
            else:
                bg = value
            i += width - 1
        i += 1
    return Style(fg, bg, blink, bold)


def parse_capture(text, width, height):
    """Turns a colour capture into `height` rows of `width` cells; missing cells are blank."""
    style = Style()
    rows = []
    for line in text.split("\n")[:height]:
        row = []
        pos = 0
        while pos < len(line):
            m = _SGR.match(line, pos)
            if m:
                style = _apply(style, m.group(1))
                pos = m.end()
                continue
            m = _OTHER_ESCAPE.match(line, pos)
            if m:
                pos = m.end()
                continue
            row.append(Cell(line[pos], style))
            pos += 1
        rows.append(row)
    while len(rows) < height:
        rows.append([])
    blank = Cell(" ", Style())
    return [(row + [blank] * width)[:width] for row in rows]


def text_of(cells):
    return "".join(c.char for c in cells)
