// The platform's ComCtrls unit: tab and page controls, status bars, tool bars,
// progress and track bars, up-down buttons, header controls, tree and list views, all
// painted by the controls themselves in the platform's look.
//
// Ownership: tab sheets and tool buttons are children of their page control or tool
// bar and owned (as components) by the form, so they stream as the form's children;
// collection items (status panels, header sections) belong to their collection.
#pragma once

#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/StdCtrls.h"

class TPageControl;
class TStatusBar;
class THeaderControl;
class TToolBar;

enum TTabPosition : Byte { tpTop, tpBottom, tpLeft, tpRight };
enum TTabStyle : Byte { tsTabs, tsButtons, tsFlatButtons };
enum TStatusPanelStyle : Byte { psText, psOwnerDraw };
enum TStatusPanelBevel : Byte { pbNone, pbLowered, pbRaised };
enum TProgressBarOrientation : Byte { pbHorizontal, pbVertical };
enum TTrackBarOrientation : Byte { trHorizontal, trVertical };
enum TTickMark : Byte { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle : Byte { tsNone, tsAuto, tsManual };
enum TUDAlignButton : Byte { udLeft, udRight };
enum TUDOrientation : Byte { udHorizontal, udVertical };
enum TUDBtnType : Byte { btNext, btPrev };
enum THeaderSectionStyle : Byte { hsText, hsOwnerDraw };
enum TToolButtonStyle : Byte { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

ZEL_EVENT_TYPE(TTabChangingEvent, u"procedure(Sender: TObject; var AllowChange: Boolean) of object",
               void(TObject* Sender, Boolean& AllowChange))
ZEL_EVENT_TYPE(TDrawPanelEvent,
               u"procedure(StatusBar: TStatusBar; Panel: TStatusPanel; const Rect: TRect) of object",
               void(TStatusBar* StatusBar, class TStatusPanel* Panel, const TRect& Rect))
ZEL_EVENT_TYPE(TUDClickEvent, u"procedure(Sender: TObject; Button: TUDBtnType) of object",
               void(TObject* Sender, TUDBtnType Button))
ZEL_EVENT_TYPE(TUDChangingEvent, u"procedure(Sender: TObject; var AllowChange: Boolean) of object",
               void(TObject* Sender, Boolean& AllowChange))
ZEL_EVENT_TYPE(TSectionNotifyEvent,
               u"procedure(HeaderControl: THeaderControl; Section: THeaderSection) of object",
               void(THeaderControl* HeaderControl, class THeaderSection* Section))

// ---- Tabs ------------------------------------------------------------------------------
// The tab strip and the body frame below (or above) it. Descendants say which tabs
// there are; the TabIndex counts the shown tabs only.
class TCustomTabControl : public TCustomControl {
  ZEL_DECLARE_CLASS(TCustomTabControl, TCustomControl)
  explicit TCustomTabControl(TComponent* AOwner);
  ~TCustomTabControl() override;
  static void RegisterMembers();

  Integer GetTabIndex() const { return FTabIndex; }
  void SetTabIndex(Integer Value);
  Boolean GetMultiLine() const { return FMultiLine; }
  void SetMultiLine(Boolean Value);
  TTabPosition GetTabPosition() const { return FTabPosition; }
  void SetTabPosition(TTabPosition Value);
  Integer GetTabHeight() const { return FTabHeight; }
  void SetTabHeight(Integer Value);
  Integer GetTabWidth() const { return FTabWidth; }
  void SetTabWidth(Integer Value);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TTabStyle GetStyle() const { return FStyle; }
  void SetStyle(TTabStyle Value);

  // The rectangle of a shown tab in client coordinates (empty when out of range).
  TRect TabRect(Integer Index);
  // The shown tab at a client point, -1 when none.
  Integer IndexOfTabAt(Integer X, Integer Y);
  // The area inside the body frame.
  TRect DisplayRect();
  Integer RowCount();
  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

 protected:
  virtual Integer TabCount() { return 0; }
  virtual String TabCaption(Integer) { return String(); }
  virtual Integer TabImage(Integer) { return -1; }
  virtual Boolean CanChange();
  virtual void Change();
  // Moves to a shown tab as the user does: asks OnChanging, then changes.
  virtual Boolean SelectTab(Integer Index);
  virtual void TabsChanged();
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Resize() override;
  void AdjustClientRect(TRect& R) override { R = DisplayRect(); }
  void Layout();
  Integer TabStripHeight();

  Integer FTabIndex = -1;
  Boolean FMultiLine = false;
  TTabPosition FTabPosition = tpTop;
  Integer FTabHeight = 0, FTabWidth = 0;
  TTabStyle FStyle = tsTabs;
  TCustomImageList* FImages = nullptr;
  std::vector<TRect> FTabRects;  // laid out, client coordinates
  Integer FRows = 1;
  Boolean FLayoutValid = false;
};

class TTabControl : public TCustomTabControl {
  ZEL_DECLARE_CLASS(TTabControl, TCustomTabControl)
  using TCtorArg = TComponent*;
  explicit TTabControl(TComponent* AOwner);
  ~TTabControl() override;
  static void RegisterMembers();
  TStrings* GetTabs() const { return FTabs; }
  void SetTabs(TStrings* Value) { FTabs->Assign(Value); }

 protected:
  Integer TabCount() override;
  String TabCaption(Integer Index) override;
  void Loaded() override;

 private:
  void TabsEdited(TObject* Sender);
  TStringList* FTabs;
};

class TTabSheet : public TCustomControl {
  ZEL_DECLARE_CLASS(TTabSheet, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;
  static void RegisterMembers();

  TPageControl* GetPageControl() const { return FPageControl; }
  void SetPageControl(TPageControl* Value);
  Integer GetPageIndex() const;
  void SetPageIndex(Integer Value);
  // The index among the shown tabs, -1 when the tab is hidden.
  Integer GetTabIndex() const;
  Boolean GetTabVisible() const { return FTabVisible; }
  void SetTabVisible(Boolean Value);
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value);
  void SetParent(TWinControl* AParent) override;
  void SetText(const String& Value) override;

 protected:
  void Paint() override;
  void ReadState(TReader* Reader) override;

 private:
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
  Boolean FTabVisible = true;
  Integer FImageIndex = -1;
};

class TPageControl : public TCustomTabControl {
  ZEL_DECLARE_CLASS(TPageControl, TCustomTabControl)
  using TCtorArg = TComponent*;
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;
  static void RegisterMembers();

  Integer PageCount() const { return static_cast<Integer>(FPages.size()); }
  TTabSheet* Pages(Integer Index) const;
  TTabSheet* GetActivePage() const { return FActivePage; }
  void SetActivePage(TTabSheet* Page);
  Integer GetActivePageIndex() const;
  void SetActivePageIndex(Integer Value);
  // The next shown page after (or before) CurPage, wrapping around.
  TTabSheet* FindNextPage(TTabSheet* CurPage, Boolean GoForward, Boolean CheckTabVisible);
  void SelectNextPage(Boolean GoForward);
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

