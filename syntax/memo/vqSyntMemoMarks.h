// Places the memo keeps in its text and shows: numbered bookmarks, a stack of
// position markers to jump back to, the shrinking figure that points at the
// caret after a jump, and synchronised editing (one edit repeated at every
// occurrence of the same word inside a sync range).
//
// Every offset here counts characters from 0 with line breaks in full; the memo
// moves bookmarks, markers, search marks and sync ranges with each edit.
#pragma once

#include <memory>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Events.h"
#include "syntax/analysis/vqLists.h"
#include "syntax/analysis/vqSyntAnal.h"
#include "syntax/memo/vqGutter.h"

class TCustomSyntaxMemo;
class TMemoStyle;
class TBookmark;

enum TAnimationType : Byte { atNone, atCircle, atRect, atRoundRect, atEllipse, atCustom };

ZEL_EVENT_TYPE(TSetBookmarkEvent, u"procedure(Snder: TObject; Bookmark: TBookmark; var Accept: Boolean) of object",
               void(TObject* Snder, TBookmark* Bookmark, Boolean& Accept))
ZEL_EVENT_TYPE(TBookmarkDeleteEvent,
               u"procedure(Sender: TObject; Bookmark: TBookmark; var AllowDelete: Boolean) of object",
               void(TObject* Sender, TBookmark* Bookmark, Boolean& AllowDelete))
ZEL_EVENT_TYPE(TAnimateEvent, u"procedure(Sender: TObject; Pt: TPoint; Size: Integer) of object",
               void(TObject* Sender, TPoint Pt, Integer Size))
ZEL_EVENT_TYPE(TCanSyncEditEvent, u"procedure(Sender: TObject; SyncList: TRangeList; var CanSynchronize: Boolean) of object",
               void(TObject* Sender, TRangeList* SyncList, Boolean& CanSynchronize))

// A numbered place in the text, shown in the gutter on the line it stands on
// as a gutter object (its image is the gutter's image BmIndex unless set).
// Line follows Position whenever the collection belongs to a memo.
class TBookmark : public TCustomGutterObject {
  ZEL_DECLARE_CLASS(TBookmark, TCustomGutterObject)
  explicit TBookmark(TCollection* Collection) : TCustomGutterObject(Collection) {}
  void Assign(TPersistent* Source) override;
  Integer GetPosition() const { return Position; }
  // Stores Pos (setting Moved when it differs) and recomputes Line.
  void SetPosition(Integer Pos);
  // Its own image list, else the memo's bookmark images (not the gutter's
  // Images, whose indexes mean the application's own pictures).
  TCustomImageList* ImagesOf(TGutter* Gutter) const override;

  Integer BmIndex = 0;
  Integer Position = 0;
  Boolean Moved = false;
  // Set for bookmarks made by SetBookmark: deleting the character at Position
  // deletes the bookmark (OnDeleteBookmark is asked first).
  Boolean AutoDelete = false;
};

class TBookmarks : public TCollection {
  ZEL_DECLARE_CLASS(TBookmarks, TCollection)
  explicit TBookmarks(TCustomSyntaxMemo* AMemo);
  TBookmark* Add() { return static_cast<TBookmark*>(TCollection::Add()); }
  TBookmark* Items(Integer i) const { return static_cast<TBookmark*>(TCollection::Items(i)); }
  TCustomSyntaxMemo* Memo() const { return FMemo; }

 protected:
  TPersistent* GetOwner() override;

 private:
  TCustomSyntaxMemo* FMemo;
};

// A saved view: horizontal scroll, top line and caret (as a pair and as an
// offset, which follows the edits).
class TMarker : public TObject {
  ZEL_DECLARE_CLASS(TMarker, TObject)
  TMarker() = default;
  Integer ScrollX = 0;
  Integer TopLine = 0;
  TPoint CaretPos{0, 0};
  Integer Position = 0;
};

// The shrinking figure drawn around a point with a not-xor pen, so that drawing
// it again erases it. One timer tick erases the figure, shrinks the half-size by
// Step and draws it again while the half-size stays above 0.
class TSyntAnimation : public TPersistent {
  ZEL_DECLARE_CLASS(TSyntAnimation, TPersistent)
  explicit TSyntAnimation(TCustomSyntaxMemo* AMemo);
  ~TSyntAnimation() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;

  void Start(TPoint Point, TAnimationType AnimationType);
  void Stop();
  Boolean Running() const { return FTimer->GetEnabled(); }
  Boolean Drawn() const { return FDrawn; }
  Integer CurrentSize() const { return FSize; }
  TPoint Center() const { return FCenter; }

