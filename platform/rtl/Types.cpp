/*
 * Tests, combines, moves and centres half-open rectangles and converts points between 32-bit and
 * 16-bit coordinates. IntersectRect and UnionRect rely on IsRectEmpty to decide what counts as a
 * rectangle, and they write Dest after the last read of R1 and R2. No routine keeps state between
 * calls.
 */
#include "platform/rtl/Types.h"

bool PtInRect(const TRect& R, const TPoint& P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

bool IsRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

bool EqualRect(const TRect& R1, const TRect& R2) { return R1 == R2; }

bool IntersectRect(TRect& Dest, const TRect& R1, const TRect& R2) {
  TRect r;
  r.Left = R1.Left > R2.Left ? R1.Left : R2.Left;
  r.Top = R1.Top > R2.Top ? R1.Top : R2.Top;
  r.Right = R1.Right < R2.Right ? R1.Right : R2.Right;
  r.Bottom = R1.Bottom < R2.Bottom ? R1.Bottom : R2.Bottom;
  // Touching rectangles end here as well: spans 0..10 and 10..20 give Left 10 and Right 10, which
  // is empty.
  if (IsRectEmpty(r)) {
    Dest = TRect{};
    return false;
  }
  Dest = r;
  return true;
}

bool UnionRect(TRect& Dest, const TRect& R1, const TRect& R2) {
  bool e1 = IsRectEmpty(R1), e2 = IsRectEmpty(R2);
  if (e1 && e2) {
    Dest = TRect{};
    return false;
  }
  // Without these exits an empty rectangle's coordinates would stretch the result: (0,0,0,0)
  // joined to (5,5,9,9) would start at 0.
  if (e1) {
    Dest = R2;
    return true;
  }
  if (e2) {
    Dest = R1;
    return true;
  }
  TRect r;
  r.Left = R1.Left < R2.Left ? R1.Left : R2.Left;
  r.Top = R1.Top < R2.Top ? R1.Top : R2.Top;
  r.Right = R1.Right > R2.Right ? R1.Right : R2.Right;
  r.Bottom = R1.Bottom > R2.Bottom ? R1.Bottom : R2.Bottom;
  Dest = r;
  return true;
}

bool OffsetRect(TRect& R, Integer DX, Integer DY) {
  R.Left += DX;
  R.Right += DX;
  R.Top += DY;
  R.Bottom += DY;
  return true;
}

bool InflateRect(TRect& R, Integer DX, Integer DY) {
  R.Left -= DX;
  R.Right += DX;
  R.Top -= DY;
  R.Bottom += DY;
  return true;
}

TPoint CenterPoint(const TRect& R) {
  // Computed in 64 bits so rectangles near the Integer limits do not overflow;
  // the division truncates toward zero as the platform's div does.
  auto mid = [](Integer a, Integer b) { return Integer((Int64(a) + Int64(b)) / 2); };
  return {mid(R.Left, R.Right), mid(R.Top, R.Bottom)};
}

TPoint SmallPointToPoint(const TSmallPoint& P) { return {P.x, P.y}; }

TSmallPoint PointToSmallPoint(const TPoint& P) {
  // Keeps the low 16 bits and reads them as signed: 70000 becomes 4464 and 40000 becomes -25536.
  return {SmallInt(static_cast<std::uint16_t>(P.X)), SmallInt(static_cast<std::uint16_t>(P.Y))};
}
