#pragma once

#include "desktop/layout/element_layout_editor.h"

// Brings saved placements of the FM rack's cards into the rack's current arrangement: the
// source-utilities panel goes under the filter card's column, a level-and-sends card saved under
// the subtractive rack's older key moves over, nearly aligned cards snap onto one column, and
// the level-and-sends card keeps a usable height.
namespace vantorel::desktop::fm {

inline constexpr const char* kSourceUtilitiesId = "fm-source-utilities";
inline constexpr const char* kFilterId = "rack-component-fm-filter";
inline constexpr const char* kLevelAndSendsId = "rack-component-fm-level-and-sends";
inline constexpr const char* kOlderLevelAndSendsId = "rack-component-subtractive-level-and-sends";
inline constexpr const char* kOperator1Id = "rack-component-fm-operator-1";
inline constexpr const char* kOperator2Id = "rack-component-fm-operator-2";
inline constexpr const char* kOperator3Id = "rack-component-fm-operator-3";
inline constexpr const char* kOperator4Id = "rack-component-fm-operator-4";
inline constexpr const char* kAmpEnvelopeId = "rack-component-fm-amp-envelope";
inline constexpr const char* kFilterEnvelopeId = "rack-component-fm-filter-envelope";

// True when it changed the adjustments.
bool ApplySavedLayoutPolicy(LayoutAdjustmentPolicyContext& context);

// Snaps followers onto their leader's column and enforces the level-and-sends card's minimum
// height; true when it changed something.
bool AlignFinalColumns(LayoutAdjustmentPolicyContext& context);

}  // namespace vantorel::desktop::fm
