// The platform's units with start-up code, in dependency order.
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"

void InitPlatformUnits() {
  InitializeUnits({
      {"SysUtils", &SysUtils_Initialize, nullptr},
  });
}
