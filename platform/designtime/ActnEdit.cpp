/*
 * Keeps the list of registered action classes, each with a category and an optional resource
 * class, and creates actions from it. InstallActionRegistry points the four global hooks at the
 * local functions, through which registering, enumerating and creating then reach the list.
 * Creation makes the action and, for a registered class, copies defaults and optionally a picture
 * from a temporary instance of the resource class.
 */
#include "platform/designtime/ActnEdit.h"

#include <algorithm>
#include <memory>

#include "platform/gui/ImgList.h"

namespace {
// A function-local static is built on first use, so the list exists however early a registration
// comes.
std::vector<TRegisteredActionInfo>& Registry() {
  static std::vector<TRegisteredActionInfo> R;
  return R;
}

// The result points into the registry's vector and is good only until the next registration or
// removal.
const TRegisteredActionInfo* Find(TClass Cls) {
  for (const auto& E : Registry())
    if (E.ActionClass == Cls) return &E;
  return nullptr;
}

void DoRegister(const String& Category, const std::vector<TClass>& Classes, TClass Resource) {
  auto& R = Registry();
  for (TClass C : Classes) {
    // A class has one entry at most: registering it again replaces category and resource in place
    // and keeps its position.
    auto It = std::find_if(R.begin(), R.end(), [&](const TRegisteredActionInfo& E) { return E.ActionClass == C; });
    if (It != R.end())
      *It = {Category, C, Resource};
    else
      R.push_back({Category, C, Resource});
  }
}

void DoUnregister(const std::vector<TClass>& Classes) {
  std::erase_if(Registry(), [&](const TRegisteredActionInfo& E) {
    return std::find(Classes.begin(), Classes.end(), E.ActionClass) != Classes.end();
  });
}

void DoEnum(TEnumActionProc Proc, void* Info) {
  // Walks a grouped copy, so Proc may register or unregister classes without disturbing the loop.
  for (const auto& E : RegisteredActionsByCategory()) Proc(E.Category, E.ActionClass, Info);
}

TBasicAction* DoCreate(TComponent* AOwner, TClass Cls) {
  Boolean HasImage = false;
  // Without a bitmap to fill, the picture is skipped, but the defaults and category are still
  // applied.
  return CreateActionWithImage(AOwner, Cls, nullptr, nullptr, HasImage);
}

using TObjectPtr = std::unique_ptr<TObject, void (*)(TObject*)>;
}  // namespace

void InstallActionRegistry() {
  RegisterActionsProc = &DoRegister;
  UnRegisterActionsProc = &DoUnregister;
  EnumRegisteredActionsProc = &DoEnum;
  CreateActionProc = &DoCreate;
}

// Categories come in the order they were first registered, and classes in registration order
// within each. Registering X under A, Y under B and Z under A gives X, Z, Y.
std::vector<TRegisteredActionInfo> RegisteredActionsByCategory() {
  std::vector<TRegisteredActionInfo> Out;
  std::vector<String> Categories;
  for (const auto& E : Registry())
    if (std::none_of(Categories.begin(), Categories.end(), [&](const String& C) { return C == E.Category; }))
      Categories.push_back(E.Category);
  for (const String& C : Categories)
    for (const auto& E : Registry())
      if (E.Category == C) Out.push_back(E);
  return Out;
}

TBasicAction* CreateActionWithImage(TComponent* AOwner, TClass ActionClass, TBitmap* Image, TBitmap* Mask,
                                    Boolean& HasImage) {
  HasImage = false;
  // This check is what makes the static_cast below valid.
  if (!ActionClass || !TObject::ClassInheritsFrom(ActionClass, TBasicAction::StaticClass()))
    throw EInvalidOperation(u"Class is not an action class");
  TObject* Obj = CreateInstance(ActionClass, AOwner);
  if (!Obj) throw EInvalidOperation(u"Cannot create an instance of abstract class " + String(ActionClass->Name));
  auto* Action = static_cast<TBasicAction*>(Obj);
  const TRegisteredActionInfo* E = Find(ActionClass);
  if (!E) return Action;
  // A copy, because E would dangle if creating the resource object or assigning from it changed
  // the registry.
  const String Category = E->Category;
  if (E->Resource) {
    // Created without an owner, so the pointer frees it when this block ends; whatever is wanted
    // from it must be copied before then.
    TObjectPtr Res(CreateInstance(E->Resource, nullptr), &Free);
    if (auto* Defaults = dynamic_cast<TComponent*>(Res.get())) {
      TCustomImageList* Images = nullptr;
      TCustomAction* Model = nullptr;
      for (Integer I = 0; I < Defaults->ComponentCount(); ++I) {
        TComponent* C = Defaults->Components(I);
        if (!Images) Images = dynamic_cast<TCustomImageList*>(C);
        // Needs the exact class: a component of a derived class does not serve as the model.
        if (!Model && C->ClassType() == ActionClass) {
          Action->Assign(C);
          Model = dynamic_cast<TCustomAction*>(C);
        }
      }
      auto* New = dynamic_cast<TCustomAction*>(Action);
      // The index copied from the model counts in the resource's image list, which is about to go,
      // so the new action starts with no image. The model keeps its index for the lookup below.
      if (New) New->SetImageIndex(-1);
      // Tested after the loop, so it does not matter whether the image list or the model comes
      // first. With three images, indexes 0 to 2 pass.
      if (Model && Images && Model->GetImageIndex() >= 0 && Model->GetImageIndex() < Images->Count() && Image) {
        Images->GetBitmap(Model->GetImageIndex(), Image);
        if (Mask) {
          // White where the image list masks the pixel out, black elsewhere.
          Mask->SetSize(Images->GetWidth(), Images->GetHeight());
          TBitmap OnWhite;
          OnWhite.SetSize(Images->GetWidth(), Images->GetHeight());
          OnWhite.Canvas()->Brush()->SetColor(clWhite);
          OnWhite.Canvas()->FillRect(Rect(0, 0, OnWhite.Width(), OnWhite.Height()));
          Images->Draw(OnWhite.Canvas(), 0, 0, Model->GetImageIndex());
          TBitmap OnBlack;
          OnBlack.SetSize(Images->GetWidth(), Images->GetHeight());
          OnBlack.Canvas()->Brush()->SetColor(clBlack);
          OnBlack.Canvas()->FillRect(Rect(0, 0, OnBlack.Width(), OnBlack.Height()));
          Images->Draw(OnBlack.Canvas(), 0, 0, Model->GetImageIndex());
          // A pixel that follows the background is transparent.
          for (Integer Y = 0; Y < Mask->Height(); ++Y)
            for (Integer X = 0; X < Mask->Width(); ++X) {
              // Both drawings are needed: an opaque white pixel is white on white but also white
              // on black, so it counts as drawn and turns black in the mask. An untouched pixel
              // reads white, then black, and turns white.
              const Boolean Transparent = OnWhite.Canvas()->Pixels(X, Y) == clWhite && OnBlack.Canvas()->Pixels(X, Y) == clBlack;
              Mask->Canvas()->SetPixel(X, Y, Transparent ? clWhite : clBlack);
            }
        }
        HasImage = true;
      }
    }
  }
  // Set last, so the registered category replaces any that Assign brought along.
  if (auto* CA = dynamic_cast<TContainedAction*>(Action)) CA->SetCategory(Category);
  return Action;
}

void ActnEdit_Initialize() { InstallActionRegistry(); }