 protected:
  friend class TTabSheet;
  Integer TabCount() override;
  String TabCaption(Integer Index) override;
  Integer TabImage(Integer Index) override;
  Boolean SelectTab(Integer Index) override;
  void Loaded() override;
  void InsertPage(TTabSheet* Page);
  void RemovePage(TTabSheet* Page);
  void MovePage(TTabSheet* Page, Integer NewIndex);
  void ShowActivePage();
  void SyncTabIndex();
  TTabSheet* ShownPage(Integer TabIndex) const;

 private:
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
};

// ---- Status bar ------------------------------------------------------------------------
class TStatusPanel : public TCollectionItem {
  ZEL_DECLARE_CLASS(TStatusPanel, TCollectionItem)
  using TCtorArg = TCollection*;
  explicit TStatusPanel(TCollection* Collection);
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  String GetText() const { return FText; }
  void SetText(const String& Value);
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TStatusPanelBevel GetBevel() const { return FBevel; }
  void SetBevel(TStatusPanelBevel Value);
  TStatusPanelStyle GetStyle() const { return FStyle; }
  void SetStyle(TStatusPanelStyle Value);

 protected:
  String GetDisplayName() override;

 private:
  String FText;
  Integer FWidth = 50;
  TAlignment FAlignment = taLeftJustify;
  TStatusPanelBevel FBevel = pbLowered;
  TStatusPanelStyle FStyle = psText;
};

class TStatusPanels : public TCollection {
  ZEL_DECLARE_CLASS(TStatusPanels, TCollection)
  explicit TStatusPanels(TStatusBar* StatusBar);
  TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
  TStatusPanel* Items(Integer Index) const { return static_cast<TStatusPanel*>(TCollection::Items(Index)); }

 protected:
  TPersistent* GetOwner() override;
  void Update(TCollectionItem* Item) override;

 private:
  TStatusBar* FStatusBar;
};

class TStatusBar : public TCustomControl {
  ZEL_DECLARE_CLASS(TStatusBar, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;
  static void RegisterMembers();

  TStatusPanels* GetPanels() const { return FPanels; }
  void SetPanels(TStatusPanels* Value) { FPanels->Assign(Value); }
  Boolean GetSimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(Boolean Value);
  String GetSimpleText() const { return FSimpleText; }
  void SetSimpleText(const String& Value);
  Boolean GetSizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(Boolean Value);
  // A panel's rectangle in client coordinates (the last panel takes the rest).
  TRect PanelRect(Integer Index);
  TDrawPanelEvent OnDrawPanel;

 protected:
  void Paint() override;
  virtual void DrawPanel(TStatusPanel* Panel, const TRect& Rect);

 private:
  TStatusPanels* FPanels;
  Boolean FSimplePanel = false;
  String FSimpleText;
  Boolean FSizeGrip = true;
};

// ---- Progress bar ----------------------------------------------------------------------
class TProgressBar : public TCustomControl {
  ZEL_DECLARE_CLASS(TProgressBar, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TProgressBar(TComponent* AOwner);
  static void RegisterMembers();
  Integer GetMin() const { return FMin; }
  void SetMin(Integer Value);
  Integer GetMax() const { return FMax; }
  void SetMax(Integer Value);
  Integer GetPosition() const { return FPosition; }
  void SetPosition(Integer Value);
  Integer GetStep() const { return FStep; }
  void SetStep(Integer Value) { FStep = Value; }
  Boolean GetSmooth() const { return FSmooth; }
  void SetSmooth(Boolean Value);
  TProgressBarOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TProgressBarOrientation Value);
  // Moves by Step (StepIt) or Delta; the position wraps to Min past Max, as the
  // platform's bar does.
  void StepIt() { StepBy(FStep); }
  void StepBy(Integer Delta);

 protected:
  void Paint() override;

 private:
  Integer FMin = 0, FMax = 100, FPosition = 0, FStep = 10;
  Boolean FSmooth = false;
  TProgressBarOrientation FOrientation = pbHorizontal;
};

// ---- Track bar -------------------------------------------------------------------------
class TTrackBar : public TCustomControl {
  ZEL_DECLARE_CLASS(TTrackBar, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TTrackBar(TComponent* AOwner);
  static void RegisterMembers();
  Integer GetMin() const { return FMin; }
  void SetMin(Integer Value);
  Integer GetMax() const { return FMax; }
  void SetMax(Integer Value);
  Integer GetPosition() const { return FPosition; }
  void SetPosition(Integer Value);
  Integer GetFrequency() const { return FFrequency; }
  void SetFrequency(Integer Value);
  Integer GetLineSize() const { return FLineSize; }
  void SetLineSize(Integer Value) { FLineSize = Value; }
  Integer GetPageSize() const { return FPageSize; }
  void SetPageSize(Integer Value) { FPageSize = Value; }
  TTrackBarOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TTrackBarOrientation Value);
  TTickMark GetTickMarks() const { return FTickMarks; }
  void SetTickMarks(TTickMark Value);
  TTickStyle GetTickStyle() const { return FTickStyle; }
  void SetTickStyle(TTickStyle Value);
  // Manual ticks (TickStyle tsManual), kept sorted.
  void SetTick(Integer Value);
  void ClearTicks();
  // The thumb's rectangle and the pixel of a position along the channel.
  TRect ThumbRect();
  Integer PositionToPixel(Integer Value);
  Integer PixelToPosition(Integer Pixel);
  TNotifyEvent OnChange;

 protected:
  void Paint() override;
  void PaintPointedThumb(TCanvas* C, const TRect& Th, Boolean Horz, Boolean TowardBottomRight);
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void Dispatch(TMessage& Message) override;
  Boolean DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void Changed() override;

 private:
  void ChannelEnds(Integer& First, Integer& Last);
  Integer FMin = 0, FMax = 10, FPosition = 0, FFrequency = 1, FLineSize = 1, FPageSize = 2;
  TTrackBarOrientation FOrientation = trHorizontal;
  TTickMark FTickMarks = tmBottomRight;
  TTickStyle FTickStyle = tsAuto;
  std::vector<Integer> FTicks;
  Boolean FDragging = false;
  Integer FDragOffset = 0;
};

// ---- Up-down ---------------------------------------------------------------------------
class TCustomUpDown : public TCustomControl {
  ZEL_DECLARE_CLASS(TCustomUpDown, TCustomControl)
  explicit TCustomUpDown(TComponent* AOwner);
  ~TCustomUpDown() override;

  TWinControl* GetAssociate() const { return FAssociate; }
  void SetAssociate(TWinControl* Value);
  SmallInt GetMin() const { return FMin; }
  void SetMin(SmallInt Value);
  SmallInt GetMax() const { return FMax; }
  void SetMax(SmallInt Value);
  SmallInt GetPosition() const { return FPosition; }
  void SetPosition(SmallInt Value);
  Integer GetIncrement() const { return FIncrement; }
  void SetIncrement(Integer Value) { FIncrement = Value; }
  Boolean GetWrap() const { return FWrap; }
  void SetWrap(Boolean Value) { FWrap = Value; }
  Boolean GetArrowKeys() const { return FArrowKeys; }
  void SetArrowKeys(Boolean Value) { FArrowKeys = Value; }
  Boolean GetThousands() const { return FThousands; }
  void SetThousands(Boolean Value);
  TUDOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TUDOrientation Value);
  TUDAlignButton GetAlignButton() const { return FAlignButton; }
  void SetAlignButton(TUDAlignButton Value);
  // The text the associate shows for a position.
  String PositionText(Integer Value) const;

