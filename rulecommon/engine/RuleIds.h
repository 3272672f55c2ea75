#pragma once
// Rule ids and the tiles of the rule icon strip.

// The id of a rule; it keys the rules map. 0 means no rule.
enum RuleGUIId : int {
    RULE_NONE = 0,
    RULE_INTEGER = 1,
    RULE_REMAINDER = 2,
    RULE_COMPARE = 3,
    RULE_FORMULA = 60,
    RULE_UNIT_CONVERSION = 70,
    RULE_SUDOKU = 500,
    RULE_GROUP_COMBINER = 1000,
    RULE_SECTION_COMBINER = 1500,  // the one rule that the rule head treats apart
};

// The index of a 20 x 20 tile in the rule icon strip, counted row by row (columns = strip
// width / 20).
enum IconMap : int {
    ICON_NONE = 0,
    ICON_MARK_EQUATION = 2,  // overlay: a linear equation
    ICON_INTEGER = 4,
    ICON_REMAINDER = 5,
    ICON_COMPARE = 6,
    ICON_FORMULA = 16,
    ICON_GROUP_COMBINER = 17,
    ICON_SECTION_COMBINER = 18,
    ICON_UNIT_CONVERSION = 19,
    ICON_MARK_FILL_UNKNOWN = 34,  // overlay: a missing value to fill in
    ICON_MARK_COLUMN = 35,        // overlay: column form
    ICON_MARK_COLUMN_FILL = 36,   // overlay: column form with digits to fill in
    ICON_MARK_FILL_DIGITS = 37,   // overlay: digits to fill in
    ICON_SUDOKU = 38,
};
