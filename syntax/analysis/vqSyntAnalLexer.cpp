// The lexer component, its loading and saving as form text, code templates, the
// stand-alone style set and the lexer library.
#include <cstdio>

#include "platform/classes/FormText.h"
#include "platform/classes/Streams.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "syntax/analysis/vqMemoStrings.h"
#include "syntax/analysis/vqSyntAnal.h"
#include "syntax/analysis/vqZRegExpr.h"

// Reads and writes lexers as form text and keeps a lexer's rule collections, styles and grammar
// consistent with each other. Loading turns text into binary and feeds a reader; names that point
// at other items are parked or resolved late, and Loaded then links them and resets the caches. A
// change in a collection comes back through its update handler, which drops cached rule tables,
// clears the attached clients and passes the change on to the master lexers. FUpdating stops these
// notifications from running in circles and holds them back during a bulk copy. The library keeps
// its lexers in a list that they enter and leave through SetParentComponent, and mirrors that list
// in a menu.
ZEL_IMPLEMENT_CLASS(TLoadableComponent, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TSyntStyles, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TCodeTemplate, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TCodeTemplates, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TSyntAnalyzer, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TSyntaxManager, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TLibSyntAnalyzer, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(ELexerLoadError, u"vqSyntAnal")

const TGUID IID_IvqSyntClient = {0x045EAD6D, 0x5584, 0x4A60, {0x84, 0x9E, 0x6B, 0x89, 0x94, 0xAA, 0x5B, 0x8F}};
const TGUID IID_IvqTextChangedClient = {0x359632FE, 0xCC0F, 0x463F, {0xB9, 0xCC, 0x2F, 0x40, 0xF2, 0x92, 0xDE, 0x40}};

namespace {
// A count rather than a flag, so that loads can nest: the value is back at 0 when the outermost
// one ends. SetName reads it through LoadableComponentLoading.
Integer GLoadingCount = 0;  // loadable components reading themselves
const char16_t* const kDefaultTokenTypeNames =
    u"Unknown\r\nComment\r\nIdentifier\r\nSymbol\r\nString\r\nInteger const\r\nFloat const\r\nHex const\r\nChar "
    u"const\r\nPreprocessor";
}  // namespace

bool LoadableComponentLoading() { return GLoadingCount > 0; }

// ---- Loadable components ------------------------------------------------------------

void TLoadableComponent::OnReadError(TReader*, const String& Message, bool& Handled) {
  // Set by an earlier "All" answer. LoadFromStream clears it, so the choice lasts for one load.
  if (FIgnoreAll) {
    Handled = true;
    return;
  }
  // Yes skips this error, All skips it and later ones of the same load, and any other answer
  // leaves the error unhandled for the reader.
  const Integer answer =
      MessageDlg(Message + u"\r\nIgnore this error?", mtError, TMsgDlgButtons{mbYes, mbNo, mbAll}, 0);
  if (answer == mrYes) {
    Handled = true;
  } else if (answer == mrAll) {
    Handled = true;
    FIgnoreAll = true;
  } else {
    Handled = false;
  }
}

// Writes binary form data into memory first and converts that to text. With an owner, the owner is
// the writer's root, so references to its other components can be written by name; this path has
// to write the signature itself before the component. FSaving is reset on both the normal and the
// failing path.
void TLoadableComponent::SaveToStream(TStream* Stream) {
  FSaving = true;
  try {
    TMemoryStream binary;
    {
      // The inner scope ends the writer before the stream is rewound, so anything it still buffers
      // has reached the memory stream by then.
      TWriter writer(&binary);
      if (Owner()) {
        writer.SetRoot(Owner());
        writer.WriteSignature();
        writer.WriteComponent(this);
      } else {
        writer.WriteRootComponent(this);
      }
    }
    binary.SetPosition(0);
    ObjectBinaryToText(&binary, Stream);
  } catch (...) {
    FSaving = false;
    throw;
  }
  FSaving = false;
}

void TLoadableComponent::SaveToFile(const String& FileName) {
  // The whole text is made first and written to a file beside the target; only a
  // complete write replaces the old lexer file.
  TMemoryStream text;
  SaveToStream(&text);
  const String temp = FileName + u".tmp~";
  try {
    TFileStream out(temp, fmCreate);
    out.WriteBuffer(text.Memory(), static_cast<Integer>(text.GetSize()));
  } catch (...) {
    DeleteFile(temp);
    throw;
  }
  if (std::rename(StringToUtf8(temp).c_str(), StringToUtf8(FileName).c_str()) != 0) {
    DeleteFile(temp);
    throw EFCreateError(u"Cannot create file \"" + FileName + u"\"");
  }
  // Reached only after the rename succeeded, so a failed save leaves the remembered file name as
  // it was.
  FFileName = FileName;
}

void TLoadableComponent::LoadFromStream(TStream* Stream) {
  FLoading = true;
  ++GLoadingCount;
  FIgnoreAll = false;
  // The destructor undoes the loading state on every way out, including an exception from the text
  // conversion or from the reader. Without it the count would stay above 0 and SetName would go on
  // renaming components as if a load were running.
  struct TDone {
    TLoadableComponent* Self;
    ~TDone() {
      Self->FLoading = false;
      --GLoadingCount;
    }
  } done{this};
  TMemoryStream binary;
  ObjectTextToBinary(Stream, &binary);
  binary.SetPosition(0);
  TReader reader(&binary);
  reader.OnError = [this](TReader* R, const String& Message, bool& Handled) { OnReadError(R, Message, Handled); };
  // Mirrors the two forms SaveToStream writes. With an owner, names are looked up among the
  // owner's components, and FixupReferences runs after the component is read, because a reference
  // may name something that comes later in the text. EndReferences has to match BeginReferences on
  // failure too, hence the catch.
  if (Owner()) {
    reader.SetRoot(Owner());
    reader.SetOwner(Owner());
    reader.BeginReferences();
    try {
      reader.ReadSignature();
      reader.ReadComponent(this);
      reader.FixupReferences();
    } catch (...) {
      reader.EndReferences();
      throw;
    }
    reader.EndReferences();
  } else {
    reader.ReadRootComponent(this);
  }
}

void TLoadableComponent::LoadFromFile(const String& FileName) {
  TFileStream in(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&in);
}

void TLoadableComponent::LoadFromResourceID(NativeUInt Instance, Integer ResID, const String& ResType) {
  TResourceStream in(Instance, u"#" + IntToStr(ResID), ResType);
  LoadFromStream(&in);
}

void TLoadableComponent::LoadFromResourceName(NativeUInt Instance, const String& ResName, const String& ResType) {
  TResourceStream in(Instance, ResName, ResType);
  LoadFromStream(&in);
}

// While this component itself is being loaded, the name in the stream is ignored and it keeps the
// one it has. A component named during some load, whose name already belongs to another component
// of the same owner, gets a generated name instead. Outside a load the name goes straight to the
// base class.
void TLoadableComponent::SetName(const String& NewName) {
  if (FLoading) return;
  if (!LoadableComponentLoading() || !Owner() || !Owner()->FindComponent(NewName) ||
      Owner()->FindComponent(NewName) == this) {
    TComponent::SetName(NewName);
    return;
  }
  // Drops the leading T and counts up to the first free name: for a TLibSyntAnalyzer,
  // LibSyntAnalyzer1 is tried first, and if that is taken, LibSyntAnalyzer2.
  const String base = ClassName().substr(1);
  for (Integer n = 1;; ++n) {
    const String candidate = base + IntToStr(n);
    if (!Owner()->FindComponent(candidate)) {
      TComponent::SetName(candidate);
      return;
    }
  }
}

// ---- Styles component and code templates ------------------------------------------

TSyntStyles::TSyntStyles(TComponent* AOwner) : TLoadableComponent(AOwner), FStyles(new TStylesCollection(this)) {}
TSyntStyles::~TSyntStyles() { delete FStyles; }
void TSyntStyles::RegisterMembers() {
  Published<TSyntStyles>().Property(u"Styles", &TSyntStyles::GetStyles, &TSyntStyles::SetStyles);
}

TCodeTemplate::TCodeTemplate(TCollection* Collection) : TCollectionItem(Collection), FCode(new TSyntMemoStrings()) {}
TCodeTemplate::~TCodeTemplate() { delete FCode; }
void TCodeTemplate::RegisterMembers() {
  Published<TCodeTemplate>()
      .Property(u"Name", &TCodeTemplate::GetName, &TCodeTemplate::SetName)
      .Property(u"Description", &TCodeTemplate::GetDescription, &TCodeTemplate::SetDescription)
      .Property(u"Code", &TCodeTemplate::GetCode, &TCodeTemplate::SetCode)
      .Property(u"Advanced", &TCodeTemplate::GetAdvanced, &TCodeTemplate::SetAdvanced, Default(false));
}
TStrings* TCodeTemplate::GetCode() const { return FCode; }
void TCodeTemplate::SetCode(TStrings* Value) { FCode->Assign(Value); }
// Copies the code lines into this item's own list, so the two templates share nothing that one
// could free under the other. A source of another class is left to the base class.
void TCodeTemplate::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TCodeTemplate*>(Source)) {
    FName = S->FName;
    FDescription = S->FDescription;
    FCode->Assign(S->FCode);
    FAdvanced = S->FAdvanced;
    return;
  }
  TCollectionItem::Assign(Source);
}

