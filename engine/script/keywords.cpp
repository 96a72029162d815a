// The keyword tables of the script language, each sorted by word in byte order for binary
// search. The command table's statement words and the factor table's function words come from
// the vocabulary lists (vocabulary.h), the factor table's property words from the property list
// (properties.h); they are merged here, at compile time, with the other words of those tables.
// The build checks that every table is in strictly increasing byte order.
#include "keywords.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "vocabulary.h"

namespace
{

// Byte-order comparison of two words, as strcmp orders them.
constexpr int compare(const char *a, const char *b)
{
    // Stops at the first differing byte or at the end of a. No test for the end of b is needed:
    // while a still has a character, the NUL of b differs from it and ends the loop, so neither
    // string is read past its terminator.
    while (*a != '\0' && *a == *b) {
        a++;
        b++;
    }
    // The unsigned casts keep this in step with strcmp, which KX_lookup_keyword searches with.
    // Where plain char is signed, "\xAD" would otherwise count as -83 and sort before the letters
    // instead of after them as 173. A prefix comes out smaller: "on" against "onto" gives 0 - 116.
    return (int)(unsigned char)*a - (int)(unsigned char)*b;
}

// True when the entries are in strictly increasing byte order (so no word occurs twice).
template <size_t N> constexpr bool sorted(const LT (&entries)[N])
{
    // Comparing neighbours is enough, since the order is transitive. Equality fails as well,
    // because a binary search over two equal words could land on either of them. A table of one
    // entry has no pair to compare and passes.
    for (size_t i = 1; i < N; i++)
        if (compare(entries[i - 1].token, entries[i].token) >= 0)
            return false;
    // Reached when no neighbouring pair failed. The functions here are constexpr, so the
    // static_asserts below evaluate them during the build and they cost nothing at run time.
    return true;
}

// The same check for merged tables. A std::array doesn't bind to a reference to a built-in array,
// so the overload above can't take the results of merge.
template <size_t N> constexpr bool sorted(const std::array<LT, N> &entries)
{
    // Kept identical to the loop of the other overload. If the two drifted apart, merged and
    // hand-written tables would be held to different rules while the search relies on one.
    for (size_t i = 1; i < N; i++)
        if (compare(entries[i - 1].token, entries[i].token) >= 0)
            return false;
    // For a merged table, true also means that its source lists have no word in common, since
    // mergeinto puts equal words side by side.
    return true;
}

// Merges two tables that are each in byte order into one.
template <size_t A, size_t B, class TA, class TB>
constexpr std::array<LT, A + B> mergeinto(const TA &a, const TB &b)
{
    // A and B are given explicitly by merge, while TA and TB are deduced, so a and b may be
    // built-in arrays or std::arrays. The braces initialise the elements, which a constant
    // expression needs before C++20.
    std::array<LT, A + B> out{};
    // i and j are the next unread entries of a and b, and k is the next free slot of out; k equals
    // i + j throughout.
    size_t i = 0, j = 0, k = 0;
    // Takes the smaller front entry, and just the chosen branch advances its index. Merging "of",
    // "to" with "on" takes "of" (102 - 110 is negative), then "on", and leaves "to" for the loops
    // below. On a tie b's entry goes first and a's follows directly, so duplicates are kept as
    // neighbours for sorted() to reject.
    while (i < A && j < B)
        out[k++] = compare(a[i].token, b[j].token) < 0 ? a[i++] : b[j++];
    // At most one of these two loops does any work, as the loop above ends when one input is used
    // up. The remainder is already in order and no smaller than what has been written, so it is
    // copied without comparing.
    while (i < A)
        out[k++] = a[i++];
    // After this k is A + B, so no default-initialised entry is left in out. One with a null token
    // would break the comparisons in sorted() and in the lookup.
    while (j < B)
        out[k++] = b[j++];
    // The result is ordered only if both inputs were, which isn't checked here; the callers assert
    // it for the inputs and again for the result.
    return out;
}

// Joins two built-in arrays. It exists to deduce A and B from the arguments, which mergeinto can't
// do because its parameters are plain TA and TB.
template <size_t A, size_t B> constexpr std::array<LT, A + B> merge(const LT (&a)[A], const LT (&b)[B])
{
    // The sizes are spelled out and the two table types are left to deduction.
    return mergeinto<A, B>(a, b);
}

// Takes an already merged table on the left, so that merges can be nested to join three or more
// lists. There is no overload with the std::array on the right, so the accumulated table has to be
// the first argument.
template <size_t A, size_t B>
constexpr std::array<LT, A + B> merge(const std::array<LT, A> &a, const LT (&b)[B])
{
    // The same merge as for two built-in arrays: std::array and a built-in array are both read
    // with [], which is all mergeinto asks of them.
    return mergeinto<A, B>(a, b);
}

// One entry per line, so that each word reads as a row.
// clang-format off

constexpr LT accept_table[] = {
    {"connections", TT_UNDEFINED, ACCEPT_CONNECTIONS},
    {"datagram", TT_UNDEFINED, ACCEPT_DATAGRAM},
    {"datagrams", TT_UNDEFINED, ACCEPT_DATAGRAM},
    {"on", TT_UNDEFINED, ACCEPT_CONNECTIONS},
    {"port", TT_UNDEFINED, ACCEPT_CONNECTIONS},
    {"secure", TT_UNDEFINED, ACCEPT_SECURE},
};

// The lookup's binary search depends on this order: a misplaced entry could hide itself or other
// words with no error at run time, so the build stops instead. A word sorts before its own
// extensions, which is why "datagram" precedes "datagrams".
static_assert(sorted(accept_table), "accept_table in byte order");

// The entries share the type TT_UNDEFINED, so the number alone tells the words apart. "ae" and
// "appleevent" carry the same number and can't be distinguished by it.
constexpr LT ae_table[] = {
    {"ae", TT_UNDEFINED, AE_EVENT},
    {"appleevent", TT_UNDEFINED, AE_EVENT},
    {"class", TT_UNDEFINED, AE_CLASS},
    {"data", TT_UNDEFINED, AE_DATA},
    {"id", TT_UNDEFINED, AE_ID},
    {"returnid", TT_UNDEFINED, AE_RETURNID},
    {"sender", TT_UNDEFINED, AE_SENDER},
};

// Byte order decides where a new word goes: "ae" comes before "appleevent" because 'e' (101) is
// less than 'p' (112).
static_assert(sorted(ae_table), "ae_table in byte order");

// Synonyms are separate entries with one number: "application", "process" and "program" give
// ASK_PROGRAM, "directory" and "folder" give ASK_FOLDER. A plural isn't always a synonym, though:
// "file" and "files" have numbers of their own here, unlike "datagram" and "datagrams" above.
constexpr LT ask_table[] = {
    {"application", TT_UNDEFINED, ASK_PROGRAM},
    {"clear", TT_UNDEFINED, ASK_CLEAR},
    {"color", TT_UNDEFINED, ASK_COLOR},
    {"directory", TT_UNDEFINED, ASK_FOLDER},
    {"effect", TT_UNDEFINED, ASK_EFFECT},
    {"error", TT_UNDEFINED, ASK_ERROR},
    {"file", TT_UNDEFINED, ASK_FILE},
    {"files", TT_UNDEFINED, ASK_FILES},
    {"folder", TT_UNDEFINED, ASK_FOLDER},
    {"info", TT_UNDEFINED, ASK_INFORMATION},
    {"information", TT_UNDEFINED, ASK_INFORMATION},
    {"page", TT_UNDEFINED, ASK_PAGE},
    {"password", TT_UNDEFINED, ASK_PASSWORD},
    {"plain", TT_UNDEFINED, ASK_PLAIN},
    {"printer", TT_UNDEFINED, ASK_PRINTER},
    {"process", TT_UNDEFINED, ASK_PROGRAM},
    {"program", TT_UNDEFINED, ASK_PROGRAM},
    {"question", TT_UNDEFINED, ASK_QUESTION},
    {"record", TT_UNDEFINED, ASK_RECORD},
    {"setup", TT_UNDEFINED, ASK_SETUP},
    {"sheet", TT_UNDEFINED, ASK_SHEET},
    {"titled", TT_UNDEFINED, ASK_TITLED},
    {"types", TT_UNDEFINED, ASK_TYPES},
    {"warning", TT_UNDEFINED, ASK_WARNING},
};

// The abbreviation "info" is found through its own entry and not by prefix matching, so both it
// and "information" take part in the order.
static_assert(sorted(ask_table), "ask_table in byte order");

// The command table's words that are not statements (the statement words are in vocabulary.h).
constexpr LT command_control_words[] = {
    {"case", TT_CASE, KW_NONE},
    {"catch", TT_CATCH, KW_NONE},
    {"default", TT_DEFAULT, KW_NONE},
    {"else", TT_ELSE, KW_NONE},
    {"end", TT_END, KW_NONE},
    {"finally", TT_FINALLY, KW_NONE},
    {"then", TT_THEN, KW_NONE},
};

// Turns one row of the vocabulary list into a table entry. The cls and header arguments are
// dropped, but the macro must still accept them to match the shape of the rows. The comma at the
// end separates the entries, and the one after the last entry is allowed in an initialiser.
#define KX_COMMAND_ENTRY(word, number, cls, header) {word, TT_STATEMENT, number},
// The length is deduced from the list, so a word added to KX_COMMAND_WORDS enters the merged table
// and its size without a change here. It must be added at its place in byte order, as the list is
// merged and not sorted.
constexpr LT command_words[] = {KX_COMMAND_WORDS(KX_COMMAND_ENTRY)};
#undef KX_COMMAND_ENTRY
// Both inputs are checked before the merged table is. Unsorted input would also leave the merge
// out of order, and the failure would then be reported under the message about a word in both
// lists.
static_assert(sorted(command_control_words), "command table words in byte order");
// Covers the order of the rows in KX_COMMAND_WORDS itself, so a failure here is mended in that
// list.
static_assert(sorted(command_words), "command words of vocabulary.h in byte order");
// The size is the plain sum, as the merge drops nothing. Control words keep their own token types
// with KW_NONE, while the statement words share TT_STATEMENT and differ by number.
constexpr std::array<LT, std::size(command_control_words) + std::size(command_words)> command_table =
    merge(command_control_words, command_words);
// With both inputs already known to be strictly increasing, this can fail only when one word is in
// both lists: the two copies end up adjacent and compare as 0.
static_assert(sorted(command_table), "a word is both a command and a control word");

// Spellings that mean the same share a number: "abbr", "abbrev" and "abbreviated" give
// CONVERT_ABBREVIATED, "detailed" gives CONVERT_LONG, and "secs" gives CONVERT_SECONDS. The type
// is TT_CHUNK throughout.
constexpr LT convert_table[] = {
    {"abbr", TT_CHUNK, CONVERT_ABBREVIATED},
    {"abbrev", TT_CHUNK, CONVERT_ABBREVIATED},
    {"abbreviated", TT_CHUNK, CONVERT_ABBREVIATED},
    {"date", TT_CHUNK, CONVERT_DATE},
    {"dateitems", TT_CHUNK, CONVERT_DATEITEMS},
    {"detailed", TT_CHUNK, CONVERT_LONG},
    {"english", TT_CHUNK, CONVERT_ENGLISH},
    {"internet", TT_CHUNK, CONVERT_INTERNET},
    {"long", TT_CHUNK, CONVERT_LONG},
    {"seconds", TT_CHUNK, CONVERT_SECONDS},
    {"secs", TT_CHUNK, CONVERT_SECONDS},
    {"short", TT_CHUNK, CONVERT_SHORT},
    {"system", TT_CHUNK, CONVERT_SYSTEM},
    {"time", TT_CHUNK, CONVERT_TIME},
};

// The three abbreviated forms are prefixes of one another, so they stand from the shortest to the
// longest.
static_assert(sorted(convert_table), "convert_table in byte order");

// The numbers are all different here, so a result identifies the word that was written. "password"
// is in ask_table too, with another number, which is why a lookup has to name its table.
constexpr LT encryption_table[] = {
    {"bit", TT_UNDEFINED, ENCRYPTION_BIT},
    {"cert", TT_UNDEFINED, ENCRYPTION_CERT},
    {"iv", TT_UNDEFINED, ENCRYPTION_IV},
    {"key", TT_UNDEFINED, ENCRYPTION_KEY},
    {"password", TT_UNDEFINED, ENCRYPTION_PASSWORD},
    {"privatekey", TT_UNDEFINED, ENCRYPTION_PRIVATEKEY},
    {"publickey", TT_UNDEFINED, ENCRYPTION_PUBLICKEY},
    {"salt", TT_UNDEFINED, ENCRYPTION_SALT},
    {"using", TT_UNDEFINED, ENCRYPTION_USING},
};

static_assert(sorted(encryption_table), "encryption_table in byte order");

// Four words share EXIT_TOP, "top" being one of them. "to" is an entry with its own number,
// EXIT_TO, and not a short form of "top".
constexpr LT exit_table[] = {
    {"hypercard", TT_UNDEFINED, EXIT_TOP},
    {"kinetrix", TT_UNDEFINED, EXIT_TOP},
    {"repeat", TT_UNDEFINED, EXIT_REPEAT},
    {"supercard", TT_UNDEFINED, EXIT_TOP},
    {"switch", TT_UNDEFINED, EXIT_SWITCH},
    {"to", TT_UNDEFINED, EXIT_TO},
    {"top", TT_UNDEFINED, EXIT_TOP},
};

// "to" has to stay ahead of "top", being its prefix.
static_assert(sorted(exit_table), "exit_table in byte order");

// Several format words fold into one number: "mask", "paint", "pbm", "pgm", "pnm" and "ppm" all
// give EXPORT_PAINT, so code that must tell these apart can't do it from the number. Likewise
// "flc", "fli", "vc" and "videoclip" give EXPORT_VIDEOCLIP.
constexpr LT export_table[] = {
    {"ac", TT_UNDEFINED, EXPORT_AUDIOCLIP},
    {"aiff", TT_UNDEFINED, EXPORT_AIFF},
    {"audioclip", TT_UNDEFINED, EXPORT_AUDIOCLIP},
    {"display", TT_UNDEFINED, EXPORT_DISPLAY},
    {"eps", TT_UNDEFINED, EXPORT_EPS},
    {"flc", TT_UNDEFINED, EXPORT_VIDEOCLIP},
    {"fli", TT_UNDEFINED, EXPORT_VIDEOCLIP},
    {"gif", TT_UNDEFINED, EXPORT_GIF},
    {"jpeg", TT_UNDEFINED, EXPORT_JPEG},
    {"mask", TT_UNDEFINED, EXPORT_PAINT},
    {"paint", TT_UNDEFINED, EXPORT_PAINT},
    {"pbm", TT_UNDEFINED, EXPORT_PAINT},
    {"pgm", TT_UNDEFINED, EXPORT_PAINT},
    {"png", TT_UNDEFINED, EXPORT_PNG},
    {"pnm", TT_UNDEFINED, EXPORT_PAINT},
    {"ppm", TT_UNDEFINED, EXPORT_PAINT},
    {"snapshot", TT_UNDEFINED, EXPORT_SNAPSHOT},
    {"stack", TT_UNDEFINED, EXPORT_STACK},
    {"ulaw", TT_UNDEFINED, EXPORT_ULAW},
    {"vc", TT_UNDEFINED, EXPORT_VIDEOCLIP},
    {"videoclip", TT_UNDEFINED, EXPORT_VIDEOCLIP},
    {"wave", TT_UNDEFINED, EXPORT_WAVE},
    {"xbm", TT_UNDEFINED, EXPORT_XBM},
    {"xwd", TT_UNDEFINED, EXPORT_XWD},
};

// The image formats "pbm", "pgm", "png", "pnm" and "ppm" differ in the middle letter, and "png"
// falls between "pgm" and "pnm" although its number is a different one.
static_assert(sorted(export_table), "export_table in byte order");

// The factor table's words that are not functions or properties (the function words are in
// vocabulary.h, the property words in properties.h).
constexpr LT factor_other_words[] = {
    {"&", TT_BINOP, O_CONCAT},
    {"&&", TT_BINOP, O_CONCAT_SPACE},
    {"(", TT_LPAREN, O_GROUPING},
    {")", TT_RPAREN, O_UNDEFINED},
    {"*", TT_BINOP, O_TIMES},
    {"+", TT_BIN_OR_UNOP, O_PLUS},
    {"-", TT_BIN_OR_UNOP, O_MINUS},
    {"/", TT_BINOP, O_OVER},
    {"<", TT_BINOP, O_LT},
    {"<=", TT_BINOP, O_LE},
    {"<>", TT_BINOP, O_NE},
    {"=", TT_BINOP, O_EQ},
    {">", TT_BINOP, O_GT},
    {">=", TT_BINOP, O_GE},
    {"^", TT_BINOP, O_POW},
    {"ac", TT_CHUNK, CT_AUDIO_CLIP},
    {"acs", TT_CLASS, CT_AUDIO_CLIP},
    {"after", TT_PREP, PT_AFTER},
    {"alias", TT_CHUNK, CT_ALIAS},
    {"aligned", TT_PREP, PT_ALIGNED},
    {"and", TT_BINOP, O_AND},
    {"any", TT_CHUNK, CT_ANY},
    {"as", TT_PREP, PT_AS},
    {"at", TT_PREP, PT_AT},
    {"audioclip", TT_CHUNK, CT_AUDIO_CLIP},
    {"audioclips", TT_CLASS, CT_AUDIO_CLIP},
    {"background", TT_CHUNK, CT_BACKGROUND},
    {"backgrounds", TT_CLASS, CT_BACKGROUND},
    {"before", TT_PREP, PT_BEFORE},
    {"begins", TT_BINOP, O_BEGINS_WITH},
    {"bg", TT_CHUNK, CT_BACKGROUND},
    {"bgs", TT_CLASS, CT_BACKGROUND},
    {"bitand", TT_BINOP, O_AND_BITS},
    {"bitnot", TT_UNOP, O_NOT_BITS},
    {"bitor", TT_BINOP, O_OR_BITS},
    {"bitxor", TT_BINOP, O_XOR_BITS},
    {"bkgnd", TT_CHUNK, CT_BACKGROUND},
    {"bkgnds", TT_CLASS, CT_BACKGROUND},
    {"btn", TT_CHUNK, CT_BUTTON},
    {"btns", TT_CLASS, CT_BUTTON},
    {"button", TT_CHUNK, CT_BUTTON},
    {"buttons", TT_CLASS, CT_BUTTON},
    {"by", TT_PREP, PT_BY},
    {"byte", TT_CHUNK, CT_CHARACTER},
    {"bytes", TT_CLASS, CT_CHARACTER},
    {"card", TT_CHUNK, CT_CARD},
    {"cards", TT_CLASS, CT_CARD},
    {"cd", TT_CHUNK, CT_CARD},
    {"cds", TT_CLASS, CT_CARD},
    {"char", TT_CHUNK, CT_CHARACTER},
    {"character", TT_CHUNK, CT_CHARACTER},
    {"characters", TT_CLASS, CT_CHARACTER},
    {"chars", TT_CLASS, CT_CHARACTER},
    {"colorpalette", TT_CHUNK, CT_COLOR_PALETTE},
    {"contains", TT_BINOP, O_CONTAINS},
    {"control", TT_CHUNK, CT_LAYER},
    {"controls", TT_CLASS, CT_LAYER},
    {"current", TT_CHUNK, CT_THIS},
    {"div", TT_BINOP, O_DIV},
    {"document", TT_CHUNK, CT_DOCUMENT},
    {"eighth", TT_CHUNK, CT_EIGHTH},
    {"element", TT_CHUNK, CT_ELEMENT},
    {"elements", TT_CLASS, CT_ELEMENT},
    {"ends", TT_BINOP, O_ENDS_WITH},
    {"eps", TT_CHUNK, CT_EPS},
    {"epss", TT_CLASS, CT_EPS},
    {"extension", TT_CHUNK, CT_EXTENSION},
    {"field", TT_CHUNK, CT_FIELD},
    {"fields", TT_CLASS, CT_FIELD},
    {"fifth", TT_CHUNK, CT_FIFTH},
    {"first", TT_CHUNK, CT_FIRST},
    {"fld", TT_CHUNK, CT_FIELD},
    {"flds", TT_CLASS, CT_FIELD},
    {"fourth", TT_CHUNK, CT_FOURTH},
    {"from", TT_FROM, PT_FROM},
    {"graphic", TT_CHUNK, CT_GRAPHIC},
    {"graphics", TT_CLASS, CT_GRAPHIC},
    {"grc", TT_CHUNK, CT_GRAPHIC},
    {"grcs", TT_CLASS, CT_GRAPHIC},
    {"group", TT_CHUNK, CT_GROUP},
    {"groups", TT_CLASS, CT_GROUP},
    {"grp", TT_CHUNK, CT_GROUP},
    {"grps", TT_CLASS, CT_GROUP},
    {"image", TT_CHUNK, CT_IMAGE},
    {"images", TT_CLASS, CT_IMAGE},
    {"img", TT_CHUNK, CT_IMAGE},
    {"imgs", TT_CLASS, CT_IMAGE},
    {"in", TT_IN, PT_IN},
    {"into", TT_PREP, PT_INTO},
    {"is", TT_BINOP, O_IS},
    {"item", TT_CHUNK, CT_ITEM},
    {"items", TT_CLASS, CT_ITEM},
    {"last", TT_CHUNK, CT_LAST},
    {"layers", TT_CLASS, CT_LAYER},
    {"line", TT_CHUNK, CT_LINE},
    {"lines", TT_CLASS, CT_LINE},
    {"magnifier", TT_CHUNK, CT_MAGNIFIER},
    {"marked", TT_CLASS, CT_MARKED},
    {"menu", TT_CHUNK, CT_MENU},
    {"menuitem", TT_CHUNK, CT_LINE},
    {"menuitems", TT_CLASS, CT_LINE},
    {"mid", TT_CHUNK, CT_MIDDLE},
    {"middle", TT_CHUNK, CT_MIDDLE},
    {"mod", TT_BINOP, O_MOD},
    {"next", TT_CHUNK, CT_NEXT},
    {"ninth", TT_CHUNK, CT_NINTH},
    {"no", TT_UNOP, O_NOT},
    {"not", TT_UNOP, O_NOT},
    {"of", TT_OF, PT_OF},
    {"on", TT_OF, PT_ON},
    {"onto", TT_PREP, PT_INTO},
    {"or", TT_BINOP, O_OR},
    {"part", TT_CHUNK, CT_LAYER},
    {"parts", TT_CLASS, CT_LAYER},
    {"player", TT_CHUNK, CT_PLAYER},
    {"players", TT_CLASS, CT_PLAYER},
    {"prev", TT_CHUNK, CT_PREV},
    {"previous", TT_CHUNK, CT_PREV},
    {"proj", TT_CHUNK, CT_STACK},
    {"project", TT_CHUNK, CT_STACK},
    {"recent", TT_CHUNK, CT_RECENT},
    {"rel", TT_TO, PT_RELATIVE},
    {"relative", TT_TO, PT_RELATIVE},
    {"sb", TT_CHUNK, CT_SCROLLBAR},
    {"sbs", TT_CLASS, CT_SCROLLBAR},
    {"scrollbar", TT_CHUNK, CT_SCROLLBAR},
    {"scrollbars", TT_CLASS, CT_SCROLLBAR},
    {"second", TT_CHUNK, CT_SECOND},
    {"seventh", TT_CHUNK, CT_SEVENTH},
    {"sixth", TT_CHUNK, CT_SIXTH},
    {"stack", TT_CHUNK, CT_STACK},
    {"tenth", TT_CHUNK, CT_TENTH},
    {"the", TT_THE, KW_NONE},
    {"there", TT_UNOP, O_THERE},
    {"third", TT_CHUNK, CT_THIRD},
    {"this", TT_CHUNK, CT_THIS},
    {"to", TT_TO, PT_TO},
    {"token", TT_CHUNK, CT_TOKEN},
    {"tokens", TT_CLASS, CT_TOKEN},
    {"url", TT_CHUNK, CT_URL},
    {"urlheader", TT_CHUNK, CT_URLHEADER},
    {"vc", TT_CHUNK, CT_VIDEO_CLIP},
    {"vcs", TT_CLASS, CT_VIDEO_CLIP},
    {"videoclip", TT_CHUNK, CT_VIDEO_CLIP},
    {"videoclips", TT_CLASS, CT_VIDEO_CLIP},
    {"wd", TT_CHUNK, CT_STACK},
    {"widget", TT_CHUNK, CT_WIDGET},
    {"widgets", TT_CLASS, CT_WIDGET},
    {"window", TT_CHUNK, CT_STACK},
    {"word", TT_CHUNK, CT_WORD},
    {"words", TT_CLASS, CT_WORD},
    {"wrap", TT_BINOP, O_WRAP},
    {"\xAD", TT_BINOP, O_NE},
    {"\xB2", TT_BINOP, O_LE},
    {"\xB3", TT_BINOP, O_GE},
};

// Shaped like KX_COMMAND_ENTRY, but gives the words the type TT_FUNCTION, by which a reader of the
// factor table can tell them from the chunk, operator and property words merged with them.
#define KX_FUNCTION_ENTRY(word, number, cls, header) {word, TT_FUNCTION, number},
// As with the command words, the rows must already be in byte order in the list.
constexpr LT function_words[] = {KX_FUNCTION_WORDS(KX_FUNCTION_ENTRY)};
#undef KX_FUNCTION_ENTRY
// P_##name pastes the prefix onto the name, so a row whose name is X yields the constant P_X. The
// entry takes its number from that constant; the number argument of the row isn't used here.
#define KX_PROPERTY_ENTRY(word, name, number) {word, TT_PROPERTY, P_##name},
// Every name in the property list needs a matching P_ constant, or this initialiser doesn't
// compile.
constexpr LT property_words[] = {KX_PROPERTY_WORDS(KX_PROPERTY_ENTRY)};
#undef KX_PROPERTY_ENTRY
// The operators come first because their bytes are below the letters, with "<", "<=", "<>" and "="
// in that order. The three single-byte entries "\xAD", "\xB2" and "\xB3" come last, as compare
// reads them as unsigned; they carry the same numbers as "<>", "<=" and ">=".
static_assert(sorted(factor_other_words), "factor table words in byte order");
// Checked separately from the property list so that the message names the header whose rows are
// out of order.
static_assert(sorted(function_words), "function words of vocabulary.h in byte order");
// The last of the three inputs. From here on, the merge is known to work on ordered lists.
static_assert(sorted(property_words), "property words of properties.h in byte order");
// The inner merge joins two built-in arrays and returns a std::array, which the second overload
// then joins with the property words. The declared size must equal the sum of the three, or the
// types don't match and the build fails.
constexpr std::array<LT, std::size(factor_other_words) + std::size(function_words) + std::size(property_words)>
    factor_table = merge(merge(factor_other_words, function_words), property_words);
// One word can have just one meaning in this table. A clash between any two of the three lists
// survives both merges as equal neighbours and stops the build; the word then has to leave one of
// the lists.
static_assert(sorted(factor_table), "a function or property word is also another factor word");

// "word" gives FIND_WORD here but CT_WORD in the factor table, although the type is TT_CHUNK in
// both. A number makes sense only together with the table it was looked up in.
constexpr LT find_table[] = {
    {"characters", TT_CHUNK, FIND_CHARACTERS},
    {"chars", TT_CHUNK, FIND_CHARACTERS},
    {"normal", TT_CHUNK, FIND_NORMAL},
    {"string", TT_CHUNK, FIND_STRING},
    {"whole", TT_CHUNK, FIND_WHOLE},
    {"word", TT_CHUNK, FIND_WORD},
    {"words", TT_CHUNK, FIND_WORD},
};

static_assert(sorted(find_table), "find_table in byte order");

// Six words reduce to two numbers: "left" and "right" are both horizontal, "up" and "down" both
// vertical, so the direction itself is lost in the result.
constexpr LT flip_table[] = {
    {"down", TT_UNDEFINED, FLIP_VERTICAL},
    {"horizontal", TT_UNDEFINED, FLIP_HORIZONTAL},
    {"left", TT_UNDEFINED, FLIP_HORIZONTAL},
    {"right", TT_UNDEFINED, FLIP_HORIZONTAL},
    {"up", TT_UNDEFINED, FLIP_VERTICAL},
    {"vertical", TT_UNDEFINED, FLIP_VERTICAL},
};

static_assert(sorted(flip_table), "flip_table in byte order");

// These entries use the same type and CT_ numbers as the chunk words of the factor table. "recent"
// is in both tables with the same pair.
constexpr LT go_table[] = {
    {"back", TT_CHUNK, CT_BACK},
    {"backward", TT_CHUNK, CT_BACK},
    {"finish", TT_CHUNK, CT_FINISH},
    {"forth", TT_CHUNK, CT_FORTH},
    {"forward", TT_CHUNK, CT_FORTH},
    {"help", TT_CHUNK, CT_HELP},
    {"home", TT_CHUNK, CT_HOME},
    {"recent", TT_CHUNK, CT_RECENT},
    {"start", TT_CHUNK, CT_START},
};

static_assert(sorted(go_table), "go_table in byte order");

// Two kinds of entry are mixed, so the type has to be read before the number: TT_HANDLER goes with
// an HT_ number or HANDLER_PRIVATE, TT_VARIABLE with an S_ number. "on" equals "command", and
// "var" and "variable" equal "local".
constexpr LT handler_table[] = {
    {"command", TT_HANDLER, HT_MESSAGE},
    {"constant", TT_VARIABLE, S_CONSTANT},
    {"function", TT_HANDLER, HT_FUNCTION},
    {"getprop", TT_HANDLER, HT_GETPROP},
    {"global", TT_VARIABLE, S_GLOBAL},
    {"local", TT_VARIABLE, S_LOCAL},
    {"on", TT_HANDLER, HT_MESSAGE},
    {"private", TT_HANDLER, HANDLER_PRIVATE},
    {"setprop", TT_HANDLER, HT_SETPROP},
    {"var", TT_VARIABLE, S_LOCAL},
    {"variable", TT_VARIABLE, S_LOCAL},
};

static_assert(sorted(handler_table), "handler_table in byte order");

// "back" is also in go_table and play_table, with a different number in each.
constexpr LT insert_table[] = {
    {"back", TT_UNDEFINED, INSERT_BACK},
    {"front", TT_UNDEFINED, INSERT_FRONT},
};

static_assert(sorted(insert_table), "insert_table in byte order");

// "dialog", "dialogs" and "error" share LOCK_DIALOGS. The singular is accepted for that word
// alone; "menu" or "message" finds nothing here.
constexpr LT lock_table[] = {
    {"colormap", TT_UNDEFINED, LOCK_COLORMAP},
    {"cursor", TT_UNDEFINED, LOCK_CURSOR},
    {"dialog", TT_UNDEFINED, LOCK_DIALOGS},
    {"dialogs", TT_UNDEFINED, LOCK_DIALOGS},
    {"error", TT_UNDEFINED, LOCK_DIALOGS},
    {"menus", TT_UNDEFINED, LOCK_MENUS},
    {"messages", TT_UNDEFINED, LOCK_MESSAGES},
    {"moves", TT_UNDEFINED, LOCK_MOVES},
    {"recent", TT_UNDEFINED, LOCK_RECENT},
    {"screen", TT_UNDEFINED, LOCK_SCREEN},
};

static_assert(sorted(lock_table), "lock_table in byte order");

// "cards" and its short form "cds" share MARK_CARDS; the singular forms aren't in this table.
constexpr LT mark_table[] = {
    {"all", TT_UNDEFINED, MARK_ALL},
    {"by", TT_UNDEFINED, MARK_BY},
    {"cards", TT_UNDEFINED, MARK_CARDS},
    {"cds", TT_UNDEFINED, MARK_CARDS},
    {"finding", TT_UNDEFINED, MARK_FINDING},
    {"where", TT_UNDEFINED, MARK_WHERE},
};

static_assert(sorted(mark_table), "mark_table in byte order");

// Verbs are listed in two forms with one number, such as "read" and "reading". "binary", "text"
// and "neither" have a single form.
constexpr LT mode_table[] = {
    {"append", TT_UNDEFINED, MODE_APPEND},
    {"appending", TT_UNDEFINED, MODE_APPEND},
    {"binary", TT_UNDEFINED, MODE_BINARY},
    {"neither", TT_UNDEFINED, MODE_NEITHER},
    {"read", TT_UNDEFINED, MODE_READ},
    {"reading", TT_UNDEFINED, MODE_READ},
    {"text", TT_UNDEFINED, MODE_TEXT},
    {"update", TT_UNDEFINED, MODE_UPDATE},
    {"updating", TT_UNDEFINED, MODE_UPDATE},
    {"write", TT_UNDEFINED, MODE_WRITE},
    {"writing", TT_UNDEFINED, MODE_WRITE},
};

static_assert(sorted(mode_table), "mode_table in byte order");

// "messages" is in lock_table as well, where it yields LOCK_MESSAGES instead.
constexpr LT move_table[] = {
    {"messages", TT_UNDEFINED, MOVE_MESSAGES},
    {"waiting", TT_UNDEFINED, MOVE_WAITING},
};

static_assert(sorted(move_table), "move_table in byte order");

// The three standard streams have a long and a short spelling each, as in "standarderror" and
// "stderr", and "directory" is the same as "folder".
constexpr LT open_table[] = {
    {"directory", TT_UNDEFINED, OPEN_FOLDER},
    {"driver", TT_UNDEFINED, OPEN_DRIVER},
    {"file", TT_UNDEFINED, OPEN_FILE},
    {"folder", TT_UNDEFINED, OPEN_FOLDER},
    {"printing", TT_UNDEFINED, OPEN_PRINTING},
    {"process", TT_UNDEFINED, OPEN_PROCESS},
    {"socket", TT_UNDEFINED, OPEN_SOCKET},
    {"standarderror", TT_UNDEFINED, OPEN_STDERR},
    {"standardinput", TT_UNDEFINED, OPEN_STDIN},
    {"standardoutput", TT_UNDEFINED, OPEN_STDOUT},
    {"stderr", TT_UNDEFINED, OPEN_STDERR},
    {"stdin", TT_UNDEFINED, OPEN_STDIN},
    {"stdout", TT_UNDEFINED, OPEN_STDOUT},
};

static_assert(sorted(open_table), "open_table in byte order");

// "ac" and "vc" are short forms of "audioclip" and "videoclip", with the same numbers. "player"
// has no short form.
constexpr LT play_table[] = {
    {"ac", TT_UNDEFINED, PLAY_AUDIOCLIP},
    {"audioclip", TT_UNDEFINED, PLAY_AUDIOCLIP},
    {"back", TT_UNDEFINED, PLAY_BACK},
    {"forward", TT_UNDEFINED, PLAY_FORWARD},
    {"looping", TT_UNDEFINED, PLAY_LOOPING},
    {"options", TT_UNDEFINED, PLAY_OPTIONS},
    {"pause", TT_UNDEFINED, PLAY_PAUSE},
    {"player", TT_UNDEFINED, PLAY_PLAYER},
    {"resume", TT_UNDEFINED, PLAY_RESUME},
    {"step", TT_UNDEFINED, PLAY_STEP},
    {"stop", TT_UNDEFINED, PLAY_STOP},
    {"tempo", TT_UNDEFINED, PLAY_TEMPO},
    {"vc", TT_UNDEFINED, PLAY_VIDEOCLIP},
    {"videoclip", TT_UNDEFINED, PLAY_VIDEOCLIP},
};

static_assert(sorted(play_table), "play_table in byte order");

// "best" precedes "better" because 's' (115) is below 't' (116); the order is one of spelling and
// says nothing about rank.
constexpr LT record_table[] = {
    {"best", TT_UNDEFINED, RECORD_BEST},
    {"better", TT_UNDEFINED, RECORD_BETTER},
    {"good", TT_UNDEFINED, RECORD_GOOD},
    {"quality", TT_UNDEFINED, RECORD_QUALITY},
    {"sound", TT_UNDEFINED, RECORD_SOUND},
};

static_assert(sorted(record_table), "record_table in byte order");

// "for" is a prefix of "forever" but has its own number. The lookup compares whole words, so
// "forever" can't be taken for "for".
constexpr LT repeat_table[] = {
    {"each", TT_UNDEFINED, RF_EACH},
    {"for", TT_UNDEFINED, RF_FOR},
    {"forever", TT_UNDEFINED, RF_FOREVER},
    {"step", TT_UNDEFINED, RF_STEP},
    {"until", TT_UNDEFINED, RF_UNTIL},
    {"while", TT_UNDEFINED, RF_WHILE},
    {"with", TT_UNDEFINED, RF_WITH},
};

static_assert(sorted(repeat_table), "repeat_table in byte order");

// The long "template" words differ from the ninth character on, and that is where their order is
// decided. "templategraphic" and "templategroup" part later still, at 'a' against 'o'.
constexpr LT reset_table[] = {
    {"cursors", TT_UNDEFINED, RESET_CURSORS},
    {"paint", TT_UNDEFINED, RESET_PAINT},
    {"printing", TT_UNDEFINED, RESET_PRINTING},
    {"templateaudioclip", TT_UNDEFINED, RESET_TEMPLATEAUDIOCLIP},
    {"templatebutton", TT_UNDEFINED, RESET_TEMPLATEBUTTON},
    {"templatecard", TT_UNDEFINED, RESET_TEMPLATECARD},
    {"templateeps", TT_UNDEFINED, RESET_TEMPLATEEPS},
    {"templatefield", TT_UNDEFINED, RESET_TEMPLATEFIELD},
    {"templategraphic", TT_UNDEFINED, RESET_TEMPLATEGRAPHIC},
    {"templategroup", TT_UNDEFINED, RESET_TEMPLATEGROUP},
    {"templateimage", TT_UNDEFINED, RESET_TEMPLATEIMAGE},
    {"templateplayer", TT_UNDEFINED, RESET_TEMPLATEPLAYER},
    {"templatescrollbar", TT_UNDEFINED, RESET_TEMPLATESCROLLBAR},
    {"templatestack", TT_UNDEFINED, RESET_TEMPLATESTACK},
    {"templatevideoclip", TT_UNDEFINED, RESET_TEMPLATEVIDEOCLIP},
};

static_assert(sorted(reset_table), "reset_table in byte order");

// Many words fold together: "break" and "page" give SHOW_BREAK, "pattern" and "tool" give
// SHOW_TOOL, and "box", "message" and "msg" give SHOW_MESSAGE. Singular and plural cards, long or
// short, give SHOW_CARDS.
constexpr LT show_table[] = {
    {"all", TT_UNDEFINED, SHOW_ALL},
    {"background", TT_UNDEFINED, SHOW_BACKGROUND},
    {"bg", TT_UNDEFINED, SHOW_BACKGROUND},
    {"bkgnd", TT_UNDEFINED, SHOW_BACKGROUND},
    {"box", TT_UNDEFINED, SHOW_MESSAGE},
    {"break", TT_UNDEFINED, SHOW_BREAK},
    {"card", TT_UNDEFINED, SHOW_CARDS},
    {"cards", TT_UNDEFINED, SHOW_CARDS},
    {"cd", TT_UNDEFINED, SHOW_CARDS},
    {"cds", TT_UNDEFINED, SHOW_CARDS},
    {"groups", TT_UNDEFINED, SHOW_GROUPS},
    {"marked", TT_UNDEFINED, SHOW_MARKED},
    {"menubar", TT_UNDEFINED, SHOW_MENUBAR},
    {"message", TT_UNDEFINED, SHOW_MESSAGE},
    {"msg", TT_UNDEFINED, SHOW_MESSAGE},
    {"page", TT_UNDEFINED, SHOW_BREAK},
    {"pattern", TT_UNDEFINED, SHOW_TOOL},
    {"picture", TT_UNDEFINED, SHOW_PICTURE},
    {"taskbar", TT_UNDEFINED, SHOW_TASKBAR},
    {"titlebar", TT_UNDEFINED, SHOW_TITLEBAR},
    {"tool", TT_UNDEFINED, SHOW_TOOL},
    {"window", TT_UNDEFINED, SHOW_WINDOW},
};

static_assert(sorted(show_table), "show_table in byte order");

// "in" and "of" are interchangeable and both give SORT_OF. The remaining pair of synonyms is
// "cards" and "cds".
constexpr LT sort_table[] = {
    {"ascending", TT_UNDEFINED, SORT_ASCENDING},
    {"by", TT_UNDEFINED, SORT_BY},
    {"cards", TT_UNDEFINED, SORT_CARDS},
    {"cds", TT_UNDEFINED, SORT_CARDS},
    {"datetime", TT_UNDEFINED, SORT_DATETIME},
    {"descending", TT_UNDEFINED, SORT_DESCENDING},
    {"in", TT_UNDEFINED, SORT_OF},
    {"international", TT_UNDEFINED, SORT_INTERNATIONAL},
    {"items", TT_UNDEFINED, SORT_ITEMS},
    {"lines", TT_UNDEFINED, SORT_LINES},
    {"marked", TT_UNDEFINED, SORT_MARKED},
    {"numeric", TT_UNDEFINED, SORT_NUMERIC},
    {"of", TT_UNDEFINED, SORT_OF},
    {"text", TT_UNDEFINED, SORT_TEXT},
};

static_assert(sorted(sort_table), "sort_table in byte order");

// Words must match in full: "cert", which encryption_table holds, finds nothing here.
constexpr LT ssl_table[] = {
    {"certificate", TT_UNDEFINED, SSL_CERTIFICATE},
    {"verification", TT_UNDEFINED, SSL_VERIFICATION},
};

static_assert(sorted(ssl_table), "ssl_table in byte order");

// "library" is the same as "using", and "me" the same as "player". "playing" has a number of its
// own and isn't a form of "player".
constexpr LT start_table[] = {
    {"drag", TT_UNDEFINED, START_DRAG},
    {"editing", TT_UNDEFINED, START_EDITING},
    {"library", TT_UNDEFINED, START_USING},
    {"me", TT_UNDEFINED, START_PLAYER},
    {"moving", TT_UNDEFINED, START_MOVING},
    {"player", TT_UNDEFINED, START_PLAYER},
    {"playing", TT_UNDEFINED, START_PLAYING},
    {"recording", TT_UNDEFINED, START_RECORDING},
    {"using", TT_UNDEFINED, START_USING},
};

static_assert(sorted(start_table), "start_table in byte order");

// Five entries share TT_CHUNK with CT_UNDEFINED, so type and number don't say which word was
// found; the token of the entry does. "nothing" and "without" can be told by their numbers.
constexpr LT sugar_table[] = {
    {"callback", TT_CHUNK, CT_UNDEFINED},
    {"empty", TT_CHUNK, CT_UNDEFINED},
    {"keyword", TT_CHUNK, CT_UNDEFINED},
    {"message", TT_CHUNK, CT_UNDEFINED},
    {"new", TT_CHUNK, CT_UNDEFINED},
    {"nothing", TT_UNDEFINED, SUGAR_NOTHING},
    {"without", TT_PREP, PT_WITHOUT},
};

static_assert(sorted(sugar_table), "sugar_table in byte order");

// "directory" and "folder" share TM_DIRECTORY. The same two words are in ask_table and open_table
// with those tables' own numbers.
constexpr LT there_table[] = {
    {"directory", TT_UNDEFINED, TM_DIRECTORY},
    {"file", TT_UNDEFINED, TM_FILE},
    {"folder", TT_UNDEFINED, TM_DIRECTORY},
    {"process", TT_UNDEFINED, TM_PROCESS},
    {"url", TT_UNDEFINED, TM_URL},
};

static_assert(sorted(there_table), "there_table in byte order");

// "can" and "tool" both have the number T_UNDEFINED, and the type is what separates them: "tool"
// is the one entry with TT_END instead of TT_TOOL. Two-form names such as "rect" and "rectangle"
// share a number, and "eye" is the same as "dropper".
constexpr LT tool_table[] = {
    {"browse", TT_TOOL, T_BROWSE},
    {"brush", TT_TOOL, T_BRUSH},
    {"bucket", TT_TOOL, T_BUCKET},
    {"button", TT_TOOL, T_BUTTON},
    {"can", TT_TOOL, T_UNDEFINED},
    {"curve", TT_TOOL, T_CURVE},
    {"dropper", TT_TOOL, T_DROPPER},
    {"eraser", TT_TOOL, T_ERASER},
    {"eye", TT_TOOL, T_DROPPER},
    {"field", TT_TOOL, T_FIELD},
    {"graphic", TT_TOOL, T_GRAPHIC},
    {"help", TT_TOOL, T_HELP},
    {"image", TT_TOOL, T_IMAGE},
    {"lasso", TT_TOOL, T_LASSO},
    {"line", TT_TOOL, T_LINE},
    {"oval", TT_TOOL, T_OVAL},
    {"pencil", TT_TOOL, T_PENCIL},
    {"player", TT_TOOL, T_PLAYER},
    {"pointer", TT_TOOL, T_POINTER},
    {"poly", TT_TOOL, T_POLYGON},
    {"polygon", TT_TOOL, T_POLYGON},
    {"rect", TT_TOOL, T_RECTANGLE},
    {"rectangle", TT_TOOL, T_RECTANGLE},
    {"reg", TT_TOOL, T_REGULAR_POLYGON},
    {"regular", TT_TOOL, T_REGULAR_POLYGON},
    {"round", TT_TOOL, T_ROUND_RECT},
    {"rounded", TT_TOOL, T_ROUND_RECT},
    {"scrollbar", TT_TOOL, T_SCROLLBAR},
    {"select", TT_TOOL, T_SELECT},
    {"spray", TT_TOOL, T_SPRAY},
    {"text", TT_TOOL, T_TEXT},
    {"tool", TT_END, T_UNDEFINED},
};

static_assert(sorted(tool_table), "tool_table in byte order");

// Singular and plural share a number, except that "element" and "key" have no plural here. "byte"
// and "char" both give UNIT_CHARACTER, while the signed and unsigned integers of one size have
// separate numbers.
constexpr LT unit_table[] = {
    {"byte", TT_UNDEFINED, UNIT_CHARACTER},
    {"bytes", TT_UNDEFINED, UNIT_CHARACTER},
    {"char", TT_UNDEFINED, UNIT_CHARACTER},
    {"character", TT_UNDEFINED, UNIT_CHARACTER},
    {"characters", TT_UNDEFINED, UNIT_CHARACTER},
    {"chars", TT_UNDEFINED, UNIT_CHARACTER},
    {"element", TT_UNDEFINED, UNIT_ELEMENT},
    {"int1", TT_UNDEFINED, UNIT_INT1},
    {"int1s", TT_UNDEFINED, UNIT_INT1},
    {"int2", TT_UNDEFINED, UNIT_INT2},
    {"int2s", TT_UNDEFINED, UNIT_INT2},
    {"int4", TT_UNDEFINED, UNIT_INT4},
    {"int4s", TT_UNDEFINED, UNIT_INT4},
    {"int8", TT_UNDEFINED, UNIT_INT8},
    {"int8s", TT_UNDEFINED, UNIT_INT8},
    {"item", TT_UNDEFINED, UNIT_ITEM},
    {"items", TT_UNDEFINED, UNIT_ITEM},
    {"key", TT_UNDEFINED, UNIT_KEY},
    {"line", TT_UNDEFINED, UNIT_LINE},
    {"lines", TT_UNDEFINED, UNIT_LINE},
    {"real4", TT_UNDEFINED, UNIT_REAL4},
    {"real4s", TT_UNDEFINED, UNIT_REAL4},
    {"real8", TT_UNDEFINED, UNIT_REAL8},
    {"real8s", TT_UNDEFINED, UNIT_REAL8},
    {"token", TT_UNDEFINED, UNIT_TOKEN},
    {"tokens", TT_UNDEFINED, UNIT_TOKEN},
    {"uint1", TT_UNDEFINED, UNIT_UINT1},
    {"uint1s", TT_UNDEFINED, UNIT_UINT1},
    {"uint2", TT_UNDEFINED, UNIT_UINT2},
    {"uint2s", TT_UNDEFINED, UNIT_UINT2},
    {"uint4", TT_UNDEFINED, UNIT_UINT4},
    {"uint4s", TT_UNDEFINED, UNIT_UINT4},
    {"uint8", TT_UNDEFINED, UNIT_UINT8},
    {"uint8s", TT_UNDEFINED, UNIT_UINT8},
    {"word", TT_UNDEFINED, UNIT_WORD},
    {"words", TT_UNDEFINED, UNIT_WORD},
};

static_assert(sorted(unit_table), "unit_table in byte order");

// "a" and "an" are one number, as are "boolean" and "logical", and "rect" and "rectangle". The
// order at the top is "a", "among", "an", "array", since 'm' precedes 'n' and both precede 'r'.
constexpr LT validation_table[] = {
    {"a", TT_UNDEFINED, VALIDATION_A},
    {"among", TT_UNDEFINED, VALIDATION_AMONG},
    {"an", TT_UNDEFINED, VALIDATION_A},
    {"array", TT_UNDEFINED, VALIDATION_ARRAY},
    {"boolean", TT_UNDEFINED, VALIDATION_BOOLEAN},
    {"color", TT_UNDEFINED, VALIDATION_COLOR},
    {"date", TT_UNDEFINED, VALIDATION_DATE},
    {"integer", TT_UNDEFINED, VALIDATION_INTEGER},
    {"logical", TT_UNDEFINED, VALIDATION_BOOLEAN},
    {"number", TT_UNDEFINED, VALIDATION_NUMBER},
    {"point", TT_UNDEFINED, VALIDATION_POINT},
    {"rect", TT_UNDEFINED, VALIDATION_RECT},
    {"rectangle", TT_UNDEFINED, VALIDATION_RECT},
};

static_assert(sorted(validation_table), "validation_table in byte order");

// The whole table has the type TT_VISUAL, so the number carries the meaning. Spelling variants are
// folded: "gray" with "grey", "slow" with "slowly".
constexpr LT visual_table[] = {
    {"barn", TT_VISUAL, VISUAL_BARN},
    {"black", TT_VISUAL, VISUAL_BLACK},
    {"blinds", TT_VISUAL, VISUAL_BLINDS},
    {"bottom", TT_VISUAL, VISUAL_BOTTOM},
    {"card", TT_VISUAL, VISUAL_CARD},
    {"center", TT_VISUAL, VISUAL_CENTER},
    {"checkerboard", TT_VISUAL, VISUAL_CHECKERBOARD},
    {"close", TT_VISUAL, VISUAL_CLOSE},
    {"dissolve", TT_VISUAL, VISUAL_DISSOLVE},
    {"door", TT_VISUAL, VISUAL_DOOR},
    {"down", TT_VISUAL, VISUAL_DOWN},
    {"effect", TT_VISUAL, VISUAL_EFFECT},
    {"fast", TT_VISUAL, VISUAL_FAST},
    {"from", TT_VISUAL, VISUAL_FROM},
    {"gray", TT_VISUAL, VISUAL_GRAY},
    {"grey", TT_VISUAL, VISUAL_GRAY},
    {"in", TT_VISUAL, VISUAL_IN},
    {"inverse", TT_VISUAL, VISUAL_INVERSE},
    {"iris", TT_VISUAL, VISUAL_IRIS},
    {"left", TT_VISUAL, VISUAL_LEFT},
    {"normal", TT_VISUAL, VISUAL_NORMAL},
    {"open", TT_VISUAL, VISUAL_OPEN},
    {"option", TT_VISUAL, VISUAL_OPTION},
    {"out", TT_VISUAL, VISUAL_OUT},
    {"plain", TT_VISUAL, VISUAL_PLAIN},
    {"push", TT_VISUAL, VISUAL_PUSH},
    {"reveal", TT_VISUAL, VISUAL_REVEAL},
    {"right", TT_VISUAL, VISUAL_RIGHT},
    {"scroll", TT_VISUAL, VISUAL_SCROLL},
    {"shrink", TT_VISUAL, VISUAL_SHRINK},
    {"slow", TT_VISUAL, VISUAL_SLOW},
    {"slowly", TT_VISUAL, VISUAL_SLOW},
    {"sound", TT_VISUAL, VISUAL_SOUND},
    {"stretch", TT_VISUAL, VISUAL_STRETCH},
    {"to", TT_VISUAL, VISUAL_TO},
    {"top", TT_VISUAL, VISUAL_TOP},
    {"up", TT_VISUAL, VISUAL_UP},
    {"venetian", TT_VISUAL, VISUAL_VENETIAN},
    {"very", TT_VISUAL, VISUAL_VERY},
    {"white", TT_VISUAL, VISUAL_WHITE},
    {"wipe", TT_VISUAL, VISUAL_WIPE},
    {"with", TT_VISUAL, VISUAL_WITH},
    {"zoom", TT_VISUAL, VISUAL_ZOOM},
};

static_assert(sorted(visual_table), "visual_table in byte order");

// clang-format on

} // namespace

