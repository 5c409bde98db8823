#pragma once

#include "LSTMNetwork.h"

// How a model document lays out the network's arrays, shared by both readers.
namespace ModelDocumentLayout
{
constexpr int hiddenSize = LSTMNetwork<1>::hiddenSize;
constexpr int gateRows = LSTMNetwork<1>::gateSize;

// The document's rows come in gate blocks of 40 in the order i, f, g, o; the network keeps f, i, o, g.
// The exchange is its own inverse: gate q's rows are block swappedGate[q], and block b holds gate
// swappedGate[b].
constexpr int swappedGate[4] = { 1, 0, 3, 2 };
} // namespace ModelDocumentLayout
