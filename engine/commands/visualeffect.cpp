// visual effect: parse and execution.

#include "visualeffect.h"

#include <cstring>
#include <strings.h>

#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "handler.h"
#include "kxstring.h"
#include "scriptpoint.h"
#include "util.h"
#include "visualeffects.h"

namespace
{

// The value of an evaluated expression as a new text.
char *copyvalue(KXExecPoint &ep)
{
    return KXU_newcopy(ep.textvalue());
}

bool isand(KXScriptPoint &sp)
{
    return sp.skip_token(SP_FACTOR, TT_BINOP, O_AND) == PS_NORMAL;
}

// Passes over the tokens of a malformed parameter up to the next "and"; false at the end of the
// statement.
bool skiptoand(KXScriptPoint &sp)
{
    for (;;) {
        Symbol_type type;
        if (sp.next(type) != PS_NORMAL)
            return false;
        const LT *te;
        if (sp.lookup(SP_FACTOR, te) == PS_NORMAL && te->type == TT_BINOP && te->which == O_AND)
            return true;
    }
}

} // namespace

KXVisualEffect::~KXVisualEffect()
{
    while (parameters != nullptr) {
        Parameter *p = parameters;
        parameters = p->next;
        delete[] p->name;
        delete p->value;
        delete p;
    }
    delete name;
    delete sound;
}

Parse_stat KXVisualEffect::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    sp.skip_token(SP_VISUAL, TT_VISUAL, VISUAL_EFFECT);

    // The name: a word of the table gives the kind; either way the name is an expression.
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_VISUAL_BADEFFECT, sp);
    const LT *te = nullptr;
    if (sp.lookup(SP_VISUAL, te) == PS_NORMAL && te->which != VISUAL_EFFECT)
        kind = te->which;
    sp.backup();
    if (sp.parseexp(false, true, &name) != PS_NORMAL)
        return KXE_parseerror(PE_VISUAL_BADEFFECT, sp);

    bool very = false;
    for (;;) {
        Parse_stat stat = sp.next(type);
        if (stat != PS_NORMAL)
            return stat == PS_ERROR ? PS_ERROR : PS_NORMAL;
        if (type != ST_ID && type != ST_LIT) {
            sp.backup();
            return PS_NORMAL;
        }
        if (sp.lookup(SP_VISUAL, te) != PS_NORMAL)
            return KXE_parseerror(PE_VISUAL_BADEFFECT, sp);
        bool aftervery = very;
        very = false;
        uint16_t which = te->which;
        if (which >= VISUAL_CLOSE && which <= VISUAL_TOP) {
            if (direction != 0)
                return KXE_parseerror(PE_VISUAL_DUPDIRECTION, sp);
            direction = which;
        } else if (which == VISUAL_VERY) {
            speed = VISUAL_VERY;
            very = true;
        } else if (which == VISUAL_SLOW || which == VISUAL_NORMAL || which == VISUAL_FAST) {
            if (aftervery)
                speed = which == VISUAL_FAST ? 34 : 30; // very fast, very slow
            else
                speed = which;
        } else if (which >= VISUAL_BLACK && which <= VISUAL_WHITE) {
            image = which;
        } else if (which == VISUAL_WITH) {
            if (sp.skip_token(SP_VISUAL, TT_VISUAL, VISUAL_SOUND) == PS_NORMAL) {
                delete sound;
                sound = nullptr;
                if (sp.parseexp(true, false, &sound) != PS_NORMAL)
                    return KXE_parseerror(PE_VISUAL_BADEFFECT, sp);
                if (!isand(sp))
                    return PS_NORMAL;
            }
            // Parameters: name ["id"] value, separated by "and"; a malformed one is reported
            // and skipped.
            for (;;) {
                bool ok = sp.next(type) == PS_NORMAL && type == ST_ID;
                KXExpression *value = nullptr;
                char *pname = nullptr;
                bool id = false;
                if (ok) {
                    pname = KXU_newcopy(sp.gettoken());
                    if (sp.next(type) == PS_NORMAL) {
                        if (type == ST_ID && sp.gettoken().equalnocase(KXString("id")))
                            id = true;
                        else
                            sp.backup();
                    }
                    ok = sp.parseexp(true, false, &value) == PS_NORMAL;
                }
                if (!ok) {
                    delete[] pname;
                    delete value;
                    KXE_parseerror(PE_VISUAL_BADPARAM, sp);
                    if (!skiptoand(sp))
                        return PS_NORMAL;
                    continue;
                }
                parameters = new Parameter{parameters, pname, id, value};
                if (!isand(sp))
                    return PS_NORMAL;
            }
        }
        // Every other word of the table is accepted and ignored ("barn door open").
    }
}

Exec_stat KXVisualEffect::exec(KXExecPoint &ep)
{
    if (name->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_VISUALEFFECT_BADEXP, line, column);
    char *nametext = copyvalue(ep);

    // The name is read again as an effect clause, quietly: what it holds is kept in the
    // statement (a direction only when there is none yet).
    {
        KXScriptPoint sp{KXString(nametext)};
        // Words of the text read as expressions become locals of a handler of their own.
        KXHandler scratch(HT_MESSAGE);
        sp.sethandler(&scratch);
        KXExpression *keep = name;
        uint16_t l = line, c = column;
        name = nullptr;
        KXerrorlock++;
        parse(sp);
        KXerrorlock--;
        delete name;
        name = keep;
        line = l;
        column = c;
    }

    KXEffectList *effect = new KXEffectList;
    effect->name = nametext;
    if (sound != nullptr) {
        if (sound->eval(ep) != ES_NORMAL) {
            delete effect;
            return KXE_execerror(EE_VISUALEFFECT_BADEXP, line, column);
        }
        effect->sound = copyvalue(ep);
    }
    // The parameters are held most recent first: putting each in front gives script order.
    for (Parameter *p = parameters; p != nullptr; p = p->next) {
        if (p->value->eval(ep) != ES_NORMAL) {
            delete effect;
            return KXE_execerror(EE_VISUALEFFECT_BADEXP, line, column);
        }
        ep.tos();
        const KXString &v = ep.getsvalue();
        KXEffectArgument *a = new KXEffectArgument;
        a->name = new char[strlen(p->name) + 1];
        strcpy(a->name, p->name);
        size_t prefix = p->id ? 3 : 0;
        a->value = new char[prefix + v.getlength() + 1];
        if (p->id)
            memcpy(a->value, "id ", 3);
        memcpy(a->value + prefix, v.getstring(), v.getlength());
        a->value[prefix + v.getlength()] = '\0';
        a->next = effect->arguments;
        effect->arguments = a;
    }
    effect->kind = kind;
    effect->direction = direction;
    effect->speed = speed;
    effect->image = image;
    KXU_queueeffect(effect);
    return ES_NORMAL;
}