// Indexed by Script_point, so the order here must follow that enumeration and match table_sizes
// entry for entry. The compiler doesn't check it: a swapped pair would search the wrong table, and
// a missing initialiser would just leave a null pointer at the end. The merged tables need data()
// because a std::array doesn't convert to a pointer.
const LT *const table_pointers[KX_NUM_SCRIPT_POINTS] = {
    accept_table,     ae_table,         ask_table,     command_table.data(), convert_table,
    encryption_table, exit_table,       export_table,  factor_table.data(),  find_table,
    flip_table,       go_table,         handler_table, insert_table,         lock_table,
    mark_table,       mode_table,       move_table,    open_table,           play_table,
    record_table,     repeat_table,     reset_table,   show_table,           sort_table,
    ssl_table,        start_table,      sugar_table,   there_table,          tool_table,
    unit_table,       validation_table, visual_table,
};

// Entry counts, not bytes, in the same order as table_pointers. A count that doesn't match its
// pointer would hide words or let the search read past the table. A table too large for uint16_t
// can't slip through, since a constant that doesn't fit is an error inside braces.
const uint16_t table_sizes[KX_NUM_SCRIPT_POINTS] = {
    std::size(accept_table),  std::size(ae_table),         std::size(ask_table),
    std::size(command_table), std::size(convert_table),    std::size(encryption_table),
    std::size(exit_table),    std::size(export_table),     std::size(factor_table),
    std::size(find_table),    std::size(flip_table),       std::size(go_table),
    std::size(handler_table), std::size(insert_table),     std::size(lock_table),
    std::size(mark_table),    std::size(mode_table),       std::size(move_table),
    std::size(open_table),    std::size(play_table),       std::size(record_table),
    std::size(repeat_table),  std::size(reset_table),      std::size(show_table),
    std::size(sort_table),    std::size(ssl_table),        std::size(start_table),
    std::size(sugar_table),   std::size(there_table),      std::size(tool_table),
    std::size(unit_table),    std::size(validation_table), std::size(visual_table),
};

