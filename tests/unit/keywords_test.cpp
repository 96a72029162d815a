// The keyword tables: byte-order sorting (binary search), the type and number of sample words
// of every table, and the vocabulary lists that the command and function words come from.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "arith.h"
#include "binaryfuncs.h"
#include "choose.h"
#include "clipboard.h"
#include "compressfuncs.h"
#include "controlstruct.h"
#include "convert.h"
#include "create.h"
#include "datefuncs.h"
#include "delete.h"
#include "devicefuncs.h"
#include "dialogs.h"
#include "digestfuncs.h"
#include "doreturn.h"
#include "encryption.h"
#include "eventfuncs.h"
#include "export.h"
#include "expression.h"
#include "factory.h"
#include "filefuncs.h"
#include "filter.h"
#include "find.h"
#include "formatfuncs.h"
#include "geomfuncs.h"
#include "groupselect.h"
#include "imagecommands.h"
#include "import.h"
#include "introspection.h"
#include "keywords.h"
#include "kill.h"
#include "library.h"
#include "mathfuncs.h"
#include "mediacmds.h"
#include "messagefuncs.h"
#include "move.h"
#include "navigation.h"
#include "netcommands.h"
#include "netfuncs.h"
#include "objectfuncs.h"
#include "offsetfuncs.h"
#include "openclose.h"
#include "print.h"
#include "processfuncs.h"
#include "proxyfuncs.h"
#include "putget.h"
#include "readwrite.h"
#include "regexfuncs.h"
#include "replace.h"
#include "resourcefuncs.h"
#include "savestack.h"
#include "send.h"
#include "set.h"
#include "showhide.h"
#include "sort.h"
#include "splitcombine.h"
#include "statement.h"
#include "statfuncs.h"
#include "syntheticinput.h"
#include "sysfuncs.h"
#include "textfuncs.h"
#include "urlcommands.h"
#include "visualeffect.h"
#include "vocabulary.h"
#include "wait.h"
#include "windowmodes.h"

namespace
{

// Checks the keyword tables against themselves, against the vocabulary lists and against the
// factory. A table is an array of LT entries (token, type, which), reached through table_pointers
// and table_sizes by Script_point, and KX_lookup_keyword turns a table and a word into the address
// of an entry. Some tests walk whole tables for order, gaps and stray types; others expand the
// word-list macros, so that list rows, table entries and the classes made by KXN_new_statement and
// KXN_new_function are compared in both directions. Samples with literal numbers pin the values
// themselves. The tests read the tables without changing them and need no order among themselves.
struct Expect {
    Script_point table;
    const char *word;
    int type;
    int which;
};

} // namespace

// Comparing neighbours is enough for a whole table, since byte order is transitive. Because the
// comparison is strict, a word entered twice in one table fails here too.
TEST(KeywordTables, SortedInByteOrderAndLowerCase)
{
    for (int i = 0; i < KX_NUM_SCRIPT_POINTS; i++) {
        const LT *t = table_pointers[i];
        for (int j = 0; j < table_sizes[i]; j++) {
            // The first entry has no predecessor to compare with.
            if (j > 0) {
                // strcmp compares bytes as unsigned, so the operator "\xB2" belongs after the
                // words that begin with a letter, not before them as a signed comparison would put
                // it.
                EXPECT_LT(strcmp(t[j - 1].token, t[j].token), 0) << "table " << i << " at " << t[j].token;
            }
            // Only the ASCII capitals are refused; digits, operators and bytes above 0x7F pass.
            for (const char *p = t[j].token; *p; p++)
                EXPECT_FALSE(*p >= 'A' && *p <= 'Z') << t[j].token;
            // An empty token as the first entry would still satisfy the order check, so it needs a
            // check of its own.
            EXPECT_NE(t[j].token[0], '\0');
        }
    }
}