// ---- The lexer -------------------------------------------------------------------------

TSyntAnalyzer::TSyntAnalyzer(TComponent* AOwner) : TLoadableComponent(AOwner) {
  FFormats = new TStylesCollection(this);
  FTokenRules = new TTokenRuleCollection(this);
  FBlockRules = new TBlockRuleCollection(this);
  FCodeTemplates = new TCodeTemplates(this);
  FSubAnalyzers = new TSubAnalyzerRules(this);
  FSampleText = new TStringList();
  FTokenTypeNames = new TStringList();
  FNotes = new TStringList();
  FGramma = new TGrammaAnalyzer();
  // Filled before the change handler is attached below, so the default names do not start a
  // grammar compile on a lexer that is still being built.
  FTokenTypeNames->SetTextStr(kDefaultTokenTypeNames);
  FFormats->OnUpdate = [this](TSyntCollection* S, TSyntCollectionItem* I) { FormatsChanged(S, I); };
  FBlockRules->OnUpdate = [this](TSyntCollection* S, TSyntCollectionItem* I) { BlocksChanged(S, I); };
  FTokenRules->OnUpdate = [this](TSyntCollection* S, TSyntCollectionItem* I) { RulesChanged(S, I); };
  FSubAnalyzers->OnUpdate = [this](TSyntCollection* S, TSyntCollectionItem* I) { RulesChanged(S, I); };
  FTokenTypeNames->SetOnChange(Bind(this, &TSyntAnalyzer::TokenTypeNamesChanged));
  FGramma->OnChange = [this](TObject*) { CompileGramma(); };
  TSyntaxFormat* marked = FFormats->Add();
  marked->SetDisplayName(u"Marked block");
  marked->SetBgColor(clHighlight);
  marked->GetFont()->SetColor(clHighlightText);
  marked->SetFormatType(ftColor);
  marked->SetMarkedBlock(1);
  // Slot 0 is the one SetMarkedBlockStyle works on, so a new lexer starts with a marked block
  // style that can be replaced by name.
  FStyleRefs[0] = marked;
}

void TSyntAnalyzer::BeforeDestruction() {
  // Clients stop their finishing threads (which read the rules) before anything
  // of the lexer goes, then forget it.
  DetachClients();
  TLoadableComponent::BeforeDestruction();
}

// Walks a copy of the list, so a client that takes itself off FClients during the calls cannot
// upset the loop. It runs from BeforeDestruction and again from the destructor, where an already
// emptied list makes it do nothing.
void TSyntAnalyzer::DetachClients() {
  for (TParserResults* c : std::vector<TParserResults*>(FClients)) {
    c->OwnerGone();
    c->Clear();
  }
  FClients.clear();
}

