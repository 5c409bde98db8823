#pragma once

#include "model/ModelDocumentLayout.h"

#include <cstddef>
#include <string>

// The whole content of the file at path, read with one open that never blocks. Anything that is not a
// regular file once opened (a FIFO, a folder, a device), a file that cannot be opened, one whose read
// fails and one larger than maxBytes all give empty text, so callers treat them alike. A file larger
// than maxBytes is refused before anything of it is read.
std::string readRegularFile (const char* path, std::size_t maxBytes = ModelDocumentLayout::largestDocumentBytes);
