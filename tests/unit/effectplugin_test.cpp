// The visual-effects plug-in bridge over the test plug-in (tests/fixtures/effecttestplugin.cpp):
// loading and refusing plug-ins, and the parameter block an effect's arguments become (each
// type's conversion, the arguments that do not fit, an image of the default stack premultiplied).
#include "support/objecttree.h"

#include <dlfcn.h>

#include <string>
#include <utility>
#include <vector>

#include "effectplugin.h"
#include "effecttestplugin.h"
#include "execpoint.h"
#include "image.h"
#include "visualeffects.h"

namespace
{

// Opens the plug-in file a second time, which gives the module the bridge already loaded, so the
// record returned is the one its effects write to. The pointer lasts only while someone else holds
// the module, because the handle taken here is closed again. Gives nullptr when the file does not
// load or the symbol is absent.
EffectTestRecord *recordof()
{
    void *module = dlopen(KX_EFFECT_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return nullptr;
    auto get = reinterpret_cast<EffectTestRecord *(*)()>(dlsym(module, "effecttest_record"));
    EffectTestRecord *r = get != nullptr ? get() : nullptr;
    dlclose(module); // the bridge still holds it
    return r;
}

// Runs each test with the test plug-in registered and owns the argument list that begin passes on.
// Tests fill the list with given, call begin, then read what the plug-in noted in record.
class EffectPlugin : public kxtest::CardWorld
{
  protected:
    EffectTestRecord *record = nullptr;
    KXEffectArgument *arguments = nullptr;
    // Stay zeroed: begin ends the effect without a step, so nothing is drawn through them.
    KXEffectPort ports[3] = {};

    void SetUp() override
    {
        kxtest::CardWorld::SetUp();
        // Image arguments are looked up in the default stack, so it has to be the one the image
        // test adds its image to.
        KXdefaultstackptr = stack;
        ASSERT_TRUE(coreimagehack_registerpath(KX_EFFECT_TEST_PLUGIN));
        record = recordof();
        ASSERT_NE(record, nullptr);
    }
    // Once the bridge lets go of the plug-in, record may dangle, so nothing may read it after the
    // unregister.
    void TearDown() override
    {
        freearguments();
        coreimagehack_unregister();
        kxtest::CardWorld::TearDown();
    }

    // Leaves arguments null, so given and TearDown can both call it, on an empty list too. The
    // next node is taken before its owner is deleted.
    void freearguments()
    {
        while (arguments != nullptr) {
            KXEffectArgument *a = arguments;
            arguments = a->next;
            delete[] a->name;
            delete[] a->value;
            delete a;
        }
    }
    // Allocates with new[] to match the delete[] in freearguments; the extra byte carries the
    // terminator.
    static char *copy(const std::string &s)
    {
        char *c = new char[s.size() + 1];
        memcpy(c, s.c_str(), s.size() + 1);
        return c;
    }
    // Replaces the arguments, in the order given.
    void given(const std::vector<std::pair<std::string, std::string>> &list)
    {
        freearguments();
        // tail points at the link to fill next: first the head, then the last node's next.
        // Appending this way keeps the caller's order, which the descriptor order test depends on.
        KXEffectArgument **tail = &arguments;
        for (const auto &p : list) {
            KXEffectArgument *a = new KXEffectArgument;
            a->name = copy(p.first);
            a->value = copy(p.second);
            *tail = a;
            tail = &a->next;
        }
    }
    // Tells whether the bridge accepted the effect. An accepted one is ended at once so that the
    // next begin starts afresh; a refused one is not ended. The recorded values stay readable
    // afterwards.
    bool begin(const char *name)
    {
        bool ok = coreimagehack_begin(name, &ports[0], &ports[1], &ports[2], {3, 4, 30, 20}, arguments);
        if (ok)
            coreimagehack_end();
        return ok;
    }
};

// A plain TEST, since the fixture would register a plug-in first and these checks need the bridge
// to start empty.
TEST(EffectPluginLoading, PluginsThatCannotServeAreRefused)
{
    EXPECT_FALSE(coreimagehack_registerpath(KX_NOENTRIES)); // no entry points
    EXPECT_FALSE(coreimagehack_loaded());
    EXPECT_FALSE(coreimagehack_registerpath("/nonexistent/coreimage_support.bundle"));
    EXPECT_FALSE(coreimagehack_loaded());
    KXEffectPort p = {};
    // "plain" is an effect the test plug-in has, so the refusal comes from no plug-in being
    // loaded.
    EXPECT_FALSE(coreimagehack_begin("plain", &p, &p, &p, {0, 0, 1, 1}, nullptr));
    // While file access is off no plug-in is loaded.
    KXnofiles = true;
    EXPECT_FALSE(coreimagehack_registerpath(KX_EFFECT_TEST_PLUGIN));
    KXnofiles = false;
    EXPECT_FALSE(coreimagehack_loaded());
    // Held open here too, so that its record outlives the bridge's release.
    void *module = dlopen(KX_EFFECT_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(coreimagehack_registerpath(KX_EFFECT_TEST_PLUGIN));
    EffectTestRecord *r = recordof();
    ASSERT_NE(r, nullptr);
    // Compared with a starting value, since the record's counts live as long as the module stays
    // loaded.
    const int finalised = r->finalised;
    coreimagehack_unregister();
    EXPECT_EQ(r->finalised, finalised + 1);
    EXPECT_FALSE(coreimagehack_loaded());
    // Closed only after the last read through r.
    dlclose(module);
}

TEST_F(EffectPlugin, AnEffectWithoutArgumentsGetsAnEmptyBlock)
{
    const int begun = record->begun;
    EXPECT_TRUE(begin("plain"));
    EXPECT_EQ(record->begun, begun + 1);
    EXPECT_EQ(record->effect, "plain");
    EXPECT_TRUE(record->values.empty());
    EXPECT_EQ(record->area.x, 3);
    EXPECT_EQ(record->area.width, 30);
    EXPECT_EQ(record->area.height, 20);
    // A name the plug-in lacks is refused without raising the begun count.
    EXPECT_FALSE(begin("unknown"));
    EXPECT_EQ(record->begun, begun + 1);
}

// The arguments are given in reverse and with other capitals, yet arrive in the descriptor's order
// and spelling. A vector keeps four numbers at most, so the 5 of "1,2,3,4,5" is dropped.
TEST_F(EffectPlugin, EachTypeConvertsInTheDescriptorsOrder)
{
    given({{"Centre", "1,2,3,4,5"}, {"TINT", "red"}, {"caption", "Hello"}, {"amount", "2.5"}});
    ASSERT_TRUE(begin("sample"));
    ASSERT_EQ(record->values.size(), 4u);
    EXPECT_EQ(record->values[0].name, "amount");
    EXPECT_EQ(record->values[0].type, KX_EFFECT_PARAMETER_NUMBER);
    EXPECT_EQ(record->values[0].number, 2.5);
    EXPECT_EQ(record->values[1].name, "caption");
    EXPECT_EQ(record->values[1].text, "Hello");
    EXPECT_EQ(record->values[2].name, "tint");
    EXPECT_EQ(record->values[2].colour[0], 255);
    EXPECT_EQ(record->values[2].colour[1], 0);
    EXPECT_EQ(record->values[2].colour[2], 0);
    EXPECT_EQ(record->values[2].colour[3], 255);
    EXPECT_EQ(record->values[3].name, "centre");
    EXPECT_EQ(record->values[3].vector, (std::vector<double>{1, 2, 3, 4}));

    const struct {
        const char *vector;
        std::vector<double> values;
    } vectors[] = {{"1,2", {1, 2}}, {"7", {7}}, {"0.5,-3 and more", {0.5, -3}}};
    // Fewer than four numbers are accepted, and text after the last number is ignored: "0.5,-3 and
    // more" gives 0.5 and -3.
    for (const auto &v : vectors) {
        given({{"centre", v.vector}});
        ASSERT_TRUE(begin("sample")) << v.vector;
        ASSERT_EQ(record->values.size(), 1u);
        EXPECT_EQ(record->values[0].vector, v.values) << v.vector;
    }
    // A number that is not one reads as 0.
    given({{"amount", "lots"}});
    ASSERT_TRUE(begin("sample"));
    EXPECT_EQ(record->values[0].number, 0.0);
}

// One bad argument refuses the whole effect, even beside a good one such as amount 1. "amount" and
// "Amount" count as the same name, so giving both is a duplicate.
TEST_F(EffectPlugin, ArgumentsThatDoNotFitRefuseTheEffect)
{
    const struct {
        const char *why;
        std::vector<std::pair<std::string, std::string>> arguments;
    } cases[] = {
        {"undeclared", {{"amount", "1"}, {"speed", "3"}}},
        {"named twice", {{"amount", "1"}, {"Amount", "2"}}},
        {"no argument taken", {{"unused", "1"}}},
        {"not a colour", {{"tint", "no such colour"}}},
        {"vector missing a number", {{"centre", "1,"}}},
        {"vector of no number", {{"centre", "x"}}},
        {"no such image", {{"picture", "id 9999"}}},
        {"no image of that name", {{"picture", "nothing"}}},
        {"to an effect without parameters", {{"amount", "1"}}},
    };
    const int begun = record->begun;
    for (const auto &c : cases) {
        given(c.arguments);
        // The effect is chosen by the text of why, so rewording that case means changing the
        // string here as well.
        EXPECT_FALSE(begin(std::string(c.why) == "to an effect without parameters" ? "plain" : "sample"))
            << c.why;
    }
    // The plug-in's begin was never called.
    EXPECT_EQ(record->begun, begun);
}

TEST_F(EffectPlugin, AnImageArgumentArrivesPremultiplied)
{
    KXImage *image = new KXImage;
    stack->appendcontrol(image);
    card->newcontrol(image, false);
    // The 2 by 1 size must agree with the data below: four bytes of colour and one of alpha for
    // each pixel.
    image->setrect({0, 0, 2, 1});
    image->setsprop(P_NAME, KXString("pic"));
    // Two pixels: (200, 100, 50) at alpha 128, and (10, 20, 30) opaque.
    const char rgb[8] = {0, char(200), 100, 50, 0, 10, 20, 30};
    KXExecPoint ep;
    // The length is passed because the data starts with a zero byte and is not a C string.
    ep.copysvalue(rgb, 8);
    ASSERT_EQ(image->setprop(0, P_IMAGEDATA, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL);
    const char alpha[2] = {char(128), char(255)};
    ep.copysvalue(alpha, 2);
    ASSERT_EQ(image->setprop(0, P_ALPHADATA, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL);
    const std::string byid = "id " + std::to_string(image->getid());
    // Looking the image up by name and by id must give the same pixels.
    for (const std::string &name : {std::string("pic"), byid}) {
        given({{"picture", name}});
        ASSERT_TRUE(begin("sample")) << name;
        ASSERT_EQ(record->values.size(), 1u);
        const EffectTestValue &v = record->values[0];
        EXPECT_EQ(v.width, 2);
        EXPECT_EQ(v.height, 1);
        ASSERT_EQ(v.pixels.size(), 2u);
        // 200 x 128 / 255 = 100, 100 x 128 / 255 = 50, 50 x 128 / 255 = 25.
        EXPECT_EQ(v.pixels[0], 0x80643219u) << name;
        // Alpha 255 leaves the colours as they were: 10, 20, 30 are 0A, 14, 1E.
        EXPECT_EQ(v.pixels[1], 0xFF0A141Eu) << name;
    }
}

} // namespace
