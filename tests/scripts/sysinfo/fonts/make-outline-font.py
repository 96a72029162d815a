# Writes kxoutline.ttf, the outline (scalable) font of the font tests: the family "Kx Outline"
# with a space and a square "A". Run once with fontTools (Debian python3-fonttools); the font
# file is kept beside it.
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
def square():
    p = TTGlyphPen(None)
    p.moveTo((100, 0)); p.lineTo((100, 700)); p.lineTo((500, 700)); p.lineTo((500, 0)); p.closePath()
    return p.glyph()
def empty():
    return TTGlyphPen(None).glyph()
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder([".notdef", "space", "A"])
fb.setupCharacterMap({32: "space", 65: "A"})
fb.setupGlyf({".notdef": square(), "space": empty(), "A": square()})
fb.setupHorizontalMetrics({".notdef": (600, 100), "space": (600, 0), "A": (600, 100)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "Kx Outline", "styleName": "Regular"})
fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
fb.setupPost()
fb.save("kxoutline.ttf")
