// Message dialogs, input queries, the common dialog base and the unit's start-up.
#include "platform/gui/Dialogs.h"

#include <algorithm>
#include <memory>

#include "platform/gui/DialogsInternal.h"
#include "platform/gui/StdCtrlsInternal.h"
#include "platform/rtl/TypInfo.h"

// Builds message boxes, input queries and the shared part of the dialog components from ordinary
// forms, labels and buttons, and shows them modally. The ShowMessage and MessageDlg calls end in
// MessageDlgPosHelp, which has CreateMessageDialog measure the text, size the form and place the
// buttons, then returns the modal result of the button pressed. MessageBoxAsDialog takes the same
// path for system-style message box flags, once it is installed as the handler.
// TCommonDialog::RunModal instead asks its descendant for a form and keeps it in FForm while it is
// open. Dialogs_Initialize declares the enumerations and sets by name and registers the dialog
// classes.
ZEL_IMPLEMENT_CLASS(TCommonDialog, u"Dialogs")

using namespace dialogs_detail;

// ---- Building blocks ----------------------------------------------------------------

namespace dialogs_detail {

// The form has no owner, so whoever calls this must free it; InputQuery and RunModal hold their
// forms in a unique_ptr. The sizes are those of the client area, without border and title bar.
TForm* NewDialogForm(const String& Caption, Integer ClientW, Integer ClientH) {
  auto* F = new TForm(nullptr, 0);
  F->SetBorderStyle(bsDialog);
  F->SetPosition(poScreenCenter);
  F->SetCaption(Caption);
  F->SetClientWidth(ClientW);
  F->SetClientHeight(ClientH);
  return F;
}

// The 10 by 13 size is only a start: auto-size is switched on before the caption is set, so the
// label takes the size of its text. Focus may be null; otherwise it is the control that the
// caption's accelerator key leads to.
TLabel* AddLabel(TWinControl* Parent, const String& Caption, Integer L, Integer T, TWinControl* Focus) {
  auto* Lb = Add<TLabel>(Parent, String(), L, T, 10, 13);
  Lb->SetAutoSize(true);
  Lb->SetCaption(Caption);
  if (Focus) Lb->SetFocusControl(Focus);
  return Lb;
}

// Unlike AddLabel, the label keeps the box it is given, whatever its text. The bounds are set once
// more at the end, in case the label resized itself before auto-size was turned off.
TLabel* AddFixedLabel(TWinControl* Parent, const String& Name, const String& Caption, Integer L, Integer T, Integer W,
                      Integer H) {
  auto* Lb = Add<TLabel>(Parent, Name, L, T, W, H);
  Lb->SetAutoSize(false);
  Lb->SetCaption(Caption);
  Lb->SetBounds(L, T, W, H);
  return Lb;
}

// A Result other than mrNone closes the modal form and becomes what ShowModal returns; mrNone
// leaves the form open.
TButton* AddButton(TWinControl* Parent, const String& Name, const String& Caption, Integer L, Integer T,
                   TModalResult Result, Integer W, Integer H) {
  auto* B = Add<TButton>(Parent, Name, L, T, W, H);
  B->SetCaption(Caption);
  B->SetModalResult(Result);
  return B;
}

// Right is the right edge of the Cancel button, and both buttons are taken as 75 wide with a gap
// of 6. InputQuery at its smallest width of 300 passes 292, which puts OK at 136 and Cancel at
// 217. OK answers Enter and Cancel answers Escape.
void AddOkCancel(TWinControl* Parent, Integer Right, Integer Top, const String& OkCaption) {
  TButton* Ok = AddButton(Parent, u"OKButton", OkCaption, Right - 75 - 6 - 75, Top, mrOk);
  Ok->SetDefault(true);
  TButton* Cancel = AddButton(Parent, u"CancelButton", u"Cancel", Right - 75, Top, mrCancel);
  Cancel->SetCancel(true);
}

// Accepts blanks around the number, and both limits are inside the range. On bad input Value stays
// as it was, the user is told the range and the text is selected for retyping; the false answer
// tells the caller not to go on with the field.
Boolean ReadIntField(TEdit* Edit, Integer Min, Integer Max, Integer& Value) {
  Integer V = 0;
  if (TryStrToInt(Trim(Edit->Text()), V) && V >= Min && V <= Max) {
    Value = V;
    return true;
  }
  MessageDlg(u"Enter a number from " + IntToStr(Min) + u" to " + IntToStr(Max) + u".", mtWarning, {mbOK}, 0);
  // Focus moves only if the edit can take it, which a hidden or disabled one cannot.
  if (Edit->CanFocus()) Edit->SetFocus();
  Edit->SelectAll();
  return false;
}

}  // namespace dialogs_detail

