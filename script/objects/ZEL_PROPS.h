// Published members of the host object a script object wraps, reached through
// the platform's run-time type information without any registration.
//
// Values cross with script semantics: the script's loose types (a Double where an
// Integer is published, a text where a character or enumeration is) are
// converted, and a value that cannot be converted raises EConvertError rather
// than storing raw bits. Sets travel as script arrays of member ordinals on the
// way out and are accepted as such an array, as a text ("[fsBold,fsItalic]" or
// "fsBold") or as the integer mask on the way in.
#pragma once

#include "platform/rtl/TypInfo.h"
#include "script/objects/ZEL_OBJECTS.h"

class TZELPropertyDefinition;

class TZelScripter;

// Whether Obj's host instance has a published property of that name
// (case-insensitive).
bool HasPublishedMember(const TZELScriptObject* Obj, const String& Name);
// The component of that name that Obj's host instance owns (a form's
// controls), nil when there is none.
TComponent* OwnedComponentNamed(const TZELScriptObject* Obj, const String& Name);
// Whether a write of host property Prop goes to the published property of the
// same name instead: the instance's class publishes it (the import's wrapper
// serves the classes that keep it public), and it takes no index.
bool PublishedOverWrapper(const TZELScriptObject* Obj, const TZELPropertyDefinition* Prop);

// Reads published property Name of Obj's instance into Result; an owned
// component of that name when the instance is a component without such a
// property. Raises "Property "%s" not found in class %s" when neither exists.
void GetPublishedProperty(TZelScripter& S, TZELScriptObject* Obj, const String& Name, Variant& Result);

// The published property Name of Obj's instance (case-insensitive), nullptr when
// none; ReadPublishedInfo reads such a property as GetPublishedProperty does.
PPropInfo FindPublishedInfo(const TZELScriptObject* Obj, const String& Name);
void ReadPublishedInfo(TZelScripter& S, TZELScriptObject* Obj, PPropInfo P, Variant& Result);
// Whether P is a readable Integer property whose accessor gives the ordinal
// form: ReadPublishedInteger then reads it as ReadPublishedInfo does, for an
// instance known to be of the type P was found on (the checks of the instance's
// class were made there).
bool IsDirectIntegerInfo(PPropInfo P);
inline Integer ReadPublishedInteger(const TZELScriptObject* Obj, PPropInfo P) {
  Int64 v = 0;
  P->Access->Get(Obj->Instance, &v);
  return Integer(v);
}

// Writes published property Name. Raises "Property "%s" not found in class %s"
// when there is none, "Cannot write read-only property %s" when it has no write
// side, a script error for an enumeration text naming no value, and
// EConvertError for a value of the wrong kind.
void PutPublishedProperty(TZelScripter& S, TZELScriptObject* Obj, const String& Name, const Variant& Value);