// Compares addresses, not contents: the look-up must return the very entry of the table that was
// asked for, so an equal word found in another table would fail.
TEST(KeywordTables, EveryWordIsFoundInItsOwnTable)
{
    for (int i = 0; i < KX_NUM_SCRIPT_POINTS; i++) {
        const LT *t = table_pointers[i];
        for (int j = 0; j < table_sizes[i]; j++)
            EXPECT_EQ(KX_lookup_keyword((Script_point)i, t[j].token), &t[j]) << t[j].token;
    }
    // The misses probe different places of the search. The empty word sorts before the whole
    // table, while "zzzz" falls after the lower-case words but still before the entries that start
    // with a high byte, such as "\xAD".
    EXPECT_EQ(KX_lookup_keyword(SP_FACTOR, ""), nullptr);
    EXPECT_EQ(KX_lookup_keyword(SP_FACTOR, "zzzz"), nullptr);
    EXPECT_EQ(KX_lookup_keyword(SP_FACTOR, "!"), nullptr);
    EXPECT_EQ(KX_lookup_keyword(SP_FACTOR, "Abs"), nullptr); // look-ups take lower-case words
    // SP_VISUAL is 32, so this number lies just above it. The look-up has to answer nullptr
    // instead of using it as an index.
    EXPECT_EQ(KX_lookup_keyword((Script_point)33, "abs"), nullptr);
}

TEST(KeywordTables, EveryStatementNumberHasAWordExceptTheUnusedOnes)
{
    // Statements numbers 1 to 128 all have a word except 84 and 115; no statement word carries
    // 0, 84 or 115, and the command table's other words are the control words.
    bool seen[129] = {};
    // The pass over the table marks each statement number that has a word; the loop after it
    // compares the marks with the expected gaps. Synonyms simply mark the same slot again: "new"
    // and "create" both set seen[19].
    for (int j = 0; j < table_sizes[SP_COMMAND]; j++) {
        const LT &e = table_pointers[SP_COMMAND][j];
        if (e.type == TT_STATEMENT) {
            // This must be an ASSERT: it leaves the test before a number outside 1 to 128 is used
            // as an index into the 129 slots of seen.
            ASSERT_TRUE(e.which >= 1 && e.which <= 128) << e.token;
            seen[e.which] = true;
        } else {
            // The control words are told apart by their type alone, so their number stays 0. A new
            // control word type in the command table has to be added to this condition.
            EXPECT_TRUE(e.type == TT_CASE || e.type == TT_CATCH || e.type == TT_DEFAULT ||
                        e.type == TT_THEN || e.type == TT_ELSE || e.type == TT_END || e.type == TT_FINALLY)
                << e.token;
            EXPECT_EQ(e.which, 0) << e.token;
        }
    }
    // Both directions are tested at once: a number that lost its word fails, and so does 84 or 115
    // if it gains one.
    for (int i = 1; i <= 128; i++)
        EXPECT_EQ(seen[i], i != 84 && i != 115) << i;
}

// Every row of the vocabulary lists is an entry of its keyword table, with its type and number,
// and the factory makes the row's class for it.
TEST(Vocabulary, EveryRowIsAKeywordAndReachesItsClass)
{
    // Holds one list row next to what the factory made for it. The type_info members can be
    // references because the objects that typeid yields live until the program ends.
    struct Row {
        const char *word;
        int number;
        const std::type_info &made;
        const std::type_info &listed;
    };
    // An ASSERT inside the lambda returns from the lambda only, so a word missing from the table
    // ends the check of its own row and the following rows are still checked.
    auto check = [](Script_point table, Token_type type, const Row &r) {
        // The trace adds the word to the failure messages below, which would otherwise all point
        // at the same lines for every row.
        SCOPED_TRACE(r.word);
        const LT *e = KX_lookup_keyword(table, r.word);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->type, type);
        EXPECT_EQ(e->which, r.number);
        // The comparison is between the types themselves; name() is implementation-defined text
        // and serves only the message.
        EXPECT_EQ(r.made, r.listed) << r.made.name() << " made, " << r.listed.name() << " listed";
    };