// ---- Message dialogs --------------------------------------------------------------------

namespace {

// Pixel measures of the message dialog. IconSize is also the side of the bitmap that
// PaintMsgDlgIcon fills.
constexpr Integer Margin = 12, Spacing = 12, ButtonW = 75, ButtonH = 25, ButtonGap = 6, IconSize = 32;

// Component names indexed by TMsgDlgBtn, so the entries must stay in the order of the enumeration,
// from mbYes to mbHelp. A button added there needs its name at the same place here.
const char16_t* const ButtonNames[] = {u"Yes",   u"No",  u"OK",      u"Cancel",   u"Abort", u"Retry",
                                       u"Ignore", u"All", u"NoToAll", u"YesToAll", u"Help"};

String ApplicationTitle() {
  if (Application && !Application->Title().empty()) return Application->Title();
  String Exe = Application ? ExtractFileName(Application->ExeName()) : String();
  return ChangeFileExt(Exe, String());
}

// The size of Text drawn word-wrapped at MaxW: its lines (at line breaks, then at
// the last blank that fits; a word wider than MaxW is left whole on its line).
TRect MeasureWrapped(TFont* Font, const String& Text, Integer MaxW) {
  TBitmap Measure;
  // The bitmap only lends a canvas to measure on; nothing is drawn, and no window has to exist
  // yet.
  Measure.SetSize(1, 1);
  TCanvas* C = Measure.Canvas();
  C->SetFont(Font);
  const Integer LineH = C->TextHeight(u"Wg");
  Integer W = 0, Lines = 0;
  std::size_t Start = 0;
  // The comparison includes the end of the text, so an empty text counts as one line and a text
  // ending in a line break gets a last blank line: "A\n" measures as two lines.
  while (Start <= Text.size()) {
    std::size_t End = Text.find(u'\n', Start);
    if (End == String::npos) End = Text.size();
    String Para = Text.substr(Start, End - Start);
    // Drops the carriage return of a CR LF pair, which would otherwise be measured as part of the
    // line.
    if (!Para.empty() && Para.back() == u'\r') Para.pop_back();
    String Line;
    std::size_t I = 0;
    // Words are added while the line still fits. With "aa bb cc" and room for "aa bb", the third
    // word closes a line and starts the next, and the code after the loop counts that one, giving
    // two. The body runs at least once, so a blank paragraph still takes up a line. A first word
    // is accepted unmeasured, which is how an overlong word stays whole.
    do {
      std::size_t Next = Para.find(u' ', I);
      if (Next == String::npos) Next = Para.size();
      const String Word = Para.substr(I, Next - I);
      const String Try = Line.empty() ? Word : Line + u" " + Word;
      if (!Line.empty() && C->TextWidth(Try) > MaxW) {
        W = std::max(W, C->TextWidth(Line));
        ++Lines;
        Line = Word;
      } else {
        Line = Try;
      }
      I = Next + 1;
    } while (I <= Para.size());
    W = std::max(W, C->TextWidth(Line));
    ++Lines;
    Start = End + 1;
  }
  // A little slack so that the label's own wrapping breaks at the same places.
  return Rect(0, 0, W + 4, Lines * LineH);
}

// The message dialog's form: Ctrl+C copies the caption, the text and the buttons
// as plain text, framed by dashed lines.
class TMessageForm : public TForm {
 public:
  TMessageForm() : TForm(nullptr, 0) {
    // The form sees keys before the focused button does, so Ctrl+C works whichever button has the
    // focus.
    SetKeyPreview(true);
    OnKeyDown = Bind(this, &TMessageForm::CopyKey);
  }
  // Collects the texts from the form's controls: buttons are joined in control order without their
  // accelerator marks, so Yes and No become "Yes   No   ", and the label supplies the message. The
  // image is passed over. Clearing Key at the end marks the keystroke as handled.
  void CopyKey(TObject*, Word& Key, TShiftState Shift) {
    if (Key != u'C' || !Shift.Contains(ssCtrl)) return;
    const String Line = u"---------------------------\r\n";
    String Buttons, Text;
    for (Integer I = 0; I < ControlCount(); ++I) {
      if (auto* B = dynamic_cast<TButton*>(Controls(I))) {
        String C = B->Caption();
        C.erase(std::remove(C.begin(), C.end(), u'&'), C.end());
        Buttons += C + u"   ";
      } else if (auto* L = dynamic_cast<TLabel*>(Controls(I))) {
        Text = L->Caption();
      }
    }
    stdctrls_detail::SetClipboardText(Line + Caption() + u"\r\n" + Line + Text + u"\r\n" + Line + Buttons + u"\r\n" +
                                      Line);
    Key = 0;
  }
};

}  // namespace