// Stops the threads of this lexer's clients and then those of its masters, whose parsing may use
// these rules as well. If A and B are masters of each other, A calls B and B calls A again; the
// flag makes that second call on A return at once.
void TSyntAnalyzer::StopClientThreads() {
  // Lexers may use each other both ways.
  if (FStoppingThreads) return;
  FStoppingThreads = true;
  for (TParserResults* c : FClients)
    if (auto* client = dynamic_cast<TClientSyntAnalyzer*>(c)) client->StopThread();
  for (TSyntAnalyzer* m : FMasters) m->StopClientThreads();
  FStoppingThreads = false;
}

TSyntAnalyzer::~TSyntAnalyzer() {
  DetachClients();
  for (TSyntAnalyzer* m : FMasters) RemoveFreeNotification(m);
  // The handlers go first and FUpdating stays set, because deleting a collection may report a
  // change. Such a report would otherwise run through collections that are already deleted.
  FFormats->OnUpdate = nullptr;
  FBlockRules->OnUpdate = nullptr;
  FTokenRules->OnUpdate = nullptr;
  FSubAnalyzers->OnUpdate = nullptr;
  FTokenTypeNames->SetOnChange(TNotifyEvent());
  FGramma->OnChange = nullptr;
  FUpdating = true;
  delete FSubAnalyzers;
  delete FTokenRules;
  delete FBlockRules;
  delete FFormats;
  delete FCodeTemplates;
  delete FSampleText;
  delete FTokenTypeNames;
  delete FNotes;
  delete FGramma;
}

void TSyntAnalyzer::RegisterMembers() {
  using T = TSyntAnalyzer;
  // The names are the keys of the saved text, so changing one, even the spelling of Extentions,
  // breaks loading of existing lexer files. A property equal to its Default is not written, so the
  // default must match the value a new lexer starts with: an IdleAppendDelay of 200 is left out
  // and has to come back as 200.
  Published<T>()
      .Property(u"Formats", &T::GetFormats, &T::SetFormats)
      .Property(u"TokenRules", &T::GetTokenRules, &T::SetTokenRules)
      .Property(u"BlockRules", &T::GetBlockRules, &T::SetBlockRules)
      .Property(u"CodeTemplates", &T::GetCodeTemplates, &T::SetCodeTemplates)
      .Property(u"SubAnalyzers", &T::GetSubAnalyzers, &T::SetSubAnalyzers)
      .Property(u"SampleText", &T::GetSampleText, &T::SetSampleText)
      .Property(u"TokenTypeNames", &T::GetTokenTypeNames, &T::SetTokenTypeNames)
      .Property(u"Gramma", &T::GetGramma, &T::SetGramma)
      .Property(u"MarkedBlockStyle", &T::GetMarkedBlockStyle, &T::SetMarkedBlockStyle)
      .Property(u"SearchMatchStyle", &T::GetSearchMatchStyle, &T::SetSearchMatchStyle)
      .Property(u"CurrentLineStyle", &T::GetCurrentLineStyle, &T::SetCurrentLineStyle)
      .Property(u"DefaultStyleName", &T::GetDefaultStyleName, &T::SetDefaultStyleName)
      .Property(u"CollapseStyleName", &T::GetCollapseStyleName, &T::SetCollapseStyleName)
      .Property(u"Extentions", &T::GetExtentions, &T::SetExtentions)
      .Property(u"LexerName", &T::GetLexerName, &T::SetLexerName)
      .Property(u"SkipSpaces", &T::GetSkipSpaces, &T::SetSkipSpaces, Default(true))
      .Property(u"FullRefreshSize", &T::GetFullRefreshSize, &T::SetFullRefreshSize, Default(0))
      .Property(u"Notes", &T::GetNotes, &T::SetNotes)
      .Property(u"Internal", &T::GetInternal, &T::SetInternal, Default(false))
      .Property(u"RestartFromLineStart", &T::GetRestartFromLineStart, &T::SetRestartFromLineStart, Default(false))
      .Property(u"ParseEndOfLine", &T::GetParseEndOfLine, &T::SetParseEndOfLine, Default(false))
      .Property(u"LineComment", &T::GetLineComment, &T::SetLineComment)
      .Property(u"AlwaysSyncBlockAnal", &T::GetAlwaysSyncBlockAnal, &T::SetAlwaysSyncBlockAnal, Default(false))
      .Property(u"IdleAppendDelay", &T::GetIdleAppendDelay, &T::SetIdleAppendDelay, Default(200))
      .Property(u"IdleAppendDelayInit", &T::GetIdleAppendDelayInit, &T::SetIdleAppendDelayInit, Default(50))
      .Property(u"Charset", &T::GetCharset, &T::SetCharset, TypeInfoOf(u"TFontCharset"), NoDefault())
      .Event(u"OnChange", &T::OnChange)
      .Event(u"OnGetStapleRange", &T::OnGetStapleRange)
      .Event(u"OnGetCollapseRange", &T::OnGetCollapseRange)
      .Event(u"OnCloseTextRange", &T::OnCloseTextRange)
      .Event(u"OnParseToken", &T::OnParseToken);
}

void TSyntAnalyzer::DoChange() {
  if (OnChange) OnChange(this);
}

TClientSyntAnalyzer* TSyntAnalyzer::CreateClient(IvqSyntClient* Client, TGetSourceFunc GetSource) {
  return new TClientSyntAnalyzer(this, Client, std::move(GetSource));
}