// Expanded once per list row. The braces give each row its own s, which is deleted at the end of
// the row. typeid(*s) yields the class of the object actually made, while typeid(cls) names the
// listed class and needs its complete definition, hence the many class headers included above.
#define KX_COMMAND_CHECK(word, number, cls, header)                                                          \
    {                                                                                                        \
        std::unique_ptr<KXStatement> s(KXN_new_statement(number));                                           \
        check(SP_COMMAND, TT_STATEMENT, Row{word, number, typeid(*s), typeid(cls)});                         \
    }
    KX_COMMAND_WORDS(KX_COMMAND_CHECK)
#undef KX_COMMAND_CHECK
#define KX_FUNCTION_CHECK(word, number, cls, header)                                                         \
    {                                                                                                        \
        std::unique_ptr<KXExpression> f(KXN_new_function(number));                                           \
        check(SP_FACTOR, TT_FUNCTION, Row{word, number, typeid(*f), typeid(cls)});                           \
    }
    KX_FUNCTION_WORDS(KX_FUNCTION_CHECK)
#undef KX_FUNCTION_CHECK
}

// The other way round: every statement or function word of the keyword tables has its row, so
// nothing reaches the factory that the lists do not name.
TEST(Vocabulary, EveryStatementAndFunctionWordHasARow)
{
    // The sets hold the listed words without their numbers and classes, since the test before this
    // one already checks those.
    std::set<std::string> commands, functions;
// The trailing semicolon belongs to the macro, because the list puts its expansions one after
// another as statements.
#define KX_COMMAND_ROW_WORD(word, number, cls, header) commands.insert(word);
    KX_COMMAND_WORDS(KX_COMMAND_ROW_WORD)
#undef KX_COMMAND_ROW_WORD
#define KX_FUNCTION_ROW_WORD(word, number, cls, header) functions.insert(word);
    KX_FUNCTION_WORDS(KX_FUNCTION_ROW_WORD)
#undef KX_FUNCTION_ROW_WORD
    struct Table {
        // Pairs a keyword table with the entry type that concerns it and with the listed words.
        // The sets are held by reference and outlive the loop.
        Script_point table;
        Token_type type;
        const std::set<std::string> &rows;
    };
    for (const Table &t :
         {Table{SP_COMMAND, TT_STATEMENT, commands}, Table{SP_FACTOR, TT_FUNCTION, functions}}) {
        size_t words = 0;
        for (int j = 0; j < table_sizes[t.table]; j++) {
            const LT &e = table_pointers[t.table][j];
            // Entries of other types, such as the control words of the command table or the
            // properties and operators of the factor table, have no row in these two lists.
            if (e.type != t.type)
                continue;
            words++;
            EXPECT_EQ(t.rows.count(e.token), 1u) << e.token;
        }
        // Tokens within a table are distinct and each was just looked for in the set, so equal
        // counts mean equal sets. A listed word without a table entry would make the set larger
        // than the count.
        EXPECT_EQ(words, t.rows.size()) << "table " << t.table;
    }
}

// Synonyms share a number; the factory must give every word of one number the same class, and
// the plain base nodes only to numbers without a word.
TEST(Vocabulary, NumbersWithoutAWordGiveThePlainBase)
{
    // The numbers cover the gaps 84 and 115, both sides of the range 1 to 128, and a value far
    // outside it. The factory has to return an object even for these, since the result is
    // dereferenced; comparing the exact type means that a derived class fails.
    for (int n : {0, 84, 115, 129, -1, 30000}) {
        std::unique_ptr<KXStatement> s(KXN_new_statement(n));
        EXPECT_EQ(typeid(*s), typeid(KXStatement)) << n;
    }
    // The same for functions: 95, 96, 173 and 233 are the gaps within 1 to 240, and 241 is the
    // first number past the end.
    for (int n : {0, 95, 96, 173, 233, 241, -1, 30000}) {
        std::unique_ptr<KXExpression> f(KXN_new_function(n));
        EXPECT_EQ(typeid(*f), typeid(KXExpression)) << n;
    }
}

