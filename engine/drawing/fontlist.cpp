// The font list over fontconfig, FreeType and HarfBuzz.

#include "fontlist.h"

#include "charset.h"
#include "execpoint.h"
#include "kxstring.h"
#include "sharedlibs.h"
#include "textencoding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include <harfbuzz/hb.h>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{

// The fontconfig, FreeType and HarfBuzz functions the font list calls, bound when fonts are
// first asked for: a script that draws no text does not load them (nor the libraries they
// bring).
#define KX_FONT_CALLS(X)                                                                                     \
    X(FT_Activate_Size)                                                                                      \
    X(FT_Done_Size)                                                                                          \
    X(FT_Get_Char_Index)                                                                                     \
    X(FT_Init_FreeType)                                                                                      \
    X(FT_Load_Glyph)                                                                                         \
    X(FT_New_Face)                                                                                           \
    X(FT_New_Size)                                                                                           \
    X(FT_Outline_Get_CBox)                                                                                   \
    X(FT_Outline_Render)                                                                                     \
    X(FT_Outline_Transform)                                                                                  \
    X(FT_Outline_Translate)                                                                                  \
    X(FT_Render_Glyph)                                                                                       \
    X(FT_Set_Char_Size)                                                                                      \
    X(FcCharSetAddChar)                                                                                      \
    X(FcCharSetCreate)                                                                                       \
    X(FcCharSetDestroy)                                                                                      \
    X(FcConfigGetCurrent)                                                                                    \
    X(FcConfigParseAndLoadFromMemory)                                                                        \
    X(FcConfigSubstitute)                                                                                    \
    X(FcDefaultSubstitute)                                                                                   \
    X(FcFini)                                                                                                \
    X(FcFontList)                                                                                            \
    X(FcFontMatch)                                                                                           \
    X(FcFontSetDestroy)                                                                                      \
    X(FcInit)                                                                                                \
    X(FcObjectSetBuild)                                                                                      \
    X(FcObjectSetDestroy)                                                                                    \
    X(FcPatternAddBool)                                                                                      \
    X(FcPatternAddCharSet)                                                                                   \
    X(FcPatternAddInteger)                                                                                   \
    X(FcPatternAddString)                                                                                    \
    X(FcPatternCreate)                                                                                       \
    X(FcPatternDestroy)                                                                                      \
    X(FcPatternGetBool)                                                                                      \
    X(FcPatternGetDouble)                                                                                    \
    X(FcPatternGetInteger)                                                                                   \
    X(FcPatternGetString)                                                                                    \
    X(hb_blob_create_from_file)                                                                              \
    X(hb_blob_destroy)                                                                                       \
    X(hb_buffer_add_utf16)                                                                                   \
    X(hb_buffer_clear_contents)                                                                              \
    X(hb_buffer_create)                                                                                      \
    X(hb_buffer_destroy)                                                                                     \
    X(hb_buffer_get_glyph_infos)                                                                             \
    X(hb_buffer_get_glyph_positions)                                                                         \
    X(hb_buffer_guess_segment_properties)                                                                    \
    X(hb_face_create)                                                                                        \
    X(hb_font_create)                                                                                        \
    X(hb_font_destroy)                                                                                       \
    X(hb_font_set_scale)                                                                                     \
    X(hb_shape)

// The functions of the libraries, bound on first use; fontlibsbound() is true once they all are.
KX_LAZY_TABLE(Calls, api, KX_FONT_CALLS, KX_LIBS_FONTS, fontlibsbound)

} // namespace

