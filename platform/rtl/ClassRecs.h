// Enumeration of the metaclass records the program has made so far: every class
// whose StaticClass has run (each class's record is made on first use and noted
// in the live-object registry).
#pragma once

#include <functional>

#include "platform/rtl/System.h"

// Calls Proc once for every noted class record, in no particular order. The records
// are copied first, so Proc may make new records (they are not visited).
void EnumClassRecs(const std::function<void(TClass Cls)>& Proc);
