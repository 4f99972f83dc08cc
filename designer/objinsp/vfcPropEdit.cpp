/*
 * Ties one property editor to an edit control: the value is read into the edit, and typed text, a
 * picked list row or the editor's own dialog goes back through the same object. Binding comes
 * directly through SetProperty or by name through Rebind, and both end in RefreshValue, which sets
 * text, style and limits together. Writes finish there too, so the edit shows what the property
 * holds. Calls into the property editor can run foreign code, so several methods hold their own
 * reference to it and test IsLiveObject before they touch the control again.
 */
#include "designer/objinsp/vfcPropEdit.h"

#include "platform/win/Windows.h"

ZEL_IMPLEMENT_CLASS(TCustomPropertyEdit, u"vfcPropEdit")

namespace {
// The pick list's rows before an editor measures them.
constexpr Integer kListItemHeight = 15;
// Line feed: the character that Ctrl+Enter produces.
constexpr WPARAM kLineFeed = 10;

// Flag set for the time the control writes its own text.
struct TUpdatingGuard {
  Boolean& Flag;
  explicit TUpdatingGuard(Boolean& F) : Flag(F) { Flag = true; }
  // The flag is cleared, not restored, so guards may not nest: an inner one would end the outer
  // one's protection early. The destructor also runs when the text assignment throws.
  ~TUpdatingGuard() { Flag = false; }
};
}  // namespace

Boolean IsReadOnlyProp(IProperty* Prop) {
  if (!Prop) return true;
  PPropInfo Info = Prop->GetPropInfo();
  return !Info || !Info->IsWritable();
}

std::unique_ptr<TDesignerSelections> MakeSelection(TPersistent* Item) {
  auto S = std::make_unique<TDesignerSelections>();
  S->Add(Item);
  return S;
}

TCustomPropertyEdit::TCustomPropertyEdit(TComponent* AOwner)
    : TCustomEditEx(AOwner),
      FBindKinds{tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkClass, tkWChar, tkLString, tkWString,
                 tkVariant, tkInt64} {
  // The first component of the owner that is a designer is taken. A null owner ends the loop at
  // once, because AOwner is tested before its component count.
  for (Integer I = 0; AOwner && I < AOwner->ComponentCount(); ++I) {
    TComponent* C = AOwner->Components(I);
    if (dynamic_cast<IDesigner*>(C)) {
      SetBindDesigner(C);
      break;
    }
  }
  // Unbound: disabled and empty.
  if (!FProp) RefreshValue(true);
}

TCustomPropertyEdit::~TCustomPropertyEdit() { FProp.reset(); }

IPropertyStatus* TCustomPropertyEdit::Status() const { return Supports<IPropertyStatus>(FProp.get()); }

void TCustomPropertyEdit::FireChange() {
  if (OnChange) OnChange(this);
}

void TCustomPropertyEdit::SetProperty(const IPropertyPtr& P) {
  FProp = P;
  IPropertyStatus* S = Status();
  // An editor without IPropertyStatus gets width 0, which also keeps MouseDown from looking for a
  // status click.
  SetStatusWidth(S ? S->GetStatusWidth() : 0);
  RefreshValue(true);
}