  TUDClickEvent OnClick;
  TUDChangingEvent OnChanging;

 protected:
  // One step as a click on a button does: OnChanging may refuse it.
  void StepButton(TUDBtnType Button);
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  void UpdateAssociate();
  void PlaceBesideAssociate();

 private:
  void StopRepeat();
  TWinControl* FAssociate = nullptr;
  SmallInt FMin = 0, FMax = 100, FPosition = 0;
  Integer FIncrement = 1;
  Boolean FWrap = false, FArrowKeys = true, FThousands = true;
  TUDOrientation FOrientation = udVertical;
  TUDAlignButton FAlignButton = udRight;
  Integer FPressed = -1;  // the button held, a TUDBtnType, -1 when none
  Boolean FRepeating = false;
};

class TUpDown : public TCustomUpDown {
  ZEL_DECLARE_CLASS(TUpDown, TCustomUpDown)
  using TCtorArg = TComponent*;
  using TCustomUpDown::TCustomUpDown;
  static void RegisterMembers();
};

// ---- Header control --------------------------------------------------------------------
class THeaderSection : public TCollectionItem {
  ZEL_DECLARE_CLASS(THeaderSection, TCollectionItem)
  using TCtorArg = TCollection*;
  explicit THeaderSection(TCollection* Collection);
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  String GetText() const { return FText; }
  void SetText(const String& Value);
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value);
  Integer GetMinWidth() const { return FMinWidth; }
  void SetMinWidth(Integer Value);
  Integer GetMaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(Integer Value);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  Boolean GetAllowClick() const { return FAllowClick; }
  void SetAllowClick(Boolean Value) { FAllowClick = Value; }
  THeaderSectionStyle GetStyle() const { return FStyle; }
  void SetStyle(THeaderSectionStyle Value);
  Integer Left() const;
  Integer Right() const { return Left() + FWidth; }

 protected:
  String GetDisplayName() override;

 private:
  String FText;
  Integer FWidth = 50, FMinWidth = 0, FMaxWidth = 10000;
  TAlignment FAlignment = taLeftJustify;
  Boolean FAllowClick = true;
  THeaderSectionStyle FStyle = hsText;
};

class THeaderSections : public TCollection {
  ZEL_DECLARE_CLASS(THeaderSections, TCollection)
  explicit THeaderSections(THeaderControl* HeaderControl);
  THeaderSection* Add() { return static_cast<THeaderSection*>(TCollection::Add()); }
  THeaderSection* Items(Integer Index) const { return static_cast<THeaderSection*>(TCollection::Items(Index)); }

 protected:
  TPersistent* GetOwner() override;
  void Update(TCollectionItem* Item) override;

 private:
  THeaderControl* FHeaderControl;
};

class THeaderControl : public TCustomControl {
  ZEL_DECLARE_CLASS(THeaderControl, TCustomControl)
  using TCtorArg = TComponent*;
  explicit THeaderControl(TComponent* AOwner);
  ~THeaderControl() override;
  static void RegisterMembers();
  THeaderSections* GetSections() const { return FSections; }
  void SetSections(THeaderSections* Value) { FSections->Assign(Value); }
  Boolean GetHotTrack() const { return FHotTrack; }
  void SetHotTrack(Boolean Value) { FHotTrack = Value; }
  // The section at a client x, -1 when none; the section whose right edge is near x
  // (the divider the mouse resizes), -1 when none.
  Integer SectionAt(Integer X) const;
  Integer DividerAt(Integer X) const;
  TSectionNotifyEvent OnSectionClick, OnSectionResize, OnSectionTrack;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  THeaderSections* FSections;
  Boolean FHotTrack = false;
  Integer FResizing = -1, FResizeStartX = 0, FResizeStartWidth = 0;
  Integer FPressed = -1;
};

// ---- Tool bar --------------------------------------------------------------------------
class TToolButton : public TGraphicControl {
  ZEL_DECLARE_CLASS(TToolButton, TGraphicControl)
  using TCtorArg = TComponent*;
  explicit TToolButton(TComponent* AOwner);
  ~TToolButton() override;
  static void RegisterMembers();

  TToolButtonStyle GetStyle() const { return FStyle; }
  void SetStyle(TToolButtonStyle Value);
  Boolean GetDown() const { return FDown; }
  void SetDown(Boolean Value);
  Boolean GetGrouped() const { return FGrouped; }
  void SetGrouped(Boolean Value) { FGrouped = Value; }
  Boolean GetAllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(Boolean Value) { FAllowAllUp = Value; }
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value);
  Boolean GetWrap() const { return FWrap; }
  void SetWrap(Boolean Value);
  Boolean GetIndeterminate() const { return FIndeterminate; }
  void SetIndeterminate(Boolean Value);
  TComponent* GetDropdownMenu() const { return FDropdownMenu; }
  void SetDropdownMenu(TComponent* Value);
  TToolBar* ToolBar() const;
  Integer Index() const;
  void SetParent(TWinControl* AParent) override;
  void SetText(const String& Value) override;
  void Click() override;
  // The drop-down arrow's part of a tbsDropDown button, in client coordinates.
  TRect DropDownRect();

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Dispatch(TMessage& Message) override;

 private:
  friend class TToolBar;
  void UpdateGroup();
  TToolButtonStyle FStyle = tbsButton;
  Boolean FDown = false, FGrouped = false, FAllowAllUp = false, FWrap = false, FIndeterminate = false;
  Integer FImageIndex = -1;
  TComponent* FDropdownMenu = nullptr;
  Boolean FPressed = false, FHot = false;
};

