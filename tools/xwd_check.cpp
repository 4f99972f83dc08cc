// Helper of the desktop smoke test, a small X client:
//   xwd_check check SHOT.xwd OUT.png [X,Y...]
//                                      reads an X window dump, writes it as PNG, and
//                                      fails when every pixel has the same colour;
//                                      prints "at X,Y #RRGGBB" for each point given
//   xwd_check wait TITLE MILLISECONDS  waits (bounded) until a viewable top-level
//                                      window with that title exists
//   xwd_check close TITLE              asks that window to close (WM_DELETE_WINDOW)
// Exit codes: 0 success, 1 the check failed, 2 bad use or unreadable input.
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/Units.h"
#include "platform/win/Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Turns an X window dump into a PNG while testing it for content, and looks up windows by title to
// wait for them or ask them to close. The dump path reads the whole file into memory, validates
// the header before touching a pixel, then decodes each pixel into a bitmap that serves the point
// queries and the saved picture. The window path polls the window tree until a title matches or
// the time runs out, and waiting and closing share that loop. Results travel as exit codes that
// main returns unchanged.
std::uint32_t Be32(const unsigned char* P) {
  return (std::uint32_t(P[0]) << 24) | (std::uint32_t(P[1]) << 16) | (std::uint32_t(P[2]) << 8) | P[3];
}

// Returns 2 so that a caller can report and leave in one statement.
int Fail(const char* Why) {
  std::fprintf(stderr, "xwd_check: %s\n", Why);
  return 2;
}

// Scales a masked channel to 0..255.
std::uint32_t Channel(std::uint32_t Pixel, std::uint32_t Mask) {
  // A zero mask must leave here: it has no lowest set bit to count, and Max would be 0 in the
  // division below.
  if (!Mask) return 0;
  int Shift = __builtin_ctz(Mask);
  std::uint32_t Max = Mask >> Shift;
  // Adding Max / 2 rounds to nearest. With mask 0xF800, Shift is 11 and Max 31, so a field of 16
  // gives (4080 + 15) / 31 = 132, and 31 gives 255.
  return (((Pixel & Mask) >> Shift) * 255 + Max / 2) / Max;
}