void TCustomPropertyEdit::RefreshValue(Boolean Quiet) {
  if (!FProp) {
    SetEditStyle(ieSimple);
    SetEnabled(false);
    TUpdatingGuard G(FUpdating);
    SetText(String());
    SetIsUnicode(false);
    return;
  }
  // The editor may be replaced while it answers (a refresh of the inspector).
  const IPropertyPtr P = FProp;
  SetEnabled(true);
  Boolean TextChanged;
  if (IWideProperty* W = Supports<IWideProperty>(P.get())) {
    String V;
    W->GetValueW(V);
    // The old mode and the old text have to be read before SetIsUnicode and SetTextW replace them;
    // afterwards the comparison would find no difference.
    const Boolean WasWide = GetIsUnicode();
    TextChanged = (V != GetTextW() && !Quiet) || !WasWide;
    // While the guard lives, Change ignores the edit's notifications. Without it a property with
    // paAutoUpdate could have its own value written back during a refresh.
    TUpdatingGuard G(FUpdating);
    SetIsUnicode(true);
    // The wide text is written to the window even when it is the same, which
    // would put the caret back at the start.
    if (V != GetTextW()) SetTextW(V);
  } else {
    const String V = P->GetValue();
    const Boolean WasWide = GetIsUnicode();
    TextChanged = (V != GetText() && !Quiet) || WasWide;
    TUpdatingGuard G(FUpdating);
    SetIsUnicode(false);
    SetText(V);
  }
  SetMaxLength(P->GetEditLimit());
  SetModified(false);

  // A value list takes precedence over a dialog: an editor with both attributes gets the pick
  // list, and its Edit stays reachable by Ctrl+Enter or a double click.
  const TPropertyAttributes A = P->GetAttributes();
  if (FReadOnlyMode)
    SetEditStyle(ieSimple);
  else if (A.Contains(paValueList))
    SetEditStyle(iePickList);
  else if (A.Contains(paDialog))
    SetEditStyle(ieEllipsis);
  else
    SetEditStyle(ieSimple);
  SetReadOnly(A.Contains(paReadOnly) || FReadOnlyMode);

  if (GetEditStyle() == iePickList) {
    TPopupListbox* L = PickList();
    L->OnDrawItem = Bind(this, &TCustomPropertyEdit::ListDrawItem);
    L->OnMeasureItem = Bind(this, &TCustomPropertyEdit::ListMeasureItem);
    L->SetSorted(A.Contains(paSortList));
    // H goes in with the default and comes back from an editor that draws its own rows, so one
    // that leaves it alone gets 15 pixels.
    Integer H = kListItemHeight;
    if (auto* D = Supports<ICustomPropertyListDrawing>(P.get())) {
      D->ListMeasureHeight(P->GetValue(), L->GetCanvas(), H);
      L->SetStyle(lbOwnerDrawVariable);
    } else {
      L->SetStyle(lbStandard);
    }
    L->SetItemHeight(H);
  }
  if (TextChanged) FireChange();
}

void TCustomPropertyEdit::ApplyValue() {
  // RefreshValue resets the flag after each write, failed ones included, so leaving the control
  // after Enter does not write the same text again.
  if (!GetModified()) return;
  if (GetIsUnicode())
    WriteValueW(GetTextW());
  else
    WriteValue(GetText());
}

// S is a copy, so the hook can change what is written without touching the caller's string. P
// keeps the property editor alive if the write leads to a new binding, and after a failure the
// property's text is shown again before the exception goes on.
void TCustomPropertyEdit::WriteValue(String S) {
  const IPropertyPtr P = FProp;
  try {
    // A read-only inspector changes nothing, whichever way the value comes.
    if (!IsReadOnlyProp(P) && !FReadOnlyMode) {
      if (SetValueHookA) SetValueHookA(this, S);
      const Boolean HadFocus = HandleAllocated() && GetFocus() == Handle();
      if (IWideProperty* W = Supports<IWideProperty>(P.get()))
        W->SetValueW(S);
      else
        P->SetValue(S);
      // An editor that opened a window may have taken the focus.
      if (HadFocus && IsLiveObject(this) && CanFocus()) SetFocus();
      FireChange();
    }
  } catch (...) {
    if (IsLiveObject(this)) RefreshValue(true);
    throw;
  }
  RefreshValue(true);
}

void TCustomPropertyEdit::WriteValueW(String S) {
  const IPropertyPtr P = FProp;
  try {
    if (!IsReadOnlyProp(P) && !FReadOnlyMode) {
      if (SetValueHookW) SetValueHookW(this, S);
      if (IWideProperty* W = Supports<IWideProperty>(P.get()))
        W->SetValueW(S);
      else
        P->SetValue(S);
      FireChange();
    }
  } catch (...) {
    if (IsLiveObject(this)) RefreshValue(true);
    throw;
  }
  RefreshValue(true);
}

