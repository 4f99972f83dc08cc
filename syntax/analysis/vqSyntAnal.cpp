// The rule and style model of the lexers: named items, styles, token rules, tag
// conditions, block rules and sub-lexer rules.
#include "syntax/analysis/vqSyntAnal.h"

#include <algorithm>

#include "platform/gui/Forms.h"
#include "syntax/analysis/vqZRegExpr.h"

// Builds the rule model that a lexer works from and answers whether text or tokens match a given
// rule. Collections own the items and report changes upward to their lexer, while rules refer to
// styles and blocks by pointer once loading is over. During loading the names of styles, blocks
// and tree styles are merely remembered, and Loaded turns them into pointers when the collections
// are filled. Token and sub-lexer rules match text through regular expressions; block rules test a
// run of tokens backwards through their tag conditions. Edits to conditions advance a shared
// Generation counter and drop the lookup tables, which are rebuilt on a later check.
ZEL_IMPLEMENT_CLASS(TSyntCollectionItem, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TSyntCollection, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TStylesCollection, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TTokenRuleCollection, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TBlockRuleCollection, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TSubAnalyzerRules, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TSyntaxFormat, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TRuleCollectionItem, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TTokenRule, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TSingleTagCondition, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TConditionCollection, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TTagBlockCondition, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TSubAnalyzerRule, u"vqSyntAnal")

void (*DefaultModifiersProc)(TvqRegExpr* Expr) = nullptr;

// The text is stored before it is compiled, so an expression that does not compile still reads
// back as entered. A compile error goes to the application's handler instead of the caller, which
// lets a setter finish its work. An empty value clears the expression and skips the compile.
void SetRuleExpression(TvqRegExpr* Expr, const String& Value) {
  Expr->SetExpression(Value);
  if (Value.empty()) return;
  try {
    Expr->CompileAnsi(Value);
  } catch (const Exception&) {
    if (Application) Application->HandleException(nullptr);
  }
}

// A hook installed in DefaultModifiersProc replaces the built-in flags entirely; the two are not
// combined. It is consulted at each call, so expressions set up earlier keep the flags they were
// given.
void SetDefaultModifiers(TvqRegExpr* Expr) {
  if (DefaultModifiersProc) {
    DefaultModifiersProc(Expr);
    return;
  }
  Expr->SetModifierFlags(MaskModI | MaskModG | MaskModM | MaskModX);
}

namespace {
// A rule's code page follows its lexer's character set.
void SetLexerCodePage(TvqRegExpr* Expr, TSyntAnalyzer* Lexer) {
  // A rule built outside a lexer's collection has no character set to follow and keeps the
  // expression's own code page.
  if (Lexer) Expr->SetCodePage(CharsetToCodePage(Lexer->GetCharset()));
}

// Returns the match length at Pos, with 0 standing for an empty expression, no match and a failed
// match alike. Unlike TTokenRule::Match it neither reports a failure nor remembers it, so the next
// call tries again.
Integer SafeMatch(TvqRegExpr* Expr, const String& Text, Integer Pos) {
  if (Expr->Expression().empty()) return 0;
  try {
    return Expr->MatchLength(Text, Pos);
  } catch (const Exception&) {
    return 0;
  }
}
}  // namespace

// ---- Named items --------------------------------------------------------------------

TSyntCollectionItem::TSyntCollectionItem(TCollection* Collection) : TCollectionItem(Collection) {}

void TSyntCollectionItem::RegisterMembers() {
  Published<TSyntCollectionItem>()
      .Property(u"DisplayName", &TSyntCollectionItem::GetName, &TSyntCollectionItem::SetDisplayName)
      .Property(u"Enabled", &TSyntCollectionItem::GetEnabled, &TSyntCollectionItem::SetEnabled, Default(true));
}

// Takes the lowest free number after the base name: with numbers 1 and 3 in use, the new item gets
// 2. An item outside a TSyntCollection stays unnamed. FName is written directly because the loop
// has already shown that the name is free.
void TSyntCollectionItem::InitDefaultName() {
  auto* c = dynamic_cast<TSyntCollection*>(Collection());
  if (!c) return;
  for (Integer n = 1;; ++n) {
    const String candidate = GetItemBaseName() + u" " + IntToStr(n);
    if (!c->ItemByName(candidate)) {
      FName = candidate;
      break;
    }
  }
  // The leaf classes name their items at the end of their constructors: the item
  // is complete here.
  c->ItemConstructed(this);
}

// Covers item classes that do not call InitDefaultName. For the others the collection has already
// stopped waiting for this item, and the second report returns at once.
void TSyntCollectionItem::AfterConstruction() {
  TCollectionItem::AfterConstruction();
  if (auto* c = dynamic_cast<TSyntCollection*>(Collection())) c->ItemConstructed(this);
}

// Client threads are stopped before the base teardown, while Collection() still leads to the lexer
// and the item's fields are intact. Doing it later would let a running thread meet a
// half-destroyed item.
void TSyntCollectionItem::BeforeDestruction() {
  if (auto* c = dynamic_cast<TSyntCollection*>(Collection()))
    if (TSyntAnalyzer* l = c->Lexer()) l->StopClientThreads();
  TCollectionItem::BeforeDestruction();
}

// A name already held by another item of the collection is silently refused and the old name
// stays, because rules find styles and blocks by name. Callers that need to know must read the
// name back. No change notice is sent from here.
void TSyntCollectionItem::SetDisplayName(const String& Value) {
  if (Collection())
    for (Integer i = 0; i < Collection()->Count(); ++i) {
      auto* other = static_cast<TSyntCollectionItem*>(Collection()->Items(i));
      if (other != this && other->FName == Value) return;
    }
  FName = Value;
}

// An unchanged value returns early, so no update is sent for it.
void TSyntCollectionItem::SetEnabled(Boolean Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Changed(false);
}

// Copying within one collection leaves the target's name alone, since the source still holds it
// and SetDisplayName refuses duplicates. FEnabled is written directly and no notice is sent here;
// derived classes that need one send it after copying their own fields.
void TSyntCollectionItem::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TSyntCollectionItem*>(Source)) {
    SetDisplayName(S->FName);
    FEnabled = S->FEnabled;
    return;
  }
  TCollectionItem::Assign(Source);
}

// The check backs the unchecked casts to TSyntCollectionItem made elsewhere in the collection and
// its items. A wrong item class throws here, before any item can be created.
TSyntCollection::TSyntCollection(TClass ItemClass, TPersistent* AOwner) : TCollection(ItemClass), FOwner(AOwner) {
  if (!TObject::ClassInheritsFrom(ItemClass, TSyntCollectionItem::StaticClass()))
    throw EComponentError(u"Allow only TSyntCollectionItem Class");
}

// Linear search that returns the first item with the name, or null. Name references in rules are
// resolved through it, so a renamed item is no longer found under its old name.
TSyntCollectionItem* TSyntCollection::ItemByName(const String& Name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (SyntItems(i)->GetName() == Name) return SyntItems(i);
  return nullptr;
}

// Compares addresses and never reads through Item, so a pointer kept from earlier can be tested
// even after its item has been destroyed. Null is never valid.
bool TSyntCollection::ValidItem(TSyntCollectionItem* Item) const {
  if (!Item) return false;
  for (Integer i = 0; i < Count(); ++i)
    if (SyntItems(i) == Item) return true;
  return false;
}

// Must run once the lexer's styles and blocks have all been read, because the items look up their
// remembered names in those collections.
void TSyntCollection::Loaded() {
  for (Integer i = 0; i < Count(); ++i) SyntItems(i)->Loaded();
}

// Null when the owner is not a lexer; the rules then behave as detached, with empty reference
// names and ignored reference setters.
TSyntAnalyzer* TSyntCollection::Lexer() const { return dynamic_cast<TSyntAnalyzer*>(FOwner); }

// The new item is noted before the base class handles the notification, so that an Update raised
// from there already finds FConstructing set and can be held back.
void TSyntCollection::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  if (Action == cnAdded) FConstructing = Item;
  TCollection::Notify(Item, Action);
}

// Ends the wait for one particular item; a report from any other item, or a repeated one, is
// ignored. If an update was held it is sent now, with null for the whole collection, since just
// the fact of the update was remembered and not its item. Inside an open update batch nothing is
// sent from here.
void TSyntCollection::ItemConstructed(TSyntCollectionItem* Item) {
  if (FConstructing != Item) return;
  FConstructing = nullptr;
  if (FUpdateHeld) {
    FUpdateHeld = false;
    if (UpdateCount() == 0) Update(nullptr);
  }
}