class TToolBar : public TCustomControl {
  ZEL_DECLARE_CLASS(TToolBar, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TToolBar(TComponent* AOwner);
  ~TToolBar() override;
  static void RegisterMembers();

  Integer ButtonCount() const { return static_cast<Integer>(FButtons.size()); }
  TToolButton* Buttons(Integer Index) const;
  Integer GetButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(Integer Value);
  Integer GetButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(Integer Value);
  Boolean GetShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(Boolean Value);
  Boolean GetFlat() const { return FFlat; }
  void SetFlat(Boolean Value);
  Integer GetIndent() const { return FIndent; }
  void SetIndent(Integer Value);
  Boolean GetWrapable() const { return FWrapable; }
  void SetWrapable(Boolean Value);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TCustomImageList* GetDisabledImages() const { return FDisabledImages; }
  void SetDisabledImages(TCustomImageList* Value);
  TCustomImageList* GetHotImages() const { return FHotImages; }
  void SetHotImages(TCustomImageList* Value);
  // Places the buttons in rows (wrapping after a button with Wrap, and where the
  // row is full when Wrapable).
  void ArrangeButtons();
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

 protected:
  friend class TToolButton;
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Resize() override;
  void Loaded() override;
  void AddButton(TToolButton* B);
  void RemoveButton(TToolButton* B);
  void ImageListChanged(TCustomImageList*& Field, TCustomImageList* Value);

 private:
  std::vector<TToolButton*> FButtons;
  Integer FButtonWidth = 23, FButtonHeight = 22, FIndent = 0;
  Boolean FShowCaptions = false, FFlat = false, FWrapable = true;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FDisabledImages = nullptr;
  TCustomImageList* FHotImages = nullptr;
  Boolean FArranging = false;
};

// ---- Tree view -------------------------------------------------------------------------
class TTreeNode;
class TTreeNodes;
class TCustomTreeView;

enum TSortType : Byte { stNone, stData, stText, stBoth };
enum TNodeAttachMode : Byte { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };

ZEL_EVENT_TYPE(TTVChangedEvent, u"procedure(Sender: TObject; Node: TTreeNode) of object",
               void(TObject* Sender, TTreeNode* Node))
ZEL_EVENT_TYPE(TTVChangingEvent, u"procedure(Sender: TObject; Node: TTreeNode; var AllowChange: Boolean) of object",
               void(TObject* Sender, TTreeNode* Node, Boolean& AllowChange))
ZEL_EVENT_TYPE(TTVExpandingEvent,
               u"procedure(Sender: TObject; Node: TTreeNode; var AllowExpansion: Boolean) of object",
               void(TObject* Sender, TTreeNode* Node, Boolean& AllowExpansion))
ZEL_EVENT_TYPE(TTVCollapsingEvent,
               u"procedure(Sender: TObject; Node: TTreeNode; var AllowCollapse: Boolean) of object",
               void(TObject* Sender, TTreeNode* Node, Boolean& AllowCollapse))
ZEL_EVENT_TYPE(TTVExpandedEvent, u"procedure(Sender: TObject; Node: TTreeNode) of object",
               void(TObject* Sender, TTreeNode* Node))
ZEL_EVENT_TYPE(TTVEditingEvent, u"procedure(Sender: TObject; Node: TTreeNode; var AllowEdit: Boolean) of object",
               void(TObject* Sender, TTreeNode* Node, Boolean& AllowEdit))
ZEL_EVENT_TYPE(TTVEditedEvent, u"procedure(Sender: TObject; Node: TTreeNode; var S: string) of object",
               void(TObject* Sender, TTreeNode* Node, String& S))

// A node: owned by its parent node (the roots by the node list); Data is the
// program's, never freed here.
// The update counting of the tree's and the list's item lists: a change made
// between BeginUpdate and the matching EndUpdate reaches the owning view once, when
// the last update ends.
class TUpdatingItems : public TPersistent {
 public:
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
  }

 protected:
  void Changed() {
    if (FUpdateCount == 0) ItemsChanged();
  }
  // Tells the owning view its items changed.
  virtual void ItemsChanged() = 0;
  // No more notices (the list is being destroyed).
  void StopNotices() { FUpdateCount = 1; }

 private:
  Integer FUpdateCount = 0;
};

class TTreeNode : public TPersistent {
  ZEL_DECLARE_CLASS(TTreeNode, TPersistent)
  explicit TTreeNode(TTreeNodes* AOwner);
  ~TTreeNode() override;
  void Assign(TPersistent* Source) override;

  TTreeNodes* Owner() const { return FOwner; }
  TCustomTreeView* TreeView() const;
  TTreeNode* Parent() const { return FParent; }
  Integer Count() const { return static_cast<Integer>(FChildren.size()); }
  TTreeNode* Item(Integer Index) const;
  Integer Index() const;
  Integer Level() const;
  Boolean HasChildren() const { return !FChildren.empty(); }
  Boolean HasAsParent(TTreeNode* Value) const;
  TTreeNode* GetFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front(); }
  TTreeNode* GetLastChild() const { return FChildren.empty() ? nullptr : FChildren.back(); }
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // Pre-order neighbours over the whole tree.
  TTreeNode* GetNext() const;
  TTreeNode* GetPrev() const;
  // Neighbours among the nodes shown (all ancestors expanded).
  TTreeNode* GetNextVisible() const;
  TTreeNode* GetPrevVisible() const;
  Boolean IsVisible() const;

  String Text() const { return FText; }
  void SetText(const String& Value);
  void* Data() const { return FData; }
  void SetData(void* Value) { FData = Value; }
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value);
  Integer SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(Integer Value);
  Integer StateIndex() const { return FStateIndex; }
  void SetStateIndex(Integer Value);
  Integer OverlayIndex() const { return FOverlayIndex; }
  void SetOverlayIndex(Integer Value) { FOverlayIndex = Value; }
  Boolean Expanded() const { return FExpanded; }
  void SetExpanded(Boolean Value);
  // Expand and Collapse ask OnExpanding/OnCollapsing; Recurse covers the subtree.
  void Expand(Boolean Recurse);
  void Collapse(Boolean Recurse);
  Boolean Selected() const;
  void SetSelected(Boolean Value);
  Boolean Focused() const { return Selected(); }
  void MakeVisible();
  // Starts label editing in the tree view; false when refused or read-only.
  Boolean EditText();
  void EndEdit(Boolean Cancel);
  void Delete();
  void DeleteChildren();
  // Moves this node (and its subtree) relative to Destination.
  void MoveTo(TTreeNode* Destination, TNodeAttachMode Mode);
  TRect DisplayRect(Boolean TextOnly);
  void AlphaSort(Boolean Recurse = false);

 private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  void Detach();
  void SortChildren(TSortType How, Boolean Recurse);
  TTreeNodes* FOwner;
  TTreeNode* FParent = nullptr;
  std::vector<TTreeNode*> FChildren;
  String FText;
  void* FData = nullptr;
  Integer FImageIndex = 0, FSelectedIndex = 0, FStateIndex = -1, FOverlayIndex = -1;
  Boolean FExpanded = false;
  Boolean FDeleting = false;
  // Fields of the node records that the node itself does not use, kept as read
  // so the items are written back as they came (new nodes: the values the
  // platform writes for them).
  Integer FExpandedImage = 0;  // the newer records' ExpandedImageIndex
  Integer FStreamData = 0;     // the data slot (page numbers of some descendants)
  Integer FCheckSlot = 0;      // version 7: the slot after ExpandedImageIndex
  Byte FReserved = 0;          // version 7: the byte before the child count
  Byte FEnabledByte = 1;       // versions 3 and 7: 1, 0 for a disabled node
  Word FSeparator = 0;         // version 7: the two bytes before the record
};

class TTreeNodes : public TUpdatingItems {
  ZEL_DECLARE_CLASS(TTreeNodes, TPersistent)
  explicit TTreeNodes(TCustomTreeView* AOwner);
  ~TTreeNodes() override;
  void Assign(TPersistent* Source) override;