namespace
{

// The engine's name configuration (fonts.conf), compiled in.
const char fontsconf[] =
#include "fontsconf.inc"
    ;

// The aliases of the name configuration: lower-case name -> the family that takes it.
std::unordered_map<std::string, std::string> &aliases()
{
    // Built at the first call, so it does not depend on the order in which static objects are set
    // up. It stays empty when the configuration could not be loaded, and lookups then simply miss.
    static std::unordered_map<std::string, std::string> table;
    return table;
}

// Works one byte at a time through the engine's table, so the text should be in the native
// encoding. Installed names pass through tonative first, which lets both sides of a lookup compare
// equal.
std::string lowercase(const std::string &s)
{
    std::string out(s);
    for (char &c : out)
        c = char(KXlowercasingtable[uint8_t(c)]);
    return out;
}

// Reads the alias lines of the configuration: <alias ...><family>A</family><prefer><family>B.
void readaliases()
{
    std::string conf(fontsconf);
    size_t at = 0;
    while ((at = conf.find("<alias", at)) != std::string::npos) {
        size_t end = conf.find("</alias>", at);
        // An alias without its closing tag ends the scan; the entries read before it are kept.
        if (end == std::string::npos)
            break;
        std::string entry = conf.substr(at, end - at);
        at = end;
        std::vector<std::string> families;
        size_t f = 0;
        while ((f = entry.find("<family>", f)) != std::string::npos) {
            size_t e = entry.find("</family>", f);
            if (e == std::string::npos)
                break;
            // 8 is the length of the opening tag. In "<family>Times</family>" f is 0 and e is 13,
            // so 5 characters are taken from position 8.
            families.push_back(entry.substr(f + 8, e - f - 8));
            f = e;
        }
        // The first family is the name being aliased and the second the one that takes it; further
        // families are ignored, and an entry with fewer than two is skipped. emplace keeps the
        // first alias when a name occurs twice.
        if (families.size() >= 2)
            aliases().emplace(lowercase(families[0]), families[1]);
    }
}

// fontconfig's configuration with the engine's names added, loaded at the first use; false
// when it cannot be. It is freed when the process exits: fontconfig keeps it where a leak
// checker cannot follow it.
bool fcready()
{
    // The initialiser runs once and its answer is kept, so a failure is not tried again later in
    // the run. The other functions here call this before they use fontconfig.
    static bool ready = [] {
        if (!fontlibsbound() || api.FcInit() != FcTrue)
            return false;
        atexit(api.FcFini);
        FcConfig *config = api.FcConfigGetCurrent();
        // If the engine's names cannot be parsed, the alias table stays empty but the answer is
        // still true: fontconfig works on with the system's own configuration.
        if (config != nullptr && api.FcConfigParseAndLoadFromMemory(
                                     config, reinterpret_cast<const FcChar8 *>(fontsconf), FcFalse) == FcTrue)
            readaliases();
        return true;
    }();
    return ready;
}

std::string tonative(const char *utf8)
{
    // A native character takes one byte and its UTF-8 form at least one, so a buffer of the UTF-8
    // length is large enough. written goes in as the room available and comes back as the length
    // used.
    uint32_t len = uint32_t(strlen(utf8));
    std::string out(len, '\0');
    uint32_t written = len;
    KXS_utf8tonative(utf8, len, out.data(), written);
    out.resize(written);
    return out;
}

std::string toutf8(const char *native, size_t len)
{
    // A Mac Roman character takes at most 3 bytes of UTF-8.
    std::string out(len * 3, '\0');
    uint32_t written = uint32_t(out.size());
    KXS_nativetoutf8(native, uint32_t(len), out.data(), written);
    out.resize(written);
    return out;
}

std::string toutf8(const char *native)
{
    return toutf8(native, strlen(native));
}

// The fonts that fontconfig lists for the pattern with the given properties; null on failure.
FcFontSet *listfonts(FcPattern *pattern, const char *first, const char *second)
{
    // The argument list ends at the first null, so a caller that wants a single property passes
    // null as second. The last null is cast because a variadic call would not convert a bare
    // constant to a pointer.
    FcObjectSet *os = api.FcObjectSetBuild(first, second, (char *)nullptr);
    if (os == nullptr)
        return nullptr;
    // A null configuration means the current one, which fcready has extended with the engine's
    // names. The set belongs to the caller, who must destroy it.
    FcFontSet *set = api.FcFontList(nullptr, pattern, os);
    api.FcObjectSetDestroy(os);
    return set;
}

// The lower-case names of the installed families.
const std::unordered_set<std::string> &installedfamilies()
{
    static std::unordered_set<std::string> names;
    static bool listed = false;
    if (listed || !fcready())
        return names;
    // Set before the work starts, so a failure below leaves the set empty for the rest of the run,
    // and fonts installed later are not noticed.
    listed = true;
    FcPattern *pattern = api.FcPatternCreate();
    if (pattern == nullptr)
        return names;
    FcFontSet *set = listfonts(pattern, FC_FAMILY, nullptr);
    api.FcPatternDestroy(pattern);
    if (set == nullptr)
        return names;
    for (int i = 0; i < set->nfont; i++) {
        FcChar8 *family = nullptr;
        // Takes each name a font carries, not just the first, so a family is also found by its
        // name in another language. getfontnames lists the first name only.
        for (int n = 0; api.FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; n++)
            if (family != nullptr)
                names.insert(lowercase(tonative(reinterpret_cast<const char *>(family))));
    }
    api.FcFontSetDestroy(set);
    return names;
}

// The family numbers handed out: number n is families()[n - 1] (native text); 0 is the system
// font.
std::vector<std::string> &families()
{
    static std::vector<std::string> table;
    return table;
}

// The family number of a name that has a face (installed, or taken by an alias of the name
// configuration); 0 when it has none.
int16_t familybyname(const std::string &name)
{
    if (name.empty() || !fcready())
        return 0;
    // Compared without regard to case. An alias is enough on its own: whether the family it leads
    // to is installed is not checked here, and fontconfig then chooses the nearest face.
    std::string lower = lowercase(name);
    if (installedfamilies().count(lower) == 0 && aliases().count(lower) == 0)
        return 0;
    std::vector<std::string> &table = families();
    // A family keeps the number and the spelling of its first use: after "Times" has received 1, a
    // request for "TIMES" also answers 1. Entries are not removed or reordered, because the
    // numbers are positions in the table.
    for (size_t i = 0; i < table.size(); i++)
        if (lowercase(table[i]) == lower)
            return int16_t(i + 1);
    // The number has to fit a positive int16_t, so 32767 families is the limit; a new name beyond
    // that is treated as the system font.
    if (table.size() >= 0x7FFF)
        return 0;
    table.push_back(name);
    return int16_t(table.size());
}

// Names the Font Manager did not know, and the names that stand in for them.
const char *substitute(const char *fname)
{
    static const char *const table[][2] = {
        {"Charter", "Courier"},          {"Clean", "Courier"},        {"fixed", "Chicago"},
        {"Helvetica", "Geneva"},         {"Lucida", "Courier"},       {"LucidaBright", "Courier"},
        {"LucidaTypewriter", "Courier"}, {"MS Sans Serif", "Geneva"}, {"New Century Schoolbook", "Times"},
        {"System", "Charcoal"},          {"terminal", "Courier"},
    };
    KXString name(fname);
    // The match ignores case but needs the whole name. The answer points to a string literal, so
    // the caller has nothing to free.
    for (const auto &row : table)
        if (name.equalnocase(KXString(row[0])))
            return row[1];
    return nullptr;
}

// ---- FreeType faces ----

FT_Library library()
{
    // One FreeType instance serves all the faces. A failed start is remembered as null, which
    // openface tests before it opens a file.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (!fontlibsbound() || api.FT_Init_FreeType(&l) != 0)
            return (FT_Library) nullptr;
        return l;
    }();
    return lib;
}

// One face of a font file, shared by every size of it; kept for the whole run.
struct FaceFile {
    // FreeType keeps the active size and the loaded glyph inside the face. As the sizes of one
    // file share it, a size must be activated again before glyphs are loaded for it.
    FT_Face face = nullptr;
    // Made from the same file and index as the FreeType face, so the glyph numbers HarfBuzz
    // answers can be loaded through FreeType.
    hb_face_t *hb = nullptr;
    std::string path; // the font file and the face's index in it
    int index = 0;
};

