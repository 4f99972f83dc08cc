// The nesting wait cursor and the cooperative message pump of long scans.
//
// A long operation calls ProcessMessagesFor(Self) between slices of work so the
// user interface stays alive; the answer tells whether to go on (0), stop because
// the application is terminating (1), or return at once without touching its own
// fields because the object was destroyed meanwhile (2). Every object that calls
// it calls UnregisterMessageClient from its destructor. All of this runs on the
// user-interface thread; the pump dispatches re-entrantly, which is why it tracks
// destroyed objects instead of taking locks.
#pragma once

#include "platform/rtl/System.h"

class TCollection;
class TPersistent;

// The cursor number (the platform's TCursor) shown while waiting: -11, the hourglass.
extern Integer WaitCursor;

// Only the outermost begin and end change the cursor; an end without a begin
// does nothing.
void BeginWaitCursor();
void EndWaitCursor();

// 0 go on, 1 the application is terminating, 2 Obj was unregistered (destroyed)
// while messages were processed. An exception of a message handler passes on
// after the bookkeeping.
Integer ProcessMessagesFor(TObject* Obj);
void UnregisterMessageClient(TObject* Obj);

TPersistent* CollectionOwner(TCollection* Collection);

// Unit start-up and end: the pump's list.
void vqSysUtils_Initialize();
void vqSysUtils_Finalize();