  TCustomTreeView* Owner() const { return FOwner; }
  // All nodes, pre-order.
  Integer Count() const { return FCount; }
  TTreeNode* Item(Integer Index) const;
  TTreeNode* GetFirstNode() const { return FRoots.empty() ? nullptr : FRoots.front(); }
  Integer RootCount() const { return static_cast<Integer>(FRoots.size()); }
  TTreeNode* Roots(Integer Index) const { return FRoots.at(static_cast<std::size_t>(Index)); }

  // Sibling nil adds a root. AddChild(nil, ..) too.
  TTreeNode* Add(TTreeNode* Sibling, const String& S);
  TTreeNode* AddFirst(TTreeNode* Sibling, const String& S);
  TTreeNode* AddChild(TTreeNode* Parent, const String& S);
  TTreeNode* AddChildFirst(TTreeNode* Parent, const String& S);
  TTreeNode* AddObject(TTreeNode* Sibling, const String& S, void* Ptr);
  TTreeNode* AddChildObject(TTreeNode* Parent, const String& S, void* Ptr);
  // Inserts before Sibling (adds a root when Sibling is nil).
  TTreeNode* Insert(TTreeNode* Sibling, const String& S);
  void Delete(TTreeNode* Node);
  void Clear();
  // The nodes as the stream's "Data" holds them (texts in the ANSI code page), or
  // with Wide as the "ItemData" this platform wrote before (the same records with
  // UTF-16 texts; still read, no longer written).
  void ReadData(TStream* Stream, Boolean Wide = false);
  void WriteData(TStream* Stream, Boolean Wide = false);
  // The nodes as "NodeData" holds them: a version byte (1, 3 or 7), then records
  // with UTF-16 texts in that version's layout.
  void ReadNodeData(TStream* Stream);
  void WriteNodeData(TStream* Stream, Byte Version);
  // The NodeData version the nodes were read in (0: "Data", or made here); the
  // form stream writes them back in it.
  Byte StreamVersion() const { return FStreamVersion; }

 protected:
  void DefineProperties(TFiler* Filer) override;
  TPersistent* GetOwner() override;

 private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  void ReadRecords(TStream* Stream, Byte Layout);
  void WriteRecords(TStream* Stream, Byte Layout);
  Byte FStreamVersion = 0;
  String FNodeClass = u"TTreeNode";  // version 7's header
  TTreeNode* InsertNode(TTreeNode* Parent, Integer Index, const String& S, void* Ptr);
  std::vector<TTreeNode*>& SiblingsOf(TTreeNode* Parent) { return Parent ? Parent->FChildren : FRoots; }
  void ItemsChanged() override;
  TCustomTreeView* FOwner;
  std::vector<TTreeNode*> FRoots;
  Integer FCount = 0;
};

class TCustomTreeView : public TCustomControl {
  ZEL_DECLARE_CLASS(TCustomTreeView, TCustomControl)
  explicit TCustomTreeView(TComponent* AOwner);
  ~TCustomTreeView() override;

  TTreeNodes* GetItems() const { return FItems; }
  void SetItems(TTreeNodes* Value) { FItems->Assign(Value); }
  TTreeNode* GetSelected() const { return FSelected; }
  void SetSelected(TTreeNode* Value);
  TTreeNode* GetTopItem() const { return FTopItem; }
  void SetTopItem(TTreeNode* Value);
  Integer GetIndent() const { return FIndent; }
  void SetIndent(Integer Value);
  Boolean GetShowButtons() const { return FShowButtons; }
  void SetShowButtons(Boolean Value);
  Boolean GetShowLines() const { return FShowLines; }
  void SetShowLines(Boolean Value);
  Boolean GetShowRoot() const { return FShowRoot; }
  void SetShowRoot(Boolean Value);
  Boolean GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(Boolean Value) { FReadOnly = Value; }
  Boolean GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(Boolean Value);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TCustomImageList* GetStateImages() const { return FStateImages; }
  void SetStateImages(TCustomImageList* Value);
  TSortType GetSortType() const { return FSortType; }
  void SetSortType(TSortType Value);
  void AlphaSort();
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);

  Integer RowHeight();
  // The node on the row at a client y, nullptr below the last.
  TTreeNode* GetNodeAt(Integer X, Integer Y);
  Boolean IsEditing() const { return FEditor != nullptr; }
  TCustomEdit* Editor() const { return FEditor; }
  // Ends label editing: the new text is offered to OnEdited unless Cancel.
  void EndEditing(Boolean Cancel);
  void FullExpand();
  void FullCollapse();

  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandingEvent OnExpanding;
  TTVCollapsingEvent OnCollapsing;
  TTVExpandedEvent OnExpanded, OnCollapsed, OnDeletion;
  TTVEditingEvent OnEditing;
  TTVEditedEvent OnEdited;

 protected:
  friend class TTreeNode;
  friend class TTreeNodes;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DblClick() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void Dispatch(TMessage& Message) override;
  Boolean DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  Boolean StartEditing(TTreeNode* Node);
  void NodeDeleting(TTreeNode* Node);
  void TreeChanged();
  // The shown nodes from the first root on, in order.
  std::vector<TTreeNode*> ShownNodes();
  Integer VisibleRows();
  Integer ButtonCenterX(TTreeNode* Node);
  void ScrollToShow(TTreeNode* Node);

 private:
  TTreeNodes* FItems;
  TTreeNode* FSelected = nullptr;
  TTreeNode* FTopItem = nullptr;
  TTreeNode* FEditNode = nullptr;
  TCustomEdit* FEditor = nullptr;
  TCustomEdit* FRetired = nullptr;  // an ended editor, freed once its own message is done
  Integer FIndent = 19;
  Boolean FShowButtons = true, FShowLines = true, FShowRoot = true, FReadOnly = false, FHideSelection = true;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FStateImages = nullptr;
  TSortType FSortType = stNone;
  TBorderStyle FBorderStyle = bsSingle;
};

class TTreeView : public TCustomTreeView {
  ZEL_DECLARE_CLASS(TTreeView, TCustomTreeView)
  using TCtorArg = TComponent*;
  using TCustomTreeView::TCustomTreeView;
  static void RegisterMembers();
};

// ---- List view -------------------------------------------------------------------------
class TListItem;
class TListItems;
class TListColumn;
class TCustomListView;

enum TViewStyle : Byte { vsIcon, vsSmallIcon, vsList, vsReport };
enum TItemChange : Byte { ctText, ctImage, ctState };
enum TDisplayCode : Byte { drBounds, drIcon, drLabel, drSelectBounds };
enum TIconArrangement : Byte { iaTop, iaLeft };
enum TListArrangement : Byte { arAlignBottom, arAlignLeft, arAlignRight, arAlignTop, arDefault, arSnapToGrid };
enum TCustomDrawStateItem : Byte {
  cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault, cdsHot, cdsMarked, cdsIndeterminate
};
using TCustomDrawState = TSet<TCustomDrawStateItem, 16>;

ZEL_EVENT_TYPE(TLVChangeEvent, u"procedure(Sender: TObject; Item: TListItem; Change: TItemChange) of object",
               void(TObject* Sender, TListItem* Item, TItemChange Change))
