// Handlers of scopes and objects that every compiled module passes through: the
// with and namespace scopes (BEGIN WITH, END WITH, USE NAMESPACE, END OF
// NAMESPACE), making objects (CREATE OBJECT, CREATE RESULT), member references
// (CREATE REF), run-time name binding (EVAL WITH), the DESTROY family, RELEASE
// and DO NOT DESTROY, and PUT PROPERTY on script objects.
#pragma once

#include "script/core/BASE_CODE.h"

void RegisterObjectHandlers();
