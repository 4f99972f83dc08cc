// The standard palette: its pages and classes, the property categories and the
// standard component editors, registered once at start-up through the palette
// manager's hooks.
#pragma once

void RegisterStdComponents();