// The default case serves mtCustom, so a plain ShowMessage carries the program's own title.
String MsgDlgCaption(TMsgDlgType DlgType) {
  switch (DlgType) {
    case mtWarning: return u"Warning";
    case mtError: return u"Error";
    case mtInformation: return u"Information";
    case mtConfirmation: return u"Confirm";
    default: return ApplicationTitle();
  }
}

// The letter after the ampersand is the button's accelerator. "N&o to All" uses the o because
// "&No" already has the N, and the two can appear in one dialog.
String MsgDlgButtonCaption(TMsgDlgBtn Button) {
  switch (Button) {
    case mbYes: return u"&Yes";
    case mbNo: return u"&No";
    case mbOK: return u"OK";
    case mbCancel: return u"Cancel";
    case mbAbort: return u"&Abort";
    case mbRetry: return u"&Retry";
    case mbIgnore: return u"&Ignore";
    case mbAll: return u"&All";
    case mbNoToAll: return u"N&o to All";
    case mbYesToAll: return u"Yes to &All";
    case mbHelp: return u"&Help";
  }
  return String();
}

TModalResult MsgDlgButtonResult(TMsgDlgBtn Button) {
  switch (Button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;  // no help system: the button leaves the dialog open
  }
  return mrNone;
}

// The bitmap has no transparency: its background is filled with the button face colour to blend
// into the dialog. For mtCustom it stays that plain square.
void PaintMsgDlgIcon(TBitmap* Bitmap, TMsgDlgType DlgType) {
  Bitmap->SetSize(IconSize, IconSize);
  TCanvas* Out = Bitmap->Canvas();
  Out->Brush()->SetStyle(bsSolid);
  Out->Brush()->SetColor(clBtnFace);
  Out->FillRect(Rect(0, 0, IconSize, IconSize));
  if (DlgType == mtCustom) return;
  // Drawn four times as large and averaged down, so the edges are smooth at the
  // icon's size.
  constexpr Integer K = 4;
  TBitmap Big;
  Big.SetSize(IconSize * K, IconSize * K);
  TCanvas* C = Big.Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(Rect(0, 0, IconSize * K, IconSize * K));
  C->Pen()->SetStyle(psSolid);
  // K wide on the large bitmap is an outline one pixel wide in the finished icon. The shapes'
  // coordinates are likewise written in icon pixels times K.
  C->Pen()->SetWidth(K);
  String Mark;
  TColor MarkColour = clWhite;
  switch (DlgType) {
    case mtWarning:
      C->Pen()->SetColor(clBlack);
      C->Brush()->SetColor(clYellow);
      C->Polygon({Point(16 * K, 1 * K), Point(31 * K, 29 * K), Point(1 * K, 29 * K)});
      Mark = u"!";
      MarkColour = clBlack;
      break;
    case mtError:
      C->Pen()->SetColor(clMaroon);
      C->Brush()->SetColor(clRed);
      C->Ellipse(1 * K, 1 * K, 31 * K, 31 * K);
      // A white cross of two thick strokes.
      C->Pen()->SetColor(clWhite);
      C->Pen()->SetWidth(3 * K);
      C->MoveTo(10 * K, 10 * K);
      C->LineTo(22 * K, 22 * K);
      C->MoveTo(22 * K, 10 * K);
      C->LineTo(10 * K, 22 * K);
      break;
    case mtInformation:
    case mtConfirmation:
      C->Pen()->SetColor(clNavy);
      C->Brush()->SetColor(clBlue);
      C->Ellipse(1 * K, 1 * K, 31 * K, 31 * K);
      Mark = DlgType == mtInformation ? u"i" : u"?";
      break;
    default: break;
  }
  if (!Mark.empty()) {
    // A clear brush keeps the text output from painting a box behind the mark, over the shape just
    // drawn.
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetName(u"Times New Roman");
    // A negative height asks for the character height without the leading above it: 22 icon
    // pixels, which is 88 here.
    C->Font()->SetHeight(-22 * K);
    C->Font()->SetStyle({fsBold});
    C->Font()->SetColor(MarkColour);
    const TSize S = C->TextExtent(Mark);
    // The mark is centred by its measured size; the exclamation mark sits 3 icon pixels lower,
    // where the triangle is wider.
    C->TextOut((IconSize * K - S.cx) / 2, (IconSize * K - S.cy) / 2 + (DlgType == mtWarning ? 3 * K : 0), Mark);
  }
  HDC From = C->GetHandle(), To = Out->GetHandle();
  // Each icon pixel is the mean of a block of 4 by 4 large ones, taken for red, green and blue
  // apart. On an edge with 8 yellow and 8 black pixels, red is 8 * 255 / 16, cut to 127.
  for (Integer Y = 0; Y < IconSize; ++Y)
    for (Integer X = 0; X < IconSize; ++X) {
      unsigned R = 0, G = 0, B = 0;
      for (Integer J = 0; J < K; ++J)
        for (Integer I = 0; I < K; ++I) {
          COLORREF P = GetPixel(From, X * K + I, Y * K + J);
          R += GetRValue(P);
          G += GetGValue(P);
          B += GetBValue(P);
        }
      SetPixelV(To, X, Y, RGB(R / (K * K), G / (K * K), B / (K * K)));
    }
}

