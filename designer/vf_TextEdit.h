// In-place caption editing on the design surface: the registry that maps control
// classes to in-place component editors, the editors' base class, and
// TDsnInplaceEditor, the borderless edit a form designer lays over a control's
// text. Which classes have editors and how each finds and stores its text is in
// vf_TextEditStd.
//
// An in-place component editor is made for one control; the TDsnInplaceEditor that
// serves it owns it. Rectangles are in the control's client coordinates; a point
// with X = -1 means "started from the keyboard, no point".
#pragma once

#include "designer/objinsp/vqExtEdit.h"
#include "platform/gui/Controls.h"

class TDsnInplaceEditor;
class TqCustomFormDesigner;

class TInplaceComponentEditor : public TObject {
  ZEL_DECLARE_CLASS(TInplaceComponentEditor, TObject)
  using TCtorArg = TControl*;
  explicit TInplaceComponentEditor(TControl* AControl) : FControl(AControl) {}
  TControl* Control() const { return FControl; }

  virtual void GetEditRect(TRect& Rect);
  virtual String GetText();
  virtual void SetText(const String& Value);
  virtual String GetTextW() { return GetText(); }
  virtual void SetTextW(const String& Value) { SetText(Value); }
  virtual Boolean CanEditAt(const TPoint&) { return true; }
  virtual void SetupEditor(TDsnInplaceEditor* Edit);
  virtual void SelectAt(const TPoint&) {}
  virtual Boolean ImmediateUpdate() { return false; }
  virtual Boolean IsUnicode() { return false; }

 protected:
  // The height of "W" in the control's font.
  Integer TextHeight();
  TControl* FControl;
};

using TInplaceComponentEditorClass = TClass;

// Appends a registration; nothing is removed or replaced. A registration with no
// editor class switches in-place editing off for the class and its descendants.
void RegisterInplaceEditor(TClass ControlClass, TInplaceComponentEditorClass EditorClass);
// A new editor for Control from the newest registration whose class Control
// inherits from; nullptr when that registration has no editor, or none fits.
TInplaceComponentEditor* CreateInplaceEditor(TControl* Control);
// The form designer of the control's parent form; nullptr when there is none.
TqCustomFormDesigner* FindControlDesigner(TControl* Control);

class TDsnInplaceEditor : public TCustomEditEx {
  ZEL_DECLARE_CLASS(TDsnInplaceEditor, TCustomEditEx)
  using TCtorArg = TComponent*;
  explicit TDsnInplaceEditor(TComponent* AOwner);
  ~TDsnInplaceEditor() override;

  TInplaceComponentEditor* ServedEditor() const { return FServedEditor; }
  // Takes ownership of Editor (the former one is freed); with nullptr the edit
  // leaves the window it was shown in.
  void SetEditor(TInplaceComponentEditor* Editor);
  void LoadText();
  void StoreText();
  // Asks the designer of the edited control to end the edit, storing the text
  // when Accept.
  void FinishEdit(Boolean Accept);

  void WndProc(TMessage& Message) override;

 private:
  TInplaceComponentEditor* FServedEditor = nullptr;
};

void vf_TextEdit_Finalize();