FaceFile *openface(const std::string &path, int index)
{
    // Never freed: fonts at shutdown may still hold sizes of these faces.
    static auto &files = *new std::unordered_map<std::string, std::unique_ptr<FaceFile>>;
    // The newline keeps path and index apart: path "f1" with index 2 and path "f" with index 12
    // would otherwise both give "f12".
    std::string key = path + '\n' + std::to_string(index);
    auto found = files.find(key);
    if (found != files.end())
        return found->second.get();
    std::unique_ptr<FaceFile> file(new FaceFile);
    file->path = path;
    file->index = index;
    if (library() != nullptr && api.FT_New_Face(library(), path.c_str(), index, &file->face) != 0)
        file->face = nullptr;
    if (file->face != nullptr) {
        hb_blob_t *blob = api.hb_blob_create_from_file(path.c_str());
        file->hb = api.hb_face_create(blob, unsigned(index));
        // The HarfBuzz face holds its own reference to the blob, so this one can be dropped at
        // once.
        api.hb_blob_destroy(blob);
    }
    // The plain pointer is taken before the move empties file. It stays good while the table
    // grows, because the table moves the unique_ptr and not the FaceFile it owns.
    FaceFile *result = file->face != nullptr ? file.get() : nullptr;
    files.emplace(key, std::move(file));
    return result;
}

// The face fontconfig gives for a pattern after the configuration's substitutions; null when
// none can be opened.
FaceFile *matchface(FcPattern *pattern)
{
    if (!fcready())
        return nullptr;
    // FcFontMatch expects a pattern that has been through both steps, in this order: the
    // configuration's rules add the aliases, then the defaults fill in what is still unset. Both
    // change the caller's pattern.
    api.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    api.FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = api.FcFontMatch(nullptr, pattern, &result);
    if (match == nullptr)
        return nullptr;
    FcChar8 *file = nullptr;
    int index = 0;
    FaceFile *face = nullptr;
    if (api.FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        // index keeps its 0 when the match names none, which is the first face of the file.
        api.FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // file points into match, so the face has to be opened, and the path copied, before the
        // match is destroyed.
        face = openface(reinterpret_cast<const char *>(file), index);
    }
    api.FcPatternDestroy(match);
    return face;
}

// The face for a family name (UTF-8) in the native style bits.
FaceFile *facefor(const std::string &family, uint16_t nstyle)
{
    if (!fcready())
        return nullptr;
    FcPattern *pattern = api.FcPatternCreate();
    if (pattern == nullptr)
        return nullptr;
    // With an empty name no family is added, and the style and fontconfig's defaults decide alone.
    if (!family.empty())
        api.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    api.FcPatternAddInteger(pattern, FC_WEIGHT, (nstyle & FS_BOLD) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    api.FcPatternAddInteger(pattern, FC_SLANT, (nstyle & FS_ITALIC) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Width is one value, so condensed wins if both bits are set; KXF_nativestyle sets at most one
    // of them.
    if ((nstyle & FS_CONDENSED) != 0)
        api.FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_CONDENSED);
    else if ((nstyle & FS_EXTENDED) != 0)
        api.FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_EXPANDED);
    // A preference in matching, not a filter: a bitmap face can still come back, and drawglyph has
    // a branch for it.
    api.FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FaceFile *face = matchface(pattern);
    api.FcPatternDestroy(pattern);
    return face;
}