  Boolean GetEnabled() const { return FEnabled; }
  void SetEnabled(Boolean V) { FEnabled = V; }
  Integer GetInterval() const { return static_cast<Integer>(FTimer->GetInterval()); }
  void SetInterval(Integer V) { FTimer->SetInterval(static_cast<Cardinal>(std::max(V, 1))); }
  Integer GetRadius() const { return FRadius; }
  void SetRadius(Integer V) { FRadius = V; }
  Integer GetStep() const { return FStep; }
  // A step below 1 is ignored.
  void SetStep(Integer V) {
    if (V >= 1) FStep = V;
  }
  TAnimationType GetMarkerAnim() const { return FMarkerAnim; }
  void SetMarkerAnim(TAnimationType V) { FMarkerAnim = V; }
  TAnimationType GetBookmarkAnim() const { return FBookmarkAnim; }
  void SetBookmarkAnim(TAnimationType V) { FBookmarkAnim = V; }

 protected:
  TPersistent* GetOwner() override;

 private:
  void Tick(TObject*);
  void Draw();
  TCustomSyntaxMemo* FMemo;
  TTimer* FTimer;
  Boolean FEnabled = true;
  Integer FRadius = 100, FStep = 10;
  TAnimationType FMarkerAnim = atCircle, FBookmarkAnim = atRect;
  TPoint FCenter{0, 0};
  Integer FSize = 0;
  Boolean FDrawn = false;
  TAnimationType FType = atNone;
};

// One sync range: a stretch of text with its word groups. Each group holds the
// occurrences of one word, each stored with its end one character behind the
// word, so that typing at the word's end still lands inside it.
class TSyncRange : public TRange {
  ZEL_DECLARE_CLASS(TSyncRange, TRange)
  TSyncRange(Integer S, Integer E) : TRange(S, E) {}
  ~TSyncRange() override;
  Integer GroupCount() const { return static_cast<Integer>(Groups.size()); }
  TRangeList* Group(Integer i) const { return Groups[static_cast<size_t>(i)]; }
  // Adds a group of word occurrences [Start, Start + Len) (the list takes them).
  TRangeList* AddGroup();
  void DeleteGroup(Integer i);
  std::vector<TRangeList*> Groups;
};

class TSyntSyncEdit : public TPersistent {
  ZEL_DECLARE_CLASS(TSyntSyncEdit, TPersistent)
  explicit TSyntSyncEdit(TCustomSyntaxMemo* AMemo);
  ~TSyntSyncEdit() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;

  Boolean GetEnabled() const { return FEnabled; }
  // Switching off discards every sync range.
  void SetEnabled(Boolean V);
  TSyntaxFormat* GetSyncRangeStyle() const;
  void SetSyncRangeStyle(TSyntaxFormat* V);
  TSyntaxFormat* GetActiveWordsStyle() const;
  void SetActiveWordsStyle(TSyntaxFormat* V);
  TSyntaxFormat* GetInactiveWordsStyle() const;
  void SetInactiveWordsStyle(TSyntaxFormat* V);

  void Clear();
  // nullptr when there are none.
  TRangeList* SyncRanges() const { return FSyncRanges; }
  Integer SyncRangeCount() const { return FSyncRanges ? FSyncRanges->Count() : 0; }
  TSyncRange* SyncRange(Integer i) const { return static_cast<TSyncRange*>(FSyncRanges->Items(i)); }
  Integer ActiveRange() const { return FActiveRange; }
  Integer ActiveGroup() const { return FActiveGroup; }
  // Adds a sync range (the list takes it); false when it overlaps one held.
  Boolean AddSyncRange(TSyncRange* Range);
  // Builds a sync range over [StartPos, EndPos) of Text (offset 0 at Text's
  // start) with one group per word that occurs at least twice; nullptr when no
  // word repeats. IsWordChar decides what a word is made of.
  static TSyncRange* FindRepeatedWords(const String& Text, Integer StartPos, Integer EndPos,
                                       const std::function<Boolean(Char)>& IsWordChar);

  // Adds the sync styles at Pos; answers the next offset where they change, -1
  // when no sync range contains or follows Pos.
  Integer StylesAt(Integer Pos, TStyleEntries* List);
  // Follows an edit: Count characters inserted at Pos, or -Count deleted; Pos -1
  // is a change of the whole text.
  void TextChanged(Integer Pos, Integer Count);
  // The offsets, one per occurrence of the word group edited at Pos, at which
  // the same edit is to be repeated (the edited one included); empty when the
  // edit is not inside a synchronised word or would run out of it.
  std::vector<Integer> SyncedPositions(Integer Pos, Integer Count);
  // Follows the caret to CaretOffset; true when the active range or group changed.
  Boolean CaretMoved(Integer CaretOffset);
  // Drops the groups whose occurrences no longer all have the first one's length.
  void Validate();

 protected:
  TPersistent* GetOwner() override;

 private:
  void Changed();
  void RemoveRange(Integer i);
  TCustomSyntaxMemo* FMemo;
  Boolean FEnabled = true;
  TMemoStyle* FStyles[3];
  TRangeList* FSyncRanges = nullptr;
  Integer FActiveRange = -1, FActiveGroup = -1;
};

void vqSyntMemoMarks_Initialize();
