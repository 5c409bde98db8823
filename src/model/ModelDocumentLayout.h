#pragma once

#include "model/LSTMNetwork.h"

#include <cstddef>

// How a model document lays out the network's arrays, shared by both readers.
namespace ModelDocumentLayout
{
constexpr int hiddenSize = LSTMNetwork<1>::hiddenSize;
constexpr int gateRows = LSTMNetwork<1>::gateSize;

// The document's rows come in gate blocks of 40 in the order i, f, g, o; the network keeps f, i, o, g.
// The exchange is its own inverse: gate q's rows are block swappedGate[q], and block b holds gate
// swappedGate[b].
constexpr int swappedGate[4] = { 1, 0, 3, 2 };

// The largest document the loader reads. A network of this fixed shape holds about 7,000 numbers: the
// shipped documents take about 155 KB, and even pretty-printed with every number at full precision on a
// line of its own one stays under 1 MB. Four times that leaves room for members the loader ignores, while
// a file in place of a model that is far larger (a wrong file, a damaged disk) is refused before it is
// read, rather than read whole on the audio thread.
constexpr std::size_t largestDocumentBytes = 4 * 1024 * 1024;
} // namespace ModelDocumentLayout