ZEL_EVENT_TYPE(TLVChangingEvent,
               u"procedure(Sender: TObject; Item: TListItem; Change: TItemChange; var AllowChange: Boolean) of object",
               void(TObject* Sender, TListItem* Item, TItemChange Change, Boolean& AllowChange))
ZEL_EVENT_TYPE(TLVSelectItemEvent, u"procedure(Sender: TObject; Item: TListItem; Selected: Boolean) of object",
               void(TObject* Sender, TListItem* Item, Boolean Selected))
ZEL_EVENT_TYPE(TLVColumnClickEvent, u"procedure(Sender: TObject; Column: TListColumn) of object",
               void(TObject* Sender, TListColumn* Column))
ZEL_EVENT_TYPE(TLVCompareEvent,
               u"procedure(Sender: TObject; Item1, Item2: TListItem; Data: Integer; var Compare: Integer) of object",
               void(TObject* Sender, TListItem* Item1, TListItem* Item2, Integer Data, Integer& Compare))
ZEL_EVENT_TYPE(TLVEditingEvent, u"procedure(Sender: TObject; Item: TListItem; var AllowEdit: Boolean) of object",
               void(TObject* Sender, TListItem* Item, Boolean& AllowEdit))
ZEL_EVENT_TYPE(TLVEditedEvent, u"procedure(Sender: TObject; Item: TListItem; var S: string) of object",
               void(TObject* Sender, TListItem* Item, String& S))
ZEL_EVENT_TYPE(TLVDeletedEvent, u"procedure(Sender: TObject; Item: TListItem) of object",
               void(TObject* Sender, TListItem* Item))
ZEL_EVENT_TYPE(TLVOwnerDataEvent, u"procedure(Sender: TObject; Item: TListItem) of object",
               void(TObject* Sender, TListItem* Item))
ZEL_EVENT_TYPE(TLVCustomDrawItemEvent,
               u"procedure(Sender: TCustomListView; Item: TListItem; State: TCustomDrawState; var DefaultDraw: Boolean) of object",
               void(TCustomListView* Sender, TListItem* Item, TCustomDrawState State, Boolean& DefaultDraw))

// Widths a column may be given to fit its texts: the widest item text, or that and
// the caption.
constexpr Integer ColumnTextWidth = -1;
constexpr Integer ColumnHeaderWidth = -2;

// CustomSort's comparison: negative, zero or positive as Item1 sorts before, with
// or after Item2.
using TLVCompare = Integer (*)(TListItem* Item1, TListItem* Item2, NativeInt Data);

// A column of the report view. An AutoSize column takes the client width the other
// columns leave (shared among the AutoSize columns); MinWidth and MaxWidth bind the
// width set in code and by the user's dragging (MaxWidth 0: no upper limit).
class TListColumn : public TCollectionItem {
  ZEL_DECLARE_CLASS(TListColumn, TCollectionItem)
  using TCtorArg = TCollection*;
  explicit TListColumn(TCollection* Collection);
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  String GetCaption() const { return FCaption; }
  void SetCaption(const String& Value);
  // The stored width; WidthShown is what the view gives the column.
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value);
  Integer WidthShown();
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  Boolean GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(Boolean Value);
  Integer GetMinWidth() const { return FMinWidth; }
  void SetMinWidth(Integer Value);
  Integer GetMaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(Integer Value);
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value);
  TCustomListView* ListView() const;

 protected:
  String GetDisplayName() override;

 private:
  friend class TCustomListView;
  Integer Clamp(Integer Value) const;
  String FCaption;
  Integer FWidth = 50, FMinWidth = 0, FMaxWidth = 0, FImageIndex = -1;
  TAlignment FAlignment = taLeftJustify;
  Boolean FAutoSize = false;
};

class TListColumns : public TCollection {
  ZEL_DECLARE_CLASS(TListColumns, TCollection)
  explicit TListColumns(TCustomListView* AOwner);
  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
  TListColumn* Items(Integer Index) const { return static_cast<TListColumn*>(TCollection::Items(Index)); }
  TCustomListView* Owner() const { return FOwner; }

 protected:
  TPersistent* GetOwner() override;
  void Update(TCollectionItem* Item) override;

 private:
  TCustomListView* FOwner;
};

// How the icon views lay items out: in rows (iaTop) or in columns (iaLeft); with
// AutoArrange every change puts the items back in that order, without it items the
// user or the program placed keep their place and the others flow around them.
// WrapText lets a long label take a second line under its icon.
class TIconOptions : public TPersistent {
  ZEL_DECLARE_CLASS(TIconOptions, TPersistent)
  explicit TIconOptions(TCustomListView* AOwner) : FOwner(AOwner) {}
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  TIconArrangement GetArrangement() const { return FArrangement; }
  void SetArrangement(TIconArrangement Value);
  Boolean GetAutoArrange() const { return FAutoArrange; }
  void SetAutoArrange(Boolean Value);
  Boolean GetWrapText() const { return FWrapText; }
  void SetWrapText(Boolean Value);

 protected:
  TPersistent* GetOwner() override;

 private:
  TCustomListView* FOwner;
  TIconArrangement FArrangement = iaTop;
  Boolean FAutoArrange = false, FWrapText = true;
};

// An item: owned by its list; Data is the program's, never freed here. The state
// (selected, focused, checked) lives in the item, so it follows the item through
// sorting, inserting and deleting.
class TListItem : public TPersistent {
  ZEL_DECLARE_CLASS(TListItem, TPersistent)
  explicit TListItem(TListItems* AOwner);
  ~TListItem() override;
  void Assign(TPersistent* Source) override;

  TListItems* Owner() const { return FOwner; }
  TCustomListView* ListView() const;
  Integer Index() const;
  String Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  TStrings* SubItems() const { return FSubItems; }
  void SetSubItems(TStrings* Value) { FSubItems->Assign(Value); }
  // The image of sub-item Index (-1: none); the list follows the sub-items' count.
  Integer SubItemImages(Integer Index) const;
  void SetSubItemImages(Integer Index, Integer Value);
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value);
  Integer StateIndex() const { return FStateIndex; }
  void SetStateIndex(Integer Value);
  Integer OverlayIndex() const { return FOverlayIndex; }
  void SetOverlayIndex(Integer Value) { FOverlayIndex = Value; }
  void* Data() const { return FData; }
  void SetData(void* Value) { FData = Value; }
  Boolean Selected() const { return FSelected; }
  void SetSelected(Boolean Value);
  Boolean Focused() const { return FFocused; }
  void SetFocused(Boolean Value);
  Boolean Checked() const { return FChecked; }
  void SetChecked(Boolean Value);
  void Delete();
  // Scrolls the view until the item shows (PartialOK: a partly shown item is enough).
  void MakeVisible(Boolean PartialOK = false);
  TRect DisplayRect(TDisplayCode Code);
  // Where the item's cell starts in the view's content (scrolling leaves it alone).
  // Setting it places the item there in the icon views, where it stays while
  // others come and go unless the view arranges its icons by itself.
  TPoint GetPosition() const;
  void SetPosition(const TPoint& Value);
  // Starts label editing; false when refused or read-only.
  Boolean EditCaption();
  void CancelEdit();

 private:
  friend class TListItems;
  friend class TCustomListView;
  friend class TIconOptions;
  void SubItemsChanged(TObject* Sender);
  void Changed();
  template <class T>
  void ChangeField(T& Field, const T& Value, TItemChange What);
  TListItems* FOwner;
  String FCaption;
  TStringList* FSubItems;
  std::vector<Integer> FSubItemImages;
  Integer FImageIndex = -1, FStateIndex = -1, FOverlayIndex = -1;
  void* FData = nullptr;
  Boolean FSelected = false, FFocused = false, FChecked = false;
  Integer FVirtualIndex = -1;  // the index an OwnerData view filled this item for
  // A place of its own in the icon views (content coordinates); not streamed.
  Boolean FPlaced = false;
  TPoint FPosition{};
  // Fields of the item records the item itself does not use, kept as read so the
  // items are written back as they came (new items: what the platform writes).
  Integer FGroupID = -1;
  Integer FStreamData = 0;                 // the data slot
  std::vector<Integer> FSubItemExtra;      // version 5: four bytes after each sub-item
};

