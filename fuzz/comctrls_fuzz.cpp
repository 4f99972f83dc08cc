// The tree view, the list view and the image list keep their items and images in
// binary properties of the form stream (tree "Items.Data"/"Items.NodeData", and the
// "Items.ItemData" this platform wrote before; list "Items.Data"/"Items.ItemData";
// image list "Bitmap"). Arbitrary bytes, as one of
// those properties in a form or as a whole stream, must load or raise one of the
// platform's exceptions, never crash, hang or leak; each of the three that loads
// must write a stream that reads back into a fresh one with the same items and images.
//
// An input starting with a byte below PropertyCount is that property's data: the
// rest of the input, wrapped in a form holding the three components (shown views, so
// their layout runs on what was read). Any other input is read as it is into a data
// module: a whole stream also sets the window geometry, which is not what this
// target is about, and a data module holds the views without windows.
//
// The seeds in fuzz/corpus/comctrls are written by the components themselves:
// COMCTRLS_FUZZ_SEEDS=<dir> ./comctrls_fuzz writes them to <dir> and exits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/classes/FormText.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/Units.h"

namespace {

struct TTarget {
  const char* Object;  // the component's line in the form text
  const char* Property;
};
const TTarget Targets[] = {
    {"object Tree: TTreeView", "Items.Data"},     {"object Tree: TTreeView", "Items.ItemData"},
    {"object List: TListView", "Items.Data"},     {"object List: TListView", "Items.ItemData"},
    {"object Images: TImageList", "Bitmap"},     {"object Tree: TTreeView", "Items.NodeData"},
};
constexpr std::size_t PropertyCount = sizeof Targets / sizeof Targets[0];

std::string Bytes(TMemoryStream& S) {
  return std::string(static_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.GetSize()));
}

// The form text with Data as the target's property, in binary form.
std::string WrapProperty(const TTarget& T, const std::string& Data) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string Text = "object Form: TForm\n  ";
  Text += T.Object;
  Text += "\n    ";
  Text += T.Property;
  Text += " = {";
  for (unsigned char C : Data) {
    Text += Hex[C >> 4];
    Text += Hex[C & 15];
  }
  Text += "}\n  end\nend\n";
  TStringStream In(Text);
  TMemoryStream Bin;
  ObjectTextToBinary(&In, &Bin);
  return Bytes(Bin);
}

std::string Write(TComponent* Root) {
  TMemoryStream S;
  S.WriteComponent(Root);
  return Bytes(S);
}

