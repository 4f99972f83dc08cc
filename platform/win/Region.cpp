// Region arithmetic on y-x banded rectangle lists, and the pixel buffer.
#include <algorithm>
#include <cstdlib>

#include "platform/win/WinInternal.h"

namespace wininternal {

void TPixels::Allocate(int W, int H, std::uint32_t Fill) {
  if (External) {
    std::free(External);
    External = nullptr;
  }
  Width = std::max(0, W);
  Height = std::max(0, H);
  Own.assign(static_cast<std::size_t>(Width) * Height, Fill);
  Base = Own.data();
  Stride = Width;
}

TPixels::~TPixels() {
  if (External) std::free(External);
}

TRect TRegionData::Bounds() const {
  if (Rects.empty()) return {};
  TRect B = Rects.front();
  for (const TRect& R : Rects) {
    B.Left = std::min(B.Left, R.Left);
    B.Top = std::min(B.Top, R.Top);
    B.Right = std::max(B.Right, R.Right);
    B.Bottom = std::max(B.Bottom, R.Bottom);
  }
  return B;
}

bool TRegionData::Contains(int X, int Y) const {
  for (const TRect& R : Rects)
    if (X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom) return true;
  return false;
}

bool TRegionData::Intersects(const TRect& Q) const {
  for (const TRect& R : Rects)
    if (R.Left < Q.Right && Q.Left < R.Right && R.Top < Q.Bottom && Q.Top < R.Bottom) return true;
  return false;
}

void TRegionData::Offset(int DX, int DY) {
  for (TRect& R : Rects) {
    R.Left += DX;
    R.Right += DX;
    R.Top += DY;
    R.Bottom += DY;
  }
}

TRegionData TRegionData::FromRect(const TRect& R) {
  TRegionData D;
  if (R.Right > R.Left && R.Bottom > R.Top) D.Rects.push_back(R);
  return D;
}

namespace {

using TSpans = std::vector<std::pair<int, int>>;

// The x intervals of a region within the band [Y0, Y1), merged and sorted.
TSpans BandSpans(const TRegionData& D, int Y0, int Y1) {
  TSpans S;
  for (const TRect& R : D.Rects)
    if (R.Top <= Y0 && R.Bottom >= Y1) S.emplace_back(R.Left, R.Right);
  std::sort(S.begin(), S.end());
  TSpans M;
  for (auto& P : S) {
    if (!M.empty() && P.first <= M.back().second)
      M.back().second = std::max(M.back().second, P.second);
    else
      M.push_back(P);
  }
  return M;
}

bool Inside(const TSpans& S, int X) {
  for (auto& P : S)
    if (X >= P.first && X < P.second) return true;
  return false;
}

TSpans CombineSpans(const TSpans& A, const TSpans& B, int Mode) {
  std::vector<int> Xs;
  for (auto& P : A) Xs.insert(Xs.end(), {P.first, P.second});
  for (auto& P : B) Xs.insert(Xs.end(), {P.first, P.second});
  std::sort(Xs.begin(), Xs.end());
  Xs.erase(std::unique(Xs.begin(), Xs.end()), Xs.end());
  TSpans Out;
  for (std::size_t I = 0; I + 1 < Xs.size(); ++I) {
    bool InA = Inside(A, Xs[I]), InB = Inside(B, Xs[I]);
    bool On = Mode == 1 ? (InA && InB) : Mode == 2 ? (InA || InB) : Mode == 3 ? (InA != InB) : (InA && !InB);
    if (!On) continue;
    if (!Out.empty() && Out.back().second == Xs[I])
      Out.back().second = Xs[I + 1];
    else
      Out.emplace_back(Xs[I], Xs[I + 1]);
  }
  return Out;
}

}  // namespace

TRegionData CombineRegions(const TRegionData& A, const TRegionData& B, int Mode) {
  if (Mode == 5) return A;
  if (Mode == 1 && (A.Empty() || B.Empty())) return {};
  if ((Mode == 2 || Mode == 3) && B.Empty()) return A;
  if ((Mode == 2 || Mode == 3) && A.Empty()) return B;
  if (Mode == 4 && (A.Empty() || B.Empty())) return A;
  // Fast paths for single rectangles, the common case of clipping.
  if (Mode == 1 && A.Rects.size() == 1 && B.Rects.size() == 1) {
    const TRect &P = A.Rects[0], &Q = B.Rects[0];
    return TRegionData::FromRect(Rect(std::max(P.Left, Q.Left), std::max(P.Top, Q.Top), std::min(P.Right, Q.Right),
                                      std::min(P.Bottom, Q.Bottom)));
  }
  if (Mode == 4 && !B.Intersects(A.Bounds())) return A;
  std::vector<int> Ys;
  for (const TRect& R : A.Rects) Ys.insert(Ys.end(), {R.Top, R.Bottom});
  for (const TRect& R : B.Rects) Ys.insert(Ys.end(), {R.Top, R.Bottom});
  std::sort(Ys.begin(), Ys.end());
  Ys.erase(std::unique(Ys.begin(), Ys.end()), Ys.end());
  TRegionData Out;
  TSpans Prev;
  std::size_t PrevStart = 0;
  int PrevBottom = 0;
  for (std::size_t I = 0; I + 1 < Ys.size(); ++I) {
    int Y0 = Ys[I], Y1 = Ys[I + 1];
    TSpans S = CombineSpans(BandSpans(A, Y0, Y1), BandSpans(B, Y0, Y1), Mode);
    if (!S.empty() && S == Prev && PrevBottom == Y0) {
      // Same spans as the band above: extend those rectangles down.
      for (std::size_t K = PrevStart; K < Out.Rects.size(); ++K) Out.Rects[K].Bottom = Y1;
      PrevBottom = Y1;
      continue;
    }
    PrevStart = Out.Rects.size();
    for (auto& P : S) Out.Rects.push_back(Rect(P.first, Y0, P.second, Y1));
    Prev = S;
    PrevBottom = Y1;
  }
  return Out;
}

TRegionData RegionFromSpans(int Top, const std::vector<std::pair<int, int>>& Spans) {
  TRegionData Out;
  for (std::size_t I = 0; I < Spans.size(); ++I) {
    auto [X0, X1] = Spans[I];
    if (X1 <= X0) continue;
    int Y = Top + static_cast<int>(I);
    if (!Out.Rects.empty()) {
      TRect& L = Out.Rects.back();
      if (L.Left == X0 && L.Right == X1 && L.Bottom == Y) {
        L.Bottom = Y + 1;
        continue;
      }
    }
    Out.Rects.push_back(Rect(X0, Y, X1, Y + 1));
  }
  // Rows were added top to bottom with at most one rectangle each, so the list is banded.
  return Out;
}

}  // namespace wininternal
