// The design-time action registry: the standard action classes by category, and
// new actions made with their registered defaults. InstallActionRegistry points
// the platform's action hooks (RegisterActionsProc and the others) at it; it runs
// at start-up before any unit registers actions, so every registration lands here.
//
// A registration may name a resource: a component class whose instance owns one
// action of each class with its default settings (caption, hint, shortcut) and
// an image list holding the actions' images. A new action copies the settings and
// takes its category; its image is handed out separately (the index in the
// resource means nothing in the list the new action will use).
#pragma once

#include <vector>

#include "platform/gui/ActnList.h"
#include "platform/gui/Graphics.h"

void InstallActionRegistry();

struct TRegisteredActionInfo {
  String Category;
  TClass ActionClass = nullptr;
  TClass Resource = nullptr;
};
// The registrations grouped by category (categories in the order they were first
// used, classes in registration order within each).
std::vector<TRegisteredActionInfo> RegisteredActionsByCategory();

// A new action of ActionClass owned by AOwner, with its registered defaults and
// category (EInvalidOperation for a class that is no concrete action class).
// When the registration's resource has an image for the class and Image is given,
// the image (16 x 16 or the resource list's size, masked pixels in Mask when given)
// is copied there and HasImage is set.
TBasicAction* CreateActionWithImage(TComponent* AOwner, TClass ActionClass, TBitmap* Image, TBitmap* Mask,
                                    Boolean& HasImage);

void ActnEdit_Initialize();