// Binary search for a whole word in one table. The match is case-sensitive, so "Card" isn't found
// where "card" is. The result points into the constant table: it stays valid for the life of the
// program and must not be freed. Null means the word isn't in that table.
const LT *KX_lookup_keyword(Script_point table, const char *word)
{
    // The casts let one comparison reject values past the end and negative ones, which become very
    // large when unsigned. The null test has to come first as well, since strcmp can't take a null
    // pointer.
    if ((unsigned)table >= (unsigned)KX_NUM_SCRIPT_POINTS || word == nullptr)
        return nullptr;
    // Indexing is sound from here on, as the table number was checked above.
    const LT *entries = table_pointers[table];
    // If the word is in the table, its index lies between low and high inclusive; each step below
    // keeps that true.
    int low = 0;
    // Signed on purpose: high becomes -1 when the table has no entries, or when the word sorts
    // before the first one, and the loop condition then ends the search. An unsigned index would
    // wrap around instead.
    int high = (int)table_sizes[table] - 1;
    // In go_table, with 9 entries, "home" is compared with entry 4 ("forward"), low becomes 5, and
    // entry 6 matches. For "goo" the probes are 4, 6 and 5, after which high is 4, below low, and
    // the search ends.
    while (low <= high) {
        // The sum can't overflow an int, as a 16-bit count keeps both indices below 65535.
        int mid = (low + high) / 2;
        // strcmp must order words exactly as compare() does, because compare() is what the build
        // used to verify the tables.
        int cond = strcmp(word, entries[mid].token);
        // The whole entry is returned, as callers need its type and number, and in sugar_table
        // even its token.
        if (cond == 0)
            return &entries[mid];
        // mid itself is left out of the new range in both cases, so the range shrinks at every
        // step and the loop ends.
        if (cond < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    // The range is empty, so the word isn't a keyword in this table; it may still be one in
    // another.
    return nullptr;
}
