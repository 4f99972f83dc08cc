// The platform's OleCtnrs unit: TOleContainer, a control that shows an embedded
// or linked OLE object.
//
// There is no OLE object server on this machine (no component object model, no
// registered server programs, no structured storage), so no object can ever be
// created, linked, pasted, loaded or activated here: those calls raise EOleError
// saying so, and the container stays osEmpty. The control itself is complete:
// its border, the empty look (a hatched area marked "(no object)"), its
// published properties, and the object data of a form read from elsewhere,
// which it keeps unchanged under "Data" so that writing the form loses nothing.
#pragma once

#include <string>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"

ZEL_DECLARE_EXCEPTION(EOleError, Exception)

enum TAutoActivate : Byte { aaManual, aaGetFocus, aaDoubleClick };
enum TSizeMode : Byte { smClip, smCenter, smScale, smStretch, smAutoSize };
enum TObjectState : Byte { osEmpty, osLoaded, osRunning, osOpen, osInPlaceActive, osUIActive };

class TOleContainer : public TCustomControl {
  ZEL_DECLARE_CLASS(TOleContainer, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TOleContainer(TComponent* AOwner);
  ~TOleContainer() override;
  static void RegisterMembers();

  // Creating or reaching an object: always EOleError here (see above).
  void CreateObject(const String& OleClassName, Boolean Iconic);
  void CreateObjectFromFile(const String& FileName, Boolean Iconic);
  void CreateLinkToFile(const String& FileName, Boolean Iconic);
  Boolean InsertObjectDialog();
  Boolean PasteSpecialDialog();
  void ObjectPropertiesDialog();
  void Paste();
  void LoadFromFile(const String& FileName);
  void LoadFromStream(TStream* Stream);
  void SaveToFile(const String& FileName);
  void SaveToStream(TStream* Stream);
  void DoVerb(Integer Verb);
  void Copy();
  void Run();
  // Nothing to paste: no clipboard format of an object can be served.
  Boolean CanPaste() const { return false; }
  // Drops the object (and any object data kept from a form).
  void DestroyObject();
  void Close() {}
  void UpdateObject() {}
  Boolean HasObject() const { return false; }
  Boolean Linked() const { return false; }
  Boolean Modified() const { return FModified; }
  TStrings* ObjectVerbs() const { return FVerbs; }
  Integer PrimaryVerb() const { return 0; }
  TObjectState State() const { return FState; }
  // Object data read from a form, kept as it came (empty when none).
  const std::string& StoredData() const { return FData; }

  Boolean GetAllowInPlace() const { return FAllowInPlace; }
  void SetAllowInPlace(Boolean Value) { FAllowInPlace = Value; }
  Boolean GetAllowActiveDoc() const { return FAllowActiveDoc; }
  void SetAllowActiveDoc(Boolean Value) { FAllowActiveDoc = Value; }
  TAutoActivate GetAutoActivate() const { return FAutoActivate; }
  void SetAutoActivate(TAutoActivate Value) { FAutoActivate = Value; }
  Boolean GetAutoVerbMenu() const { return FAutoVerbMenu; }
  void SetAutoVerbMenu(Boolean Value) { FAutoVerbMenu = Value; }
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  Boolean GetCopyOnSave() const { return FCopyOnSave; }
  void SetCopyOnSave(Boolean Value) { FCopyOnSave = Value; }
  Boolean GetIconic() const { return FIconic; }
  void SetIconic(Boolean Value);
  Boolean GetOldStreamFormat() const { return FOldStreamFormat; }
  void SetOldStreamFormat(Boolean Value) { FOldStreamFormat = Value; }
  TSizeMode GetSizeMode() const { return FSizeMode; }
  void SetSizeMode(TSizeMode Value);

  TNotifyEvent OnActivate, OnDeactivate;

 protected:
  void Paint() override;
  void DefineProperties(TFiler* Filer) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DoEnter() override;
  void Dispatch(TMessage& Message) override;

 private:
  [[noreturn]] void NoServer(const String& What) const;
  Boolean FAllowInPlace = true, FAllowActiveDoc = true, FAutoVerbMenu = true, FCopyOnSave = true;
  Boolean FIconic = false, FOldStreamFormat = false, FModified = false;
  TAutoActivate FAutoActivate = aaDoubleClick;
  TBorderStyle FBorderStyle = bsSingle;
  TSizeMode FSizeMode = smClip;
  TObjectState FState = osEmpty;
  TStrings* FVerbs;
  std::string FData;
};

// Registers the unit's classes with the streaming system.
void OleCtnrs_Initialize();