void TSyntCollection::Update(TCollectionItem* Item) {
  TCollection::Update(Item);
  // While the item's constructors run it is not of its class yet (an item moved
  // in from elsewhere is, and holds nothing back).
  if (FConstructing && !FConstructing->InheritsFrom(ItemClass())) {
    // Listeners would otherwise receive an object whose derived part does not exist yet. The
    // notice is remembered here and sent by ItemConstructed.
    FUpdateHeld = true;
    return;
  }
  // The item is complete or there is none, so this notice also covers any that was held and
  // ItemConstructed has nothing left to send.
  FConstructing = nullptr;
  FUpdateHeld = false;
  // Item may be null, which stands for a change to the collection as a whole. Handlers must accept
  // that.
  if (OnUpdate) OnUpdate(this, static_cast<TSyntCollectionItem*>(Item));
}

TStylesCollection::TStylesCollection(TPersistent* AOwner)
    : TTypedSyntCollection(TSyntaxFormat::StaticClass(), AOwner) {}
TTokenRuleCollection::TTokenRuleCollection(TPersistent* AOwner)
    : TTypedSyntCollection(TTokenRule::StaticClass(), AOwner) {}
TBlockRuleCollection::TBlockRuleCollection(TPersistent* AOwner)
    : TTypedSyntCollection(TTagBlockCondition::StaticClass(), AOwner) {}
TSubAnalyzerRules::TSubAnalyzerRules(TPersistent* AOwner)
    : TTypedSyntCollection(TSubAnalyzerRule::StaticClass(), AOwner) {}

// ---- Styles -------------------------------------------------------------------------------

TSyntaxFormat::TSyntaxFormat(TCollection* Collection) : TSyntCollectionItem(Collection) {
  // The font gets its name and size before OnChange is bound, so the setup raises no change notice
  // for a style still under construction.
  FFont = new TFont();
  FFont->SetName(u"Courier New");
  FFont->SetSize(10);
  FFont->OnChange = Bind(this, &TSyntaxFormat::FontChanged);
  FFormatFlags = {ffBold, ffItalic, ffUnderline, ffStrikeOut, ffReadOnly,
                  ffHidden, ffFontName, ffFontSize, ffFontCharset, ffVertAlign};
  // Must stay last: naming the item also releases a held update, and listeners may then read the
  // font and flags.
  InitDefaultName();
}

TSyntaxFormat::~TSyntaxFormat() { delete FFont; }

void TSyntaxFormat::RegisterMembers() {
  const PTypeInfo color = TypeInfoOf(u"TColor");
  // Holds the same ten flags as the constructor, so that a new style sits at its declared default.
  // A flag added in one place has to be added in the other too.
  const TFormatFlags all{ffBold, ffItalic, ffUnderline, ffStrikeOut, ffReadOnly,
                         ffHidden, ffFontName, ffFontSize, ffFontCharset, ffVertAlign};
  static const char16_t* const sides[4] = {u"Left", u"Top", u"Right", u"Bottom"};
  Published<TSyntaxFormat> p;
  p.Property(u"Font", &TSyntaxFormat::GetFont, &TSyntaxFormat::SetFont)
      .Property(u"BgColor", &TSyntaxFormat::GetBgColor, &TSyntaxFormat::SetBgColor, color, Default(clNone))
      .Property(u"VertAlignment", &TSyntaxFormat::GetVertAlignment, &TSyntaxFormat::SetVertAlignment,
                Default(vaCenter))
      .Property(u"FormatType", &TSyntaxFormat::GetFormatType, &TSyntaxFormat::SetFormatType, Default(ftFontAttr))
      .Property(u"Hidden", &TSyntaxFormat::GetHidden, &TSyntaxFormat::SetHidden, Default(false));
  // Registers eight indexed properties, a line type and a color for each side. This fixes the
  // array order as 0 left, 1 top, 2 right, 3 bottom, so BorderTypeRight reads and writes
  // FBorderTypes[2].
  for (Integer i = 0; i < 4; ++i)
    p.Property(String(u"BorderType") + sides[i], &TSyntaxFormat::GetBorderTypes, &TSyntaxFormat::SetBorderTypes,
               ::Index(i), Default(blNone))
        .Property(String(u"BorderColor") + sides[i], &TSyntaxFormat::GetBorderColors,
                  &TSyntaxFormat::SetBorderColors, ::Index(i), color, Default(0));
  p.Property(u"MultiLineBorder", &TSyntaxFormat::GetMultiLineBorder, &TSyntaxFormat::SetMultiLineBorder,
             Default(false))
      .Property(u"ReadOnly", &TSyntaxFormat::GetReadOnly, &TSyntaxFormat::SetReadOnly, Default(false))
      .Property(u"ChangeCase", &TSyntaxFormat::GetChangeCase, &TSyntaxFormat::SetChangeCase, Default(ccNone))
      .Property(u"FormatFlags", &TSyntaxFormat::GetFormatFlags, &TSyntaxFormat::SetFormatFlags, Default(all));
}

// Sends two separate notices, first to the owning collection through Changed and then to whoever
// listens to this one style through OnChange.
void TSyntaxFormat::Change() {
  Changed(false);
  if (OnChange) OnChange(this);
}

void TSyntaxFormat::FontChanged(TObject*) { Change(); }

// Copies the value into the style's own font; the caller keeps ownership of the one passed in. The
// change notice comes through the font's OnChange, which is why none is sent here.
void TSyntaxFormat::SetFont(TFont* Value) { FFont->Assign(Value); }
void TSyntaxFormat::SetBgColor(TColor Value) {
  FBgColor = Value;
  Change();
}
void TSyntaxFormat::SetVertAlignment(TVertAlignment Value) {
  FVertAlignment = Value;
  Change();
}
void TSyntaxFormat::SetFormatType(TFormatType Value) {
  FFormatType = Value;
  Change();
}
void TSyntaxFormat::SetHidden(Boolean Value) {
  FHidden = Value;
  Change();
}
// An index outside 0 to 3 reads as no border instead of running off the array; the setter ignores
// such an index without a notice.
TBorderLineType TSyntaxFormat::GetBorderTypes(Integer Index) const {
  return (Index >= 0 && Index < 4) ? FBorderTypes[Index] : blNone;
}
void TSyntaxFormat::SetBorderTypes(Integer Index, TBorderLineType Value) {
  if (Index < 0 || Index >= 4) return;
  FBorderTypes[Index] = Value;
  Change();
}
TColor TSyntaxFormat::GetBorderColors(Integer Index) const {
  return (Index >= 0 && Index < 4) ? FBorderColors[Index] : TColor(0);
}
void TSyntaxFormat::SetBorderColors(Integer Index, TColor Value) {
  if (Index < 0 || Index >= 4) return;
  FBorderColors[Index] = Value;
  Change();
}
void TSyntaxFormat::SetMultiLineBorder(Boolean Value) {
  FMultiLineBorder = Value;
  Change();
}
void TSyntaxFormat::SetReadOnly(Boolean Value) {
  FReadOnly = Value;
  Change();
}
void TSyntaxFormat::SetChangeCase(TChangeCase Value) {
  FChangeCase = Value;
  Change();
}
// Returns early on an equal set, whereas the style's other setters send a notice even when the
// value stays the same.
void TSyntaxFormat::SetFormatFlags(TFormatFlags Value) {
  if (FFormatFlags == Value) return;
  FFormatFlags = Value;
  Change();
}

// Looks at line types alone; a border color without a line type does not count as a border.
bool TSyntaxFormat::HasBorders() const {
  for (auto t : FBorderTypes)
    if (t != blNone) return true;
  return false;
}

void TSyntaxFormat::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TSyntaxFormat*>(Source)) {
    TSyntCollectionItem::Assign(S);
    // The font may report this change while the fields below still hold old values, so listeners
    // can see a mixed state for a moment. The Change at the end announces the finished copy.
    FFont->Assign(S->FFont);
    FBgColor = S->FBgColor;
    FVertAlignment = S->FVertAlignment;
    FFormatType = S->FFormatType;
    FHidden = S->FHidden;
    for (int i = 0; i < 4; ++i) {
      FBorderTypes[i] = S->FBorderTypes[i];
      FBorderColors[i] = S->FBorderColors[i];
    }
    FMultiLineBorder = S->FMultiLineBorder;
    FReadOnly = S->FReadOnly;
    FChangeCase = S->FChangeCase;
    FFormatFlags = S->FFormatFlags;
    FMarkedBlock = S->FMarkedBlock;
    Change();
    return;
  }
  TSyntCollectionItem::Assign(Source);
}

