// Reading the clips an animation control plays: RIFF "AVI " files whose video is
// uncompressed (8-bit with a palette, 24 or 32 bits) or RLE8-compressed, as the
// platform's control takes them. Other streams (sound) are passed over. Anything
// else, and every malformed file, gives EInvalidOperation "Cannot open AVI".
#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/gui/ComCtrlsExtra.h"
#include "platform/rtl/SysUtils.h"

namespace comctrls_extra_detail {

namespace {

[[noreturn]] void Unreadable() { throw EInvalidOperation(u"Cannot open AVI"); }

Cardinal U32(const Byte* P) {
  return Cardinal(P[0]) | Cardinal(P[1]) << 8 | Cardinal(P[2]) << 16 | Cardinal(P[3]) << 24;
}
Word U16(const Byte* P) { return static_cast<Word>(P[0] | P[1] << 8); }
bool Is(const Byte* P, const char* FourCC) { return std::memcmp(P, FourCC, 4) == 0; }

// Calls Fn(Id, Data, Size) for every chunk in [P, P + N); a chunk that claims more
// than there is makes the file unreadable.
template <class F>
void WalkChunks(const Byte* P, std::size_t N, F&& Fn) {
  std::size_t I = 0;
  while (I + 8 <= N) {
    Cardinal Size = U32(P + I + 4);
    if (Size > N - I - 8) Unreadable();
    Fn(P + I, P + I + 8, static_cast<std::size_t>(Size));
    I += 8 + Size + (Size & 1);
  }
}

constexpr Integer MaxSide = 4096;
constexpr std::size_t MaxPixels = std::size_t(16) << 20;  // all frames together: 64 MiB of pixels

struct TVideoFormat {
  Integer Width = 0, Height = 0;
  Boolean TopDown = false, Rle = false;
  Integer Bits = 0;
  std::vector<std::uint32_t> Palette;
};

std::uint32_t Bgra(Byte B, Byte G, Byte R) { return 0xFF000000u | Cardinal(R) << 16 | Cardinal(G) << 8 | B; }

void ReadFormat(const Byte* D, std::size_t Size, TVideoFormat& F) {
  if (Size < 40) Unreadable();
  Cardinal HeaderSize = U32(D);
  if (HeaderSize < 40 || HeaderSize > Size) Unreadable();
  auto W = static_cast<std::int32_t>(U32(D + 4)), H = static_cast<std::int32_t>(U32(D + 8));
  Word Bits = U16(D + 14);
  Cardinal Compression = U32(D + 16), Used = U32(D + 32);
  if (W < 1 || W > MaxSide || H == 0 || H < -MaxSide || H > MaxSide) Unreadable();
  if (Compression == 0 && Bits != 8 && Bits != 24 && Bits != 32) Unreadable();
  if (Compression == 1 && (Bits != 8 || H < 0)) Unreadable();
  if (Compression > 1) Unreadable();  // a codec this system does not have
  F.Width = W;
  F.Height = H < 0 ? -H : H;
  F.TopDown = H < 0;
  F.Rle = Compression == 1;
  F.Bits = Bits;
  if (Bits == 8) {
    Cardinal Colours = Used ? Used : 256;
    if (Colours > 256 || HeaderSize + std::size_t(Colours) * 4 > Size) Unreadable();
    for (Cardinal I = 0; I < Colours; ++I) {
      const Byte* Q = D + HeaderSize + I * 4;
      F.Palette.push_back(Bgra(Q[0], Q[1], Q[2]));
    }
    F.Palette.resize(256, Bgra(0, 0, 0));
  }
}

void DecodeUncompressed(const TVideoFormat& F, const Byte* D, std::size_t Size, std::vector<std::uint32_t>& Out) {
  std::size_t Stride = ((std::size_t(F.Width) * F.Bits + 31) / 32) * 4;
  if (Size < Stride * std::size_t(F.Height)) Unreadable();
  for (Integer Row = 0; Row < F.Height; ++Row) {
    const Byte* S = D + Stride * std::size_t(Row);
    std::uint32_t* T = Out.data() + std::size_t(F.TopDown ? Row : F.Height - 1 - Row) * std::size_t(F.Width);
    for (Integer X = 0; X < F.Width; ++X) {
      if (F.Bits == 8) T[X] = F.Palette[S[X]];
      else if (F.Bits == 24) T[X] = Bgra(S[X * 3], S[X * 3 + 1], S[X * 3 + 2]);
      else T[X] = Bgra(S[X * 4], S[X * 4 + 1], S[X * 4 + 2]);
    }
  }
}

// RLE8 draws over the frame before: pixels it skips keep their colours.
void DecodeRle8(const TVideoFormat& F, const Byte* D, std::size_t Size, std::vector<std::uint32_t>& Out) {
  Integer X = 0, Y = 0;  // Y counts rows from the bottom
  // Pixels past the right or top edge are dropped; the counts stop there.
  auto Put = [&](Byte Index) {
    if (X < F.Width && Y < F.Height) Out[std::size_t(F.Height - 1 - Y) * std::size_t(F.Width) + std::size_t(X)] = F.Palette[Index];
    if (X < F.Width) ++X;
  };
  std::size_t I = 0;
  while (I + 2 <= Size) {
    Byte A = D[I], B = D[I + 1];
    I += 2;
    if (A > 0) {
      for (Integer K = 0; K < A; ++K) Put(B);
    } else if (B == 0) {
      X = 0;
      Y = std::min(Y + 1, F.Height);
    } else if (B == 1) {
      return;
    } else if (B == 2) {
      if (I + 2 > Size) Unreadable();
      X = std::min(X + D[I], F.Width);
      Y = std::min(Y + D[I + 1], F.Height);
      I += 2;
    } else {
      if (I + B > Size) Unreadable();
      for (Integer K = 0; K < B; ++K) Put(D[I + std::size_t(K)]);
      I += B + (B & 1);
    }
  }
}

}  // namespace

void ReadAviClip(const std::vector<Byte>& Data, TAviClip& Clip) {
  const Byte* D = Data.data();
  if (Data.size() < 12 || !Is(D, "RIFF") || !Is(D + 8, "AVI ")) Unreadable();
  std::size_t Length = std::min<std::size_t>(U32(D + 4), Data.size() - 8);
  if (Length < 4) Unreadable();
  TVideoFormat Format;
  Cardinal MicroSecPerFrame = 0;
  Integer Streams = 0, Video = -1;
  Clip = TAviClip{};
  auto Frame = [&](const Byte* Id, const Byte* Body, std::size_t Size) {
    // Video chunks of the video stream: "NNdb" (plain) or "NNdc" (compressed).
    if (Video < 0 || Id[0] != '0' + Video / 10 || Id[1] != '0' + Video % 10 || Id[2] != 'd' ||
        (Id[3] != 'b' && Id[3] != 'c'))
      return;
    std::size_t Pixels = std::size_t(Format.Width) * std::size_t(Format.Height);
    if ((Clip.Frames.size() + 1) * Pixels > MaxPixels) Unreadable();
    std::vector<std::uint32_t> Out = Clip.Frames.empty() ? std::vector<std::uint32_t>(Pixels, Format.Rle ? Format.Palette[0] : Bgra(0, 0, 0))
                                                         : Clip.Frames.back();
    // An empty chunk repeats the frame before.
    if (Size > 0) {
      if (Format.Rle) DecodeRle8(Format, Body, Size, Out);
      else DecodeUncompressed(Format, Body, Size, Out);
    }
    Clip.Frames.push_back(std::move(Out));
  };
  WalkChunks(D + 12, Length - 4, [&](const Byte* Id, const Byte* Body, std::size_t Size) {
    if (!Is(Id, "LIST") || Size < 4) return;
    if (Is(Body, "hdrl")) {
      WalkChunks(Body + 4, Size - 4, [&](const Byte* HId, const Byte* H, std::size_t HSize) {
        if (Is(HId, "avih") && HSize >= 4) MicroSecPerFrame = U32(H);
        if (!Is(HId, "LIST") || HSize < 4 || !Is(H, "strl")) return;
        Boolean IsVideo = false;
        WalkChunks(H + 4, HSize - 4, [&](const Byte* SId, const Byte* S, std::size_t SSize) {
          if (Is(SId, "strh") && SSize >= 4) IsVideo = Is(S, "vids");
          if (Is(SId, "strf") && IsVideo && Video < 0) {
            ReadFormat(S, SSize, Format);
            Video = Streams;
          }
        });
        ++Streams;
      });
    } else if (Is(Body, "movi")) {
      if (Video < 0 || Video > 99) Unreadable();
      WalkChunks(Body + 4, Size - 4, [&](const Byte* MId, const Byte* M, std::size_t MSize) {
        if (Is(MId, "LIST") && MSize >= 4 && Is(M, "rec ")) WalkChunks(M + 4, MSize - 4, Frame);
        else Frame(MId, M, MSize);
      });
    }
  });
  if (Video < 0 || Clip.Frames.empty()) Unreadable();
  Clip.Width = Format.Width;
  Clip.Height = Format.Height;
  Clip.FrameInterval = MicroSecPerFrame ? std::max<Integer>(1, static_cast<Integer>(MicroSecPerFrame / 1000)) : 100;
}

void LoadAviClip(const String& FileName, TAviClip& Clip) {
  std::ifstream In(StringToUtf8(FileName), std::ios::binary);
  if (!In) Unreadable();
  In.seekg(0, std::ios::end);
  auto Size = static_cast<std::streamoff>(In.tellg());
  if (Size < 0 || Size > (std::streamoff(256) << 20)) Unreadable();
  In.seekg(0);
  std::vector<Byte> Data(static_cast<std::size_t>(Size));
  if (Size > 0 && !In.read(reinterpret_cast<char*>(Data.data()), Size)) Unreadable();
  ReadAviClip(Data, Clip);
}

}  // namespace comctrls_extra_detail