// Reads Stream into Root; false when the reader refuses it.
bool Read(const std::string& Stream, TComponent* Root) {
  TStringStream S(Stream);
  try {
    S.ReadComponent(Root);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

// The items or images of C as their records hold them (the newest UTF-16 records,
// which lose nothing); empty for other components.
std::string ItemsOf(TComponent* C) {
  TMemoryStream S;
  if (auto* T = dynamic_cast<TCustomTreeView*>(C)) {
    T->GetItems()->WriteNodeData(&S, 3);
    T->GetItems()->WriteNodeData(&S, 7);
  }
  if (auto* L = dynamic_cast<TCustomListView*>(C); L && !L->GetOwnerData()) L->GetItems()->WriteItemData(&S, 5);
  if (auto* M = dynamic_cast<TCustomImageList*>(C)) M->WriteData(&S);
  return Bytes(S);
}

// The item-data version the items of C were read in (0: none, or this platform's
// older layouts, which are written again in the version their texts need).
Byte VersionOf(TComponent* C) {
  if (auto* T = dynamic_cast<TCustomTreeView*>(C)) return T->GetItems()->StreamVersion();
  if (auto* L = dynamic_cast<TCustomListView*>(C)) return L->GetItems()->StreamVersion();
  return 0;
}

// A fresh component of C's kind when C is one of the three, else nullptr.
std::unique_ptr<TComponent> FreshOf(TComponent* C) {
  if (dynamic_cast<TCustomTreeView*>(C)) return std::make_unique<TTreeView>(nullptr);
  if (dynamic_cast<TCustomListView*>(C)) return std::make_unique<TListView>(nullptr);
  if (dynamic_cast<TCustomImageList*>(C)) return std::make_unique<TImageList>(nullptr);
  return nullptr;
}

void WriteSeed(const std::string& Dir, const char* Name, const std::string& Data) {
  std::FILE* F = std::fopen((Dir + "/" + Name).c_str(), "wb");
  if (!F || std::fwrite(Data.data(), 1, Data.size(), F) != Data.size()) std::abort();
  std::fclose(F);
}

// A small tree, list and image list owned by Root (parented to it when it is a
// form); Wide puts texts outside the ANSI code page in them (the views then write
// "ItemData").
void AddSeedComponents(TComponent* Root, Boolean Wide) {
  auto* Form = dynamic_cast<TCustomForm*>(Root);
  auto* Tree = new TTreeView(Root);
  Tree->SetName(u"Tree");
  if (Form) Tree->SetParent(Form);
  TTreeNode* A = Tree->GetItems()->Add(nullptr, Wide ? u"Gr\u00fc\u00dfe \u2713 \u65e5\u672c" : u"Animals");
  Tree->GetItems()->AddChild(A, u"Cats")->SetImageIndex(1);
  Tree->GetItems()->AddChild(Tree->GetItems()->AddChild(A, u"Dogs"), u"Terrier");
  Tree->GetItems()->Add(A, u"Plants");
  auto* List = new TListView(Root);
  List->SetName(u"List");
  if (Form) List->SetParent(Form);
  TListItem* I = List->GetItems()->Add();
  I->SetCaption(Wide ? u"\u6a31\u6843" : u"Apple");
  I->SubItems()->Add(u"50");
  I->SubItems()->Add(u"Fruit");
  I->SetSubItemImages(1, 2);
  List->GetItems()->Add()->SetCaption(u"Pear");
  auto* Images = new TImageList(Root);
  Images->SetName(u"Images");
  TBitmap B;
  B.SetSize(32, 16);
  B.Canvas()->Brush()->SetColor(clRed);
  B.Canvas()->FillRect(TRect{0, 0, 16, 16});
  Images->AddMasked(&B, clWhite);
}

void WriteSeeds(const std::string& Dir) {
  for (Boolean Wide : {false, true}) {
    TDataModule Module(nullptr, 0);
    Module.SetName(u"Module");
    AddSeedComponents(&Module, Wide);
    WriteSeed(Dir, Wide ? "module-wide.bin" : "module.bin", Write(&Module));
    auto* Tree = static_cast<TTreeView*>(Module.FindComponent(u"Tree"));
    auto* List = static_cast<TListView*>(Module.FindComponent(u"List"));
    TMemoryStream T, L;
    Tree->GetItems()->WriteData(&T, Wide);
    List->GetItems()->WriteData(&L, Wide);
    WriteSeed(Dir, Wide ? "tree-itemdata" : "tree-data", std::string(1, Wide ? '\1' : '\0') + Bytes(T));
    WriteSeed(Dir, Wide ? "list-itemdata" : "list-data", std::string(1, Wide ? '\3' : '\2') + Bytes(L));
    if (Wide) {
      TMemoryStream N, V;
      Tree->GetItems()->WriteNodeData(&N, 7);
      List->GetItems()->WriteItemData(&V, 5);
      WriteSeed(Dir, "tree-nodedata", std::string(1, '\5') + Bytes(N));
      WriteSeed(Dir, "list-itemdata5", std::string(1, '\3') + Bytes(V));
    }
    if (!Wide) {
      TMemoryStream I;
      static_cast<TImageList*>(Module.FindComponent(u"Images"))->WriteData(&I);
      WriteSeed(Dir, "images-bitmap", std::string(1, '\4') + Bytes(I));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitPlatformUnits();
  if (const char* Dir = std::getenv("COMCTRLS_FUZZ_SEEDS")) {
    WriteSeeds(Dir);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::unique_ptr<TComponent> Root;
  bool Loaded;
  if (Size && Data[0] < PropertyCount) {
    Root.reset(TCustomForm::CreateNew(nullptr));
    static_cast<TCustomForm*>(Root.get())->Show();
    Loaded = Read(WrapProperty(Targets[Data[0]], std::string(reinterpret_cast<const char*>(Data) + 1, Size - 1)),
                  Root.get());
  } else {
    Root = std::make_unique<TDataModule>(nullptr, 0);
    Loaded = Read(std::string(reinterpret_cast<const char*>(Data), Size), Root.get());
  }
  if (!Loaded) return 0;
  // Each view and image list that loaded writes a stream that reads back into a
  // fresh one with the same items and images, in the version it was read in.
  for (Integer I = 0; I < Root->ComponentCount(); ++I) {
    TComponent* C = Root->Components(I);
    std::unique_ptr<TComponent> Copy = FreshOf(C);
    if (!Copy) continue;
    if (!Read(Write(C), Copy.get()) || ItemsOf(Copy.get()) != ItemsOf(C)) std::abort();
    if (VersionOf(C) != 0 && VersionOf(Copy.get()) != VersionOf(C)) std::abort();
  }
  return 0;
}
