// The program's main window. For now an empty window with the main form's caption
// and size, made through the window layer; the full main form replaces it.
#pragma once

// Creates and shows the main window and runs the message loop until it is closed.
// Returns the exit code of the loop (0 when the window was closed).
int RunMainForm();