// The caller owns the form returned; until the release at the end, the unique_ptr frees it if a
// step throws. An empty button set becomes a lone OK, so there is something to press.
TForm* CreateMessageDialog(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  if (Buttons.Empty()) Buttons = TMsgDlgButtons{mbOK};
  std::unique_ptr<TForm> F(new TMessageForm());
  F->SetBorderStyle(bsDialog);
  F->SetPosition(poScreenCenter);
  F->SetCaption(MsgDlgCaption(DlgType));
  F->SetName(u"MessageDialog");
  // The text is wrapped at blanks into at most half the screen's width.
  const Integer MaxW = std::max(200, (Screen ? Screen->Width() : 800) / 2);
  TRect TextRect = MeasureWrapped(F->Font(), Msg, MaxW);
  const Boolean HasIcon = DlgType != mtCustom;
  const Integer TextLeft = Margin + (HasIcon ? IconSize + Spacing : 0);
  std::vector<TMsgDlgBtn> List;
  // Walks the enumeration, so buttons stand in its order from left to right however the set was
  // written.
  for (Integer B = mbYes; B <= mbHelp; ++B)
    if (Buttons.Contains(static_cast<TMsgDlgBtn>(B))) List.push_back(static_cast<TMsgDlgBtn>(B));
  // All buttons one width: the standard one, or the widest caption's.
  Integer BtnW = ButtonW;
  {
    TBitmap Measure;
    Measure.SetSize(1, 1);
    Measure.Canvas()->SetFont(F->Font());
    // The 16 extra pixels leave room beside the caption. The widest button sets the width for the
    // whole row.
    for (TMsgDlgBtn B : List) BtnW = std::max(BtnW, Measure.Canvas()->TextWidth(MsgDlgButtonCaption(B)) + 16);
  }
  const Integer N = static_cast<Integer>(List.size());
  // With an icon, text 104 wide and 13 high, and two standard buttons, the buttons need 156 and
  // the content 172. The client width is then 180, the larger of 172 and 156 + 24, and its height
  // 12 + 32 + 12 + 25 + 12 = 93. The buttons land at 12 and 93, the text at top 21.
  const Integer ButtonsW = N * BtnW + (N - 1) * ButtonGap;
  const Integer ContentW = TextLeft + TextRect.Width() + Margin;
  const Integer ClientW = std::max(ContentW, ButtonsW + 2 * Margin);
  const Integer ContentH = std::max(HasIcon ? IconSize : 0, TextRect.Height());
  F->SetClientWidth(ClientW);
  F->SetClientHeight(Margin + ContentH + Spacing + ButtonH + Margin);

  if (HasIcon) {
    auto* Img = Add<TImage>(F.get(), u"Image", Margin, Margin, IconSize, IconSize);
    TBitmap Icon;
    PaintMsgDlgIcon(&Icon, DlgType);
    Img->Picture()->Assign(&Icon);
  }
  // Text lower than the icon is centred beside it; taller text starts at the top margin, level
  // with the icon.
  auto* Text = AddFixedLabel(F.get(), u"Message", String(), TextLeft, Margin + (ContentH - TextRect.Height()) / 2,
                             TextRect.Width(), TextRect.Height());
  // An ampersand in the message is shown as it stands instead of underlining the next letter.
  Text->SetShowAccelChar(false);
  Text->SetWordWrap(true);
  Text->SetCaption(Msg);

  // Picks the buttons for Enter and Escape by preference, whether or not they are present. A lone
  // OK gets both roles. Abort, Retry and Ignore give Retry for Enter and none for Escape, as the
  // fallback OK is not among them.
  const TMsgDlgBtn Default = Buttons.Contains(mbOK) ? mbOK : Buttons.Contains(mbYes) ? mbYes : mbRetry;
  const TMsgDlgBtn Cancel = Buttons.Contains(mbCancel) ? mbCancel : Buttons.Contains(mbNo) ? mbNo : mbOK;
  Integer X = (ClientW - ButtonsW) / 2;
  const Integer Y = Margin + ContentH + Spacing;
  TButton* First = nullptr;
  TButton* DefaultButton = nullptr;
  for (TMsgDlgBtn B : List) {
    TButton* Btn = AddButton(F.get(), ButtonNames[B], MsgDlgButtonCaption(B), X, Y, MsgDlgButtonResult(B), BtnW);
    if (!First) First = Btn;
    if (B == Default) {
      Btn->SetDefault(true);
      DefaultButton = Btn;
    }
    if (B == Cancel) Btn->SetCancel(true);
    X += BtnW + ButtonGap;
  }
  // When the preferred default is not in the set, the first button gets the focus instead.
  F->SetActiveControl(DefaultButton ? DefaultButton : First);
  return F.release();
}