// Types and numbers are spelled out here, so renumbering an entry shows up even if the lists and
// the tables change together.
TEST(KeywordTables, SampleEntries)
{
    // The same word may mean different things in different tables. "back" is number 0 in
    // SP_INSERT, 2 in SP_PLAY and a chunk with number 2 in SP_GO; "private" is a TT_HANDLER word
    // in SP_HANDLER but statement 100 in SP_COMMAND. A sample therefore always needs its table.
    const Expect cases[] = {
        // small tables
        {SP_ACCEPT, "datagrams", 0, 1},
        {SP_ACCEPT, "secure", 0, 2},
        {SP_AE, "returnid", 0, 6},
        {SP_ASK, "information", 0, 7},
        {SP_ASK, "program", 0, 10},
        {SP_ASK, "setup", 0, 20},
        {SP_CONVERT, "english", TT_CHUNK, 1000},
        {SP_CONVERT, "system", TT_CHUNK, 2000},
        {SP_CONVERT, "dateitems", TT_CHUNK, 6},
        {SP_ENCRYPTION, "publickey", 0, 8},
        {SP_EXIT, "kinetrix", 0, 1},
        {SP_EXIT, "switch", 0, 3},
        {SP_EXPORT, "ulaw", 0, 15},
        {SP_EXPORT, "pnm", 0, 6},
        {SP_FIND, "chars", TT_CHUNK, 4},
        {SP_FIND, "whole", TT_CHUNK, 2},
        {SP_FLIP, "vertical", 0, 2},
        {SP_GO, "back", TT_CHUNK, 2},
        {SP_GO, "recent", TT_CHUNK, 8},
        {SP_HANDLER, "constant", TT_VARIABLE, 16},
        {SP_HANDLER, "global", TT_VARIABLE, 43},
        {SP_HANDLER, "var", TT_VARIABLE, 56},
        {SP_HANDLER, "private", TT_HANDLER, 5},
        {SP_HANDLER, "setprop", TT_HANDLER, 4},
        {SP_INSERT, "back", 0, 0},
        {SP_INSERT, "front", 0, 1},
        {SP_LOCK, "error", 0, 3},
        {SP_LOCK, "screen", 0, 8},
        {SP_MARK, "where", 0, 5},
        {SP_MODE, "binary", 0, 7},
        {SP_MODE, "updating", 0, 5},
        {SP_MOVE, "waiting", 0, 2},
        {SP_OPEN, "stdout", 0, 10},
        {SP_OPEN, "socket", 0, 7},
        {SP_PLAY, "back", 0, 2},
        {SP_PLAY, "videoclip", 0, 12},
        {SP_RECORD, "sound", 0, 4},
        {SP_REPEAT, "with", 0, 7},
        {SP_REPEAT, "forever", 0, 3},
        {SP_RESET, "templatevideoclip", 0, 15},
        {SP_SHOW, "window", 0, 14},
        {SP_SHOW, "bkgnd", 0, 3},
        {SP_SORT, "in", 0, 1},
        {SP_SORT, "datetime", 0, 10},
        {SP_SSL, "verification", 0, 2},
        {SP_START, "using", 0, 7},
        {SP_SUGAR, "nothing", 0, 1},
        {SP_SUGAR, "without", TT_PREP, 12},
        {SP_SUGAR, "callback", TT_CHUNK, 0},
        {SP_THERE, "url", 0, 4},
        {SP_TOOL, "tool", 10, 0},
        {SP_TOOL, "select", TT_TOOL, 24},
        {SP_TOOL, "player", TT_TOOL, 22},
        {SP_TOOL, "can", TT_TOOL, 0},
        {SP_UNIT, "uint8s", 0, 15},
        {SP_UNIT, "key", 0, 17},
        {SP_VALIDATION, "rectangle", 0, 8},
        {SP_VALIDATION, "an", 0, 0},
        {SP_VISUAL, "option", TT_VISUAL, 45},
        {SP_VISUAL, "slowly", TT_VISUAL, 31},
        {SP_VISUAL, "grey", TT_VISUAL, 39},
        // command table
        {SP_COMMAND, "put", TT_STATEMENT, 79},
        {SP_COMMAND, "new", TT_STATEMENT, 19},
        {SP_COMMAND, "create", TT_STATEMENT, 19},
        {SP_COMMAND, "clear", TT_STATEMENT, 25},
        {SP_COMMAND, "release", TT_STATEMENT, 110},
        {SP_COMMAND, "dehilite", TT_STATEMENT, 121},
        {SP_COMMAND, "on", TT_STATEMENT, 100},
        {SP_COMMAND, "private", TT_STATEMENT, 100},
        {SP_COMMAND, "write", TT_STATEMENT, 128},
        {SP_COMMAND, "case", TT_CASE, 0},
        {SP_COMMAND, "catch", TT_CATCH, 0},
        {SP_COMMAND, "default", TT_DEFAULT, 0},
        {SP_COMMAND, "then", TT_THEN, 0},
        {SP_COMMAND, "else", TT_ELSE, 0},
        {SP_COMMAND, "end", TT_END, 0},
        {SP_COMMAND, "finally", TT_FINALLY, 0},
        // factor table
        {SP_FACTOR, "the", TT_THE, 0},
        {SP_FACTOR, "second", TT_CHUNK, 11},
        {SP_FACTOR, "this", TT_CHUNK, 9},
        {SP_FACTOR, "wd", TT_CHUNK, 41},
        {SP_FACTOR, "menuitem", TT_CHUNK, 61},
        {SP_FACTOR, "byte", TT_CHUNK, 65},
        {SP_FACTOR, "layers", TT_CLASS, 48},
        {SP_FACTOR, "marked", TT_CLASS, 46},
        {SP_FACTOR, "epss", TT_CLASS, 55},
        {SP_FACTOR, "there", TT_UNOP, 5},
        {SP_FACTOR, "no", TT_UNOP, 2},
        {SP_FACTOR, "wrap", TT_BINOP, 27},
        {SP_FACTOR, "ends", TT_BINOP, 29},
        {SP_FACTOR, "\xB2", TT_BINOP, 15},
        {SP_FACTOR, "\xAD", TT_BINOP, 19},
        {SP_FACTOR, "+", TT_BIN_OR_UNOP, 10},
        {SP_FACTOR, ")", TT_RPAREN, 0},
        {SP_FACTOR, "onto", TT_PREP, 7},
        {SP_FACTOR, "aligned", TT_PREP, 14},
        {SP_FACTOR, "on", TT_OF, 9},
        {SP_FACTOR, "in", TT_IN, 6},
        {SP_FACTOR, "rel", TT_TO, 10},
        {SP_FACTOR, "from", TT_FROM, 5},
        {SP_FACTOR, "ctrlkey", TT_FUNCTION, 34},
        {SP_FACTOR, "altkey", TT_FUNCTION, 145},
        {SP_FACTOR, "millisecs", TT_FUNCTION, 119},
        {SP_FACTOR, "arraydecode", TT_FUNCTION, 240},
        {SP_FACTOR, "templatebutton", TT_FUNCTION, 202},
        {SP_FACTOR, "templatewidget", TT_FUNCTION, 214},
        {SP_FACTOR, "screenrects", TT_FUNCTION, 170},
        {SP_FACTOR, "short", TT_PROPERTY, 1},
        {SP_FACTOR, "working", TT_PROPERTY, 8},
        {SP_FACTOR, "itemdel", TT_PROPERTY, 12},
        {SP_FACTOR, "stacksinuse", TT_PROPERTY, 193},
        {SP_FACTOR, "name", TT_PROPERTY, 194},
        {SP_FACTOR, "id", TT_PROPERTY, 198},
        {SP_FACTOR, "hilighted", TT_PROPERTY, 422},
        {SP_FACTOR, "textdata", TT_PROPERTY, 523},
        {SP_FACTOR, "parentscript", TT_PROPERTY, 544},
        {SP_FACTOR, "underlinelinks", TT_PROPERTY, 173},
    };
    for (const auto &c : cases) {
        const LT *e = KX_lookup_keyword(c.table, c.word);
        // Stops the whole test at the first missing word, because the lines below dereference the
        // entry.
        ASSERT_NE(e, nullptr) << "table " << c.table << " word " << c.word;
        EXPECT_EQ(e->type, c.type) << c.word;
        EXPECT_EQ(e->which, c.which) << c.word;
    }
}

