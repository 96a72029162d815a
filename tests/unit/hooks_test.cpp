// The hooks through which the lower layers reach the upper ones (the core's, the object layer's
// stack-file and card-player hooks, the kinds' services the object model uses, the kinds table
// and the visual effects' hooks): every program that links the engine has them all filled,
// already when its own initialisers run (before main), so that a program that parses scripts
// without starting the engine gets the right nodes and objects.
#include <gtest/gtest.h>

#include "card.h"
#include "dispatch.h"
#include "hooks.h"
#include "kindhooks.h"
#include "kinds.h"
#include "visualeffects.h"

namespace
{

// Whether the factories were there when this program's own initialisers ran.
const bool filledbeforeinitialisers = KXhooks.newstatement != nullptr && KXhooks.findhandler != nullptr;

// The rows are written by hand, so a hook added to one of these structures is checked only once it
// has a row here. Reading a hook does not call it: the test proves that each listed pointer is
// set, not that it points to the right function.
TEST(Hooks, EveryHookIsFilled)
{
    // Every comparison is made once, while the array is initialised, so the loop below reads
    // results taken at that moment and not the hooks themselves. The array's length follows from
    // its rows, so adding one needs no other change.
    const struct {
        // Only a label for the failure message. It is usually the member's own name, but the card
        // player's hooks appear as carddraw and carddrop, since a plain drop is already the row of
        // the kinds' services.
        const char *name;
        // Keeping the outcome of the comparison instead of the pointer lets hooks of unrelated
        // types share one table. It also lets the row for the kinds table ask for more than a
        // pointer: rows that are not null with a count of 0 still fail.
        bool set;
    } hooks[] = {
        {"newstatement", KXhooks.newstatement != nullptr},
        {"newfunction", KXhooks.newfunction != nullptr},
        {"newproperty", KXhooks.newproperty != nullptr},
        {"findhandler", KXhooks.findhandler != nullptr},
        {"exechandler", KXhooks.exechandler != nullptr},
        {"execparenthandler", KXhooks.execparenthandler != nullptr},
        {"handle", KXhooks.handle != nullptr},
        {"handlepath", KXhooks.handlepath != nullptr},
        {"callown", KXhooks.callown != nullptr},
        {"frontscripts", KXhooks.frontscripts != nullptr},
        {"parentscriptobject", KXhooks.parentscriptobject != nullptr},
        {"gettype", KXhooks.gettype != nullptr},
        {"getparent", KXhooks.getparent != nullptr},
        {"behaviourvariable", KXhooks.behaviourvariable != nullptr},
        {"abortkey", KXhooks.abortkey != nullptr},
        {"transfercontains", KXhooks.transfercontains != nullptr},
        {"trace", KXhooks.trace != nullptr},
        {"error", KXhooks.error != nullptr},
        {"setvar", KXhooks.setvar != nullptr},
        {"setmsg", KXhooks.setmsg != nullptr},
        {"done", KXhooks.done != nullptr},
        {"uiwait", KXhooks.uiwait != nullptr},
        {"delaymessage", KXhooks.delaymessage != nullptr},
        {"postmessage", KXhooks.postmessage != nullptr},
        {"convertdate", KXhooks.convertdate != nullptr},
        {"chunkeval", KXhooks.chunkeval != nullptr},
        {"chunkgetobj", KXhooks.chunkgetobj != nullptr},
        {"callbacks", KXhooks.callbacks != nullptr},
        {"savestack", KXstackfilehooks.savestack != nullptr},
        {"loadfile", KXstackfilehooks.loadfile != nullptr},
        {"findstackname", KXstackfilehooks.findstackname != nullptr},
        {"startup", KXstackfilehooks.startup != nullptr},
        {"allocpattern", KXkindhooks.allocpattern != nullptr},
        {"freepattern", KXkindhooks.freepattern != nullptr},
        {"copyimage", KXkindhooks.copyimage != nullptr},
        {"cutimage", KXkindhooks.cutimage != nullptr},
        {"deleteimage", KXkindhooks.deleteimage != nullptr},
        {"pasteimage", KXkindhooks.pasteimage != nullptr},
        {"fetchimage", KXkindhooks.fetchimage != nullptr},
        {"argbpixels", KXkindhooks.argbpixels != nullptr},
        {"cursorpixels", KXkindhooks.cursorpixels != nullptr},
        {"cursorimage", KXkindhooks.cursorimage != nullptr},
        {"storescreen", KXkindhooks.storescreen != nullptr},
        {"forgetsoundstack", KXkindhooks.forgetsoundstack != nullptr},
        {"updatemenubar", KXkindhooks.updatemenubar != nullptr},
        {"domenu", KXkindhooks.domenu != nullptr},
        {"seticonmenu", KXkindhooks.seticonmenu != nullptr},
        {"newstyledtext", KXkindhooks.newstyledtext != nullptr},
        {"pastetext", KXkindhooks.pastetext != nullptr},
        {"focusedfieldstack", KXkindhooks.focusedfieldstack != nullptr},
        {"findimage", KXkindhooks.findimage != nullptr},
        {"tostyledtext", KXkindhooks.tostyledtext != nullptr},
        {"fromstyledtext", KXkindhooks.fromstyledtext != nullptr},
        {"drop", KXkindhooks.drop != nullptr},
        {"endtextdrag", KXkindhooks.endtextdrag != nullptr},
        {"buttonbase", KXkindhooks.buttonbase != nullptr},
        {"fieldbase", KXkindhooks.fieldbase != nullptr},
        {"imagebase", KXkindhooks.imagebase != nullptr},
        {"scrollbarbase", KXkindhooks.scrollbarbase != nullptr},
        {"playerbase", KXkindhooks.playerbase != nullptr},
        {"audioclipbase", KXkindhooks.audioclipbase != nullptr},
        {"videoclipbase", KXkindhooks.videoclipbase != nullptr},
        {"carddraw", KXcardplayerhooks.draw != nullptr},
        {"carddrop", KXcardplayerhooks.drop != nullptr},
        {"kind rows", KXkindtable.rows != nullptr && KXkindtable.count > 0},
        {"play", KXeffecthooks.play != nullptr},
    };
    // EXPECT and not ASSERT, so the loop goes on after a failure and one run names every empty
    // hook: with trace and play both null, two failures are reported, one for each label.
    for (const auto &h : hooks)
        EXPECT_TRUE(h.set) << h.name;
    // The rows above are read when the test body runs, after main has started, so they cannot tell
    // a hook filled early from one filled late. This flag was computed during static
    // initialisation: if newstatement or findhandler were filled only from main onwards, its row
    // would pass and this line would fail. Those two hooks alone are sampled that early. Because
    // the order of dynamic initialisation between source files is not specified in C++, filling
    // them from another file's initialiser would not reliably be early enough.
    EXPECT_TRUE(filledbeforeinitialisers);
}

} // namespace
