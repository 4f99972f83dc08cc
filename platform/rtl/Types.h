// The platform's Types unit: points, rectangles and sizes with their helper
// routines. The structs are plain aggregates with the platform's field order, so
// the OS layer builds POINT/RECT/SIZE on them unchanged.
//
// Rectangles are half-open: Right and Bottom are one past the last pixel, so
// PtInRect excludes them and Width = Right - Left. A rectangle is empty when
// Right <= Left or Bottom <= Top.
#pragma once

#include "platform/rtl/System.h"

struct TPoint {
  Integer X = 0;
  Integer Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSmallPoint {
  SmallInt x = 0;
  SmallInt y = 0;
  bool operator==(const TSmallPoint&) const = default;
};

struct TSize {
  Integer cx = 0;
  Integer cy = 0;
  bool operator==(const TSize&) const = default;
};

struct TRect {
  Integer Left = 0;
  Integer Top = 0;
  Integer Right = 0;
  Integer Bottom = 0;
  bool operator==(const TRect&) const = default;

  Integer Width() const { return Right - Left; }
  Integer Height() const { return Bottom - Top; }
  TPoint TopLeft() const { return {Left, Top}; }
  TPoint BottomRight() const { return {Right, Bottom}; }
};

using PPoint = TPoint*;
using PRect = TRect*;

constexpr TPoint Point(Integer X, Integer Y) { return {X, Y}; }
constexpr TSmallPoint SmallPoint(SmallInt X, SmallInt Y) { return {X, Y}; }
constexpr TSize Size(Integer CX, Integer CY) { return {CX, CY}; }
constexpr TRect Rect(Integer Left, Integer Top, Integer Right, Integer Bottom) {
  return {Left, Top, Right, Bottom};
}
constexpr TRect Rect(const TPoint& TopLeft, const TPoint& BottomRight) {
  return {TopLeft.X, TopLeft.Y, BottomRight.X, BottomRight.Y};
}
// A rectangle from its origin and extent.
constexpr TRect Bounds(Integer Left, Integer Top, Integer Width, Integer Height) {
  return {Left, Top, Left + Width, Top + Height};
}

// True when P lies inside R; the right and bottom edges are outside.
bool PtInRect(const TRect& R, const TPoint& P);
bool IsRectEmpty(const TRect& R);
bool EqualRect(const TRect& R1, const TRect& R2);
// Dest becomes the overlap of R1 and R2; when they do not overlap Dest is the
// empty rectangle (0,0,0,0) and the result is false. Dest may alias R1 or R2.
bool IntersectRect(TRect& Dest, const TRect& R1, const TRect& R2);
// Dest becomes the smallest rectangle holding both; an empty rectangle does not
// contribute. False (and Dest all zero) when both are empty. Dest may alias.
bool UnionRect(TRect& Dest, const TRect& R1, const TRect& R2);
// Moves R by (DX, DY). Returns true (the platform's API never fails here).
bool OffsetRect(TRect& R, Integer DX, Integer DY);
// Grows R by DX on the left and right and by DY at the top and bottom (negative
// values shrink it).
bool InflateRect(TRect& R, Integer DX, Integer DY);
// The point halfway between the corners ((Left + Right) div 2, (Top + Bottom) div 2).
TPoint CenterPoint(const TRect& R);
TPoint SmallPointToPoint(const TSmallPoint& P);
// Truncates each coordinate to 16 bits, as the platform packs a point into a
// message parameter.
TSmallPoint PointToSmallPoint(const TPoint& P);
