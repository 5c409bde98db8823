#pragma once

#include <string>

// The whole content of the file at path, read with one open that never blocks. Anything that is not a
// regular file once opened (a FIFO, a folder, a device), a file that cannot be opened and one whose read
// fails all give empty text, so the loader treats them alike.
std::string readRegularFile (const char* path);
