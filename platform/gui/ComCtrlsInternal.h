// Helpers shared by the ComCtrls sources (not part of the unit's interface).
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/gui/ComCtrls.h"
#include "platform/rtl/CodePages.h"

namespace comctrls_detail {

// Text measures outside a paint (layout happens before any window exists).
TSize MeasureText(TFont* Font, const String& Text);
inline Integer MeasureTextWidth(TFont* Font, const String& Text) { return Text.empty() ? 0 : MeasureText(Font, Text).cx; }
// DrawEdge on a canvas.
void Edge(TCanvas* C, TRect R, UINT EdgeKind, UINT Flags = BF_RECT);
// One line of text in R, vertically centred, with an ellipsis when it does not fit.
void TextIn(TCanvas* C, const String& Text, TRect R, TAlignment A, Boolean Enabled = true);
// Is the component being read from a stream?
Boolean Streaming(TComponent* C);
// Sets an image list field with the free notification that clears it.
void SetImageField(TComponent* Self, TCustomImageList*& Field, TCustomImageList* Value);

// The text as a short string holds it: at most 255 bytes, cut at a character boundary.
inline AnsiString ShortAnsi(const String& Text) {
  // Every character takes a byte at least, so no more than 255 of them fit: a long
  // text is cut to those first (not shortened a character at a time).
  String Txt = Text.substr(0, 255);
  if (Txt.size() < Text.size() && Txt.back() >= 0xD800 && Txt.back() < 0xDC00) Txt.pop_back();
  AnsiString T = StringToAnsi(Txt);
  while (T.size() > 255 && !Txt.empty()) {
    Txt.pop_back();
    T = StringToAnsi(Txt);
  }
  return T;
}
// The bytes left in a stream being read.
inline Int64 BytesLeft(TStream* S) { return S->GetSize() - S->GetPosition(); }

// Does Text lose characters in the ANSI code page? Items made here then go as the
// UTF-16 records of ItemData (version 5) or NodeData (version 3), not as "Data".
inline Boolean LosesAnsi(const String& Text) {
  bool Lossy = false;
  StringToAnsi(Text, CP_ACP, &Lossy);
  return Lossy;
}

// A text as the records hold it: a length byte, then that many ANSI bytes or, Wide,
// UTF-16 units (at most 255 either way, cut at a character boundary).
inline std::string EncodeShort(const String& Text, Boolean Wide) {
  std::string R;
  if (!Wide) {
    AnsiString T = ShortAnsi(Text);
    R.push_back(static_cast<char>(T.size()));
    R.append(T.begin(), T.end());
    return R;
  }
  String T = Text.substr(0, 255);
  // Not half a surrogate pair at the cut.
  if (T.size() == 255 && T.back() >= 0xD800 && T.back() < 0xDC00) T.pop_back();
  R.push_back(static_cast<char>(T.size()));
  for (Char C : T) {
    R.push_back(static_cast<char>(C & 0xFF));
    R.push_back(static_cast<char>(C >> 8));
  }
  return R;
}
// The item data of the views read from memory: every read is checked against what
// is left, and a short or inconsistent blob raises EReadError with the view's
// message (the callers leave the view empty).
class TBlobReader {
 public:
  TBlobReader(TStream* S, String Truncated) : FTruncated(std::move(Truncated)) {
    Int64 N = BytesLeft(S);
    FData.resize(static_cast<std::size_t>(N > 0 ? N : 0));
    if (!FData.empty()) S->ReadBuffer(FData.data(), static_cast<Integer>(FData.size()));
  }
  std::size_t Size() const { return FData.size(); }
  std::size_t Left() const { return FData.size() - FPos; }
  Byte U8() {
    Need(1);
    return static_cast<Byte>(FData[FPos++]);
  }
  Word U16() {
    Need(2);
    Word V = static_cast<Word>(static_cast<Byte>(FData[FPos]) | static_cast<Byte>(FData[FPos + 1]) << 8);
    FPos += 2;
    return V;
  }
  Integer I32() {
    Need(4);
    Cardinal V = 0;
    for (int K = 3; K >= 0; --K) V = V << 8 | static_cast<Byte>(FData[FPos + static_cast<std::size_t>(K)]);
    FPos += 4;
    return static_cast<Integer>(V);
  }
  // A text after its length byte: Len ANSI bytes, or Len UTF-16 units when Wide.
  String Text(Byte Len, Boolean Wide) {
    std::size_t Bytes = Wide ? 2u * Len : Len;
    Need(Bytes);
    std::string T = FData.substr(FPos, Bytes);
    FPos += Bytes;
    if (!Wide) return AnsiToString(AnsiString(T.begin(), T.end()));
    String W;
    for (std::size_t K = 0; K < T.size(); K += 2)
      W.push_back(static_cast<Char>(static_cast<Byte>(T[K]) | static_cast<Byte>(T[K + 1]) << 8));
    return W;
  }
  String ShortText(Boolean Wide) { return Text(U8(), Wide); }
  [[noreturn]] void Fail(const String& Message) const { throw EReadError(Message); }