TEST(KeywordTables, WordsAreKeywordsOnlyWhereTheirTableSaysSo)
{
    // "back" is a keyword of SP_GO, SP_INSERT and SP_PLAY, yet an expression or a statement may
    // use it as an ordinary name.
    EXPECT_EQ(KX_lookup_keyword(SP_FACTOR, "back"), nullptr);
    EXPECT_EQ(KX_lookup_keyword(SP_COMMAND, "back"), nullptr);
    EXPECT_EQ(KX_lookup_keyword(SP_FACTOR, "tool") != nullptr, true); // the tool property
    EXPECT_EQ(KX_lookup_keyword(SP_FACTOR, "tool")->type, TT_PROPERTY);
    EXPECT_EQ(KX_lookup_keyword(SP_FACTOR, "tool")->which, P_TOOL);
    // "without" is a preposition in SP_SUGAR only as far as this pair of tables goes; the factor
    // table must not know it.
    EXPECT_EQ(KX_lookup_keyword(SP_FACTOR, "without"), nullptr);
    // The word belongs to a function although an enumerator P_OWNER exists: its number, 328, is
    // one of the property numbers that have no word.
    EXPECT_EQ(KX_lookup_keyword(SP_FACTOR, "owner")->type, TT_FUNCTION);
}

TEST(KeywordTables, FunctionAndPropertyNumbersHaveNoGaps)
{
    // Every Functions number from 1 to 240 has a word except 95, 96, 173 and 233; every
    // Properties number from 1 to 544 except 161, 195-197, 199-201, 285 and 328-333.
    bool fn[241] = {}, pr[545] = {};
    // One pass fills both arrays. Each has one slot more than its highest number so that the
    // number itself is the index, and slot 0 stays unused.
    for (int j = 0; j < table_sizes[SP_FACTOR]; j++) {
        const LT &e = table_pointers[SP_FACTOR][j];
        if (e.type == TT_FUNCTION) {
            // Guards the write to fn, as the assertion further down does for pr: a number out of
            // range ends the test before it is used as an index.
            ASSERT_TRUE(e.which >= 1 && e.which <= 240) << e.token;
            fn[e.which] = true;
        } else if (e.type == TT_PROPERTY) {
            ASSERT_TRUE(e.which >= 1 && e.which <= 544) << e.token;
            pr[e.which] = true;
        }
    }
    for (int i = 1; i <= 240; i++)
        EXPECT_EQ(fn[i], !(i == 95 || i == 96 || i == 173 || i == 233)) << i;
    for (int i = 1; i <= 544; i++) {
        // The numbers without a property word are not free for new properties: P_SHORT_NAME is
        // 195, P_LONG_ID 201, P_OWNER 328 and P_CUSTOM 332. 198 lies between two of the gaps and
        // does have a word, "id".
        bool none = i == 161 || (i >= 195 && i <= 197) || (i >= 199 && i <= 201) || i == 285 ||
                    (i >= 328 && i <= 333);
        EXPECT_EQ(pr[i], !none) << i;
    }
}

