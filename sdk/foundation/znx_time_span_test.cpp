/*
 * Checks ZnxTimeSpan with tables of cases run in both directions. They cover inclusion of both
 * ends, intersection with matching or mismatched directions, touching spans, and union under each
 * direction value.
 */
#include "sdk/foundation/znx_time_span.h"

#include <gtest/gtest.h>

namespace {

// Builds a span from raw tick counts so the cases stay short.
ZnxTimeSpan Span(int64_t start, int64_t stop) { return ZnxTimeSpan(ZnxTime(start), ZnxTime(stop)); }

TEST(ZnxTimeSpan, InsideIncludesBothEndsInEitherDirection) {
  struct Case {
    int64_t start, stop, t;
    bool inside;
  };
  // 4..4 is a zero-length forward span that contains only its own instant.
  const Case cases[] = {
      {0, 10, 0, true},   {0, 10, 10, true}, {0, 10, -1, false}, {0, 10, 11, false},
      {10, 0, 5, true},   {10, 0, 0, true},  {10, 0, 10, true},  {10, 0, 11, false},
      {10, 0, -1, false}, {4, 4, 4, true},   {4, 4, 5, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Span(c.start, c.stop).IsInside(ZnxTime(c.t)), c.inside)
        << c.start << ".." << c.stop << " at " << c.t;
  }
}

TEST(ZnxTimeSpan, IntersectKeepsTheDirectionOrGivesZero) {
  struct Case {
    ZnxTimeSpan a, b, expected;
  };
  // 0..10 with 20..5 differs in direction and gives (0, 0). 10..0 with 30..20 has no overlap.
  // -5..5 and -10..-5 touch at -5 and give one instant.
  const Case cases[] = {
      {Span(0, 10), Span(5, 20), Span(5, 10)},
      {Span(0, 10), Span(10, 20), Span(10, 10)},
      {Span(0, 10), Span(11, 20), Span(0, 0)},
      {Span(0, 10), Span(20, 5), Span(0, 0)},
      {Span(10, 0), Span(20, 5), Span(10, 5)},
      {Span(10, 0), Span(30, 20), Span(0, 0)},
      {Span(-5, 5), Span(-10, -5), Span(-5, -5)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.Intersect(c.b), c.expected)
        << c.a.GetStart().Get() << ".." << c.a.GetStop().Get() << " with "
        << c.b.GetStart().Get() << ".." << c.b.GetStop().Get();
  }
}

TEST(ZnxTimeSpan, UnionFollowsTheStatedDirection) {
  ZnxTimeSpan forward = Span(5, 10);
  forward.UnionAssignment(Span(0, 7), 1);
  EXPECT_EQ(forward, Span(0, 10));
  ZnxTimeSpan reversed = Span(10, 5);
  reversed.UnionAssignment(Span(12, 7), -1);
  EXPECT_EQ(reversed, Span(12, 5));
  EXPECT_NE(reversed, Span(12, 6));
  EXPECT_TRUE(reversed.IsReversed());
  // A default span equals (0, 0), the same value Intersect returns when there is no overlap. An
  // empty result cannot be told apart from a real 0..0 span.
  ZnxTimeSpan zero;
  EXPECT_EQ(zero, Span(0, 0));
}

}  // namespace
