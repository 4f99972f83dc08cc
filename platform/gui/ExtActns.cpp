/*
 * Implements toolbar and menu actions that format the selection of a rich edit. The base class
 * accepts only rich edit targets and leaves two questions to its subclasses: IsOn tells whether
 * the format is present, and Apply changes it. Both updating and executing end by copying IsOn
 * into Checked, so the button shows what the edit reports and not what was last clicked. The
 * constructors supply caption, hint and shortcut, and ExtActns_Initialize puts the concrete
 * classes into the "Format" category.
 */
#include "platform/gui/ExtActns.h"

#include "platform/gui/Menus.h"

ZEL_IMPLEMENT_CLASS(TRichEditAction, u"ExtActns")
ZEL_IMPLEMENT_CLASS(TRichEditStyleAction, u"ExtActns")
ZEL_IMPLEMENT_CLASS(TRichEditBold, u"ExtActns")
ZEL_IMPLEMENT_CLASS(TRichEditItalic, u"ExtActns")
ZEL_IMPLEMENT_CLASS(TRichEditUnderline, u"ExtActns")
ZEL_IMPLEMENT_CLASS(TRichEditStrikeOut, u"ExtActns")
ZEL_IMPLEMENT_CLASS(TRichEditBullets, u"ExtActns")
ZEL_IMPLEMENT_CLASS(TRichEditAlignAction, u"ExtActns")
ZEL_IMPLEMENT_CLASS(TRichEditAlignLeft, u"ExtActns")
ZEL_IMPLEMENT_CLASS(TRichEditAlignRight, u"ExtActns")
ZEL_IMPLEMENT_CLASS(TRichEditAlignCenter, u"ExtActns")

TRichEditAction::TRichEditAction(TComponent* AOwner) : TEditAction(AOwner) {}

// The cast yields null for a null target as well as for other controls, so the inherited test is
// asked only about a rich edit.
Boolean TRichEditAction::HandlesTarget(TObject* Target) {
  return dynamic_cast<TCustomRichEdit*>(Target) && TEditAction::HandlesTarget(Target);
}

void TRichEditAction::UpdateTarget(TObject* Target) {
  TEditAction::UpdateTarget(Target);
  if (auto* E = dynamic_cast<TCustomRichEdit*>(Target)) SetChecked(IsOn(E));
}

void TRichEditAction::ExecuteTarget(TObject* Target) {
  auto* E = dynamic_cast<TCustomRichEdit*>(Target);
  if (!E) return;
  Apply(E);
  // Read back after Apply, so Checked follows the state the edit really took on.
  SetChecked(IsOn(E));
}

namespace {
// A Key of 0 means the action has no shortcut, and SetShortCut is then not called.
void Describe(TCustomAction* A, const char16_t* Caption, const char16_t* Hint, TShortCut Key) {
  A->SetCaption(Caption);
  A->SetHint(Hint);
  if (Key) A->SetShortCut(Key);
}
}  // namespace

Boolean TRichEditStyleAction::IsOn(TCustomRichEdit* E) { return E->GetSelAttributes()->GetStyle().Contains(FStyle); }
// The new state is decided once, from the selection's reported style, and then given to the whole
// selection. If bold is reported, bold is taken off throughout, and otherwise it is put on
// throughout.
void TRichEditStyleAction::Apply(TCustomRichEdit* E) {
  TTextAttributes* A = E->GetSelAttributes();
  TFontStyles S = A->GetStyle();
  if (S.Contains(FStyle))
    S.Exclude(FStyle);
  else
    S.Include(FStyle);
  // Only this style changes: characters keep their other styles.
  const Boolean On = S.Contains(FStyle);
  const TFontStyle Style = FStyle;
  E->ChangeSelectionFormat([&](TRichCharFormat& F) {
    if (On)
      F.Style.Include(Style);
    else
      F.Style.Exclude(Style);
  });
}

TRichEditBold::TRichEditBold(TComponent* AOwner) : TRichEditStyleAction(AOwner, fsBold) {
  Describe(this, u"&Bold", u"Bold", ::ShortCut(u'B', {ssCtrl}));
}
TRichEditItalic::TRichEditItalic(TComponent* AOwner) : TRichEditStyleAction(AOwner, fsItalic) {
  Describe(this, u"&Italic", u"Italic", ::ShortCut(u'I', {ssCtrl}));
}
TRichEditUnderline::TRichEditUnderline(TComponent* AOwner) : TRichEditStyleAction(AOwner, fsUnderline) {
  Describe(this, u"&Underline", u"Underline", ::ShortCut(u'U', {ssCtrl}));
}
TRichEditStrikeOut::TRichEditStrikeOut(TComponent* AOwner) : TRichEditStyleAction(AOwner, fsStrikeOut) {
  Describe(this, u"&Strikeout", u"Strikeout", 0);
}

TRichEditBullets::TRichEditBullets(TComponent* AOwner) : TRichEditAction(AOwner) {
  Describe(this, u"&Bullets", u"Bullets|Inserts a bullet on the current line", 0);
}
Boolean TRichEditBullets::IsOn(TCustomRichEdit* E) { return E->Paragraph()->GetNumbering() == nsBullet; }
// IsOn is asked before the change, so a bulleted paragraph goes to nsNone and one with other
// numbering goes to nsBullet.
void TRichEditBullets::Apply(TCustomRichEdit* E) { E->Paragraph()->SetNumbering(IsOn(E) ? nsNone : nsBullet); }

TRichEditAlignAction::TRichEditAlignAction(TComponent* AOwner, TAlignment Alignment)
    : TRichEditAction(AOwner), FAlignment(Alignment) {
  // The alignments share group 1, so checking one of them unchecks the others.
  SetGroupIndex(1);
}
Boolean TRichEditAlignAction::IsOn(TCustomRichEdit* E) { return E->Paragraph()->GetAlignment() == FAlignment; }
// Sets and does not toggle: running the action twice leaves the same alignment.
void TRichEditAlignAction::Apply(TCustomRichEdit* E) { E->Paragraph()->SetAlignment(FAlignment); }

TRichEditAlignLeft::TRichEditAlignLeft(TComponent* AOwner) : TRichEditAlignAction(AOwner, taLeftJustify) {
  Describe(this, u"Align &Left", u"Align Left|Aligns text at the left indent", 0);
}
TRichEditAlignRight::TRichEditAlignRight(TComponent* AOwner) : TRichEditAlignAction(AOwner, taRightJustify) {
  Describe(this, u"Align &Right", u"Align Right|Aligns text at the right indent", 0);
}
TRichEditAlignCenter::TRichEditAlignCenter(TComponent* AOwner) : TRichEditAlignAction(AOwner, taCenter) {
  Describe(this, u"&Center", u"Center|Centers text between margins", 0);
}

void ExtActns_Initialize() {
  RegisterActions(u"Format",
                  {TRichEditBold::StaticClass(), TRichEditItalic::StaticClass(), TRichEditUnderline::StaticClass(),
                   TRichEditStrikeOut::StaticClass(), TRichEditBullets::StaticClass(),
                   TRichEditAlignLeft::StaticClass(), TRichEditAlignRight::StaticClass(),
                   TRichEditAlignCenter::StaticClass()},
                  nullptr);
}