// Lays the style over what the canvas already has, in steps set by the format type. ftBackGround
// stops after the brush, ftColor adds the text color, ftFontAttr adds the font attributes, and
// ftCustomFont can also replace name, charset and size. What a step does not touch keeps its
// value, so styles can be applied one over another. A disabled style changes nothing.
void TSyntaxFormat::ApplyToCanvas(TCanvas* Canvas, bool AllowFontChange) {
  if (!Enabled()) return;
  if (FBgColor != clNone) Canvas->Brush()->SetColor(FBgColor);
  if (FFormatType == ftBackGround) return;
  if (FFont->GetColor() != clNone) Canvas->Font()->SetColor(FFont->GetColor());
  if (FFormatType == ftColor) return;
  TFontStyles style = Canvas->Font()->GetStyle();
  const TFontStyles mine = FFont->GetStyle();
  static const std::pair<TFormatFlag, TFontStyle> bits[] = {
      {ffBold, fsBold}, {ffItalic, fsItalic}, {ffUnderline, fsUnderline}, {ffStrikeOut, fsStrikeOut}};
  // A flag decides whether this style has a say in an attribute, and the font decides which way.
  // With a bold italic canvas, ffBold as the sole flag and a plain font, bold is removed and
  // italic stays.
  for (const auto& [flag, fs] : bits)
    if (FFormatFlags.Contains(flag)) {
      if (mine.Contains(fs))
        style.Include(fs);
      else
        style.Exclude(fs);
    }
  // The canvas font is touched just when the result differs, which avoids a needless font change.
  if (!(style == Canvas->Font()->GetStyle())) Canvas->Font()->SetStyle(style);
  // AllowFontChange lets a caller that depends on fixed character sizes keep the face and size
  // while still taking colors and attributes.
  if (FFormatType == ftCustomFont && AllowFontChange) {
    if (FFormatFlags.Contains(ffFontName)) Canvas->Font()->SetName(FFont->GetName());
    if (FFormatFlags.Contains(ffFontCharset)) Canvas->Font()->SetCharset(FFont->GetCharset());
    if (FFormatFlags.Contains(ffFontSize)) Canvas->Font()->SetSize(FFont->GetSize());
  }
}

// Gives the thickness in pixels to reserve for a border. The remainder drops the top bit of the
// byte, so a raw value of 130 is looked up as 2. Wavy and double lines need more room than their
// one-pixel pen suggests.
Integer BorderLineWidth(TBorderLineType LineType) {
  switch (static_cast<Byte>(LineType) % 128) {
    case blNone: return 0;
    case blSolid2:
    case blWavyLine: return 2;
    case blSolid3:
    case blDouble: return 3;
    default: return 1;
  }
}

// Sets the pen's width and style but not its color, which the caller chooses beforehand. The pen
// is not restored afterwards, and even blNone leaves its width at 1.
void DrawBorderLine(TCanvas* Canvas, TBorderLineType LineType, TPoint P1, TPoint P2) {
  TPen* pen = Canvas->Pen();
  pen->SetWidth(1);
  switch (LineType) {
    case blNone: return;
    case blDash: pen->SetStyle(psDash); break;
    case blDot: pen->SetStyle(psDot); break;
    case blDashDot: pen->SetStyle(psDashDot); break;
    case blDashDotDot: pen->SetStyle(psDashDotDot); break;
    case blSolid2:
      pen->SetStyle(psSolid);
      pen->SetWidth(2);
      break;
    case blSolid3:
      pen->SetStyle(psSolid);
      pen->SetWidth(3);
      break;
    default: pen->SetStyle(psSolid); break;
  }
  // Two one-pixel lines are drawn on either side of the given one: a horizontal line at Y 10
  // becomes lines at 9 and 11, matching the width of 3 from BorderLineWidth. Anything not
  // horizontal is offset in X as if it were vertical.
  if (LineType == blDouble) {
    if (P1.Y == P2.Y) {
      Canvas->MoveTo(P1.X, P1.Y - 1);
      Canvas->LineTo(P2.X, P2.Y - 1);
      Canvas->MoveTo(P1.X, P1.Y + 1);
      Canvas->LineTo(P2.X, P2.Y + 1);
    } else {
      Canvas->MoveTo(P1.X - 1, P1.Y);
      Canvas->LineTo(P2.X - 1, P2.Y);
      Canvas->MoveTo(P1.X + 1, P1.Y);
      Canvas->LineTo(P2.X + 1, P2.Y);
    }
    return;
  }
  // The zigzag needs a line along an axis, running left to right or top to bottom. A slanted wavy
  // line falls through to the plain line at the end.
  if (LineType == blWavyLine && (P1.Y == P2.Y || P1.X == P2.X)) {
    Canvas->MoveTo(P1.X, P1.Y);
    bool up = true;
    if (P1.Y == P2.Y) {
      Integer x = P1.X;
      // Stopping two short of the end keeps the wave within P2. From X 0 to 7 at Y 10 it visits
      // (2,8), (4,10) and (6,8), then stops because 6 is greater than 5.
      while (x <= P2.X - 2) {
        x += 2;
        Canvas->LineTo(x, up ? P1.Y - 2 : P1.Y);
        up = !up;
      }
    } else {
      Integer y = P1.Y;
      // A vertical wave swings one pixel to each side of the line, while a horizontal one rises
      // two pixels above it and returns.
      while (y <= P2.Y - 2) {
        y += 2;
        Canvas->LineTo(up ? P1.X + 1 : P1.X - 1, y);
        up = !up;
      }
    }
    return;
  }
  Canvas->MoveTo(P1.X, P1.Y);
  Canvas->LineTo(P2.X, P2.Y);
}

// ---- Rules ----------------------------------------------------------------------------

void TRuleCollectionItem::RegisterMembers() {
  Published<TRuleCollectionItem>()
      .Property(u"StyleName", &TRuleCollectionItem::GetStyleName, &TRuleCollectionItem::SetStyleName)
      .Property(u"BlockName", &TRuleCollectionItem::GetBlockName, &TRuleCollectionItem::SetBlockName)
      .Property(u"StrictParent", &TRuleCollectionItem::GetStrictParent, &TRuleCollectionItem::SetStrictParent,
                Default(false))
      .Property(u"NotParent", &TRuleCollectionItem::GetNotParent, &TRuleCollectionItem::SetNotParent, Default(false))
      .Property(u"AlwaysEnabled", &TRuleCollectionItem::GetAlwaysEnabled, &TRuleCollectionItem::SetAlwaysEnabled,
                Default(false))
      .Property(u"StatesAdd", &TRuleCollectionItem::GetStatesAdd, &TRuleCollectionItem::SetStatesAdd, Default(0))
      .Property(u"StatesRemove", &TRuleCollectionItem::GetStatesRemove, &TRuleCollectionItem::SetStatesRemove,
                Default(0))
      .Property(u"StatesPresent", &TRuleCollectionItem::GetStatesPresent, &TRuleCollectionItem::SetStatesPresent,
                Default(0))
      .Property(u"StatesAbsent", &TRuleCollectionItem::GetStatesAbsent, &TRuleCollectionItem::SetStatesAbsent,
                Default(0));
}

// The cast is needed because Collection() is not callable on a const item; nothing is modified.
// Null means the rule is in no collection, or in one whose owner is not a lexer.
TSyntAnalyzer* TRuleCollectionItem::Lexer() const {
  auto* c = dynamic_cast<TSyntCollection*>(const_cast<TRuleCollectionItem*>(this)->Collection());
  return c ? c->Lexer() : nullptr;
}

// While this holds, a referenced style or block may not have been read yet, so the name setters
// store text instead of searching. A rule without a lexer is never loading.
bool TRuleCollectionItem::LexerLoading() const {
  TSyntAnalyzer* l = Lexer();
  return l && l->ComponentState().Contains(csLoading);
}