// Empties the parse results of the clients and of the masters' clients, then tells them to
// refresh. FUpdating both breaks cycles between lexers and lets Assign suppress the call while it
// copies. The lists are walked as copies, since the calls may change them.
void TSyntAnalyzer::ClearClientContents() {
  if (FUpdating) return;
  FUpdating = true;
  try {
    for (TParserResults* c : std::vector<TParserResults*>(FClients)) c->Clear();
    for (TSyntAnalyzer* m : std::vector<TSyntAnalyzer*>(FMasters)) m->ClearClientContents();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  // Has to be lowered before UpdateClients, which returns at once while the flag is set.
  FUpdating = false;
  UpdateClients();
}

// Shares FUpdating with ClearClientContents and Assign, so it does nothing inside either of them.
// Clients without an attached editor interface are passed over.
void TSyntAnalyzer::UpdateClients() {
  if (FUpdating) return;
  FUpdating = true;
  try {
    for (TParserResults* c : std::vector<TParserResults*>(FClients))
      if (c->Client()) c->Client()->FormatChanged();
    for (TSyntAnalyzer* m : std::vector<TSyntAnalyzer*>(FMasters)) m->UpdateClients();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

// Null, the lexer itself and a master already listed are ignored, so each master is called once
// per change. The free notification lets Notification clean up the links between two lexers when
// one is removed.
void TSyntAnalyzer::AddMasterLexer(TSyntAnalyzer* Lexer) {
  if (!Lexer || Lexer == this) return;
  if (std::find(FMasters.begin(), FMasters.end(), Lexer) != FMasters.end()) return;
  FMasters.push_back(Lexer);
  FreeNotification(Lexer);
}

void TSyntAnalyzer::RemoveMasterLexer(TSyntAnalyzer* Lexer) {
  FMasters.erase(std::remove(FMasters.begin(), FMasters.end(), Lexer), FMasters.end());
}

// Works out whether blocks can be analysed apart from tokens, and caches the answer in
// FSeparateBlock as 1 or 0; other methods write -1 there to have it worked out again. The answer
// is no once a block rule or sub-lexer rule adds or removes states, a token rule is tied to a
// block, or another lexer used by a rule answers no itself.
bool TSyntAnalyzer::FindSeparateBlockAnalysis() {
  bool sep = !FAlwaysSyncBlockAnal;
  for (Integer i = 0; sep && i < FBlockRules->Count(); ++i)
    if (FBlockRules->Items(i)->StatesAdd() || FBlockRules->Items(i)->StatesRemove()) sep = false;
  for (Integer i = 0; sep && i < FSubAnalyzers->Count(); ++i) {
    TSubAnalyzerRule* r = FSubAnalyzers->Items(i);
    if (r->StatesAdd() || r->StatesRemove()) sep = false;
    if (sep && r->SyntAnalyzer() && r->SyntAnalyzer() != this && !r->SyntAnalyzer()->SeparateBlockAnalysis())
      sep = false;
  }
  for (Integer i = 0; sep && i < FTokenRules->Count(); ++i)
    if (FTokenRules->Items(i)->Block()) sep = false;
  FSeparateBlock = sep ? 1 : 0;
  return sep;
}

// During loading the style names are held as text, because the formats they refer to may not have
// been read yet. Loaded turns them into pointers.
String TSyntAnalyzer::StyleNameOf(Integer Index) const {
  if (ComponentState().Contains(csLoading)) return FStyleNamesRead[Index];
  return FStyleRefs[Index] ? FStyleRefs[Index]->GetName() : String();
}

void TSyntAnalyzer::SetStyleRef(Integer Index, const String& Value) {
  if (ComponentState().Contains(csLoading))
    FStyleNamesRead[Index] = Value;
  else
    FStyleRefs[Index] = Value.empty() ? nullptr : FFormats->ItemByName(Value);
}

void TSyntAnalyzer::SetMarkedBlockStyle(const String& Value) {
  TSyntaxFormat* old = FStyleRefs[0];
  SetStyleRef(0, Value);
  // Compares the resolved styles, not the names, so setting a name that leads to the same style
  // causes no refresh.
  if (!ComponentState().Contains(csLoading) && FStyleRefs[0] != old) {
    UpdateClients();
    DoChange();
  }
}

void TSyntAnalyzer::SetTokenRules(TTokenRuleCollection* Value) {
  FTokenRules->Assign(Value);
  ClearClientContents();
}
void TSyntAnalyzer::SetBlockRules(TBlockRuleCollection* Value) {
  FBlockRules->Assign(Value);
  ClearClientContents();
}
void TSyntAnalyzer::SetCodeTemplates(TCodeTemplates* Value) {
  FCodeTemplates->Assign(Value);
  ClearClientContents();
}
void TSyntAnalyzer::SetSubAnalyzers(TSubAnalyzerRules* Value) {
  FSubAnalyzers->Assign(Value);
  ClearClientContents();
}
void TSyntAnalyzer::SetGramma(TGrammaAnalyzer* Value) {
  FGramma->Assign(Value);
  CompileGramma();
}

void TSyntAnalyzer::SetSkipSpaces(Boolean Value) {
  if (FSkipSpaces == Value) return;
  FSkipSpaces = Value;
  ClearClientContents();
}

void TSyntAnalyzer::SetParseEndOfLine(Boolean Value) {
  if (FParseEndOfLine == Value) return;
  FParseEndOfLine = Value;
  ClearClientContents();
}

void TSyntAnalyzer::SetAlwaysSyncBlockAnal(Boolean Value) {
  FAlwaysSyncBlockAnal = Value;
  // Forcing synchronous analysis can only turn a cached yes into a no, so a cached 0 or an unknown
  // -1 needs no reset here.
  if (Value && FSeparateBlock == 1) {
    FSeparateBlock = -1;
    ClearClientContents();
  }
}

void TSyntAnalyzer::SetCharset(TFontCharset Value) {
  if (FCharset == Value) return;
  FCharset = Value;
  for (Integer i = 0; i < FTokenRules->Count(); ++i)
    FTokenRules->Items(i)->RegExpr()->SetCodePage(CharsetToCodePage(Value));
  DoChange();
}

void TSyntAnalyzer::FormatsChanged(TSyntCollection*, TSyntCollectionItem* Item) {
  ClearClientContents();
  // No item means the collection changed as a whole and formats may be gone. Each style pointer
  // held by the slots, block rules, token rules and sub-lexer rules is then checked against the
  // collection and set to null if its format is no longer there; otherwise it would point at freed
  // memory.
  if (!Item) {
    auto keep = [this](TSyntaxFormat* S) { return FFormats->ValidItem(S) ? S : nullptr; };
    for (auto& r : FStyleRefs) r = keep(r);
    for (Integer i = 0; i < FBlockRules->Count(); ++i) {
      TTagBlockCondition* b = FBlockRules->Items(i);
      b->SetStyle(keep(b->Style()));
      b->SetTreeItemStyleObj(keep(b->TreeItemStyleObj()));
      b->SetTreeGroupStyleObj(keep(b->TreeGroupStyleObj()));
    }
    for (Integer i = 0; i < FTokenRules->Count(); ++i) FTokenRules->Items(i)->SetStyle(keep(FTokenRules->Items(i)->Style()));
    for (Integer i = 0; i < FSubAnalyzers->Count(); ++i)
      FSubAnalyzers->Items(i)->SetStyle(keep(FSubAnalyzers->Items(i)->Style()));
  }
  DoChange();
}

// Copies the rule pointers into flat arrays with the same indexes as the collections. The arrays
// are valid until a rule change clears FRuleArraysValid. Both skip tables are emptied as well,
// because their bits are numbered by these indexes.
void TSyntAnalyzer::BuildRuleArrays() {
  FTokenRuleArray.resize(static_cast<size_t>(FTokenRules->Count()));
  for (size_t i = 0; i < FTokenRuleArray.size(); ++i) FTokenRuleArray[i] = FTokenRules->Items(static_cast<Integer>(i));
  FBlockRuleArray.resize(static_cast<size_t>(FBlockRules->Count()));
  for (size_t i = 0; i < FBlockRuleArray.size(); ++i) FBlockRuleArray[i] = FBlockRules->Items(static_cast<Integer>(i));
  // Bit i stands for block rule i: if rules 0 and 3 are of type btTagDetect, the mask is 1 + 8 =
  // 9. Rules from index 64 on have no bit.
  FTagDetectRules = 0;
  for (size_t i = 0; i < FBlockRuleArray.size() && i < 64; ++i)
    if (FBlockRuleArray[i]->BlockType() == btTagDetect) FTagDetectRules |= uint64_t(1) << i;
  FRuleArraysValid = true;
  FTokenSkip.clear();
  FBlockSkip.clear();
}

// Gives a mask of the token rules that have a match handler. Its bit numbers are the same as in
// the skip tables, and rules past the 64th are not represented.
uint64_t TSyntAnalyzer::TokenRulesWithEvents() {
  const std::vector<TTokenRule*>& rules = TokenRuleArray();
  uint64_t asked = 0;
  for (size_t i = 0; i < rules.size() && i < 64; ++i)
    if (rules[i]->OnMatchToken) asked |= uint64_t(1) << i;
  return asked;
}

// Marks the block rules whose result also depends on a handler or a grammar rule, so it cannot be
// told from the token conditions alone.
uint64_t TSyntAnalyzer::AskedBlockRules() {
  const std::vector<TTagBlockCondition*>& rules = BlockRuleArray();
  uint64_t asked = 0;
  for (size_t i = 0; i < rules.size() && i < 64; ++i)
    if (rules[i]->OnBlockCheck || rules[i]->GrammaRule()) asked |= uint64_t(1) << i;
  return asked;
}

// For each first character below 128, collects the rules that cannot match there. If rule 2 fails
// on "a", bit 2 (value 4) is set in entry 97. A rule past the 64th gets no bit, so this table does
// not rule it out.
void TSyntAnalyzer::BuildTokenSkip() {
  const std::vector<TTokenRule*>& rules = TokenRuleArray();
  FTokenSkip.assign(128, 0);
  // Taken before the rules are asked, so a change made during the build leaves the table with an
  // outdated number instead of a current one.
  FTokenSkipGeneration = TvqRegExpr::FilterGeneration.load(std::memory_order_relaxed);
  for (size_t i = 0; i < rules.size() && i < 64; ++i)
    for (Char c = 0; c < 128; ++c)
      if (rules[i]->RegExpr()->FirstCharFails(c)) FTokenSkip[c] |= uint64_t(1) << i;
}

// Builds two tables of rules that are certain to fail for the last token. One is indexed by type *
// 128 + first unit, the other by type * 33 + length: type 2 with "b" (98) is entry 354, and type 2
// with length 5 is entry 71. A set bit must mean certain failure, since a wrong one would hide a
// rule that applies; a missing bit merely costs a full check.
void TSyntAnalyzer::BuildBlockSkip() {
  const std::vector<TTagBlockCondition*>& rules = BlockRuleArray();
  FBlockSkip.assign(32 * 128, 0);
  FBlockSkipByLength.assign(32 * 33, 0);
  FBlockSkipGeneration = TSingleTagCondition::Generation.load(std::memory_order_relaxed);
  for (size_t i = 0; i < rules.size() && i < 64; ++i) {
    TTagBlockCondition* r = rules[i];
    const uint64_t bit = uint64_t(1) << i;
    const std::vector<TSingleTagCondition*>& conds = r->Conditions();
    if (conds.empty()) {
      // Without conditions a rule never applies.
      for (uint64_t& m : FBlockSkip) m |= bit;
      continue;
    }
    // Only rules that test the last token first, and not by skipping.
    TSingleTagCondition* c = conds[0];
    // Such rules keep their bits clear, so neither table excludes them.
    if (c->GetCondType() == tcSkip || r->TrailingCount() != 0) continue;
    // The tag set has to be current before the tag lengths and the tags are read below.
    if (!c->FTagSetValid) c->BuildTagSet();
    // For a length within the tags' lengths the quick answer depends on the
    // type and the first unit only; beyond them it is the miss answer. The
    // lengths tried cover both, and an empty token (first unit 0).
    const Integer lengths[] = {1, std::max<Integer>(c->FMinTagLength, 1), std::max<Integer>(c->FMaxTagLength, 1),
                               c->FMaxTagLength + 1};
    // The bit is set only if the quick answer is a failure for all the lengths tried. With tags of
    // 3 to 5 units these are 1, 3, 5 and 6; one answer other than 0 is enough to keep the rule.
    for (Cardinal type = 0; type < 32; ++type)
      for (Char first = 0; first < 128; ++first) {
        TTokenFacts facts;
        facts.Type = static_cast<Integer>(type);
        facts.First = first;
        bool fails = true;
        for (Integer l : lengths) {
          facts.Length = l;
          if (c->QuickAnswer(facts) != 0) fails = false;
        }
        if (first == 0) {
          facts.Length = 0;
          if (c->QuickAnswer(facts) != 0) fails = false;
        }
        if (fails) FBlockSkip[type * 128 + first] |= bit;
      }
    // By length: outside the tags' lengths the answer is the miss answer for
    // any first unit; within them a tag's own first unit passes the quick
    // test, so only lengths that fail with it fail with every unit.
    Char tagFirst = 0;
    // Takes the first unit of the first tag that is not empty. If there is none, the unit stays 0.
    for (const String& tag : c->FTags)
      if (!tag.empty()) {
        tagFirst = tag[0];
        break;
      }
    // Below 32 the four lengths tried are the same number. For bucket 32 with tags of 3 to 40
    // units they are 32, 41, 32 and 40, which covers lengths inside the tags' range as well as
    // beyond it.
    for (Cardinal type = 0; type < 32; ++type)
      for (Integer length = 0; length <= 32; ++length) {
        // The bucket 32 stands for every length from 32 up.
        const Integer tried[] = {length, length == 32 ? std::max<Integer>(c->FMaxTagLength + 1, 33) : length,
                                 length == 32 ? std::max<Integer>(c->FMinTagLength, 32) : length,
                                 length == 32 ? std::max<Integer>(c->FMaxTagLength, 32) : length};
        bool fails = true;
        for (Integer l : tried) {
          TTokenFacts facts;
          facts.Type = static_cast<Integer>(type);
          facts.Length = l;
          facts.First = l == 0 ? Char(0) : tagFirst;
          if (c->QuickAnswer(facts) != 0) fails = false;
        }
        if (fails) FBlockSkipByLength[type * 33 + static_cast<Cardinal>(length)] |= bit;
      }
  }
}

// The rule arrays are dropped before the clients are cleared, so work started by the clearing sees
// fresh arrays. Without an item, rules may have been deleted, so links to block rules from block,
// token and sub-lexer rules are checked and dead ones set to null.
void TSyntAnalyzer::BlocksChanged(TSyntCollection*, TSyntCollectionItem* Item) {
  FRuleArraysValid = false;
  ClearClientContents();
  if (!Item) {
    auto keep = [this](TTagBlockCondition* B) { return FBlockRules->ValidItem(B) ? B : nullptr; };
    for (Integer i = 0; i < FBlockRules->Count(); ++i) {
      TTagBlockCondition* b = FBlockRules->Items(i);
      b->SetBlock(keep(b->Block()));
      if (!FBlockRules->ValidItem(b->BlockEndCond())) b->SetBlockEndCond(nullptr);
    }
    for (Integer i = 0; i < FTokenRules->Count(); ++i) FTokenRules->Items(i)->SetBlock(keep(FTokenRules->Items(i)->Block()));
    for (Integer i = 0; i < FSubAnalyzers->Count(); ++i)
      FSubAnalyzers->Items(i)->SetBlock(keep(FSubAnalyzers->Items(i)->Block()));
  }
  DoChange();
}

// Serves both token rules and sub-lexer rules. Both kinds feed FindSeparateBlockAnalysis, so its
// cached answer is dropped along with the arrays.
void TSyntAnalyzer::RulesChanged(TSyntCollection*, TSyntCollectionItem*) {
  FRuleArraysValid = false;
  FSeparateBlock = -1;
  ClearClientContents();
  DoChange();
}

// The grammar is compiled against the token type names, so it has to run again when either
// changes. Block rules are then linked anew by name, so that none keeps a rule of the former
// grammar; an empty name gives no link.
void TSyntAnalyzer::CompileGramma() {
  FGramma->CompileGramma(FTokenTypeNames);
  for (Integer i = 0; i < FBlockRules->Count(); ++i) {
    TTagBlockCondition* b = FBlockRules->Items(i);
    b->SetGrammaRule(b->GetGrammaRuleName().empty() ? nullptr : FGramma->FindRule(b->GetGrammaRuleName()));
  }
}

void TSyntAnalyzer::TokenTypeNamesChanged(TObject*) {
  CompileGramma();
  DoChange();
}

// Runs once the properties have been read, when names can be resolved. Styles are linked before
// the collections finish their own loading, and the grammar is compiled last because it sets links
// in the block rules. The masters drop their cached block analysis answer, since it may depend on
// this lexer.
void TSyntAnalyzer::Loaded() {
  TLoadableComponent::Loaded();
  for (Integer i = 0; i < 5; ++i) {
    FStyleRefs[i] = FStyleNamesRead[i].empty() ? nullptr : FFormats->ItemByName(FStyleNamesRead[i]);
    FStyleNamesRead[i].clear();
  }
  FFormats->Loaded();
  FBlockRules->Loaded();
  FTokenRules->Loaded();
  FSubAnalyzers->Loaded();
  CompileGramma();
  FSeparateBlock = -1;
  FRuleArraysValid = false;
  for (TSyntAnalyzer* m : FMasters) m->ResetSeparateBlockCache();
}

void TSyntAnalyzer::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TSyntAnalyzer*>(Source);
  if (!S) {
    TLoadableComponent::Assign(Source);
    return;
  }
  // Holds back the clearing that the update handlers would start after each partial copy. Clients
  // are cleared once at the end, when the rules are complete.
  FUpdating = true;
  try {
    FCharset = S->FCharset;
    FAlwaysSyncBlockAnal = S->FAlwaysSyncBlockAnal;
    FExtentions = S->FExtentions;
    FLexerName = S->FLexerName;
    FSkipSpaces = S->FSkipSpaces;
    FSampleText->Assign(S->FSampleText);
    FFullRefreshSize = S->FFullRefreshSize;
    FFormats->Assign(S->FFormats);
    // Has to follow the copy of the formats, because the names are looked up in this lexer's own
    // collection and not in the source's.
    for (Integer i = 0; i < 5; ++i) SetStyleRef(i, S->StyleNameOf(i));
    FBlockRules->Assign(S->FBlockRules);
    FTokenRules->Assign(S->FTokenRules);
    FCodeTemplates->Assign(S->FCodeTemplates);
    FSubAnalyzers->Assign(S->FSubAnalyzers);
    FTokenTypeNames->Assign(S->FTokenTypeNames);
    FNotes->Assign(S->FNotes);
    FInternal = S->FInternal;
    FGramma->Assign(S->FGramma);
    FRestartFromLineStart = S->FRestartFromLineStart;
    FParseEndOfLine = S->FParseEndOfLine;
    FLineComment = S->FLineComment;
    FIdleAppendDelayInit = S->FIdleAppendDelayInit;
    FIdleAppendDelay = S->FIdleAppendDelay;
    // The first copy resolved names of rules that did not exist yet to nil.
    for (Integer i = 0; i < FBlockRules->Count() && i < S->FBlockRules->Count(); ++i) {
      FBlockRules->Items(i)->SetBlockEnd(S->FBlockRules->Items(i)->GetBlockEnd());
      FBlockRules->Items(i)->SetBlockName(S->FBlockRules->Items(i)->GetBlockName());
    }
    for (Integer i = 0; i < FTokenRules->Count() && i < S->FTokenRules->Count(); ++i)
      FTokenRules->Items(i)->SetBlockName(S->FTokenRules->Items(i)->GetBlockName());
    CompileGramma();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
  FSeparateBlock = -1;
  FRuleArraysValid = false;
  ClearClientContents();
  UpdateClients();
  for (TParserResults* c : FClients)
    if (auto* cl = dynamic_cast<TClientSyntAnalyzer*>(c)) cl->RestartTimer();
}

// A lexer that goes away may have been used here in two roles: as a sub-lexer, whose rules then
// let go of it, and as a master, which is taken off the list.
void TSyntAnalyzer::Notification(TComponent* AComponent, TOperation Operation) {
  TLoadableComponent::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent == this) return;
  if (auto* L = dynamic_cast<TSyntAnalyzer*>(AComponent)) {
    for (Integer i = 0; i < FSubAnalyzers->Count(); ++i)
      if (FSubAnalyzers->Items(i)->SyntAnalyzer() == L) FSubAnalyzers->Items(i)->DropSyntAnalyzer();
    RemoveMasterLexer(L);
  }
}

// ---- The lexer library -----------------------------------------------------------

TSyntaxManager::TSyntaxManager(TComponent* AOwner) : TLoadableComponent(AOwner) {}

TSyntaxManager::~TSyntaxManager() = default;

// The menu items are swapped out first, because freeing one can call Notification, which erases
// from FMenuItems. The lexer loop ends because each lexer removes itself from FList in its
// BeforeDestruction; without that it would free the same one again.
void TSyntaxManager::BeforeDestruction() {
  std::vector<TMenuItem*> items;
  items.swap(FMenuItems);
  for (TMenuItem* m : items) Free(m);
  while (!FList.empty()) Free(FList.back());
  TLoadableComponent::BeforeDestruction();
}

void TSyntaxManager::RegisterMembers() {
  using T = TSyntaxManager;
  Published<T>()
      .Property(u"LexersMenu", &T::GetLexersMenu, &T::SetLexersMenu, Stored(&T::IsNotSaving))
      .Property(u"MenuPlainText", &T::GetMenuPlainText, &T::SetMenuPlainText, Stored(&T::IsNotSaving))
      .Property(u"OnLexerChanged", &T::OnLexerChanged, &T::OnLexerChanged, Stored(&T::IsNotSaving))
      .Property(u"OnChange", &T::OnChange, &T::OnChange, Stored(&T::IsNotSaving));
}

void TSyntaxManager::OnReadError(TReader* Reader, const String& Message, bool& Handled) {
  String msg = Message;
  // A lexer is appended to the list when it gets its parent, so the last entry is the one being
  // read when the error occurs.
  if (!FList.empty()) msg = u"Error in lexer: " + FList.back()->GetLexerName() + u". " + Message;
  TLoadableComponent::OnReadError(Reader, msg, Handled);
}

// Clears first, so the lexers read do not join the old ones. FModified is reset at the end because
// Clear sets it.
void TSyntaxManager::LoadFromFile(const String& FileName) {
  Clear();
  TLoadableComponent::LoadFromFile(FileName);
  Change();
  FModified = false;
}

void TSyntaxManager::SaveToFile(const String& FileName) {
  TLoadableComponent::SaveToFile(FileName);
  FModified = false;
}

void TSyntaxManager::GetChildren(TGetChildProc Proc, TComponent*) {
  if (ComponentState().Contains(csDestroying)) return;
  // Walks a copy, so the callback may change the library's list.
  for (TLibSyntAnalyzer* l : std::vector<TLibSyntAnalyzer*>(FList)) Proc(l);
}

TSyntAnalyzer* TSyntaxManager::CurrentLexer() const { return FCurrentLexer; }

// A lexer that is not in this library is ignored and the current one stays. Null is accepted and
// means plain text.
void TSyntaxManager::SetCurrentLexer(TSyntAnalyzer* Value) {
  if (Value) {
    auto it = std::find(FList.begin(), FList.end(), Value);
    if (it == FList.end()) return;
    FCurrentLexer = *it;
  } else {
    FCurrentLexer = nullptr;
  }
  UpdateChecks();
}

void TSyntaxManager::Clear() {
  while (!FList.empty()) Free(FList.back());
  FCurrentLexer = nullptr;
  if (OnChange) OnChange(this);
  FModified = true;
}

void TSyntaxManager::Change() {
  UpdateMenu();
  if (OnChange) OnChange(this);
}

// Items in the old menu are freed before the switch, and the removal notice moves from the old
// menu to the new one. Setting null leaves the library without a menu.
void TSyntaxManager::SetLexersMenu(TMenuItem* Value) {
  if (FLexersMenu == Value) return;
  std::vector<TMenuItem*> old;
  old.swap(FMenuItems);
  for (TMenuItem* m : old) Free(m);
  if (FLexersMenu) FLexersMenu->RemoveFreeNotification(this);
  FLexersMenu = Value;
  if (Value) Value->FreeNotification(this);
  UpdateMenu();
}

void TSyntaxManager::SetMenuPlainText(const String& Value) {
  FMenuPlainText = Value;
  UpdateMenu();
}

// Rebuilds the library's items from scratch. The tag tells MenuClick what was chosen: an index
// into FList, -1 for plain text or -2 for a separator. In a menu that has other entries, with a
// plain text caption and lexers A, B (internal) and C, it adds a separator, the caption, a
// separator, A with tag 0 and C with tag 2.
void TSyntaxManager::UpdateMenu() {
  if (!FLexersMenu || ComponentState().Contains(csDesigning)) return;
  std::vector<TMenuItem*> old;
  old.swap(FMenuItems);
  for (TMenuItem* m : old) Free(m);
  bool needSeparator = FLexersMenu->Count() > 0;
  auto add = [this](const String& Caption, Integer Tag) {
    auto* item = new TMenuItem(Owner());
    item->SetCaption(Caption);
    item->SetTag(Tag);
    item->SetOnClick(Bind(this, &TSyntaxManager::MenuClick));
    FLexersMenu->Add(item);
    FMenuItems.push_back(item);
    // If something else frees the item, Notification takes it off FMenuItems, so the next rebuild
    // does not free it twice.
    item->FreeNotification(this);
  };
  if (!FMenuPlainText.empty()) {
    if (needSeparator) add(u"-", -2);
    add(FMenuPlainText, -1);
    needSeparator = true;
  }
  bool first = true;
  for (size_t i = 0; i < FList.size(); ++i) {
    if (FList[i]->GetInternal()) continue;
    if (first && needSeparator) add(u"-", -2);
    first = false;
    add(FList[i]->GetLexerName(), static_cast<Integer>(i));
  }
  UpdateChecks();
}

void TSyntaxManager::UpdateChecks() {
  // Starting at -1, the tag of the plain text item, makes that item the checked one when no lexer
  // is current.
  Integer current = -1;
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i] == FCurrentLexer) current = static_cast<Integer>(i);
  for (TMenuItem* m : FMenuItems) m->SetChecked(m->Tag() == current && !m->IsLine());
}