 private:
  void Need(std::size_t N) const {
    if (Left() < N) throw EReadError(FTruncated);
  }
  std::string FData;
  std::size_t FPos = 0;
  String FTruncated;
};

// Little-endian fields into a blob being built.
inline void PutU8(std::string& B, Byte V) { B.push_back(static_cast<char>(V)); }
inline void PutU16(std::string& B, Word V) {
  B.push_back(static_cast<char>(V & 0xFF));
  B.push_back(static_cast<char>(V >> 8));
}
inline void PutI32(std::string& B, Integer V) {
  for (int K = 0; K < 4; ++K) B.push_back(static_cast<char>(static_cast<Cardinal>(V) >> (8 * K)));
}
inline void PutBlob(TStream* S, const std::string& B) {
  if (!B.empty()) S->WriteBuffer(B.data(), static_cast<Integer>(B.size()));
}

// The in-place label editor of tree and list views: Enter accepts, Escape cancels,
// leaving accepts. OnEnd frees the edit (later: it is inside its own message).
class TInPlaceEdit : public TEdit {
 public:
  explicit TInPlaceEdit(std::function<void(Boolean Cancel)> OnEnd) : TEdit(nullptr), FOnEnd(std::move(OnEnd)) {}
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == WM_GETDLGCODE) {
      Message.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    }
    TEdit::Dispatch(Message);
    if (Message.Msg == WM_KILLFOCUS) End(false);
  }

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override {
    if (Key == VK_RETURN || Key == VK_ESCAPE) {
      Boolean Cancel = Key == VK_ESCAPE;
      Key = 0;
      End(Cancel);
      return;
    }
    TEdit::KeyDown(Key, Shift);
  }
  void KeyPress(Char& Key) override {
    if (Key == u'\r' || Key == 27) {
      Key = 0;
      return;
    }
    TEdit::KeyPress(Key);
  }

 private:
  void End(Boolean Cancel) {
    if (FEnding) return;
    FEnding = true;
    FOnEnd(Cancel);
  }
  std::function<void(Boolean)> FOnEnd;
  Boolean FEnding = false;
};

// Opens an in-place edit over R (client coordinates of View) holding Text, all of it
// selected and focused; OnEnd as for TInPlaceEdit.
inline TCustomEdit* OpenInPlaceEdit(TWinControl* View, const TRect& R, const String& Text,
                                    std::function<void(Boolean Cancel)> OnEnd) {
  auto* E = new TInPlaceEdit(std::move(OnEnd));
  E->SetParent(View);
  E->SetBoundsRect(R);
  E->SetText(Text);
  E->SetFocus();
  E->SelectAll();
  return E;
}

// Puts an ended in-place edit away: the focus goes back to View when the edit had
// it, and the edit is kept in Retired until View's CM_RELEASE frees it (it may be
// ending from inside its own key message). Answers the edit's text.
inline String RetireInPlaceEdit(TWinControl* View, TCustomEdit* E, TCustomEdit*& Retired) {
  String S = E->GetText();
  if ((View->Focused() || E->Focused()) && View->CanFocus()) View->SetFocus();
  E->Hide();
  delete Retired;
  Retired = E;
  if (View->HandleAllocated()) PostMessageW(View->Handle(), CM_RELEASE, 0, 0);
  return S;
}

// Frees a view's open and retired in-place edits as the view goes. The fields are
// cleared first: an edit that loses the focus as it goes ends the edit again.
inline void FreeInPlaceEdits(TCustomEdit*& Editor, TCustomEdit*& Retired) {
  TCustomEdit* E = Editor;
  TCustomEdit* R = Retired;
  Editor = Retired = nullptr;
  delete E;
  delete R;
}

}  // namespace comctrls_detail