// An empty name means no style and is not searched for, so an item that happens to be unnamed
// cannot be picked up by accident.
TSyntaxFormat* TRuleCollectionItem::FindStyle(const String& Name) const {
  TSyntAnalyzer* l = Lexer();
  return (l && !Name.empty()) ? l->Formats()->ItemByName(Name) : nullptr;
}

TTagBlockCondition* TRuleCollectionItem::FindBlock(const String& Name) const {
  TSyntAnalyzer* l = Lexer();
  return (l && !Name.empty()) ? l->BlockRules()->ItemByName(Name) : nullptr;
}

// Outside loading the name is read from the style itself, so it follows a rename without any
// update here. During loading the remembered text is returned, because the pointer is not resolved
// yet.
String TRuleCollectionItem::GetStyleName() const {
  if (!Lexer()) return String();
  if (LexerLoading()) return FStyleNameRead;
  return FStyle ? FStyle->GetName() : String();
}

// Outside loading, a name that matches no style clears the reference instead of keeping the old
// one. A rule without a lexer ignores the call, having nowhere to search.
void TRuleCollectionItem::SetStyleName(const String& Value) {
  if (!Lexer()) return;
  if (LexerLoading())
    FStyleNameRead = Value;
  else
    FStyle = FindStyle(Value);
  Changed(false);
}

String TRuleCollectionItem::GetBlockName() const {
  if (!Lexer()) return String();
  if (LexerLoading()) return FBlockNameRead;
  return FBlock ? FBlock->GetName() : String();
}

void TRuleCollectionItem::SetBlockName(const String& Value) {
  if (!Lexer()) return;
  // Returns without a change notice during loading, unlike SetStyleName, which sends one in both
  // cases.
  if (LexerLoading()) {
    FBlockNameRead = Value;
    return;
  }
  FBlock = FindBlock(Value);
  Changed(false);
}

// An empty remembered name leaves the existing pointer alone, so a reference set directly is not
// lost. The names are cleared afterwards, which makes a second call harmless to later changes.
void TRuleCollectionItem::Loaded() {
  if (!FStyleNameRead.empty()) FStyle = FindStyle(FStyleNameRead);
  if (!FBlockNameRead.empty()) FBlock = FindBlock(FBlockNameRead);
  FStyleNameRead.clear();
  FBlockNameRead.clear();
}

void TRuleCollectionItem::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TRuleCollectionItem*>(Source)) {
    TSyntCollectionItem::Assign(S);
    // References are carried over by name, not by pointer, since the source may belong to another
    // lexer and its styles and blocks must not be shared. A name with no counterpart here becomes
    // null. The getters also return the right text while the source is still loading.
    const String style = S->GetStyleName(), block = S->GetBlockName();
    if (LexerLoading()) {
      FStyleNameRead = style;
      FBlockNameRead = block;
    } else {
      FStyle = FindStyle(style);
      FBlock = FindBlock(block);
    }
    FStrictParent = S->FStrictParent;
    FNotParent = S->FNotParent;
    FAlwaysEnabled = S->FAlwaysEnabled;
    FStatesAdd = S->FStatesAdd;
    FStatesRemove = S->FStatesRemove;
    FStatesPresent = S->FStatesPresent;
    FStatesAbsent = S->FStatesAbsent;
    return;
  }
  TSyntCollectionItem::Assign(Source);
}

// ---- Token rules -----------------------------------------------------------------------

TTokenRule::TTokenRule(TCollection* Collection) : TRuleCollectionItem(Collection) {
  FRegExpr = new TvqRegExpr();
  SetLexerCodePage(FRegExpr, Lexer());
  SetDefaultModifiers(FRegExpr);
  InitDefaultName();
}

TTokenRule::~TTokenRule() { delete FRegExpr; }

void TTokenRule::RegisterMembers() {
  Published<TTokenRule>()
      .Property(u"TokenType", &TTokenRule::GetTokenType, &TTokenRule::SetTokenType, Default(0))
      .Property(u"Expression", &TTokenRule::GetExpression, &TTokenRule::SetExpression)
      .Property(u"ColumnFrom", &TTokenRule::GetColumnFrom, &TTokenRule::SetColumnFrom, NoDefault())
      .Property(u"ColumnTo", &TTokenRule::GetColumnTo, &TTokenRule::SetColumnTo, NoDefault())
      .Event(u"OnMatchToken", &TTokenRule::OnMatchToken)
      .Event(u"OnMouseClick", &TTokenRule::OnMouseClick);
}

String TTokenRule::GetExpression() const { return FRegExpr->Expression(); }

void TTokenRule::SetExpression(const String& Value) {
  // A new expression deserves a fresh attempt, so the mark left by an earlier failed match is
  // removed, even if the text is the same.
  FMatchFailed = false;
  SetRuleExpression(FRegExpr, Value);
  Changed(false);
}

// A rule without an expression counts as invalid too. A match that failed at run time does not
// show up here.
bool TTokenRule::IsInvalid() { return FRegExpr->Expression().empty() || FRegExpr->IsInvalid(); }

// Returns the number of characters matched at Pos, or 0 when the rule does not apply there.
Integer TTokenRule::Match(const String& Text, Integer Pos) {
  if (FMatchFailed || FRegExpr->Expression().empty()) return 0;
  try {
    return FRegExpr->MatchLength(Text, Pos);
  } catch (const Exception&) {
    // A rule whose match cannot finish (an exhausted budget) would fail again at
    // every position: it is reported once and then counts as matching nothing
    // until its expression changes.
    FMatchFailed = true;
    if (Application) Application->HandleException(nullptr);
    return 0;
  }
}

void TTokenRule::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TTokenRule*>(Source)) {
    TRuleCollectionItem::Assign(S);
    FTokenType = S->FTokenType;
    // The flags are copied before the text, so the new expression is never set under the old
    // flags. The code page is not copied: the rule keeps the one of its own lexer. The text is set
    // without the compile and error report that SetExpression performs.
    FRegExpr->SetModifierFlags(S->FRegExpr->ModifierFlags());
    FRegExpr->SetExpression(S->FRegExpr->Expression());
    FMatchFailed = false;
    FColumnFrom = S->FColumnFrom;
    FColumnTo = S->FColumnTo;
    OnMatchToken = S->OnMatchToken;
    OnMouseClick = S->OnMouseClick;
    Changed(false);
    return;
  }
  TRuleCollectionItem::Assign(Source);
}

// ---- Tag conditions ---------------------------------------------------------------------

TSingleTagCondition::TSingleTagCondition(TCollection* Collection) : TCollectionItem(Collection) {
  FTagList = new TqStringList();
  FTagList->SetSorted(true);
  FTagList->SetDuplicates(dupIgnore);
  FTagList->SetCaseSensitive(true);
  FTagList->SetDelimiter(u' ');
  FTagList->SetQuoteChar(u' ');
  FTagList->SetOnChange(Bind(this, &TSingleTagCondition::TagsChanged));
}

TSingleTagCondition::~TSingleTagCondition() { delete FTagList; }

void TSingleTagCondition::RegisterMembers() {
  Published<TSingleTagCondition>()
      .Property(u"TagList", &TSingleTagCondition::GetTagList, &TSingleTagCondition::SetTagList)
      .Property(u"CondType", &TSingleTagCondition::GetCondType, &TSingleTagCondition::SetCondType, Default(tcEqual))
      .Property(u"TokenTypes", &TSingleTagCondition::GetTokenTypes, &TSingleTagCondition::SetTokenTypes, Default(0))
      .Property(u"IgnoreCase", &TSingleTagCondition::GetIgnoreCase, &TSingleTagCondition::SetIgnoreCase,
                Default(false));
}

// Just marks the lookup tables as stale; they are rebuilt by the next check that needs them, so
// many edits in a row cost one rebuild. The Generation step tells holders of results derived from
// conditions that those are out of date.
void TSingleTagCondition::TagsChanged(TObject*) {
  FTagSetValid = false;
  ++Generation;
  Changed(false);
}

namespace {
// FNV-1a over the units of a tag, folded the way the set was built.
inline Cardinal TagHash(const Char* S, Integer Length, bool Fold) {
  Cardinal h = 2166136261u;
  for (Integer i = 0; i < Length; ++i) {
    const Char c = Fold ? UpCaseChar(S[i]) : S[i];
    h = (h ^ static_cast<Cardinal>(c)) * 16777619u;
  }
  return h;
}
}  // namespace