// Pins enumerators to literal values, including some that no keyword table can check because no
// word carries their number.
TEST(KeywordEnumerations, NumbersAsListed)
{
    EXPECT_EQ(P_SHORT, 1);
    EXPECT_EQ(P_ABBREVIATED, 2);
    EXPECT_EQ(P_LONG, 3);
    EXPECT_EQ(P_HILITE, 422);
    // A synonym shares the number of the word it stands for, so code that switches on the number
    // handles both spellings.
    EXPECT_EQ(P_HIGHLIGHT, 422);
    EXPECT_EQ(P_DISABLED, 238);
    EXPECT_EQ(P_NAME, 194);
    EXPECT_EQ(P_SHORT_NAME, 195);
    EXPECT_EQ(P_LONG_ID, 201);
    EXPECT_EQ(P_OWNER, 328);
    EXPECT_EQ(P_CUSTOM, 332);
    EXPECT_EQ(P_BEHAVIOR, 544);
    EXPECT_EQ(CT_STACK, 41);
    EXPECT_EQ(CT_CHARACTER, 65);
    EXPECT_EQ(CT_MARKED, 46);
    EXPECT_EQ(PT_WITHOUT, 12);
    EXPECT_EQ(PT_ALIGNED, 14);
    EXPECT_EQ(O_ENDS_WITH, 29);
    EXPECT_EQ(F_CTRLKEY, 34);
    EXPECT_EQ(F_TEMPLATEWIDGET, 214);
    EXPECT_EQ(S_WRITE, 128);
    EXPECT_EQ(S_UNHILITE, S_DEHILITE);
    EXPECT_EQ(SP_VISUAL, 32);
    EXPECT_EQ(TT_VISUAL, 30);
}

