// The dispatcher's cache of images fetched by URL for references by name: a URL of http, https
// or file is fetched once and its picture kept as an image named by the URL; a lookup of
// another name drops the cached images no object uses; other names fetch nothing.
#include "dispatch.h"
#include "image.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

std::map<std::string, std::string> gServed; // what each URL gives
std::vector<std::string> gAsked;            // the URLs fetched, in order

bool fakefetch(const std::string &url, std::string &data)
{
    gAsked.push_back(url);
    auto it = gServed.find(url);
    if (it == gServed.end())
        return false;
    data = it->second;
    return true;
}

// A binary PPM of width x height pixels of one colour.
std::string ppm(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    std::string s = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int i = 0; i < width * height; i++)
        s += std::string{char(r), char(g), char(b)};
    return s;
}

class ImageUrlCache : public ::testing::Test
{
  protected:
    bool (*saved)(const std::string &, std::string &) = nullptr;
    void SetUp() override
    {
        saved = KXI_fetchurl;
        KXI_fetchurl = fakefetch;
        gServed.clear();
        gAsked.clear();
    }
    void TearDown() override { KXI_fetchurl = saved; }
    KXImage *find(KXDispatch &d, const std::string &name)
    {
        return static_cast<KXImage *>(d.getobjname(CT_IMAGE, KXString(name.data(), uint32_t(name.size()))));
    }
};

TEST_F(ImageUrlCache, AUrlIsFetchedOnceAndKeptWhileLookedUp)
{
    KXDispatch d;
    gServed["http://example.test/a.ppm"] = ppm(2, 1, 255, 0, 0);
    gServed["https://example.test/b.ppm"] = ppm(3, 2, 0, 0, 255);
    KXImage *a = find(d, "http://example.test/a.ppm");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getrect().width, 2);
    EXPECT_EQ(a->getrect().height, 1);
    EXPECT_STREQ(a->getname(), "http://example.test/a.ppm");
    // The same name again, in another case: the cached image, not fetched again.
    EXPECT_EQ(find(d, "HTTP://example.test/a.ppm"), a);
    EXPECT_EQ(gAsked.size(), 1u);

    // Another URL: the first, used by no object, goes; asked again it is fetched anew.
    KXImage *b = find(d, "https://example.test/b.ppm");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getrect().width, 3);
    gServed["http://example.test/a.ppm"] = ppm(4, 1, 0, 255, 0);
    KXImage *again = find(d, "http://example.test/a.ppm");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getrect().width, 4);
    EXPECT_EQ(gAsked.size(), 3u);

    // An image in use (open) stays while others are looked up.
    again->open();
    ASSERT_NE(find(d, "https://example.test/b.ppm"), nullptr);
    EXPECT_EQ(find(d, "http://example.test/a.ppm"), again);
    again->close();
}

TEST_F(ImageUrlCache, OnlyPicturesOfHttpHttpsAndFileUrlsAreFetched)
{
    KXDispatch d;
    const std::string picture = ppm(1, 1, 9, 9, 9);
    for (const char *url : {"binfile:/tmp/a.ppm", "resfile:/tmp/a.ppm", "ftp://example.test/a.ppm",
                            "javascript:alert(1)", "a.ppm", "/tmp/a.ppm", "http://"})
        gServed[url] = picture;
    gServed["http://example.test/not-a-picture"] = "plain text";
    gServed["http://example.test/empty"] = "";
    for (const char *name : {"binfile:/tmp/a.ppm", "resfile:/tmp/a.ppm", "ftp://example.test/a.ppm",
                             "javascript:alert(1)", "a.ppm", "/tmp/a.ppm", "http://", ""})
        EXPECT_EQ(find(d, name), nullptr) << name;
    EXPECT_TRUE(gAsked.empty());
    // Names that would cut or stretch what is asked are not fetched either.
    EXPECT_EQ(find(d, std::string("http://example.test/a\0b", 23)), nullptr);
    EXPECT_EQ(find(d, "http://example.test/a\nGET /b"), nullptr);
    EXPECT_TRUE(gAsked.empty());
    // Fetched, but nothing to show.
    EXPECT_EQ(find(d, "http://example.test/not-a-picture"), nullptr);
    EXPECT_EQ(find(d, "http://example.test/empty"), nullptr);
    EXPECT_EQ(find(d, "http://example.test/missing"), nullptr);
    // A file URL is read as bytes.
    gServed["binfile:/pictures/c.ppm"] = picture;
    KXImage *c = find(d, "file:/pictures/c.ppm");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(gAsked.back(), "binfile:/pictures/c.ppm");
}

} // namespace
