// Stack services: menu mnemonics and menu users, the stackFiles table, id checks, card
// renumbering, navigation restrictions, scripts run as stacks, and queueing a closed stack for
// destruction (the font table is stackfonts.cpp's).
#include <cstdio>
#include <cstring>
#include <string>

#include "card.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "group.h"
#include "handlerlist.h"
#include "messagenames.h"
#include "osservices.h"
#include "stack.h"
#include "stacklist.h"
#include "util.h"

// ---- Menu keys ----

void KXStack::addmnemonic(KXControl *button, uint8_t which)
{
    // The key is stored in lower case; findmnemonic folds its argument through the same table, so
    // "F" and "f" find the same button.
    mnemonics.push_back({KXlowercasingtable[which], button});
}

KXControl *KXStack::findmnemonic(char which) const
{
    // The cast keeps a char above 127 from becoming a negative index where char is signed.
    uint8_t key = KXlowercasingtable[(uint8_t)which];
    for (const KXStackmnemonic &m : mnemonics)
        if (m.key == key)
            return m.button;
    return nullptr;
}

void KXStack::deletemnemonic(KXControl *button)
{
    // One entry goes per call, so a button added twice has to be deleted twice.
    for (size_t i = 0; i < mnemonics.size(); i++) {
        if (mnemonics[i].button == button) {
            mnemonics.erase(mnemonics.begin() + (ptrdiff_t)i);
            return;
        }
    }
}

void KXStack::addneed(KXControl *button)
{
    needs.push_back(button);
}

void KXStack::removeneed(KXControl *button)
{
    for (size_t i = 0; i < needs.size(); i++) {
        if (needs[i] == button) {
            needs.erase(needs.begin() + (ptrdiff_t)i);
            return;
        }
    }
}

// ---- Stack files ----

void KXStack::stringtostackfiles(const KXString &text, std::vector<KXStackfile> &entries)
{
    const char *s = text.getstring();
    uint32_t l = text.getlength();
    uint32_t i = 0;
    while (s != nullptr && i < l) {
        uint32_t end = i;
        while (end < l && s[end] != '\n')
            end++;
        // The first comma splits the line and later ones stay in the file name: "Tools,lib/a,b"
        // gives "Tools" and "lib/a,b".
        uint32_t comma = i;
        while (comma < end && s[comma] != ',')
            comma++;
        // Empty lines and lines without a comma are dropped.
        if (end > i && comma < end)
            entries.push_back({KXU_newcopy(s + i, comma - i), KXU_newcopy(s + comma + 1, end - comma - 1)});
        i = end + 1;
    }
}

void KXStack::setstackfiles(const KXString &text)
{
    // Parsing appends to the table, so the old entries have to go first. Text without a usable
    // line leaves the table empty and the flag off.
    freestackfiles();
    stringtostackfiles(text, stackfiles);
    setflag(!stackfiles.empty(), F_STACK_FILES);
}

void KXStack::getstackfiles(KXExecPoint &ep) const
{
    // Builds the form stringtostackfiles reads, with a newline between entries and none after the
    // last.
    std::string text;
    for (size_t i = 0; i < stackfiles.size(); i++) {
        if (i != 0)
            text += '\n';
        text += stackfiles[i].stackname;
        text += ',';
        text += stackfiles[i].filename;
    }
    ep.copysvalue(text.data(), (uint32_t)text.size());
}

// Returns a new copy that the caller owns, or null when the name is not listed. The first entry
// that matches without regard to case wins. A relative file is placed in the directory of this
// stack's own file: with filename "/a/b/main" the slash is at 4, dl is 5, and "lib/x" becomes
// "/a/b/lib/x".
char *KXStack::getstackfile(const KXString &sname) const
{
    for (const KXStackfile &f : stackfiles) {
        KXString entry(f.stackname);
        if (entry.getlength() != sname.getlength() || !entry.equalnocase(sname))
            continue;
        const char *fn = f.filename;
        size_t fl = strlen(fn);
        bool absolute = fn[0] == '/' || (fl >= 2 && fn[1] == ':');
        if (filename != nullptr && !absolute) {
            const char *slash = strrchr(filename, '/');
            if (slash == nullptr)
                return KXU_newcopy(fn, fl);
            size_t dl = (size_t)(slash - filename) + 1;
            char *path = new char[dl + fl + 1];
            memcpy(path, filename, dl);
            memcpy(path + dl, fn, fl + 1);
            return path;
        }
        return KXU_newcopy(fn, fl);
    }
    return nullptr;
}

// ---- Ids and cards ----

