// TPersistent, TComponent, collections and the class registry (the platform's
// Classes unit, object part). Classes.h includes this with the rest of the unit.
//
// Ownership: a component owns the components created with it as owner and frees
// them when it is freed. Release components with Free() (it runs BeforeDestruction,
// where the owned components are freed and the notifications are sent while every
// class part is still alive); a plain `delete` also frees them, from ~TComponent,
// but derived classes are already gone by then and receive no notifications.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Sets.h"
#include "platform/rtl/SysUtils.h"

class TFiler;
class TReader;
class TWriter;
class TComponent;

ZEL_DECLARE_EXCEPTION(EComponentError, Exception)

// An object that can be assigned and streamed.
class TPersistent : public TObject {
  ZEL_DECLARE_CLASS(TPersistent, TObject)
  virtual void Assign(TPersistent* Source);
  virtual String GetNamePath();

 protected:
  virtual void AssignTo(TPersistent* Dest);
  virtual void DefineProperties(TFiler* Filer);
  virtual TPersistent* GetOwner();
  friend class TFiler;
  friend class TReader;
  friend class TWriter;
  friend class TCollection;
};

// A persistent object that can be handed out as an interface. It is not counted:
// its lifetime is its owner's (or the code that created it).
class TInterfacedPersistent : public TPersistent, public virtual IInterface {
  ZEL_DECLARE_CLASS(TInterfacedPersistent, TPersistent)
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }
};

// ---------------------------------------------------------------------------
// Collections

class TCollection;

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
  ZEL_DECLARE_CLASS(TCollectionItem, TPersistent)
  using TCtorArg = TCollection*;
  explicit TCollectionItem(TCollection* Collection);
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  virtual void SetCollection(TCollection* Value);
  Integer ID() const { return FID; }
  virtual Integer GetIndex() const;
  virtual void SetIndex(Integer Value);
  Integer Index() const { return GetIndex(); }
  String DisplayName() { return GetDisplayName(); }
  virtual void SetDisplayName(const String& Value);
  String GetNamePath() override;

 protected:
  // Tells the collection that this item (AllItems false) or the whole collection
  // (AllItems true) changed; nothing while the collection is being updated.
  void Changed(Boolean AllItems);
  virtual String GetDisplayName();
  TPersistent* GetOwner() override;

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  Integer FID = 0;
};

class TCollection : public TPersistent {
  ZEL_DECLARE_CLASS(TCollection, TPersistent)
  // ItemClass must be TCollectionItem or a descendant with a factory.
  explicit TCollection(TClass ItemClass);
  ~TCollection() override;

  TCollectionItem* Add();
  TCollectionItem* Insert(Integer Index);
  void Delete(Integer Index);
  void Clear();
  virtual void BeginUpdate();
  virtual void EndUpdate();
  TCollectionItem* FindItemID(Integer ID) const;
  void Assign(TPersistent* Source) override;
  String GetNamePath() override;

  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TCollectionItem* Items(Integer Index) const;  // EListError when out of range
  TCollectionItem* GetItem(Integer Index) const { return Items(Index); }
  void SetItem(Integer Index, TCollectionItem* Value) { Items(Index)->Assign(Value); }
  TClass ItemClass() const { return FItemClass; }
  // The owner given to a TOwnedCollection (nullptr for a plain collection).
  TPersistent* Owner() { return GetOwner(); }
  Integer UpdateCount() const { return FUpdateCount; }
  // The name of the owner's published property that holds this collection
  // ("" when the collection has no owner or no property holds it).
  String PropName();

 protected:
  // Called when an item (or, with nullptr, the collection as a whole) changed and
  // no update is running.
  virtual void Update(TCollectionItem* Item);
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action);
  void Changed();
  virtual void SetItemName(TCollectionItem* Item);
  String FPropName;

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);
  TClass FItemClass;
  std::vector<TCollectionItem*> FItems;
  Integer FUpdateCount = 0;
  Integer FNextID = 0;
};