class TListItems : public TUpdatingItems {
  ZEL_DECLARE_CLASS(TListItems, TPersistent)
  explicit TListItems(TCustomListView* AOwner);
  ~TListItems() override;
  void Assign(TPersistent* Source) override;

  TCustomListView* Owner() const { return FOwner; }
  // In OwnerData mode the count is set by the program and items are asked of OnData.
  Integer Count() const;
  void SetCount(Integer Value);
  TListItem* Item(Integer Index) const;
  TListItem* operator[](Integer Index) const { return Item(Index); }
  TListItem* Add();
  TListItem* Insert(Integer Index);
  // Adds Item (a fresh item of this list, or nil for a new one) at Index (-1: the end).
  TListItem* AddItem(TListItem* Item, Integer Index = -1);
  Integer IndexOf(TListItem* Value) const;
  void Delete(Integer Index);
  void Clear();
  // The items as the stream's "Data" holds them (texts in the ANSI code page), or
  // with Wide as the "ItemData" this platform wrote before (the same records with
  // UTF-16 texts and no version byte; still read, no longer written).
  void ReadData(TStream* Stream, Boolean Wide = false);
  void WriteData(TStream* Stream, Boolean Wide = false);
  // The items as "ItemData" holds them: a version byte (3 or 5), then records with
  // UTF-16 texts in that version's layout. Reading also takes the older
  // "ItemData" of this platform.
  void ReadItemData(TStream* Stream);
  void WriteItemData(TStream* Stream, Byte Version);
  // The ItemData version the items were read in (0: "Data", or made here); the
  // form stream writes them back in it, even an empty list when one was read.
  Byte StreamVersion() const { return FStreamVersion; }

 protected:
  void DefineProperties(TFiler* Filer) override;
  TPersistent* GetOwner() override;

 private:
  friend class TListItem;
  friend class TCustomListView;
  void ReadRecords(TStream* Stream, Byte Layout);
  void WriteRecords(TStream* Stream, Byte Layout);
  Boolean NeedsWideText() const;
  Byte FStreamVersion = 0;
  Boolean FEmptyRead = false;  // an empty ItemData was read
  void ItemsChanged() override;
  TCustomListView* FOwner;
  std::vector<TListItem*> FItems;
};

class TCustomListView : public TCustomControl {
  ZEL_DECLARE_CLASS(TCustomListView, TCustomControl)
  explicit TCustomListView(TComponent* AOwner);
  ~TCustomListView() override;

  TListColumns* GetColumns() const { return FColumns; }
  void SetColumns(TListColumns* Value) { FColumns->Assign(Value); }
  TListColumn* Column(Integer Index) const { return FColumns->Items(Index); }
  TListItems* GetItems() const { return FItems; }
  void SetItems(TListItems* Value) { FItems->Assign(Value); }
  TViewStyle GetViewStyle() const { return FViewStyle; }
  void SetViewStyle(TViewStyle Value);
  Boolean GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(Boolean Value);
  Boolean GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(Boolean Value) { FReadOnly = Value; }
  Boolean GetRowSelect() const { return FRowSelect; }
  void SetRowSelect(Boolean Value);
  Boolean GetGridLines() const { return FGridLines; }
  void SetGridLines(Boolean Value);
  Boolean GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(Boolean Value);
  Boolean GetCheckboxes() const { return FCheckboxes; }
  void SetCheckboxes(Boolean Value);
  Boolean GetShowColumnHeaders() const { return FShowColumnHeaders; }
  void SetShowColumnHeaders(Boolean Value);
  Boolean GetColumnClick() const { return FColumnClick; }
  void SetColumnClick(Boolean Value) { FColumnClick = Value; }
  Boolean GetOwnerData() const { return FOwnerData; }
  void SetOwnerData(Boolean Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TCustomImageList* GetLargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* Value);
  TCustomImageList* GetSmallImages() const { return FSmallImages; }
  void SetSmallImages(TCustomImageList* Value);
  TCustomImageList* GetStateImages() const { return FStateImages; }
  void SetStateImages(TCustomImageList* Value);
  TSortType GetSortType() const { return FSortType; }
  void SetSortType(TSortType Value);

  // The first selected item (nil when none); setting it selects only that item.
  TListItem* GetSelected();
  void SetSelected(TListItem* Value);
  TListItem* GetItemFocused();
  void SetItemFocused(TListItem* Value);
  Integer SelCount();
  void SelectAll();
  void ClearSelection();
  // The next item after StartItem (nil: from the first) that is selected; nil at the end.
  TListItem* GetNextSelected(TListItem* StartItem);
  TListItem* GetItemAt(Integer X, Integer Y);
  TListItem* GetTopItem();
  Integer VisibleRowCount();
  // Searches captions from StartIndex (Inclusive: that item too), Partial: prefix,
  // without regard to case; Wrap goes on from the first item.
  TListItem* FindCaption(Integer StartIndex, const String& Value, Boolean Partial, Boolean Inclusive,
                         Boolean Wrap);
  TListItem* FindData(Integer StartIndex, void* Value, Boolean Inclusive, Boolean Wrap);
  Boolean AlphaSort();
  // Sorts by SortProc, or by OnCompare when SortProc is nil (by caption without it).
  Boolean CustomSort(TLVCompare SortProc, NativeInt Data);
  void Scroll(Integer DX, Integer DY);
  // Puts the icons in order once: in rows from the top (arAlignTop) or the bottom
  // (arAlignBottom), in columns from the left (arAlignLeft) or the right
  // (arAlignRight), as IconOptions says (arDefault), or each placed icon on its
  // nearest grid cell (arSnapToGrid).
  void Arrange(TListArrangement Code = arDefault);
  TIconOptions* GetIconOptions() const { return FIconOptions; }
  void SetIconOptions(TIconOptions* Value) { FIconOptions->Assign(Value); }
  Boolean IsEditing() const { return FEditor != nullptr; }
  TCustomEdit* Editor() const { return FEditor; }
  // Ends label editing: the new text is offered to OnEdited unless Cancel.
  void EndEditing(Boolean Cancel);

