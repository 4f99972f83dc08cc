// The platform's Classes unit: lists, string lists, streams, threads, persistent
// objects and components, the form stream reader and writer, and form text.
#pragma once

#include "platform/classes/Lists.h"
#include "platform/classes/Strings.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Threads.h"
#include "platform/classes/Persistent.h"
#include "platform/classes/Filer.h"
#include "platform/classes/FormText.h"