bool KXStack::checkid(uint32_t cardid, uint32_t controlid)
{
    // When no card has the id, the control is looked for on the current card instead.
    KXCard *card = getcardid(cardid);
    if (card == nullptr)
        card = curcard;
    return card != nullptr && card->checkid(controlid);
}

void KXStack::renumber(KXCard *card, uint32_t number)
{
    if (card == nullptr || cards == nullptr)
        return;
    // Only a card of this stack's ring moves.
    bool held = false;
    for (KXCard *c : KXRing(cards))
        if (c == card) {
            held = true;
            break;
        }
    if (!held)
        return;
    // The position is counted with the card already off the ring. Moving A to 3 in A B C D leaves
    // B C D, the walk stops at C, and the result is B C A D. A number past the end puts the card
    // last; 0 and 1 put it first.
    card->remove(cards);
    if (number > 1 && cards != nullptr) {
        KXCard *after = cards;
        for (uint32_t i = 2; i < number && after->next() != cards; i++)
            after = after->next();
        after->append(card);
    } else {
        card->insertto(cards);
    }
}

void KXStack::setbackground(KXGroup *group)
{
    // A null group stores 0. Card counting and navigation hand this id to countme to decide which
    // cards take part.
    backgroundid = group != nullptr ? group->getid() : 0;
}

// ---- Scripts run as stacks, destruction, lookups ----

bool KXStack::setscript(const char *text)
{
    uint32_t l = text != nullptr ? (uint32_t)strlen(text) : 0;
    bool addlf = l == 0 || text[l - 1] != '\n';
    // Room for the text, a newline if it lacks one, and the terminating null; null or empty text
    // becomes a single newline.
    char *ns = new char[l + (addlf ? 2 : 1)];
    if (l != 0)
        memcpy(ns, text, l);
    if (addlf)
        ns[l++] = '\n';
    ns[l] = '\0';
    delete[] script;
    script = ns;
    flags |= F_SCRIPT;
    const char *cmd = KXcmd != nullptr ? KXcmd : "";
    if (KXperror != nullptr)
        KXperror->clear();
    // The new script is already stored here, so it stays in place even when false is returned.
    if (!parsescript(false, true)) {
        uint16_t line = 0, column = 0;
        if (KXperror != nullptr)
            KXperror->geterrorloc(line, column);
        fprintf(stderr, "%s: Script parsing error at line %d, column %d\n", cmd, line, column);
        return false;
    }
    bool any = false;
    if (hlist != nullptr)
        for (int t = HT_MESSAGE; t <= HT_SETPROP; t++)
            if (hlist->gethandlers((Handler_type)t).count != 0)
                any = true;
    if (!any) {
        fprintf(stderr, "%s: Script has no handlers\n", cmd);
        return false;
    }
    return true;
}

void KXStack::saveas(const char *filename)
{
    KXCard *card = curcard != nullptr ? curcard : cards;
    if (card != nullptr) {
        // A handler that deals with the request, or fails in it, stops the save; it goes on when
        // the message is passed or not handled.
        Exec_stat stat = card->message(KXM_save_stack_request);
        if (stat != ES_NOT_HANDLED && stat != ES_PASS)
            return;
    }
    if (KXdispatcher != nullptr)
        KXdispatcher->savestack(getmainstack(), filename);
}

void KXStack::checkdestroy()
{
    // Works from the main stack whichever stack of the file is asked, since main stack and
    // substacks go together: one open substack keeps them all.
    KXStack *main = getmainstack();
    if (main->getopened() != 0 || main->ishome() || !main->getflag(F_DESTROY_STACK))
        return;
    for (KXStack *s : KXRing(main->substacks)) {
        if (s->getopened() != 0)
            return;
    }
    if (KXtodestroy != nullptr) {
        // Removing first keeps the stack from being queued twice.
        KXtodestroy->remove(main);
        KXtodestroy->add(main);
    }
}

KXStack *KXStack::findname(Chunk_term type, const KXString &written)
{
    if (type != CT_STACK)
        return nullptr;
    if (KXU_matchname(written, CT_STACK, name) ||
        (filename != nullptr && KXU_matchname(written, CT_STACK, filename)))
        return this;
    return nullptr;
}

KXStack *KXStack::findid(Chunk_term type, uint32_t id, bool alternate)
{
    if (type != CT_STACK)
        return nullptr;
    // The test for a nonzero altid keeps a search for id 0 from matching stacks that have no
    // alternate id.
    if (id == obj_id || (alternate && altid != 0 && id == altid))
        return this;
    return nullptr;
}