// A collection that knows its owner (for GetNamePath and the designer).
class TOwnedCollection : public TCollection {
  ZEL_DECLARE_CLASS(TOwnedCollection, TCollection)
  TOwnedCollection(TPersistent* AOwner, TClass ItemClass);

 protected:
  TPersistent* GetOwner() override { return FOwner; }

 private:
  TPersistent* FOwner;
};

// ---------------------------------------------------------------------------
// Components

enum TComponentStateItem {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;

enum TComponentStyleItem { csInheritable, csCheckPropAvail, csSubComponent, csTransient };
using TComponentStyle = TSet<TComponentStyleItem>;

enum TOperation { opInsert, opRemove };

using TGetChildProc = std::function<void(TComponent* Child)>;

class TBasicAction;

class TComponent : public TPersistent, public virtual IInterface {
  ZEL_DECLARE_CLASS(TComponent, TPersistent)
  using TCtorArg = TComponent*;
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  void BeforeDestruction() override;
  static void RegisterMembers();

  // Owned components, in insertion order.
  TComponent* Owner() const { return FOwner; }
  Integer ComponentCount() const { return static_cast<Integer>(FComponents.size()); }
  TComponent* Components(Integer Index) const;  // EListError when out of range
  Integer ComponentIndex() const;
  void SetComponentIndex(Integer Value);
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  // The owned component of that name, ignoring case; nullptr when none (or Name "").
  TComponent* FindComponent(const String& AName) const;
  void DestroyComponents();
  void Destroying();

  const String& Name() const { return FName; }
  String GetName() const { return FName; }
  virtual void SetName(const String& NewName);
  LongInt Tag() const { return FTag; }
  LongInt GetTag() const { return FTag; }
  void SetTag(LongInt Value) { FTag = Value; }
  LongInt DesignInfo() const { return FDesignInfo; }
  void SetDesignInfo(LongInt Value) { FDesignInfo = Value; }
  const TComponentState& ComponentState() const { return FComponentState; }
  const TComponentStyle& ComponentStyle() const { return FComponentStyle; }

  // Mutual free notification: each is told (opRemove) when the other is freed.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  virtual TComponent* GetParentComponent();
  virtual Boolean HasParent();
  virtual void SetParentComponent(TComponent* Value);
  virtual Boolean ExecuteAction(TBasicAction* Action);
  virtual Boolean UpdateAction(TBasicAction* Action);
  String GetNamePath() override;
  // Marks the component (and, with SetChildren, everything it owns) as designed.
  void SetDesigning(Boolean Value, Boolean SetChildren = true);
  void SetDesignInstance(Boolean Value);
  void SetSubComponent(Boolean IsSubComponent);
  void SetInline(Boolean Value);
  void SetAncestor(Boolean Value);
  virtual void Updating();
  virtual void Updated();
  virtual void ValidateContainer(TComponent* AComponent);

  // Streaming steps, called by TReader/TWriter.
  virtual void ReadState(TReader* Reader);
  virtual void WriteState(TWriter* Writer);
  // Lists the children that a stream of Root holds under this component. The
  // default lists, when this component is Root, the owned components that have no
  // parent component and are not sub-components (the platform's forms and data
  // modules); controls override it to add their child controls.
  virtual void GetChildren(TGetChildProc Proc, TComponent* Root);
  virtual TComponent* GetChildOwner();
  virtual TComponent* GetChildParent();
  virtual void SetChildOrder(TComponent* Child, Integer Order);
  virtual void Loaded();