// Separators and tags outside the list end here without an event. OnLexerChanged is raised for a
// menu choice, while a direct call to SetCurrentLexer does not raise it.
void TSyntaxManager::MenuClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  const Integer tag = item->Tag();
  if (tag == -1)
    SetCurrentLexer(nullptr);
  else if (tag >= 0 && tag < LexerCount())
    SetCurrentLexer(FList[static_cast<size_t>(tag)]);
  else
    return;
  if (OnLexerChanged) OnLexerChanged(this);
}

void TSyntaxManager::Notification(TComponent* AComponent, TOperation Operation) {
  TLoadableComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // When the menu itself goes, its items are just forgotten here and not freed. A single item that
  // goes is taken off the list below.
  if (AComponent == FLexersMenu) {
    FLexersMenu = nullptr;
    FMenuItems.clear();
  }
  auto it = std::find(FMenuItems.begin(), FMenuItems.end(), AComponent);
  if (it != FMenuItems.end()) FMenuItems.erase(it);
}

// When created for a library, the lexer is owned by the library's owner and not by the library.
// The library holds it through FList and frees it from there.
TLibSyntAnalyzer::TLibSyntAnalyzer(TComponent* AOwner)
    : TSyntAnalyzer(dynamic_cast<TSyntaxManager*>(AOwner) ? AOwner->Owner() : AOwner) {}

