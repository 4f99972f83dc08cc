// POINTER arguments of host and library routines: a script number reaches
// native code as an address only when it is nil, a live object or a buffer the
// bridge handed to the script before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "script/core/BASE_TABLES.h"
#include "script/host/ZEL_NATIVE.h"

namespace {

String PointerError(const Variant& V) {
  try {
    TZELNativeArg a;
    VariantToNativeArg(nullptr, V, typePOINTER, String(), a);
  } catch (const Exception& E) {
    return E.Message;
  }
  return String();
}

TEST(NativePointers, OnlyNilObjectsAndHandedOutBuffers) {
  auto obj = std::make_unique<TObject>();
  const Variant objNumber(Int64(reinterpret_cast<std::uintptr_t>(obj.get())));
  TZELNativeArg a;
  VariantToNativeArg(nullptr, objNumber, typePOINTER, String(), a);
  EXPECT_EQ(a.P, obj.get());
  VariantToNativeArg(nullptr, Variant(0), typePOINTER, String(), a);
  EXPECT_EQ(a.P, nullptr);
  VariantToNativeArg(nullptr, Variant(), typePOINTER, String(), a);
  EXPECT_EQ(a.P, nullptr);

  // A buffer a routine returned is accepted back, in arguments and in memory.
  void* buffer = std::malloc(16);
  Variant handed;
  NativeToVariant(nullptr, &buffer, typePOINTER, handed);
  EXPECT_EQ(handed.VType, varInt64);
  VariantToNativeArg(nullptr, handed, typePOINTER, String(), a);
  EXPECT_EQ(a.P, buffer);
  void* slot = nullptr;
  VariantToNative(nullptr, &slot, handed, typePOINTER);
  EXPECT_EQ(slot, buffer);

  // Any other number is refused with a clear error, and never stored.
  EXPECT_EQ(PointerError(Variant(Int64(0x12345678))),
            u"Invalid pointer: 305419896 is neither nil, an object nor a buffer of the host");
  EXPECT_EQ(PointerError(Variant(Int64(reinterpret_cast<std::uintptr_t>(buffer)) + 8)).substr(0, 16),
            u"Invalid pointer:");
  EXPECT_EQ(PointerError(Variant(u"abc")), u"Incompatible types");
  slot = nullptr;
  EXPECT_ANY_THROW(VariantToNative(nullptr, &slot, Variant(42), typePOINTER));
  EXPECT_EQ(slot, nullptr);
  std::free(buffer);
}

}  // namespace
