// Region arithmetic on y-x banded rectangle lists, and the pixel buffer.
#include <algorithm>
#include <cstdint>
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


// Any rectangle lists (they may overlap or come in any order): band by band over
// every rectangle edge. Quadratic; only for lists that are not banded.
TRegionData CombineAnyRects(const TRegionData& A, const TRegionData& B, int Mode) {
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


// Rectangles sorted into y-x bands: each band's rectangles share top and bottom, lie
// left to right without touching, and the bands follow each other downwards. Every
// region this file makes is banded; one given as a plain rectangle list may not be.
bool IsBanded(const TRegionData& D) {
  for (std::size_t I = 0; I < D.Rects.size(); ++I) {
    const TRect& R = D.Rects[I];
    if (R.Right <= R.Left || R.Bottom <= R.Top) return false;
    if (I == 0) continue;
    const TRect& P = D.Rects[I - 1];
    bool SameBand = P.Top == R.Top && P.Bottom == R.Bottom;
    if (SameBand ? P.Right >= R.Left : R.Top < P.Bottom) return false;
  }
  return true;
}

// Walks a banded region's bands from top to bottom.
struct TBandCursor {
  const std::vector<TRect>& Rects;
  std::size_t Start = 0, End = 0;  // the current band: Rects[Start, End)
  explicit TBandCursor(const std::vector<TRect>& R) : Rects(R) { Load(); }
  void Load() {
    End = Start;
    while (End < Rects.size() && Rects[End].Top == Rects[Start].Top) ++End;
  }
  // Moves past the bands that end at or above Y.
  void SkipTo(int Y) {
    while (Start < Rects.size() && Rects[Start].Bottom <= Y) {
      Start = End;
      Load();
    }
  }
  // The band's x intervals when it covers [Y0, Y1), else none.
  void Spans(int Y0, int Y1, TSpans& Out) const {
    Out.clear();
    if (Start >= Rects.size() || Rects[Start].Top > Y0 || Rects[Start].Bottom < Y1) return;
    for (std::size_t I = Start; I < End; ++I) Out.emplace_back(Rects[I].Left, Rects[I].Right);
  }
};

// A and B sorted and disjoint: the operation's intervals, left to right, in one pass.
void CombineSortedSpans(const TSpans& A, const TSpans& B, int Mode, TSpans& Out) {
  Out.clear();
  std::size_t IA = 0, IB = 0;
  int X = std::min(A.empty() ? INT32_MAX : A[0].first, B.empty() ? INT32_MAX : B[0].first);
  while (IA < A.size() || IB < B.size()) {
    while (IA < A.size() && A[IA].second <= X) ++IA;
    while (IB < B.size() && B[IB].second <= X) ++IB;
    if (IA >= A.size() && IB >= B.size()) break;
    bool InA = IA < A.size() && A[IA].first <= X, InB = IB < B.size() && B[IB].first <= X;
    // The next x where either side changes.
    int Next = INT32_MAX;
    if (IA < A.size()) Next = std::min(Next, InA ? A[IA].second : A[IA].first);
    if (IB < B.size()) Next = std::min(Next, InB ? B[IB].second : B[IB].first);
    bool On = Mode == 1 ? (InA && InB) : Mode == 2 ? (InA || InB) : Mode == 3 ? (InA != InB) : (InA && !InB);
    if (On) {
      if (!Out.empty() && Out.back().second == X)
        Out.back().second = Next;
      else
        Out.emplace_back(X, Next);
    }
    X = Next;
  }
}

// The band sweep over two banded regions: linear in their sizes.
TRegionData CombineBanded(const TRegionData& A, const TRegionData& B, int Mode) {
  std::vector<int> Ys;
  Ys.reserve(2 * (A.Rects.size() + B.Rects.size()));
  auto AddYs = [&Ys](const TRegionData& D) {
    int LastTop = INT32_MIN;
    for (const TRect& R : D.Rects)
      if (R.Top != LastTop) {
        Ys.push_back(R.Top);
        Ys.push_back(R.Bottom);
        LastTop = R.Top;
      }
  };
  AddYs(A);
  AddYs(B);
  std::sort(Ys.begin(), Ys.end());
  Ys.erase(std::unique(Ys.begin(), Ys.end()), Ys.end());
  TRegionData Out;
  TBandCursor CA(A.Rects), CB(B.Rects);
  TSpans SA, SB, S, Prev;
  std::size_t PrevStart = 0;
  int PrevBottom = 0;
  for (std::size_t I = 0; I + 1 < Ys.size(); ++I) {
    int Y0 = Ys[I], Y1 = Ys[I + 1];
    CA.SkipTo(Y0);
    CB.SkipTo(Y0);
    CA.Spans(Y0, Y1, SA);
    CB.Spans(Y0, Y1, SB);
    CombineSortedSpans(SA, SB, Mode, S);
    if (S.empty()) continue;
    if (S == Prev && PrevBottom == Y0) {
      // Same spans as the band above: extend those rectangles down.
      for (std::size_t K = PrevStart; K < Out.Rects.size(); ++K) Out.Rects[K].Bottom = Y1;
      PrevBottom = Y1;
      continue;
    }
    PrevStart = Out.Rects.size();
    for (auto& P : S) Out.Rects.push_back(Rect(P.first, Y0, P.second, Y1));
    std::swap(Prev, S);
    PrevBottom = Y1;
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
  if (Mode == 1) {
    // A rectangle that holds the whole of the other region leaves it as it is.
    auto Holds = [](const TRect& Q, const TRect& Bd) {
      return Q.Left <= Bd.Left && Q.Top <= Bd.Top && Q.Right >= Bd.Right && Q.Bottom >= Bd.Bottom;
    };
    if (B.Rects.size() == 1 && Holds(B.Rects[0], A.Bounds())) return A;
    if (A.Rects.size() == 1 && Holds(A.Rects[0], B.Bounds())) return B;
  }
  if (Mode == 4 && !B.Intersects(A.Bounds())) return A;
  if (IsBanded(A) && IsBanded(B)) return CombineBanded(A, B, Mode);
  return CombineAnyRects(A, B, Mode);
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