void TCustomPropertyEdit::EditProperty() {
  if (!FProp || FReadOnlyMode) return;
  const IPropertyPtr P = FProp;
  P->Edit();
  // Edit may open a dialog or rebuild the inspector, so this control may be gone when it returns;
  // until then P holds the property editor.
  if (!IsLiveObject(this)) return;
  RefreshValue(false);
  FireChange();
}

void TCustomPropertyEdit::SetReadOnlyMode(Boolean Value) {
  if (FReadOnlyMode == Value) return;
  FReadOnlyMode = Value;
  RefreshValue(true);
}

void TCustomPropertyEdit::SetBindDesigner(TComponent* Value) {
  if (FBindDesigner == Value) return;
  if (FBindDesigner) FBindDesigner->RemoveFreeNotification(this);
  FBindDesigner = Value;
  if (Value) Value->FreeNotification(this);
  Rebind();
}

void TCustomPropertyEdit::SetBindComponent(TComponent* Value) {
  if (FBindComponent == Value) return;
  if (FBindComponent) FBindComponent->RemoveFreeNotification(this);
  FBindComponent = Value;
  if (Value) Value->FreeNotification(this);
  Rebind();
}

void TCustomPropertyEdit::SetBindPropName(const String& Value) {
  if (FBindPropName == Value) return;
  FBindPropName = Value;
  Rebind();
}

void TCustomPropertyEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomEditEx::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FBindDesigner || AComponent == FBindComponent) {
    // One component can fill both roles, hence two separate tests. The pointers are cleared before
    // Rebind, which would otherwise look up properties of an object that is going away.
    if (AComponent == FBindDesigner) FBindDesigner = nullptr;
    if (AComponent == FBindComponent) FBindComponent = nullptr;
    Rebind();
  }
}

void TCustomPropertyEdit::Rebind() {
  // Starts from the unbound state, so a lookup that is incomplete or finds nothing ends disabled
  // and empty. If several properties carry the name, the first one reported is taken.
  FProp.reset();
  if (FBindDesigner && FBindComponent && !FBindPropName.empty()) {
    auto Sel = MakeSelection(FBindComponent);
    IPropertyPtr Found;
    GetComponentProperties(Sel.get(), FBindKinds, dynamic_cast<IDesigner*>(FBindDesigner),
                           [&](const IPropertyPtr& P) {
                             if (!Found && P->GetName() == FBindPropName) Found = P;
                           });
    if (Found) {
      SetProperty(Found);
      return;
    }
  }
  SetStatusWidth(0);
  RefreshValue(true);
}

// ---- what the user does

void TCustomPropertyEdit::Change() {
  // The edit's own OnChange fires only when a value was written, the dialog ran
  // or a refresh changed the text.
  if (FProp && !FUpdating && FProp->GetAttributes().Contains(paAutoUpdate)) ApplyValue();
}

void TCustomPropertyEdit::DoExit() {
  TCustomEditEx::DoExit();
  ApplyValue();
}

void TCustomPropertyEdit::DblClick() {
  if (!FReadOnlyMode) EditProperty();
  if (!IsLiveObject(this)) return;
  FFocusGiven = FHandle && GetFocus() != FHandle;
  TCustomEditEx::DblClick();
}

void TCustomPropertyEdit::ButtonClick() {
  if (GetEditStyle() == ieEllipsis) EditProperty();
  if (IsLiveObject(this)) TCustomEditEx::ButtonClick();
}

void TCustomPropertyEdit::AcceptListValue(String& Value) {
  WriteValue(Value);
  // The list then shows what the property took (a hook or the editor may have
  // changed the text).
  Value = GetIsUnicode() ? GetTextW() : GetText();
}