// The property list makes the enumerators and the factor table's property words from one row
// each: every word of the list is in the factor table as a property of its row's number, the
// enumerator is the upper-cased word, and the factor table holds no property word the list
// does not. The numbers are those stack files and keyword tables rely on.
TEST(PropertyList, EveryWordIsTheEnumeratorOfItsName)
{
    // Keeps the enumerator both as text and as a value, so that its spelling and its number can be
    // checked separately.
    struct Row {
        const char *word;
        const char *name;
        int number;
        Properties which;
    };
// #name gives the enumerator's name as a string and P_##name the enumerator itself, so a list row
// without an enumerator does not compile. The trailing comma separates the array elements.
#define KX_PROPERTY_TEST_ROW(word, name, number) {word, #name, number, P_##name},
    const Row rows[] = {KX_PROPERTY_WORDS(KX_PROPERTY_TEST_ROW)};
#undef KX_PROPERTY_TEST_ROW
    std::set<std::string> words;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.word);
        std::string upper;
        // The cast matters for bytes above 0x7F: toupper is undefined for negative values, which a
        // plain char may hold.
        for (const char *c = row.word; *c != '\0'; c++)
            upper += char(std::toupper((unsigned char)*c));
        EXPECT_EQ(upper, row.name);
        EXPECT_EQ(int(row.which), row.number);
        const LT *e = KX_lookup_keyword(SP_FACTOR, row.word);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->type, TT_PROPERTY);
        EXPECT_EQ(int(e->which), row.number);
        words.insert(row.word);
    }
    // The loop above went from the list to the table; this one goes from the table back to the
    // list and catches a property word that has no row.
    for (int j = 0; j < table_sizes[SP_FACTOR]; j++) {
        const LT &e = table_pointers[SP_FACTOR][j];
        if (e.type == TT_PROPERTY) {
            EXPECT_EQ(words.count(e.token), 1u) << e.token << " is a property word the list lacks";
        }
    }

    // A handful of fixed numbers, across the adjectives, the global and the object properties,
    // synonyms and the neighbours of the numbers without a word.
    const std::pair<Properties, int> fixed[] = {
        {P_ABBR, 2},           {P_DETAILED, 3},         {P_WORKING, 8},       {P_CASESENSITIVE, 9},
        {P_ITEMDELIMITER, 12}, {P_DIRECTORY, 41},       {P_JPEGQUALITY, 160}, {P_PAINTCOMPRESSION, 162},
        {P_SHOWGROUPS, 173},   {P_UNDERLINELINKS, 173}, {P_STACKSINUSE, 193}, {P_ID, 198},
        {P_ALTID, 202},        {P_TEXTCOLOR, 216},      {P_CANTABORT, 284},   {P_CANTDELETE, 286},
        {P_FREESIZE, 327},     {P_CUSTOMKEYS, 334},     {P_TEXTDATA, 523},    {P_PARENTSCRIPT, 544},
    };
    // The row checks cannot notice a number changed in the list itself, because the enumerator and
    // the table entry follow it. These literals can. P_SHOWGROUPS and P_UNDERLINELINKS both stand
    // for 173, being synonyms.
    for (const auto &f : fixed)
        EXPECT_EQ(int(f.first), f.second);
}
