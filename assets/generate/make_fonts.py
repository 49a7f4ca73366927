#!/usr/bin/python3
"""Makes the packaged fonts in assets/fonts from Debian's copies of Google's originals.

    apt-get install -y --no-install-recommends python3-fonttools \\
        fonts-roboto-unhinted fonts-material-design-icons-iconfont
    /usr/bin/python3 assets/generate/make_fonts.py

Every font the terminal registers is read whole at start: fontconfig looks at each of its
characters to learn what it covers, and the pages it reads stay in memory. So the packaged fonts
hold only what the terminal can draw with them:

- Roboto Regular and Medium: the Latin scripts (Spanish and every other language written with
  them), combining accents, punctuation (the password bullet "•" among it), currency, arrows,
  mathematical signs and geometric shapes. Greek and Cyrillic are left out; text in them is
  drawn with a system font, as any character the fonts lack is.
- The icon font: the icons the screens name (the `style::icon` names in src/ui/style.h, which
  are ligatures of the font), the letters those names are written with, and nothing else. Its
  family is renamed "Velmora Iconos": a machine may have another copy of the font installed
  under its original name (Debian's fonts-material-design-icons-iconfont, for one), and font
  matching would pick that copy instead.

Glyph outlines, metrics, kerning and ligatures of what is kept are the originals'.
"""
import pathlib
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

ROOT = pathlib.Path(__file__).resolve().parents[2]
OUT = ROOT / "assets" / "fonts"
ROBOTO = pathlib.Path("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF")
ICONS = pathlib.Path(
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf")

TEXT_RANGES = [
    (0x0000, 0x024F),  # Basic Latin, Latin-1, Latin Extended-A and -B
    (0x0250, 0x02FF),  # IPA extensions, spacing modifier letters
    (0x0300, 0x036F),  # combining diacritical marks (accents typed as two characters)
    (0x1E00, 0x1EFF),  # Latin Extended Additional
    (0x2000, 0x206F),  # general punctuation ("…", "•", dashes, quotes)
    (0x2070, 0x209F),  # superscripts and subscripts
    (0x20A0, 0x20CF),  # currency symbols
    (0x2100, 0x218F),  # letterlike symbols, number forms
    (0x2190, 0x21FF),  # arrows
    (0x2200, 0x22FF),  # mathematical operators
    (0x25A0, 0x25FF),  # geometric shapes
    (0x2C60, 0x2C7F),  # Latin Extended-C
    (0xA720, 0xA7FF),  # Latin Extended-D
    (0xFB00, 0xFB06),  # Latin ligatures
    (0xFEFF, 0xFEFF),
    (0xFFFD, 0xFFFD),
]

ICON_RENAMES = [("Material Icons", "Velmora Iconos"), ("MaterialIcons", "VelmoraIconos")]


def options(**extra):
    o = subset.Options()
    o.layout_features = ["*"]  # kerning, ligatures: everything the kept glyphs take part in
    o.name_IDs = ["*"]
    o.name_languages = ["*"]
    o.name_legacy = True
    o.notdef_outline = True
    o.glyph_names = False
    for key, value in extra.items():
        setattr(o, key, value)
    return o


def icon_names():
    header = (ROOT / "src" / "ui" / "style.h").read_text(encoding="utf-8")
    block = re.search(r"namespace icon \{(.*?)\}", header, re.S)
    names = re.findall(r'QStringLiteral\("([a-z_]+)"\)', block.group(1)) if block else []
    if not names:
        sys.exit("no icon names found in src/ui/style.h")
    return names


def ligature_glyphs(font, names):
    """The glyph each name turns into through the font's ligatures."""
    cmap = font.getBestCmap()
    wanted = {tuple(cmap[ord(c)] for c in name): name for name in names}
    found = {}
    for lookup in font["GSUB"].table.LookupList.Lookup:
        for table in lookup.SubTable:
            if table.LookupType == 7:
                table = table.ExtSubTable
            if table.LookupType != 4:
                continue
            for first, ligatures in table.ligatures.items():
                for ligature in ligatures:
                    name = wanted.get((first, *ligature.Component))
                    if name:
                        found[name] = ligature.LigGlyph
    missing = sorted(set(names) - set(found))
    if missing:
        sys.exit("the icon font has no icon named " + ", ".join(missing))
    return sorted(set(found.values()))


def rename(font, renames):
    for record in font["name"].names:
        text = record.toUnicode()
        for old, new in renames:
            text = text.replace(old, new)
        record.string = text


def make_text_font(source, target):
    font = TTFont(source, recalcTimestamp=False)
    subsetter = subset.Subsetter(options())
    subsetter.populate(unicodes=[u for first, last in TEXT_RANGES for u in range(first, last + 1)])
    subsetter.subset(font)
    font.save(target)


def make_icon_font(source, target):
    font = TTFont(source, recalcTimestamp=False)
    names = icon_names()
    # Without layout closure only the named icons stay, not every ligature the letters can form.
    subsetter = subset.Subsetter(options(layout_closure=False))
    subsetter.populate(glyphs=ligature_glyphs(font, names),
                       unicodes=sorted({ord(c) for name in names for c in name}))
    subsetter.subset(font)
    rename(font, ICON_RENAMES)
    font.save(target)


def main():
    make_text_font(ROBOTO / "Roboto-Regular.ttf", OUT / "Roboto-Regular.ttf")
    make_text_font(ROBOTO / "Roboto-Medium.ttf", OUT / "Roboto-Medium.ttf")
    make_icon_font(ICONS, OUT / "MaterialIcons-Regular.ttf")


if __name__ == "__main__":
    main()
