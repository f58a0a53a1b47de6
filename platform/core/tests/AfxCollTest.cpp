/*
 * Checks the string and pointer lists and the arrays of AfxColl.h through their public calls. List
 * tests edit by POSITION and then compare the whole content as one joined string, walked forwards
 * and backwards so that both link directions are covered. Bad accesses run through a shared helper
 * that expects one exception class, after which the containers must be unchanged. Array tests
 * follow the elements through growth, insertion, removal and copying.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/AfxColl.h"

namespace {

std::string Join(const CStringList& list) {
  std::string out;
  // GetNext returns the element at pos and moves pos on, to null after the last one. An empty list
  // therefore gives an empty string.
  for (POSITION pos = list.GetHeadPosition(); pos;) out += list.GetNext(pos).str() + ",";
  return out;
}

std::string JoinBackwards(const CStringList& list) {
  std::string out;
  for (POSITION pos = list.GetTailPosition(); pos;) out += list.GetPrev(pos).str() + ",";
  return out;
}

// Runs `f` and reports whether it threw the collections' out-of-range exception.
bool ThrowsOutOfRange(const std::function<void()>& f) {
  try {
    f();
  } catch (CInvalidArgException* e) {
    // The exception is a heap object caught by pointer, so the answer is taken before Delete.
    // Exceptions of an unrelated type are not caught here and fail the test.
    bool ok = e->IsKindOf(RUNTIME_CLASS(CIndexOutOfRangeException));
    e->Delete();
    return ok;
  }
  return false;
}

}  // namespace

TEST(CStringList, EditingByPosition) {
  CStringList list;
  list.AddTail("b");
  list.AddTail(CString("d"));
  list.AddHead("a");
  POSITION d = list.Find("d");
  ASSERT_NE(d, nullptr);
  list.InsertBefore(d, "c");
  list.InsertAfter(d, "e");
  EXPECT_EQ(Join(list), "a,b,c,d,e,");
  EXPECT_EQ(JoinBackwards(list), "e,d,c,b,a,");

  list.RemoveAt(d);  // other positions stay valid
  list.SetAt(list.FindIndex(0), "A");
  EXPECT_EQ(Join(list), "A,b,c,e,");
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.RemoveHead(), "A");
  EXPECT_EQ(list.RemoveTail(), "e");
  EXPECT_EQ(Join(list), "b,c,");

  // Find starts after the given position.
  list.AddTail("b");
  // The list is now b, c, b: the first search finds index 0, the second starts behind it and finds
  // index 2, and a third finds nothing.
  POSITION first = list.Find("b");
  POSITION second = list.Find("b", first);
  EXPECT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(list.Find("b", second), nullptr);
  // An index equal to the count, or a negative one, gives a null position instead of an exception.
  EXPECT_EQ(list.FindIndex(3), nullptr);
  EXPECT_EQ(list.FindIndex(-1), nullptr);

  CStringList copy;
  copy.AddTail("z");
  // The whole list goes in front of z with its own order kept, not reversed.
  copy.AddHead(&list);
  EXPECT_EQ(Join(copy), "b,c,b,z,");
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
}

TEST(CPtrList, HoldsPointersWithoutOwningThem) {
  int a = 1, b = 2;
  CPtrList list(10);
  list.AddTail(&a);
  list.AddTail(&b);
  list.AddTail(&a);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetHead(), &a);
  EXPECT_EQ(list.GetTail(), &a);
  POSITION pos = list.Find(&b);
  EXPECT_EQ(list.GetAt(pos), &b);
  list.RemoveAll();
  // The pointed-to integers still hold 1 and 2 after RemoveAll.
  EXPECT_EQ(a + b, 3);
}

TEST(Collections, OutOfRangeAccessThrowsItsOwnException) {
  CStringList emptyList;
  CObList objects;
  CStringArray names;
  names.Add("one");
  names.Add(CString("two"));
  CArray<double, double> values;
  values.SetSize(2);
  // Each entry breaks one bound. In the last, index 1 is valid, but removing two elements from
  // there would reach 3 in an array of 2, so the end of the range must be checked too.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"list head of an empty list", [&] { emptyList.GetHead(); }},
      {"list tail of an empty list", [&] { emptyList.RemoveTail(); }},
      {"list null position", [&] { emptyList.GetAt(nullptr); }},
      {"list GetNext of null",
       [&] {
         POSITION pos = nullptr;
         objects.GetNext(pos);
       }},
      {"array index -1", [&] { names.GetAt(-1); }},
      {"array index = size", [&] { names.GetAt(2); }},
      {"array operator[]", [&] { names[5] = "x"; }},
      {"array SetAt", [&] { values.SetAt(2, 1.0); }},
      {"array ElementAt", [&] { values.ElementAt(-3); }},
      {"array RemoveAt past end", [&] { values.RemoveAt(1, 2); }},
  };
  for (const auto& [name, f] : cases) EXPECT_TRUE(ThrowsOutOfRange(f)) << name;
  // Nothing changed by the failed calls.
  EXPECT_EQ(names.GetSize(), 2);
  EXPECT_EQ(values.GetSize(), 2);
}

TEST(CArray, GrowInsertRemoveCopy) {
  CArray<double, double> a;
  EXPECT_EQ(a.GetUpperBound(), -1);
  a.SetSize(3);
  EXPECT_EQ(a[2], 0.0);  // new elements are zero
  a[0] = 1;
  a.SetAtGrow(5, 6);
  EXPECT_EQ(a.GetSize(), 6);
  // From {1, 0, 0, 0, 0, 6} this makes {1, 9, 9, 0, 0, 0, 0, 6}; removing the first element leaves
  // the seven expected values.
  a.InsertAt(1, 9, 2);
  a.RemoveAt(0);
  const double expected[] = {9, 9, 0, 0, 0, 0, 6};
  ASSERT_EQ(a.GetSize(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(a[i], expected[i]) << i;

  CArray<double, double> b;
  b.Add(-1);
  // Append returns the index of the first added element, here the old size 1.
  EXPECT_EQ(b.Append(a), 1);
  // Source and target are the same array, so growing must not lose the source, and the copy must
  // stop at the old size of 8.
  b.Append(b);  // appending itself doubles it
  EXPECT_EQ(b.GetSize(), 16);
  a.Copy(b);
  EXPECT_EQ(a.GetSize(), 16);
  // Index 8 starts the second copy, so it repeats b's first element.
  EXPECT_EQ(a[8], -1);
}