  // Geometry (client coordinates): the header band of the report view and a column's
  // part of it; a sub-item's cell (Column 0: the caption's) in the report view.
  TRect HeaderRect();
  TRect ColumnHeaderRect(Integer Column);
  TRect SubItemRect(TListItem* Item, Integer Column);
  Integer RowHeight();

  TLVChangeEvent OnChange;
  TLVChangingEvent OnChanging;
  TLVSelectItemEvent OnSelectItem;
  TLVColumnClickEvent OnColumnClick;
  TLVCompareEvent OnCompare;
  TLVEditingEvent OnEditing;
  TLVEditedEvent OnEdited;
  TLVDeletedEvent OnDeletion, OnInsert;
  TLVOwnerDataEvent OnData;
  TLVCustomDrawItemEvent OnCustomDrawItem;

 protected:
  friend class TListItem;
  friend class TListItems;
  friend class TListColumn;
  friend class TListColumns;
  friend class TIconOptions;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DblClick() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void Dispatch(TMessage& Message) override;
  Boolean DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Resize() override;
  Boolean StartEditing(TListItem* Item);
  // Change notifications from items: OnChanging may refuse (false).
  Boolean CanChange(TListItem* Item, TItemChange Change);
  void Change(TListItem* Item, TItemChange Change);
  void ItemDeleting(TListItem* Item);
  void ItemInserted(TListItem* Item);
  void ItemsChanged();
  // Sets an item's selected and focused state as one change (refusable); Checked
  // changes the same way.
  Boolean SetItemState(Integer Index, Boolean Selected, Boolean Focused);
  Boolean SetItemChecked(Integer Index, Boolean Checked);
  // Keeps a sorted list in order after a caption or an insert.
  void SortIfNeeded();

 private:
  struct TLayout {
    TRect View;             // where items show (below the header), client coordinates
    Integer CellW = 0, CellH = 0;  // one item's cell
    Integer PerLine = 1;    // cells per row (icon views) or per column (list view)
    Integer ContentW = 0, ContentH = 0;
  };
  TLayout Layout();
  // Icon views of real items lay out by the items' own places; the icons then go in
  // rows or, with iaLeft, in columns.
  Boolean FreeIcons() const;
  Boolean IconColumns() const;
  // Each item's cell origin in content coordinates (placed items where they are,
  // the others in the grid cells left free), kept until something changes.
  const std::vector<TPoint>& IconOrigins(const TLayout& L);
  TPoint SlotOrigin(Int64 Slot, const TLayout& L, Boolean Columns) const;
  void PositionsChanged();
  void FreezeIcons();
  Integer NearestIcon(Integer From, Integer DX, Integer DY);
  // Dragging icons about: the pressed item and where the press was (content
  // coordinates), the moved items' places before the drag.
  void EndIconMove(Boolean Cancel);
  // The item's cell in client coordinates, scrolled.
  TRect CellRect(Integer Index);
  TRect ItemPart(Integer Index, TDisplayCode Code);
  TRect CheckRect(Integer Index);
  Integer ItemIndexAt(Integer X, Integer Y);
  TListItem* ItemAt(Integer Index);
  // ItemAt without asking OnData again for the index the OwnerData item holds.
  TListItem* Peek(Integer Index);
  Integer ItemCount() const;
  Byte StateOf(Integer Index);  // LVS_* bits below
  void PaintItem(TCanvas* C, Integer Index, Boolean HasFocus);
  void PaintHeader(TCanvas* C);
  void UpdateScrollBars();
  void ClampScroll();
  void ScrollTo(Integer X, Integer Y);
  void EnsureVisible(Integer Index, Boolean PartialOK);
  // The user's selection steps: moving the focus with the keys or the mouse.
  void SelectOnly(Integer Index);
  void SelectRange(Integer From, Integer To, Boolean Keep);
  void FocusItem(Integer Index);
  void MoveFocus(Integer Index, TShiftState Shift);
  Integer HeaderDividerAt(Integer X);
  Integer HeaderColumnAt(Integer X);
  void ColumnsChanged();
  Integer ColumnLeft(Integer Column);
  Integer ColumnsWidth();
  Integer ColumnFitWidth(Integer Column, Boolean WithCaption);
  void StopEditTimer();
  TRect BandRect();
  void TrackBand(Integer X, Integer Y);

  TListColumns* FColumns;
  TListItems* FItems;
  TViewStyle FViewStyle = vsIcon;
  Boolean FMultiSelect = false, FReadOnly = false, FRowSelect = false, FGridLines = false;
  Boolean FHideSelection = true, FCheckboxes = false, FShowColumnHeaders = true, FColumnClick = true;
  Boolean FOwnerData = false;
  TBorderStyle FBorderStyle = bsSingle;
  TCustomImageList* FLargeImages = nullptr;
  TCustomImageList* FSmallImages = nullptr;
  TCustomImageList* FStateImages = nullptr;
  TSortType FSortType = stNone;
  Integer FScrollX = 0, FScrollY = 0;  // pixels
  Integer FAnchor = -1;                // where Shift ranges start
  // Header tracking: the column whose right border is dragged, or the one pressed.
  Integer FResizing = -1, FResizeStartX = 0, FResizeStartWidth = 0, FPressedColumn = -1;
  Boolean FPressedIn = false;
  // A press on the focused item's label arms editing of that index; a double click
  // disarms it.
  Integer FEditArmed = -1;
  TListItem* FEditItem = nullptr;
  Integer FEditIndex = -1;
  TCustomEdit* FEditor = nullptr;
  TCustomEdit* FRetired = nullptr;  // an ended editor, freed once its own message is done
  // OwnerData: the item count and the per-index state; one item is filled by OnData.
  Integer FVirtualCount = 0;
  std::vector<Byte> FVirtualState;
  // A rubber band drawn from an empty place (MultiSelect): its corners in content
  // coordinates (unscrolled), and the selection it started from (Ctrl keeps it).
  Boolean FBanding = false;
  TPoint FBandFrom{}, FBandTo{};
  std::vector<Byte> FBandKept;
  Boolean FUpdatingBars = false;
  TListItem* FVirtualItem = nullptr;
  Integer FSorting = 0;
  TIconOptions* FIconOptions;
  struct TOrigins {
    Boolean Valid = false;
    Int64 Generation = -1;
    Integer Count = -1, CellW = 0, CellH = 0, PerLine = 0;
    Boolean Columns = false;
    std::vector<TPoint> P;
    Integer Right = 0, Bottom = 0;
  } FOrigins;
  Int64 FPlaceGeneration = 0;
  Integer FMoveIndex = -1;
  Boolean FMoving = false, FMoveSelectOnUp = false;
  TPoint FMoveFrom{};
  std::vector<std::pair<TListItem*, TPoint>> FMoveStart;
};

class TListView : public TCustomListView {
  ZEL_DECLARE_CLASS(TListView, TCustomListView)
  using TCtorArg = TComponent*;
  using TCustomListView::TCustomListView;
  static void RegisterMembers();
};

void ComCtrls_Initialize();
