/*
 * Holds the designer's component palette and receives what the platform's registration functions
 * deliver. vf_RegComps_Initialize creates the package manager and, if no other host has claimed
 * the hooks, points them at the handlers near the end, which fill the manager's lists of entries,
 * field classes, classes without icon and custom modules. Changes to entries and pages end in
 * Changed, which tells the designer manager; an update count holds this back during a batch.
 * Initialize must run before any registration, and Finalize takes the hooks away before it deletes
 * the manager.
 */
#include "designer/palette/vf_RegComps.h"

#include <algorithm>

#include "designer/palette/DsnConst.h"
#include "designer/vfIOUtils.h"
#include "designer/vfManager.h"
#include "designer/vfUtils.h"
#include "designer/vf_Designer.h"
#include "designer/vfsDmModule.h"
#include "designer/vf_methProp.h"
#include "designer/editors/vf_StdEditors.h"
#include "designer/editors/vfsUnicode.h"
#include "platform/classes/Streams.h"
#include "platform/designtime/DesignIntf.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Menus.h"
#include "platform/win/Gdi.h"

ZEL_IMPLEMENT_CLASS(TComponentClassInfo, u"vf_RegComps")
ZEL_IMPLEMENT_CLASS(Frames, u"vf_RegComps")
ZEL_IMPLEMENT_CLASS(TPackageMng, u"vf_RegComps")

TPackageMng* PackageManager = nullptr;
// True when the registration hooks were free at start-up. Only then does this unit install them,
// and only then does Finalize clear them.
Boolean StandaloneDesign = false;
std::function<Boolean()> TPackageMng::CustomizeDialogProc;
// Gets the class names on offer and returns an index into them; an index outside the list means
// that nothing was chosen.
std::function<Integer(const std::vector<String>&)> TPackageMng::FrameDialogProc;

namespace {
// The largest picture a palette button shows, in pixels each way.
constexpr Integer MaxPaletteBitmap = 24;
}  // namespace

// Raises nothing when the resource is missing or cannot be loaded. AddComponents checks
// ValidBitmap afterwards to see whether it got a usable picture.
void LoadBitmapResource(TBitmap* Bitmap, const String& Name) {
  if (!FindResourceData(Name, u"BITMAP")) return;
  try {
    Bitmap->LoadFromResourceName(0, Name);
  } catch (const Exception&) {
  }
}

// ---------------------------------------------------------------------------

TComponentClassInfo::TComponentClassInfo(TComponentClass AComponentClass, const String& APage)
    : FComponentClass(AComponentClass), FBitmap(new TBitmap()), FPage(APage), FDefaultPage(APage) {
  if (AComponentClass) FCaption = String(AComponentClass->Name);
}

TComponentClassInfo::~TComponentClassInfo() { delete FBitmap; }

// Moves the entry to another page; FDefaultPage keeps the page it was registered with. An
// unchanged value sends no notification.
void TComponentClassInfo::SetPage(const String& Value) {
  if (Value == FPage) return;
  FPage = Value;
  if (PackageManager) PackageManager->Changed();
}

void TComponentClassInfo::SetHidden(Boolean Value) {
  if (Value == FHidden) return;
  FHidden = Value;
  if (PackageManager) PackageManager->Changed();
}

// A 24 by 24 picture passes; a 32 by 32 one fails, and AddComponents then looks for a replacement.
Boolean TComponentClassInfo::ValidBitmap() const {
  return !FBitmap->Empty() && FBitmap->Width() <= MaxPaletteBitmap && FBitmap->Height() <= MaxPaletteBitmap;
}

// ---------------------------------------------------------------------------

TPackageMng::TPackageMng() : FPages(new TStringList()) {
  FPages->SetOnChange(Bind(this, &TPackageMng::PagesChange));
  // The entry for frames goes straight into the list as the first one. As it bypasses
  // AddComponents, no handler can refuse it, and it adds no name to FPages.
  auto Entry = std::make_unique<TComponentClassInfo>(Frames::StaticClass(), TranslateDsnText(DsnConst::srStandard));
  LoadBitmapResource(Entry->Bitmap(), u"FRAMES");
  FClassInfos.push_back(std::move(Entry));
}