// A negative X or Y means that the coordinate is not given; with both negative the form keeps its
// screen-centred position. With X = -1 and Y = 100, a dialog 300 wide on a screen 1920 wide goes
// to left 810, top 100.
Integer MessageDlgPosHelp(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, LongInt, Integer X,
                          Integer Y, const String&) {
  std::unique_ptr<TForm> F(CreateMessageDialog(Msg, DlgType, Buttons));
  if (X >= 0 || Y >= 0) {
    // One axis given: the other stays centred on the screen.
    const Integer CX = ((Screen ? Screen->Width() : 800) - F->Width()) / 2;
    const Integer CY = ((Screen ? Screen->Height() : 600) - F->Height()) / 2;
    // Screen centring has to be switched off, or showing the form would override the bounds set
    // next.
    F->SetPosition(poDesigned);
    F->SetBounds(X >= 0 ? X : CX, Y >= 0 ? Y : CY, F->Width(), F->Height());
  }
  return F->ShowModal();
}

Integer MessageDlgPos(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, LongInt HelpCtx, Integer X,
                      Integer Y) {
  return MessageDlgPosHelp(Msg, DlgType, Buttons, HelpCtx, X, Y, String());
}

Integer MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, LongInt HelpCtx) {
  return MessageDlgPosHelp(Msg, DlgType, Buttons, HelpCtx, -1, -1, String());
}

