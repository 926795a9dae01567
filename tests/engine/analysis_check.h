// Compares the spectral features that a plug-in published with a reference
// analysis: the published floats against the reference doubles.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "core/plugin.h"
#include "tests/engine/reference.h"

namespace tarvi::test {

// Float narrowing and transform rounding stay far inside this; a bin in the
// wrong band, a shifted window or a different scale do not.
inline testing::AssertionResult close(double actual, double expected) {
  if (std::abs(actual - expected) <= 1e-5 * std::abs(expected) + 1e-8)
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << actual << " differs from the reference " << expected;
}

inline void expectAnalysis(const Plugin& plugin, const Analysis& expected) {
  for (int b = 0; b < spectrumBands; ++b)
    EXPECT_TRUE(close(plugin.spectrum[b].load(), expected.spectrum[b]))
        << "spectrum band " << b;
  for (int j = 0; j < detailBands; ++j)
    EXPECT_TRUE(close(plugin.detail[j].load(), expected.detail[j]))
        << "detail band " << j;
  EXPECT_TRUE(close(plugin.centroid.load(), expected.centroid)) << "centroid";
  EXPECT_TRUE(close(plugin.flatness.load(), expected.flatness)) << "flatness";
  EXPECT_TRUE(close(plugin.flux.load(), expected.flux)) << "flux";
}

}  // namespace tarvi::test