void TLibSyntAnalyzer::BeforeDestruction() {
  SetParentComponent(nullptr);
  TSyntAnalyzer::BeforeDestruction();
}

void TLibSyntAnalyzer::SetParentComponent(TComponent* Value) {
  if (Value == FManager) return;
  // While the lexer is being read, a null parent is ignored, so loading does not take it out of
  // its library. During destruction the null must get through, since the library's freeing loops
  // depend on the removal below.
  if (!Value && ComponentState().Contains(csLoading) && !ComponentState().Contains(csDestroying)) return;
  if (FManager) {
    auto& l = FManager->FList;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    // Clears the library's current lexer if it is this one, so the pointer does not outlive the
    // lexer's membership.
    if (FManager->FCurrentLexer == this) FManager->FCurrentLexer = nullptr;
  }
  FManager = dynamic_cast<TSyntaxManager*>(Value);
  if (FManager) FManager->FList.push_back(this);
}

// Shows the error when there is an application object and then throws it again as ELexerLoadError.
// The name in the text is the one the lexer has at that moment, so it depends on how far the
// reading got.
void TLibSyntAnalyzer::LoadFromStream(TStream* Stream) {
  try {
    TSyntAnalyzer::LoadFromStream(Stream);
  } catch (const Exception& E) {
    const String text = u"Error occurs during loading lexer \"" + GetLexerName() + u"\". Error:\r\n" + E.Message;
    if (Application) Application->MessageBox(text, u"Lexer loading error", MB_OK | MB_ICONERROR);
    // The caller learns of the failure too: a lexer left half read must not pass
    // for a loaded one.
    throw ELexerLoadError(text);
  }
}
