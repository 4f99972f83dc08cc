// The palette manager: the one registry of what can be placed on a designed root
// (palette entries with their page, bitmap and visibility, the page order, the
// classes without an icon, field classes, custom modules and frame entries), and
// the handlers behind the platform's registration hooks that fill it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/Strings.h"
#include "platform/designtime/DesignEditors.h"
#include "platform/gui/Graphics.h"

class TPackageMng;

// One palette entry. The owning package is always empty here; an entry without a
// package counts as enabled.
class TComponentClassInfo : public TObject {
  ZEL_DECLARE_CLASS(TComponentClassInfo, TObject)
  TComponentClassInfo(TComponentClass AComponentClass, const String& APage);
  ~TComponentClassInfo() override;

  TComponentClass ComponentClass() const { return FComponentClass; }
  TObject* Package() const { return nullptr; }
  Boolean Enabled() const { return Package() == nullptr; }
  TBitmap* Bitmap() const { return FBitmap; }
  const String& Page() const { return FPage; }
  void SetPage(const String& Value);
  Boolean Hidden() const { return FHidden; }
  void SetHidden(Boolean Value);
  // The page given at registration; the customisation dialog restores it.
  const String& DefaultPage() const { return FDefaultPage; }
  const String& Caption() const { return FCaption; }
  // Not empty and at most 24 by 24 pixels.
  Boolean ValidBitmap() const;

 private:
  TComponentClass FComponentClass;
  TBitmap* FBitmap;
  String FPage, FDefaultPage, FCaption;
  Boolean FHidden = false;
};

// One custom-module registration; the module is made on first use and kept.
struct TCustomModuleInfo {
  Integer Group = -1;
  TComponentClass ComponentBaseClass = nullptr;
  TClass CustomModuleClass = nullptr;
  std::unique_ptr<TCustomModule> Module;
};

// Stands for inserting a frame on the palette; the designer recognises the class
// when it creates a component of it and calls InsertFrame instead.
class Frames : public TComponent {
  ZEL_DECLARE_CLASS(Frames, TComponent)
  using TCtorArg = TComponent*;
  explicit Frames(TComponent* AOwner) : TComponent(AOwner) {}
};

// A frame offered by the frame dialog, with an optional template whose properties
// a new frame copies.
struct TFrameInfo {
  TComponentClass FrameClass = nullptr;
  TComponent* Template = nullptr;
};

class TPackageMng : public TObject {
  ZEL_DECLARE_CLASS(TPackageMng, TObject)
  TPackageMng();
  ~TPackageMng() override;

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  // Tells the designer manager the palette changed, unless inside an update.
  void Changed();
  Integer UpdateCount() const { return FUpdateCount; }

  Integer ClassCount() const { return static_cast<Integer>(FClassInfos.size()); }
  TComponentClassInfo* GetClassInfo(Integer Index) const;
  // Exact class only (no ancestor search); nullptr when none.
  TComponentClassInfo* FindClassInfo(TClass Class) const;
  // Entries that are not registered are ignored.
  void MoveClass(TComponentClassInfo* Entry, Integer NewIndex);

  TStringList* GetPages() const { return FPages; }
  void SetPages(TStrings* Strings) { FPages->Assign(Strings); }

  void AddComponents(const String& Page, const std::vector<TComponentClass>& Classes);
  Boolean IsNoIconClass(TClass Class) const;
  // The module of the newest registration whose base class Root descends from,
  // made once per registration and shared by later roots; nullptr when none. The
  // module is made for Designer (nullptr: the designer manager's active one).
  ICustomModule* GetCustomModule(TComponent* Root, IDesigner* Designer = nullptr);
  // Asks for a frame through the frame dialog; nullptr on Cancel or no choice.
  TComponent* InsertFrame(TComponent* Owner);
  // Shows the palette's customisation dialog; true when confirmed with OK.
  Boolean CustomizePalette();

  std::vector<TClass>& FieldClasses() { return FFieldClasses; }
  std::vector<TClass>& NoIconClasses() { return FNoIconClasses; }
  std::vector<std::unique_ptr<TCustomModuleInfo>>& CustomModules() { return FCustomModules; }
  std::vector<TFrameInfo>& FrameInfos() { return FFrameInfos; }

  std::function<void(TComponentClassInfo*)> OnClassAdded;
  std::function<void(TComponentClass, String& Page, Boolean& Accept)> OnRegisterClass;

  // Installed by the customisation dialog's unit; without one CustomizePalette answers false.
  static std::function<Boolean()> CustomizeDialogProc;
  // Installed by the frame dialog's unit: shows the class names, answers the chosen
  // line or -1. Without one InsertFrame answers nullptr.
  static std::function<Integer(const std::vector<String>&)> FrameDialogProc;

 private:
  void PagesChange(TObject* Sender);
  std::vector<std::unique_ptr<TComponentClassInfo>> FClassInfos;
  std::vector<std::unique_ptr<TCustomModuleInfo>> FCustomModules;
  std::vector<TClass> FFieldClasses, FNoIconClasses;
  std::vector<TFrameInfo> FFrameInfos;
  TStringList* FPages;
  Integer FUpdateCount = 0;
};

extern TPackageMng* PackageManager;
// True when nothing had installed the component-registration hook at start-up.
extern Boolean StandaloneDesign;

// Loads the bitmap resource Name into Bitmap; a missing or unreadable one leaves
// the bitmap as it was.
void LoadBitmapResource(TBitmap* Bitmap, const String& Name);
// Registers with the class registry; a class registered twice is no failure.
void SafeRegisterClass(TClass Class);
// Style 0: no frame, 1: push-button frame, 2: raised inner edge with filled middle.
// The bitmap is centred at its own size, its bottom-left pixel's colour transparent.
void DrawPaletteBitmap(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap, Integer Style);

void RegisterStdEditors();

void vf_RegComps_Initialize();
void vf_RegComps_Finalize();
