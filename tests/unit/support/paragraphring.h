// A field with a ring of paragraphs made from a text, for the tests of a field's text and of the
// attributes of its character ranges.
#pragma once

#include "errorlists.h"
#include "execpoint.h"
#include "field.h"
#include "fieldtext.h"
#include "paragraph.h"

#include <gtest/gtest.h>

#include <string>

namespace kxtest
{

inline KXString S(const std::string &s)
{
    return KXString(s.data(), uint32_t(s.size()));
}

// The whole text of a ring, paragraphs joined by line feeds.
inline std::string ringtext(KXParagraph *ring)
{
    KXExecPoint ep;
    KXF_paragraphstext(ring, ep);
    return std::string(ep.getsvalue().sptr != nullptr ? ep.getsvalue().sptr : "", ep.getsvalue().length);
}

// A field (not in any stack) and a ring the test makes from a text; the error lists are open
// and empty around each test.
class ParagraphRingTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        openerrorlists();
        clearerrorlists();
    }
    void TearDown() override
    {
        KXF_freeparagraphs(ring);
        clearerrorlists();
    }

    void make(const std::string &t) { ring = KXF_texttoparagraphs(&field, S(t), false); }

    KXField field;
    KXParagraph *ring = nullptr;
};

} // namespace kxtest