void TCustomPropertyEdit::DropDown() {
  if (FProp && PickList()) {
    TStrings* Items = PickList()->GetItems();
    // The list is filled afresh at each opening, before the base class shows it, so rows of an
    // earlier binding do not remain.
    Items->Clear();
    FProp->GetValues([Items](const String& V) { Items->Add(V); });
  }
  TCustomEditEx::DropDown();
}

void TCustomPropertyEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (FProp) {
    if (Key == VK_RETURN && Shift == TShiftState{ssCtrl}) {
      // Key 0 marks the key as handled. The character of the same keystroke comes as a separate
      // WM_CHAR, which WndProc drops.
      Key = 0;
      EditProperty();
      return;
    }
    if (Key == VK_RETURN && Shift.Empty()) {
      Key = 0;
      ApplyValue();
      return;
    }
    if (Key == VK_ESCAPE && Shift.Empty()) {
      Key = 0;
      // What the user typed is dropped.
      RefreshValue(false);
      return;
    }
  }
  TCustomEditEx::KeyDown(Key, Shift);
}

void TCustomPropertyEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FFocusGiven && Shift.Contains(ssDouble)) {
    FFocusGiven = false;
    return;
  }
  FFocusGiven = false;
  if (FStatusWidth > 0 && X < FStatusWidth && !FReadOnlyMode) {
    if (IPropertyStatus* S = Status()) {
      // The click may rebind the control; Keep holds the property editor, and with it the plain
      // pointer S, until StatusClick returns.
      const IPropertyPtr Keep = FProp;
      S->StatusClick(Button, Point(X, Y));
      if (!IsLiveObject(this)) return;
      RefreshValue(false);
    }
  }
  TCustomEditEx::MouseDown(Button, Shift, X, Y);
}

void TCustomPropertyEdit::DrawStatus(TCanvas* Canvas, const TRect& Rect) {
  IPropertyStatus* S = Status();
  if (!S) return;
  Canvas->Pen()->SetColor(clWindowText);
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetMode(pmCopy);
  Canvas->Pen()->SetWidth(1);
  Canvas->Brush()->SetColor(clWindow);
  Canvas->Brush()->SetStyle(bsSolid);
  S->DrawStatus(Canvas, Rect);
}

void TCustomPropertyEdit::ListDrawItem(TWinControl*, Integer Index, TRect Rect, TOwnerDrawState State) {
  auto* D = Supports<ICustomPropertyListDrawing>(FProp.get());
  TPopupListbox* L = PickList();
  if (!D || !L || Index < 0 || Index >= L->GetItems()->Count()) return;
  D->ListDrawValue(L->GetItems()->Strings(Index), L->GetCanvas(), Rect, State.Contains(odSelected));
}

void TCustomPropertyEdit::ListMeasureItem(TWinControl*, Integer Index, Integer& Height) {
  Height = kListItemHeight;
  auto* D = Supports<ICustomPropertyListDrawing>(FProp.get());
  TPopupListbox* L = PickList();
  if (!D || !L || Index < 0 || Index >= L->GetItems()->Count()) return;
  D->ListMeasureHeight(L->GetItems()->Strings(Index), L->GetCanvas(), Height);
}

void TCustomPropertyEdit::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CHAR:
      if (Message.WParam == VK_TAB && FWantTab && FParent) {
        FParent->Perform(Message.Msg, Message.WParam, Message.LParam);
        return;
      }
      if (Message.WParam == kLineFeed) return;
      break;
    case WM_GETDLGCODE:
      TCustomEditEx::WndProc(Message);
      // The base answer is computed first and the flag is added to it, so Tab arrives here as a
      // key instead of moving the dialog's focus.
      if (FWantTab) Message.Result |= DLGC_WANTTAB;
      return;
    default: break;
  }
  TCustomEditEx::WndProc(Message);
}