// A face that has a glyph for the character (fontconfig's choice in the style); null when no
// installed face has one. Kept per character and style for the whole run.
FaceFile *fallbackface(uint32_t ch, uint16_t nstyle)
{
    static std::unordered_map<uint64_t, FaceFile *> chosen;
    // The style sits in the upper 32 bits and the character in the lower, so the two cannot run
    // together: style 1 with character 0x4E2D gives 0x100004E2D.
    uint64_t key = (uint64_t(nstyle) << 32) | ch;
    auto found = chosen.find(key);
    if (found != chosen.end())
        return found->second;
    FaceFile *face = nullptr;
    if (!fcready())
        return nullptr;
    FcPattern *pattern = api.FcPatternCreate();
    FcCharSet *cs = api.FcCharSetCreate();
    if (pattern != nullptr && cs != nullptr && api.FcCharSetAddChar(cs, ch)) {
        // The pattern takes its own reference to the character set, so cs is destroyed below
        // whether or not it was added.
        api.FcPatternAddCharSet(pattern, FC_CHARSET, cs);
        api.FcPatternAddInteger(pattern, FC_WEIGHT,
                                (nstyle & FS_BOLD) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        api.FcPatternAddInteger(pattern, FC_SLANT,
                                (nstyle & FS_ITALIC) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        face = matchface(pattern);
        // fontconfig answers its nearest match even when no font covers the character, so the face
        // itself is asked; glyph 0 means that it lacks the character.
        if (face != nullptr && api.FT_Get_Char_Index(face->face, ch) == 0)
            face = nullptr;
    }
    if (cs != nullptr)
        api.FcCharSetDestroy(cs);
    if (pattern != nullptr)
        api.FcPatternDestroy(pattern);
    // A null is stored as well, so a character that no font has costs one search per style and not
    // one per use.
    chosen.emplace(key, face);
    return face;
}

int32_t roundpixels(int64_t v26_6)
{
    // Adding half a pixel before the shift rounds to the nearest pixel, halves upwards: 95 gives
    // 127 >> 6 = 1, 96 gives 128 >> 6 = 2, and -32 gives 0.
    return int32_t((v26_6 + 32) >> 6);
}

} // namespace

// A face at one pixel size, with its fallbacks at the same size.
class KXFontFace
{
  public:
    KXFontFace(FaceFile *f, uint32_t px, uint16_t ns) : file(f), pixels(px), nstyle(ns)
    {
        // Each early return leaves ftsize and hbfont null. The object still exists but usable() is
        // false, and callers must test that before they measure or draw.
        if (file == nullptr || pixels == 0)
            return;
        if (api.FT_New_Size(file->face, &ftsize) != 0) {
            ftsize = nullptr;
            return;
        }
        // FT_Set_Char_Size changes the face's active size, so the new one is activated first;
        // otherwise another KXFontFace of the same file would be resized.
        api.FT_Activate_Size(ftsize);
        // The height is in 1/64 point, and at 72 dots per inch a point is a pixel: 12 pixels are
        // passed as 768. A width of 0 means the same as the height.
        if (api.FT_Set_Char_Size(file->face, 0, FT_F26Dot6(pixels) * 64, 72, 72) != 0) {
            api.FT_Done_Size(ftsize);
            ftsize = nullptr;
            return;
        }
        hbfont = api.hb_font_create(file->hb);
        // Scaling by 64 units per pixel makes HarfBuzz answer positions in 26.6 pixels, the unit
        // that shape adds up and drawglyph takes.
        api.hb_font_set_scale(hbfont, int(pixels * 64), int(pixels * 64));
    }
    // The destructor releases the FreeType size and the HarfBuzz font, so a copy would release
    // them twice.
    KXFontFace(const KXFontFace &) = delete;
    KXFontFace &operator=(const KXFontFace &) = delete;
    ~KXFontFace()
    {
        if (hbfont != nullptr)
            api.hb_font_destroy(hbfont);
        if (ftsize != nullptr)
            api.FT_Done_Size(ftsize);
    }

    bool usable() const { return ftsize != nullptr; }
    // Activates this size before handing out the shared face, as another size of the same file may
    // have been in use since. Go through here before loading a glyph; the object must be usable.
    FT_Face face() const
    {
        api.FT_Activate_Size(ftsize);
        return file->face;
    }
    // The face at this size that draws the character: this one, a fallback, or this one's
    // missing glyph.
    KXFontFace *facefor(uint32_t ch, uint32_t &glyph)
    {
        // Glyph numbers do not depend on the size, so the face is asked without being activated.
        glyph = api.FT_Get_Char_Index(file->face, ch);
        // Control characters keep glyph 0 and do not start a search for a fallback.
        if (glyph != 0 || ch < 0x20)
            return this;
        FaceFile *other = fallbackface(ch, nstyle);
        // Here glyph is still 0, so the caller draws this face's missing-glyph shape.
        if (other == nullptr || other == file)
            return this;
        // One fallback is kept per font file, so characters that need the same file share its size
        // and its rendered glyphs. The pointer handed out stays good as the list grows, since the
        // list holds owning pointers.
        for (auto &f : fallbacks)
            if (f->file == other) {
                glyph = api.FT_Get_Char_Index(other->face, ch);
                return f.get();
            }
        fallbacks.emplace_back(new KXFontFace(other, pixels, nstyle));
        // A fallback that cannot be set to this size is dropped again, so a face answered from the
        // list is usable whenever this one is.
        if (!fallbacks.back()->usable()) {
            fallbacks.pop_back();
            return this;
        }
        glyph = api.FT_Get_Char_Index(other->face, ch);
        return fallbacks.back().get();
    }
    // The unhinted advance of a glyph in 26.6 pixels.
    int64_t advance(uint32_t glyph)
    {
        FT_Face f = face();
        // A glyph that fails to load counts as having no width.
        if (api.FT_Load_Glyph(f, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            return 0;
        // linearHoriAdvance is in 16.16 pixels, so ten fraction bits are dropped with rounding. An
        // advance of 7.5 pixels is 491520; adding 512 and shifting gives 480, which is 7.5 x 64.
        return (int64_t(f->glyph->linearHoriAdvance) + 512) >> 10;
    }

    // Not owned: openface keeps it for the whole run, and other sizes point to the same one.
    FaceFile *file;
    uint32_t pixels;
    uint16_t nstyle;
    FT_Size ftsize = nullptr;
    hb_font_t *hbfont = nullptr;
    // Owned here, while bytefaces points into this list or back to this face, so a fallback must
    // not be removed once a byte refers to it.
    std::vector<std::unique_ptr<KXFontFace>> fallbacks;
    // Each native byte's face and glyph.
    KXFontFace *bytefaces[256] = {};
    // Filled together with bytefaces by KXFontnode, and only for a usable font without a character
    // set of its own. Otherwise the faces stay null, which KXF_drawtext tests before it draws a
    // byte.
    uint32_t byteglyphs[256] = {};
    // Outline glyphs rendered once with their origin at (0, 0): the coverage spans that are
    // moved to each whole-pixel origin they are drawn at (moving by whole pixels leaves the
    // coverage as it is). Kept for sizes whose glyphs are small, and dropped whole when full.
    typedef KXGlyphSpan CachedSpan;
    // A glyph's spans and the box [x0, x1) x [y0, y1) they lie in (empty without spans), so that
    // a glyph outside the clip is passed over whole.
    struct CachedGlyph {
        // Positions are relative to the glyph's origin, with y growing downwards.
        std::vector<CachedSpan> spans;
        int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    };
    // Keyed by glyph number. Clearing it ends the life of the glyphs handed out, so a pointer from
    // renderedglyph is to be used before the next call for the same face.
    std::unordered_map<uint32_t, CachedGlyph> rendered;
};

KXFontStruct::~KXFontStruct()
{
    // The font owns its face at this size, and with it the fallbacks and rendered glyphs; the font
    // file's own face stays open.
    delete face;
}

bool KXF_fontfile(KXFontStruct *font, const char *&path, int &index)
{
    if (font == nullptr || font->face == nullptr || font->face->file == nullptr)
        return false;
    // The pointer leads into the shared FaceFile and so outlives the font. When the answer is
    // false, path and index are left as they were.
    path = font->face->file->path.c_str();
    index = font->face->file->index;
    return true;
}

uint16_t KXF_nativestyle(uint16_t style)
{
    // The low four bits hold the weight, bold from 6 up; the next four the width, with 5 as
    // normal; bits 8 and 9 the slant. So 0x157 has weight 7, width 5 and a slant bit and gives
    // bold italic, while 0x145 gives condensed italic.
    uint16_t n = 0;
    if ((style & 0x0F) >= 6)
        n |= FS_BOLD;
    if ((style & 0x300) != 0)
        n |= FS_ITALIC;
    uint16_t expand = (style >> 4) & 0x0F;
    if (expand > 5)
        n |= FS_EXTENDED;
    else if (expand < 5)
        n |= FS_CONDENSED;
    return n;
}

// ---- the font nodes ----

KXFontnode::KXFontnode(const char *fname, uint16_t &fsize, uint16_t fstyle)
{
    if (fname == nullptr)
        fname = "";
    size_t len = strlen(fname);
    // The node keeps its own copy of the whole request, with the language after the comma, because
    // getfont compares later requests against all of it.
    name = new char[len + 1];
    memcpy(name, fname, len + 1);
    size = fsize;
    style = fstyle;
    font = new KXFontStruct;

    // "Family,Language": the language gives the character set.
    std::string family(fname);
    size_t comma = family.find(',');
    if (comma != std::string::npos) {
        // The language is read before the name is cut at the comma; the other way round its text
        // would be gone.
        font->charset = KXU_languagetocharset(family.c_str() + comma + 1);
        family.resize(comma);
        font->unicode = font->charset != 0 ? 1 : 0;
    }
    int16_t fam = familybyname(family);
    std::string facename = family;
    if (fam == 0) {
        const char *sub = substitute(fname);
        if (sub != nullptr) {
            fam = familybyname(sub);
            facename = sub;
        }
    }
    uint16_t nstyle = KXF_nativestyle(fstyle);
    font->family = fam;
    font->size = fsize;
    // The font carries the native style bits, while the node keeps the style as requested. getfont
    // and getfontstructinfo work with the requested one.
    font->style = nstyle;
    // Family 0 is the system font: fontconfig's substitute for the requested name.
    font->face = new KXFontFace(facefor(toutf8(facename.c_str()), nstyle), fsize, nstyle);
    // The height of the face's own metrics in whole pixels. FreeType gives the descender as a
    // negative number, so it is negated before it is added.
    int32_t own = 0;
    if (font->face->usable()) {
        FT_Face f = font->face->face();
        own = int32_t(f->size->metrics.ascender >> 6) + int32_t((-f->size->metrics.descender) >> 6);
    }
    // The line height follows the requested size; the face's metrics only decide whether one pixel
    // is added. Size 12 gives 11, or 12 when the face is taller than 12 pixels, and size 0 is held
    // at 0 instead of going negative.
    font->ascent = std::max<int32_t>(int32_t(fsize) - 1 + (own > int32_t(fsize) ? 1 : 0), 0);
    // Whole-number division: size 12 gives 1 + 1 = 2 and size 24 gives 3 + 1 = 4.
    font->descent = fsize / 7 + 1;
    // Byte text is prepared in full here: a face, glyph and width for each of the 256 bytes, so
    // that measuring and drawing it later need no character lookup.
    if (font->charset == 0 && font->face->usable()) {
        for (int b = 0; b < 256; b++) {
            uint32_t glyph = 0;
            KXFontFace *ff = font->face->facefor(KXmacromantounicode[b], glyph);
            font->face->bytefaces[b] = ff;
            font->face->byteglyphs[b] = glyph;
            // Widths are rounded per character, so a line of native text is a sum of whole pixels
            // and each glyph starts on a pixel boundary. Control characters take no room.
            int32_t w = b < 0x20 ? 0 : roundpixels(ff->advance(glyph));
            font->exactwidths[b] = w;
            // widths holds bytes, so a larger value is capped there and wide is set to show it: a
            // 300 pixel character has 300 in exactwidths and 255 in widths.
            if (w > 255) {
                font->wide = 1;
                w = 255;
            }
            font->widths[b] = uint8_t(w);
        }
    }
}

KXFontnode::~KXFontnode()
{
    delete[] name;
    // The node owns the font it hands out, so pointers from getfont end with the node.
    delete font;
}

KXFontStruct *KXFontnode::getfont(const char *fname, uint16_t fsize, uint16_t fstyle)
{
    if (!KXString(fname).equalnocase(KXString(name)))
        return nullptr;
    // A size of 0 stands for any size and style of the name. Otherwise both must be equal, the
    // style compared as it was requested.
    if (fsize == 0 || (fstyle == style && fsize == size))
        return font;
    return nullptr;
}

// ---- the list ----

KXFontlist::~KXFontlist()
{
    while (fonts != nullptr) {
        // The head is unlinked before it is deleted, and the loop ends when the ring is empty.
        KXFontnode *node = static_cast<KXFontnode *>(fonts->remove(fonts));
        delete node;
    }
}

KXFontStruct *KXFontlist::getfont(const char *fname, uint16_t &fsize, uint16_t fstyle, bool)
{
    if (fname == nullptr)
        fname = "";
    // The first node that fits wins, so a request with size 0 gets the earliest font made under
    // that name.
    for (KXFontnode *node : KXRing(fonts)) {
        KXFontStruct *f = node->getfont(fname, fsize, fstyle);
        if (f != nullptr)
            return f;
    }
    // A request that fits no node makes a new one, which the list owns, so the answer is not null
    // even if no face was found. A size of 0 that gets this far makes a font whose face is not
    // usable.
    KXFontnode *node = new KXFontnode(fname, fsize, fstyle);
    node->appendto(fonts);
    return node->getfontstruct();
}

bool KXFontlist::getfontstructinfo(const char *&fname, uint16_t &fsize, uint16_t &fstyle, uint8_t &,
                                   KXFontStruct *font) const
{
    for (KXFontnode *node : KXRing(fonts)) {
        // The font is found by its address and not by its contents. The name answered belongs to
        // the node, the style is the one requested, and the arguments are left unchanged when the
        // font is not in the list.
        if (node->getfontstruct() == font) {
            fname = node->getname();
            fsize = node->getsize();
            fstyle = node->getstyle();
            return true;
        }
    }
    return false;
}

void KXFontlist::getfontnames(KXExecPoint &ep, const char *)
{
    // Cleared first, so that each early return leaves an empty answer.
    ep.clear();
    if (!fcready())
        return;
    FcPattern *pattern = api.FcPatternCreate();
    if (pattern == nullptr)
        return;
    FcFontSet *set = listfonts(pattern, FC_FAMILY, nullptr);
    api.FcPatternDestroy(pattern);
    if (set == nullptr)
        return;
    // A font may list several family names (one per language): the first is its own. Each
    // family is listed once, where it first appears.
    std::unordered_set<std::string> seen;
    std::string all;
    for (int i = 0; i < set->nfont; i++) {
        FcChar8 *family = nullptr;
        if (api.FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
            family == nullptr)
            continue;
        std::string name = tonative(reinterpret_cast<const char *>(family));
        // An empty name would put a blank line in the list; names that begin with a full stop or a
        // per cent sign are left out as well.
        if (name.empty() || name[0] == '.' || name[0] == '%')
            continue;
        // Several fonts of one family, such as its bold and italic, carry the same name. The
        // comparison is exact, so spellings that differ in case are listed separately.
        if (!seen.insert(name).second)
            continue;
        // The separator goes before each name but the first, so the list does not end with an
        // empty line.
        if (!all.empty())
            all += '\n';
        all += name;
    }
    api.FcFontSetDestroy(set);
    ep.copysvalue(all.data(), uint32_t(all.size()));
}

void KXFontlist::getfontsizes(const char *fname, KXExecPoint &ep)
{
    ep.clear();
    if (fname == nullptr || *fname == '\0' || !fcready())
        return;
    // A name of the engine's configuration lists the sizes of the face that takes it.
    std::string family = toutf8(fname);
    std::string lower = lowercase(fname);
    // An installed family comes before an alias of the same name. The alias's family is used as
    // the configuration spells it, without conversion, while the caller's name has gone through
    // toutf8.
    if (installedfamilies().count(lower) == 0) {
        auto alias = aliases().find(lower);
        if (alias != aliases().end())
            family = alias->second;
    }
    FcPattern *pattern = api.FcPatternCreate();
    if (pattern == nullptr)
        return;
    api.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    FcFontSet *set = listfonts(pattern, FC_SCALABLE, FC_PIXEL_SIZE);
    api.FcPatternDestroy(pattern);
    if (set == nullptr)
        return;
    // Indexed by the pixel size itself, so sizes that several fonts share are listed once and come
    // out in ascending order. Entries below 6 stay unused.
    bool sizes[73] = {};
    bool known = set->nfont > 0;
    for (int i = 0; i < set->nfont; i++) {
        FcBool scalable = FcFalse;
        // One scalable font makes all sizes from 6 to 72 available, so its own pixel sizes are not
        // read.
        if (api.FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable) {
            for (int s = 6; s <= 72; s++)
                sizes[s] = true;
            continue;
        }
        double pixels = 0.0;
        for (int n = 0; api.FcPatternGetDouble(set->fonts[i], FC_PIXEL_SIZE, n, &pixels) == FcResultMatch;
             n++) {
            // Sizes are rounded to whole pixels, 12.5 to 13. The range is tested before the value
            // becomes an index, which keeps it inside the table.
            double s = std::floor(pixels + 0.5);
            if (s >= 6.0 && s <= 72.0)
                sizes[int(s)] = true;
        }
    }
    api.FcFontSetDestroy(set);
    if (!known)
        return;
    std::string all;
    for (int s = 6; s <= 72; s++) {
        if (!sizes[s])
            continue;
        if (!all.empty())
            all += '\n';
        all += std::to_string(s);
    }
    ep.copysvalue(all.data(), uint32_t(all.size()));
}

void KXFontlist::getfontstyles(const char *, uint16_t, KXExecPoint &ep)
{
    // The same four styles are answered whatever the name and size; the length passed on leaves
    // out the terminating zero.
    static const char styles[] = "plain\nbold\nitalic\nbold-italic";
    ep.copysvalue(styles, sizeof styles - 1);
}

// ---- measuring and drawing ----

namespace
{

// A glyph placed on the line: its face, glyph index and pen position in 26.6 pixels.
struct Placed {
    KXFontFace *face;
    uint32_t glyph;
    // Measured from the start of the line, with y growing downwards; drawglyph's caller adds the
    // baseline origin.
    int64_t x;
    int64_t y;
};

// Shapes UTF-16 text (host order) run by run of the face that has its characters; calls out
// for each glyph when out is given. Answers the advance in 26.6 pixels.
template <class Out> int64_t shape(KXFontFace *primary, const uint16_t *units, uint32_t count, Out out)
{
    hb_buffer_t *buffer = api.hb_buffer_create();
    int64_t pen = 0;
    uint32_t i = 0;
    while (i < count) {
        // One stretch of characters that the same face draws.
        uint32_t start = i;
        KXFontFace *face = nullptr;
        while (i < count) {
            uint32_t ch = units[i];
            uint32_t len = 1;
            // A high surrogate followed by a low one is one character of two units: D83D DE00
            // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate is looked up
            // by its own value as a single unit.
            if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 &&
                units[i + 1] < 0xE000) {
                ch = 0x10000 + ((ch - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                len = 2;
            }
            uint32_t glyph;
            // The first character picks the run's face. One that needs another face ends the run
            // without being consumed and opens the next, so a run holds at least one character and
            // the outer loop moves on.
            KXFontFace *f = primary->facefor(ch, glyph);
            if (face == nullptr)
                face = f;
            else if (f != face)
                break;
            i += len;
        }
        api.hb_buffer_clear_contents(buffer);
        // The whole text is passed with the run marked by its offset and length, so HarfBuzz can
        // see the neighbouring characters, which matters for letters that join.
        api.hb_buffer_add_utf16(buffer, units, int(count), start, int(i - start));
        // Sets direction, script and language from the run's characters; hb_shape needs them, and
        // the buffer is filled anew for each run.
        api.hb_buffer_guess_segment_properties(buffer);
        api.hb_shape(face->hbfont, buffer, nullptr, 0);
        unsigned n = 0;
        hb_glyph_info_t *info = api.hb_buffer_get_glyph_infos(buffer, &n);
        hb_glyph_position_t *pos = api.hb_buffer_get_glyph_positions(buffer, &n);
        for (unsigned g = 0; g < n; g++) {
            // After shaping, codepoint holds a glyph number and no longer a character. HarfBuzz's
            // y grows upwards, hence the sign. The offset shifts this glyph alone; the advance
            // moves the pen.
            out(Placed{face, info[g].codepoint, pen + pos[g].x_offset, -int64_t(pos[g].y_offset)});
            pen += pos[g].x_advance;
        }
    }
    api.hb_buffer_destroy(buffer);
    return pen;
}

// Copies UTF-16 bytes into aligned units.
std::vector<uint16_t> units(const char *text, uint32_t length)
{
    // A trailing odd byte is dropped. The bytes are copied because text may start at an odd
    // address, where reading 16-bit units directly is not allowed.
    std::vector<uint16_t> u(length / 2);
    if (!u.empty())
        memcpy(u.data(), text, u.size() * 2);
    return u;
}

struct SpanTarget {
    KXGlyphSpanProc proc;
    void *target;
    // Takes a whole glyph's spans in one call; when it is null, drawglyph sends them one by one
    // through proc.
    KXGlyphSpansProc glyphs;
};

void graySpans(int y, int count, const FT_Span *spans, void *user)
{
    // The outline was flipped and moved before rendering, so these are already surface
    // coordinates, and the rasteriser has clipped them.
    SpanTarget *t = static_cast<SpanTarget *>(user);
    for (int i = 0; i < count; i++)
        if (spans[i].coverage != 0)
            t->proc(t->target, y, spans[i].x, spans[i].len, spans[i].coverage);
}

void collectSpans(int y, int count, const FT_Span *spans, void *user)
{
    auto *out = static_cast<std::vector<KXFontFace::CachedSpan> *>(user);
    for (int i = 0; i < count; i++)
        if (spans[i].coverage != 0)
            out->push_back({y, spans[i].x, spans[i].len, spans[i].coverage});
}

// The spans of an outline glyph at the origin, rendered on first use; null for a glyph that is
// not an outline or a size whose glyphs are not kept.
const KXFontFace::CachedGlyph *renderedglyph(KXFontFace *face, uint32_t glyph)
{
    const uint32_t largest = 256, most = 4096;
    // Null here is not a failure: drawglyph then renders the glyph directly at its place.
    if (face->pixels > largest)
        return nullptr;
    auto found = face->rendered.find(glyph);
    if (found != face->rendered.end())
        return &found->second;
    FT_Face f = face->face();
    if (api.FT_Load_Glyph(f, glyph, FT_LOAD_NO_HINTING) != 0 || f->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return nullptr;
    // Done before the new entry is made, because clearing afterwards would destroy the entry that
    // cached refers to.
    if (face->rendered.size() >= most)
        face->rendered.clear();
    // A glyph without ink, such as a space, gets an entry too, with no spans and an empty box, so
    // it is not loaded again.
    KXFontFace::CachedGlyph &cached = face->rendered[glyph];
    std::vector<KXFontFace::CachedSpan> &spans = cached.spans;
    FT_Outline *outline = &f->glyph->outline;
    // The matrix is in 16.16, where 0x10000 is 1: x is kept and y negated, as outlines grow
    // upwards and the surface's rows downwards.
    FT_Matrix flip = {0x10000, 0, 0, -0x10000};
    api.FT_Outline_Transform(outline, &flip);
    FT_Raster_Params params;
    memset(&params, 0, sizeof params);
    params.source = outline;
    // In direct mode the coverage goes to the callback as spans and no bitmap is needed; the clip
    // flag makes the rasteriser use clip_box.
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = collectSpans;
    params.user = &spans;
    // Clipped to the outline's own box, a pixel wider on each side: no coverage lies outside it,
    // and the rasteriser's work grows with the height of the clip box.
    FT_BBox box;
    api.FT_Outline_Get_CBox(outline, &box);
    // The minimum is rounded down and the maximum up before the extra pixel: xMin = -10 gives -1 -
    // 1 = -2, and xMax = 130 gives 193 >> 6 = 3, plus 1 = 4. The box was taken after the flip, so
    // its y runs downwards too.
    params.clip_box.xMin = (box.xMin >> 6) - 1;
    params.clip_box.yMin = (box.yMin >> 6) - 1;
    params.clip_box.xMax = ((box.xMax + 63) >> 6) + 1;
    params.clip_box.yMax = ((box.yMax + 63) >> 6) + 1;
    api.FT_Outline_Render(library(), outline, &params);
    spans.shrink_to_fit();
    for (size_t i = 0; i < spans.size(); i++) {
        const KXFontFace::CachedSpan &sp = spans[i];
        // The first span sets the box instead of widening it; starting from zeros would stretch it
        // to the origin.
        cached.x0 = i == 0 ? sp.x : std::min(cached.x0, sp.x);
        cached.x1 = i == 0 ? sp.x + sp.length : std::max(cached.x1, sp.x + sp.length);
        cached.y0 = i == 0 ? sp.y : std::min(cached.y0, sp.y);
        cached.y1 = i == 0 ? sp.y + 1 : std::max(cached.y1, sp.y + 1);
    }
    return &cached;
}

// Draws one glyph with its origin at (ox, oy) in 26.6 pixels (y grows downwards).
void drawglyph(KXFontFace *face, uint32_t glyph, int64_t ox, int64_t oy, int32_t left, int32_t top,
               int32_t right, int32_t bottom, SpanTarget &target)
{
    // Kept spans fit only an origin without a fraction, so the low six bits must be 0. The limit
    // of 2^36 is 2^30 whole pixels, which leaves room to add a span's position and still fit 32
    // bits.
    if ((ox & 63) == 0 && (oy & 63) == 0 && ox >= -(int64_t(1) << 36) && ox < (int64_t(1) << 36) &&
        oy >= -(int64_t(1) << 36) && oy < (int64_t(1) << 36)) {
        if (const KXFontFace::CachedGlyph *cached = renderedglyph(face, glyph)) {
            int64_t dx = ox >> 6, dy = oy >> 6;
            if (dx + cached->x1 <= left || dx + cached->x0 >= right || dy + cached->y1 <= top ||
                dy + cached->y0 >= bottom)
                return;
            // A glyph wholly inside the clip goes out as its unchanged span list plus an offset,
            // with no test per span.
            if (target.glyphs != nullptr && dx + cached->x0 >= left && dx + cached->x1 <= right &&
                dy + cached->y0 >= top && dy + cached->y1 <= bottom) {
                if (!cached->spans.empty())
                    target.glyphs(target.target, cached->spans.data(), uint32_t(cached->spans.size()),
                                  int32_t(dx), int32_t(dy));
                return;
            }
            for (const KXFontFace::CachedSpan &sp : cached->spans) {
                int64_t y = dy + sp.y;
                if (y < top || y >= bottom)
                    continue;
                // Trims the span to the clip: one at x 10 of length 5 with left = 12 becomes x0 =
                // 12, x1 = 15 and length 3. One that lies outside ends with x0 >= x1 and is
                // dropped.
                int64_t x0 = std::max<int64_t>(dx + sp.x, left);
                int64_t x1 = std::min<int64_t>(dx + sp.x + sp.length, right);
                if (x0 < x1)
                    target.proc(target.target, int32_t(y), int32_t(x0), int32_t(x1 - x0), sp.coverage);
            }
            return;
        }
    }
    // Reached for an origin between pixels, a size whose glyphs are not kept, or a bitmap glyph.
    // The glyph is loaded afresh because flipping changes the outline in the slot itself.
    FT_Face f = face->face();
    if (api.FT_Load_Glyph(f, glyph, FT_LOAD_NO_HINTING) != 0)
        return;
    FT_GlyphSlot slot = f->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline *outline = &slot->outline;
        // Skip what lies wholly outside the clip; a flipped copy of y goes downwards.
        FT_BBox box;
        api.FT_Outline_Get_CBox(outline, &box);
        // The outline is not flipped yet, so its top edge lies at oy - yMax and its bottom edge at
        // oy - yMin.
        if ((ox + box.xMax) >> 6 < left || (ox + box.xMin) >> 6 >= right || (oy - box.yMin) >> 6 < top ||
            (oy - box.yMax) >> 6 >= bottom)
            return;
        FT_Matrix flip = {0x10000, 0, 0, -0x10000};
        api.FT_Outline_Transform(outline, &flip);
        // Moved after the flip; the other way round oy would be negated with the outline.
        api.FT_Outline_Translate(outline, FT_Pos(ox), FT_Pos(oy));
        FT_Raster_Params params;
        memset(&params, 0, sizeof params);
        params.source = outline;
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
        params.gray_spans = graySpans;
        params.user = &target;
        params.clip_box.xMin = left;
        params.clip_box.yMin = top;
        params.clip_box.xMax = right;
        params.clip_box.yMax = bottom;
        api.FT_Outline_Render(library(), outline, &params);
        return;
    }
    // A bitmap face: its strike, clipped.
    if (api.FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return;
    const FT_Bitmap &bm = slot->bitmap;
    // A bitmap cannot sit between pixels, so the origin is rounded. bitmap_top counts upwards from
    // the baseline and is therefore subtracted.
    int32_t bx = roundpixels(ox) + slot->bitmap_left;
    int32_t by = roundpixels(oy) - slot->bitmap_top;
    for (uint32_t row = 0; row < bm.rows; row++) {
        int32_t y = by + int32_t(row);
        if (y < top || y >= bottom)
            continue;
        // pitch is the distance between rows in bytes, which may include padding, so the width
        // cannot stand in for it.
        const uint8_t *line = bm.buffer + int64_t(row) * bm.pitch;
        for (uint32_t col = 0; col < bm.width; col++) {
            int32_t x = bx + int32_t(col);
            if (x < left || x >= right)
                continue;
            // One-bit rows are packed with the leftmost pixel in the top bit: column 10 is byte 1,
            // mask 0x80 >> 2 = 0x20. In other pixel modes c stays 0 and nothing is drawn.
            uint8_t c = 0;
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                c = line[col];
            else if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                c = (line[col >> 3] & (0x80 >> (col & 7))) != 0 ? 255 : 0;
            if (c != 0)
                target.proc(target.target, y, x, 1, c);
        }
    }
}

} // namespace

int32_t KXF_textwidth(KXFontStruct *font, const char *text, uint32_t length, bool utf16)
{
    if (font == nullptr || text == nullptr || length == 0)
        return 0;
    if (!utf16) {
        int64_t w = 0;
        // Native text is a plain sum of the widths stored when the font was made, so it needs no
        // face. The sum runs in 64 bits and is capped when it is returned.
        for (uint32_t i = 0; i < length; i++)
            w += font->exactwidths[uint8_t(text[i])];
        return int32_t(std::min<int64_t>(w, INT32_MAX));
    }
    if (font->face == nullptr || !font->face->usable())
        return 0;
    std::vector<uint16_t> u = units(text, length);
    // Runs the same shaping as drawing but ignores the glyphs, so the measured and the drawn
    // advance agree. Rounding happens once, for the whole text.
    int64_t pen = shape(font->face, u.data(), uint32_t(u.size()), [](const Placed &) {});
    return int32_t(std::min<int64_t>(roundpixels(pen), INT32_MAX));
}

int32_t KXF_drawtext(KXFontStruct *font, const char *text, uint32_t length, bool utf16, int32_t x, int32_t y,
                     int32_t left, int32_t top, int32_t right, int32_t bottom, KXGlyphSpanProc span,
                     void *target, KXGlyphSpansProc glyphs)
{
    if (font == nullptr || text == nullptr || length == 0)
        return 0;
    // With nothing to draw on, the advance is still answered, so a caller can place what follows.
    if (font->face == nullptr || !font->face->usable() || span == nullptr || left >= right || top >= bottom)
        return KXF_textwidth(font, text, length, utf16);
    SpanTarget t{span, target, glyphs};
    int64_t ox = int64_t(x) * 64;
    int64_t oy = int64_t(y) * 64;
    if (!utf16) {
        // Native text steps by the whole-pixel widths it measures with.
        int64_t pen = ox;
        for (uint32_t i = 0; i < length; i++) {
            uint8_t b = uint8_t(text[i]);
            // A control character or a byte without a face draws nothing, but the pen still moves
            // by its width. As the pen keeps to whole pixels, drawglyph can use the kept spans.
            if (b >= 0x20 && font->face->bytefaces[b] != nullptr)
                drawglyph(font->face->bytefaces[b], font->face->byteglyphs[b], pen, oy, left, top, right,
                          bottom, t);
            pen += int64_t(font->exactwidths[b]) * 64;
            // Nothing further can reach the clip.
            if ((pen >> 6) >= right + int64_t(font->size) * 2)
                break;
        }
        // Measured again over the whole text, since the loop may have stopped at the clip's edge.
        return KXF_textwidth(font, text, length, false);
    }
    std::vector<uint16_t> u = units(text, length);
    // Shaped positions can fall between pixels; such glyphs are rendered directly, while those on
    // whole pixels use the kept spans.
    int64_t pen = shape(font->face, u.data(), uint32_t(u.size()), [&](const Placed &p) {
        drawglyph(p.face, p.glyph, ox + p.x, oy + p.y, left, top, right, bottom, t);
    });
    return int32_t(std::min<int64_t>(roundpixels(pen), INT32_MAX));
}