// Turns the tag list into lookup data: the shortest and longest length, a bit table of first and
// last characters, and an open-addressing hash table. The first two reject most tokens that cannot
// match before any hashing. It also records the case setting it was built for, so that a later
// change can be noticed.
void TSingleTagCondition::BuildTagSet() {
  const bool ignoreCase = !FTagList->CaseSensitive();
  FTags.clear();
  FTagHashes.clear();
  // Counts the list as entered, including tags that become equal after folding, so it can be
  // larger than FTags.
  FTagCount = FTagList->Count();
  FMinTagLength = FTagCount > 0 ? 0x7FFFFFFF : 0;
  FMaxTagLength = 0;
  FFirstAll = false;
  FIgnoreCase = ignoreCase;
  for (bool& b : FFirstAscii) b = false;
  for (uint64_t& b : FPairs) b = 0;
  FPairsAll = false;
  // The table size is a power of two so that a mask can replace the remainder, and at least twice
  // the tag count so that an empty slot remains to end each probe. Five tags need 10 slots and get
  // 16. The value -1 marks an empty slot.
  size_t slots = 8;
  while (slots < static_cast<size_t>(FTagCount) * 2) slots *= 2;
  FSlots.assign(slots, -1);
  for (Integer i = 0; i < FTagCount; ++i) {
    const String tag = ignoreCase ? UpperCaseCopy(FTagList->Strings(i)) : FTagList->Strings(i);
    const Integer l = static_cast<Integer>(tag.size());
    FMinTagLength = std::min(FMinTagLength, l);
    FMaxTagLength = std::max(FMaxTagLength, l);
    if (l > 0 && tag[0] < 128)
      FFirstAscii[tag[0]] = true;
    else if (l > 0)
      FFirstAll = true;  // a first character beyond ASCII: the table cannot tell
    if (l > 0) {
      // Each pair of ASCII first and last characters owns one bit. For the tag if, 105 * 128 + 102
      // is 13542, which is bit 38 of word 211. A tag with a non-ASCII end has no bit, so FPairsAll
      // then turns the whole filter off.
      const Char a = tag[0], z = tag[static_cast<size_t>(l - 1)];
      if (a < 128 && z < 128)
        FPairs[(a * 128 + z) / 64] |= uint64_t(1) << ((a * 128 + z) % 64);
      else
        FPairsAll = true;
    }
    // Tags equal after folding are one entry.
    const Cardinal h = TagHash(tag.data(), l, false);
    // Probing moves on one slot at a time, wrapping at the end, until it meets an equal tag or an
    // empty slot. The hash is compared first to spare most string comparisons.
    size_t k = h & (slots - 1);
    bool seen = false;
    for (; FSlots[k] >= 0; k = (k + 1) & (slots - 1)) {
      const size_t j = static_cast<size_t>(FSlots[k]);
      if (FTagHashes[j] == h && FTags[j] == tag) {
        seen = true;
        break;
      }
    }
    if (seen) continue;
    FSlots[k] = static_cast<Integer>(FTags.size());
    FTags.push_back(tag);
    FTagHashes.push_back(h);
  }
  // Each build takes a new stamp from a counter shared by all conditions, so results remembered in
  // tokens under an earlier build no longer match. It is cut to 31 bits because TagMemo keeps one
  // bit for the answer, and 0 is skipped because a memo of 0 means nothing is stored.
  static std::atomic<Cardinal> stamps{0};
  do
    FStamp = stamps.fetch_add(1, std::memory_order_relaxed) & 0x7FFFFFFFu;
  while (FStamp == 0);
  FTagSetValid = true;
}

// Looks up a stretch of Text without copying it. Start and Length must lie within Text, as no
// bounds are checked here; CheckTokenFully clamps them first.
bool TSingleTagCondition::HasTag(const String& Text, Integer Start, Integer Length) {
  const bool ignoreCase = !FTagList->CaseSensitive();
  // The case setting is compared as well, since it can be switched on the list without the tag set
  // being marked stale.
  if (!FTagSetValid || ignoreCase != FIgnoreCase) BuildTagSet();
  if (Length < FMinTagLength || Length > FMaxTagLength) return false;
  const Char* s = Text.data() + Start;
  // Folding comes before the ASCII test because the table was filled from folded tags. A
  // one-character token uses the same character for both ends. With FPairsAll off, each non-empty
  // tag begins and ends in ASCII, so another end means no match.
  if (Length > 0 && !FPairsAll) {
    const Char a = ignoreCase ? UpCaseChar(s[0]) : s[0], z = ignoreCase ? UpCaseChar(s[Length - 1]) : s[Length - 1];
    if (a >= 128 || z >= 128) return false;
    if (!((FPairs[(a * 128 + z) / 64] >> ((a * 128 + z) % 64)) & 1)) return false;
  }
  const Cardinal h = TagHash(s, Length, ignoreCase);
  const size_t mask = FSlots.size() - 1;
  // An empty slot proves the tag absent, since insertion would have used it. Equal hashes are
  // still checked by length and by character, because different tags can share a hash.
  for (size_t k = h & mask; FSlots[k] >= 0; k = (k + 1) & mask) {
    const size_t j = static_cast<size_t>(FSlots[k]);
    if (FTagHashes[j] != h) continue;
    const String& tag = FTags[j];
    if (static_cast<Integer>(tag.size()) != Length) continue;
    Integer i = 0;
    // Just the text is folded here; the stored tags were put in upper case when the set was built.
    if (ignoreCase)
      while (i < Length && UpCaseChar(s[i]) == tag[static_cast<size_t>(i)]) ++i;
    else
      while (i < Length && s[i] == tag[static_cast<size_t>(i)]) ++i;
    if (i == Length) return true;
  }
  return false;
}

// The value's text is parsed anew with this list's own delimiter settings, instead of being copied
// entry by entry as Assign does.
void TSingleTagCondition::SetTagList(TStrings* Value) { FTagList->SetDelimitedText(Value->GetTextStr()); }

void TSingleTagCondition::SetCondType(TTagConditionType Value) {
  FCondType = Value;
  // The tag set stays valid because the condition type does not enter it, but results derived from
  // this condition may have changed.
  ++Generation;
  Changed(false);
}

void TSingleTagCondition::SetTokenTypes(Cardinal Value) {
  FTokenTypes = Value;
  ++Generation;
  Changed(false);
}

