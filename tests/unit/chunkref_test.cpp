// Chunk and object references: the parse trees of text chunks, ordinals, ranges, object
// references of every kind and the special objects, destination containers, the parse errors
// with their positions, and the component helpers.

#include "audioclip.h"
#include "card.h"
#include "chunk.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "group.h"
#include "handler.h"
#include "literal.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stack.h"
#include "util.h"
#include "varref.h"
#include "videoclip.h"

#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

std::string str(const KXString &s)
{
    return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
}

class ChunkParseTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        KXU_initcasetables();
        if (KXperror == nullptr)
            KXperror = new KXError;
        if (KXeerror == nullptr)
            KXeerror = new KXError;
    }
    void SetUp() override
    {
        KXperror->clear();
        KXerrorlock = 0;
        KXexplicitvariables = false;
        handler = std::make_unique<KXHandler>(HT_MESSAGE);
    }
    void TearDown() override { KXexplicitvariables = false; }
    // The lists made for the suite go with it: the next suite makes its own.
    static void TearDownTestSuite()
    {
        delete KXperror;
        delete KXeerror;
        KXperror = KXeerror = nullptr;
    }

    // Parses one reference from text inside a handler being compiled; the lexer stays for
    // inspection of what follows.
    Parse_stat parse(const char *text, uint8_t container = 0)
    {
        scripts.push_back(std::make_unique<std::string>(text));
        sp = std::make_unique<KXScriptPoint>(nullptr, nullptr, scripts.back()->c_str());
        sp->sethandler(handler.get());
        ref = std::make_unique<KXChunk>(container);
        return ref->parse(*sp, false);
    }
    static std::string perrors() { return str(KXperror->getsvalue()); }

    std::string script;
    std::vector<std::unique_ptr<std::string>> scripts; // the parsed texts outlive the references
    std::unique_ptr<KXHandler> handler;
    std::unique_ptr<KXScriptPoint> sp;
    std::unique_ptr<KXChunk> ref;
};

// An expression as text: numbers and literals by their value, variables as "var".
std::string expr(KXExpression *e)
{
    if (e == nullptr)
        return "_";
    if (dynamic_cast<KXVarref *>(e) != nullptr)
        return "var";
    if (dynamic_cast<KXChunk *>(e) != nullptr)
        return "chunk";
    KXExecPoint ep;
    if (e->eval(ep) != ES_NORMAL)
        return "?";
    return str(ep.getsvalue());
}

// One component: "kind:position(start[,end])" with "/scope" when the component has one.
std::string comp(KXCRef *c)
{
    if (c == nullptr)
        return "-";
    std::string s = std::to_string(int(c->otype));
    if (c->etype != CT_UNDEFINED)
        s += "/" + std::to_string(int(c->etype));
    s += ":" + std::to_string(int(c->ptype));
    if (c->startpos != nullptr || c->endpos != nullptr) {
        s += "(" + expr(c->startpos);
        if (c->endpos != nullptr)
            s += "," + expr(c->endpos);
        s += ")";
    }
    return s;
}

std::string complist(KXCRef *c)
{
    if (c == nullptr)
        return "-";
    std::string s;
    for (; c != nullptr; c = c->next)
        s += (s.empty() ? "" : " ") + comp(c);
    return s;
}

// The whole reference: kind, then its components from the outermost to the innermost.
std::string tree(KXChunk *r)
{
    std::string s = "kind " + std::to_string(r->desttype);
    if (r->url != nullptr)
        s += " url " + comp(r->url);
    if (r->stack != nullptr)
        s += " stack " + complist(r->stack);
    if (r->background != nullptr)
        s += " bg " + comp(r->background);
    if (r->card != nullptr)
        s += " card " + comp(r->card);
    if (r->group != nullptr)
        s += " group " + complist(r->group);
    if (r->object != nullptr)
        s += " obj " + comp(r->object);
    if (r->cline != nullptr)
        s += " line " + comp(r->cline);
    if (r->item != nullptr)
        s += " item " + comp(r->item);
    if (r->word != nullptr)
        s += " word " + comp(r->word);
    if (r->token != nullptr)
        s += " token " + comp(r->token);
    if (r->character != nullptr)
        s += " char " + comp(r->character);
    if (r->source != nullptr)
        s += " source " + expr(r->source);
    if (r->destvar != nullptr)
        s += " dest";
    if (r->marked)
        s += " marked";
    return s;
}