 protected:
  // "Left" and "Top": the design position of a component without a parent (image
  // lists, menus, timers), kept in DesignInfo's low and high words.
  void DefineProperties(TFiler* Filer) override;
  // Every owned component is told of every insertion into its owner and every
  // removal from it (the owner's Notification walks them from the last down). The
  // insertions go only to those that can act on them: owned components whose
  // Notification is overridden, that own components themselves (the default passes
  // the news on), or that asked with HearInsertions(true); the others would do
  // nothing with them, and skipping them keeps reading a form of many components
  // linear in their number. The override is found through the metaclass record,
  // so a class that overrides Notification declares itself with ZEL_DECLARE_CLASS
  // (the compiler insists for declared descendants).
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // HearInsertions(false), called by a class (typically in its constructor) whose
  // Notification override ignores opInsert: the object is then not told of
  // insertions while it has that override; a descendant class that overrides
  // Notification again is told unless it says the same. HearInsertions(true) has
  // the object told of them whatever its class.
  void HearInsertions(Boolean Value);
  virtual void ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName);
  virtual void ValidateInsert(TComponent* AComponent);
  virtual void ChangeName(const String& NewName);
  TPersistent* GetOwner() override { return FOwner; }
  TComponentState FComponentState;
  TComponentStyle FComponentStyle = {csInheritable};

 private:
  friend class TReader;
  friend class TWriter;
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void SetReference(Boolean Enable);
  void RemoveNotification(TComponent* AComponent);
  void ReleaseAll();
  void IndexName(TComponent* AComponent, Boolean Add);
  Boolean HearsInsertions() const;
  void InsertListenersChanged();
  void ClassifyListeners(Boolean Rebuild);
  void TellOfInsertion(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  String FName;
  LongInt FTag = 0;
  LongInt FDesignInfo = 0;
  std::vector<TComponent*> FComponents;
  // The owned components by name, ignoring ASCII case, for fast lookups and
  // uniqueness checks. Each key views the component's own FName: an entry is taken
  // out before the name changes and put back after.
  struct TNameHash {
    std::size_t operator()(std::u16string_view S) const;
  };
  struct TNameEqual {
    bool operator()(std::u16string_view A, std::u16string_view B) const;
  };
  std::unordered_map<std::u16string_view, TComponent*, TNameHash, TNameEqual> FNameIndex;
  std::vector<TComponent*> FFreeNotifies;
  Boolean FReleased = false;
  // Insertion news (see Notification): FComponents[0, FClassified) are sorted, each
  // marked FListener or not, and FInsertListeners holds the listeners among them
  // in component order; later ones (the newest, possibly still being constructed)
  // are told directly. FListenersStale asks for a new sort.
  std::vector<TComponent*> FInsertListeners;
  std::size_t FClassified = 0;
  Boolean FListenersStale = false;
  Boolean FSorted = false;    // in the owner's sorted part
  Boolean FListener = false;  // ... and told of insertions
  Boolean FHearInsertions = false;
  TClass FQuietNotification = nullptr;  // the class whose Notification is known to ignore insertions
};

using TComponentClass = TClass;

// ---------------------------------------------------------------------------
// Class registry: the classes that streams may name, by (case-insensitive) name.

// Registers Cls under its class name; EFilerError when another class already has
// that name. Registering the same class twice is harmless.
void RegisterClass(TClass Cls);
void RegisterClasses(std::initializer_list<TClass> Classes);
void RegisterClassAlias(TClass Cls, const String& Alias);
void UnRegisterClass(TClass Cls);
void UnRegisterClasses(std::initializer_list<TClass> Classes);
TClass GetClass(const String& ClassName);   // nullptr when not registered
TClass FindClass(const String& ClassName);  // EClassNotFound "Class %s not found"
// Calls Proc for every registration (aliases included; Name in upper case) in the
// order of the names; the registry may change while Proc runs.
void EnumRegisteredClasses(const std::function<void(const String& Name, TClass Cls)>& Proc);

// Global components (forms and data modules), searched by name through the
// registered procedures; component references to other roots resolve through it.
using TFindGlobalComponent = TComponent* (*)(const String& Name);
void RegisterFindGlobalComponentProc(TFindGlobalComponent Proc);
void UnregisterFindGlobalComponentProc(TFindGlobalComponent Proc);
TComponent* FindGlobalComponent(const String& Name);

// ASCII upper case, for the case-insensitive names of components and classes.
String NameKey(const String& Name);