void TSingleTagCondition::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TSingleTagCondition*>(Source)) {
    // Case sensitivity is set before the tags are copied, so that the list sorts and drops
    // duplicates under the rule it will use. Otherwise tags differing only in case could be
    // treated by the old setting.
    FTagList->SetCaseSensitive(S->FTagList->CaseSensitive());
    FTagList->Assign(S->FTagList);
    FTagSetValid = false;
    ++Generation;
    FCondType = S->FCondType;
    FTokenTypes = S->FTokenTypes;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

// Tests the token type first and the text second. A token of an unwanted type fails right away, or
// passes right away for tcNotEqual. A tcSkip condition with a type mask decides by type alone and
// ignores its tags.
bool TSingleTagCondition::CheckTokenFully(const String& Text, TSyntToken* Token) {
  if (FTokenTypes != 0) {
    // FTokenTypes holds one bit per token type, so type 5 needs the bit worth 32. Types are taken
    // modulo 32, which makes type 33 share the bit of type 1. A mask of 0 places no limit on the
    // type.
    const bool typeOk = (FTokenTypes >> (static_cast<Cardinal>(Token->TokenType) % 32)) & 1u;
    if (FCondType == tcSkip) return typeOk;
    if (!typeOk) return FCondType == tcNotEqual;
  }
  if (!FTagSetValid) BuildTagSet();
  // Without tags the type check has already decided: a wanted type satisfies the condition, except
  // under tcNotEqual, where it is what the condition excludes.
  if (FTagCount == 0) return FCondType != tcNotEqual;
  // Positions are clamped to the text so that a token reaching beyond its end gives a shorter or
  // empty stretch. With a text of 10, a token from 12 to 15 becomes start 10 and length 0.
  const Integer start = std::max<Integer>(0, std::min<Integer>(Token->StartPos, static_cast<Integer>(Text.size())));
  const Integer len = std::max<Integer>(0, std::min<Integer>(Token->EndPos, static_cast<Integer>(Text.size())) - start);
  if (FCondType != tcMask && FCondType != tcStrictMask) {
    if (!FTagSetValid || FTagList->CaseSensitive() == FIgnoreCase) BuildTagSet();
    bool found;
    // The memo holds the stamp shifted left by one with the answer in the lowest bit: stamp 5 with
    // a hit is stored as 11. Equal stamps mean this same tag set already judged the token.
    if ((Token->TagMemo >> 1) == FStamp) {
      found = Token->TagMemo & 1;
    } else {
      found = HasTag(Text, start, len);
      // The first condition to look up a token keeps the memo; others find it non-zero and search
      // each time. The plain answer is stored before tcNotEqual inverts it, so the memo does not
      // depend on the condition type.
      if (Token->TagMemo == 0) Token->TagMemo = (FStamp << 1) | (found ? 1u : 0u);
    }
    return FCondType == tcNotEqual ? !found : found;
  }
  // For the mask types each tag is an expression, matched against a copy of the token so that it
  // cannot look at the text around it.
  const String s = Text.substr(static_cast<size_t>(start), static_cast<size_t>(len));
  {
    // A local expression object keeps this check free of shared match state, at the cost of
    // setting up each tag again on each call.
    TvqRegExpr re;
    SetDefaultModifiers(&re);
    // An expression that throws ends the loop, so the tags after it are not tried and the
    // condition counts as not met.
    try {
      for (Integer i = 0; i < FTagList->Count(); ++i) {
        re.SetExpression(FTagList->Strings(i));
        // Positions count from 1 here. If the match covers 2 characters of a 3-character token,
        // tcMask accepts it and tcStrictMask does not, as that needs the whole token. Empty
        // matches are refused by both.
        const Integer l = re.MatchLength(s, 1);
        if (FCondType == tcMask ? l > 0 : (l > 0 && l == static_cast<Integer>(s.size()))) return true;
      }
    } catch (const Exception&) {
    }
    return false;
  }
}

TConditionCollection::TConditionCollection(TTagBlockCondition* AOwner)
    : TCollection(TSingleTagCondition::StaticClass()), FOwner(AOwner) {
  FPropName = u"Conditions";
}

TPersistent* TConditionCollection::GetOwner() { return FOwner; }

// Forwards changes of the list, or of one condition in it, to the block rule, which drops its
// cached pointers in response.
void TConditionCollection::Update(TCollectionItem* Item) {
  TCollection::Update(Item);
  if (OnChange) OnChange(this);
}

// ---- Block rules ---------------------------------------------------------------------

TTagBlockCondition::TTagBlockCondition(TCollection* Collection) : TRuleCollectionItem(Collection) {
  FConditionList = new TConditionCollection(this);
  // Removing or adding a condition would leave FConditions with stale pointers, so it is marked
  // invalid before the change is passed on. Listeners called by Changed thus never see the old
  // cache as valid.
  FConditionList->OnChange = [this](TObject*) {
    FConditionsValid = false;
    ++TSingleTagCondition::Generation;
    Changed(false);
  };
  FPen = new TPen();
  FPen->OnChange = Bind(this, &TTagBlockCondition::SubChanged);
  InitDefaultName();
}

TTagBlockCondition::~TTagBlockCondition() {
  // Deleting the collection removes its conditions and can raise updates. Detaching the handler
  // first keeps those from calling Changed on a rule that is being destroyed.
  FConditionList->OnChange = nullptr;
  delete FConditionList;
  delete FPen;
}

void TTagBlockCondition::SubChanged(TObject*) { Changed(false); }

void TTagBlockCondition::RegisterMembers() {
  using T = TTagBlockCondition;
  Published<T>()
      .Property(u"BlockType", &T::GetBlockType, &T::SetBlockType, Default(btRangeStart))
      .Property(u"ConditionList", &T::GetConditionList, &T::SetConditionList)
      .Property(u"IdentIndex", &T::GetIdentIndex, &T::SetIdentIndex, Default(0))
      .Property(u"LinePos", &T::GetLinePos, &T::SetLinePos, Default(lbTop))
      .Property(u"BlockOffset", &T::GetBlockOffset, &T::SetBlockOffset, Default(0))
      .Property(u"BlockEnd", &T::GetBlockEnd, &T::SetBlockEnd)
      .Property(u"EndOfTextClose", &T::GetEndOfTextClose, &T::SetEndOfTextClose, Default(false))
      .Property(u"NotCollapsed", &T::GetNotCollapsed, &T::SetNotCollapsed, Default(false))
      .Property(u"SameIdent", &T::GetSameIdent, &T::SetSameIdent, Default(false))
      .Property(u"Highlight", &T::GetHighlight, &T::SetHighlight, Default(false))
      .Property(u"InvertColors", &T::GetInvertColors, &T::SetInvertColors, Default(false))
      .Property(u"DisplayInTree", &T::GetDisplayInTree, &T::SetDisplayInTree, Default(true))
      .Property(u"NameFmt", &T::GetNameFmt, &T::SetNameFmt)
      .Property(u"GroupFmt", &T::GetGroupFmt, &T::SetGroupFmt)
      .Property(u"RefToCondEnd", &T::GetRefToCondEnd, &T::SetRefToCondEnd, Default(false))
      .Property(u"DynHighlight", &T::GetDynHighlight, &T::SetDynHighlight, Default(dhNone))
      .Property(u"HighlightPos", &T::GetHighlightPos, &T::SetHighlightPos, NoDefault())
      .Property(u"DynSelectMin", &T::GetDynSelectMin, &T::SetDynSelectMin, Default(false))
      .Property(u"CancelNextRules", &T::GetCancelNextRules, &T::SetCancelNextRules, Default(false))
      .Property(u"DrawStaple", &T::GetDrawStaple, &T::SetDrawStaple, Default(false))
      .Property(u"GroupIndex", &T::GetGroupIndex, &T::SetGroupIndex, Default(0))
      .Property(u"CollapseFmt", &T::GetCollapseFmt, &T::SetCollapseFmt)
      .Event(u"OnBlockCheck", &T::OnBlockCheck)
      .Property(u"SelfClose", &T::GetSelfClose, &T::SetSelfClose, Default(false))
      .Property(u"NoEndRule", &T::GetNoEndRule, &T::SetNoEndRule, Default(false))
      .Property(u"GrammaRuleName", &T::GetGrammaRuleName, &T::SetGrammaRuleName)
      .Property(u"TokenType", &T::GetTokenType, &T::SetTokenType, Default(-1))
      .Property(u"TreeItemStyle", &T::GetTreeItemStyle, &T::SetTreeItemStyle)
      .Property(u"TreeGroupStyle", &T::GetTreeGroupStyle, &T::SetTreeGroupStyle)
      .Property(u"TreeItemImage", &T::GetTreeItemImage, &T::SetTreeItemImage, Default(-1))
      .Property(u"TreeGroupImage", &T::GetTreeGroupImage, &T::SetTreeGroupImage, Default(-1))
      .Property(u"Pen", &T::GetPen, &T::SetPen)
      .Property(u"UseCustomPen", &T::GetUseCustomPen, &T::SetUseCustomPen, Default(false))
      .Property(u"IgnoreAsParent", &T::GetIgnoreAsParent, &T::SetIgnoreAsParent, NoDefault())
      .Property(u"AutoCloseMode", &T::GetAutoCloseMode, &T::SetAutoCloseMode, Default(acmDisabled))
      .Property(u"AutoCloseText", &T::GetAutoCloseText, &T::SetAutoCloseText)
      .Property(u"AutoCloseInternal", &T::GetAutoCloseInternal, &T::SetAutoCloseInternal, Default(false));
}

void TTagBlockCondition::SetBlockType(TTagBlockType Value) {
  FBlockType = Value;
  // Tag detection and line breaks span no range, so an offset and an end rule left over from a
  // range type are cleared.
  if (Value == btTagDetect || Value == btLineBreak) {
    FBlockOffset = 0;
    FBlockEndCond = nullptr;
  }
  Changed(false);
}

void TTagBlockCondition::SetConditionList(TConditionCollection* Value) { FConditionList->Assign(Value); }

// Follows the same scheme as the style and block names: remembered text during loading, the
// current name of the linked rule afterwards.
String TTagBlockCondition::GetBlockEnd() const {
  if (!Lexer()) return String();
  if (LexerLoading()) return FBlockEndRead;
  return FBlockEndCond ? FBlockEndCond->GetName() : String();
}

void TTagBlockCondition::SetBlockEnd(const String& Value) {
  if (!Lexer()) return;
  if (LexerLoading())
    FBlockEndRead = Value;
  else
    FBlockEndCond = FindBlock(Value);
  Changed(false);
}

// Links the end rule directly, without a name search. Since storing and Assign go by name, the
// rule passed in should belong to the same lexer, or the link cannot be found again.
void TTagBlockCondition::SetBlockEndCond(TTagBlockCondition* Value) {
  if (FBlockEndCond == Value) return;
  FBlockEndCond = Value;
  Changed(false);
}

String TTagBlockCondition::GetTreeItemStyle() const {
  if (!Lexer()) return String();
  if (LexerLoading()) return FTreeItemStyleRead;
  return FTreeItemStyleObj ? FTreeItemStyleObj->GetName() : String();
}

void TTagBlockCondition::SetTreeItemStyle(const String& Value) {
  if (!Lexer()) return;
  if (LexerLoading())
    FTreeItemStyleRead = Value;
  else
    FTreeItemStyleObj = FindStyle(Value);
  Changed(false);
}

String TTagBlockCondition::GetTreeGroupStyle() const {
  if (!Lexer()) return String();
  if (LexerLoading()) return FTreeGroupStyleRead;
  return FTreeGroupStyleObj ? FTreeGroupStyleObj->GetName() : String();
}

void TTagBlockCondition::SetTreeGroupStyle(const String& Value) {
  if (!Lexer()) return;
  if (LexerLoading())
    FTreeGroupStyleRead = Value;
  else
    FTreeGroupStyleObj = FindStyle(Value);
  Changed(false);
}

// Resolved at once, with no remembered name for loading. The name is kept even if no grammar rule
// is found for it. Setting the same name again returns early and does not repeat the search.
void TTagBlockCondition::SetGrammaRuleName(const String& Value) {
  if (FGrammaRuleName == Value) return;
  FGrammaRuleName = Value;
  TSyntAnalyzer* l = Lexer();
  FGrammaRule = l ? l->Gramma()->FindRule(Value) : nullptr;
}

void TTagBlockCondition::SetPen(TPen* Value) { FPen->Assign(Value); }

void TTagBlockCondition::SetAutoCloseText(const String& Value) {
  // A lone line break counts as no text and is stored as empty.
  const String v = Value == u"\r\n" ? String() : Value;
  SetStr(FAutoCloseText, v);
}

// The base class resolves the style and block first, then the three references added here follow
// the same pattern. An empty remembered name leaves its pointer unchanged.
void TTagBlockCondition::Loaded() {
  TRuleCollectionItem::Loaded();
  if (!FBlockEndRead.empty()) FBlockEndCond = FindBlock(FBlockEndRead);
  if (!FTreeItemStyleRead.empty()) FTreeItemStyleObj = FindStyle(FTreeItemStyleRead);
  if (!FTreeGroupStyleRead.empty()) FTreeGroupStyleObj = FindStyle(FTreeGroupStyleRead);
  FBlockEndRead.clear();
  FTreeItemStyleRead.clear();
  FTreeGroupStyleRead.clear();
}

void TTagBlockCondition::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TTagBlockCondition*>(Source);
  if (!S) {
    TRuleCollectionItem::Assign(Source);
    return;
  }
  TRuleCollectionItem::Assign(S);
  FBlockType = S->FBlockType;
  FConditionList->Assign(S->FConditionList);
  FIdentIndex = S->FIdentIndex;
  FLinePos = S->FLinePos;
  FBlockOffset = S->FBlockOffset;
  // Taken by name for the same reason as in the base class: the end rule must be one of this
  // lexer's own blocks. If it has not been added here yet, the reference becomes null.
  const String blockEnd = S->GetBlockEnd();
  if (LexerLoading())
    FBlockEndRead = blockEnd;
  else
    FBlockEndCond = FindBlock(blockEnd);
  FEndOfTextClose = S->FEndOfTextClose;
  FNotCollapsed = S->FNotCollapsed;
  FSameIdent = S->FSameIdent;
  FHighlight = S->FHighlight;
  FInvertColors = S->FInvertColors;
  FDisplayInTree = S->FDisplayInTree;
  FNameFmt = S->FNameFmt;
  FGroupFmt = S->FGroupFmt;
  FRefToCondEnd = S->FRefToCondEnd;
  FDynHighlight = S->FDynHighlight;
  FHighlightPos = S->FHighlightPos;
  FDynSelectMin = S->FDynSelectMin;
  FCancelNextRules = S->FCancelNextRules;
  FDrawStaple = S->FDrawStaple;
  FGroupIndex = S->FGroupIndex;
  FCollapseFmt = S->FCollapseFmt;
  OnBlockCheck = S->OnBlockCheck;
  FSelfClose = S->FSelfClose;
  FNoEndRule = S->FNoEndRule;
  // Goes through the setter so that the grammar rule is looked up in this lexer's grammar instead
  // of sharing the source's pointer.
  SetGrammaRuleName(S->FGrammaRuleName);
  FTokenType = S->FTokenType;
  const String itemStyle = S->GetTreeItemStyle(), groupStyle = S->GetTreeGroupStyle();
  if (LexerLoading()) {
    FTreeItemStyleRead = itemStyle;
    FTreeGroupStyleRead = groupStyle;
  } else {
    FTreeItemStyleObj = FindStyle(itemStyle);
    FTreeGroupStyleObj = FindStyle(groupStyle);
  }
  FTreeItemImage = S->FTreeItemImage;
  FTreeGroupImage = S->FTreeGroupImage;
  FPen->Assign(S->FPen);
  FUseCustomPen = S->FUseCustomPen;
  FIgnoreAsParent = S->FIgnoreAsParent;
  FAutoCloseMode = S->FAutoCloseMode;
  FAutoCloseText = S->FAutoCloseText;
  FAutoCloseInternal = S->FAutoCloseInternal;
  // Earlier steps such as copying the conditions and the pen may already have sent notices with
  // the copy half done; this one follows the complete state.
  Changed(false);
}

