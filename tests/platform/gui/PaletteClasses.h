// The classes of the component palette, page by page in palette order, shared by
// the tests that check each is registered, streams and has its bitmap.
#pragma once

#include <vector>

// Keeps a fixed table of class names grouped by page and hands it out read-only through one
// accessor. The order of the pages, and of the names inside a page, is the order a test sees when
// it walks the table. The entries are plain text, so the table needs none of the class headers,
// and a misspelt name still compiles and shows up only when a test looks it up.
struct TPalettePage {
  const char16_t* Page;
  std::vector<const char16_t*> Classes;
};

// Built on the first call and shared by all callers, since a static in an inline function is one
// object for the whole program. Indexes follow the order written here:
// PalettePages()[0].Classes[2] is TLabel.
inline const std::vector<TPalettePage>& PalettePages() {
  static const std::vector<TPalettePage> P = {
      {u"Standard",
       {u"TMainMenu", u"TPopupMenu", u"TLabel", u"TEdit", u"TMemo", u"TButton", u"TCheckBox", u"TRadioButton",
        u"TListBox", u"TComboBox", u"TScrollBar", u"TGroupBox", u"TRadioGroup", u"TPanel", u"TActionList"}},
      {u"Additional",
       {u"TBitBtn", u"TSpeedButton", u"TMaskEdit", u"TStringGrid", u"TDrawGrid", u"TImage", u"TShape", u"TBevel",
        u"TScrollBox", u"TCheckListBox", u"TSplitter", u"TStaticText", u"TControlBar", u"TApplicationEvents"}},
      {u"Win32",
       {u"TTabControl", u"TPageControl", u"TImageList", u"TRichEdit", u"TTrackBar", u"TProgressBar", u"TUpDown",
        u"THotKey", u"TAnimate", u"TDateTimePicker", u"TMonthCalendar", u"TTreeView", u"TListView",
        u"THeaderControl", u"TStatusBar", u"TToolBar", u"TCoolBar", u"TPageScroller"}},
      {u"System",
       {u"TTimer", u"TPaintBox", u"TMediaPlayer", u"TOleContainer", u"TDdeClientConv", u"TDdeClientItem",
        u"TDdeServerConv", u"TDdeServerItem"}},
      {u"Dialogs",
       {u"TOpenDialog", u"TSaveDialog", u"TOpenPictureDialog", u"TSavePictureDialog", u"TFontDialog",
        u"TColorDialog", u"TPrintDialog", u"TPrinterSetupDialog", u"TFindDialog", u"TReplaceDialog"}},
      {u"Data Controls",
       {u"TDBGrid", u"TDBNavigator", u"TDBText", u"TDBEdit", u"TDBMemo", u"TDBImage", u"TDBListBox", u"TDBComboBox",
        u"TDBCheckBox", u"TDBRadioGroup", u"TDBLookupListBox", u"TDBLookupComboBox", u"TDBRichEdit",
        u"TDBCtrlGrid"}},
      {u"Data Access", {u"TDataSource"}},
      {u"BDE",
       {u"TTable", u"TQuery", u"TStoredProc", u"TDatabase", u"TSession", u"TBatchMove", u"TUpdateSQL",
        u"TNestedTable"}},
      {u"Win31", {u"TDBLookupList", u"TDBLookupCombo"}},
      {u"ADO",
       {u"TADOConnection", u"TADOCommand", u"TADODataSet", u"TADOTable", u"TADOQuery", u"TADOStoredProc",
        u"TRDSConnection"}},
  };
  return P;
}