int Check(const char* In, const char* Out, const std::vector<std::string>& Points) {
  std::ifstream F(In, std::ios::binary);
  if (!F) return Fail("cannot read the dump");
  std::vector<unsigned char> D((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
  // 100 bytes are the 25 fields of 4 bytes read below.
  if (D.size() < 100) return Fail("not a window dump");
  // The header is 25 big-endian 32-bit fields, then the window name, the colour map
  // (12 bytes an entry) and the pixels.
  std::uint32_t H[25];
  for (int I = 0; I < 25; ++I) H[I] = Be32(D.data() + 4 * I);
  const std::uint32_t HeaderSize = H[0], Version = H[1], Format = H[2], Width = H[4], Height = H[5],
                      ByteOrder = H[7], Bpp = H[11], Bpl = H[12], RedMask = H[14], GreenMask = H[15],
                      BlueMask = H[16], NColors = H[19];
  if (Version != 7 || Format != 2 /* ZPixmap */ || HeaderSize < 100 || HeaderSize > D.size())
    return Fail("unsupported dump (needs version 7, ZPixmap)");
  if (Width == 0 || Height == 0 || Width > 32768 || Height > 32768) return Fail("bad dump size");
  if (Bpp != 16 && Bpp != 24 && Bpp != 32) return Fail("unsupported pixel size");
  // A row may be padded, so Bpl can exceed the pixel bytes but not fall short of them, or the last
  // pixels of a row would be read from the next one.
  if (Bpl < Width * (Bpp / 8) || NColors > 65536) return Fail("bad dump layout");
  // The sums are done in 64 bits because Bpl * Height can exceed 32 bits and would wrap past the
  // size check.
  const std::uint64_t Start = std::uint64_t(HeaderSize) + std::uint64_t(NColors) * 12;
  if (Start + std::uint64_t(Bpl) * Height > D.size()) return Fail("dump is cut short");

  HBITMAP Bmp = CreateBitmap(static_cast<int>(Width), static_cast<int>(Height), 1, 32, nullptr);
  std::uint32_t* Px = nullptr;
  int BW = 0, BH = 0;
  std::ptrdiff_t Stride = 0;
  if (!Bmp || !GetBitmapPixels(Bmp, Px, BW, BH, Stride)) return Fail("cannot make the picture");
  bool OneColour = true;
  std::uint32_t First = 0;
  const unsigned Bytes = Bpp / 8;
  for (std::uint32_t Y = 0; Y < Height; ++Y) {
    const unsigned char* Row = D.data() + Start + std::uint64_t(Bpl) * Y;
    for (std::uint32_t X = 0; X < Width; ++X) {
      const unsigned char* P = Row + X * Bytes;
      std::uint32_t V = 0;
      // The bytes F8 00 become 0xF800 when ByteOrder is nonzero and 0x00F8 when it is 0; the
      // channel masks apply to this assembled value.
      for (unsigned B = 0; B < Bytes; ++B) V |= std::uint32_t(P[B]) << (8 * (ByteOrder ? Bytes - 1 - B : B));  // 1: MSBFirst
      std::uint32_t RGB = (Channel(V, RedMask) << 16) | (Channel(V, GreenMask) << 8) | Channel(V, BlueMask);
      // The comparison uses the converted colour, so differing bits outside the three masks don't
      // count as content.
      if (X == 0 && Y == 0) First = RGB;
      else if (RGB != First) OneColour = false;
      // Stride counts 32-bit pixels, not bytes. The top byte makes the pixel opaque.
      Px[static_cast<std::ptrdiff_t>(Y) * Stride + X] = 0xFF000000u | RGB;
    }
  }
  for (const std::string& P : Points) {
    unsigned X = 0, Y = 0;
    // A negative number converts to a large unsigned one and fails the range test. A bad point
    // ends the run before the PNG is written, though earlier points are already printed.
    if (std::sscanf(P.c_str(), "%u,%u", &X, &Y) != 2 || X >= Width || Y >= Height) {
      DeleteObject(Bmp);
      return Fail("a point is X,Y inside the screenshot");
    }
    std::printf("at %u,%u #%06X\n", X, Y, Px[static_cast<std::ptrdiff_t>(Y) * Stride + X] & 0xFFFFFFu);
  }
  String Err;
  bool Saved = SaveBitmapToFile(Bmp, Utf8ToString(Out), &Err);
  DeleteObject(Bmp);
  if (!Saved) return Fail("cannot write the PNG");
  // Tested after saving, so a blank screenshot still leaves its PNG to look at.
  if (OneColour) {
    std::fprintf(stderr, "xwd_check: the screenshot is blank (every pixel is #%06X)\n", First);
    return 1;
  }
  std::printf("xwd_check: %ux%u screenshot has content; saved %s\n", Width, Height, Out);
  return 0;
}

// Prefers the UTF-8 title and falls back to the older window name; a window with neither gives an
// empty string.
std::string TitleOf(Display* D, Window W) {
  Atom NetName = XInternAtom(D, "_NET_WM_NAME", False), Utf8 = XInternAtom(D, "UTF8_STRING", False);
  Atom Type;
  int Format;
  unsigned long N, After;
  unsigned char* P = nullptr;
  std::string T;
  // The length 1024 is in 32-bit units, so at most 4096 bytes of title are fetched.
  if (XGetWindowProperty(D, W, NetName, 0, 1024, False, Utf8, &Type, &Format, &N, &After, &P) == Success && P) {
    T.assign(reinterpret_cast<char*>(P), N);
    XFree(P);
    if (!T.empty()) return T;
  }
  char* Name = nullptr;
  if (XFetchName(D, W, &Name) && Name) {
    T = Name;
    XFree(Name);
  }
  return T;
}

// The viewable window with that title among the root's children and their children
// (a window manager puts top-level windows inside its frames).
Window FindWindow(Display* D, Window Parent, const std::string& Title, int Depth) {
  Window Root, Up, *Kids = nullptr;
  unsigned N = 0;
  if (!XQueryTree(D, Parent, &Root, &Up, &Kids, &N)) return 0;
  Window Found = 0;
  for (unsigned I = 0; I < N && !Found; ++I) {
    XWindowAttributes A;
    // A window with the right title that isn't viewable is not accepted, but its children are
    // still searched while Depth allows.
    if (TitleOf(D, Kids[I]) == Title && XGetWindowAttributes(D, Kids[I], &A) && A.map_state == IsViewable)
      Found = Kids[I];
    else if (Depth > 0)
      Found = FindWindow(D, Kids[I], Title, Depth - 1);
  }
  if (Kids) XFree(Kids);
  return Found;
}

int WaitOrClose(const char* Title, long TimeoutMs, bool Close) {
  Display* D = XOpenDisplay(nullptr);
  if (!D) return Fail("cannot open the display");
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  Window W = 0;
  // The search comes before the clock test, so even a timeout of 0 looks once. Depth 2 reaches
  // three levels below the root.
  while (!(W = FindWindow(D, DefaultRootWindow(D), Title, 2)) && std::chrono::steady_clock::now() < Deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int Rc = W ? 0 : 1;
  if (!W) std::fprintf(stderr, "xwd_check: no window titled \"%s\"\n", Title);
  if (W && Close) {
    XEvent E{};
    E.xclient.type = ClientMessage;
    E.xclient.window = W;
    E.xclient.message_type = XInternAtom(D, "WM_PROTOCOLS", False);
    E.xclient.format = 32;
    E.xclient.data.l[0] = static_cast<long>(XInternAtom(D, "WM_DELETE_WINDOW", False));
    E.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    XSendEvent(D, W, False, NoEventMask, &E);
    // Waits until the server has processed the request. Success means the message was sent, not
    // that the window has closed.
    XSync(D, False);
  }
  XCloseDisplay(D);
  return Rc;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc >= 4 && std::strcmp(Argv[1], "check") == 0) {
    InitPlatformUnits();
    return Check(Argv[2], Argv[3], std::vector<std::string>(Argv + 4, Argv + Argc));
  }
  // Text that isn't a number gives 0 milliseconds, hence a single search.
  if (Argc == 4 && std::strcmp(Argv[1], "wait") == 0) return WaitOrClose(Argv[2], std::atol(Argv[3]), false);
  if (Argc == 3 && std::strcmp(Argv[1], "close") == 0) return WaitOrClose(Argv[2], 2000, true);
  std::fprintf(stderr, "usage: xwd_check check SHOT.xwd OUT.png [X,Y...] | wait TITLE MS | close TITLE\n");
  return 2;
}