// Takes a flat copy of the condition pointers to spare repeated collection access in Check. The
// collection still owns the conditions, so the copy must not be used after FConditionsValid is
// cleared.
void TTagBlockCondition::BuildConditions() {
  const Integer n = FConditionList->Count();
  FConditions.resize(static_cast<size_t>(n));
  for (Integer i = 0; i < n; ++i) FConditions[static_cast<size_t>(i)] = FConditionList->Items(i);
  FConditionsValid = true;
}

// Matches the conditions backwards from the end of the tokens: the first condition tests the
// newest token, the next one the token before it. With 10 tokens, no trailing ones and three plain
// conditions, tokens 9, 8 and 7 are tested and RefIdx becomes 7. RefIdx is not written when a
// condition fails.
bool TTagBlockCondition::Check(const String& Text, TParserResults* Results, Integer& RefIdx, Integer TokenCount) {
  const std::vector<TSingleTagCondition*>& conds = Conditions();
  const Integer count = static_cast<Integer>(conds.size());
  const Integer b = TrailingCount();
  Integer n = 0, k = 0;
  for (Integer i = 0; i < count; ++i) {
    // The index is worked out afresh for each condition. b sets aside the trailing tokens, k
    // counts the tokens passed over by skips, and n makes up for a skip and its follower being two
    // conditions that settle on one token.
    Integer t = TokenCount + n - i - b - k - 1;
    TSingleTagCondition* c = conds[static_cast<size_t>(i)];
    // A skip has this meaning just when a condition of another type follows. As the last
    // condition, or before another skip, it tests a single token like the rest.
    if (c->GetCondType() == tcSkip && i + 1 < count && conds[static_cast<size_t>(i + 1)]->GetCondType() != tcSkip) {
      TSingleTagCondition* next = conds[static_cast<size_t>(i + 1)];
      // The following condition is tried first, so the skip passes over as few tokens as possible.
      // A token that satisfies neither ends the match. Take 10 tokens and a plain, a skip and a
      // plain condition: if tokens 8 and 7 are skipped, the last one settles on 6.
      while (t >= 0) {
        if (next->CheckToken(Text, Results->GetToken(t))) break;
        if (!c->CheckToken(Text, Results->GetToken(t))) return false;
        --t;
        ++k;
      }
      // The follower never found a token, which fails the rule even if that follower is
      // tcNotEqual.
      if (t < 0) return false;
      ++i;
      ++n;
      c = next;
    }
    // Before the first token there is nothing to compare: tcNotEqual holds there and the other
    // types fail.
    if (t < 0) {
      if (c->GetCondType() != tcNotEqual) return false;
    } else if (!c->CheckToken(Text, Results->GetToken(t))) {
      return false;
    }
  }
  // This is the index of the token tested by the last condition. In the skip example it is 10 + 1
  // - 3 - 0 - 2 = 6. It can be negative when a tcNotEqual condition held before the first token: 2
  // tokens and 3 conditions give -1.
  RefIdx = TokenCount + n - count - b - k;
  // A rule without conditions never matches, although RefIdx has been written by then.
  return count > 0;
}

