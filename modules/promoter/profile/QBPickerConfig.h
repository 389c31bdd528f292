/*
 * Holds the photo-picker settings as plain fields with getters and setters; it does no checking of
 * its own.
 */
#pragma once

// The photo pickers' settings that the feedback screens hand to the album picker, and the factor
// a picked photo is scaled by before it is saved.

#include <memory>

class QBPickerConfig {
public:
    // Every setting starts at zero or false (scale 0, no limits, single selection) until a caller
    // sets it.
    static std::shared_ptr<QBPickerConfig> create() { return std::make_shared<QBPickerConfig>(); }

    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    int filterType() const { return filterType_; }
    void setFilterType(int filterType) { filterType_ = filterType; }
    bool limitsMinimumNumberOfSelection() const { return limitsMinimumNumberOfSelection_; }
    void setLimitsMinimumNumberOfSelection(bool limits) { limitsMinimumNumberOfSelection_ = limits; }
    bool limitsMaximumNumberOfSelection() const { return limitsMaximumNumberOfSelection_; }
    void setLimitsMaximumNumberOfSelection(bool limits) { limitsMaximumNumberOfSelection_ = limits; }
    int minimumNumberOfSelection() const { return minimumNumberOfSelection_; }
    // Nothing here keeps the minimum at or below the maximum; the limit flags and counts are
    // stored independently.
    void setMinimumNumberOfSelection(int minimum) { minimumNumberOfSelection_ = minimum; }
    int maximumNumberOfSelection() const { return maximumNumberOfSelection_; }
    void setMaximumNumberOfSelection(int maximum) { maximumNumberOfSelection_ = maximum; }
    float saveImageScale() const { return saveImageScale_; }
    void setSaveImageScale(float scale) { saveImageScale_ = scale; }

private:
    bool allowsMultipleSelection_ = false;
    int filterType_ = 0;
    bool limitsMinimumNumberOfSelection_ = false;
    bool limitsMaximumNumberOfSelection_ = false;
    int minimumNumberOfSelection_ = 0;
    int maximumNumberOfSelection_ = 0;
    // Zero until set, so a caller that never sets it hands the picker a scale of 0.
    float saveImageScale_ = 0;
};
