// Helpers for the tests of the extra controls: a shown form to place controls on,
// mouse drags in a control's client coordinates, pixels of a control, and a form
// stream round trip as text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/backend/headless/Headless.h"
#include "platform/classes/Classes.h"
#include "platform/classes/FormText.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"

class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = TCustomForm::CreateNew(nullptr);
    Form->SetName(u"Gallery");
    Form->SetBounds(20, 20, 480, 360);
    Form->Show();
    ProcessPendingMessages();
  }
  void TearDown() override {
    delete Form;
    ProcessPendingMessages();
  }
  template <class T>
  T* Place(const char16_t* Name, Integer L, Integer T_, Integer W, Integer H, TWinControl* Parent = nullptr) {
    auto* C = new T(Form);
    C->SetName(Name);
    C->SetBounds(L, T_, W, H);
    C->SetParent(Parent ? Parent : Form);
    return C;
  }
  static TPoint At(TControl* C, Integer X, Integer Y) { return C->ClientToScreen(Point(X, Y)); }
  static void Drag(TControl* C, TPoint From, TPoint To) {
    TPoint A = At(C, From.X, From.Y), B = At(C, To.X, To.Y);
    InjectMouseMove(A.X, A.Y);
    InjectMouseDown(A.X, A.Y);
    InjectMouseMove((A.X + B.X) / 2, (A.Y + B.Y) / 2);
    InjectMouseMove(B.X, B.Y);
    InjectMouseUp(B.X, B.Y);
  }
  // Typing, a key and the focus, each with the messages it leaves run.
  static void Type(const String& S) {
    InjectText(S);
    ProcessPendingMessages();
  }
  static void Key(UINT K) {
    InjectKey(K);
    ProcessPendingMessages();
  }
  static void Focus(TWinControl* C) {
    C->SetFocus();
    ProcessPendingMessages();
  }
  static void Click(TControl* C, Integer X, Integer Y) {
    TPoint P = At(C, X, Y);
    InjectMouseMove(P.X, P.Y);
    InjectClick(P.X, P.Y);
  }
  // The colour at a point of control C after painting: read from the window that
  // shows it (its own, or its parent's for a graphic control).
  COLORREF Pixel(TControl* C, Integer X, Integer Y) {
    Form->Repaint();
    ProcessPendingMessages();
    auto* W = dynamic_cast<TWinControl*>(C);
    if (!W) W = C->Parent();
    TPoint P = W->ScreenToClient(At(C, X, Y));
    HDC DC = GetDC(W->Handle());
    COLORREF R = GetPixel(DC, P.X, P.Y);
    ReleaseDC(W->Handle(), DC);
    return R;
  }
  // How many pixels of Colour control C shows inside R (its client coordinates);
  // one repaint for the whole count.
  Integer CountPixels(TControl* C, const TRect& R, COLORREF Colour) {
    Form->Repaint();
    ProcessPendingMessages();
    auto* W = dynamic_cast<TWinControl*>(C);
    if (!W) W = C->Parent();
    HDC DC = GetDC(W->Handle());
    Integer N = 0;
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X) {
        TPoint P = W->ScreenToClient(At(C, X, Y));
        N += GetPixel(DC, P.X, P.Y) == Colour;
      }
    ReleaseDC(W->Handle(), DC);
    return N;
  }
  TCustomForm* Form = nullptr;
};

inline std::string FormStreamText(TComponent* Root) {
  TMemoryStream Bin, Text;
  Bin.WriteComponent(Root);
  Bin.SetPosition(0);
  ObjectBinaryToText(&Bin, &Text);
  return std::string(static_cast<const char*>(Text.Memory()), static_cast<std::size_t>(Text.GetSize()));
}

inline void ReadFormStreamText(const std::string& Text, TComponent* Root) {
  TStringStream In(Text);
  TMemoryStream Bin;
  ObjectTextToBinary(&In, &Bin);
  Bin.SetPosition(0);
  Bin.ReadComponent(Root);
}

// Root written as form text and read into a fresh form (freed with the pointer).
inline std::unique_ptr<TCustomForm> ReadBackForm(TComponent* Root) {
  std::unique_ptr<TCustomForm> Copy(TCustomForm::CreateNew(nullptr));
  ReadFormStreamText(FormStreamText(Root), Copy.get());
  return Copy;
}
// The component of Root named Name when it is a T, else nullptr.
template <class T>
T* FoundAs(TComponent* Root, const String& Name) {
  return dynamic_cast<T*>(Root->FindComponent(Name));
}

// Writes Root and reads the text into a fresh root of the same kind; the published
// values expected must be in both texts, and a second trip must change nothing.
// (The first text may differ from the copy's where the live root's layout, not the
// stream, decided a value: sizes set by alignment in a shown form.)
template <class TRoot>
void ExpectRoundTrip(TRoot* Root, const std::vector<std::string>& Expected) {
  const std::string First = FormStreamText(Root);
  auto Copy = [](const std::string& Text) {
    auto* R = new TRoot(nullptr, 0);
    ReadFormStreamText(Text, R);
    std::string Again = FormStreamText(R);
    delete R;
    return Again;
  };
  const std::string Second = Copy(First);
  for (const auto& Line : Expected) {
    EXPECT_NE(First.find(Line), std::string::npos) << Line << "\n" << First;
    EXPECT_NE(Second.find(Line), std::string::npos) << Line << "\n" << Second;
  }
  EXPECT_EQ(Copy(Second), Second);
}