// ---- Sub-lexer rules -------------------------------------------------------------------

TSubAnalyzerRule::TSubAnalyzerRule(TCollection* Collection) : TRuleCollectionItem(Collection) {
  FStartRegExpr = new TvqRegExpr();
  FEndRegExpr = new TvqRegExpr();
  SetDefaultModifiers(FStartRegExpr);
  SetDefaultModifiers(FEndRegExpr);
  InitDefaultName();
}

TSubAnalyzerRule::~TSubAnalyzerRule() {
  delete FStartRegExpr;
  delete FEndRegExpr;
}

void TSubAnalyzerRule::RegisterMembers() {
  using T = TSubAnalyzerRule;
  Published<T>()
      .Property(u"StartExpression", &T::GetStartExpression, &T::SetStartExpression)
      .Property(u"EndExpression", &T::GetEndExpression, &T::SetEndExpression)
      .Property(u"SyntAnalyzer", &T::GetSyntAnalyzer, &T::SetSyntAnalyzer)
      .Property(u"FromTextBegin", &T::GetFromTextBegin, &T::SetFromTextBegin, Default(false))
      .Property(u"ToTextEnd", &T::GetToTextEnd, &T::SetToTextEnd, Default(false))
      .Property(u"IncludeBounds", &T::GetIncludeBounds, &T::SetIncludeBounds, Default(false));
}

String TSubAnalyzerRule::GetStartExpression() const { return FStartRegExpr->Expression(); }
void TSubAnalyzerRule::SetStartExpression(const String& Value) {
  // An expression that does not compile is reported and kept as text, so the change notice below
  // is sent in either case.
  SetRuleExpression(FStartRegExpr, Value);
  Changed(false);
}
String TSubAnalyzerRule::GetEndExpression() const { return FEndRegExpr->Expression(); }
void TSubAnalyzerRule::SetEndExpression(const String& Value) {
  SetRuleExpression(FEndRegExpr, Value);
  Changed(false);
}
void TSubAnalyzerRule::SetFromTextBegin(Boolean Value) {
  FFromTextBegin = Value;
  Changed(false);
}
void TSubAnalyzerRule::SetToTextEnd(Boolean Value) {
  FToTextEnd = Value;
  Changed(false);
}
void TSubAnalyzerRule::SetIncludeBounds(Boolean Value) {
  FIncludeBounds = Value;
  Changed(false);
}

// Tells whether another rule of the same collection embeds lexer L. This rule is left out, which
// lets the caller ask the question after changing its own reference.
bool TSubAnalyzerRule::UsedByOther(TSyntAnalyzer* L) const {
  TCollection* c = const_cast<TSubAnalyzerRule*>(this)->Collection();
  if (!c) return false;
  for (Integer i = 0; i < c->Count(); ++i) {
    auto* r = static_cast<TSubAnalyzerRule*>(c->Items(i));
    if (r != this && r->FSyntAnalyzer == L) return true;
  }
  return false;
}

// Keeps the embedded lexer's list of masters in step with the rules that use it. The field is
// changed first, so code reached through the calls below already sees the new lexer.
void TSubAnalyzerRule::SetSyntAnalyzer(TSyntAnalyzer* Value) {
  if (FSyntAnalyzer == Value) return;
  TSyntAnalyzer* owner = Lexer();
  TSyntAnalyzer* old = FSyntAnalyzer;
  FSyntAnalyzer = Value;
  if (owner) {
    // The master link is shared by all rules that embed the same lexer. If two rules use it,
    // changing the first keeps the link and changing the second removes it. A lexer that embeds
    // itself is never registered as its own master.
    if (old && old != owner && !UsedByOther(old)) old->RemoveMasterLexer(owner);
    if (Value && Value != owner) Value->AddMasterLexer(owner);
  }
  Changed(false);
}

// A length of 0 means that the section does not start here, and also covers an empty or failing
// expression.
Integer TSubAnalyzerRule::MatchStart(const String& Text, Integer Pos) { return SafeMatch(FStartRegExpr, Text, Pos); }
Integer TSubAnalyzerRule::MatchEnd(const String& Text, Integer Pos) { return SafeMatch(FEndRegExpr, Text, Pos); }

void TSubAnalyzerRule::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TSubAnalyzerRule*>(Source)) {
    TRuleCollectionItem::Assign(S);
    FStartRegExpr->SetExpression(S->FStartRegExpr->Expression());
    FEndRegExpr->SetExpression(S->FEndRegExpr->Expression());
    // The lexer is taken over by pointer, not by name, because it is an object of its own and not
    // an item of the source's lexer. The setter is used so that the master links are updated for
    // this rule's owner.
    SetSyntAnalyzer(S->FSyntAnalyzer);
    FFromTextBegin = S->FFromTextBegin;
    FToTextEnd = S->FToTextEnd;
    FIncludeBounds = S->FIncludeBounds;
    Changed(false);
    return;
  }
  TRuleCollectionItem::Assign(Source);
}

// ---- Unit start-up -----------------------------------------------------------------

void vqSyntAnal_Initialize() {
  const String unit = u"vqSyntAnal";
  DeclareEnumType<TVertAlignment>(u"TVertAlignment", {u"vaTop", u"vaCenter", u"vaBottom"}, unit);
  DeclareEnumType<TFormatType>(u"TFormatType", {u"ftCustomFont", u"ftFontAttr", u"ftColor", u"ftBackGround"}, unit);
  DeclareEnumType<TBorderLineType>(u"TBorderLineType",
                                   {u"blNone", u"blSolid", u"blDash", u"blDot", u"blDashDot", u"blDashDotDot",
                                    u"blSolid2", u"blSolid3", u"blWavyLine", u"blDouble"},
                                   unit);
  // The element type is declared inside the call, so it exists before the set type that is built
  // on it.
  DeclareSetType<TFormatFlags>(
      u"TFormatFlags",
      DeclareEnumType<TFormatFlag>(u"TFormatFlag",
                                   {u"ffBold", u"ffItalic", u"ffUnderline", u"ffStrikeOut", u"ffReadOnly",
                                    u"ffHidden", u"ffFontName", u"ffFontSize", u"ffFontCharset", u"ffVertAlign"},
                                   unit));
  DeclareEnumType<TChangeCase>(u"TChangeCase", {u"ccNone", u"ccUpper", u"ccLower", u"ccToggle", u"ccTitle"}, unit);
  DeclareEnumType<TTagConditionType>(u"TTagConditionType",
                                     {u"tcEqual", u"tcNotEqual", u"tcMask", u"tcSkip", u"tcStrictMask"}, unit);
  DeclareEnumType<TTagBlockType>(u"TTagBlockType", {u"btTagDetect", u"btLineBreak", u"btRangeStart", u"btRangeEnd"},
                                 unit);
  DeclareEnumType<TLineBreakPos>(u"TLineBreakPos", {u"lbTop", u"lbBottom"}, unit);
  DeclareEnumType<TDynamicHighlight>(u"TDynamicHighlight", {u"dhNone", u"dhBound", u"dhRangeNoBound", u"dhRange"},
                                     unit);
  DeclareEnumType<THighlightPos>(
      u"THighlightPos", {u"cpAny", u"cpBound", u"cpBoundTag", u"cpRange", u"cpBoundTagBegin", u"cpOutOfRange"}, unit);
  DeclareEnumType<TAutoCloseMode>(u"TAutoCloseMode", {u"acmDisabled", u"acmCloseNearest", u"acmCloseOpened"}, unit);
  // Makes these classes known by name, so that a reader can create them when it meets them in a
  // stored form.
  RegisterClasses({TSyntAnalyzer::StaticClass(), TLibSyntAnalyzer::StaticClass(), TSyntaxManager::StaticClass(),
                   TSyntStyles::StaticClass(), TSyntTextSource::StaticClass()});
}
