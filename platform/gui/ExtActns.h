// The platform's ExtActns unit: the "Format" standard actions, which work on the
// focused rich edit.
//
// Like the edit actions they find their target by the focus (a fixed Control
// counts only while it has the focus); the target must be a TCustomRichEdit. The
// style actions toggle their font style on the selection (or on the insertion
// format when nothing is selected) and show it as Checked; the bullets and
// alignment actions change the paragraphs the selection touches.
#pragma once

#include "platform/gui/RichEdit.h"
#include "platform/gui/StdActns.h"

class TRichEditAction : public TEditAction {
  ZEL_DECLARE_CLASS(TRichEditAction, TEditAction)
  explicit TRichEditAction(TComponent* AOwner);
  Boolean HandlesTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;

 protected:
  Boolean CanRun(TWinControl* C) override { return C->Enabled(); }
  // Whether the action's state holds for the edit's selection (Checked).
  virtual Boolean IsOn(TCustomRichEdit*) { return false; }
  virtual void Apply(TCustomRichEdit*) {}
};

// Toggles one font style.
class TRichEditStyleAction : public TRichEditAction {
  ZEL_DECLARE_CLASS(TRichEditStyleAction, TRichEditAction)
  TRichEditStyleAction(TComponent* AOwner, TFontStyle Style) : TRichEditAction(AOwner), FStyle(Style) {}

 protected:
  Boolean IsOn(TCustomRichEdit* E) override;
  void Apply(TCustomRichEdit* E) override;

 private:
  TFontStyle FStyle;
};

#define ZEL_STYLE_ACTION(Name)                           \
  class Name : public TRichEditStyleAction {             \
    ZEL_DECLARE_CLASS(Name, TRichEditStyleAction)        \
    explicit Name(TComponent* AOwner);                   \
  };
ZEL_STYLE_ACTION(TRichEditBold)
ZEL_STYLE_ACTION(TRichEditItalic)
ZEL_STYLE_ACTION(TRichEditUnderline)
ZEL_STYLE_ACTION(TRichEditStrikeOut)
#undef ZEL_STYLE_ACTION

// Turns bullets on or off for the selected paragraphs.
class TRichEditBullets : public TRichEditAction {
  ZEL_DECLARE_CLASS(TRichEditBullets, TRichEditAction)
  explicit TRichEditBullets(TComponent* AOwner);

 protected:
  Boolean IsOn(TCustomRichEdit* E) override;
  void Apply(TCustomRichEdit* E) override;
};

// Aligns the selected paragraphs.
class TRichEditAlignAction : public TRichEditAction {
  ZEL_DECLARE_CLASS(TRichEditAlignAction, TRichEditAction)
  TRichEditAlignAction(TComponent* AOwner, TAlignment Alignment);

 protected:
  Boolean IsOn(TCustomRichEdit* E) override;
  void Apply(TCustomRichEdit* E) override;

 private:
  TAlignment FAlignment;
};

#define ZEL_ALIGN_ACTION(Name)                           \
  class Name : public TRichEditAlignAction {             \
    ZEL_DECLARE_CLASS(Name, TRichEditAlignAction)        \
    explicit Name(TComponent* AOwner);                   \
  };
ZEL_ALIGN_ACTION(TRichEditAlignLeft)
ZEL_ALIGN_ACTION(TRichEditAlignRight)
ZEL_ALIGN_ACTION(TRichEditAlignCenter)
#undef ZEL_ALIGN_ACTION

// Registers the unit's classes with the streaming system.
void ExtActns_Initialize();