// These show a message without an icon and with a single OK, and drop the result. In
// ShowMessageFmt alone is Msg a format string; the other two show percent signs as they are.
void ShowMessagePos(const String& Msg, Integer X, Integer Y) { MessageDlgPos(Msg, mtCustom, {mbOK}, 0, X, Y); }
void ShowMessage(const String& Msg) { ShowMessagePos(Msg, -1, -1); }
void ShowMessageFmt(const String& Msg, const std::vector<TVarRec>& Params) { ShowMessage(Format(Msg, Params)); }

namespace {

// Translates the flags of a Windows message box into a message dialog. An unlisted button type
// falls back to OK, and an unlisted icon gives a dialog without one. The box's own caption then
// replaces the one derived from the type.
int MessageBoxAsDialog(HWND, const String& Text, const String& Caption, UINT Type) {
  TMsgDlgButtons Buttons;
  switch (Type & MB_TYPEMASK) {
    case MB_OKCANCEL: Buttons = mbOKCancel; break;
    case MB_ABORTRETRYIGNORE: Buttons = mbAbortRetryIgnore; break;
    case MB_YESNOCANCEL: Buttons = mbYesNoCancel; break;
    case MB_YESNO: Buttons = {mbYes, mbNo}; break;
    case MB_RETRYCANCEL: Buttons = {mbRetry, mbCancel}; break;
    default: Buttons = {mbOK}; break;
  }
  TMsgDlgType DlgType = mtCustom;
  switch (Type & MB_ICONMASK) {
    case MB_ICONERROR: DlgType = mtError; break;
    case MB_ICONQUESTION: DlgType = mtConfirmation; break;
    case MB_ICONWARNING: DlgType = mtWarning; break;
    case MB_ICONINFORMATION: DlgType = mtInformation; break;
    default: break;
  }
  std::unique_ptr<TForm> F(CreateMessageDialog(Text, DlgType, Buttons));
  F->SetCaption(Caption);
  // MB_DEFBUTTONn: the n-th button (of those there are) is the default one.
  const Integer Want = static_cast<Integer>((Type & MB_DEFMASK) >> 8);
  std::vector<TButton*> List;
  for (Integer I = 0; I < F->ControlCount(); ++I)
    if (auto* B = dynamic_cast<TButton*>(F->Controls(I))) List.push_back(B);
  if (Want > 0 && Want < static_cast<Integer>(List.size())) {
    // The earlier default is cleared first, so that a single button answers Enter; the focus has
    // to move along with it.
    for (TButton* B : List) B->SetDefault(false);
    List[static_cast<std::size_t>(Want)]->SetDefault(true);
    F->SetActiveControl(List[static_cast<std::size_t>(Want)]);
  }
  // The modal results are the box's answer ids (mrYes is IDYES, ...).
  const TModalResult R = F->ShowModal();
  // Zero would mean to a message box's caller that the box failed, so a missing answer is passed
  // on as cancel.
  return R == mrNone ? IDCANCEL : R;
}

}  // namespace

// False installs an empty handler, which takes the dialog version out again.
void UseMessageDialogsForMessageBoxes(Boolean Use) {
  SetMessageBoxHandler(Use ? TMessageBoxHandler(&MessageBoxAsDialog) : TMessageBoxHandler());
}

// Value is both the starting text and the result; it is written only after OK, so cancelling
// leaves it untouched.
Boolean InputQuery(const String& ACaption, const String& APrompt, String& Value) {
  // As wide as the prompt needs, within the screen.
  const Integer ScreenW = Screen ? Screen->Width() : 800;
  std::unique_ptr<TForm> F(NewDialogForm(ACaption, 300, 96));
  // Room for the prompt plus 8 pixels on either side, from 300 up to 40 less than the screen: a
  // prompt measured at 400 gives 416. The inner max keeps the upper bound from falling below 300
  // on a narrow screen, as std::clamp requires.
  const Integer W = std::clamp(MeasureWrapped(F->Font(), APrompt, ScreenW).Width() + 16, 300, std::max(300, ScreenW - 40));
  F->SetClientWidth(W);
  F->SetName(u"InputQueryDialog");
  auto* Edit = Add<TEdit>(F.get(), u"Edit", 8, 28, W - 16, 21);
  // The edit is created before its label because the label needs it as its focus control.
  TLabel* Prompt = AddLabel(F.get(), APrompt, 8, 8, Edit);
  Prompt->SetName(u"Prompt");
  Edit->SetText(Value);
  Edit->SelectAll();
  AddOkCancel(F.get(), W - 8, 62);
  F->SetActiveControl(Edit);
  if (F->ShowModal() != mrOk) return false;
  Value = Edit->Text();
  return true;
}

