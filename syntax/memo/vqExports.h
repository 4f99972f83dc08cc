// Export of a memo's text, or a part of it, as plain text or as Rich Text
// Format with the colours and fonts the memo shows. The memo's clipboard copy
// uses these exporters; they can also write to a stream.
#pragma once

#include <string>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gui/Graphics.h"
#include "syntax/analysis/vqSyntAnal.h"

class TCustomSyntaxMemo;

enum TExportType : Byte { etCustom, etAllText, etSelection };

class TPlainTextSyntExport : public TComponent {
  ZEL_DECLARE_CLASS(TPlainTextSyntExport, TComponent)
  explicit TPlainTextSyntExport(TComponent* AOwner);
  ~TPlainTextSyntExport() override;
  static void RegisterMembers();

  TCustomSyntaxMemo* GetSyntMemo() const { return FSyntMemo; }
  void SetSyntMemo(TCustomSyntaxMemo* Value);
  TExportType GetExportType() const { return FExportType; }
  void SetExportType(TExportType Value) { FExportType = Value; }
  String GetExportData();
  Byte BlockType() const { return FBlockType; }

  void ExportAll();
  void ExportSelection();
  void ExportRange(Integer Start, Integer Count);
  // Display columns Left..Right of lines Top..Bottom.
  void ExportBlock(const TRect& Rect);
  void PrepareExport();
  virtual void SaveToStream(TStream* Stream);
  // Exports as ExportType says and puts the result on the clipboard, opened once
  // around all the formats.
  void CopyToClipboard();
  // The text without formatting, lines joined with CR LF.
  String PlainBody() const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual Integer GetStylesAt(Integer Offset, TStyleEntries* Entries);
  virtual Integer NextBreak(Integer& Offset);
  virtual void BeginExport();
  virtual void EndExport() {}
  virtual void AddText(const String& S);
  virtual String GetText(Integer Offset, Integer Count);
  virtual void NewLine();
  virtual String GetHeader() { return u""; }
  virtual String GetBody() { return PlainBody(); }
  virtual String GetFooter() { return u""; }
  void ExportText(Integer Start, Integer Count);
  // Puts the exported formats on the opened clipboard.
  virtual void WriteClipboard();

  TCustomSyntaxMemo* FSyntMemo = nullptr;
  TExportType FExportType = etCustom;
  std::vector<String> FLines;
  Byte FBlockType = 3;
};

class TBaseFormattedExport : public TPlainTextSyntExport {
  ZEL_DECLARE_CLASS(TBaseFormattedExport, TPlainTextSyntExport)
  explicit TBaseFormattedExport(TComponent* AOwner) : TPlainTextSyntExport(AOwner) {}
  static void RegisterMembers();
  Boolean GetUseCaseFormatting() const { return FUseCaseFormatting; }
  void SetUseCaseFormatting(Boolean V) { FUseCaseFormatting = V; }
  void SaveToStream(TStream* Stream) override;

 protected:
  Integer NextBreak(Integer& Offset) override;
  void BeginExport() override;
  String GetText(Integer Offset, Integer Count) override;
  Boolean FUseCaseFormatting = false;
  TStyleEntries FEntries;
};

class TRTFSyntExport : public TBaseFormattedExport {
  ZEL_DECLARE_CLASS(TRTFSyntExport, TBaseFormattedExport)
  explicit TRTFSyntExport(TComponent* AOwner);
  ~TRTFSyntExport() override;
  static void RegisterMembers();

 protected:
  void WriteClipboard() override;
  Integer NextBreak(Integer& Offset) override;
  void BeginExport() override;
  void AddText(const String& S) override;
  void NewLine() override;
  String GetHeader() override;
  String GetBody() override;
  String GetFooter() override { return u"}"; }

 private:
  void ApplyStyle(TSyntaxFormat* Style);
  void EmitFormat(TFont* Font, TColor Background);
  Integer ColorIndex(TColor C);
  Integer FontIndex(const String& Name);
  std::vector<String> FRtfLines;
  std::vector<LongInt> FColors;
  std::vector<String> FFonts;
  TFont* FCurFont;
  TFont* FChunkFont;
  TColor FCurBack = 0xFFFFFF, FChunkBack = 0xFFFFFF;
};

// An RTF document as the single bytes it is written in (characters beyond
// them are already escaped by the exporter).
std::string RtfBytes(const String& Rtf);

void vqExports_Initialize();
