// Shared parts of the HyperCard import tests: the fixture stacks, small stacks made block by
// block, resource forks, and the MacBinary and BinHex 4.0 containers written around them.
// Header-only: each unit test program is built from one source file.
#pragma once

#include "resources.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace hctest
{

typedef std::vector<uint8_t> Bytes;

#ifdef KX_FIXTURES
inline Bytes fixture(const std::string &name)
{
    std::ifstream in(std::string(KX_FIXTURES) + "/hypercard/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
#endif

inline void put16(Bytes &b, size_t at, uint16_t v)
{
    if (b.size() < at + 2)
        b.resize(at + 2);
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

inline void put32(Bytes &b, size_t at, uint32_t v)
{
    if (b.size() < at + 4)
        b.resize(at + 4);
    for (int i = 0; i < 4; i++)
        b[at + i] = uint8_t(v >> (24 - 8 * i));
}

inline uint32_t get32(const Bytes &b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// A text with its terminating zero byte at at.
inline size_t putstr(Bytes &b, size_t at, const std::string &s)
{
    if (b.size() < at + s.size() + 1)
        b.resize(at + s.size() + 1);
    for (size_t i = 0; i < s.size(); i++)
        b[at + i] = uint8_t(s[i]);
    b[at + s.size()] = 0;
    return at + s.size() + 1;
}

// A block of that type and id: its size word is set by finish.
inline Bytes block(const char *type, uint32_t id, size_t size)
{
    Bytes b(std::max<size_t>(size, 12), 0);
    for (int i = 0; i < 4; i++)
        b[4 + i] = uint8_t(type[i]);
    put32(b, 8, id);
    return b;
}

inline Bytes finish(Bytes b)
{
    b.resize((b.size() + 1) & ~size_t(1));
    put32(b, 0, uint32_t(b.size()));
    return b;
}

inline Bytes stak(uint8_t level, int16_t width, int16_t height, uint32_t firstbkgd,
                  const std::string &script = "")
{
    Bytes b = block("STAK", 0xFFFFFFFFu, 2048);
    b[108] = level;
    put16(b, 440, uint16_t(height));
    put16(b, 442, uint16_t(width));
    put32(b, 40, firstbkgd);
    if (!script.empty()) {
        putstr(b, 1536, script);
        b.resize(std::max<size_t>(b.size(), 2048));
    }
    return finish(b);
}

// A page list naming pages (id, number of cards), with entries of entrysize bytes. A level-1
// list has no card count at 24: its entry size and page list come four bytes earlier.
inline Bytes list(uint8_t level, const std::vector<std::pair<uint32_t, uint16_t>> &pages, uint16_t entrysize)
{
    size_t first = level == 1 ? 44 : 48;
    Bytes b = block("LIST", 9999, 48 + 6 * pages.size());
    put32(b, 16, uint32_t(pages.size()));
    put16(b, level == 1 ? 24 : 28, entrysize);
    for (size_t i = 0; i < pages.size(); i++) {
        put32(b, first + 6 * i, pages[i].first);
        put16(b, first + 4 + 6 * i, pages[i].second);
    }
    return finish(b);
}

// A page of cards (id, marked).
inline Bytes page(uint32_t id, const std::vector<std::pair<uint32_t, bool>> &cards, uint16_t entrysize,
                  bool endzero = true)
{
    Bytes b = block("PAGE", id, 24 + entrysize * (cards.size() + (endzero ? 1 : 0)));
    for (size_t k = 0; k < cards.size(); k++) {
        put32(b, 24 + k * entrysize, cards[k].first);
        b[28 + k * entrysize] = cards[k].second ? 0x10 : 0;
    }
    return finish(b);
}

struct Part {
    uint16_t id = 1;
    uint8_t type = 1; // 1 button, 2 field
    int16_t top = 10, left = 20, bottom = 40, right = 120;
    uint16_t flags = 0; // high byte at 5, low byte at 14
    uint8_t style = 0;
    int16_t labelwidth = 0, icon = 0;
    uint8_t alignment = 0;
    int16_t fontid = 0, size = 12;
    uint16_t textstyle = 0;
    int16_t lineheight = 16;
    std::string name, script;
};

inline Bytes part(const Part &p)
{
    Bytes b(30, 0);
    put16(b, 2, p.id);
    b[4] = p.type;
    b[5] = uint8_t(p.flags >> 8);
    put16(b, 6, uint16_t(p.top));
    put16(b, 8, uint16_t(p.left));
    put16(b, 10, uint16_t(p.bottom));
    put16(b, 12, uint16_t(p.right));
    b[14] = uint8_t(p.flags);
    b[15] = p.style;
    put16(b, 16, uint16_t(p.labelwidth));
    put16(b, 18, uint16_t(p.icon));
    b[21] = p.alignment;
    put16(b, 22, uint16_t(p.fontid));
    put16(b, 24, uint16_t(p.size));
    put16(b, 26, p.textstyle);
    put16(b, 28, uint16_t(p.lineheight));
    size_t at = putstr(b, 30, p.name);
    b.resize(at + 1);
    putstr(b, at + 1, p.script);
    b.resize((b.size() + 1) & ~size_t(1));
    put16(b, 0, uint16_t(b.size()));
    return b;
}

// A level 2 part-contents entry holding a plain text (partid negative for a card part).
inline Bytes content(int16_t partid, const std::string &text)
{
    Bytes b(5, 0);
    put16(b, 0, uint16_t(partid));
    put16(b, 2, uint16_t(text.size() + 1));
    b.insert(b.end(), text.begin(), text.end());
    b.resize((b.size() + 1) & ~size_t(1));
    return b;
}

struct Layer {
    uint32_t id = 0;
    uint32_t bitmap = 0;
    uint8_t flags = 0;
    uint32_t bkgd = 0; // cards
    uint32_t next = 0; // backgrounds
    std::vector<Bytes> parts;
    std::vector<Bytes> contents;
    std::string name, script;
};

inline Bytes layer(const Layer &l, bool card, uint8_t level = 2)
{
    bool one = level == 1;
    Bytes b = block(card ? "CARD" : "BKGD", l.id, 0);
    b.resize(64, 0);
    put32(b, one ? 12 : 16, l.bitmap);
    b[one ? 16 : 20] = l.flags;
    size_t at;
    if (card) {
        put32(b, one ? 32 : 36, l.bkgd);
        put16(b, one ? 36 : 40, uint16_t(l.parts.size()));
        put16(b, one ? 44 : 48, uint16_t(l.contents.size()));
        at = one ? 50 : 54;
    } else {
        if (!one)
            put32(b, 28, l.next);
        put16(b, one ? 32 : 36, uint16_t(l.parts.size()));
        put16(b, one ? 40 : 44, uint16_t(l.contents.size()));
        at = one ? 46 : 50;
    }
    b.resize(at);
    for (const Bytes &p : l.parts)
        b.insert(b.end(), p.begin(), p.end());
    for (const Bytes &c : l.contents)
        b.insert(b.end(), c.begin(), c.end());
    size_t end = putstr(b, b.size(), l.name);
    putstr(b, end, l.script);
    return finish(b);
}

inline Bytes tail()
{
    return finish(block("TAIL", 0xFFFFFFFFu, 32));
}

inline Bytes join(const std::vector<Bytes> &blocks)
{
    Bytes all;
    for (const Bytes &b : blocks)
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

// A level-2 stack of cards on one background, one page in the page list.
inline Bytes simplestack(const std::vector<std::pair<uint32_t, bool>> &cards, uint32_t bkgd = 1000)
{
    std::vector<Bytes> blocks{stak(2, 512, 342, bkgd), list(2, {{50, uint16_t(cards.size())}}, 8),
                              page(50, cards, 8)};
    Layer bg;
    bg.id = bkgd;
    bg.next = bkgd;
    blocks.push_back(layer(bg, false));
    for (const auto &c : cards) {
        Layer cd;
        cd.id = c.first;
        cd.bkgd = bkgd;
        blocks.push_back(layer(cd, true));
    }
    blocks.push_back(tail());
    return join(blocks);
}

// A MacBinary file: the 128-byte header, the data fork and the resource fork, each padded to a
// multiple of 128 bytes.
inline Bytes macbinary(const std::string &name, const Bytes &data, const Bytes &rsrc)
{
    Bytes b(128, 0);
    b[1] = uint8_t(name.size());
    for (size_t i = 0; i < name.size() && i < 63; i++)
        b[2 + i] = uint8_t(name[i]);
    const char *type = "STAKWILD";
    for (int i = 0; i < 8; i++)
        b[65 + i] = uint8_t(type[i]);
    put32(b, 83, uint32_t(data.size()));
    put32(b, 87, uint32_t(rsrc.size()));
    b.insert(b.end(), data.begin(), data.end());
    b.resize((b.size() + 127) / 128 * 128);
    b.insert(b.end(), rsrc.begin(), rsrc.end());
    b.resize((b.size() + 127) / 128 * 128);
    return b;
}

// A BinHex 4.0 text: header, data fork and resource fork (check values left 0), run-length
// compressed, six bits a character, in lines of 64.
inline std::string binhex(const std::string &name, const Bytes &data, const Bytes &rsrc)
{
    Bytes raw;
    raw.push_back(uint8_t(name.size()));
    raw.insert(raw.end(), name.begin(), name.end());
    raw.push_back(0);
    const char *type = "STAKWILD";
    raw.insert(raw.end(), type, type + 8);
    raw.push_back(0);
    raw.push_back(0);
    size_t at = raw.size();
    put32(raw, at, uint32_t(data.size()));
    put32(raw, at + 4, uint32_t(rsrc.size()));
    put16(raw, at + 8, 0);
    raw.insert(raw.end(), data.begin(), data.end());
    raw.push_back(0);
    raw.push_back(0);
    raw.insert(raw.end(), rsrc.begin(), rsrc.end());
    raw.push_back(0);
    raw.push_back(0);

    Bytes packed;
    for (size_t i = 0; i < raw.size();) {
        size_t n = 1;
        while (i + n < raw.size() && raw[i + n] == raw[i] && n < 255)
            n++;
        if (raw[i] == 0x90) {
            packed.push_back(0x90);
            packed.push_back(0x00);
            i++;
            continue;
        }
        packed.push_back(raw[i]);
        if (n >= 3) {
            packed.push_back(0x90);
            packed.push_back(uint8_t(n));
            i += n;
        } else
            i++;
    }

    static const char alphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
    std::string out = "(This file must be converted with BinHex 4.0)\r\r:";
    size_t column = 1;
    uint32_t bits = 0;
    int nbits = 0;
    auto emit = [&](uint8_t v) {
        out += alphabet[v & 63];
        if (++column == 64) {
            out += '\r';
            column = 0;
        }
    };
    for (uint8_t byte : packed) {
        bits = bits << 8 | byte;
        nbits += 8;
        while (nbits >= 6) {
            nbits -= 6;
            emit(uint8_t(bits >> nbits));
        }
        bits &= (1u << nbits) - 1;
    }
    if (nbits > 0)
        emit(uint8_t(bits << (6 - nbits)));
    out += ":\r";
    return out;
}

// A resource fork in the classic layout holding the resources (type, id, name, data); empty when
// they cannot be written.
struct Res {
    const char *type;
    int16_t id;
    std::string name;
    Bytes data;
};

inline Bytes resourcefork(const std::vector<Res> &resources)
{
    KXResourceMap map;
    for (const Res &r : resources) {
        KXResource res;
        res.type = KXS_restype(r.type);
        res.id = r.id;
        res.name = r.name;
        res.data.assign(r.data.begin(), r.data.end());
        map.add(res);
    }
    std::string fork;
    if (!map.write(fork))
        return Bytes();
    return Bytes(fork.begin(), fork.end());
}

} // namespace hctest
