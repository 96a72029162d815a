// A test fixture for HyperCard imports: the engine open around each test, the imported stack
// and the import log freed after it, and the import of bytes held in memory.
#pragma once

#include "card.h"
#include "globalsettings.h"
#include "hcimport.h"
#include "hcparts.h"
#include "objptr.h"
#include "stack.h"
#include "startup.h"

#include "hcstacks.h"
#include "objecttree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace hctest
{

class ImportTest : public ::testing::Test
{
  protected:
    KXStack *stack = nullptr;

    void SetUp() override
    {
        kxtest::openengine(false);
        KXHc_resetpatterns();
    }
    void TearDown() override
    {
        delete stack;
        delete[] KXhcstat;
        KXhcstat = nullptr;
        kxtest::closeengine(false);
    }

    // Imports the bytes as the file NAME (in folder PATH); the stack, if any, replaces the last.
    IO_stat import(const Bytes &bytes, const char *name = "dir/Test.stack", const char *path = nullptr)
    {
        delete stack;
        stack = nullptr;
        char *n = new char[strlen(name) + 1];
        strcpy(n, name);
        return hc_importbytes(n, path, bytes.data(), bytes.size(), stack);
    }

    std::string log() const { return KXhcstat != nullptr ? KXhcstat : ""; }

    std::vector<uint32_t> cardids() const
    {
        std::vector<uint32_t> ids;
        for (KXCard *c : KXRing(stack->getcards()))
            ids.push_back(c->getid());
        return ids;
    }
};

} // namespace hctest
