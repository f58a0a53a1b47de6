/*
 * Exercises the world image's coordinates and rotation, and the name-keyed image cache, through
 * their public calls. The cache tests hand over images made with new and never delete them, so the
 * shared counter s_alive shows when the cache does. Each of these tests sets the counter to zero
 * before it creates a cache, since the counter outlives a single test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TqChart/mapbase/TqImageBuffer.h"

namespace {

// Counts live world images so that the cache's deletions can be seen.
class CountedImage : public CTqWorldImage {
 public:
  CountedImage() { ++s_alive; }
  ~CountedImage() override { --s_alive; }
  static int s_alive;
};
int CountedImage::s_alive = 0;

CString Name(int i) {
  CString s;
  s.Format("bounds %d", i);
  return s;
}

TEST(TqWorldImage, DefaultsAndRotation) {
  CTqWorldImage image;
  CTqRectangle r;
  image.GetWorldCoords(r);
  EXPECT_EQ(r, CTqRectangle(0, 0, 10000, 10000));
  // The corners go in reversed, x 5 to 1 and y 4 to 2, so sorting would show as x0 = 1.
  image.SetWorldCoords(CTqRectangle(5, 4, 1, 2));
  image.GetWorldCoords(r);
  EXPECT_EQ(r.x0, 5.0);  // stored unsorted
  EXPECT_EQ(image.GetRotation(), 0.0);

  // 270 degrees is 3π/2, which exceeds π, so a full turn is taken off: 3π/2 - 2π = -π/2. Exactly π
  // stays.
  const struct {
    double angle;
    bool degrees;
    double stored;
  } cases[] = {
      {270, true, -M_PI / 2}, {-270, true, -3 * M_PI / 2},  // below -pi is kept
      {180, true, M_PI},      {3 * M_PI, false, M_PI},     {0.5, false, 0.5},
  };
  for (const auto& c : cases) {
    image.SetRotation(c.angle, c.degrees);
    EXPECT_NEAR(image.GetRotation(), c.stored, 1e-12) << c.angle;
  }
}

TEST(TqWorldImage, RotateRectangle) {
  CTqWorldImage image;
  image.SetRotation(M_PI / 2, false);
  // A quarter turn takes (x, y) to (-y, x), so corner (2, 1) lands on (-1, 2). The result comes
  // back with sorted corners: x -1..0, y 0..2.
  CTqRectangle r(0, 0, 2, 1);
  image.RotateRectangle(0, 0, r, 0);
  EXPECT_NEAR(r.x0, -1, 1e-12);
  EXPECT_NEAR(r.y0, 0, 1e-12);
  EXPECT_NEAR(r.x1, 0, 1e-12);
  EXPECT_NEAR(r.y1, 2, 1e-12);
  image.RotateRectangle(0, 0, r, 1);  // back again
  EXPECT_NEAR(r.x0, 0, 1e-12);
  EXPECT_NEAR(r.x1, 2, 1e-12);
  EXPECT_NEAR(r.y1, 1, 1e-12);
  // Only the offset from the pivot turns: (3, 2) is (2, 1) away from (1, 1), becomes (-1, 2) and
  // ends at (0, 3).
  CTqRectangle about(1, 1, 3, 2);
  image.RotateRectangle(1, 1, about, 0);
  EXPECT_NEAR(about.x0, 0, 1e-12);
  EXPECT_NEAR(about.y1, 3, 1e-12);
}

TEST(TqImageBuffer, EvictsTheOldestAddition) {
  CountedImage::s_alive = 0;
  {
    CTqImageBuffer cache;
    EXPECT_EQ(cache.GetMaxBuffer(), 100);
    for (int i = 0; i < 100; ++i) cache.AddImage(Name(i), new CountedImage);
    CTqWorldImage* first = cache.FindImage(Name(0));
    ASSERT_NE(first, nullptr);  // a hit does not refresh it
    // The 101st image exceeds the limit of 100, so "bounds 0" goes although it was just looked up.
    cache.AddImage(Name(100), new CountedImage);
    EXPECT_EQ(CountedImage::s_alive, 100);
    EXPECT_EQ(cache.FindImage(Name(0)), nullptr);
    EXPECT_NE(cache.FindImage(Name(1)), nullptr);
    EXPECT_NE(cache.FindImage(Name(100)), nullptr);
    EXPECT_EQ(cache.FindImage("never added"), nullptr);
  }
  // The inner block has ended, so the cache's destructor has already deleted the images it still
  // held.
  EXPECT_EQ(CountedImage::s_alive, 0);
}

TEST(TqImageBuffer, MaximumChanges) {
  CountedImage::s_alive = 0;
  CTqImageBuffer cache;
  for (int i = 0; i < 80; ++i) cache.AddImage(Name(i), new CountedImage);
  cache.SetMaxBuffer(200);
  EXPECT_EQ(CountedImage::s_alive, 80);
  cache.SetMaxBuffer(50);  // lowering empties the whole cache
  EXPECT_EQ(CountedImage::s_alive, 0);
  EXPECT_EQ(cache.GetMaxBuffer(), 50);
  // Limits below one are raised to one, so the cache then holds a single entry and adding "b"
  // pushes out "a".
  for (int n : {0, -3}) {
    cache.SetMaxBuffer(n);
    EXPECT_EQ(cache.GetMaxBuffer(), 1);
  }
  cache.AddImage("a", new CountedImage);
  cache.AddImage("b", new CountedImage);
  EXPECT_EQ(CountedImage::s_alive, 1);
  EXPECT_EQ(cache.FindImage("a"), nullptr);
  cache.AddImage("c", nullptr);  // a null image reads as a miss and still takes a place
  EXPECT_EQ(CountedImage::s_alive, 0);
  EXPECT_EQ(cache.FindImage("c"), nullptr);
  cache.Empty();
}

TEST(TqImageBuffer, AddingUnderACachedNameReplacesTheImage) {
  CountedImage::s_alive = 0;
  {
    CTqImageBuffer cache;
    cache.SetMaxBuffer(2);
    cache.AddImage("a", new CountedImage);
    cache.AddImage("b", new CountedImage);
    auto* replacement = new CountedImage;
    // The order is now "b", "a"; had "a" kept its old place, adding "c" would evict it instead of
    // "b".
    cache.AddImage("a", replacement);  // the old "a" goes; "a" is now the newest
    EXPECT_EQ(CountedImage::s_alive, 2);
    EXPECT_EQ(cache.FindImage("a"), replacement);
    cache.AddImage("c", new CountedImage);  // evicts "b", the oldest
    EXPECT_EQ(cache.FindImage("b"), nullptr);
    EXPECT_EQ(cache.FindImage("a"), replacement);
    // Deleting the old image before comparing pointers would leave the entry dangling.
    cache.AddImage("c", cache.FindImage("c"));  // the same image again: kept, not deleted
    EXPECT_NE(cache.FindImage("c"), nullptr);
    EXPECT_EQ(CountedImage::s_alive, 2);
  }
  EXPECT_EQ(CountedImage::s_alive, 0);
}

}  // namespace