TPackageMng::~TPackageMng() {
  // Detached first, so that nothing done to the list from here on calls back into a manager being
  // destroyed.
  FPages->SetOnChange(TNotifyEvent());
  // Cached modules go before the entries and lists they may look at.
  FCustomModules.clear();
  FClassInfos.clear();
  delete FPages;
}

// Batches nest: going from 2 to 1 stays silent, going from 1 to 0 sends one notification for the
// whole batch. The test keeps an unmatched call from driving the count below zero.
void TPackageMng::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  Changed();
}

void TPackageMng::Changed() {
  if (FUpdateCount == 0 && DesignerManager) DesignerManager->NotifyPaletteChanged();
}

void TPackageMng::PagesChange(TObject*) { Changed(); }

// The manager keeps ownership of the entry. Its address survives MoveClass, which moves only the
// owning pointer.
TComponentClassInfo* TPackageMng::GetClassInfo(Integer Index) const {
  if (Index < 0 || Index >= ClassCount()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
  return FClassInfos[static_cast<size_t>(Index)].get();
}

// Returns the first match, so a class registered more than once is represented by its earliest
// entry.
TComponentClassInfo* TPackageMng::FindClassInfo(TClass Class) const {
  for (const auto& E : FClassInfos)
    if (E->ComponentClass() == Class) return E.get();
  return nullptr;
}

// NewIndex is the position after the move. In A B C D, moving A to 2 first leaves B C D and then
// gives B C A D. An entry that is not in the list is ignored.
void TPackageMng::MoveClass(TComponentClassInfo* Entry, Integer NewIndex) {
  auto It = std::find_if(FClassInfos.begin(), FClassInfos.end(), [&](const auto& E) { return E.get() == Entry; });
  if (It == FClassInfos.end()) return;
  BeginUpdate();
  try {
    // Checked before anything is taken out, so a bad index leaves the list as it was.
    if (NewIndex < 0 || NewIndex >= ClassCount())
      throw EListError(Format(u"List index out of bounds (%d)", {NewIndex}));
    // Ownership moves to a local first; erasing the slot while it still held the entry would
    // destroy the entry.
    auto Owned = std::move(*It);
    FClassInfos.erase(It);
    FClassInfos.insert(FClassInfos.begin() + NewIndex, std::move(Owned));
  } catch (...) {
    // The count must come down on this path too, otherwise later changes would no longer be
    // reported.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Adds an entry for each accepted class, in the order given. OnRegisterClass is asked first and
// the designer manager second; either can refuse the class. If one raises, the entries already
// added stay and the exception goes on to the caller.
void TPackageMng::AddComponents(const String& Page, const std::vector<TComponentClass>& Classes) {
  BeginUpdate();
  try {
    for (TComponentClass Cls : Classes) {
      if (!Cls) continue;
      Boolean Accept = true;
      // A fresh copy for each class, so a page changed for one does not carry over to the next.
      String PageName = Page;
      if (OnRegisterClass) OnRegisterClass(Cls, PageName, Accept);
      if (Accept && DesignerManager) DesignerManager->RegisterComponent(Cls, PageName, Accept);
      if (!Accept) continue;
      if (FPages->IndexOf(PageName) < 0) FPages->Add(PageName);
      FClassInfos.push_back(std::make_unique<TComponentClassInfo>(Cls, PageName));
      TComponentClassInfo* Entry = FClassInfos.back().get();
      // First of three tries for a picture: a resource named after the class in capitals, then the
      // picture of the nearest ancestor, then NOICON. Ancestors are found only if they already
      // have an entry, so base classes should be registered before their descendants.
      LoadBitmapResource(Entry->Bitmap(), UpperCase(String(Cls->Name)));
      if (!Entry->ValidBitmap()) {
        // The nearest registered ancestor lends its picture, valid or not.
        for (TClass A = Cls->Parent; A && A != TComponent::StaticClass(); A = A->Parent)
          if (TComponentClassInfo* Anc = FindClassInfo(A)) {
            Entry->Bitmap()->Assign(Anc->Bitmap());
            break;
          }
      }
      if (!Entry->ValidBitmap()) LoadBitmapResource(Entry->Bitmap(), u"NOICON");
      // Called last, when the entry has its page and its picture.
      if (OnClassAdded) OnClassAdded(Entry);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// A class counts if it or one of its ancestors was registered as having no icon.
Boolean TPackageMng::IsNoIconClass(TClass Class) const {
  if (!Class) return false;
  return std::any_of(FNoIconClasses.begin(), FNoIconClasses.end(),
                     [&](TClass C) { return TObject::ClassInheritsFrom(Class, C); });
}

ICustomModule* TPackageMng::GetCustomModule(TComponent* Root, IDesigner* Designer) {
  if (!Root) return nullptr;
  // Searched from the newest registration back, so a later module takes precedence over an earlier
  // one that also fits the root.
  for (auto It = FCustomModules.rbegin(); It != FCustomModules.rend(); ++It) {
    TCustomModuleInfo& Info = **It;
    if (!Root->InheritsFrom(Info.ComponentBaseClass)) continue;
    // The module is created on first use and kept in its entry, which owns it; callers must not
    // free the result.
    if (!Info.Module) {
      if (!Designer && DesignerManager) Designer = DesignerManager->ActiveDesigner();
      TCustomModuleArgs Args{Root, Designer};
      TObject* Obj = CreateInstance(Info.CustomModuleClass, &Args);
      Info.Module.reset(static_cast<TCustomModule*>(Obj));
    }
    return Info.Module.get();
  }
  return nullptr;
}

// Asks the user for a frame class and creates it for Owner. Null means that there was no dialog,
// no choice or that the creation failed; a template that cannot be copied raises EComponentError
// instead.
TComponent* TPackageMng::InsertFrame(TComponent* Owner) {
  std::vector<const TFrameInfo*> Offered;
  std::vector<String> Lines;
  // The owner's own class is left out, as a frame cannot contain itself. Both lists grow together,
  // so the index chosen among the names also fits Offered.
  for (const TFrameInfo& F : FFrameInfos)
    if (F.FrameClass && (!Owner || F.FrameClass != Owner->ClassType())) {
      Offered.push_back(&F);
      Lines.push_back(String(F.FrameClass->Name));
    }
  if (!FrameDialogProc) return nullptr;
  Integer Chosen = FrameDialogProc(Lines);
  if (Chosen < 0 || Chosen >= static_cast<Integer>(Offered.size())) return nullptr;
  const TFrameInfo& F = *Offered[static_cast<size_t>(Chosen)];
  TComponent* Frame = nullptr;
  try {
    Frame = static_cast<TComponent*>(CreateInstance(F.FrameClass, Owner));
  } catch (const Exception&) {
    return nullptr;
  }
  if (F.Template) {
    // A frame that did not take its template's settings is not the frame asked
    // for: it goes, and the caller hears why.
    try {
      CopyComponentByStream(Frame, F.Template);
    } catch (const Exception& E) {
      delete Frame;
      throw EComponentError(Format(u"Cannot copy frame template: %s", {E.Message}));
    }
  }
  return Frame;
}

Boolean TPackageMng::CustomizePalette() { return CustomizeDialogProc ? CustomizeDialogProc() : false; }

// ---------------------------------------------------------------------------

void SafeRegisterClass(TClass Class) {
  // A class that cannot be registered is passed over, so the callers' loops go on with the rest of
  // their lists.
  try {
    RegisterClass(Class);
  } catch (const Exception&) {
  }
}

// Draws the picture centred in Rect. Style 1 puts a push button behind it and style 2 a thin
// raised edge; other values draw the picture alone.
void DrawPaletteBitmap(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap, Integer Style) {
  if (!Bitmap || Bitmap->Empty()) return;
  TRect R = Rect;
  if (Style == 1 || Style == 2) {
    TColor Old = Canvas->Brush()->GetColor();
    Canvas->Brush()->SetColor(clBtnFace);
    if (Style == 1) {
      DrawFrameControl(Canvas->GetHandle(), &R, DFC_BUTTON, DFCS_BUTTONPUSH);
    } else {
      DrawEdge(Canvas->GetHandle(), &R, BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
    }
    Canvas->Brush()->SetColor(Old);
  }
  const Integer W = Bitmap->Width(), H = Bitmap->Height();
  // Integer division truncates toward zero, as the layout expects for odd sizes.
  const Integer L = Rect.Left + (Rect.Right - Rect.Left - W) / 2;
  // A height of 28 with a picture of 24 gives a top margin of 2, and a height of 27 gives 1. A
  // picture larger than the area gets a negative offset and sticks out on both sides.
  const Integer T = Rect.Top + (Rect.Bottom - Rect.Top - H) / 2;
  // The bottom left pixel defines the transparent colour, so that colour disappears wherever it
  // occurs in the picture.
  TColor Transparent = Bitmap->Canvas()->Pixels(0, H - 1);
  Canvas->BrushCopy(TRect{L, T, L + W, T + H}, Bitmap, TRect{0, 0, W, H}, Transparent);
}

// ---------------------------------------------------------------------------
// The handlers behind the platform's registration hooks.

namespace {
void DoRegisterComponents(const String& Page, const TComponentClasses& Classes) {
  // A class refused for the palette is still registered below, so it can be found by name.
  PackageManager->AddComponents(Page, Classes);
  for (TComponentClass C : Classes) SafeRegisterClass(C);
}
void DoRegisterNoIcon(const TComponentClasses& Classes) {
  for (TComponentClass C : Classes) {
    PackageManager->NoIconClasses().push_back(C);
    SafeRegisterClass(C);
  }
}
// The registration type is not used; the classes are only made known by name.
void DoRegisterNonActiveX(const TComponentClasses& Classes, TActiveXRegType) {
  for (TComponentClass C : Classes) SafeRegisterClass(C);
}
void DoRegisterFields(const TComponentClasses& Classes) {
  for (TComponentClass C : Classes) {
    PackageManager->FieldClasses().push_back(C);
    SafeRegisterClass(C);
  }
}
// Only records the pair of classes; GetCustomModule creates the module when a matching root first
// needs it.
void DoRegisterCustomModule(Integer Group, TComponentClass BaseClass, TClass ModuleClass) {
  auto Info = std::make_unique<TCustomModuleInfo>();
  Info->Group = Group;
  Info->ComponentBaseClass = BaseClass;
  Info->CustomModuleClass = ModuleClass;
  PackageManager->CustomModules().push_back(std::move(Info));
}
ICustomModule* LookupCustomModule(TComponent* Root, IDesigner* Designer) {
  return PackageManager ? PackageManager->GetCustomModule(Root, Designer) : nullptr;
}
}  // namespace

void RegisterStdEditors() {
  // The platform's editors by property type are registered by its own start-up
  // (every type of the standard list); the designer's own come on top of them.
  RegisterNoIcon({TMenuItem::StaticClass(), TBasicAction::StaticClass(), TAction::StaticClass()});
  RegisterCustomModule(TqDMCustomModule::DesignClass(), TqDMCustomModule::StaticClass());
  RegisterScriptMethodEditor();
  RegisterExtPropertyEditors();
  RegisterUnicodePropertyEditors();
}

void vf_RegComps_Initialize() {
  // Has to be read before the hooks are assigned, since afterwards the pointer would no longer be
  // null.
  StandaloneDesign = RegisterComponentsProc == nullptr;
  // Created before the hooks are set, because the registration handlers use PackageManager without
  // testing it. RegisterStdEditors comes last, as its registrations already pass through them.
  PackageManager = new TPackageMng();
  if (!StandaloneDesign) return;
  RegisterComponentsProc = &DoRegisterComponents;
  RegisterNoIconProc = &DoRegisterNoIcon;
  RegisterNonActiveXProc = &DoRegisterNonActiveX;
  RegisterFieldsProc = &DoRegisterFields;
  RegisterCustomModuleProc = &DoRegisterCustomModule;
  // Designers of roots that are not forms take their module from here.
  CustomModuleLookup = &LookupCustomModule;
  // Design notifications stay with the platform's own list: the designer manager
  // passes every broadcast of its own on to that list, and the platform's designers
  // broadcast there directly, so a listener kept there hears both.
  RegisterStdEditors();
}

void vf_RegComps_Finalize() {
  if (StandaloneDesign) {
    RegisterComponentsProc = nullptr;
    RegisterNoIconProc = nullptr;
    RegisterNonActiveXProc = nullptr;
    RegisterFieldsProc = nullptr;
    RegisterCustomModuleProc = nullptr;
    // Cleared only while it still points here, so a lookup installed by someone else in the
    // meantime stays.
    if (CustomModuleLookup == &LookupCustomModule) CustomModuleLookup = nullptr;
  }
  delete PackageManager;
  // SetPage, SetHidden and LookupCustomModule test this pointer and do without the manager once it
  // is null.
  PackageManager = nullptr;
}
