// Component editors of the standard controls: pages of a page control, buttons of
// a tool bar, the verbs of an OLE container's object and a trial run of a common
// dialog; and RegisterStdDsnEditors, which registers these with the list-view,
// tree-view, action-list and image-list editors.
#pragma once

#include "platform/designtime/DesignEditors.h"
#include "platform/gui/ComCtrls.h"

// Verbs "Ne&w Page", "Ne&xt Page", "&Previous Page", "&Delete Page" for a page
// control or one of its sheets.
class TPageControlEditor : public TComponentEditor {
  ZEL_DECLARE_CLASS(TPageControlEditor, TComponentEditor)
  using TComponentEditor::TComponentEditor;
  void ExecuteVerb(Integer Index) override;
  String GetVerb(Integer Index) override;
  Integer GetVerbCount() override { return 4; }
  // The component itself or a sheet's page control; "Component is not
  // TPageControl" for anything else.
  TPageControl* PageControl();
};

// The container's object verbs (objects -1, -2, ...), "-" (0), then Insert
// Object (1), Paste Special (2, when it can paste), and with an object Copy (3),
// Delete (4) and Properties (5). The list is rebuilt on every count request.
class TOleContanerEditor : public TComponentEditor {
  ZEL_DECLARE_CLASS(TOleContanerEditor, TComponentEditor)
  explicit TOleContanerEditor(const TComponentEditorArgs* Args);
  ~TOleContanerEditor() override;
  void ExecuteVerb(Integer Index) override;
  String GetVerb(Integer Index) override;
  Integer GetVerbCount() override;

 private:
  TStringList* FVerbs;
};

// "New B&utton" and "New Se&parator" on a tool bar or one of its buttons.
class TToolbarEditor : public TComponentEditor {
  ZEL_DECLARE_CLASS(TToolbarEditor, TComponentEditor)
  using TComponentEditor::TComponentEditor;
  void ExecuteVerb(Integer Index) override;
  String GetVerb(Integer Index) override;
  Integer GetVerbCount() override { return 2; }
};

// "Test Dialog": runs the dialog.
class TCommonDialogEditor : public TComponentEditor {
  ZEL_DECLARE_CLASS(TCommonDialogEditor, TComponentEditor)
  using TComponentEditor::TComponentEditor;
  void ExecuteVerb(Integer Index) override;
  String GetVerb(Integer Index) override;
  Integer GetVerbCount() override { return 1; }
};

void RegisterStdDsnEditors();