// Cancelling returns ADefault, which looks the same as accepting it unchanged; a caller that must
// tell them apart needs InputQuery.
String InputBox(const String& ACaption, const String& APrompt, const String& ADefault) {
  String Value = ADefault;
  InputQuery(ACaption, APrompt, Value);
  return Value;
}

// ---- Common dialog ---------------------------------------------------------------------

TCommonDialog::TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}

TCommonDialog::~TCommonDialog() { delete FForm; }

void TCommonDialog::RegisterMembers() {
  Published<TCommonDialog>()
      .Property(u"Ctl3D", &TCommonDialog::GetCtl3D, &TCommonDialog::SetCtl3D, Default(true))
      .Property(u"HelpContext", &TCommonDialog::GetHelpContext, &TCommonDialog::SetHelpContext, Default(0))
      .Event(u"OnClose", &TCommonDialog::OnClose)
      .Event(u"OnShow", &TCommonDialog::OnShow);
}

Boolean TCommonDialog::Execute() { return RunModal(); }

// Null while no dialog is open. HandleAllocated is checked first so that merely asking does not
// create the window.
HWND TCommonDialog::GetHandle() const { return FForm && FForm->HandleAllocated() ? FForm->Handle() : nullptr; }

// Passes the message on to the open dialog's window and brings back its answer; without a window,
// Result stays as the caller set it.
void TCommonDialog::DefaultHandler(TMessage& Message) {
  if (FForm && FForm->HandleAllocated())
    Message.Result = SendMessageW(FForm->Handle(), Message.Msg, Message.WParam, Message.LParam);
}

void TCommonDialog::DoShow() {
  if (OnShow) OnShow(this);
}
void TCommonDialog::DoClose() {
  if (OnClose) OnClose(this);
}

// The namespace must be spelled out: inside the class the bare name means this method, which would
// call itself without end.
TForm* TCommonDialog::NewDialogForm(const String& Caption, Integer ClientW, Integer ClientH) {
  return dialogs_detail::NewDialogForm(Caption, ClientW, ClientH);
}

// Runs one showing of the dialog: OnShow fires before the form appears and OnClose after it has
// closed, by OK or not. OnOk comes last and only after OK, while the form still exists, so it can
// read the controls. A second call during that time, for example from an event handler, raises an
// exception.
Boolean TCommonDialog::RunModal(const std::function<void(TForm*)>& OnOk) {
  if (FForm) throw EInvalidOperation(u"The dialog is already open");
  std::unique_ptr<TForm> F(CreateDialogForm());
  FForm = F.get();
  // Clears FForm on the way out, also when a handler throws. Being declared after F it is
  // destroyed first, so FForm is null before the form is freed.
  struct TReset {
    TForm*& Ref;
    ~TReset() { Ref = nullptr; }
  } Reset{FForm};
  DoShow();
  const Boolean Ok = F->ShowModal() == mrOk;
  DoClose();
  if (Ok && OnOk) OnOk(F.get());
  return Ok;
}

// ---- Start-up ----------------------------------------------------------------------------

