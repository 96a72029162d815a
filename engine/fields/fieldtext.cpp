// KXField: reading and replacing the text of a card, addressing it by character offsets, the
// chunk texts of ranges, and the text property.
#include "field.h"

#include "card.h"
#include "carddata.h"
#include "execpoint.h"
#include "proptable.h"
#include "stack.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// The id of the record that holds the card's text.
uint32_t recordid(KXField *field, uint32_t cardid)
{
    if (field->getflag(F_FIELD_SHARED_TEXT))
        return 0;
    if (cardid == 0) {
        KXStack *stack = field->getstack();
        if (stack != nullptr && stack->getcurcard() != nullptr)
            return stack->getcurcard()->getid();
    }
    return cardid;
}

// The card's text record, made when absent.
KXCdata *textrecord(KXField *field, uint32_t cardid)
{
    uint32_t id = recordid(field, cardid);
    KXCdata *data = field->finddata(id);
    if (data == nullptr) {
        data = new KXCdata(id);
        char *empty = new char[1];
        empty[0] = '\0';
        data->setplaintext(empty);
        field->appenddata(data);
    }
    return data;
}

std::string recordtext(KXField *field, uint32_t cardid)
{
    KXCdata *data = field->finddata(recordid(field, cardid));
    const char *text = data != nullptr ? data->getplaintext() : nullptr;
    return text != nullptr ? std::string(text) : std::string();
}

void storetext(KXField *field, uint32_t cardid, const std::string &text)
{
    KXCdata *data = textrecord(field, cardid);
    char *copy = new char[text.size() + 1];
    memcpy(copy, text.c_str(), text.size() + 1);
    data->setplaintext(copy);
}

// The field's number as its property gives it, rounded half up; 0 when negative.
int32_t fieldnumber(KXField *field)
{
    KXExecPoint ep;
    if (field->getprop(0, P_NUMBER, ep, KXString(), false) != ES_NORMAL || ep.ton() != ES_NORMAL)
        return 0;
    double n = floor(ep.getnvalue() + 0.5);
    return n < 0 ? 0 : int32_t(n);
}

// Whether the chunk texts name the field as a card field.
bool cardfieldform(KXField *field)
{
    KXStack *stack = field->getstack();
    return field->getparent() != nullptr && field->getparent()->gettype() == CT_CARD && stack != nullptr &&
           stack->hcaddress();
}

void clamp(int32_t length, int32_t &start, int32_t &end)
{
    if (start < 0)
        start = 0;
    if (start > length)
        start = length;
    if (end < start)
        end = start;
    if (end > length)
        end = length;
}

} // namespace

void KXField::gettext(uint32_t cardid, KXExecPoint &ep)
{
    std::string text = recordtext(this, cardid);
    ep.copysvalue(text.data(), uint32_t(text.size()));
}

bool KXField::settext(uint32_t cardid, const KXString &value, bool formatted)
{
    std::string text(value.sptr != nullptr ? value.sptr : "", value.length);
    if (formatted) {
        // Two line feeds end a line; a single one is a space.
        std::string lines;
        for (size_t i = 0; i < text.size(); i++) {
            if (text[i] != '\n')
                lines += text[i];
            else if (i + 1 < text.size() && text[i + 1] == '\n') {
                lines += '\n';
                i++;
            } else
                lines += ' ';
        }
        text.swap(lines);
    }
    if (KXfoundfield == this)
        clearfound();
    storetext(this, cardid, text);
    return true;
}

bool KXField::settextindex(uint32_t cardid, int32_t start, int32_t end, const KXString &value, bool)
{
    std::string text = recordtext(this, cardid);
    clamp(int32_t(text.size()), start, end);
    text.replace(size_t(start), size_t(end - start), value.sptr != nullptr ? value.sptr : "", value.length);
    if (KXfoundfield == this)
        clearfound();
    storetext(this, cardid, text);
    return true;
}

void KXField::returntext(KXExecPoint &ep, int32_t start, int32_t end)
{
    if (start == end) {
        ep.clear();
        return;
    }
    std::string text = recordtext(this, 0);
    clamp(int32_t(text.size()), start, end);
    ep.copysvalue(text.data() + start, uint32_t(end - start));
}

void KXField::returnchunk(KXExecPoint &ep, int32_t start, int32_t end)
{
    char buffer[80];
    snprintf(buffer, sizeof buffer,
             cardfieldform(this) ? "char %d to %d of card field %d" : "char %d to %d of field %d", start + 1,
             end, fieldnumber(this));
    ep.copysvalue(buffer, uint32_t(strlen(buffer)));
}

void KXField::returnline(KXExecPoint &ep, int32_t start, int32_t end)
{
    std::string text = recordtext(this, 0);
    // The running sum of (line length + 1) over the lines.
    int32_t sum = 0, first = 0, last;
    size_t p = 0;
    do {
        size_t nl = text.find('\n', p);
        size_t lineend = nl == std::string::npos ? text.size() : nl;
        sum += int32_t(lineend - p) + 1;
        first++;
        p = lineend + 1;
    } while (sum <= start && p <= text.size());
    last = first;
    while (end > sum && p <= text.size()) {
        size_t nl = text.find('\n', p);
        size_t lineend = nl == std::string::npos ? text.size() : nl;
        sum += int32_t(lineend - p) + 1;
        last++;
        p = lineend + 1;
    }
    bool card = cardfieldform(this);
    char buffer[96];
    if (last != first)
        snprintf(buffer, sizeof buffer, card ? "line %d to %d of card field %d" : "line %d to %d of field %d",
                 first, last, fieldnumber(this));
    else
        snprintf(buffer, sizeof buffer, card ? "line %d of card field %d" : "line %d of field %d", first,
                 fieldnumber(this));
    ep.copysvalue(buffer, uint32_t(strlen(buffer)));
}

bool KXField::foundmark(bool wholelines, int32_t &start, int32_t &end)
{
    start = end = 0;
    if (KXfoundfield != this || foundlen == 0)
        return false;
    start = int32_t(foundstart);
    end = start + foundlen;
    if (wholelines) {
        std::string text = recordtext(this, 0);
        clamp(int32_t(text.size()), start, end);
        while (start > 0 && text[size_t(start - 1)] != '\n')
            start--;
        while (size_t(end) < text.size() && text[size_t(end)] != '\n')
            end++;
    }
    return true;
}

int32_t KXField::getpgsize()
{
    return int32_t(recordtext(this, 0).size());
}

// ---- the text property ----

namespace
{

Exec_stat get_text(KXPropCall &c)
{
    c.as<KXField>().gettext(c.partid, c.ep);
    return ES_NORMAL;
}

Exec_stat set_text(KXPropCall &c)
{
    KXString v = KXP_valueof(c.ep);
    c.as<KXField>().settext(c.partid, v, false);
    return ES_NORMAL;
}

} // namespace

const KXPropTable &KXField::proptable() const
{
    static const KXPropRow rows[] = {
        KXP_rules("text", P_TEXT, get_text, set_text),
    };
    static const KXPropTable table(rows, &KXControl::controlproperties());
    return table;
}