// ---- 1. text chunks, ordinals and ranges ------------------------------------------------------

TEST_F(ChunkParseTest, TextAndObjectTrees)
{
    struct Case {
        const char *text;
        const char *tree;
    } cases[] = {
        // Three text components inside a field.
        {"char 3 to 5 of word 2 of line 1 of field \"x\"",
         "kind 0 obj 58:27(x) line 61:27(1) word 63:27(2) char 65:28(3,5)"},
        {"char 2 of word 3 of line 4 of x", "kind 3 line 61:27(4) word 63:27(3) char 65:27(2) source var"},
        {"item 2 to 4 of \"a,b,c,d\"", "kind 3 item 62:28(2,4) source a,b,c,d"},
        {"item -1 of \"a,b\"", "kind 3 item 62:27(-1) source a,b"},
        {"char -3 to -1 of \"abcdef\"", "kind 3 char 65:28(-3,-1) source abcdef"},
        // Whole expressions for text positions, one factor for objects.
        {"word 1 + 1 of \"a b\"", "kind 3 word 63:27(2) source a b"},
        {"token 2 in \"a b\"", "kind 3 token 64:27(2) source a b"},
        // Ordinals: no start expression.
        {"the last line of \"a\"", "kind 3 line 61:20 source a"},
        {"middle item of \"a,b,c\"", "kind 3 item 62:23 source a,b,c"},
        {"any char of \"ab\"", "kind 3 char 65:24 source ab"},
        // A range whose first bound is an ordinal: first to tenth count from the start, last from the end.
        {"first char to 3 of \"abcd\"", "kind 3 char 65:28(1,3) source abcd"},
        {"last char to -1 of \"abcd\"", "kind 3 char 65:28(-1,-1) source abcd"},
        {"third word to 5 of \"a\"", "kind 3 word 63:28(3,5) source a"},
        // Objects by expression, id and ordinal, with nested owners outermost first.
        {"button 1 of group 2 of group 3", "kind 0 group 47:27(3) 47:27(2) obj 49:27(1)"},
        {"stack \"a\" of stack \"b\"", "kind 0 stack 41:27(b) 41:27(a)"},
        {"button id 12", "kind 0 obj 49:26(12)"},
        {"button 12", "kind 0 obj 49:27(12)"},
        {"button \"OK\"", "kind 0 obj 49:27(OK)"},
        {"field 2", "kind 0 obj 58:27(2)"},
        {"card field 3", "kind 0 obj 58/45:27(3)"},
        {"bg button 1", "kind 0 obj 49/44:27(1)"},
        {"cd btn id 4 of bkgnd 2", "kind 0 bg 44:27(2) obj 49/45:26(4)"},
        {"card id 1002", "kind 0 card 45:26(1002)"},
        {"last card of stack \"s\"", "kind 0 stack 41:27(s) card 45:20"},
        {"this card", "kind 0 card 45:9"},
        {"recent card", "kind 0 card 45:8"},
        {"next background", "kind 0 bg 44:21"},
        {"marked card 2", "kind 0 card 45:27(2) marked"},
        {"field \"n\" of card 2 of stack \"s\"", "kind 0 stack 41:27(s) card 45:27(2) obj 58:27(n)"},
        {"graphic 1", "kind 0 obj 54:27(1)"},
        {"image \"i\" of group \"g\" of card 1", "kind 0 card 45:27(1) group 47:27(g) obj 53:27(i)"},
        {"control 3", "kind 0 obj 48:27(3)"},
        {"player 1", "kind 0 obj 52:27(1)"},
        {"scrollbar 1", "kind 0 obj 51:27(1)"},
        {"eps 1", "kind 0 obj 55:27(1)"},
        {"menu \"File\"", "kind 0 obj 50:27(File)"},
        {"audioclip \"a\"", "kind 0 obj 42:27(a)"},
        {"videoclip id 3", "kind 0 obj 43:26(3)"},
        {"widget \"w\" & \"x\"", "kind 0 obj 59:27(wx)"},
        {"url \"file:x\"", "kind 0 url 29:27(file:x)"},
        {"line 2 of url \"file:x\"", "kind 0 url 29:27(file:x) line 61:27(2)"},
        {"line 2 of field 1 of card 3", "kind 0 card 45:27(3) obj 58:27(1) line 61:27(2)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        KXperror->clear();
        ASSERT_EQ(parse(c.text), PS_NORMAL) << perrors();
        EXPECT_EQ(tree(ref.get()), c.tree);
        EXPECT_EQ(perrors(), "");
    }
}

// A complete object reference leaves what follows it to the caller.
TEST_F(ChunkParseTest, ReferenceStopsBeforeTheStatementsWords)
{
    struct Case {
        const char *text;
        const char *tree;
        const char *rest; // the next word after the reference
    } cases[] = {
        // After an object "to" belongs to the statement (set the name of button 1 to x).
        {"button 1 to x", "kind 0 obj 49:27(1)", "to"},
        {"field 2 into x", "kind 0 obj 58:27(2)", "into"},
        {"field 2 is empty", "kind 0 obj 58:27(2)", "is"},
        {"card 1 + 2", "kind 0 card 45:27(1)", "+"},
        {"field 1 in x", "kind 0 obj 58:27(1)", "in"},
        {"line 1 of x & \"y\"", "kind 3 line 61:27(1) source var", "&"},
        {"field 1 abs", "kind 0 obj 58:27(1)", "abs"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(parse(c.text), PS_NORMAL) << perrors();
        EXPECT_EQ(tree(ref.get()), c.tree);
        Symbol_type type;
        ASSERT_EQ(sp->next(type), PS_NORMAL);
        EXPECT_EQ(str(sp->gettoken()), c.rest);
    }
}

// ---- 2. special objects -----------------------------------------------------------------------

TEST_F(ChunkParseTest, SpecialObjects)
{
    struct Case {
        const char *text;
        int kind;
        int function;
    } cases[] = {
        {"me", CD_ME, F_ME},
        {"the target", CD_TARGET, F_TARGET},
        {"target()", CD_TARGET, F_TARGET},
        {"the menuObject", CD_MENUOBJECT, F_MENUOBJECT},
        {"the selectedObject", CD_SELECTED, F_SELECTEDOBJECT},
        {"the topStack", CD_TOPSTACK, F_TOPSTACK},
        {"the currentWindow", CD_TOPSTACK, F_TOPSTACK},
        {"the clickStack", CD_CLICKSTACK, F_CLICKSTACK},
        {"the mouseStack", CD_MOUSESTACK, F_MOUSESTACK},
        {"the templateButton", CD_TEMPLATE_BUTTON, F_TEMPLATEBUTTON},
        {"the templateCard", CD_TEMPLATE_CARD, F_TEMPLATECARD},
        {"the templateStack", CD_TEMPLATE_STACK, F_TEMPLATESTACK},
        {"the templateWidget", CD_TEMPLATE_WIDGET, F_TEMPLATEWIDGET},
        {"the selectedText", CD_FUNCTION, F_SELECTEDTEXT},
        {"the clickField", CD_FUNCTION, F_CLICKFIELD},
        {"the foundLine", CD_FUNCTION, F_FOUNDLINE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(parse(c.text), PS_NORMAL) << perrors();
        EXPECT_EQ(ref->desttype, c.kind);
        EXPECT_EQ(ref->function, c.function);
        Symbol_type type;
        EXPECT_NE(sp->next(type), PS_NORMAL); // the whole text is used
    }
}

TEST_F(ChunkParseTest, OwnerReferenceTakesTheInnerReferenceAsSource)
{
    ASSERT_EQ(parse("the owner of me"), PS_NORMAL) << perrors();
    EXPECT_EQ(ref->desttype, CD_OWNER);
    auto *inner = dynamic_cast<KXChunk *>(ref->source);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->desttype, CD_ME);

    ASSERT_EQ(parse("owner of field 2 of card 1"), PS_NORMAL) << perrors();
    inner = dynamic_cast<KXChunk *>(ref->source);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(tree(inner), "kind 0 card 45:27(1) obj 58:27(2)");
}

TEST_F(ChunkParseTest, ObjectsOfSpecialObjectsAndTextOfChunkFunctions)
{
    // Components before a special object resolve inside it.
    ASSERT_EQ(parse("button 2 of me"), PS_NORMAL) << perrors();
    EXPECT_EQ(tree(ref.get()), "kind 4 obj 49:27(2)");
    // A chunk function under a text component becomes the source, unless the reference is a
    // destination.
    // After "the" under a text component the kind stays as it was.
    ASSERT_EQ(parse("line 2 of the selectedText"), PS_NORMAL) << perrors();
    EXPECT_EQ(ref->desttype, CD_PLAIN);
    EXPECT_NE(ref->source, nullptr);
    ASSERT_EQ(parse("line 2 of the clickField"), PS_NORMAL) << perrors();
    EXPECT_EQ(ref->desttype, CD_PLAIN);
    EXPECT_NE(ref->source, nullptr);
    ASSERT_EQ(parse("line 2 of clickText()"), PS_NORMAL) << perrors();
    EXPECT_EQ(ref->desttype, CD_EXPRESSION);
    EXPECT_NE(ref->source, nullptr);
    ASSERT_EQ(parse("line 2 of the selectedText", 1), PS_NORMAL) << perrors();
    EXPECT_EQ(ref->desttype, CD_FUNCTION);
    EXPECT_EQ(ref->source, nullptr);
}

// ---- 3. destination containers ----------------------------------------------------------------

TEST_F(ChunkParseTest, DestinationVariables)
{
    ASSERT_EQ(parse("x", 1), PS_NORMAL) << perrors();
    EXPECT_EQ(tree(ref.get()), "kind 2 dest");
    EXPECT_EQ(ref->getrootvarref(), ref->destvar);

    // The same name again finds the local made the first time.
    KXVarref *found = nullptr;
    EXPECT_EQ(handler->findvar(KXString("x"), &found), PS_NORMAL);
    delete found;

    ASSERT_EQ(parse("line 2 of y", 1), PS_NORMAL) << perrors();
    EXPECT_EQ(tree(ref.get()), "kind 2 line 61:27(2) dest");
    ASSERT_EQ(parse("a[1]", 1), PS_NORMAL) << perrors();
    EXPECT_EQ(ref->destvar->dimensions, 1);

    // A property word names a variable too; after "the" it is a property expression.
    ASSERT_EQ(parse("text", 1), PS_NORMAL) << perrors();
    EXPECT_EQ(ref->desttype, CD_VARIABLE);

    // A field is a container reference, not a variable.
    ASSERT_EQ(parse("field 1", 1), PS_NORMAL) << perrors();
    EXPECT_EQ(tree(ref.get()), "kind 1 obj 58:27(1)");
}

TEST_F(ChunkParseTest, SourceRootVariable)
{
    ASSERT_EQ(parse("line 1 of z"), PS_NORMAL) << perrors();
    EXPECT_EQ(ref->desttype, CD_EXPRESSION);
    EXPECT_EQ(ref->getrootvarref(), ref->source);
    ASSERT_EQ(parse("field 1"), PS_NORMAL);
    EXPECT_EQ(ref->getrootvarref(), nullptr);
}

// ---- 4. parse errors with their positions ------------------------------------------------------

TEST_F(ChunkParseTest, ParseErrors)
{
    struct Case {
        const char *text;
        uint8_t container;
        const char *errors; // the last line of the error list
    } cases[] = {
        // Errors carry the lexer's position: the start of the token just read, or at the end of
        // the text the start of the last token.
        {"line 1 of char 2 of x", 0, "37,1,11,char"},
        {"field 1 of field 2", 0, "37,1,12,field"},
        {"card 1 of card 2", 0, "37,1,11,card"},
        {"field 1 of card field 2", 0, "37,1,17,field"},
        {"line 2", 0, "41,1,6"},
        {"", 0, "41,1,1"},
        {"line 2 of", 0, "41,1,8"},
        {"items 2 to 4 of x", 0, "41,1,1,items"},
        {"line 2 into x", 0, "38,1,8,into"},
        {"char 2 to 3 to 4 of x", 0, "39,1,13,to"},
        {"middle char to 3 of x", 0, "43,1,13,to"},
        {"\"abc\"", 1, "35,1,1,abc"},
        {"line 1 of \"abc\"", 1, "35,1,11,abc"},
        {"field 1 of \"x\"", 0, "41,1,12,x"},
        {"target(1", 0, "36,1,8,1"},
        {"owner me", 0, "297,1,7"},
        {"the owner of", 0, "290,1,11"},
        {"button", 0, "43,1,1"},
        {"field 1 of stack", 0, "43,1,12"},
        {"char 2 to of x", 0, "42,1,11"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        KXperror->clear();
        EXPECT_EQ(parse(c.text, c.container), PS_ERROR);
        std::string all = perrors();
        size_t lf = all.rfind('\n');
        EXPECT_EQ(lf == std::string::npos ? all : all.substr(lf + 1), c.errors) << all;
    }
}

TEST_F(ChunkParseTest, UndeclaredDestinations)
{
    KXexplicitvariables = true;
    EXPECT_EQ(parse("x", 1), PS_ERROR);
    EXPECT_EQ(perrors(), "44,1,1,x");
    KXexplicitvariables = false;
    KXperror->clear();
    // A constant's name cannot become a variable.
    EXPECT_EQ(parse("empty", 1), PS_ERROR);
    EXPECT_EQ(perrors(), "44,1,1,empty");
}

TEST_F(ChunkParseTest, FunctionThatCannotBeADestinationFailsQuietly)
{
    EXPECT_EQ(parse("abs", 1), PS_ERROR);
    EXPECT_EQ(perrors(), "");
}

TEST_F(ChunkParseTest, ErrorsOnALaterLine)
{
    script = "put 1\nput line 1 of char 2 of x";
    sp = std::make_unique<KXScriptPoint>(nullptr, nullptr, script.c_str());
    sp->sethandler(handler.get());
    sp->skip_eol();
    Symbol_type type;
    sp->next(type); // "put"
    ref = std::make_unique<KXChunk>(0);
    EXPECT_EQ(ref->parse(*sp, false), PS_ERROR);
    EXPECT_EQ(perrors(), "37,2,15,char");
}

// ---- 5. the expression parser makes references ------------------------------------------------

TEST_F(ChunkParseTest, ExpressionParserMakesReferences)
{
    struct Case {
        const char *text;
        const char *tree;
    } cases[] = {
        {"char 2 of word 3 of line 4 of x", "kind 3 line 61:27(4) word 63:27(3) char 65:27(2) source var"},
        {"the first line of x", "kind 3 line 61:10 source var"},
        {"the number of x", ""},
        {"field 1 of card id 4", "kind 0 card 45:26(4) obj 58:27(1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        script = c.text;
        sp = std::make_unique<KXScriptPoint>(nullptr, nullptr, script.c_str());
        sp->sethandler(handler.get());
        KXExpression *root = nullptr;
        Parse_stat stat = sp->parseexp(false, true, &root);
        std::unique_ptr<KXExpression> owned(root);
        if (c.tree[0] == '\0')
            continue; // not a reference: whatever the parser makes of it
        ASSERT_EQ(stat, PS_NORMAL) << perrors();
        auto *chunk = dynamic_cast<KXChunk *>(root);
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(tree(chunk), c.tree);
    }
    // A reference that fails is the expression's error 109.
    script = "line 1 of char 2 of x";
    sp = std::make_unique<KXScriptPoint>(nullptr, nullptr, script.c_str());
    KXExpression *root = nullptr;
    KXperror->clear();
    EXPECT_EQ(sp->parseexp(false, true, &root), PS_ERROR);
    delete root;
    EXPECT_EQ(perrors(), "37,1,11,char\n109,1,11,char");
}

// ---- 6. component helpers ----------------------------------------------------------------------

TEST_F(ChunkParseTest, IsTextChunk)
{
    struct Case {
        const char *text;
        bool text_chunk;
    } cases[] = {
        {"field 1", false},           {"line 1 of field 1", true}, {"the selectedText", true},
        {"the foundChunk", true},     {"the clickField", false},   {"the focusedObject", false},
        {"the foundField", false},    {"the mouseControl", false}, {"the selectedField", false},
        {"the selectedImage", false}, {"char 1 of me", true},      {"me", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(parse(c.text), PS_NORMAL) << perrors();
        EXPECT_EQ(ref->istextchunk(), c.text_chunk);
    }
}

TEST_F(ChunkParseTest, TakeComponentsMovesTextComponents)
{
    ASSERT_EQ(parse("char 2 of line 3 of field 1"), PS_NORMAL);
    std::unique_ptr<KXChunk> other(ref.release());
    ASSERT_EQ(parse("word 4 of item 1 of line 9 of field 2"), PS_NORMAL);
    KXCRef *moved = ref->take_components(other.get());
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved, ref->cline);
    // Lines and chars replace; item and word stay.
    EXPECT_EQ(tree(ref.get()), "kind 0 obj 58:27(2) line 61:27(3) item 62:27(1) word 63:27(4) char 65:27(2)");
    EXPECT_EQ(tree(other.get()), "kind 0 obj 58:27(1)");
    // Nothing to move: null, nothing changes.
    EXPECT_EQ(ref->take_components(other.get()), nullptr);
    EXPECT_EQ(ref->cline, moved);
}

} // namespace

// ---- 7. object resolution ----------------------------------------------------------------------

namespace
{

class ResolveTest : public ::testing::Test
{
  protected:
    KXStack *home = nullptr;
    KXStack *stack = nullptr;
    std::vector<KXCard *> cards;
    std::vector<std::unique_ptr<std::string>> scripts;

    void SetUp() override
    {
        KXlockmessages = true;
        kxtest::openengine(false);
        home = kxtest::liststack("Home");
        stack = kxtest::liststack("Main");
        KXdefaultstackptr = stack;
        cards = kxtest::numberedcards(stack, 4);
    }
    void TearDown() override
    {
        kxtest::closeengine(false);
        KXtargetptr = nullptr;
    }

    // Parses the reference and resolves it: the object, or null with the error list's codes.
    KXObject *resolve(const char *text, uint32_t *parid = nullptr, std::string *errors = nullptr)
    {
        scripts.push_back(std::make_unique<std::string>(text));
        KXScriptPoint sp(stack, nullptr, scripts.back()->c_str());
        KXChunk ref(0);
        EXPECT_EQ(ref.parse(sp, false), PS_NORMAL) << text;
        KXeerror->clear();
        KXExecPoint ep(stack);
        KXObject *optr = nullptr;
        uint32_t part = 99;
        Exec_stat stat = ref.getobj(ep, optr, part, true);
        if (parid != nullptr)
            *parid = part;
        if (errors != nullptr)
            *errors = codes();
        if (stat != ES_NORMAL) {
            EXPECT_EQ(optr, nullptr);
        }
        return optr;
    }
    // The codes of the execution error list, one per line.
    static std::string codes() { return kxtest::codes(KXeerror); }
};

TEST_F(ResolveTest, CardsByNameNumberIdAndOrdinal)
{
    std::string id3 = "card id " + std::to_string(cards[2]->getid());
    struct Case {
        std::string text;
        int card; // index into cards, -1: none
        const char *errors;
    } cases[] = {
        {"card 2", 1, ""},
        {"card \"c3\"", 2, ""},
        {"card \"C4\"", 3, ""},
        {id3, 2, ""},
        {"first card", 0, ""},
        {"last card", 3, ""},
        {"middle card", 2, ""},
        {"this card", 0, ""},
        {"next card", 1, ""},
        {"prev card", 3, ""},
        {"card 2 of stack \"Main\"", 1, ""},
        {"card 99", -1, "88"},
        {"fifth card", -1, "88"},
        {"card \"nothing\"", -1, "88"},
        {"card id 999999", -1, "88"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string errors;
        uint32_t parid = 0;
        KXObject *o = resolve(c.text.c_str(), &parid, &errors);
        EXPECT_EQ(o, c.card < 0 ? nullptr : cards[c.card]);
        EXPECT_EQ(errors, c.errors);
        if (c.card >= 0) {
            EXPECT_EQ(parid, cards[c.card]->getid());
        }
    }
}

TEST_F(ResolveTest, Stacks)
{
    struct Case {
        const char *text;
        KXStack *expected;
        const char *errors;
    } cases[] = {
        {"stack \"Main\"", stack, ""},
        {"stack \"home\"", home, ""},
        {"stack \"nowhere\"", nullptr, "91"},
        {"this stack", stack, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string errors;
        EXPECT_EQ(resolve(c.text, nullptr, &errors), c.expected);
        EXPECT_EQ(errors, c.errors);
    }
    std::string byid = "stack id " + std::to_string(home->getid());
    EXPECT_EQ(resolve(byid.c_str()), home);
    // An id that is no number is error 72.
    std::string errors;
    EXPECT_EQ(resolve("stack id \"x\"", nullptr, &errors), nullptr);
    EXPECT_EQ(errors, "72");
}

TEST_F(ResolveTest, SubstacksOfTheFamily)
{
    KXStack *first = new KXStack;
    first->setname_cstring("Sub");
    stack->appendsubstack(first);
    KXStack *second = new KXStack;
    second->setname_cstring("Other");
    stack->appendsubstack(second);
    struct Case {
        const char *text;
        KXStack *expected;
        const char *errors;
    } cases[] = {
        // A substack's name is found from its main stack, and a sibling's from a substack.
        {"stack \"Sub\"", first, ""},
        {"stack \"other\" of stack \"Main\"", second, ""},
        {"stack \"Sub\" of stack \"Other\"", first, ""},
        // A number counts the substacks of the stack found before it.
        {"stack 2 of stack \"Main\"", second, ""},
        {"stack 3 of stack \"Main\"", nullptr, "91"},
        {"stack \"Home\" of stack \"Main\"", nullptr, "91"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string errors;
        EXPECT_EQ(resolve(c.text, nullptr, &errors), c.expected);
        EXPECT_EQ(errors, c.errors);
    }
}

TEST_F(ResolveTest, ClipsByPositionIdAndName)
{
    KXAudioClip *boing = new KXAudioClip;
    boing->setname_cstring("boing");
    stack->appendaclip(boing);
    KXAudioClip *bell = new KXAudioClip;
    bell->setname_cstring("bell");
    stack->appendaclip(bell);
    KXVideoClip *movie = new KXVideoClip;
    movie->setname_cstring("movie");
    stack->appendvclip(movie);
    // A clip of another stack is found by its name when this stack has none of that name.
    KXAudioClip *chime = new KXAudioClip;
    chime->setname_cstring("chime");
    home->appendaclip(chime);
    std::string bellid = "audioclip id " + std::to_string(bell->getid());
    struct Case {
        std::string text;
        KXObject *expected;
        const char *errors;
    } cases[] = {
        {"audioclip \"boing\"", boing, ""},
        {"audioclip \"BELL\"", bell, ""},
        {"audioclip 2", bell, ""},
        {"first audioclip", boing, ""},
        {"last audioclip", bell, ""},
        {bellid, bell, ""},
        {"videoclip \"movie\"", movie, ""},
        {"videoclip 1", movie, ""},
        {"audioclip \"chime\"", chime, ""},
        {"audioclip \"movie\"", nullptr, "89"},
        {"audioclip 3", nullptr, "89"},
        {"second videoclip", nullptr, "89"},
        {"videoclip \"boing\" of stack \"Home\"", nullptr, "89"},
        {"audioclip \"boing\" of stack \"Home\"", boing, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string errors;
        EXPECT_EQ(resolve(c.text.c_str(), nullptr, &errors), c.expected);
        EXPECT_EQ(errors, c.errors);
    }
}

TEST_F(ResolveTest, MarkedCardsCountOnlyWhileSearching)
{
    cards[1]->setmark(true);
    cards[3]->setmark(true);
    EXPECT_EQ(resolve("marked card 2"), cards[3]);
    EXPECT_EQ(resolve("first marked card"), cards[1]);
    // Afterwards the stack counts all cards again.
    EXPECT_FALSE(stack->getmarkedonly());
    EXPECT_EQ(resolve("card 2"), cards[1]);
    std::string errors;
    EXPECT_EQ(resolve("marked card 3", nullptr, &errors), nullptr);
    EXPECT_EQ(errors, "88");
    EXPECT_FALSE(stack->getmarkedonly());
}

TEST_F(ResolveTest, BackgroundsAndTheirCards)
{
    KXGroup *bg = new KXGroup;
    bg->setname_cstring("bk");
    stack->appendcontrol(bg);
    cards[2]->newcontrol(bg, false);
    cards[3]->newcontrol(bg, false);
    EXPECT_EQ(resolve("bg \"bk\""), bg);
    EXPECT_EQ(resolve("background 1"), bg);
    std::string byid = "bkgnd id " + std::to_string(bg->getid());
    EXPECT_EQ(resolve(byid.c_str()), bg);
    // The background restricts the card search to its cards, and the restriction is lifted.
    EXPECT_EQ(resolve("card 1 of bg \"bk\""), cards[2]);
    EXPECT_EQ(resolve("card 2 of bg \"bk\""), cards[3]);
    EXPECT_EQ(stack->getbackgroundid(), 0u);
    std::string errors;
    EXPECT_EQ(resolve("bg \"other\"", nullptr, &errors), nullptr);
    EXPECT_EQ(errors, "87");
}

TEST_F(ResolveTest, ControlsOnCardsAndTheIdFallbacks)
{
    KXControl *b1 = new KXControl;
    b1->setname_cstring("one");
    stack->appendcontrol(b1);
    cards[0]->newcontrol(b1, false);
    KXControl *b2 = new KXControl;
    b2->setname_cstring("two");
    stack->appendcontrol(b2);
    cards[1]->newcontrol(b2, false);

    uint32_t parid = 0;
    EXPECT_EQ(resolve("control \"one\"", &parid), b1); // the current card
    EXPECT_EQ(parid, cards[0]->getid());
    EXPECT_EQ(resolve("control 1 of card 2", &parid), b2);
    EXPECT_EQ(parid, cards[1]->getid());
    EXPECT_EQ(resolve("first control"), b1);
    // By id on another card of the stack.
    std::string byid = "control id " + std::to_string(b2->getid());
    EXPECT_EQ(resolve(byid.c_str()), b2);
    std::string errors;
    EXPECT_EQ(resolve("control \"two\"", nullptr, &errors), nullptr);
    EXPECT_EQ(errors, "89");
    EXPECT_EQ(resolve("control 1 of card 99", nullptr, &errors), nullptr);
    EXPECT_EQ(errors, "88");
}

TEST_F(ResolveTest, SpecialObjects)
{
    std::string errors;
    // The owner of a main stack is empty; the owner of a card is its stack.
    EXPECT_EQ(resolve("the owner of stack \"Main\"", nullptr, &errors), nullptr);
    EXPECT_EQ(errors, "92");
    EXPECT_EQ(resolve("the owner of card 2"), stack);
    // The target: a card sets the context for what follows.
    KXtargetptr = cards[2];
    EXPECT_EQ(resolve("the target"), cards[2]);
    KXtargetptr = nullptr;
    EXPECT_EQ(resolve("the target", nullptr, &errors), nullptr);
    EXPECT_EQ(errors, "92");
    // A plain reference without any object part names nothing, without an error; a value
    // that is no reference is error 69.
    EXPECT_EQ(resolve("line 1 of the selectedText", nullptr, &errors), nullptr);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(resolve("line 1 of \"abc\"", nullptr, &errors), nullptr);
    EXPECT_EQ(errors, "69");
}

TEST_F(ResolveTest, ValueReadAsAReference)
{
    // A value naming a card resolves to it; a value naming nothing is error 69 with the text.
    KXExecPoint ep(stack);
    scripts.push_back(std::make_unique<std::string>("\"card 3\""));
    KXScriptPoint sp(stack, nullptr, scripts.back()->c_str());
    KXChunk ref(0);
    ref.source = nullptr;
    KXExpression *lit = nullptr;
    ASSERT_EQ(sp.parseexp(true, false, &lit), PS_NORMAL);
    ref.source = lit;
    ref.desttype = CD_EXPRESSION;
    KXObject *optr = nullptr;
    uint32_t parid = 0;
    EXPECT_EQ(ref.getobj(ep, optr, parid, true), ES_NORMAL);
    EXPECT_EQ(optr, cards[2]);
    // Without the recursion flag the value is not read as a reference.
    EXPECT_EQ(ref.getobj(ep, optr, parid, false), ES_ERROR);
    EXPECT_EQ(optr, nullptr);
    EXPECT_EQ(codes(), "69");
}

} // namespace
