// KXLine: one laid-out line of a paragraph: the range of the paragraph's text it holds, its
// width, ascent, descent and the width that needs redrawing (0: clean). A line refers into the
// paragraph's runs by offsets: runs are not split where lines break, so that a long run wrapped
// into many lines stays one run. A paragraph keeps its lines in one array of these records.
#pragma once

#include <cstdint>

class KXLine
{
  public:
    KXLine() = default;
    KXLine(uint16_t s, uint16_t n) : start(s), length(n) {}

    // The first index and the length in bytes.
    void getindex(uint16_t &i, uint16_t &n) const
    {
        i = start;
        n = length;
    }
    uint16_t getstart() const { return start; }
    uint32_t getend() const { return uint32_t(start) + length; }
    uint16_t getwidth() const { return width; }
    uint16_t getascent() const { return ascent; }
    uint16_t getdescent() const { return descent; }
    uint16_t getheight() const { return uint16_t(ascent + descent); }
    uint16_t getdirtywidth() const { return dirtywidth; }
    void clean() { dirtywidth = 0; }
    void makedirty() { dirtywidth = width != 0 ? width : 1; }

    // Takes other's range and numbers in place of this line's (a reflow reusing the line): the
    // line becomes dirty when its range or width differ.
    void takebreaks(const KXLine &other)
    {
        if (start != other.start || length != other.length || width != other.width)
            dirtywidth = width > other.width ? width : other.width;
        start = other.start;
        length = other.length;
        width = other.width;
        ascent = other.ascent;
        descent = other.descent;
    }

  private:
    friend class KXParagraph;

    uint16_t start = 0;
    uint16_t length = 0;
    uint16_t width = 0;
    uint16_t ascent = 0;
    uint16_t descent = 0;
    uint16_t dirtywidth = 0;
};