void Dialogs_Initialize() {
  // The names are matched to the enumerators by position alone, so each list must follow its
  // enumeration's order. A set is declared from the result of declaring its element type, hence
  // the nesting.
  DeclareEnumType<TMsgDlgType>(u"TMsgDlgType", {u"mtWarning", u"mtError", u"mtInformation", u"mtConfirmation", u"mtCustom"},
                               u"Dialogs");
  DeclareSetType<TMsgDlgButtons>(
      u"TMsgDlgButtons",
      DeclareEnumType<TMsgDlgBtn>(u"TMsgDlgBtn",
                                  {u"mbYes", u"mbNo", u"mbOK", u"mbCancel", u"mbAbort", u"mbRetry", u"mbIgnore", u"mbAll",
                                   u"mbNoToAll", u"mbYesToAll", u"mbHelp"},
                                  u"Dialogs"));
  DeclareSetType<TOpenOptions>(
      u"TOpenOptions",
      DeclareEnumType<TOpenOption>(
          u"TOpenOption",
          {u"ofReadOnly", u"ofOverwritePrompt", u"ofHideReadOnly", u"ofNoChangeDir", u"ofShowHelp", u"ofNoValidate",
           u"ofAllowMultiSelect", u"ofExtensionDifferent", u"ofPathMustExist", u"ofFileMustExist", u"ofCreatePrompt",
           u"ofShareAware", u"ofNoReadOnlyReturn", u"ofNoTestFileCreate", u"ofNoNetworkButton", u"ofNoLongNames",
           u"ofOldStyleDialog", u"ofNoDereferenceLinks", u"ofEnableIncludeNotify", u"ofEnableSizing",
           u"ofDontAddToRecent", u"ofForceShowHidden"},
          u"Dialogs"));
  DeclareEnumType<TFileEditStyle>(u"TFileEditStyle", {u"fsEdit", u"fsComboBox"}, u"Dialogs");
  DeclareEnumType<TFontDialogDevice>(u"TFontDialogDevice", {u"fdScreen", u"fdPrinter", u"fdBoth"}, u"Dialogs");
  DeclareSetType<TFontDialogOptions>(
      u"TFontDialogOptions",
      DeclareEnumType<TFontDialogOption>(
          u"TFontDialogOption",
          {u"fdAnsiOnly", u"fdTrueTypeOnly", u"fdEffects", u"fdFixedPitchOnly", u"fdForceFontExist", u"fdNoFaceSel",
           u"fdNoOEMFonts", u"fdNoSimulations", u"fdNoSizeSel", u"fdNoStyleSel", u"fdNoVectorFonts", u"fdShowHelp",
           u"fdWysiwyg", u"fdLimitSize", u"fdScalableOnly", u"fdApplyButton"},
          u"Dialogs"));
  DeclareSetType<TColorDialogOptions>(
      u"TColorDialogOptions",
      DeclareEnumType<TColorDialogOption>(
          u"TColorDialogOption", {u"cdFullOpen", u"cdPreventFullOpen", u"cdShowHelp", u"cdSolidColor", u"cdAnyColor"},
          u"Dialogs"));
  DeclareSetType<TFindOptions>(
      u"TFindOptions",
      DeclareEnumType<TFindOption>(
          u"TFindOption",
          {u"frDown", u"frFindNext", u"frHideMatchCase", u"frHideWholeWord", u"frHideUpDown", u"frMatchCase",
           u"frDisableMatchCase", u"frDisableUpDown", u"frDisableWholeWord", u"frReplace", u"frReplaceAll",
           u"frWholeWord", u"frShowHelp"},
          u"Dialogs"));
  DeclareEnumType<TPrintRange>(u"TPrintRange", {u"prAllPages", u"prSelection", u"prPageNums"}, u"Dialogs");
  DeclareSetType<TPrintDialogOptions>(
      u"TPrintDialogOptions",
      DeclareEnumType<TPrintDialogOption>(u"TPrintDialogOption",
                                          {u"poPrintToFile", u"poPageNums", u"poSelection", u"poWarning", u"poHelp",
                                           u"poDisablePrintToFile"},
                                          u"Dialogs"));
  // Makes the concrete dialogs known by class name; the base TCommonDialog is left out.
  RegisterClasses({TOpenDialog::StaticClass(), TSaveDialog::StaticClass(), TFontDialog::StaticClass(),
                   TColorDialog::StaticClass(), TFindDialog::StaticClass(), TReplaceDialog::StaticClass(),
                   TPrintDialog::StaticClass(), TPrinterSetupDialog::StaticClass()});
}
